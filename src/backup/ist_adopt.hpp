#pragma once
// Replacing the active original state: restoring a backup file (and making it the protected
// original state), capturing a fresh one, or adopting an earlier one. The replaced state is
// always moved into the archive of earlier states, never changed in place.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/engine.hpp"
#include "backup/ist_backup_check.hpp"
#include "backup/original_state.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"
#include "lib/local_time.hpp"
#include "lib/rfc3339.hpp"
#include "platform/json/json.hpp"
#include "system/profile.hpp"
#include "system/system_info.hpp"

namespace zarnwick::backup {

inline constexpr std::string_view kIstArchiveLogTarget = "zarnwick_lib::backup::ist_archive";
inline constexpr std::string_view kBackupRestoreSafetyLabel = "Vor Wiederherstellung aus einer Sicherungsdatei";

struct IstFolders {
  std::filesystem::path ist_dir;
  std::filesystem::path archive_dir;
  std::filesystem::path backup_dir;
  std::filesystem::path snapshots_dir;
  std::filesystem::path journal_dir;
  std::filesystem::path home;
  std::filesystem::path legacy_dir;
};
// In this order; the first that cannot be determined is the error.
lib::Result<IstFolders> default_ist_folders();

// Header 1 / original_state, the files and time given, the manifest hash computed.
lib::Result<OriginalIstState> new_original_state(std::vector<lib::SavedPath> files, lib::Timestamp captured_at);
// A copy bound to this home folder and the new state's manifest hash.
std::optional<system::SystemProfile> rebase_system_profile(const std::optional<system::SystemProfile>& profile,
                                                           const std::filesystem::path& home,
                                                           std::string manifest_hash);

struct InstalledOriginalState {
  std::optional<std::filesystem::path> archived_to;
  std::size_t file_count = 0;
};
// Staged in ist-state.new, read back and verified, then the old state renamed into the archive
// and the staged one into its place (the old one put back when that fails).
lib::Result<InstalledOriginalState> install_original_state(const std::filesystem::path& ist_dir,
                                                           const std::filesystem::path& archive_dir,
                                                           const OriginalIstState& state,
                                                           const std::optional<system::SystemProfile>& profile,
                                                           const lib::LocalDateTime& local_time);
// Test seam: called between the two renames; an empty function removes it.
void set_install_between_renames_observer(std::function<void()> observer);

struct RestoreFromBackupReply {
  RestoreOutcome outcome;
  bool adopted = false;
  std::optional<std::string> adopt_error;
};
platform::json::Json restore_from_backup_reply_to_json(const RestoreFromBackupReply& reply);

lib::Result<void> adopt_restored_files(const ParsedIstBackup& backup, const IstFolders& folders,
                                       const lib::LocalDateTime& local_time);
lib::Result<RestoreFromBackupReply> restore_from_ist_backup(std::string_view text, const system::SystemInfo& snapshot,
                                                            bool confirmed, bool adopt_as_ist,
                                                            const IstFolders& folders);

struct SetNewIstResult {
  std::size_t file_count = 0;
  std::optional<std::filesystem::path> archived_to;
  std::optional<std::filesystem::path> backup_file;
  std::optional<std::string> backup_error;
};
lib::Result<SetNewIstResult> set_new_original_state(const system::SystemInfo& snapshot, bool confirmed,
                                                    const IstFolders& folders, const lib::LocalDateTime& local_time);

struct LegacyIstEntry {
  lib::Timestamp captured_at{};
  std::size_t file_count = 0;
  std::filesystem::path path;
};
struct PreviousIstCandidates {
  std::vector<BackupFileEntry> backups;
  std::optional<LegacyIstEntry> legacy;
  std::vector<ArchivedStateEntry> archive;
};
PreviousIstCandidates list_previous_ist_candidates(const IstFolders& folders);

enum class PreviousIstSource { backup, legacy, archive };
// The name, or an object with one member naming it; the error is the JSON reader's text.
platform::json::Read<PreviousIstSource> read_previous_ist_source(const platform::json::Json& value);

struct AdoptIstResult {
  std::size_t file_count = 0;
  std::vector<SkippedBackupEntry> skipped;
};
// The UTF-8 text of folder/original.json, a plain file of at most 32 MiB.
lib::Result<std::string> read_previous_ist_text(const std::filesystem::path& folder);
lib::Result<AdoptIstResult> adopt_previous_original_state(PreviousIstSource source,
                                                          const std::optional<std::string>& name,
                                                          const IstFolders& folders,
                                                          const lib::LocalDateTime& local_time);

commands::Outcome restore_from_ist_backup_cmd(const commands::Args& args);
commands::Outcome set_new_ist_state_cmd(const commands::Args& args);
commands::Outcome get_previous_ist_candidates_cmd(const commands::Args& args);
commands::Outcome adopt_previous_ist_cmd(const commands::Args& args);

}  // namespace zarnwick::backup
