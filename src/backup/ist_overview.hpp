#pragma once
// What the program holds of the user's original state, for the backup dialog and the system
// status: the stored files, what a capture would take today that the stored state lacks, the
// helper files left out, and around it the profile, the backup files and the archived states.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adapters/registry/registry.hpp"
#include "backup/capture_scope.hpp"
#include "backup/original_state.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"
#include "lib/rfc3339.hpp"
#include "platform/json/json.hpp"
#include "system/profile.hpp"
#include "system/system_info.hpp"

namespace zarnwick::backup {

struct IstStateFile {
  std::filesystem::path path;
  std::string kind;  // "missing", "regular" or "symlink"
};

struct IstStateInfo {
  lib::Timestamp captured_at{};
  std::vector<IstStateFile> files;
  std::vector<std::filesystem::path> uncaptured_paths;
  std::vector<SkippedHelper> skipped_helpers;
  std::string manifest_hash;  // of the stored state; not part of the reply
};

struct IstOverview {
  std::optional<IstStateInfo> ist;
  std::optional<system::SystemProfile> profile;
  std::filesystem::path backup_dir;
  std::vector<BackupFileEntry> backups;
  std::vector<ArchivedStateEntry> archive;
  bool zarnwick_layer_present = false;
};

// None while no original state is present. Reads the stored state, classifies the helpers
// afresh for this snapshot and registry; logs nothing.
lib::Result<std::optional<IstStateInfo>> build_ist_state_info(const system::SystemInfo& snapshot,
                                                              const adapters::AdapterRegistry& registry);
// With the cached system snapshot and a fresh reading registry (it starts no program).
lib::Result<std::optional<IstStateInfo>> build_ist_state_info();
std::expected<std::optional<IstStateInfo>, lib::CommandError> load_ist_state_info();

// Fails with "path contains invalid UTF-8 characters" for a path that is not UTF-8.
std::expected<platform::json::Json, std::string> serialize_ist_state_info(const IstStateInfo& info);

// The profile (when a state is present), both folder listings and the managed-piece check
// (with `registry`); `info` is handed in unchanged. The profile is checked against the manifest
// hash of `info` when there is one (the state was just read for it), else against the stored
// state read anew.
lib::Result<IstOverview> gather_ist_overview(const std::filesystem::path& ist_dir,
                                             const std::filesystem::path& archive_dir,
                                             const std::filesystem::path& backup_dir,
                                             std::optional<IstStateInfo> info,
                                             const adapters::AdapterRegistry& registry);
std::expected<platform::json::Json, std::string> serialize_ist_overview(const IstOverview& overview);

commands::Outcome get_ist_state_info(const commands::Args& args);
commands::Outcome get_ist_overview_cmd(const commands::Args& args);

}  // namespace zarnwick::backup
