/*
 * Fetches one release file by running curl as a child process and watching it from the calling
 * thread. The address is checked before the child starts; then a loop polls for curl's exit, the
 * size of the growing file and the elapsed time. Whichever limit is hit first ends the child and
 * removes the file, and a normal exit still has to pass a last size check.
 */
#include "update/download.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "lib/unicode.hpp"
#include "system/process/pipe_reader.hpp"
#include "system/process/process.hpp"
#include "update/refusal.hpp"

namespace zarnwick::update {
namespace {
namespace process = system::process;
using Clock = std::chrono::steady_clock;

// A successful decode moves pos past the character; a byte that does not decode must be stepped
// over here, or the loop would never end.
bool has_white_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (auto cp = lib::decode_utf8_at(text, pos)) {
      if (lib::is_unicode_white_space(*cp)) return true;
    } else {
      ++pos;
    }
  }
  return false;
}

// --fail turns HTTP error replies into a failing exit status, so an error page is not taken for
// the release. Both protocol options are needed: one covers the first address, the other the
// redirects that --location follows.
std::vector<std::string> curl_arguments(std::string_view url, const std::filesystem::path& destination,
                                        std::uint64_t size_limit) {
  return {"--fail",        "--silent", "--show-error", "--location",      "--proto",
          "=https",        "--proto-redir", "=https",  "--max-redirs",    "5",
          "--connect-timeout", "10",   "--max-time",   "900",             "--max-filesize",
          std::to_string(size_limit), "-o", destination.string(), std::string(url)};
}

}  // namespace

lib::Result<void> check_release_address(std::string_view url, std::string_view prefix) {
  // The added slash makes the prefix end at a whole path segment: a prefix ending in "download"
  // does not match an address that goes on with "download-old/".
  const std::string below = std::string(prefix) + "/";
  if (url.substr(0, below.size()) != below || url.find("..") != std::string_view::npos || has_white_space(url))
    return refused("abgelehnt: Die Download-Adresse ist kein Zarnwick-Release",
                   "refused: the download address is not a Zarnwick release");
  return {};
}

lib::Result<void> download_release_file(std::string_view url, const std::filesystem::path& destination,
                                        std::uint64_t size_limit, std::string_view prefix) {
  if (auto checked = check_release_address(url, prefix); !checked) return checked;

  process::ChildCommand command;
  command.program = "curl";
  command.args = curl_arguments(url, destination, size_limit);
  process::sanitize_child_env(command);
  command.stdin_mode = process::StdioMode::Null;
  command.stdout_mode = process::StdioMode::Null;
  command.stderr_mode = process::StdioMode::Pipe;
  auto started = process::spawn_child(command);
  if (!started)
    return refused_with("der Download konnte nicht gestartet werden: {}", "the download could not be started: {}",
                        started.error());
  const pid_t pid = started->pid;
  // Reads stderr while curl runs, so a full pipe cannot block curl; the text becomes the message
  // if it fails.
  const auto errors = process::spawn_pipe_reader(started->stderr_fd);
  const auto start = Clock::now();

  // A child already reaped is not signalled again: its pid may belong to another process now.
  const auto give_up = [&](lib::Unexpected failure, bool reaped) {
    if (!reaped) process::kill_and_reap(pid);
    ::unlink(destination.c_str());
    return failure;
  };

  while (true) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r < 0) {
      if (errno == EINTR) continue;
      // ECHILD means there is no such child left to wait for, so give_up must not signal the pid.
      const bool gone = errno == ECHILD;
      return give_up(refused_with("der Download konnte nicht überwacht werden: {}",
                                  "the download could not be watched: {}", process::os_error_text(errno)),
                     gone);
    }
    if (r == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
      return give_up(refused_with("der Download ist fehlgeschlagen: {}", "the download failed: {}",
                                  process::take_captured_output(errors)),
                     true);
    }
    struct stat st {};
    // Catches a file that outgrows the limit when its length was not known up front. A file of
    // exactly size_limit bytes is accepted.
    if (::stat(destination.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > size_limit)
      return give_up(refused("der Download ist größer als erlaubt", "the download is larger than allowed"), false);
    // A backstop for curl's own limit: curl should stop itself after 900 seconds, and this ends it
    // after 960 if it has not.
    if (Clock::now() - start > kDownloadWatchLimit)
      return give_up(refused("der Download hat zu lange gedauert", "the download took too long"), false);
    std::this_thread::sleep_for(kDownloadPoll);
  }

  struct stat st {};
  if (::stat(destination.c_str(), &st) != 0) return lib::Unexpected(lib::AppError::from_errno(errno));
  // Checked again because the file may have grown between the last poll and curl's exit; an empty
  // file is refused too.
  if (st.st_size == 0 || static_cast<std::uint64_t>(st.st_size) > size_limit)
    return refused("die heruntergeladene Datei hat eine unplausible Größe", "the downloaded file has an implausible size");
  return {};
}

}  // namespace zarnwick::update
