/*
 * Finds processes by an exact entry in their environment and kills them until none is left or the
 * time is up. Each round scans /proc again, so a child forked during one round is caught in the
 * next.
 */
#include "support/processes.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace zarnwick::test {
namespace fs = std::filesystem;

namespace {
bool holds_entry(const fs::path& environ_file, std::string_view entry) {
  std::ifstream in(environ_file, std::ios::binary);
  // Entries in environ end with a zero byte and are compared whole, so "A=1" does not match
  // "A=12". An unreadable file yields no match.
  for (std::string e; std::getline(in, e, '\0');)
    if (e == entry) return true;
  return false;
}

// The process group from /proc/<pid>/stat ("pid (comm) state ppid pgrp ..."), -1 once it has gone.
pid_t group_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The name may itself contain spaces and parentheses, as in "7 (a) b) S 1 7", so the fields are
  // read after the last one.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  char state = 0;
  long ppid = 0, pgrp = -1;
  if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3) return -1;
  return static_cast<pid_t>(pgrp);
}
}  // namespace

std::vector<pid_t> processes_with_env(std::string_view entry) {
  std::vector<pid_t> out;
  std::error_code ec;
  // Processes come and go while the folder is read; one that went is simply not listed.
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    // The caller may carry the same entry and must not end itself.
    if (pid != ::getpid() && holds_entry(it->path() / "environ", entry)) out.push_back(pid);
  }
  return out;
}

bool end_processes_with_env(std::string_view entry, std::chrono::seconds at_most) {
  const auto deadline = std::chrono::steady_clock::now() + at_most;
  for (;;) {
    const auto left = processes_with_env(entry);
    if (left.empty()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    // A negative id signals a whole group. That is done only for a group's leader, since another
    // member may share its group with the caller.
    for (pid_t pid : left) ::kill(group_of(pid) == pid ? -pid : pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace zarnwick::test
