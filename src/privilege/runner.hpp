#pragma once
// The one place that runs anything with administrator rights: an allow-listed package manager
// from the system folders, started through pkexec, watched with a time-out and logged.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"
#include "privilege/system_folders.hpp"

namespace zarnwick::privilege {

struct PrivilegedCommand {
  std::string label;  // in the language of the moment it was built
  std::string program;  // a bare name, no folder
  std::vector<std::string> args;
  bool operator==(const PrivilegedCommand&) const = default;
};

// Hands back the program's standard output on exit status 0, else an error. A time-out is an
// Internal error whose text starts with kTimeoutMarker.
class PrivilegedRunner {
 public:
  virtual ~PrivilegedRunner() = default;
  virtual lib::Result<std::string> run(const PrivilegedCommand& command) const = 0;
};

inline constexpr std::string_view kTimeoutMarker = "[timeout]";
inline constexpr std::size_t kPrivilegedCaptureCap = 1024 * 1024;
inline constexpr std::size_t kStderrExcerptChars = 2000;

// "pacman", "dnf", "apt-get", in this order.
const std::vector<std::string>& privileged_program_allow_list();

struct PrivilegedRunSettings {
  // Where pkexec and the program are looked up first (the program only there).
  std::vector<std::string> folders = system_program_folders();
  std::chrono::milliseconds timeout = std::chrono::seconds(1800);
  // How long a killed child may take to end before a detached thread takes over waiting.
  std::chrono::milliseconds grace = std::chrono::seconds(2);
  bool log_enabled = true;
};

lib::Result<std::string> run_privileged(const PrivilegedCommand& command,
                                        const PrivilegedRunSettings& settings = {});

// pkexec from the folders, else one on PATH that is root-owned and setuid (a copy anyone
// could have put there would receive every privileged command).
std::optional<std::string> find_elevation_helper(const std::vector<std::string>& folders);

// The captured standard error as text, trimmed, cut to 2000 characters plus " [...]".
std::string privileged_stderr_excerpt(std::string_view stderr_bytes);

// "30 minutes" / "30 Minuten"; under a minute the seconds (at least 1).
std::string privileged_timeout_text(std::chrono::milliseconds timeout);

class PkexecRunner final : public PrivilegedRunner {
 public:
  explicit PkexecRunner(PrivilegedRunSettings settings = {}) : settings_(std::move(settings)) {}
  lib::Result<std::string> run(const PrivilegedCommand& command) const override {
    return run_privileged(command, settings_);
  }

 private:
  PrivilegedRunSettings settings_;
};

}  // namespace zarnwick::privilege
