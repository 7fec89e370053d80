#pragma once
// The stored safety snapshots as the user sees them: the listing (damaged files only counted),
// the preview of a restore and the restore itself, under a new safety snapshot.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backup/engine.hpp"
#include "backup/preview.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"
#include "lib/rfc3339.hpp"
#include "lib/uuid.hpp"

namespace zarnwick::backup {

struct SnapshotSummary {
  lib::Uuid id;
  lib::Timestamp created_at{};
  std::optional<std::string> label;
  std::uint64_t file_count = 0;
};

struct DamagedSnapshotFile {
  std::filesystem::path path;
  std::string reason;
};

struct SnapshotListing {
  std::vector<SnapshotSummary> snapshots;  // newest first
  std::vector<DamagedSnapshotFile> damaged;  // in the folder listing's order
};

// A missing folder lists empty; only "<uuid>.json" names are looked at.
lib::Result<SnapshotListing> list_snapshot_files(const std::filesystem::path& snapshots_folder);
// "05.03., 14:07", always in UTC.
std::string snapshot_time_label(lib::Timestamp time);
// The label of the safety snapshot a restore of `restored` takes (German in every language).
std::string restore_safety_label(const persistence::Snapshot& restored);

// The preview's reply or its failure; shared by every restore preview command.
commands::Outcome restore_preview_reply(const RestorePreview& preview);
commands::Outcome restore_preview_error_reply(lib::AppError error);

// Loads and restores the snapshot with that id text under the transaction lock.
lib::Result<RestoreOutcome> restore_snapshot(std::string_view id_text);

commands::Outcome list_snapshots_cmd(const commands::Args& args);
commands::Outcome preview_restore_snapshot_cmd(const commands::Args& args);
commands::Outcome restore_snapshot_cmd(const commands::Args& args);

}  // namespace zarnwick::backup
