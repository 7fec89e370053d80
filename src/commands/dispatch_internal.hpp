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

// Test seam: the next `count` blocking works of asynchronous commands are cancelled instead of
// run, so their calls take the join-failure path.
void cancel_next_blocking_for_test(unsigned count);

}  // namespace zarnwick::commands
