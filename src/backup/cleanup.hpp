#pragma once
// A confirmed cleanup: the configuration left alone, restored to the original state, cleared of
// every managed block and file, or reset to factory settings behind a checked archive; then the
// packages the program installed, the saved designs, snapshots, the program's data and (only
// with a second confirmation) the original state. Every change of a user file goes through a
// safety snapshot and the transaction engine; failed deletions are collected and reported.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backup/cleanup_plan.hpp"
#include "backup/engine.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"
#include "packages/backend.hpp"
#include "platform/json/json.hpp"
#include "privilege/runner.hpp"
#include "system/system_info.hpp"

namespace zarnwick::backup {

inline constexpr std::string_view kResetLogTarget = "zarnwick_lib::backup::reset";

struct CleanupExecuteRequest {
  CleanupMode mode = CleanupMode::keep_design;
  bool delete_designs = false;
  bool delete_snapshots = false;
  bool delete_app_data = false;
  std::vector<std::string> packages_to_remove;
  bool confirmed = false;
  bool delete_ist_state = false;
  bool confirmed_ist_deletion = false;
};

// The `request` argument; the error is the JSON reader's text.
std::expected<CleanupExecuteRequest, std::string> read_cleanup_request(const platform::json::Json& value);

struct CleanupResult {
  bool success = false;
  CleanupMode mode = CleanupMode::keep_design;
  std::uint64_t files_reverted = 0;
  std::uint64_t managed_layers_removed = 0;
  std::vector<std::string> packages_removed;
  std::vector<std::pair<std::string, std::string>> packages_failed;
  bool designs_deleted = false;
  bool snapshots_deleted = false;
  bool app_data_deleted = false;
  std::string summary;
  std::optional<std::string> archive_path;
  bool ist_state_kept = false;
  std::optional<std::string> ist_state_path;
};
platform::json::Json cleanup_result_to_json(const CleanupResult& result);

lib::Result<CleanupResult> execute_cleanup(const system::SystemInfo& snapshot, const CleanupExecuteRequest& request,
                                           const CleanupPaths& paths, const packages::PackageBackend& backend,
                                           const privilege::PrivilegedRunner& runner);

// The original state back, then the managed leftovers of paths outside it. A failure of that
// second transaction adds one "{path}: {error}" per path to `leftover_failures`. A file the
// original state lacks whose content the program did not write stays (its path goes to
// `left_in_place`).
lib::Result<RestoreOutcome> cleanup_reset_to_original(const std::filesystem::path& ist_folder,
                                                      const std::filesystem::path& snapshots_folder,
                                                      const std::filesystem::path& journal_folder,
                                                      std::vector<std::string>& leftover_failures,
                                                      std::vector<std::filesystem::path>* left_in_place = nullptr);
// Nothing when there was nothing to remove.
lib::Result<std::optional<RestoreOutcome>> remove_managed_layers(const std::filesystem::path& snapshots_folder,
                                                                 const std::filesystem::path& journal_folder);

// A removal of every archived path, then the managed list unchanged.
std::vector<lib::SavedPath> factory_reset_changes(const FactoryResetTargets& targets);
// The snapshot's records of the archived paths, in snapshot order.
std::vector<lib::SavedPath> archive_records_from_snapshot(const std::vector<lib::SavedPath>& snapshot_files,
                                                          const std::vector<lib::SavedPath>& archive);

struct ProtectedJournalItems {
  std::set<std::string> ids;                 // unfinished journals and their snapshots
  std::set<std::filesystem::path> paths;     // journal files that could not be read
};
lib::Result<ProtectedJournalItems> collect_protected_journal_items(const std::filesystem::path& journal_folder);
bool is_protected_by_journal(const ProtectedJournalItems& items, const std::filesystem::path& path);

// Unlinks (a folder counts as a failure); a missing file is none; others add "{path}: {error}".
void remove_file_recording_failure(const std::filesystem::path& path, std::vector<std::string>& failures);
// The folder's non-folder entries, then the folder when empty; nothing is reported.
void remove_folder_shallow(const std::filesystem::path& data_folder, std::string_view name);
void remove_applied_state_file();

commands::Outcome execute_cleanup_cmd(const commands::Args& args);

namespace testing {
struct CleanupBackend {
  std::shared_ptr<const packages::PackageBackend> backend;
  std::shared_ptr<const privilege::PrivilegedRunner> runner;
};
// Replaces the backend the command chooses (nullopt restores the choice).
void set_cleanup_backend(std::optional<CleanupBackend> backend);
// Sees (and may change) the records a factory reset hands its archive; empty removes it.
void set_archive_records_observer(std::function<void(std::vector<lib::SavedPath>&)> observer);
}  // namespace testing

}  // namespace zarnwick::backup
