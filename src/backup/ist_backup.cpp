/*
 * Turns the stored original state and its system profile into one JSON document and writes it as a
 * new file in the backup folder. The command takes the local time and hands it to
 * export_ist_backup, which loads state and profile, builds the package in memory, then serialises
 * and writes it. An error at any step ends the export and is passed up as it is. The stored state
 * is only read here.
 */
#include "backup/ist_backup.hpp"

#include "backup/ist_adopt.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "lib/version.hpp"
#include "persistence/snapshot.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using lib::AppError;
using platform::json::Json;

}  // namespace

IstBackupPackage build_ist_backup_package(const OriginalIstState& state,
                                          const std::optional<system::SystemProfile>& profile) {
  IstBackupPackage package;
  package.created_at = lib::now_utc();
  package.app_version = std::string(lib::kCurrentVersion);
  package.ist = state;
  package.profile = profile;
  return package;
}

lib::Result<std::string> serialize_ist_backup_package(const IstBackupPackage& package) {
  auto ist = original_state_to_json(package.ist);
  if (!ist) return lib::Unexpected(ist.error());
  // Without a profile the member is still written, as null, so the document has the same members
  // either way.
  Json profile = nullptr;
  if (package.profile) {
    auto p = system::system_profile_to_json(*package.profile);
    if (!p) return lib::Unexpected(AppError::serialisation(p.error()));
    profile = std::move(*p);
  }
  Json doc = Json::object();
  doc["format"] = package.format;
  doc["version"] = package.version;
  doc["created_at"] = lib::format_rfc3339_z(package.created_at);
  doc["app_version"] = package.app_version;
  doc["ist"] = std::move(*ist);
  doc["profile"] = std::move(profile);
  return platform::json::write_pretty(doc);
}

lib::Result<fs::path> write_ist_backup_file(const fs::path& folder, const IstBackupPackage& package,
                                            const lib::LocalDateTime& local_time) {
  if (auto ok = persistence::create_private_folders(folder); !ok) return lib::Unexpected(ok.error());
  auto text = serialize_ist_backup_package(package);
  if (!text) return lib::Unexpected(text.error());
  // The local time only names the file; created_at inside it was set in UTC when the package was
  // built.
  return lib::unique_file_path(folder, std::string(kBackupFilePrefix) + lib::format_file_stamp(local_time), "json",
                               *text);
}

lib::Result<fs::path> export_ist_backup(const lib::LocalDateTime& local_time) {
  auto folders = default_ist_folders();
  if (!folders) return lib::Unexpected(folders.error());
  const fs::path& ist_dir = folders->ist_dir;
  const fs::path& backup_dir = folders->backup_dir;
  // Checked before loading, so that a user who has never applied anything gets this explanation
  // instead of a load error.
  if (!ist_state_present(ist_dir)) {
    return lib::Unexpected(AppError::validation_failed(lib::lang_text(
        "Es gibt noch keinen Ursprungszustand – er wird beim ersten Anwenden automatisch erfasst.",
        "There is no original state yet – it is captured automatically the first time you apply.")));
  }
  auto state = load_original_state(ist_dir);
  if (!state) return lib::Unexpected(state.error());
  // The profile is loaded against the hash of the state just read, which ties the two halves of
  // the package together.
  auto profile = system::load_system_profile(ist_dir, state->manifest_hash);
  if (!profile) return lib::Unexpected(profile.error());
  return write_ist_backup_file(backup_dir, build_ist_backup_package(*state, *profile), local_time);
}

commands::Outcome export_ist_backup_cmd(const commands::Args&) {
  auto written = export_ist_backup(lib::local_now());
  if (!written) return commands::fail(written.error());
  return commands::ok(Json(lib::path_to_lossy_text(*written)));
}

}  // namespace zarnwick::backup
