/*
 * Carries out the confirmed cleanup: undoes the design in one of four modes, uninstalls packages,
 * then deletes the requested data folders. The command entry parses the request and picks a
 * package backend, and execute_cleanup runs the steps in a fixed order. Steps that rewrite the
 * user's files take the transaction lock, write a snapshot and run a journaled transaction against
 * it. Plain deletions come later and collect their errors in one shared failure list. That list
 * decides the success flag and the summary, and whether the original state may be deleted at the
 * end.
 */
#include "backup/cleanup.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fmt/format.h>

#include "backup/cleanup_archive.hpp"
#include "backup/original_state.hpp"
#include "backup/restore.hpp"
#include "design/model/record_json.hpp"
#include "design/store/draft.hpp"
#include "lib/files.hpp"
#include "lib/local_time.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "logging/logging.hpp"
#include "logging/sanitize.hpp"
#include "packages/package_lock.hpp"
#include "packages/package_store.hpp"
#include "packages/software_catalog.hpp"
#include "persistence/applied_state.hpp"
#include "persistence/journal.hpp"
#include "persistence/snapshot.hpp"
#include "persistence/transaction_lock.hpp"
#include "system/json_read.hpp"
#include "system/scan.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
namespace jr = system::json_read;
using lib::AppError;
using lib::SavedPath;
using platform::json::Json;

// The labels under which write_snapshot stores the safety snapshot, one for each way of changing
// the user's files. keep_design writes no snapshot and so has no label.
constexpr std::string_view kResetSafetyLabel = "Vor vollständigem Zarnwick Reset";
constexpr std::string_view kManagedRemovalSafetyLabel = "Vor Entfernung der Zarnwick-Zeilen und -Dateien";
constexpr std::string_view kFactoryResetSafetyLabel = "Vor Werkseinstellung (Deinstallation)";

// Guards both test hooks below. It is not recursive, so code that already holds it must not call
// the setters at the end of the namespace.
std::mutex backend_mutex;
std::optional<testing::CleanupBackend>& backend_override() {
  static std::optional<testing::CleanupBackend> b;
  return b;
}

// Called with the records just before they are archived, and may change them through the
// reference. It runs while backend_mutex is held, so an observer must not install another one.
std::function<void(std::vector<SavedPath>&)>& archive_observer() {
  static std::function<void(std::vector<SavedPath>&)> o;
  return o;
}

// The format is chosen at run time, so fmt cannot check it while compiling. Both texts must
// therefore take the same arguments in the same order, as a placeholder without an argument
// throws.
template <class... A>
std::string localized(std::string_view german, std::string_view english, A&&... args) {
  return fmt::format(fmt::runtime(lib::lang_text(german, english)), std::forward<A>(args)...);
}

// One line of the failure list, with the path passed through tilde_path before it reaches the
// summary or the log. build_summary joins these lines with "; ".
std::string failure_entry(const fs::path& path, std::string_view error) {
  return fmt::format("{}: {}", logging::tilde_path(path), error);
}

// Does not follow links: a link to a folder is not a folder here. Callers therefore pass over a
// linked data folder instead of emptying the folder it points to.
bool lstat_is_folder(const fs::path& p) { return lib::lstat_kind(p, S_IFDIR); }

// Each entry of the folder (without "." and ".."); a listing failure goes to the list.
std::optional<std::vector<fs::path>> list_folder(const fs::path& folder, std::vector<std::string>& failures) {
  // nullopt means the folder could not be opened, while an empty vector means it is empty. Callers
  // test the optional, so a failed listing deletes nothing.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    failures.push_back(failure_entry(folder, std::strerror(errno)));
    return std::nullopt;
  }
  std::vector<fs::path> out;
  while (const dirent* e = ::readdir(dir)) {
    // This view points into the buffer of readdir, which the next call may overwrite; joining it
    // to the folder makes the copy that is kept.
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") out.push_back(folder / name);
  }
  ::closedir(dir);
  // readdir promises no order; sorting makes deletions and failure messages come out the same way
  // each time.
  std::sort(out.begin(), out.end());
  return out;
}

// Compares paths only, so two records with the same path match even when their saved content
// differs.
bool same_path_in(const std::vector<SavedPath>& list, const fs::path& path) {
  return std::ranges::any_of(list, [&](const SavedPath& s) { return s.path == path; });
}

// The sorted union of the catalogue's packages for pacman, dnf and apt.
std::vector<std::string> package_allow_list() {
  using K = system::PackageManagerKind;
  // Each package manager is asked for through a SystemInfo that holds nothing else, so the list
  // does not depend on the machine this runs on. check_packages searches it with binary_search,
  // which needs the sorting below.
  std::vector<std::string> names;
  for (K kind : {K::Pacman, K::Dnf, K::Apt}) {
    system::SystemInfo only;
    only.package_manager = system::PackageManagerInfo{kind, {kind}};
    for (auto& n : packages::catalog_package_names(only)) names.push_back(std::move(n));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// The package check: nothing has changed when it fails.
lib::Result<std::vector<std::string>> check_packages(const CleanupExecuteRequest& request, const CleanupPaths& paths,
                                                     CleanupResult& result) {
  // There are two kinds of refusal. A malformed name is noted in packages_failed and the others go
  // on; a name that is not recorded as installed, or is not in the catalogue, ends the whole
  // cleanup. With one malformed and one good name, the good one is still returned.
  std::vector<std::string> accepted;
  if (request.packages_to_remove.empty()) return accepted;
  // Loaded only when packages were requested, so an unreadable record cannot stop a cleanup that
  // removes none.
  auto store = packages::load_package_store(paths.installed_packages);
  if (!store) return std::unexpected(store.error());
  const auto allowed = package_allow_list();
  for (const auto& name : request.packages_to_remove) {
    if (!packages::is_valid_package_name(name)) {
      result.packages_failed.emplace_back(name, localized("Ungültiger Paketname: '{}'", "Invalid package name: '{}'", name));
      continue;
    }
    if (!packages::is_package_recorded_verified(store->packages, name))
      return std::unexpected(AppError::validation_failed(fmt::format(
          "Paket '{}' wurde nicht durch Zarnwick installiert. Deinstallation von Systempaketen ist streng untersagt!",
          name)));
    if (!std::binary_search(allowed.begin(), allowed.end(), name))
      return std::unexpected(AppError::validation_failed(
          localized("Das Paket '{}' gehört nicht zum Katalog von Zarnwick und wird nicht entfernt.",
                    "The package '{}' is not in Zarnwick's catalog and will not be removed.", name)));
    accepted.push_back(name);
  }
  return accepted;
}

// Collects the targets, snapshots them, archives the user's files and only then changes anything.
// An error before the transaction leaves the user's files as they were.
lib::Result<void> run_factory_reset(const system::SystemInfo& snapshot, const CleanupPaths& paths, CleanupResult& result,
                                    std::vector<fs::path>& left_in_place) {
  // Held until the function returns, so that no other holder of this lock can change the files
  // between collecting, archiving and removing them.
  auto lock = persistence::acquire_transaction_lock(paths.journal);
  if (!lock) return std::unexpected(lock.error());
  auto targets = collect_factory_reset_targets(snapshot);
  if (!targets) return std::unexpected(targets.error());
  // Filled in before the early return below, so the summary names these files even when there is
  // nothing to remove.
  left_in_place = foreign_files_outside_archive(*targets);
  const auto changes = factory_reset_changes(*targets);
  if (changes.empty()) {
    result.managed_layers_removed = 0;
    return {};
  }
  // Checked before the snapshot is written: an interrupted transaction has to be dealt with before
  // a new one touches the files.
  if (auto pending = ensure_no_pending_transactions(paths.journal); !pending) return pending;
  // Covers exactly the paths about to change. The same snapshot feeds the archive and is handed to
  // the transaction.
  auto safety = persistence::write_snapshot(saved_paths_to_paths(changes), paths.snapshots,
                                            std::string(kFactoryResetSafetyLabel), std::nullopt);
  if (!safety) return std::unexpected(safety.error());
  // The content comes from the snapshot and not from a second read of the disk, so the archive and
  // the snapshot agree.
  auto records = archive_records_from_snapshot(safety->files, targets->archive);
  // The user's own file the first apply replaced goes to the archive, not the program's.
  for (auto& r : records)
    if (std::ranges::find(targets->users_versions, r.path) != targets->users_versions.end())
      if (auto users = std::ranges::find_if(targets->archive, [&](const SavedPath& a) { return a.path == r.path; });
          users != targets->archive.end())
        r = *users;
  {
    std::lock_guard g(backend_mutex);
    // Runs before the check for empty records, so an observer that clears the list also prevents
    // the archive.
    if (archive_observer()) archive_observer()(records);
  }
  if (!records.empty()) {
    auto home = lib::user_home_dir();
    if (!home) return std::unexpected(home.error());
    // Must succeed before the transaction, which removes these files from their places. If the
    // copy cannot be written, the reset stops here with the files still present.
    auto archive = write_cleanup_archive(*home, records, lib::local_now());
    if (!archive) return std::unexpected(archive.error());
    result.archive_path = logging::tilde_path(archive->folder);
  }
  auto ran = run_journaled_transaction(changes, *safety, paths.journal);
  if (!ran) return std::unexpected(ran.error());
  remove_legacy_animation_dir();
  // Counts the archived files as well as the managed ones: 2 archive entries and 3 managed entries
  // give 5.
  result.managed_layers_removed = changes.size();
  return {};
}

// Errors returned from here end the cleanup before any package is removed or data folder emptied.
// Problems that should not stop it go into failures instead. left_in_place gathers files that are
// only reported.
lib::Result<void> run_mode_step(const system::SystemInfo& snapshot, CleanupMode mode, const CleanupPaths& paths,
                                CleanupResult& result, std::vector<std::string>& failures,
                                std::vector<fs::path>& left_in_place) {
  switch (mode) {
    case CleanupMode::keep_design: return {};
    case CleanupMode::restore_original: {
      if (!ist_state_present(paths.ist_state))
        return std::unexpected(AppError::validation_failed(lib::lang_text(
            "Der Ursprungszustand ist nicht verfügbar oder nicht gesperrt.", "The original state is not available or not locked.")));
      // Collected here for the count and the report; the reset below collects its own list under
      // the lock. Both calls append to left_in_place, so a path can appear twice until
      // build_summary drops the repeat.
      auto removals = collect_managed_removals(&left_in_place);
      if (!removals) return std::unexpected(removals.error());
      result.managed_layers_removed = removals->size();
      auto state = load_original_state_for_this_home(paths.ist_state);
      if (!state) return std::unexpected(state.error());
      result.files_reverted = state->files.size();
      auto reset = cleanup_reset_to_original(paths.ist_state, paths.snapshots, paths.journal, failures, &left_in_place);
      if (!reset) return std::unexpected(reset.error());
      return {};
    }
    case CleanupMode::remove_managed_only: {
      auto removals = collect_managed_removals(&left_in_place);
      if (!removals) return std::unexpected(removals.error());
      result.managed_layers_removed = removals->size();
      // Takes the transaction lock itself and does nothing when no managed lines or files are
      // found.
      auto removed = remove_managed_layers(paths.snapshots, paths.journal);
      if (!removed) return std::unexpected(removed.error());
      return {};
    }
    // Leaves the switch for the return below, so the function returns a value on every path.
    case CleanupMode::factory_reset: break;
  }
  return run_factory_reset(snapshot, paths, result, left_in_place);
}

std::string_view mode_label(CleanupMode mode) {
  switch (mode) {
    case CleanupMode::keep_design: return "Aktuelles Design behalten";
    case CleanupMode::restore_original: return "Ursprungszustand wiederherstellen";
    case CleanupMode::remove_managed_only: return "Nur Zarnwick-Zeilen entfernen";
    case CleanupMode::factory_reset: break;
  }
  return "Werkseinstellung";
}

std::string_view yes_no(bool v) { return v ? "ja" : "nein"; }

// Builds one running text: the counts first, then a sentence for each condition that applies. The
// optional sentences begin with a space because they are appended directly.
std::string build_summary(const CleanupResult& r, const CleanupPaths& paths, bool ist_skipped,
                          const std::vector<std::string>& failures, const std::optional<std::string>& check_failure,
                          const std::vector<fs::path>& left_in_place) {
  std::string s = localized(
      "Bereinigung abgeschlossen ({}). Dateien zurückgesetzt: {}, Zarnwick-Zeilen entfernt: {}, Pakete deinstalliert: {}, "
      "Designs gelöscht: {}, Wiederherstellungspunkte gelöscht: {}, Zarnwick-Daten gelöscht: {}.",
      "Cleanup finished ({}). Files reset: {}, Zarnwick lines removed: {}, packages uninstalled: {}, designs deleted: {}, "
      "restore points deleted: {}, Zarnwick data deleted: {}.",
      mode_label(r.mode), r.files_reverted, r.managed_layers_removed, r.packages_removed.size(), yes_no(r.designs_deleted),
      yes_no(r.snapshots_deleted), yes_no(r.app_data_deleted));
  if (r.archive_path)
    s += localized(" Deine entfernten Dateien liegen als geprüfte Kopie in: {}.",
                   " Your removed files are kept as a checked copy in: {}.", *r.archive_path);
  if (!left_in_place.empty()) {
    // Both the original state and the managed list can name the same file.
    std::vector<fs::path> kept;
    // Keeps the first appearance of each path and its order, so the number in the sentence matches
    // the paths listed.
    for (const auto& p : left_in_place)
      if (std::ranges::find(kept, p) == kept.end()) kept.push_back(p);
    std::string joined;
    for (const auto& p : kept) joined += (joined.empty() ? "" : "; ") + logging::tilde_path(p);
    s += localized(" {} Datei(en) an Zarnwicks Pfaden hat Zarnwick nicht geschrieben; sie bleiben an ihrem Platz: {}.",
                   " {} file(s) at Zarnwick's paths were not written by Zarnwick and stay where they are: {}.",
                   kept.size(), joined);
  }
  if (r.ist_state_kept)
    s += localized(" Der Ursprungszustand bleibt erhalten ({}).", " The original state is kept ({}).",
                   logging::tilde_path(paths.ist_state));
  else
    s += lib::lang_text(" Der Ursprungszustand wurde endgültig gelöscht.", " The original state was deleted permanently.");
  // Set when deletion was requested and confirmed but earlier failures prevented it, which
  // explains to the user why the state is still there.
  if (ist_skipped)
    s += lib::lang_text(" Er wurde NICHT gelöscht, weil die Bereinigung nicht vollständig gelungen ist.",
                        " It was NOT deleted because the cleanup did not fully succeed.");
  if (!failures.empty()) {
    std::string joined;
    for (const auto& f : failures) joined += (joined.empty() ? "" : "; ") + f;
    s += localized(" {} Datei(en) konnten NICHT gelöscht werden: {}.", " {} file(s) could NOT be deleted: {}.",
                   failures.size(), joined);
  }
  if (check_failure)
    s += localized(
        " Wiederherstellungspunkte und Protokolle unterbrochener Vorgänge wurden NICHT gelöscht, weil nicht geprüft werden "
        "konnte, ob ein unterbrochener Vorgang sie noch braucht ({}).",
        " Restore points and logs of interrupted operations were NOT deleted because it could not be checked whether an "
        "interrupted operation still needs them ({}).",
        *check_failure);
  return s;
}

}  // namespace

// The fields list refers to the members of r, and read_record fills them in. A fault gives back
// its message only, never a partly filled request.
std::expected<CleanupExecuteRequest, std::string> read_cleanup_request(const Json& value) {
  CleanupExecuteRequest r;
  auto mode = [](const Json& v) -> jr::Read<CleanupMode> {
    auto m = deserialize_cleanup_mode(v);
    if (!m) return jr::fail(std::move(m.error()));
    return *m;
  };
  // Wraps read_list so that it has the one-argument form the field table expects.
  auto texts = [](const Json& v) { return jr::read_list(v, jr::read_string); };
  std::vector<jr::Field> fields = {
      jr::required("mode", r.mode, mode),
      jr::required("delete_designs", r.delete_designs, jr::read_bool),
      jr::required("delete_snapshots", r.delete_snapshots, jr::read_bool),
      jr::required("delete_app_data", r.delete_app_data, jr::read_bool),
      jr::required("packages_to_remove", r.packages_to_remove, texts),
      jr::required("confirmed", r.confirmed, jr::read_bool),
      jr::defaulted("delete_ist_state", r.delete_ist_state, jr::read_bool),
      jr::defaulted("confirmed_ist_deletion", r.confirmed_ist_deletion, jr::read_bool),
  };
  if (auto fault = jr::read_record(value, "struct CleanupExecuteRequestDto", fields)) return std::unexpected(fault->message);
  return r;
}

Json cleanup_result_to_json(const CleanupResult& r) {
  Json j = Json::object();
  j["success"] = r.success;
  j["mode"] = serialize_cleanup_mode(r.mode);
  j["files_reverted"] = r.files_reverted;
  j["managed_layers_removed"] = r.managed_layers_removed;
  j["packages_removed"] = design::model::string_list_to_json(r.packages_removed);
  Json failed = Json::array();
  // Each failure becomes a two-element array, name first and reason second, in the order the
  // failures occurred.
  for (const auto& [name, reason] : r.packages_failed) failed.push_back(Json::array({name, reason}));
  j["packages_failed"] = std::move(failed);
  j["designs_deleted"] = r.designs_deleted;
  j["snapshots_deleted"] = r.snapshots_deleted;
  j["app_data_deleted"] = r.app_data_deleted;
  j["summary"] = r.summary;
  j["archive_path"] = design::model::optional_to_json(r.archive_path);
  j["ist_state_kept"] = r.ist_state_kept;
  j["ist_state_path"] = design::model::optional_to_json(r.ist_state_path);
  return j;
}

// Runs two transactions against one snapshot: first the files of the original state, then managed
// lines and files elsewhere. An error in the first fails the call. An error in the second is
// recorded in leftover_failures and the outcome of the first is still returned, except when its
// rollback failed.
lib::Result<RestoreOutcome> cleanup_reset_to_original(const fs::path& ist_folder, const fs::path& snapshots_folder,
                                                      const fs::path& journal_folder,
                                                      std::vector<std::string>& leftover_failures,
                                                      std::vector<fs::path>* left_in_place) {
  if (!ist_state_present(ist_folder))
    return std::unexpected(AppError::validation_failed(
        lib::lang_text("Der Ursprungszustand ist noch nicht erfasst oder gesperrt — Reset kann nicht durchgeführt werden.",
                       "The original state is not captured or locked yet — the reset cannot be done.")));
  // Held over the snapshot and both transactions, so nothing changes between them.
  auto lock = persistence::acquire_transaction_lock(journal_folder);
  if (!lock) return std::unexpected(lock.error());
  auto stored = load_original_state(ist_folder);
  if (!stored) return std::unexpected(stored.error());
  // Two forms are kept: state has its paths fitted to the present home folder and is what gets
  // written, while stored stays unchanged for the validation further down.
  auto state = original_state_for_this_home(ist_folder, *stored);
  if (!state) return std::unexpected(state.error());
  auto removals = collect_managed_removals();
  if (!removals) return std::unexpected(removals.error());
  std::vector<fs::path> paths = saved_paths_to_paths(state->files);
  // The original state's own paths are exact once it is back; only the rest still carries
  // managed lines or files.
  std::vector<SavedPath> leftovers;
  for (auto& r : *removals) {
    // With 10 saved files and 4 removals, 3 of them at saved paths, one leftover remains and the
    // snapshot covers 11 paths.
    if (same_path_in(state->files, r.path)) continue;
    paths.push_back(r.path);
    leftovers.push_back(std::move(r));
  }
  auto safety = persistence::write_snapshot(paths, snapshots_folder, std::string(kResetSafetyLabel), std::nullopt);
  if (!safety) return std::unexpected(safety.error());
  // The document as stored: a moved home changes where its files go, not what it holds.
  if (auto valid = validate_original_state(*stored); !valid) return std::unexpected(valid.error());
  std::vector<SavedPath> wanted = state->files;
  // Foreign files are taken out of the transaction and stay as they are on disk. They are still in
  // the snapshot, since paths was built from the full list.
  std::erase_if(wanted, [&](const SavedPath& f) {
    if (!is_foreign_file(f)) return false;
    if (left_in_place) left_in_place->push_back(f.path);
    return true;
  });
  auto outcome = run_journaled_transaction(wanted, *safety, journal_folder);
  if (!outcome) return outcome;
  if (!leftovers.empty()) {
    auto removed = run_journaled_transaction(leftovers, *safety, journal_folder);
    if (!removed) {
      // A failed rollback may leave files half changed, so it must reach the caller as an error
      // and not as a mere leftover.
      if (removed.error().kind() == lib::AppErrorKind::ApplyRollbackFailed) return std::unexpected(removed.error());
      const std::string text = lib::describe_app_error(removed.error());
      ZW_LOG_WARN(kResetLogTarget, "removing leftover managed lines failed: {}", text);
      // The leftovers form one transaction, so its failure is listed for each path.
      // execute_cleanup then sees a non-empty list, reports no success and keeps the original
      // state.
      for (const auto& l : leftovers) leftover_failures.push_back(failure_entry(l.path, text));
    } else {
      remove_legacy_animation_dir();
    }
  }
  return outcome;
}

// An empty optional means there was nothing to remove, and then no snapshot is written either. The
// lock covers collecting, snapshot and transaction.
lib::Result<std::optional<RestoreOutcome>> remove_managed_layers(const fs::path& snapshots_folder,
                                                                 const fs::path& journal_folder) {
  auto lock = persistence::acquire_transaction_lock(journal_folder);
  if (!lock) return std::unexpected(lock.error());
  auto removals = collect_managed_removals();
  if (!removals) return std::unexpected(removals.error());
  if (removals->empty()) return std::optional<RestoreOutcome>();
  auto safety = persistence::write_snapshot(saved_paths_to_paths(*removals), snapshots_folder,
                                            std::string(kManagedRemovalSafetyLabel), std::nullopt);
  if (!safety) return std::unexpected(safety.error());
  auto outcome = run_journaled_transaction(*removals, *safety, journal_folder);
  if (!outcome) return std::unexpected(outcome.error());
  remove_legacy_animation_dir();
  return std::optional<RestoreOutcome>(*outcome);
}

// An archive entry becomes a SavedMissing record, which asks the transaction to remove the file.
// Managed entries are taken over unchanged, because they carry their own target content.
std::vector<SavedPath> factory_reset_changes(const FactoryResetTargets& targets) {
  std::vector<SavedPath> changes;
  for (const auto& a : targets.archive) changes.push_back(SavedPath{a.path, lib::SavedMissing{}});
  for (const auto& m : targets.managed) changes.push_back(m);
  return changes;
}

// Selects by path from the snapshot and keeps its order and content; the archive list serves only
// as a filter.
std::vector<SavedPath> archive_records_from_snapshot(const std::vector<SavedPath>& snapshot_files,
                                                     const std::vector<SavedPath>& archive) {
  std::vector<SavedPath> out;
  for (const auto& f : snapshot_files)
    if (same_path_in(archive, f.path)) out.push_back(f);
  return out;
}

// Collects what an interrupted transaction may still need: its own id and that of its snapshot.
// Unreadable journals yield no id and are kept by path. If the scan fails, the caller deletes
// neither snapshots nor journals.
lib::Result<ProtectedJournalItems> collect_protected_journal_items(const fs::path& journal_folder) {
  auto scan = persistence::scan_transaction_journals(journal_folder);
  if (!scan) return std::unexpected(scan.error());
  ProtectedJournalItems items;
  for (const auto& j : scan->journals) {
    items.ids.insert(lib::format_uuid(j.id));
    items.ids.insert(lib::format_uuid(j.snapshot_id));
  }
  for (const auto& u : scan->unreadable) items.paths.insert(u.path);
  return items;
}

// The extension does not matter: with id X recorded, both X.json and X.tmp are protected. A stem
// that changes in the lossy conversion is not valid text and cannot be an id.
bool is_protected_by_journal(const ProtectedJournalItems& items, const fs::path& path) {
  if (items.paths.count(path)) return true;
  const std::string stem = path.stem().string();
  return lib::path_to_lossy_text(path.stem()) == stem && items.ids.count(stem) > 0;
}

// A file that is already gone counts as deleted. For a link, unlink removes the link and not its
// target; a subfolder is not removed and is recorded as a failure.
void remove_file_recording_failure(const fs::path& path, std::vector<std::string>& failures) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return;
  failures.push_back(failure_entry(path, std::strerror(errno)));
}

// Goes one level deep and reports no errors. Subfolders are left alone, and rmdir then fails and
// keeps the folder. If the name is a link or a file, that entry itself is removed.
void remove_folder_shallow(const fs::path& data_folder, std::string_view name) {
  const fs::path folder = data_folder / name;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    (void)::unlink(folder.c_str());
    return;
  }
  std::vector<std::string> ignored;
  if (auto entries = list_folder(folder, ignored))
    for (const auto& e : *entries)
      if (!lstat_is_folder(e)) (void)::unlink(e.c_str());
  (void)::rmdir(folder.c_str());
}

void remove_applied_state_file() {
  if (auto path = persistence::applied_state_path()) persistence::remove_applied_state_record(*path);
}

// Order matters: all refusals come first, then the mode step, the packages, the data folders and
// last the original state. An error from the mode step therefore leaves packages and data in
// place, while a package that fails to uninstall does not stop the steps after it.
lib::Result<CleanupResult> execute_cleanup(const system::SystemInfo& snapshot, const CleanupExecuteRequest& request,
                                           const CleanupPaths& paths, const packages::PackageBackend& backend,
                                           const privilege::PrivilegedRunner& runner) {
  if (!request.confirmed)
    return std::unexpected(
        AppError::validation_failed(lib::lang_text("Bereinigungsaktion wurde nicht bestätigt.", "The cleanup was not confirmed.")));
  // Tested before anything changes, so a missing second confirmation refuses the entire request
  // and not just this part.
  if (request.delete_ist_state && !request.confirmed_ist_deletion)
    return std::unexpected(
        AppError::validation_failed("Der Ursprungszustand wird nur mit einer eigenen, zweiten Bestätigung gelöscht."));

  CleanupResult result;
  result.mode = request.mode;
  auto to_remove = check_packages(request, paths, result);
  if (!to_remove) return std::unexpected(to_remove.error());

  std::vector<std::string> failures;
  std::vector<fs::path> left_in_place;
  if (auto step = run_mode_step(snapshot, request.mode, paths, result, failures, left_in_place); !step)
    return std::unexpected(step.error());

  for (const auto& name : *to_remove) {
    auto removed = backend.remove(name, runner);
    if (removed) result.packages_removed.push_back(name);
    else result.packages_failed.emplace_back(name, lib::describe_app_error(removed.error()));
  }
  // Done even when a removal failed, as others may have succeeded and the earlier scan would no
  // longer fit.
  if (!to_remove->empty()) system::invalidate_system_scan();

  // Taken only now because the mode steps take and release this lock themselves. It is held to the
  // end, so no transaction that needs it can start between the journal scan and the deletions.
  auto lock = persistence::acquire_transaction_lock(paths.journal);
  if (!lock) return std::unexpected(lock.error());

  if (request.delete_designs) {
    const std::size_t before = failures.size();
    const fs::path designs = paths.app_data / "designs";
    if (lstat_is_folder(designs))
      if (auto entries = list_folder(designs, failures))
        for (const auto& e : *entries) remove_file_recording_failure(e, failures);
    // Compares with the count from before this block, so older failures do not matter: with 2
    // failures beforehand and still 2 now, the flag is true.
    result.designs_deleted = failures.size() == before;
  }

  std::optional<std::string> check_failure;
  // Scanned for each request, even one that deletes neither snapshots nor journals, and a failed
  // scan alone already makes success false.
  auto protected_items = collect_protected_journal_items(paths.journal);
  if (!protected_items) check_failure = lib::describe_app_error(protected_items.error());

  if (request.delete_snapshots && lstat_is_folder(paths.snapshots) && protected_items) {
    const std::size_t before = failures.size();
    if (auto entries = list_folder(paths.snapshots, failures))
      for (const auto& e : *entries)
        if (!is_protected_by_journal(*protected_items, e)) remove_file_recording_failure(e, failures);
    result.snapshots_deleted = failures.size() == before;
  }

  if (request.delete_app_data) {
    const std::size_t before = failures.size();
    // This path and the autosave name in the list below may be the same file. The second attempt
    // is then harmless, because a missing file is no failure.
    if (auto autosave = design::store::autosave_draft_path()) remove_file_recording_failure(*autosave, failures);
    for (const char* name : {"autosave_draft.json", "update_settings.json", "theme_pair.json"})
      remove_file_recording_failure(paths.app_data / name, failures);
    const fs::path drafts = paths.app_data / "drafts";
    if (lstat_is_folder(drafts)) {
      if (auto entries = list_folder(drafts, failures))
        for (const auto& e : *entries) remove_file_recording_failure(e, failures);
      (void)::rmdir(drafts.c_str());
    }
    remove_applied_state_file();
    remove_folder_shallow(paths.app_data, "logos");
    remove_folder_shallow(paths.app_data, "wallpapers");
    // Without a successful scan no journal is touched. transaction.lock is spared because the lock
    // on this folder is still held here.
    if (protected_items && lstat_is_folder(paths.journal))
      if (auto entries = list_folder(paths.journal, failures))
        for (const auto& e : *entries)
          if (!is_protected_by_journal(*protected_items, e) && e.filename() != "transaction.lock")
            remove_file_recording_failure(e, failures);
    struct stat st {};
    // The record survives when a package failed: check_packages accepts only recorded names, so a
    // later attempt needs it.
    if (::lstat(paths.installed_packages.c_str(), &st) == 0 && result.packages_failed.empty())
      remove_file_recording_failure(paths.installed_packages, failures);
    result.app_data_deleted = failures.size() == before;
  }

  bool ist_skipped = false;
  if (request.delete_ist_state && request.confirmed_ist_deletion) {
    // The original state is the last way back, so one failure in any earlier step is enough to
    // keep it.
    if (!failures.empty() || !result.packages_failed.empty()) {
      ist_skipped = true;
    } else if (lstat_is_folder(paths.ist_state)) {
      if (auto entries = list_folder(paths.ist_state, failures)) {
        std::error_code ec;
        // Only regular files are deleted. Anything else stays, makes the rmdir below fail and so
        // shows up as a failure.
        for (const auto& e : *entries)
          if (fs::is_regular_file(e, ec)) remove_file_recording_failure(e, failures);
      }
      if (::rmdir(paths.ist_state.c_str()) != 0) failures.push_back(failure_entry(paths.ist_state, std::strerror(errno)));
    }
  }

  // Read from disk after the deletions and not derived from the request, so it tells what is
  // really there.
  result.ist_state_kept = ist_state_present(paths.ist_state);
  if (result.ist_state_kept) result.ist_state_path = logging::tilde_path(paths.ist_state);
  result.summary = build_summary(result, paths, ist_skipped, failures, check_failure, left_in_place);
  // The summary is built for partial results too; the function returns an error only when a step
  // could not go on.
  result.success = result.packages_failed.empty() && failures.empty() && !check_failure;
  return result;
}

commands::Outcome execute_cleanup_cmd(const commands::Args& args) {
  auto request = read_cleanup_request(args.structured("request"));
  if (!request) return commands::fail(AppError::invalid_input(std::move(request.error())));
  // Needed only when packages are to be removed. As it is declared before chosen, an early return
  // also releases the lock last.
  std::optional<packages::PackageLockGuard> package_lock;
  if (!request->packages_to_remove.empty()) {
    auto lock = packages::acquire_package_lock();
    if (!lock) return commands::fail(AppError::internal(std::move(lock.error())));
    package_lock.emplace(std::move(*lock));
  }
  const auto snapshot = system::scan_system();
  auto paths = cleanup_paths();
  if (!paths) return commands::fail(std::move(paths.error()));
  testing::CleanupBackend chosen;
  {
    // Copies the override and lets the mutex go at the end of the block. Holding it longer would
    // block the factory reset, which takes the same mutex for the archive observer.
    std::lock_guard g(backend_mutex);
    if (backend_override()) chosen = *backend_override();
  }
  if (!chosen.backend) {
    auto handle = packages::select_package_backend(snapshot);
    chosen = {handle.backend, handle.runner};
  }
  auto result = execute_cleanup(snapshot, *request, *paths, *chosen.backend, *chosen.runner);
  // The backend and runner are let go before the package lock, so nothing of them outlives it.
  chosen = {};
  package_lock.reset();
  return commands::from_result(std::move(result), cleanup_result_to_json);
}

namespace testing {
// Passing nullopt removes the override, and the command selects the backend from the scanned
// system again.
void set_cleanup_backend(std::optional<CleanupBackend> backend) {
  std::lock_guard g(backend_mutex);
  backend_override() = std::move(backend);
}
// An empty function switches the observer off, because the factory reset tests it before calling.
void set_archive_records_observer(std::function<void(std::vector<SavedPath>&)> observer) {
  std::lock_guard g(backend_mutex);
  archive_observer() = std::move(observer);
}
}  // namespace testing

}  // namespace zarnwick::backup
