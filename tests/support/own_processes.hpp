#pragma once
// For the benchmarks that apply: an apply tells every running process of the user named like a
// terminal to reload. Run as the first process of a process namespace of its own, with a /proc
// of its own, a benchmark sees and signals only the processes it starts itself.
#include <sys/types.h>

#include <string>
#include <vector>

namespace zarnwick::test {

// Enters the namespace: the calling process forks, waits for the child and exits with its
// status; the child returns. Called first in main, before any thread exists. Fails (with the
// reason) when the system allows no such namespace; then nothing may be applied.
bool enter_own_process_namespace(std::string& why);
// The same, saying on stderr why it failed.
bool enter_own_process_namespace();

// The processes of this machine's user, brought into the namespace: as many idle processes as
// /proc listed before it was entered (so the reload's scan reads a table of the same size) and
// one stand-in per name that catches SIGUSR1 and counts it. Ended with the object.
class StandInProcesses {
 public:
  StandInProcesses(std::size_t idle, const std::vector<std::string>& names);
  ~StandInProcesses();
  StandInProcesses(const StandInProcesses&) = delete;
  StandInProcesses& operator=(const StandInProcesses&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// The number of processes /proc lists now.
std::size_t count_processes();

}  // namespace zarnwick::test
