#pragma once
// What a backup file holds and what restoring it would do on this machine, shown before the
// restore: the checked files, the backed-up machine's profile, what of it this machine lacks
// (with an install command where one is known) and the per-file preview. Writes nothing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/ist_backup_check.hpp"
#include "backup/preview.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"
#include "lib/rfc3339.hpp"
#include "platform/json/json.hpp"
#include "system/system_info.hpp"

namespace zarnwick::backup {

inline constexpr std::string_view kBackupPreviewSourceId = "ist-backup";
inline constexpr std::string_view kBackupPreviewSourceLabel = "Sicherungsdatei";

struct MissingComponent {
  std::string kind;  // "terminal", "shell", "program" or "nerd_font"
  std::string id;
  std::string name;
  std::optional<std::string> version_before;
  std::optional<std::string> package;
  std::optional<std::string> command;
  bool tested = false;
  bool operator==(const MissingComponent&) const = default;
};

struct IstBackupInspection {
  lib::Timestamp created_at{};
  lib::Timestamp captured_at{};
  std::filesystem::path source_home;
  std::uint64_t file_count = 0;
  std::vector<SkippedBackupEntry> skipped;
  bool has_profile = false;
  bool profile_late = false;
  std::optional<system::SystemInfo> profile;
  std::optional<system::PackageManagerKind> package_manager;
  std::vector<MissingComponent> missing;
  RestorePreview preview;
};

// What the backed-up machine had and this one lacks: terminals, shells, programs, Nerd Fonts.
std::vector<MissingComponent> find_missing_components(const system::SystemInfo& before,
                                                      const system::SystemInfo& here);
lib::Result<IstBackupInspection> build_ist_backup_inspection(std::string_view text, const system::SystemInfo& here,
                                                             const std::filesystem::path& home);
// Fails with "path contains invalid UTF-8 characters" for a source home that is not UTF-8.
std::expected<platform::json::Json, std::string> serialize_ist_backup_inspection(const IstBackupInspection& inspection);

commands::Outcome inspect_ist_backup_cmd(const commands::Args& args);

}  // namespace zarnwick::backup
