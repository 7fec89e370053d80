// Answers worked out ahead of the page's calls: taken once by the first matching call, whether
// they are still being worked out or already in, and never by a call they do not fit.
#include <gmock/gmock.h>

#include <atomic>

#include "call.hpp"
#include "commands/spec.hpp"
#include "design/document/document.hpp"
#include "design/store/store.hpp"
#include "lib/app_error.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::commands::test {
namespace {

using namespace std::chrono_literals;

class Prefetch : public CommandTest {
 protected:
  void TearDown() override {
    lib::ui_language_english = false;
    CommandTest::TearDown();
  }
  // Runs the reply context until the answer worked out ahead for `name` is in.
  void settle(std::string_view name) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!prefetched_answer_in_for_test(name) && std::chrono::steady_clock::now() < deadline)
      g_main_context_iteration(runtime_->context(), FALSE);
    ASSERT_TRUE(prefetched_answer_in_for_test(name));
  }
};

std::atomic<int> g_runs{0};
Outcome count_run(const Args&) { return ok(++g_runs); }

CommandSpec counting(std::string_view name) {
  CommandSpec spec = *find_command(name);
  spec.handler = count_run;
  return spec;
}

std::shared_ptr<Answer> take(const CommandSpec& spec, Json args, bool* taken) {
  auto [channel, answer] = fake_reply();
  CommandCall call{std::string(spec.name), std::move(args), std::move(channel)};
  *taken = take_prefetched(spec, call);
  if (!*taken) run_command(spec, std::move(call));
  return answer;
}

TEST_F(Prefetch, TheFirstCallTakesTheAnswerAndTheNextRunsTheCommand) {
  const CommandSpec spec = counting("v2_symbol_font");
  for (bool answer_in_first : {false, true}) {
    SCOPED_TRACE(answer_in_first ? "answer already in" : "answer still being worked out");
    g_runs = 0;
    prefetch_row(spec, Json::object(), 10s);
    if (answer_in_first) settle(spec.name);
    bool taken = false;
    auto first = take(spec, Json::object(), &taken);
    EXPECT_TRUE(taken);
    // An answer already in is given before the call returns.
    EXPECT_EQ(first->count, answer_in_first ? 1 : 0);
    pump_until({first});
    ASSERT_EQ(first->count, 1);
    EXPECT_TRUE(first->ok);
    EXPECT_EQ(first->value, Json(1));
    EXPECT_EQ(first->thread, std::this_thread::get_id());
    auto second = take(spec, Json::object(), &taken);
    EXPECT_FALSE(taken);
    pump_until({second});
    EXPECT_EQ(second->value, Json(2));
  }
}

TEST_F(Prefetch, AnAnswerThatDoesNotFitTheCallIsDropped) {
  struct Case {
    const char* what;
    std::string_view command;
    Json prefetched_args, call_args;
    std::chrono::milliseconds lifetime;
    bool english_at_call;
  };
  const Case cases[] = {
      {"other arguments", "v2_delete_my_design", Json{{"id", "a"}}, Json{{"id", "b"}}, 10s, false},
      {"another language", "v2_symbol_font", Json::object(), Json::object(), 10s, true},
      {"its lifetime over", "v2_symbol_font", Json::object(), Json::object(), -1ms, false},
      {"not an asynchronous command", "get_update_settings_cmd", Json::object(), Json::object(), 10s, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandSpec spec = counting(c.command);
    g_runs = 0;
    lib::ui_language_english = false;
    prefetch_row(spec, c.prefetched_args, c.lifetime);
    if (spec.kind == CommandKind::Async) settle(spec.name);
    lib::ui_language_english = c.english_at_call;
    bool taken = true;
    auto answer = take(spec, c.call_args, &taken);
    EXPECT_FALSE(taken);
    pump_until({answer});
    const int expected = spec.kind == CommandKind::Async ? 2 : 1;
    EXPECT_EQ(answer->value, Json(expected));
    // Dropped, not kept for a later call.
    auto again = take(spec, c.prefetched_args, &taken);
    EXPECT_FALSE(taken);
    pump_until({again});
    EXPECT_EQ(again->value, Json(expected + 1));
  }
}

// Through the dispatcher with the real command: the listing worked out ahead answers the first
// call, even after a design was saved meanwhile; the next call lists it.
TEST_F(Prefetch, TheDesignListingWorkedOutAheadAnswersThePagesFirstCall) {
  zarnwick::test::TempHome home;
  auto save = [](const std::string& id) {
    auto folder = design::store::designs_dir();
    ASSERT_TRUE(folder);
    ASSERT_TRUE(design::store::save_design(design::document::new_empty_design(id, id), *folder / (id + ".json")));
  };
  save("my-1");
  const PrefetchCall reads[] = {{"v2_list_my_designs"}, {"no_such_command"}};
  prefetch_commands(reads);
  settle("v2_list_my_designs");
  save("my-2");
  auto ids = [](const Json& list) {
    std::vector<std::string> out;
    for (const auto& d : list) out.push_back(d.value("id", ""));
    return out;
  };
  auto first = call("v2_list_my_designs", Json::object());
  ASSERT_TRUE(first->ok) << first->value.dump();
  EXPECT_THAT(ids(first->value), ::testing::ElementsAre("my-1"));
  auto second = call("v2_list_my_designs", Json::object());
  ASSERT_TRUE(second->ok) << second->value.dump();
  EXPECT_THAT(ids(second->value), ::testing::ElementsAre("my-1", "my-2"));
}

}  // namespace
}  // namespace zarnwick::commands::test
