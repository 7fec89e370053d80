#pragma once
// The original state: how every file the program may touch looked before its first change,
// stored once as ist-state/original.json (then read-only, never rewritten), its system profile
// beside it, and the listings of backup files and archived earlier states.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"
#include "lib/rfc3339.hpp"
#include "persistence/document.hpp"
#include "persistence/saved_state.hpp"
#include "platform/json/json.hpp"
#include "system/profile.hpp"
#include "system/system_info.hpp"

namespace zarnwick::backup {

inline constexpr std::string_view kIstLogTarget = "zarnwick_lib::backup::ist_overview";
inline constexpr std::string_view kOriginalStateFile = "original.json";
inline constexpr std::string_view kLockedMarkerFile = ".locked";
inline constexpr std::string_view kLockedMarkerText = "locked\n";
inline constexpr std::string_view kStagingFolderName = "ist-state.new";
inline constexpr std::string_view kBackupFilePrefix = "Ausgangszustand-";

struct OriginalIstState {
  persistence::StoredDocumentHeader header{1, persistence::StoredDocumentKind::original_state};
  lib::Timestamp captured_at{};
  std::vector<lib::SavedPath> files;
  std::string manifest_hash;
  bool operator==(const OriginalIstState&) const = default;
};

struct BackupFileEntry {
  std::string name;
  std::filesystem::path path;
  std::uint64_t size = 0;
  lib::Timestamp modified{};
};

struct ArchivedStateEntry {
  std::string id;
  lib::Timestamp captured_at{};
  std::size_t file_count = 0;
  bool has_profile = false;
  std::filesystem::path path;
};

// original.json or .locked exists (following links); .locked alone keeps a damaged state present.
bool ist_state_present(const std::filesystem::path& folder);

// The "zarnwick-original-state-v1" hash; the time enters with +00:00, from the held value.
lib::Result<std::string> original_state_manifest_hash(const OriginalIstState& state);
// Header, paths, every saved state, then the manifest hash (compared byte for byte).
lib::Result<void> validate_original_state(const OriginalIstState& state);
// Header (1, original_state), now, the files as given, the manifest hash last.
lib::Result<OriginalIstState> build_original_state(std::vector<lib::SavedPath> files);

// The JSON value (also the "ist" member of a backup file) and the stored text.
lib::Result<platform::json::Json> original_state_to_json(const OriginalIstState& state);
lib::Result<std::string> serialize_original_state(const OriginalIstState& state);
// Strict: missing or repeated members and text after the object are refused; no validation.
lib::Result<OriginalIstState> read_original_state_value(const platform::json::Json& value);
lib::Result<OriginalIstState> parse_original_state(std::string_view text);
// The same through the whole JSON tree, for every text; parse_original_state reads the shape it
// writes without one and gives every other text to this reading.
lib::Result<OriginalIstState> parse_original_state_as_tree(std::string_view text);
// folder/original.json read (256 MiB cap), parsed and validated. The one reader of the
// original state for every caller (restore, cleanup, backups, diagnostics).
lib::Result<OriginalIstState> load_original_state(const std::filesystem::path& folder);
// The same for readers that keep nothing of it: within one apply, the one state parsed and
// checked from the same bytes is handed to each of them instead of a copy.
lib::Result<std::shared_ptr<const OriginalIstState>> load_shared_original_state(const std::filesystem::path& folder);
// The system profile stored beside the state of `manifest_hash`, as system::load_system_profile
// reads and checks it; within one apply the same bytes are parsed and checked once.
lib::Result<std::optional<system::SystemProfile>> load_state_profile(const std::filesystem::path& folder,
                                                                    std::string_view manifest_hash);
// The same, shared as load_shared_original_state shares the state; none without a profile.
lib::Result<std::shared_ptr<const system::SystemProfile>> load_shared_state_profile(const std::filesystem::path& folder,
                                                                                  std::string_view manifest_hash);

// Stores the state in a folder without one and locks it (document, marker, modes 0400).
lib::Result<void> write_original_state(const OriginalIstState& state, const std::filesystem::path& folder);
// Refuses (ist_state_missing) while no readable original state is stored in the folder.
lib::Result<void> require_original_state(const std::filesystem::path& folder);
// "no original state has been captured yet" in the interface language.
std::string no_original_state_text();

system::SystemProfile build_system_profile(const system::SystemInfo& snapshot, const std::filesystem::path& home,
                                           std::string manifest_hash);
// Written once (create-new), then 0400.
lib::Result<void> write_system_profile(const system::SystemProfile& profile, const std::filesystem::path& folder);

// Newest first; never fails (an unreadable folder lists nothing).
std::vector<BackupFileEntry> list_backup_files(const std::filesystem::path& folder);
std::vector<ArchivedStateEntry> list_archived_states(const std::filesystem::path& folder);
platform::json::Json backup_file_entry_to_json(const BackupFileEntry& entry);
platform::json::Json archived_state_entry_to_json(const ArchivedStateEntry& entry);

}  // namespace zarnwick::backup
