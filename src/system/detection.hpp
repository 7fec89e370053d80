#pragma once
// Desktop, compositor, terminals, shells and optional programs of the machine.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "system/session.hpp"
#include "system/system_info.hpp"

namespace zarnwick::system {

// A variable counts as present when it is set and its value is valid UTF-8.
std::optional<std::string> env_value(const char* name);
// The eleven desktop and session variables, read once.
std::span<const std::string_view> desktop_variable_names();
EnvMap read_desktop_env();

std::optional<DesktopEnvironment> detect_desktop(const EnvMap& env);
std::optional<CompositorInfo> detect_compositor(const EnvMap& env, SessionType session,
                                                const std::optional<DesktopEnvironment>& desktop,
                                                const std::filesystem::path& proc = "/proc");
// The first process whose name matches the compositor table.
std::optional<CompositorInfo> scan_compositor_processes(const std::filesystem::path& proc = "/proc");

struct ComponentRow {
  std::string_view id;
  std::string_view name;
  std::string_view program;
};
std::span<const ComponentRow> terminal_table();
std::span<const ComponentRow> shell_table();
std::span<const ComponentRow> optional_program_table();

// Starts the version probes of the known programs found on PATH in the background, so that the
// first scan of a starting program finds them running or done. Each answer serves one probe of
// the same path within 30 seconds; every other probe runs as before. Programs whose answer is
// kept from an earlier start (version_store.hpp) are not probed.
void prefetch_versions();

// The version `path --version` prints, from the kept answers while the program file is
// unchanged, else probed (and kept).
std::optional<std::string> program_version(const std::string& path);

// Looked up on PATH, with a version probe when found.
DetectedComponent detect_component(const ComponentRow& row);

std::vector<DetectedComponent> detect_terminals();
// TERM_PROGRAM, then the terminals' marker variables, then the process tree from `start_pid`
// (this process by default), then the first available terminal.
std::optional<DetectedComponent> detect_active_terminal(const std::vector<DetectedComponent>& terminals,
                                                        const std::filesystem::path& proc = "/proc",
                                                        std::optional<pid_t> start_pid = std::nullopt);
// The table shells, then those of the login-shell list not found already.
std::vector<DetectedComponent> detect_shells(const std::filesystem::path& etc_shells = "/etc/shells");
std::optional<DetectedComponent> detect_active_shell(const std::vector<DetectedComponent>& shells);
std::vector<DetectedComponent> detect_optional_programs();

}  // namespace zarnwick::system
