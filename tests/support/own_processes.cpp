#include "support/own_processes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace zarnwick::test {
namespace {

bool write_text(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  // Without the flush, a write refused by the kernel would still sit in the buffer and the check
  // would report success.
  out.flush();
  return static_cast<bool>(out);
}

std::string failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::size_t count_processes() {
  std::size_t n = 0;
  if (DIR* dir = ::opendir("/proc")) {
    while (const dirent* e = ::readdir(dir)) n += e->d_name[0] >= '1' && e->d_name[0] <= '9';
    ::closedir(dir);
  }
  return n;
}

bool enter_own_process_namespace(std::string& why) {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  int flags = CLONE_NEWPID | CLONE_NEWNS;
  // Without root the namespaces need a user namespace of their own, in which the user keeps its id.
  if (::geteuid() != 0) flags |= CLONE_NEWUSER;
  if (::unshare(flags) != 0) return why = failed("unshare"), false;
  // An unprivileged process may write its gid_map only after setgroups is denied. Each map holds
  // one id mapped to itself, such as "1000 1000 1".
  if (flags & CLONE_NEWUSER) {
    (void)write_text("/proc/self/setgroups", "deny");
    if (!write_text("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
        !write_text("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n"))
      return why = failed("user id map"), false;
  }
  // unshare moves only later children into the new process namespace, so this fork creates its
  // first process.
  const pid_t child = ::fork();
  if (child < 0) return why = failed("fork"), false;
  // The outer process never returns to main. A child ended by SIGKILL makes it exit with 128 + 9 =
  // 137.
  if (child > 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  // The mounts stay in this namespace; then a /proc that lists its processes only.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return why = failed("private mounts"), false;
  // A proc mount shows the process namespace of whoever mounts it, so the child has to do this.
  if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
    return why = failed("mount /proc"), false;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  return true;
}

bool enter_own_process_namespace() {
  std::string why;
  if (enter_own_process_namespace(why)) return true;
  std::fprintf(stderr, "no process namespace of its own (%s): an apply here would signal the user's own programs\n",
               why.c_str());
  return false;
}

namespace {

volatile sig_atomic_t reloads = 0;
void count_reload(int) { reloads = reloads + 1; }

// Returns once the process has its name and its handler: a reload that came earlier would end it.
pid_t start_idle(const std::string& name, bool catches_reload) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid != 0) {
    ::close(ready[1]);
    char byte = 0;
    // With the parent's write end closed, a child that dies before reporting gives end of file
    // instead of an endless wait.
    while (pid > 0 && ::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    return pid;
  }
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The kernel keeps at most 15 bytes of the name.
  if (!name.empty()) ::prctl(PR_SET_NAME, name.c_str());
  if (catches_reload) {
    struct sigaction sa {};
    sa.sa_handler = count_reload;
    ::sigaction(SIGUSR1, &sa, nullptr);
  }
  (void)!::write(ready[1], "1", 1);
  while (true) ::pause();
}

}  // namespace

StandInProcesses::StandInProcesses(std::size_t idle, const std::vector<std::string>& names) {
  // Only positive ids are stored: a -1 from a failed start would make the destructor's kill reach
  // every process it may signal.
  for (std::size_t i = 0; i < idle; ++i)
    if (const pid_t p = start_idle({}, false); p > 0) pids_.push_back(p);
  for (const auto& n : names)
    if (const pid_t p = start_idle(n, true); p > 0) pids_.push_back(p);
}

StandInProcesses::~StandInProcesses() {
  for (const pid_t p : pids_) ::kill(p, SIGKILL);
  for (const pid_t p : pids_) ::waitpid(p, nullptr, 0);
}

}  // namespace zarnwick::test
