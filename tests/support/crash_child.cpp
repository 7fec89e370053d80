/*
 * Starts a program that holds the write end of a pipe and kills it after its first byte.
 * start_reporting_child gives the read end to its caller; kill_when_under_way then closes it and
 * reaps the child, so a started child has to be passed on to it.
 */
#include "support/crash_child.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace zarnwick::test {

pid_t start_reporting_child(const std::string& program, const std::vector<std::string>& args, int& ready_read) {
  // Neither end is close-on-exec, so the write end survives execv under the number passed as the
  // last argument.
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::vector<std::string> argv_store = {program};
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  argv_store.push_back(std::to_string(fds[1]));
  std::vector<char*> argv;
  for (auto& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return -1;
  }
  ready_read = fds[0];
  return pid;
}

::testing::AssertionResult kill_when_under_way(pid_t pid, int ready_read, std::chrono::microseconds delay) {
  char c;
  // The parent has closed its write end, so a child that dies early gives a read of 0 instead of
  // blocking.
  const bool reported = ::read(ready_read, &c, 1) == 1;
  ::close(ready_read);
  if (reported) std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return ::testing::AssertionFailure() << "the child could not be reaped";
  if (!reported) return ::testing::AssertionFailure() << "the child ended before it was under way";
  if (!WIFSIGNALED(status)) return ::testing::AssertionFailure() << "the child failed (status " << status << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace zarnwick::test
