#pragma once
// The dispatcher's paths for one catalogue row, for tests that drive a row with a stand-in
// handler. The program itself goes through dispatch_command.
#include "commands/spec.hpp"
#include "commands/dispatcher.hpp"

namespace zarnwick::commands {

// Runs the call as the row says (inline and synchronous now, asynchronous on the runtime).
void run_command(const CommandSpec& spec, CommandCall call) noexcept;

// The reply (ok, value) of an outcome in the row's error form.
std::pair<bool, Json> reply_of(const CommandSpec& spec, Outcome outcome);

// Runs the row's call now and keeps its answer for the row's first matching call within
// `lifetime` (see prefetch_commands).
void prefetch_row(const CommandSpec& spec, Json args, std::chrono::milliseconds lifetime);
// Answers the call from a kept answer, or queues it for the one being worked out: true then.
// False when there is none for it; a kept answer of another language or other arguments is
// dropped.
bool take_prefetched(const CommandSpec& spec, CommandCall& call);

// Test seam: true while an answer worked out ahead for the named command is in and untaken.
bool prefetched_answer_in_for_test(std::string_view name);

// Test seam: the next `count` blocking works of asynchronous commands are cancelled instead of
// run, so their calls take the join-failure path.
void cancel_next_blocking_for_test(unsigned count);

}  // namespace zarnwick::commands
