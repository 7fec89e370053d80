#pragma once
// The processes a test started, found by a variable of its own in their environment: they carry
// it however far they were passed on (a terminal started detached, the shell a stand-in runs,
// its sleep), where no parent or process group reaches.
#include <sys/types.h>

#include <chrono>
#include <string_view>
#include <vector>

namespace zarnwick::test {

// The processes other than this one whose environment holds `entry` ("NAME=value"). Ended ones
// (zombies included) have no environment left and are not listed.
std::vector<pid_t> processes_with_env(std::string_view entry);

// Ends them with SIGKILL, each together with the process group it leads, and returns once none is
// left or `at_most` has passed; false when some outlived it.
bool end_processes_with_env(std::string_view entry, std::chrono::seconds at_most = std::chrono::seconds(60));

}  // namespace zarnwick::test
