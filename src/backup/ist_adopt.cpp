/*
 * Replaces the stored original state, either with the files as they are now or with an earlier
 * state read from a backup text, the legacy folder or the archive. Each route builds a state with
 * a fresh manifest hash, fits a system profile to that hash and hands both to
 * install_original_state, which stages them beside the live folder and swaps by rename. The
 * restore route first writes the backup's files through the journaled transaction and adopts them
 * only on request. Installs run under the transaction lock, which the callers take. The command
 * functions at the end look up the folders and turn results into JSON.
 */
#include "backup/ist_adopt.hpp"

#include <sys/stat.h>

#include <cstdio>

#include "adapters/registry/registry.hpp"
#include "backup/capture.hpp"
#include "backup/capture_scope.hpp"
#include "backup/ist_backup.hpp"
#include "backup/restore.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "logging/logging.hpp"
#include "persistence/snapshot.hpp"
#include "persistence/transaction_lock.hpp"
#include "system/scan.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using lib::AppError;
using platform::json::Json;

// One function-local static shared by the setter and install_original_state; returning a reference
// lets the setter assign to it.
std::function<void()>& between_renames_observer() {
  static std::function<void()> observer;
  return observer;
}

// Call it directly after the failing system call, since a later call may overwrite errno.
AppError errno_error() { return AppError::from_errno(errno); }

// The stamp, or the stamp with -2, -3 ... while an entry of that name exists.
fs::path free_archive_name(const fs::path& archive_dir, const lib::LocalDateTime& local_time) {
  const std::string stamp = lib::format_file_stamp(local_time);
  fs::path candidate = archive_dir / stamp;
  // Counting starts at 2 so the first archive of a stamp keeps the bare name: with the stamp and
  // stamp-2 both present, the result is stamp-3. The name is only looked up, not reserved, so the
  // caller's lock has to cover the rename that follows.
  for (unsigned n = 2; lib::entry_exists(candidate); ++n) candidate = archive_dir / fmt::format("{}-{}", stamp, n);
  return candidate;
}

// Best effort: an iteration error ends the loop and a failed chmod is ignored, because the swap is
// already done by then. Only regular files directly in the folder change; the folder keeps its own
// mode.
void make_files_read_only(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::stat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::chmod(it->path().c_str(), 0400);
  }
}

// Null stands for an absent path, so the key is present in the reply either way.
Json optional_path(const std::optional<fs::path>& v) { return v ? Json(lib::path_to_lossy_text(*v)) : Json(nullptr); }

// The name is joined to archive_dir, where a slash could lead elsewhere and an absolute path would
// replace the folder altogether. Only ASCII letters, digits, underscore and hyphen pass: "a-2" is
// accepted, while "a/b", "../a" and the empty name are not.
bool valid_archive_name(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// Shared by the command and restore_from_ist_backup, so both refuse with the same text.
AppError restore_unconfirmed() {
  return AppError::validation_failed(
      lib::lang_text("Das Wiederherstellen aus einer Sicherungsdatei braucht eine ausdrückliche Bestätigung.",
                     "Restoring from a backup file needs an explicit confirmation."));
}

}  // namespace

// Gathers the folders the commands pass down; the first lookup that fails is returned and no
// partly filled value leaves here.
lib::Result<IstFolders> default_ist_folders() {
  // The snapshot and journal folders lie beside the original state's and fail only with it.
  auto c = default_capture_context();
  if (!c) return lib::Unexpected(c.error());
  auto snapshots = lib::snapshots_dir();
  if (!snapshots) return lib::Unexpected(snapshots.error());
  auto journal = lib::journal_dir();
  if (!journal) return lib::Unexpected(journal.error());
  return IstFolders{std::move(c->ist_dir), std::move(c->archive_dir), std::move(c->backup_dir), std::move(*snapshots),
                    std::move(*journal),   std::move(c->home),        std::move(*c->legacy_dir)};
}

// The hash is computed last, from the filled state. Callers need it before they can fit a profile,
// and install_original_state compares it with what it reads back from disk.
lib::Result<OriginalIstState> new_original_state(std::vector<lib::SavedPath> files, lib::Timestamp captured_at) {
  OriginalIstState state;
  state.captured_at = captured_at;
  state.files = std::move(files);
  auto hash = original_state_manifest_hash(state);
  if (!hash) return lib::Unexpected(hash.error());
  state.manifest_hash = std::move(*hash);
  return state;
}

// A profile taken from a backup is bound to this machine's home and to the new state's hash,
// because install_original_state validates it against that hash. Without a profile the result
// stays empty and the state is installed without one.
std::optional<system::SystemProfile> rebase_system_profile(const std::optional<system::SystemProfile>& profile,
                                                           const fs::path& home, std::string manifest_hash) {
  if (!profile) return std::nullopt;
  system::SystemProfile out = *profile;
  out.home = home;
  out.ist_manifest_hash = std::move(manifest_hash);
  return out;
}

// An empty function removes the observer. It runs only when an existing state is being replaced,
// at the moment when ist_dir does not exist.
void set_install_between_renames_observer(std::function<void()> observer) {
  between_renames_observer() = std::move(observer);
}

// Builds the new state completely in a staging folder, reads it back, and only then touches
// ist_dir. An existing state is moved to the archive, not deleted. The caller holds the
// transaction lock: the staging name is fixed, so two runs at once would delete each other's work.
lib::Result<InstalledOriginalState> install_original_state(const fs::path& ist_dir, const fs::path& archive_dir,
                                                           const OriginalIstState& state,
                                                           const std::optional<system::SystemProfile>& profile,
                                                           const lib::LocalDateTime& local_time) {
  // State and profile are both validated before the first write, so a refusal here leaves the disk
  // as it was.
  if (auto ok = validate_original_state(state); !ok) return lib::Unexpected(ok.error());
  if (profile)
    if (auto ok = system::validate_system_profile(*profile, state.manifest_hash); !ok) return lib::Unexpected(ok.error());

  // Staging shares ist_dir's parent, so the final step can be a plain rename within one folder
  // instead of a copy.
  const fs::path staging = ist_dir.parent_path() / kStagingFolderName;
  // A leftover of an interrupted run; remove_all removes a link itself, never what it names.
  std::error_code ec;
  // Old content must go: if an earlier run left a profile here and this one has none, the stale
  // file would be installed with the new state.
  if (lib::entry_exists(staging)) {
    fs::remove_all(staging, ec);
    if (ec) return lib::Unexpected(AppError::from_error_code(ec));
  }
  if (auto ok = persistence::create_private_folders(staging); !ok) return lib::Unexpected(ok.error());
  if (auto ok = write_original_state(state, staging); !ok) return lib::Unexpected(ok.error());
  if (profile)
    if (auto ok = write_system_profile(*profile, staging); !ok) return lib::Unexpected(ok.error());

  // Reads back what was just written and compares hashes, so a bad write is found while the old
  // state is still in place.
  auto staged = load_original_state(staging);
  if (!staged) return lib::Unexpected(staged.error());
  if (staged->manifest_hash != state.manifest_hash) {
    return lib::Unexpected(AppError::snapshot_integrity_failed(
        lib::lang_text("der vorbereitete Ursprungszustand stimmt nicht mit dem Erfassten überein",
                       "the prepared original state does not match what was captured")));
  }
  // Runs even when no profile was given, and checks against the hash read from disk.
  if (auto staged_profile = system::load_system_profile(staging, staged->manifest_hash); !staged_profile)
    return lib::Unexpected(staged_profile.error());
  (void)lib::fsync_folder(staging);

  InstalledOriginalState result;
  result.file_count = state.files.size();
  // A first install has nothing to archive: one rename finishes it and archived_to stays empty.
  if (!lib::entry_exists(ist_dir)) {
    if (::rename(staging.c_str(), ist_dir.c_str()) != 0) return lib::Unexpected(errno_error());
    (void)lib::fsync_folder(ist_dir.parent_path());
    return result;
  }

  if (auto ok = persistence::create_private_folders(archive_dir); !ok) return lib::Unexpected(ok.error());
  const fs::path archived = free_archive_name(archive_dir, local_time);
  // From here until the next rename succeeds there is no ist_dir; the old state lies whole under
  // its archive name.
  if (::rename(ist_dir.c_str(), archived.c_str()) != 0) return lib::Unexpected(errno_error());
  if (between_renames_observer()) between_renames_observer()();
  if (::rename(staging.c_str(), ist_dir.c_str()) != 0) {
    // Kept before the move back, whose own rename could overwrite errno.
    const AppError staging_error = errno_error();
    // The old state returns only if the name ist_dir is still free. If the move back fails too,
    // that is merely logged; the caller gets the staging error either way.
    if (!lib::entry_exists(ist_dir) && ::rename(archived.c_str(), ist_dir.c_str()) != 0) {
      ZW_LOG_ERROR(kIstArchiveLogTarget, "Failed to restore archived original state from {} back to {}: {}",
                   lib::path_to_lossy_text(archived), lib::path_to_lossy_text(ist_dir),
                   lib::describe_app_error(errno_error()));
    }
    // The staging folder stays behind here and is cleared by the next install.
    return lib::Unexpected(staging_error);
  }
  (void)lib::fsync_folder(ist_dir.parent_path());
  (void)lib::fsync_folder(archive_dir);
  // Done only after both renames, so a state that had to be moved back keeps its file modes.
  make_files_read_only(archived);
  result.archived_to = archived;
  return result;
}

// adopt_error is null unless adoption was asked for and failed; the outcome describes the file
// restore alone.
Json restore_from_backup_reply_to_json(const RestoreFromBackupReply& reply) {
  Json j = Json::object();
  j["outcome"] = restore_outcome_to_json(reply.outcome);
  j["adopted"] = reply.adopted;
  j["adopt_error"] = platform::json::optional_to_json(reply.adopt_error);
  return j;
}

// Builds the state from the parsed backup, not from the files on disk, and keeps the backup's own
// capture time. It takes the lock itself, so the caller need not hold it.
lib::Result<void> adopt_restored_files(const ParsedIstBackup& backup, const IstFolders& folders,
                                       const lib::LocalDateTime& local_time) {
  auto state = new_original_state(backup.files, backup.captured_at);
  if (!state) return lib::Unexpected(state.error());
  const auto profile = rebase_system_profile(backup.profile, folders.home, state->manifest_hash);
  auto lock = persistence::acquire_transaction_lock(folders.journal_dir);
  if (!lock) return lib::Unexpected(lock.error());
  auto installed = install_original_state(folders.ist_dir, folders.archive_dir, *state, profile, local_time);
  if (!installed) return lib::Unexpected(installed.error());
  return {};
}

// Restores the files first and adopts second. An error return means the restore did not go
// through; a failed adoption is reported inside a successful reply.
lib::Result<RestoreFromBackupReply> restore_from_ist_backup(std::string_view text, const system::SystemInfo& snapshot,
                                                            bool confirmed, bool adopt_as_ist,
                                                            const IstFolders& folders) {
  (void)snapshot;  // the registry reads no snapshot; the managed paths are every adapter's
  // Checked before anything else, so a missing confirmation touches nothing at all.
  if (!confirmed) {
    return lib::Unexpected(restore_unconfirmed());
  }
  const auto registry = adapters::build_adapter_registry();
  const lib::LocalDateTime local_time = lib::local_now();
  auto parsed = parse_ist_backup(text, folders.home, collect_managed_paths(registry));
  if (!parsed) return lib::Unexpected(parsed.error());
  // Stops before the lock and the safety snapshot, since there would be nothing to write and
  // nothing worth adopting.
  if (parsed->files.empty()) {
    return lib::Unexpected(AppError::validation_failed(lib::lang_text(
        "Diese Sicherungsdatei enthält keine Datei, die Zarnwick auf diesem Rechner wiederherstellen könnte.",
        "This backup file holds no file that Zarnwick could restore on this machine.")));
  }
  RestoreFromBackupReply reply;
  {
    // One lock spans snapshot and transaction, as the engine requires; it is released at the end
    // of this block, before adoption takes its own.
    auto lock = persistence::acquire_transaction_lock(folders.journal_dir);
    if (!lock) return lib::Unexpected(lock.error());
    // The paths come from the same list that serves as targets, so every target is in the safety
    // snapshot.
    auto safety = persistence::write_snapshot(saved_paths_to_paths(parsed->files), folders.snapshots_dir,
                                              std::string(kBackupRestoreSafetyLabel), std::nullopt);
    if (!safety) return lib::Unexpected(safety.error());
    auto outcome = run_journaled_transaction(parsed->files, *safety, folders.journal_dir);
    if (!outcome) return lib::Unexpected(outcome.error());
    // Either outcome means the files are written, so adoption may follow both.
    reply.outcome = *outcome;
  }
  if (adopt_as_ist) {
    if (auto adopted = adopt_restored_files(*parsed, folders, local_time); adopted) {
      reply.adopted = true;
    } else {
      // The files are already restored at this point, so the failure becomes part of the reply
      // instead of an error that would hide the restore.
      reply.adopt_error = lib::describe_app_error(adopted.error());
      ZW_LOG_WARN(kIstArchiveLogTarget, "the restored files could not become the original state: {}", *reply.adopt_error);
    }
  }
  return reply;
}

// Captures the managed files as they are now and makes them the original state, then writes a
// backup file of it. The user's own files are only read.
lib::Result<SetNewIstResult> set_new_original_state(const system::SystemInfo& snapshot, bool confirmed,
                                                    const IstFolders& folders, const lib::LocalDateTime& local_time) {
  if (!confirmed) {
    return lib::Unexpected(AppError::validation_failed(
        lib::lang_text("Ein neuer Ursprungszustand braucht eine ausdrückliche Bestätigung.",
                       "A new original state needs an explicit confirmation.")));
  }
  const auto registry = adapters::build_adapter_registry();
  SetNewIstResult result;
  OriginalIstState state;
  system::SystemProfile profile;
  {
    // Held from the pending check through the install, so no other holder of the lock can change
    // files between capture and swap.
    auto lock = persistence::acquire_transaction_lock(folders.journal_dir);
    if (!lock) return lib::Unexpected(lock.error());
    // An unfinished transaction may have left files half changed, and the capture would record
    // that mixture as the original.
    if (auto ok = ensure_no_pending_transactions(folders.journal_dir); !ok) return lib::Unexpected(ok.error());
    // The whole list a first capture takes, helpers included.
    const auto paths = collect_capture_paths(collect_capture_candidates(registry, snapshot), folders.home);
    if (paths.empty()) {
      return lib::Unexpected(AppError::validation_failed(
          lib::lang_text("es wurden keine verwalteten Dateien gefunden, deshalb gibt es nichts zu erfassen",
                         "no managed files were detected, so there is nothing to capture")));
    }
    auto files = persistence::capture_path_states(paths);
    if (!files) return lib::Unexpected(files.error());
    auto built = build_original_state(std::move(*files));
    if (!built) return lib::Unexpected(built.error());
    state = std::move(*built);
    // Needs the finished state's hash, so it comes after build_original_state.
    profile = build_system_profile(snapshot, folders.home, state.manifest_hash);
    auto installed = install_original_state(folders.ist_dir, folders.archive_dir, state, profile, local_time);
    if (!installed) return lib::Unexpected(installed.error());
    result.file_count = installed->file_count;
    result.archived_to = installed->archived_to;
  }
  // Written after the lock is released. The new state is already installed, so a failure fills
  // backup_error and the call still succeeds.
  auto written = write_ist_backup_file(folders.backup_dir, build_ist_backup_package(state, profile), local_time);
  if (written) {
    result.backup_file = *written;
  } else {
    result.backup_error = lib::describe_app_error(written.error());
  }
  return result;
}

// A legacy state that does not load is left out without an error, so the other candidates are
// still listed.
PreviousIstCandidates list_previous_ist_candidates(const IstFolders& folders) {
  PreviousIstCandidates out;
  out.backups = list_backup_files(folders.backup_dir);
  if (auto legacy = load_original_state(folders.legacy_dir))
    out.legacy = LegacyIstEntry{legacy->captured_at, legacy->files.size(), folders.legacy_dir};
  out.archive = list_archived_states(folders.archive_dir);
  return out;
}

// The index is cast straight to the enum, so the order of these names must match the order of
// PreviousIstSource's enumerators.
platform::json::Read<PreviousIstSource> read_previous_ist_source(const Json& value) {
  auto index = platform::json::read_variant(value, {"backup", "legacy", "archive"});
  if (!index) return std::unexpected(index.error());
  return static_cast<PreviousIstSource>(*index);
}

// Reads the state file of a legacy or archive folder as raw text; parsing is left to the caller.
lib::Result<std::string> read_previous_ist_text(const fs::path& folder) {
  const fs::path file = folder / kOriginalStateFile;
  struct stat st {};
  // lstat does not follow links, so a link in place of the file fails the regular-file test below.
  // A missing file returns the errno error.
  if (::lstat(file.c_str(), &st) != 0) return lib::Unexpected(errno_error());
  const auto unreadable = [] {
    return AppError::validation_failed(
        lib::lang_text("der frühere Ursprungszustand ist nicht lesbar", "the earlier original state cannot be read"));
  };
  // A file of exactly kBackupTextLimit bytes still passes; one byte more is refused before it is
  // read.
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kBackupTextLimit)
    return lib::Unexpected(unreadable());
  // The limit is applied again because the file may have grown since lstat.
  auto bytes = lib::read_config_file_capped(file, kBackupTextLimit);
  if (!bytes) return lib::Unexpected(bytes.error());
  if (!lib::is_valid_utf8(*bytes)) return lib::Unexpected(unreadable());
  return bytes;
}

// Makes an earlier state the original state without writing any of the user's files. The three
// sources differ only in how the text is fetched; parsing, hashing and installing are shared.
lib::Result<AdoptIstResult> adopt_previous_original_state(PreviousIstSource source,
                                                          const std::optional<std::string>& name,
                                                          const IstFolders& folders,
                                                          const lib::LocalDateTime& local_time) {
  const auto registry = adapters::build_adapter_registry();
  // The adopted state is dated now, whereas adopt_restored_files keeps the capture time of its
  // backup.
  const lib::Timestamp now = lib::now_utc();
  if (auto ok = ensure_no_pending_transactions(folders.journal_dir); !ok) return lib::Unexpected(ok.error());
  // A starting value that each case below replaces; a source matching none of them would end in
  // this internal error.
  lib::Result<std::string> text = lib::Unexpected(AppError::internal("no source"));
  switch (source) {
    case PreviousIstSource::backup:
      if (!name) {
        return lib::Unexpected(AppError::invalid_input(
            lib::lang_text("eine Sicherungsdatei muss angegeben werden", "a backup file has to be named")));
      }
      text = read_backup_file_text(folders.backup_dir, *name);
      break;
    // There is a single legacy folder, so a given name is ignored.
    case PreviousIstSource::legacy:
      text = read_previous_ist_text(folders.legacy_dir);
      break;
    case PreviousIstSource::archive:
      if (!name) {
        return lib::Unexpected(AppError::invalid_input(
            lib::lang_text("ein archivierter Stand muss angegeben werden", "an archived state has to be named")));
      }
      if (!valid_archive_name(*name)) {
        return lib::Unexpected(AppError::invalid_input(
            lib::lang_text("kein Name eines archivierten Stands", "not the name of an archived state")));
      }
      text = read_previous_ist_text(folders.archive_dir / *name);
      break;
  }
  if (!text) return lib::Unexpected(text.error());
  auto parsed = parse_ist_backup(*text, folders.home, collect_managed_paths(registry));
  if (!parsed) return lib::Unexpected(parsed.error());
  // Installing an empty list would push the current original state into the archive in exchange
  // for nothing.
  if (parsed->files.empty()) {
    return lib::Unexpected(AppError::validation_failed(
        lib::lang_text("dieser frühere Ursprungszustand enthält keine Datei, die Zarnwick auf diesem Rechner verwaltet",
                       "this earlier original state holds no file that Zarnwick manages on this machine")));
  }
  auto state = new_original_state(parsed->files, now);
  if (!state) return lib::Unexpected(state.error());
  // The hash comes from the state just built, so this has to follow new_original_state.
  const auto profile = rebase_system_profile(parsed->profile, folders.home, state->manifest_hash);
  {
    auto lock = persistence::acquire_transaction_lock(folders.journal_dir);
    if (!lock) return lib::Unexpected(lock.error());
    auto installed = install_original_state(folders.ist_dir, folders.archive_dir, *state, profile, local_time);
    if (!installed) return lib::Unexpected(installed.error());
  }
  return AdoptIstResult{state->files.size(), std::move(parsed->skipped)};
}

commands::Outcome restore_from_ist_backup_cmd(const commands::Args& args) {
  const bool confirmed = args.boolean("confirmed");
  const bool adopt = args.boolean("adoptAsIst");
  if (!confirmed) {
    // Nothing is scanned or looked up without the confirmation.
    return commands::fail(restore_unconfirmed());
  }
  const auto snapshot = system::scan_system();
  auto folders = default_ist_folders();
  if (!folders) return commands::fail(folders.error());
  return commands::from_result(restore_from_ist_backup(args.text("text"), snapshot, confirmed, adopt, *folders),
                                    restore_from_backup_reply_to_json);
}

// The confirmation is judged in set_new_original_state, so its refusal comes back through
// from_result like any other error.
commands::Outcome set_new_ist_state_cmd(const commands::Args& args) {
  const bool confirmed = args.boolean("confirmed");
  const auto snapshot = system::scan_system();
  auto folders = default_ist_folders();
  if (!folders) return commands::fail(folders.error());
  return commands::from_result(
      set_new_original_state(snapshot, confirmed, *folders, lib::local_now()), [](const SetNewIstResult& r) {
        Json j = Json::object();
        j["file_count"] = r.file_count;
        // Null after a first install, when no earlier state had to be archived.
        j["archived_to"] = optional_path(r.archived_to);
        j["backup_file"] = optional_path(r.backup_file);
        // Exactly one of backup_file and backup_error is non-null, as the write either gave a path
        // or an error.
        j["backup_error"] = platform::json::optional_to_json(r.backup_error);
        return j;
      });
}

// Keys do not depend on what was found: without a legacy state its key is null, and empty lists
// stay empty arrays.
commands::Outcome get_previous_ist_candidates_cmd(const commands::Args&) {
  auto folders = default_ist_folders();
  if (!folders) return commands::fail(folders.error());
  const auto found = list_previous_ist_candidates(*folders);
  Json j = Json::object();
  Json backups = Json::array();
  for (const auto& b : found.backups) backups.push_back(backup_file_entry_to_json(b));
  j["backups"] = std::move(backups);
  if (found.legacy) {
    j["legacy"] = Json{{"captured_at", lib::format_rfc3339_z(found.legacy->captured_at)},
                       {"file_count", found.legacy->file_count},
                       {"path", lib::path_to_lossy_text(found.legacy->path)}};
  } else {
    j["legacy"] = nullptr;
  }
  Json archive = Json::array();
  for (const auto& a : found.archive) archive.push_back(archived_state_entry_to_json(a));
  j["archive"] = std::move(archive);
  return commands::ok(std::move(j));
}

// The source is read before the folders are looked up. The name stays optional here because only
// the backup and archive sources require it.
commands::Outcome adopt_previous_ist_cmd(const commands::Args& args) {
  auto source = read_previous_ist_source(args.structured("source"));
  if (!source) return commands::fail(platform::json::to_app_error(source.error()));
  auto folders = default_ist_folders();
  if (!folders) return commands::fail(folders.error());
  return commands::from_result(
      adopt_previous_original_state(*source, args.opt_text("name"), *folders, lib::local_now()),
      [](const AdoptIstResult& r) {
        return Json{{"file_count", r.file_count}, {"skipped", serialize_skipped_entries(r.skipped)}};
      });
}

}  // namespace zarnwick::backup
