#pragma once
// The one entry point of every page call: name matching, argument reading and the
// synchronous, inline and asynchronous paths.
//
// Use from the window's bridge (GUI main thread):
//   start_command_runtime();                       // once, after gtk_init; optional (see below)
//   dispatch_command({name, std::move(args), ReplyChannel(sink)});
//   ...
//   stop_command_runtime();                        // once, before the main loop's context goes
//
// The sink is always called on the thread that runs the reply context (the GUI thread):
// synchronous and inline commands answer before dispatch_command returns; asynchronous ones
// answer later from an idle source attached to that context.
// An exception escaping a handler ends the process (an unrecoverable fault); errors are values.
#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/json/json.hpp"

typedef struct _GMainContext GMainContext;

namespace zarnwick::commands {

using platform::json::Json;

// Answers one page promise. Move-only. Answered at most once: a second resolve/reject is
// ignored. A channel destroyed unanswered rejects with the internal CommandError
// {"kind":"internal", ...} so the page never waits for ever. A default-constructed channel
// answers nowhere.
class ReplyChannel {
 public:
  using Sink = std::function<void(bool ok, Json value)>;

  ReplyChannel() = default;
  explicit ReplyChannel(Sink sink);
  ReplyChannel(ReplyChannel&& other) noexcept;
  ReplyChannel& operator=(ReplyChannel&& other) noexcept;
  ReplyChannel(const ReplyChannel&) = delete;
  ReplyChannel& operator=(const ReplyChannel&) = delete;
  ~ReplyChannel();

  void resolve(Json value);
  void reject(Json value);
  // True once answered (or when there is nothing to answer).
  bool answered() const { return !sink_; }

 private:
  void answer(bool ok, Json value);
  Sink sink_;
};

struct CommandCall {
  std::string name;  // compared byte for byte
  Json args;         // the page's argument object ({} when none was passed)
  ReplyChannel reply;
  // The framework delivered raw bytes instead of JSON; no command accepts them.
  bool bytes_payload = false;
};

// Takes the call. Returns true when the name is one of the commands: the call is then answered
// by the command, now or later, also when its arguments are bad. For an unknown name it rejects
// at once with the plain text "Command {name} not found" and returns false.
bool dispatch_command(CommandCall call) noexcept;

// Asynchronous commands that only read, run now for the calls the page is about to send: the
// first call of each name, with the same arguments and in the same message language, within
// kPrefetchLifetime is answered with that answer (waiting for it while it is worked out); any
// other call runs the command as usual. Unknown names and other kinds of command are skipped.
struct PrefetchCall {
  std::string_view name;
  Json args = Json::object();
};
inline constexpr std::chrono::milliseconds kPrefetchLifetime{10'000};
void prefetch_commands(std::span<const PrefetchCall> calls);

// The async runtime of the asynchronous commands. Optional: the first asynchronous call starts
// it with the defaults (replies to the default main context). Call start_command_runtime
// before the first call to choose the reply context or pool sizes (0 = default size).
struct CommandRuntimeOptions {
  GMainContext* reply_context = nullptr;  // nullptr: g_main_context_default()
  std::size_t worker_threads = 0;
  std::size_t blocking_threads = 0;
};
void start_command_runtime(CommandRuntimeOptions options = {});
// Cancels blocking work that has not started (those calls get their join-failure reply), waits
// for running work to end and joins the threads. Replies still queued on the reply context are
// delivered when it next runs. Safe to call when not started. Afterwards there is no lazy start:
// an asynchronous call is rejected at once with the internal error of an unanswered channel
// until start_command_runtime is called again.
void stop_command_runtime();

// How to bind a command to its handler: see handler.hpp (the handler's signature) and the
// single table in command_table/catalogue.cpp (one row per command; nullptr = not bound yet).

}  // namespace zarnwick::commands
