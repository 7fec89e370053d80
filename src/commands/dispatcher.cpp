#include "commands/dispatcher.hpp"

#include <glib.h>

#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "commands/arguments.hpp"
#include "commands/dispatch_internal.hpp"
#include "platform/async/runtime.hpp"

namespace zarnwick::commands {
using lib::AppError;
using lib::command_error_to_json;
using lib::describe_app_error;
using lib::english;
using lib::localize_app_error;
namespace async = platform::async;

// ---- reply channel -----------------------------------------------------------------------
ReplyChannel::ReplyChannel(Sink sink) : sink_(std::move(sink)) {}

ReplyChannel::ReplyChannel(ReplyChannel&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}

ReplyChannel& ReplyChannel::operator=(ReplyChannel&& other) noexcept {
  if (this != &other) {
    if (sink_) answer(false, command_error_to_json(localize_app_error(AppError::internal("the reply channel was replaced unanswered"))));
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

ReplyChannel::~ReplyChannel() {
  if (sink_) answer(false, command_error_to_json(localize_app_error(AppError::internal("the command ended without an answer"))));
}

void ReplyChannel::resolve(Json value) { answer(true, std::move(value)); }
void ReplyChannel::reject(Json value) { answer(false, std::move(value)); }

void ReplyChannel::answer(bool ok, Json value) {
  if (!sink_) return;
  Sink sink = std::exchange(sink_, nullptr);
  sink(ok, std::move(value));
}

// ---- outcome to reply --------------------------------------------------------------------
namespace {

Json command_error_json(const AppError& e) { return command_error_to_json(localize_app_error(e)); }

Outcome run_handler(const CommandSpec& spec, const Args& args) { return spec.handler(args); }

}  // namespace

std::pair<bool, Json> reply_of(const CommandSpec& spec, Outcome outcome) {
  if (outcome) return {true, std::move(*outcome)};
  const Failure& f = outcome.error();
  if (f.kind() == Failure::Kind::ReplyUnwritable) return {false, Json(*f.text())};
  if (spec.form == ErrorForm::CommandError) {
    if (const AppError* e = f.app_error()) return {false, command_error_json(*e)};
    return {false, command_error_json(AppError::internal(*f.text()))};
  }
  // Plain text.
  if (const AppError* e = f.app_error()) return {false, Json(describe_app_error(*e))};
  return {false, Json(*f.text())};
}

namespace {

void answer_now(ReplyChannel& reply, std::pair<bool, Json> r) {
  if (r.first) reply.resolve(std::move(r.second));
  else reply.reject(std::move(r.second));
}

// ---- the runtime -------------------------------------------------------------------------
struct RuntimeState {
  std::mutex mu;
  std::unique_ptr<async::Runtime> runtime;
  GMainContext* context = nullptr;
  bool stopped = false;  // stopped explicitly: no lazy start any more
};

RuntimeState& state() {
  static RuntimeState s;
  return s;
}

void start_locked(RuntimeState& s, const CommandRuntimeOptions& options) {
  if (s.runtime) return;
  async::RuntimeOptions ro;
  if (options.worker_threads) ro.worker_threads = options.worker_threads;
  if (options.blocking_threads) ro.blocking_threads = options.blocking_threads;
  s.context = options.reply_context;
  s.stopped = false;
  s.runtime = std::make_unique<async::Runtime>(ro);
}

struct Started {
  async::Runtime* runtime;
  GMainContext* context;
};

Started running_runtime() {
  RuntimeState& s = state();
  std::lock_guard lock(s.mu);
  if (!s.stopped) start_locked(s, {});
  return {s.runtime.get(), s.context};
}

// Answers on the reply context's thread.
void answer_later(GMainContext* context, ReplyChannel reply, std::pair<bool, Json> r) {
  async::invoke_on_context(context, [reply = std::move(reply), r = std::move(r)]() mutable {
    answer_now(reply, std::move(r));
  });
}

Outcome join_failure_outcome(const CommandSpec& spec, const async::JoinError& err, const Args& args) {
  switch (spec.join) {
    case JoinReply::ResolveNull: return ok();
    case JoinReply::ResolveEmpty: return ok(Json::array());
    case JoinReply::RunWorkInTask: return run_handler(spec, args);
    case JoinReply::Reject: break;
  }
  const std::string_view prefix = english() ? spec.join_prefix.english : spec.join_prefix.german;
  std::string text = fmt::format("{}{}", prefix, err.display());
  if (spec.form == ErrorForm::CommandError) return fail(AppError::internal(std::move(text)));
  return fail_message(std::move(text));
}

// The common steps of an asynchronous command, inside its task.
void run_async_task(const CommandSpec& spec, Started rt, Json call_args, bool bytes_payload, ReplyChannel reply) {
  if (auto error = read_arguments(spec, call_args, bytes_payload)) {
    answer_later(rt.context, std::move(reply), {false, Json(std::move(*error))});
    return;
  }
  Args args(spec.args.count ? std::move(call_args) : Json::object());
  if (spec.work_in_task) {
    answer_later(rt.context, std::move(reply), reply_of(spec, run_handler(spec, args)));
    return;
  }
  auto shared_args = std::make_shared<const Args>(std::move(args));
  async::run_blocking<Outcome>(
      *rt.runtime, [&spec, shared_args] { return run_handler(spec, *shared_args); },
      [&spec, rt, shared_args, reply = std::move(reply)](async::Joined<Outcome> joined) mutable {
        Outcome outcome = joined ? std::move(*joined) : join_failure_outcome(spec, joined.error(), *shared_args);
        answer_later(rt.context, std::move(reply), reply_of(spec, std::move(outcome)));
      });
}

}  // namespace

void run_command(const CommandSpec& spec, CommandCall call) noexcept {
  if (spec.kind != CommandKind::Async) {
    if (auto error = read_arguments(spec, call.args, call.bytes_payload)) {
      call.reply.reject(Json(std::move(*error)));
      return;
    }
    Args args(spec.args.count ? std::move(call.args) : Json::object());
    answer_now(call.reply, reply_of(spec, run_handler(spec, args)));
    return;
  }
  Started rt = running_runtime();
  // After stop_command_runtime the call cannot start; its channel rejects as it is dropped.
  if (!rt.runtime) return;
  // Arguments are released now for a command that takes none.
  Json args = spec.args.count ? std::move(call.args) : Json::object();
  rt.runtime->spawn([&spec, rt, args = std::move(args), bytes = call.bytes_payload,
                     reply = std::move(call.reply)]() mutable {
    run_async_task(spec, rt, std::move(args), bytes, std::move(reply));
  });
}

bool dispatch_command(CommandCall call) noexcept {
  const CommandSpec* spec = find_command(call.name);
  if (!spec) {
    call.reply.reject(Json(fmt::format("Command {} not found", call.name)));
    return false;
  }
  if (!take_prefetched(*spec, call)) run_command(*spec, std::move(call));
  return true;
}

void start_command_runtime(CommandRuntimeOptions options) {
  RuntimeState& s = state();
  std::lock_guard lock(s.mu);
  start_locked(s, options);
}

void stop_command_runtime() {
  std::unique_ptr<async::Runtime> runtime;
  {
    RuntimeState& s = state();
    std::lock_guard lock(s.mu);
    runtime = std::move(s.runtime);
    s.stopped = true;
  }
  if (runtime) runtime->shutdown();
}

void cancel_next_blocking_for_test(unsigned count) {
  if (auto* rt = running_runtime().runtime) rt->cancel_next_blocking_for_test(count);
}

}  // namespace zarnwick::commands
