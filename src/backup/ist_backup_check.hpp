#pragma once
// Reading a backup file by name and checking a backup text before anything in it is shown or
// restored: paths moved from the backed-up machine's home folder to this one, only files the
// adapters manage here (or helper files those files refer to) kept, every other file set aside
// with a reason. A backup may come from anywhere, so nothing of it is trusted unchecked.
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
#include "lib/rfc3339.hpp"
#include "platform/json/json.hpp"
#include "system/profile.hpp"

namespace zarnwick::backup {

inline constexpr std::uint64_t kBackupTextLimit = 33554432;

struct SkippedBackupEntry {
  std::string path;    // as the backup records it
  std::string reason;  // in the language chosen when the check ran
  bool operator==(const SkippedBackupEntry&) const = default;
};

struct ParsedIstBackup {
  std::filesystem::path source_home;
  std::vector<lib::SavedPath> files;  // managed files, then helpers, each in the backup's order
  std::vector<SkippedBackupEntry> skipped;
  std::optional<system::SystemProfile> profile;
  lib::Timestamp created_at{};
  lib::Timestamp captured_at{};
};

// The text of folder/name after the name rule, a plain-file check and the size limit.
lib::Result<std::string> read_backup_file_text(const std::filesystem::path& folder, std::string_view name);
// Every path the adapters of this registry may write, first occurrences kept, then the
// animation files.
std::vector<std::filesystem::path> collect_managed_paths(const adapters::AdapterRegistry& registry);
// A backup package or a bare original state, checked for this home folder. Reads no file.
lib::Result<ParsedIstBackup> parse_ist_backup(std::string_view text, const std::filesystem::path& home,
                                              const std::vector<std::filesystem::path>& managed_paths);

platform::json::Json serialize_skipped_entries(const std::vector<SkippedBackupEntry>& entries);

commands::Outcome read_ist_backup_file_cmd(const commands::Args& args);

}  // namespace zarnwick::backup
