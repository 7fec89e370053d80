#include "privilege/privileged_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "lib/paths.hpp"
#include "lib/rfc3339.hpp"

namespace zarnwick::privilege {

void append_privileged_log(std::string_view entry) {
  auto dir = lib::app_data_dir();
  if (!dir) return;
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) return;
  const std::string log = (*dir / "privileged-actions.log").string();
  struct stat st {};
  if (::stat(log.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > kPrivilegedLogRotateAbove)
    (void)std::rename(log.c_str(), (log + ".1").c_str());
  const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string line = lib::format_rfc3339_offset(lib::now_utc());
  line.push_back(' ');
  line.append(entry);
  line.push_back('\n');
  // One write, so lines of concurrent writers never interleave.
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  ::close(fd);
}

}  // namespace zarnwick::privilege
