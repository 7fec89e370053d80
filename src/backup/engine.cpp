#include "backup/engine.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>

#include "adapters/managed/edits.hpp"
#include "backup/step_paths.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "logging/logging.hpp"
#include "persistence/applied_state.hpp"
#include "persistence/transaction_lock.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using namespace persistence;

std::function<void(std::size_t)>& step_written_observer() {
  static std::function<void(std::size_t)> observer;
  return observer;
}

lib::Unexpected absent_from_manifest(const fs::path& path) {
  return lib::Unexpected(lib::AppError::validation_failed(
      lib::english() ? fmt::format("restore target is absent from the safety snapshot manifest: {}", path.string())
                     : fmt::format("das Wiederherstellungsziel fehlt im Verzeichnis der Sicherheitskopie: {}", path.string())));
}

// Unregisters the transaction on every way out of the engine.
struct RunningTransaction {
  explicit RunningTransaction(const lib::Uuid& id) : id(id) { register_running_transaction(id); }
  ~RunningTransaction() { unregister_running_transaction(id); }
  lib::Uuid id;
};

lib::Result<std::string> current_fingerprint(const fs::path& path) {
  auto current = lib::read_path_content(path);
  if (!current) return lib::Unexpected(current.error());
  return content_fingerprint(*current);
}

// The folder in which writing `target` would be refused for want of permission: its parent, or
// the nearest existing ancestor below which the missing folders are made. A removal of
// something absent writes nothing.
std::optional<fs::path> unwritable_folder(const SavedPath& target) {
  struct stat st{};
  if (std::holds_alternative<lib::SavedMissing>(target.state) && ::lstat(target.path.c_str(), &st) != 0) return {};
  fs::path folder = target.path.parent_path();
  while (::stat(folder.c_str(), &st) != 0) {
    if (folder == folder.parent_path()) return {};
    folder = folder.parent_path();
  }
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return {};
  if (errno != EACCES && errno != EPERM && errno != EROFS) return {};
  return folder;
}

lib::AppError permission_refusal(const fs::path& folder) {
  return lib::AppError::io(
      lib::IoKind::PermissionDenied,
      lib::english()
          ? fmt::format("Zarnwick may not write in the folder {} (no write permission), so nothing was changed. Make "
                        "the folder writable for yourself (for example: chmod u+w '{}') and try again.",
                        folder.string(), folder.string())
          : fmt::format("Zarnwick darf im Ordner {} nicht schreiben (keine Schreibberechtigung), deshalb wurde nichts "
                        "geändert. Mach den Ordner für dich beschreibbar (zum Beispiel: chmod u+w '{}') und versuche "
                        "es noch einmal.",
                        folder.string(), folder.string()));
}

// `before_fp` is the step's expected fingerprint, taken from the safety snapshot's entry when
// the journal was made.
lib::Result<void> run_step(TransactionJournal& journal, const SavedPath& target, const std::string& before_fp,
                           const fs::path& journal_folder) {
  auto now = current_fingerprint(target.path);
  if (!now) return lib::Unexpected(now.error());
  if (*now != before_fp) {
    return lib::Unexpected(lib::AppError::validation_failed(
        lib::english() ? fmt::format("restore refused: external change detected for {}", target.path.string())
                       : fmt::format("Wiederherstellen abgelehnt: {} wurde außerhalb von Zarnwick geändert",
                                     target.path.string())));
  }
  if (auto ok = mark_step_applying(journal, target.path); !ok) return ok;
  if (auto ok = save_transaction_journal(journal, journal_folder); !ok) return ok;
  if (auto ok = write_saved_state(target); !ok) {
    if (auto folder = unwritable_folder(target)) return lib::Unexpected(permission_refusal(*folder));
    return ok;
  }
  auto matches = path_matches_saved_state(target);
  if (!matches) return lib::Unexpected(matches.error());
  if (!*matches) {
    return lib::Unexpected(lib::AppError::snapshot_integrity_failed(
        lib::english() ? fmt::format("restored file does not match backup: {}", target.path.string())
                       : fmt::format("die wiederhergestellte Datei stimmt nicht mit der Sicherung überein: {}",
                                     target.path.string())));
  }
  if (auto ok = mark_step_applied(journal, target.path); !ok) return ok;
  return save_transaction_journal(journal, journal_folder);
}

// The safety snapshot's paths in normal form, each made once, for finding every target of a
// change in it: the first entry whose normal form equals the target's, as find_in_safety_snapshot
// finds it (normal forms are equal exactly when their texts are).
class SnapshotPaths {
 public:
  explicit SnapshotPaths(const std::vector<SavedPath>& files) : files_(files) {
    normal_.reserve(files.size());
    for (const auto& f : files) normal_.push_back(adapters::managed::normalize_path_lexically(f.path).native());
  }
  lib::Result<const SavedPath*> find(const fs::path& path) const {
    const fs::path wanted = adapters::managed::normalize_path_lexically(path);
    for (std::size_t i = 0; i < normal_.size(); ++i)
      if (normal_[i] == wanted.native()) return &files_[i];
    return absent_from_manifest(path);
  }

 private:
  const std::vector<SavedPath>& files_;
  std::vector<std::string> normal_;
};

// May a begun step be rolled back: its file is as the transaction wrote it, or already as the
// snapshot holds it. Returns the snapshot entry and whether the file already matches it.
lib::Result<std::pair<const SavedPath*, bool>> rollback_check(const TransactionStep& step, const Snapshot& safety) {
  auto entry = find_in_safety_snapshot(safety.files, step.path);
  if (!entry) {
    return lib::Unexpected(lib::AppError::validation_failed(
        lib::english() ? fmt::format("rollback path is absent from snapshot manifest: {}", step.path.string())
                       : fmt::format("der Pfad fehlt im Verzeichnis der Sicherung: {}", step.path.string())));
  }
  auto now = current_fingerprint(step.path);
  if (!now) return lib::Unexpected(now.error());
  auto matches = path_matches_saved_state(SavedPath{step.path, (*entry)->state});
  if (!matches) return lib::Unexpected(matches.error());
  if (*now != step.desired_fingerprint && !*matches) {
    return lib::Unexpected(lib::AppError::validation_failed(
        lib::english() ? fmt::format("rollback refused because the file diverged after apply: {}", step.path.string())
                       : fmt::format("Zurücknehmen abgelehnt, weil die Datei nach dem Anwenden geändert wurde: {}",
                                     step.path.string())));
  }
  return std::pair<const SavedPath*, bool>(*entry, *matches);
}

// The targets with their paths in normal form; a repeated path with the same state once. Targets
// that are so already are used as given, with their contents not copied again.
const std::vector<SavedPath>& normal_targets(const std::vector<SavedPath>& targets, std::vector<SavedPath>& out) {
  bool as_given = true;
  // Paths in normal form are equal exactly when their texts are.
  const auto same = [](const SavedPath& a, const SavedPath& b) {
    return a.path.native() == b.path.native() && a.state == b.state;
  };
  for (auto t = targets.begin(); as_given && t != targets.end(); ++t)
    as_given = adapters::managed::normalize_path_lexically(t->path).native() == t->path.native() &&
               std::none_of(targets.begin(), t, [&](const SavedPath& earlier) { return same(earlier, *t); });
  if (as_given) return targets;
  out.reserve(targets.size());
  for (const auto& t : targets) {
    SavedPath normal{adapters::managed::normalize_path_lexically(t.path), t.state};
    if (std::find(out.begin(), out.end(), normal) == out.end()) out.push_back(std::move(normal));
  }
  return out;
}

// Every step gets the way to its path; a path the recovery would not take back (outside the
// home folder with no way there that can be recorded) is refused before anything is written.
lib::Result<void> record_routes(std::vector<TransactionStep>& steps, const std::vector<fs::path>& links) {
  auto home_folder = lib::user_home_dir();
  if (!home_folder) return lib::Unexpected(home_folder.error());
  record_step_routes(steps, links, *home_folder);
  const fs::path home = canonical_home(*home_folder);
  const std::vector<fs::path> roots = route_roots(*home_folder);
  std::optional<std::vector<fs::path>> captured;
  for (const auto& step : steps) {
    if (check_step_path(step, steps, home, roots, captured)) continue;
    return lib::Unexpected(lib::AppError::validation_failed(lib::english()
        ? fmt::format("{} lies outside the home folder, and no way there through it can be recorded, so an "
                      "interrupted change could not be taken back there. Nothing was changed. Reach the file through "
                      "a link in the home folder or keep it in the home folder.",
                      step.path.string())
        : fmt::format("{} liegt außerhalb des Home-Ordners, und kein Weg dorthin über den Home-Ordner lässt sich "
                      "festhalten; eine unterbrochene Änderung ließe sich dort nicht zurücknehmen. Es wurde nichts "
                      "geändert. Lege die Datei in den Home-Ordner oder erreiche sie über eine Verknüpfung darin.",
                      step.path.string())));
  }
  return {};
}

// `inner` lies below `outer`, compared component by component.
bool below(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
    if (i == inner.end() || *i != *o) return false;
  return i != inner.end();
}

// The folders each step's write will create, outermost first; a folder goes to the first step
// that needs it. Removals create nothing.
void record_created_folders(std::vector<TransactionStep>& steps, const std::vector<SavedPath>& targets) {
  std::vector<fs::path> claimed;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (std::holds_alternative<lib::SavedMissing>(targets[i].state)) continue;
    std::vector<fs::path> missing;
    struct stat st{};
    for (fs::path folder = steps[i].path.parent_path(); folder != folder.parent_path() && ::stat(folder.c_str(), &st) != 0;
         folder = folder.parent_path())
      missing.push_back(folder);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (std::find(claimed.begin(), claimed.end(), *it) != claimed.end()) continue;
      claimed.push_back(*it);
      steps[i].created_folders.push_back(*it);
    }
  }
}

// Removes, deepest first, the folders among `folders` that are empty; never the home folder or
// one above it. Failures (not empty, gone, no permission) leave the folder.
void remove_empty_folders(std::vector<fs::path> folders) {
  auto home = lib::user_home_dir();
  if (!home) return;
  std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
    return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
  });
  for (const auto& f : folders)
    if (*home != f && !below(*home, f)) ::rmdir(f.c_str());
}

// The folders the steps' writes created that lie above their own paths (what a journal says of
// any other place is ignored).
void add_created_folders(const TransactionStep& step, std::vector<fs::path>& out) {
  for (const auto& f : step.created_folders)
    if (below(step.path, f)) out.push_back(f);
}

// After a change that deleted files: the folders earlier changes created on the way to them go
// when they are empty now.
void remove_folders_of_deleted(const TransactionJournal& journal, const std::vector<SavedPath>& targets,
                               const Snapshot& safety, const fs::path& journal_folder) {
  std::vector<fs::path> deleted;
  std::optional<SnapshotPaths> snapshot_paths;
  for (const auto& t : targets) {
    if (!std::holds_alternative<lib::SavedMissing>(t.state)) continue;
    auto before = (snapshot_paths ? *snapshot_paths : snapshot_paths.emplace(safety.files)).find(t.path);
    if (before && !std::holds_alternative<lib::SavedMissing>((*before)->state)) deleted.push_back(t.path);
  }
  if (deleted.empty()) return;
  std::vector<fs::path> folders;
  std::error_code ec;
  for (fs::directory_iterator it(journal_folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != ".json") continue;
    auto earlier = load_transaction_journal(it->path());
    if (!earlier || earlier->id == journal.id || !is_finished(earlier->status)) continue;
    for (const auto& step : earlier->steps) {
      std::vector<fs::path> created;
      add_created_folders(step, created);
      for (const auto& f : created)
        if (std::any_of(deleted.begin(), deleted.end(), [&](const fs::path& d) { return below(d, f); }))
          folders.push_back(f);
    }
  }
  remove_empty_folders(std::move(folders));
}

lib::AppError rollback_failed(const lib::AppError& step_error, const lib::AppError& rollback_error,
                              const TransactionJournal& journal, const fs::path& journal_folder) {
  // The inner texts in the reply's language, as the template around them is.
  return lib::AppError::apply_rollback_failed({lib::localize_app_error(step_error).message,
                                               lib::localize_app_error(rollback_error).message,
                                               lib::format_uuid(journal.id),
                                               journal_file_path(journal_folder, journal.id).string()});
}

}  // namespace

platform::json::Json restore_outcome_to_json(const RestoreOutcome& outcome) {
  platform::json::Json j = platform::json::Json::object();
  if (const auto* failed = std::get_if<FilesRestoredJournalPersistenceFailed>(&outcome)) {
    j["kind"] = "files_restored_journal_persistence_failed";
    j["transaction_id"] = lib::format_uuid(failed->transaction_id);
  } else {
    j["kind"] = "committed";
  }
  return j;
}

lib::Result<const SavedPath*> find_in_safety_snapshot(const std::vector<SavedPath>& files, const fs::path& path) {
  // Paths equal component by component have the same normal form: that comparison decides alone.
  const fs::path wanted = adapters::managed::normalize_path_lexically(path);
  for (const auto& f : files) {
    if (f.path.native() == path.native() || adapters::managed::normalize_path_lexically(f.path) == wanted) return &f;
  }
  return absent_from_manifest(path);
}

lib::Result<void> ensure_no_pending_transactions(const fs::path& journal_folder) {
  auto scan = scan_transaction_journals(journal_folder);
  if (!scan) return lib::Unexpected(scan.error());
  std::size_t interrupted = 0;
  for (const auto& j : scan->journals) {
    if (!is_transaction_running(j.id)) ++interrupted;
  }
  if (interrupted > 0 || !scan->unreadable.empty()) {
    return lib::Unexpected(lib::AppError::interrupted_transaction(fmt::format(
        "{} interrupted transaction(s) must be resolved first (restore the earlier state, keep the current state, or "
        "close them) and {} unreadable journal file(s) set aside before anything new is written",
        interrupted, scan->unreadable.size())));
  }
  return {};
}

lib::Result<void> roll_back_transaction(TransactionJournal& journal, const Snapshot& safety_snapshot,
                                        const fs::path& journal_folder) {
  if (auto ok = validate_snapshot(safety_snapshot); !ok) return ok;
  std::vector<std::size_t> begun;
  for (std::size_t i = 0; i < journal.steps.size(); ++i) {
    if (is_begun(journal.steps[i].status)) begun.push_back(i);
  }
  // Every begun file is checked before anything is written, so a refusal changes nothing.
  for (std::size_t i : begun) {
    if (auto ok = rollback_check(journal.steps[i], safety_snapshot); !ok) return lib::Unexpected(ok.error());
  }
  if (auto ok = require_rollback(journal); !ok) return ok;
  if (auto ok = save_transaction_journal(journal, journal_folder); !ok) return ok;
  std::vector<fs::path> begun_paths;
  for (std::size_t i : begun) begun_paths.push_back(journal.steps[i].path);
  forget_applied_entries(begun_paths);
  for (std::size_t i : begun) {
    const fs::path path = journal.steps[i].path;
    auto check = rollback_check(journal.steps[i], safety_snapshot);
    if (!check) return lib::Unexpected(check.error());
    const auto [entry, already] = *check;
    if (!already) {
      const SavedPath old_state{path, entry->state};
      if (auto ok = write_saved_state(old_state); !ok) return ok;
      auto matches = path_matches_saved_state(old_state);
      if (!matches) return lib::Unexpected(matches.error());
      if (!*matches) {
        return lib::Unexpected(lib::AppError::snapshot_integrity_failed(
            lib::english() ? fmt::format("rollback verification failed: {}", path.string())
                           : fmt::format("Prüfung nach dem Zurücknehmen fehlgeschlagen: {}", path.string())));
      }
    }
    if (auto ok = mark_step_rolled_back(journal, path); !ok) return ok;
    if (auto ok = save_transaction_journal(journal, journal_folder); !ok) return ok;
  }
  if (auto ok = finish_rollback(journal); !ok) return ok;
  if (auto ok = save_transaction_journal(journal, journal_folder); !ok) return ok;
  // Every begun file is back: the folders their writes created go when empty.
  std::vector<fs::path> created;
  for (std::size_t i : begun) add_created_folders(journal.steps[i], created);
  remove_empty_folders(std::move(created));
  return {};
}

lib::Result<RestoreOutcome> run_journaled_transaction(const std::vector<SavedPath>& given_targets,
                                                      const Snapshot& safety_snapshot, const fs::path& journal_folder,
                                                      const std::vector<fs::path>& links) {
  auto lock = acquire_transaction_lock(journal_folder);
  if (!lock) return lib::Unexpected(lock.error());
  // The journal is kept as it was written: each store checks the disk's status of the file and
  // reads it again only when that is not the file written last. The pending check and the
  // pruning after the commit share one read of the other journals.
  const lib::SharedReads journal_reads(journal_folder, lib::SharedReads::Writes::keep);
  if (auto ok = validate_snapshot(safety_snapshot); !ok) return lib::Unexpected(ok.error());
  if (given_targets.empty()) return Committed{};
  if (auto ok = ensure_no_pending_transactions(journal_folder); !ok) return lib::Unexpected(ok.error());
  std::vector<SavedPath> normalised;
  const std::vector<SavedPath>& targets = normal_targets(given_targets, normalised);

  std::vector<TransactionStep> steps;
  steps.reserve(targets.size());
  const SnapshotPaths snapshot_paths(safety_snapshot.files);
  for (const auto& target : targets) {
    auto before = snapshot_paths.find(target.path);
    if (!before) return lib::Unexpected(before.error());
    auto before_fp = file_state_fingerprint((*before)->state);
    if (!before_fp) return lib::Unexpected(before_fp.error());
    auto desired_fp = file_state_fingerprint(target.state);
    if (!desired_fp) return lib::Unexpected(desired_fp.error());
    steps.push_back({target.path, std::move(*before_fp), std::move(*desired_fp), TransactionStepStatus::pending, {}, {}, {}});
  }
  if (auto ok = record_routes(steps, links); !ok) return lib::Unexpected(ok.error());
  record_created_folders(steps, targets);
  // A folder the user cannot write in is named before anything is written.
  for (const auto& target : targets)
    if (auto folder = unwritable_folder(target)) return lib::Unexpected(permission_refusal(*folder));
  auto journal = new_transaction_journal(safety_snapshot.id, std::move(steps));
  if (!journal) return lib::Unexpected(journal.error());
  const RunningTransaction running(journal->id);

  // Nothing may have changed since the snapshot; checked before the journal exists.
  for (const auto& step : journal->steps) {
    auto now = current_fingerprint(step.path);
    if (!now) return lib::Unexpected(now.error());
    if (*now != step.expected_before_fingerprint) {
      return lib::Unexpected(
          lib::AppError::validation_failed(fmt::format("external change detected for {}", step.path.string())));
    }
  }
  if (auto ok = save_transaction_journal(*journal, journal_folder); !ok) return lib::Unexpected(ok.error());
  if (auto ok = begin_applying(*journal); !ok) return lib::Unexpected(ok.error());
  if (auto ok = save_transaction_journal(*journal, journal_folder); !ok) return lib::Unexpected(ok.error());
  const KeptAppliedState kept_record = keep_applied_state_record();
  forget_applied_entries(targets);

  for (std::size_t i = 0; i < targets.size(); ++i) {
    auto ok = run_step(*journal, targets[i], journal->steps[i].expected_before_fingerprint, journal_folder);
    if (!ok) {
      const lib::AppError step_error = ok.error();
      bool any_begun = false;
      for (const auto& s : journal->steps) any_begun = any_begun || is_begun(s.status);
      auto rolled = roll_back_transaction(*journal, safety_snapshot, journal_folder);
      if (!rolled) return lib::Unexpected(rollback_failed(step_error, rolled.error(), *journal, journal_folder));
      // Every file is back as it was: so is the record that drift detection compares against.
      put_back_applied_state_record(kept_record);
      if (any_begun) return lib::Unexpected(lib::AppError::apply_rolled_back(lib::localize_app_error(step_error).message));
      return lib::Unexpected(step_error);
    }
    if (step_written_observer()) step_written_observer()(i);
  }

  auto committed = commit_journal(*journal);
  if (committed) committed = save_transaction_journal(*journal, journal_folder);
  if (!committed) {
    ZW_LOG_WARN(kRestoreLogTarget,
                "restore of {} file(s) succeeded, but finalizing transaction {} at {} failed: {}. The restored files "
                "are correct; only the journal's Committed marker did not persist.",
                targets.size(), lib::format_uuid(journal->id), journal_file_path(journal_folder, journal->id).string(),
                lib::describe_app_error(committed.error()));
    return FilesRestoredJournalPersistenceFailed{journal->id};
  }
  remove_folders_of_deleted(*journal, targets, safety_snapshot, journal_folder);
  (void)prune_finished_journals(journal_folder);
  return Committed{};
}

lib::Result<RestoreOutcome> run_snapshot_transaction(const Snapshot& target_snapshot, const Snapshot& safety_snapshot,
                                                     const fs::path& journal_folder, const std::vector<fs::path>& links) {
  if (auto ok = validate_snapshot(target_snapshot); !ok) return lib::Unexpected(ok.error());
  return run_journaled_transaction(target_snapshot.files, safety_snapshot, journal_folder, links);
}

void set_step_written_observer(std::function<void(std::size_t)> observer) {
  step_written_observer() = std::move(observer);
}

}  // namespace zarnwick::backup
