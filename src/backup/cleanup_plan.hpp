#pragma once
// What a cleanup in a given mode would do, shown before anything happens: every affected file
// with its action, the packages the program installed, and the saved data that exists. Also
// the two lists the cleanup itself works from: every managed block and file to take away, and
// the files a factory reset moves into its archive. Building the plan writes nothing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/registry/registry.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"
#include "lib/files.hpp"
#include "packages/backend.hpp"
#include "packages/package_store.hpp"
#include "platform/json/json.hpp"
#include "system/system_info.hpp"

namespace zarnwick::backup {

enum class CleanupMode { keep_design, restore_original, remove_managed_only, factory_reset };

std::string_view serialize_cleanup_mode(CleanupMode mode);
// A name as text, or a one-member object naming it with a null value.
std::expected<CleanupMode, std::string> deserialize_cleanup_mode(const platform::json::Json& value);

enum class CleanupFileAction { KeepIntact, RevertToOriginal, RemoveManagedBlock, MoveToArchive };
std::string_view cleanup_file_action_name(CleanupFileAction action);

struct CleanupPlanEntry {
  std::string path;  // as tilde_path shows it
  CleanupFileAction action = CleanupFileAction::KeepIntact;
  std::string details;
};

struct CleanupPlan {
  CleanupMode mode = CleanupMode::keep_design;
  std::vector<CleanupPlanEntry> files_affected;
  std::vector<packages::PackageMetadataRecord> packages_installed_by_mrv;
  std::uint64_t preexisting_packages_protected = 0;
  std::uint64_t designs_count = 0;
  std::uint64_t snapshots_count = 0;
  bool has_ist_state = false;
  std::string app_data_path;
  std::optional<std::string> archive_dir_preview;
  std::optional<std::string> ist_captured_at;
  std::uint64_t ist_file_count = 0;
  std::optional<std::string> ist_state_path;
};

struct CleanupPaths {
  std::filesystem::path ist_state;
  std::filesystem::path snapshots;
  std::filesystem::path journal;
  std::filesystem::path app_data;
  std::filesystem::path installed_packages;
};

// The folders in this order; the first that cannot be determined fails.
lib::Result<CleanupPaths> cleanup_paths();

struct FactoryResetTargets {
  std::vector<lib::SavedPath> archive;  // current states of the detected tools' files
  std::vector<lib::SavedPath> managed;  // managed removals of every other path
  // Archive paths whose record is the user's own file the first apply replaced (from the
  // original state), archived in place of the program's file now there.
  std::vector<std::filesystem::path> users_versions;
};

// The states that take every managed block and managed file away. Unreadable shell start files
// are left out and a failing terminal adapter is skipped; only the owner check fails it. A
// file at one of the program's paths whose content the program did not write (the applied-state
// record holds another fingerprint for it, or none) is the user's: it is not removed, and its
// path goes to `left_in_place` when given.
lib::Result<std::vector<lib::SavedPath>> collect_managed_removals(std::vector<std::filesystem::path>* left_in_place = nullptr);
// The same with a registry the caller already built (building one probes programs).
// A file of the program's own that the first apply wrote over a file of the user's (the
// original state holds that one) is not removed but given back: its record carries the user's
// version and its path goes to `given_back`.
lib::Result<std::vector<lib::SavedPath>> collect_managed_removals(const adapters::AdapterRegistry& registry,
                                                                  std::vector<std::filesystem::path>* left_in_place = nullptr,
                                                                  std::vector<std::filesystem::path>* given_back = nullptr);
lib::Result<FactoryResetTargets> collect_factory_reset_targets(const system::SystemInfo& snapshot);
// A removal of a regular file whose content is not what the last apply wrote there (no
// applied-state entry with its fingerprint): the user's file, which no cleanup deletes.
bool is_foreign_file(const lib::SavedPath& removal);
// The user's files at the program's paths a factory reset with these targets leaves in place
// (those in the archive list are archived like every other file there).
std::vector<std::filesystem::path> foreign_files_outside_archive(const FactoryResetTargets& targets);

// Every entry the listing yields; 0 when the folder cannot be read.
std::uint64_t count_dir_entries(const std::filesystem::path& folder);

lib::Result<CleanupPlan> build_cleanup_plan(const system::SystemInfo& snapshot, CleanupMode mode,
                                            const CleanupPaths& paths, const packages::PackageBackend& backend);
platform::json::Json cleanup_plan_to_json(const CleanupPlan& plan);

commands::Outcome get_cleanup_plan_cmd(const commands::Args& args);

}  // namespace zarnwick::backup
