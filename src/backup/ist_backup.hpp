#pragma once
// Backup files of the original state: a self-contained copy (state and system profile) in the
// user-visible folder ~/Zarnwick-Sicherung, written as a new file that never replaces another.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "backup/original_state.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"
#include "lib/local_time.hpp"
#include "lib/rfc3339.hpp"
#include "system/profile.hpp"

namespace zarnwick::backup {

inline constexpr std::string_view kIstBackupFormat = "zarnwick-ist-sicherung";

struct IstBackupPackage {
  std::string format{kIstBackupFormat};
  std::uint32_t version = 1;
  lib::Timestamp created_at{};
  std::string app_version;
  OriginalIstState ist;
  std::optional<system::SystemProfile> profile;
};

IstBackupPackage build_ist_backup_package(const OriginalIstState& state,
                                          const std::optional<system::SystemProfile>& profile);
// Pretty, members in order, no final line break; "ist" and "profile" by the documents' own writers.
lib::Result<std::string> serialize_ist_backup_package(const IstBackupPackage& package);
// folder/Ausgangszustand-<stamp>.json, or -2, -3 ... when taken. A created folder gets 0700,
// the file 0600. Returns the path written.
lib::Result<std::filesystem::path> write_ist_backup_file(const std::filesystem::path& folder,
                                                         const IstBackupPackage& package,
                                                         const lib::LocalDateTime& local_time);

// No arguments; replies with the written file's path.
commands::Outcome export_ist_backup_cmd(const commands::Args& args);
// The command's work with the local time handed in.
lib::Result<std::filesystem::path> export_ist_backup(const lib::LocalDateTime& local_time);

}  // namespace zarnwick::backup
