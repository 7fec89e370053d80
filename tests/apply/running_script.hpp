#pragma once
// A process of a chosen name that traps SIGUSR1, for the reload tests: a bash script in a
// world-readable folder, started in its own process group and killed when the test ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_home.hpp"

namespace zarnwick::apply::testing {

// What the script does with SIGUSR1: runs a trap or ignores it. (bash never leaves it at its
// default: it catches it to run its exit traps, then dies of it.)
enum class Usr1 { trapped, ignored };

// A world-readable folder, so that a process of another user can run the script too.
class ScriptFolder {
 public:
  ScriptFolder() {
    char tmpl[] = "/tmp/zw-reload-XXXXXX";
    path_ = ::mkdtemp(tmpl);
    ::chmod(path_.c_str(), 0755);
  }
  ~ScriptFolder() { std::filesystem::remove_all(path_); }
  ScriptFolder(const ScriptFolder&) = delete;
  ScriptFolder& operator=(const ScriptFolder&) = delete;

  // A bash script whose process name is `name`; it appends its pid to `log`, then a line on
  // each SIGUSR1 (unless `usr1` says otherwise). It waits on a FIFO with builtins only: a shell that forks (for sleep) would
  // briefly show a second process of the same name.
  std::filesystem::path script(const std::string& name, const std::filesystem::path& log,
                               const std::filesystem::path& sub = {}, Usr1 usr1 = Usr1::trapped) {
    const std::filesystem::path p = path_ / sub / name;
    std::filesystem::create_directories(p.parent_path());
    ::chmod(p.parent_path().c_str(), 0755);
    const std::filesystem::path fifo = p.parent_path() / (name + ".fifo");
    ::mkfifo(fifo.c_str(), 0666);
    ::chmod(fifo.c_str(), 0666);
    const std::string trap =
        usr1 == Usr1::trapped ? "trap 'echo usr1 >> " + log.string() + "' USR1\n" : std::string("trap '' USR1\n");
    std::ofstream(p) << "#!/bin/bash\nexec 3<>" << fifo.string() << "\n"
                     << trap << "echo $$ >> " << log.string() << "\nwhile :; do read -t 0.05 -u 3 x; done\n";
    ::chmod(p.c_str(), 0755);
    return p;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A started script, killed (with the shell it wrote its pid from) when the test ends.
class Child {
 public:
  Child(const std::vector<std::string>& argv, std::filesystem::path log) : argv_(argv), log_(std::move(log)) {
    start();
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }

  // Waits for the script's first line. An apply in another test reloads every process of the
  // user named like this one; a signal that arrives before the script has set its trap ends it,
  // so a start that died without writing anything is started again.
  bool wait_started() {
    using namespace std::chrono_literals;
    for (int attempt = 0; attempt < 5; ++attempt) {
      for (int i = 0; i < 2000 && pid_ > 0; ++i) {
        if (!test::read_file(log_).empty()) return true;
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
        else std::this_thread::sleep_for(10ms);
      }
      if (pid_ > 0) return false;  // still running, yet silent
      start();
    }
    return false;
  }
  void stop() {
    if (pid_ <= 0) return;
    const std::string text = test::read_file(log_);
    if (!text.empty()) ::kill(static_cast<pid_t>(std::stol(text)), SIGKILL);  // the script itself
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  void start() {
    const auto& argv = argv_;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Its own process group, and not the test's output: nothing it starts can keep the test open.
      ::setpgid(0, 0);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
  }

  std::vector<std::string> argv_;
  pid_t pid_ = -1;
  std::filesystem::path log_;
};

inline int line_count(const std::filesystem::path& log) {
  const std::string text = test::read_file(log);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Waits until the file holds `lines` lines.
inline bool wait_lines(const std::filesystem::path& log, std::size_t lines) {
  using namespace std::chrono_literals;
  for (int i = 0; i < 2000; ++i) {
    if (static_cast<std::size_t>(line_count(log)) >= lines) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

}  // namespace zarnwick::apply::testing
