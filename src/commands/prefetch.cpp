#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "commands/dispatch_internal.hpp"
#include "lib/app_error.hpp"

namespace zarnwick::commands {
namespace {

using Clock = std::chrono::steady_clock;

// One answer worked out ahead of the page's call. The page asks within a fraction of a second
// of its load; an answer nobody took within its lifetime is dropped, so it never stands in for
// a state the user may have changed since.
struct Slot {
  std::string_view name;
  std::string args_text;
  bool english = false;
  Clock::time_point until;
  bool taken = false;
  std::optional<std::pair<bool, Json>> answer;
  ReplyChannel waiting;  // the call that took the slot before its answer came
};

std::mutex g_mu;
std::vector<std::shared_ptr<Slot>> g_slots;

// Arguments compared as the row reads them: a row without arguments ignores what was sent.
std::string args_key(const CommandSpec& spec, const Json& args) {
  return spec.args.count ? platform::json::write_compact(args) : std::string();
}

void settle(const std::shared_ptr<Slot>& slot, bool ok, Json value) {
  ReplyChannel waiting;
  {
    std::lock_guard lock(g_mu);
    if (!slot->taken) {
      slot->answer = std::pair{ok, std::move(value)};
      return;
    }
    waiting = std::move(slot->waiting);
    std::erase(g_slots, slot);
  }
  if (ok) waiting.resolve(std::move(value));
  else waiting.reject(std::move(value));
}

}  // namespace

void prefetch_row(const CommandSpec& spec, Json args, std::chrono::milliseconds lifetime) {
  // Only asynchronous rows: the others would hold up the caller's thread, which is the point.
  if (spec.kind != CommandKind::Async) return;
  auto slot = std::make_shared<Slot>();
  slot->name = spec.name;
  slot->args_text = args_key(spec, args);
  slot->english = lib::english();
  slot->until = Clock::now() + lifetime;
  {
    std::lock_guard lock(g_mu);
    std::erase_if(g_slots, [&](const auto& s) { return !s->taken && s->name == spec.name; });
    g_slots.push_back(slot);
  }
  run_command(spec, {std::string(spec.name), std::move(args), ReplyChannel([slot](bool ok, Json value) {
                       settle(slot, ok, std::move(value));
                     })});
}

bool take_prefetched(const CommandSpec& spec, CommandCall& call) {
  std::optional<std::pair<bool, Json>> answer;
  {
    std::lock_guard lock(g_mu);
    const auto now = Clock::now();
    std::erase_if(g_slots, [&](const auto& s) { return !s->taken && s->until < now; });
    auto it = std::find_if(g_slots.begin(), g_slots.end(), [&](const auto& s) { return !s->taken && s->name == spec.name; });
    if (it == g_slots.end()) return false;
    // Another language or other arguments: the kept answer is not this call's.
    if ((*it)->english != lib::english() || (*it)->args_text != args_key(spec, call.args) || call.bytes_payload) {
      g_slots.erase(it);
      return false;
    }
    (*it)->taken = true;
    if (!(*it)->answer) {
      (*it)->waiting = std::move(call.reply);
      return true;
    }
    answer = std::move((*it)->answer);
    g_slots.erase(it);
  }
  if (answer->first) call.reply.resolve(std::move(answer->second));
  else call.reply.reject(std::move(answer->second));
  return true;
}

bool prefetched_answer_in_for_test(std::string_view name) {
  std::lock_guard lock(g_mu);
  return std::any_of(g_slots.begin(), g_slots.end(),
                     [&](const auto& s) { return s->name == name && !s->taken && s->answer; });
}

void prefetch_commands(std::span<const PrefetchCall> calls) {
  for (const auto& call : calls)
    if (const CommandSpec* spec = find_command(call.name)) prefetch_row(*spec, call.args, kPrefetchLifetime);
}

}  // namespace zarnwick::commands
