#pragma once
// Collects what the program logs to standard error while it lives (the logger is installed at
// warning level or below when needed).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "logging/logging.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::test {

class LogCapture {
 public:
  explicit LogCapture(const std::filesystem::path& file) : file_(file) {
    logging::init_logging();
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~LogCapture() { restore(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // What was logged so far; logging goes on into the file.
  std::string text() const {
    std::fflush(stderr);
    return read_file(file_);
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  std::filesystem::path file_;
  int saved_ = -1;
};

}  // namespace zarnwick::test
