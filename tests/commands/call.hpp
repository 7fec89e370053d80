#pragma once
// Drives the dispatcher through a CommandCall with a fake reply channel, and pumps a private
// reply context until the answer arrives.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/dispatch_internal.hpp"
#include "commands/dispatcher.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::commands::test {

struct Answer {
  int count = 0;
  bool ok = false;
  Json value;
  std::thread::id thread;
};

inline std::pair<ReplyChannel, std::shared_ptr<Answer>> fake_reply() {
  auto answer = std::make_shared<Answer>();
  ReplyChannel channel([answer](bool ok, Json value) {
    ++answer->count;
    answer->ok = ok;
    // A reply sent as pre-written text is read as the page reads it.
    if (auto text = platform::json::raw_text_of(value)) {
      auto parsed = platform::json::parse(*text);
      EXPECT_TRUE(parsed) << *text;
      value = parsed ? std::move(*parsed) : Json();
    }
    answer->value = std::move(value);
    answer->thread = std::this_thread::get_id();
  });
  return {std::move(channel), answer};
}

// The command runtime with a private reply context, for as long as the object lives.
class CommandRuntime {
 public:
  CommandRuntime() {
    context_ = g_main_context_new();
    start_command_runtime({.reply_context = context_, .worker_threads = 2, .blocking_threads = 4});
  }
  ~CommandRuntime() {
    stop_command_runtime();
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_unref(context_);
  }
  CommandRuntime(const CommandRuntime&) = delete;
  CommandRuntime& operator=(const CommandRuntime&) = delete;

  // Waits (pumping the reply context) until every answer has arrived.
  void pump_until(const std::vector<std::shared_ptr<Answer>>& answers) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto all = [&] {
      for (auto& a : answers)
        if (a->count == 0) return false;
      return true;
    };
    while (!all() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(context_, FALSE);
  }

  std::shared_ptr<Answer> call(std::string name, Json args, bool bytes = false) {
    auto [channel, answer] = fake_reply();
    dispatch_command({std::move(name), std::move(args), std::move(channel), bytes});
    pump_until({answer});
    return answer;
  }

  std::shared_ptr<Answer> run(const CommandSpec& spec, Json args) {
    auto [channel, answer] = fake_reply();
    run_command(spec, {std::string(spec.name), std::move(args), std::move(channel)});
    pump_until({answer});
    return answer;
  }

  GMainContext* context() const { return context_; }

 private:
  GMainContext* context_ = nullptr;
};

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override { runtime_.emplace(); }
  void TearDown() override { runtime_.reset(); }

  void pump_until(const std::vector<std::shared_ptr<Answer>>& answers) { runtime_->pump_until(answers); }
  std::shared_ptr<Answer> call(std::string name, Json args, bool bytes = false) {
    return runtime_->call(std::move(name), std::move(args), bytes);
  }
  std::shared_ptr<Answer> run(const CommandSpec& spec, Json args) { return runtime_->run(spec, std::move(args)); }

  std::optional<CommandRuntime> runtime_;
};

}  // namespace zarnwick::commands::test
