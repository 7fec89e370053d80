#pragma once
// The status dialog's one-call summary of the machine and the program's own records.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "lib/rfc3339.hpp"
#include "system/system_info.hpp"

namespace zarnwick::services::status {

inline constexpr std::string_view kAppVersion = "1.5.1";

struct SystemStatusReport {
  std::string app_version;
  std::string terminal_name;
  std::optional<std::string> terminal_version;
  bool terminal_found = false;
  std::vector<std::string> installed_terminals;
  std::optional<std::string> shell_name;
  std::optional<std::string> shell_version;
  std::string starship_init_hint;
  bool starship_installed = false;
  std::optional<std::string> starship_version;
  bool fastfetch_installed = false;
  std::optional<std::string> fastfetch_version;
  bool ist_captured = false;
  std::optional<std::string> ist_captured_at;
  std::uint64_t ist_file_count = 0;
  std::uint64_t timeline_count = 0;
  std::uint64_t my_designs_count = 0;
  bool operator==(const SystemStatusReport&) const = default;
};

// What the report takes from the original-state record.
struct CapturedState {
  lib::Timestamp captured_at;
  std::uint64_t file_count = 0;
};

// The four named terminals get their own spelling, every other one its detected name.
std::string terminal_display_name(const system::DetectedComponent& terminal);

// The stored-document form with "+00:00" and 0, 3, 6 or 9 fraction digits.
std::string ist_captured_at(lib::Timestamp t);

// The report from its three sources: the snapshot, the captured original state (none when not
// captured) and the ids of the designs folder (none when it could not be listed).
SystemStatusReport system_status_from(const system::SystemInfo& info, const std::optional<CapturedState>& captured,
                                      const std::optional<std::vector<std::string>>& design_ids);

// The report afresh: the (cached) system snapshot, the original-state record and the designs
// folder's listing. Only a failure to read the original-state record fails it, with that
// error's localized text; a designs folder that cannot be listed counts nothing.
std::expected<SystemStatusReport, std::string> build_system_status();

}  // namespace zarnwick::services::status
