#pragma once
// util-linux flock holding a lock file from another process for the life of this object, as
// another window of the program would.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace zarnwick::test {

class FlockHolder {
 public:
  explicit FlockHolder(const std::filesystem::path& lock_file) {
    std::filesystem::create_directories(lock_file.parent_path());
    const std::string lock = lock_file.string();
    pid_ = ::fork();
    if (pid_ == 0) {
      // Without a fork of its own: the kill below then ends the holder, lock and all, where a
      // forked sleep would be left holding the lock for its minute.
      ::execlp("flock", "flock", "--no-fork", lock.c_str(), "sleep", "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const std::string probe = "flock -n '" + lock + "' true";
    for (int i = 0; i < 6000 && std::system(probe.c_str()) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~FlockHolder() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  FlockHolder(const FlockHolder&) = delete;
  FlockHolder& operator=(const FlockHolder&) = delete;

 private:
  pid_t pid_ = -1;
};

}  // namespace zarnwick::test
