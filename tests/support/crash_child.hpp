#pragma once
// The kill loop of the crash tests: a child that reports once it is under way, killed with
// SIGKILL a moment later.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zarnwick::test {

// Starts `program` with `args` followed by the number of a pipe's write end, on which the child
// writes one byte once it is under way; `ready_read` gets the read end. -1 when it cannot start.
pid_t start_reporting_child(const std::string& program, const std::vector<std::string>& args, int& ready_read);

// Waits for the child's byte, lets `delay` pass, kills it with SIGKILL and reaps it. Fails when
// the child ended before reporting or was not ended by the kill.
::testing::AssertionResult kill_when_under_way(pid_t pid, int ready_read, std::chrono::microseconds delay);

}  // namespace zarnwick::test
