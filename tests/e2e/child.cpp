/*
 * Starts a program with both output streams on pipes and gathers them in one poll loop until the
 * streams close, the caller's condition holds or the time limit passes. After the loop the child
 * is reaped, by force if it lingers, and its process group is killed. The Xvfb variant wraps this
 * in a retry that looks at the collected error text. Pipe ends, group id and reaping depend on
 * each other, so the order of the steps matters.
 */
#include "child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zarnwick::test {

ChildOutput run_child(const std::vector<std::string>& argv, std::chrono::seconds limit,
                      const std::function<bool(const std::string&, const std::string&)>& stop_when) {
  ChildOutput result;
  int out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the original descriptors out of the child; the copies made by dup2 onto 1
  // and 2 lose that flag and stay open.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child the leader of a new group whose id is its own pid, which is what lets
  // `kill(-pid, ...)` reach its descendants.
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent has to give up its write ends, or the reads below would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }
  auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_streams = 2;
  bool stopped = false;
  while (open_streams > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips entries with a negative descriptor, so the closed stream stays in the array
        // without being reported again.
        fds[i].fd = -1;
        --open_streams;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (stop_when && stop_when(result.out, result.err)) {
      stopped = true;
      break;
    }
  }
  if (stopped || result.timed_out) kill(-pid, SIGTERM);
  int status = 0;
  // The grace period also applies to a child that closed its streams but has not yet ended.
  auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > grace) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(20 * 1000);
  }
  kill(-pid, SIGKILL);  // anything of the group that outlived the child (Xvfb)
  for (auto& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  // A child ended by a signal keeps the status -1, just like a stopped one.
  if (!stopped && !result.timed_out && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

ChildOutput run_under_xvfb(const std::string& program, std::chrono::seconds limit,
                           const std::function<bool(const std::string&, const std::string&)>& stop_when) {
  ChildOutput result;
  for (int attempt = 0; attempt < 3; ++attempt) {
    result = run_child({"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", program}, limit, stop_when);
    if (result.err.find("Xvfb failed to start") == std::string::npos) break;
    // The wait grows with each attempt and varies by process: pid 1234 leaves 2 modulo 7, giving
    // 200 + 100 = 300 ms first and 500 ms next, so parallel tests drift apart.
    usleep(static_cast<useconds_t>(200 * 1000 * (attempt + 1) + (getpid() % 7) * 50 * 1000));
  }
  return result;
}

}  // namespace zarnwick::test
