/*
 * Keeps a stored copy of the user's files as they were before the first change, and extends it
 * when a later change reaches a file it lacks. A first capture stores the path states, reads them
 * back, and derives the system profile and a backup file from what was read. When a state is
 * already in place, only its missing side files are added. An extension installs a new state made
 * of the old files plus the missing ones, and the old state can be put back if the change fails. A
 * staged state left by a crash is moved into place at the next capture.
 */
#include "backup/capture.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include <fmt/format.h>

#include "backup/capture_scope.hpp"
#include "backup/ist_adopt.hpp"
#include "backup/ist_backup.hpp"
#include "backup/original_state.hpp"
#include "backup/restore.hpp"
#include "backup/step_paths.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "logging/logging.hpp"
#include "persistence/snapshot.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;

// stat follows links, so a dangling link counts as absent, and so does a path that cannot be
// reached for another reason.
bool status_ok(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

bool is_regular_following_links(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A replacement of the state that a crash stopped before its last rename.
lib::Result<void> finish_staged_replacement(const fs::path& staging, const fs::path& ist_dir) {
  // The staged state must load, and its profile must load against that state's hash, before the
  // rename; on an error the staging folder stays as it is.
  auto staged = load_original_state(staging);
  if (!staged) return lib::Unexpected(staged.error());
  auto profile = system::load_system_profile(staging, staged->manifest_hash);
  if (!profile) return lib::Unexpected(profile.error());
  if (::rename(staging.c_str(), ist_dir.c_str()) != 0) return lib::Unexpected(lib::AppError::from_errno(errno));
  // Syncing the parent folder makes the rename itself last through a power loss.
  return lib::fsync_folder(ist_dir.parent_path());
}

void make_read_only(const fs::path& p) {
  struct stat st {};
  // lstat keeps chmod away from links, which it would follow to their target. The mask 07777
  // includes the setuid, setgid and sticky bits, so a mode such as 04400 is also brought to 0400.
  if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0400) ::chmod(p.c_str(), 0400);
}

// A capture cut short by a crash leaves a valid original.json without its marker, its
// read-only modes, its profile or the first backup file. Adds what is missing; the document
// itself is never rewritten.
void complete_present_state(const CaptureContext& context, const system::SystemInfo& snapshot,
                            const lib::LocalDateTime& local_time) {
  auto state = load_shared_original_state(context.ist_dir);
  if (!state) return;
  const fs::path marker = context.ist_dir / kLockedMarkerFile;
  if (!status_ok(marker)) {
    if (auto ok = lib::atomic_write(marker, kLockedMarkerText); !ok)
      ZW_LOG_WARN(kIstLogTarget, "the original state could not be locked: {}", lib::describe_app_error(ok.error()));
  }
  make_read_only(context.ist_dir / kOriginalStateFile);
  make_read_only(marker);

  auto profile = load_shared_state_profile(context.ist_dir, (*state)->manifest_hash);
  // Three cases: a load error leaves kept null and the file unwritten, a loaded profile is kept,
  // and a successful load without a profile has one built from the present snapshot.
  std::shared_ptr<const system::SystemProfile> kept = profile ? *profile : nullptr;
  if (profile && !*profile) {
    auto built = build_system_profile(snapshot, context.home, (*state)->manifest_hash);
    if (auto ok = write_system_profile(built, context.ist_dir); !ok) {
      ZW_LOG_WARN(kIstLogTarget, "the system profile could not be saved: {}", lib::describe_app_error(ok.error()));
    }
    kept = std::make_shared<const system::SystemProfile>(std::move(built));
  }
  make_read_only(context.ist_dir / system::kSystemProfileFile);

  if (!list_backup_files(context.backup_dir).empty()) return;
  const auto package = build_ist_backup_package(**state, kept ? std::optional(*kept) : std::nullopt);
  if (auto written = write_ist_backup_file(context.backup_dir, package, local_time); !written) {
    ZW_LOG_WARN(kIstLogTarget, "the first backup file could not be written: {}", lib::describe_app_error(written.error()));
  }
}

}  // namespace

lib::Result<CaptureContext> default_capture_context() {
  auto ist = lib::ist_state_dir();
  if (!ist) return lib::Unexpected(ist.error());
  auto archive = lib::ist_archive_dir();
  if (!archive) return lib::Unexpected(archive.error());
  auto backups = lib::backup_export_dir();
  if (!backups) return lib::Unexpected(backups.error());
  auto home = lib::user_home_dir();
  if (!home) return lib::Unexpected(home.error());
  auto legacy = lib::legacy_ist_state_dir();
  if (!legacy) return lib::Unexpected(legacy.error());
  return CaptureContext{std::move(*ist), std::move(*archive), std::move(*backups), std::move(*home), std::move(*legacy)};
}

lib::Result<CaptureOutcome> capture_original_state(const CaptureContext& context, const system::SystemInfo& snapshot,
                                                   const adapters::AdapterRegistry& registry,
                                                   const lib::LocalDateTime& local_time,
                                                   const std::vector<fs::path>& also) {
  const fs::path staging = context.ist_dir.parent_path() / kStagingFolderName;
  // The staged state is used only where no state is in place; a failure is logged and the checks
  // below go on without it.
  if (!status_ok(context.ist_dir) && status_ok(staging)) {
    if (auto ok = finish_staged_replacement(staging, context.ist_dir); !ok) {
      ZW_LOG_WARN(kIstLogTarget, "an interrupted change of the original state could not be finished: {}",
                  lib::describe_app_error(ok.error()));
    }
  }

  if (!ist_state_present(context.ist_dir)) {
    EarlierStatesFound earlier;
    earlier.backups = list_backup_files(context.backup_dir).size();
    earlier.archived = list_archived_states(context.archive_dir).size();
    earlier.legacy = context.legacy_dir && is_regular_following_links(*context.legacy_dir / kOriginalStateFile);
    // One trace of an earlier state is enough to end here: nothing is captured, and the outcome
    // carries what was found.
    if (earlier.backups > 0 || earlier.archived > 0 || earlier.legacy) return CaptureOutcome(earlier);
  }

  const auto candidates = collect_capture_candidates(registry, snapshot);
  auto paths = collect_capture_paths(candidates, context.home);
  if (ist_state_present(context.ist_dir)) {
    complete_present_state(context, snapshot, local_time);
    return CaptureOutcome(AlreadyPresent{});
  }
  // Tested before `also` is added: paths about to be written do not start a capture on their own
  // when no path is in scope.
  if (paths.empty()) return CaptureOutcome(NothingToCapture{});
  for (const auto& p : also)
    if (std::none_of(paths.begin(), paths.end(), [&](const fs::path& q) { return same_path(p, q); })) paths.push_back(p);

  auto files = persistence::capture_path_states(paths);
  if (!files) return lib::Unexpected(files.error());
  auto state = build_original_state(std::move(*files));
  if (!state) return lib::Unexpected(state.error());
  if (auto ok = persistence::create_private_folders(context.ist_dir); !ok) return lib::Unexpected(ok.error());
  if (auto stored = write_original_state(*state, context.ist_dir); !stored) {
    // A refusal because a state is protected there means that one exists, so it is reported as
    // present and not as an error.
    if (stored.error().kind() == lib::AppErrorKind::IstStateProtected) return CaptureOutcome(AlreadyPresent{});
    return lib::Unexpected(stored.error());
  }

  // From here the state is stored, so later failures are logged and the outcome stays Captured.
  // The profile and the backup are tied to the hash read back from disk, so without a readable
  // copy neither is written.
  auto read_back = load_original_state(context.ist_dir);
  if (!read_back) {
    ZW_LOG_WARN(kIstLogTarget, "the captured state could not be read back: {}", lib::describe_app_error(read_back.error()));
    return CaptureOutcome(Captured{state->files.size()});
  }
  auto profile = build_system_profile(snapshot, context.home, read_back->manifest_hash);
  if (auto ok = write_system_profile(profile, context.ist_dir); !ok) {
    ZW_LOG_WARN(kIstLogTarget, "the system profile could not be saved: {}", lib::describe_app_error(ok.error()));
  }
  if (auto written = write_ist_backup_file(context.backup_dir, build_ist_backup_package(*read_back, profile), local_time);
      !written) {
    ZW_LOG_WARN(kIstLogTarget, "the first backup file could not be written: {}", lib::describe_app_error(written.error()));
  }
  return CaptureOutcome(Captured{read_back->files.size()});
}

lib::Result<CoveredPaths> cover_in_original_state(const CaptureContext& context, const std::vector<fs::path>& paths,
                                                  const lib::LocalDateTime& local_time) {
  auto loaded = load_shared_original_state(context.ist_dir);
  if (!loaded) return lib::Unexpected(loaded.error());
  const OriginalIstState& stored = **loaded;
  std::optional<OriginalIstState> moved;
  // Held paths are looked up in the state as seen from this home, while the extended state below
  // is built from the stored files.
  auto here = original_state_for_this_home(context.ist_dir, stored, moved);
  if (!here) return lib::Unexpected(here.error());
  // Compared through their keys, each taken once (same_path compares the same keys).
  std::unordered_set<std::string> held_keys;
  for (const auto& f : (*here)->files) held_keys.insert(path_key(f.path));
  std::vector<fs::path> missing;
  for (const auto& p : paths) {
    // The key drops empty and "." components as the normal form does: only ".." needs the form.
    const bool plain = !has_parent_component(p);
    // /home/u/./.bashrc and /home/u/.bashrc share a key as they stand, while /home/u/x/../.bashrc
    // gets that key only after lexically_normal.
    const bool held = held_keys.contains(path_key(plain ? p : p.lexically_normal()));
    if (!held && std::none_of(missing.begin(), missing.end(), [&](const fs::path& q) { return same_path(p, q); }))
      missing.push_back(p.lexically_normal());
  }
  CoveredPaths covered;
  if (missing.empty()) return covered;
  const auto captured_home = captured_home_of(context.ist_dir, stored);
  // Reached only with a path missing: a change confined to held files is not stopped here, even
  // from another home folder.
  if (captured_home && !same_path(*captured_home, context.home)) {
    return lib::Unexpected(lib::AppError::validation_failed(fmt::format(
        fmt::runtime(lib::lang_text(
            "{} ist nicht im Ursprungszustand enthalten, und der wurde im Benutzerordner {} aufgenommen: Zarnwick "
            "schreibt die Datei nicht, damit sie sich wiederherstellen lässt. Es wurde nichts geschrieben.",
            "{} is not in the original state, which was captured in the home folder {}: Zarnwick does not write the "
            "file, so that it can always be restored. Nothing was written.")),
        lib::path_to_lossy_text(missing.front()), lib::path_to_lossy_text(*captured_home))));
  }
  // The caller must not have written these paths yet, or the changed content would be stored as
  // the original.
  auto now = persistence::capture_path_states(missing);
  if (!now) return lib::Unexpected(now.error());
  std::vector<lib::SavedPath> files = stored.files;
  files.insert(files.end(), now->begin(), now->end());
  // captured_at is carried over, so the extended state keeps the capture time of the one it
  // replaces.
  auto state = new_original_state(std::move(files), stored.captured_at);
  if (!state) return lib::Unexpected(state.error());
  auto profile = load_state_profile(context.ist_dir, stored.manifest_hash);
  // The new file list has a new hash, so the profile is rebased onto it; a profile that failed to
  // load is treated as missing.
  const auto rebased =
      rebase_system_profile(profile ? *profile : std::nullopt, context.home, state->manifest_hash);
  auto installed = install_original_state(context.ist_dir, context.archive_dir, *state, rebased, local_time);
  if (!installed) return lib::Unexpected(installed.error());
  covered.archived_to = installed->archived_to;
  ZW_LOG_INFO(kIstLogTarget, "{} file(s) added to the original state before their first change", missing.size());
  // A failed backup does not undo the installed state; backup_file stays empty, and
  // put_back_original_state then has no file to remove.
  auto written = write_ist_backup_file(context.backup_dir, build_ist_backup_package(*state, rebased), local_time);
  if (written) covered.backup_file = *written;
  else ZW_LOG_WARN(kIstLogTarget, "the backup file could not be written: {}", lib::describe_app_error(written.error()));
  return covered;
}

void put_back_original_state(const CaptureContext& context, const CoveredPaths& covered) {
  if (covered.backup_file) (void)::unlink(covered.backup_file->c_str());
  if (!covered.archived_to) return;
  const fs::path set_aside = context.ist_dir.parent_path() / kStagingFolderName;
  std::error_code ec;
  // A leftover staging folder has to go first, because rename cannot replace a folder that is not
  // empty.
  fs::remove_all(set_aside, ec);
  // The new state is moved aside first, so that a crash leaves one state or the other in place.
  if (::rename(context.ist_dir.c_str(), set_aside.c_str()) != 0 ||
      ::rename(covered.archived_to->c_str(), context.ist_dir.c_str()) != 0) {
    ZW_LOG_WARN(kIstLogTarget, "the original state before the failed change could not be put back: {}",
                std::strerror(errno));
    // When the second rename failed, ist_dir is gone and the new state is moved back; when the
    // first failed, ist_dir is still there and stays.
    if (!lib::entry_exists(context.ist_dir)) (void)::rename(set_aside.c_str(), context.ist_dir.c_str());
    return;
  }
  fs::remove_all(set_aside, ec);
  (void)lib::fsync_folder(context.ist_dir.parent_path());
}

}  // namespace zarnwick::backup
