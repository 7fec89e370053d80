#pragma once
// Telling running terminals to pick up their new configuration after an apply: a signal to
// the current user's processes of a name (guarded against reused process ids), or a program
// run with a deadline. A reload never fails the apply; each attempt becomes a result.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "apply/records.hpp"

namespace zarnwick::apply {

enum class ReloadStatus { reloaded, not_reloaded, failed };

struct ReloadResult {
  ReloadStatus status = ReloadStatus::not_reloaded;
  std::string message;
  std::string component;
  bool operator==(const ReloadResult&) const = default;
};

// One result per component with at least one planned file and a reload action, in order. The
// process table is read once for all of them.
std::vector<ReloadResult> reload_running_terminals(const std::vector<PlannedComponent>& components);

// /proc/<pid>/comm without surrounding white space.
std::optional<std::string> read_process_name(pid_t pid);
// Field 22 of /proc/<pid>/stat (counted after the last ")"), clock ticks since boot.
std::optional<std::uint64_t> read_process_start_time(pid_t pid);

// Whether the signal reaches a handler of the process rather than ending it: caught (SigCgt),
// or blocked in every thread for the program to read (a signalfd). Ignored, left at its default
// or unreadable: false.
bool process_takes_signal(pid_t pid, int signal);

struct ReloadCandidate {
  pid_t pid = 0;
  std::uint64_t start_time = 0;
  bool operator==(const ReloadCandidate&) const = default;
};

// The current real user's processes named exactly `name`, in /proc's order; the error is the
// message of a failed scan.
std::expected<std::vector<ReloadCandidate>, std::string> collect_reload_candidates(const std::string& name);
// The same for several names in one pass over /proc: the candidates of each name, in `names`' order.
std::expected<std::vector<std::vector<ReloadCandidate>>, std::string> collect_reload_candidates(
    const std::vector<std::string>& names);
// Signals the candidates that are still the processes found (same start time and name) and
// take the signal; the others count as not reloaded.
ReloadResult signal_reload_candidates(const std::string& component, const adapters::ReloadSignal& action,
                                      const std::vector<ReloadCandidate>& candidates);
ReloadResult signal_processes(const std::string& component, const adapters::ReloadSignal& action);
ReloadResult run_reload_command(const std::string& component, const adapters::ReloadCommand& action,
                                std::chrono::milliseconds deadline = std::chrono::seconds(10));

}  // namespace zarnwick::apply
