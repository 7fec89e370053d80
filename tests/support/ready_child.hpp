#pragma once
// A child program for crash tests: started with the write end of a pipe as its last argument,
// it writes one byte there once its first durable step is done; the test then kills it with
// SIGKILL at a moment of its choosing and reaps it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zarnwick::test {

struct ReadyChild {
  pid_t pid = -1;
  int ready_fd = -1;
};

inline ReadyChild start_ready_child(const std::string& program, std::vector<std::string> args) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  args.insert(args.begin(), program);
  args.push_back(std::to_string(fds[1]));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

// Waits for the ready byte, lets `delay` pass, kills and reaps the child. True when the child
// got ready and died of the signal (not of its own accord).
inline bool kill_when_ready(const ReadyChild& child, std::chrono::microseconds delay) {
  if (child.pid <= 0) return false;
  char c;
  const bool ready = ::read(child.ready_fd, &c, 1) == 1;
  ::close(child.ready_fd);
  std::this_thread::sleep_for(delay);
  ::kill(child.pid, SIGKILL);
  int status = 0;
  if (::waitpid(child.pid, &status, 0) != child.pid) return false;
  return ready && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace zarnwick::test
