#pragma once
// How a terminal's draft relates to the real files, zone by zone of the workbench canvas
// (window, font, logo, system information, prompt): applied, changed in the draft, changed
// outside the program, not installed, or unknown. Plans the stored draft as an apply would and
// compares every desired file with the disk and the applied-state record. Writes nothing, takes
// no lock; every trouble becomes "unknown".
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zarnwick::library::sync {

enum class ZoneSyncStatus : std::uint8_t { InSync, DraftChanged, Drifted, NotInstalled, Unknown };
// "in_sync", "draft_changed", "drifted", "not_installed", "unknown".
std::string_view zone_sync_status_name(ZoneSyncStatus status);

struct ZoneSyncState {
  std::string zone;  // "window", "font", "logo", "sysinfo" or "prompt"
  ZoneSyncStatus state = ZoneSyncStatus::Unknown;
  std::vector<std::string> files;          // the zone's desired files as applied-state keys, in plan order
  std::vector<std::string> drifted_files;  // those changed outside the program
  bool drift_known = false;
  std::string granularity = "file";
  bool operator==(const ZoneSyncState&) const = default;
};

struct SyncState {
  std::string terminal_id;
  std::vector<ZoneSyncState> zones;  // window, font, logo, sysinfo, prompt
  bool operator==(const SyncState&) const = default;
};

// Fails only when the terminal id is refused (the resolver's message).
std::expected<SyncState, std::string> compute_sync_state(std::string_view terminal_id);

}  // namespace zarnwick::library::sync
