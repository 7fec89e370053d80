/*
 * Finds transactions that stopped midway, tells what each left on disk, and finishes, rolls back
 * or closes them on request. A scan reads the journals and compares each step's file with the
 * content the step wanted and with the safety snapshot; the resulting kind decides which actions a
 * later resolve accepts. A resolve takes the transaction lock, loads the journal afresh and
 * classifies it again unless it is only abandoned, so an old report is never acted on. Temporaries
 * go by two routes: a list limited by age, which the report shows, and a sweep without an age
 * limit, which relies on the lock. The command functions at the end fetch the folders and turn
 * results into JSON.
 */
#include "backup/recovery.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include <fmt/format.h>

#include "backup/engine.hpp"
#include "backup/step_paths.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "persistence/saved_state.hpp"
#include "persistence/transaction_lock.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using namespace persistence;
using St = TransactionStepStatus;

constexpr std::string_view kTempPrefix = ".zarnwick-tmp-";
// In seconds, compared with a file's modification time. A younger temporary may belong to a write
// still under way, so the orphan list leaves it out.
constexpr std::time_t kOrphanAge = 600;

// Uses stat, not lstat, so a link counts by what it points to; a failed look-up of whatever cause
// counts as absent.
bool exists_following(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0;
}

lib::Unexpected refuse(std::string text) { return lib::Unexpected(lib::AppError::validation_failed(std::move(text))); }

// True for a journal without steps, as all_of is on an empty range; a caller for whom that matters
// has to test for steps itself.
bool has_steps_all(const TransactionJournal& j, St status) {
  return std::all_of(j.steps.begin(), j.steps.end(), [&](const TransactionStep& s) { return s.status == status; });
}

// Returns copies of the paths, in step order. finalize loops over such a list while it changes the
// status of the same steps, which a filtered view of them would not survive.
std::vector<fs::path> step_paths_with(const std::vector<TransactionStep>& steps, St status) {
  std::vector<fs::path> out;
  for (const auto& s : steps)
    if (s.status == status) out.push_back(s.path);
  return out;
}

// Best effort: a file already gone or one that cannot be removed is passed over, because the
// journal has been saved by then and a leftover temporary must not turn a finished resolve into an
// error.
void remove_files(const std::vector<fs::path>& files) {
  for (const auto& f : files) {
    std::error_code ec;
    fs::remove(f, ec);
  }
}

// The program's temporaries in `folder` (files and the links a link rewrite reserves), whatever
// their age, but a file a running writer holds: only for a caller that holds the transaction
// lock with no transaction running.
// Finds the program's temporaries in folders and, some levels down, in their subfolders (links
// not followed). Each folder is read once however often it is named: the designs folder can
// hold thousands of files, and this runs on the window's thread at every start.
class TemporarySweep {
 public:
  // Remembers the greatest depth asked for per folder. After add(f, 2), add(f, 0) returns at once;
  // after add(f, 0), add(f, 2) reads f again to reach its subfolders, so found_ can then hold the
  // same path twice.
  void add(const fs::path& folder, int depth) {
    auto [it, fresh] = swept_.try_emplace(folder, depth);
    if (!fresh) {
      if (it->second >= depth) return;
      it->second = depth;
    }
    // Subfolders are collected first and entered after the listing has ended, so no more than one
    // folder is being listed at a time, however deep the sweep goes.
    std::vector<fs::path> below;
    // The prefix is ASCII, so the name's own bytes tell it; only a match is looked up, and the
    // type the listing gives spares a look-up of every other entry.
    lib::for_each_folder_entry(folder, [&](std::string_view name, unsigned char type) {
      if (name.starts_with(kTempPrefix)) {
        fs::path path = folder / name;
        // lstat looks at the entry itself: a link is taken as a link, whatever it points to, and a
        // folder with the prefix is not taken at all.
        struct stat st{};
        if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
          found_.push_back(std::move(path));
      }
      // Some file systems report no type in a listing, so DT_UNKNOWN costs one look-up. An entry
      // listed as a link is not entered, which keeps the sweep inside the tree and out of link
      // cycles.
      if (depth > 0 && (type == DT_DIR || (type == DT_UNKNOWN && lib::lstat_kind(folder / name, S_IFDIR))))
        below.push_back(folder / name);
    });
    for (const auto& b : below) add(b, depth - 1);
  }

  // The folder itself must be one, not a link to one.
  void add_tree(const fs::path& folder, int depth) {
    if (lib::lstat_kind(folder, S_IFDIR)) add(folder, depth);
  }

  // Sorting brings together the duplicates a second, deeper read leaves, so each path is tried
  // once. Failures are ignored. swept_ is kept, so folders already read stay marked as read.
  void remove_found() {
    std::sort(found_.begin(), found_.end());
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
    for (const auto& f : found_) (void)lib::remove_unheld_temporary(f);
    found_.clear();
  }

 private:
  // The depth each folder was last read with. Keys are compared as paths, without resolving links,
  // so one folder reached by two routes counts as two.
  std::map<fs::path, int> swept_;
  std::vector<fs::path> found_;
};

void remove_temporaries_in(const fs::path& folder) {
  TemporarySweep sweep;
  sweep.add(folder, 0);
  sweep.remove_found();
}

// The distinct parent folders of the steps, sorted: /h/a/x, /h/a/y and /h/b/z give /h/a and /h/b.
// A bare file name has no parent and the root is its own parent; both are left out.
std::vector<fs::path> step_folders(const std::vector<TransactionStep>& steps) {
  std::vector<fs::path> folders;
  for (const auto& s : steps)
    if (s.path.has_parent_path() && s.path.parent_path() != s.path) folders.push_back(s.path.parent_path());
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  return folders;
}

// Takes the journal through the same states a normal run passes, saving after each change, so a
// stop in between leaves a journal that can be resolved again. Target files are not touched; the
// caller must have established that each already has its desired content. After an error the
// journal in memory may be ahead of the one on disk.
lib::Result<ResolveOutcome> finalize(TransactionJournal& journal, const fs::path& journal_folder) {
  if (journal.status == TransactionStatus::prepared) {
    if (auto ok = begin_applying(journal); !ok) return lib::Unexpected(ok.error());
    if (auto ok = save_transaction_journal(journal, journal_folder); !ok) return lib::Unexpected(ok.error());
  }
  for (const auto& path : pending_step_paths(journal.steps)) {
    if (auto ok = mark_step_applying(journal, path); !ok) return lib::Unexpected(ok.error());
    if (auto ok = save_transaction_journal(journal, journal_folder); !ok) return lib::Unexpected(ok.error());
  }
  // Read anew after the first loop, so it covers both the steps found applying and those just
  // moved there. With steps applied, applying and pending, the first loop moves the third and this
  // one marks the second and third applied.
  for (const auto& path : applying_step_paths(journal.steps)) {
    if (auto ok = mark_step_applied(journal, path); !ok) return lib::Unexpected(ok.error());
    if (auto ok = save_transaction_journal(journal, journal_folder); !ok) return lib::Unexpected(ok.error());
  }
  if (auto ok = commit_journal(journal); !ok) return lib::Unexpected(ok.error());
  if (auto ok = save_transaction_journal(journal, journal_folder); !ok) return lib::Unexpected(ok.error());
  return ResolveOutcome::finalized;
}

// The caller must hold the transaction lock throughout: the journal is loaded, judged and
// rewritten here, and a writer in between would make the judgement stale.
lib::Result<ResolveOutcome> resolve_locked(const lib::Uuid& id, InterruptedTransactionAction action,
                                           const fs::path& journal_folder, const fs::path& snapshots_folder,
                                           const fs::path& home_folder) {
  // The lock can be entered again by a holder, so having it does not by itself prove that this
  // transaction has stopped.
  if (is_transaction_running(id))
    return refuse(lib::lang_text("dieser Vorgang läuft noch", "this transaction is still running"));
  auto journal = load_transaction_journal(journal_file_path(journal_folder, id));
  if (!journal) return lib::Unexpected(journal.error());
  if (auto ok = validate_transaction_journal(*journal); !ok) return lib::Unexpected(ok.error());
  // The file was chosen by the id in its name. If its content carries another id, the action would
  // fall on a transaction the caller did not name.
  if (journal->id != id) return refuse("journal id does not match its filename");
  if (is_finished(journal->status))
    return refuse(lib::lang_text("dieser Vorgang braucht keine Wiederherstellung", "transaction does not require recovery"));
  // Kept as a result instead of returned at once, because abandoning must still work for a journal
  // whose paths are refused.
  const auto paths_ok = check_step_paths(journal->steps, home_folder);

  // Abandoning needs neither the snapshot nor a classification, so it also closes a transaction
  // whose snapshot cannot be loaded or whose files have diverged. With refused paths the orphan
  // list stays empty, since their folders must not be searched for files to delete. The files go
  // after the journal is saved; a failed save leaves them in place.
  if (action == InterruptedTransactionAction::abandon) {
    const auto orphans = paths_ok ? find_orphaned_temp_files(journal->steps) : std::vector<fs::path>{};
    if (auto ok = mark_abandoned(*journal); !ok) return lib::Unexpected(ok.error());
    if (auto ok = save_transaction_journal(*journal, journal_folder); !ok) return lib::Unexpected(ok.error());
    remove_files(orphans);
    return ResolveOutcome::abandoned;
  }
  if (!paths_ok) return lib::Unexpected(paths_ok.error());
  // Listed before any change to the journal or the targets, so it holds just what was already old
  // enough when the resolve began.
  const auto orphans = find_orphaned_temp_files(journal->steps);
  auto candidate = classify_interrupted_transaction(*journal, snapshots_folder);
  if (!candidate) return lib::Unexpected(candidate.error());
  const auto kind = candidate->kind;

  if (action == InterruptedTransactionAction::finalize) {
    // Both accepted kinds mean that every file on disk has its desired content; they differ in
    // whether the journal had recorded every step as applied.
    if (kind != InterruptedTransactionKind::complete && kind != InterruptedTransactionKind::unconfirmed)
      return refuse(lib::lang_text("kann nicht abschließen: Nicht jede Datei hat ihren endgültigen Inhalt",
                                   "cannot finalize: not every file has its final content"));
    auto done = finalize(*journal, journal_folder);
    if (!done) return done;
    remove_files(orphans);
    // Also takes the temporaries too young for the orphan list. No age limit is needed here: the
    // lock is held and the transaction is known not to be running.
    for (const auto& f : step_folders(journal->steps)) remove_temporaries_in(f);
    return done;
  }
  if (kind == InterruptedTransactionKind::complete)
    return refuse(
        "this change was written completely; only its commit marker is missing. Keep it (finalize), or go back through "
        "the safety snapshot in Backups — an automatic rollback would silently undo a finished change");
  if (kind == InterruptedTransactionKind::diverged)
    return refuse(
        "a file was changed by something else after Zarnwick wrote it; rolling back would overwrite that change. Close "
        "this operation (the files stay as they are), or go back through the safety snapshot in Backups");
  // The kinds still possible are unconfirmed, partial, nothing_written and rollback_interrupted.
  // In all of them each file matches either the desired content or the snapshot, so the rollback
  // replaces no content that came from elsewhere.
  auto snapshot = load_snapshot_file(journal->snapshot_id, snapshots_folder);
  if (!snapshot) return lib::Unexpected(snapshot.error());
  // On failure the function returns before the clean-up, so the temporaries stay for a later
  // attempt to deal with.
  if (auto ok = roll_back_transaction(*journal, *snapshot, journal_folder); !ok) return lib::Unexpected(ok.error());
  remove_files(orphans);
  for (const auto& f : step_folders(journal->steps)) remove_temporaries_in(f);
  return ResolveOutcome::rolled_back;
}

// File names are arbitrary bytes while JSON strings must be Unicode, so the paths in a report are
// for showing and may differ from the real name.
platform::json::Json path_text(const fs::path& p) { return lib::path_to_lossy_text(p); }

}  // namespace

std::string_view interrupted_kind_name(InterruptedTransactionKind kind) {
  // Without a default label the compiler can warn when an enumerator is added and has no name
  // here; the return after the switch serves a value outside the enumerators.
  switch (kind) {
    case InterruptedTransactionKind::complete: return "complete";
    case InterruptedTransactionKind::unconfirmed: return "unconfirmed";
    case InterruptedTransactionKind::partial: return "partial";
    case InterruptedTransactionKind::nothing_written: return "nothing_written";
    case InterruptedTransactionKind::rollback_interrupted: return "rollback_interrupted";
    case InterruptedTransactionKind::diverged: return "diverged";
  }
  return "partial";
}

std::string_view recovery_file_state_name(RecoveryFileState state) {
  switch (state) {
    case RecoveryFileState::desired_content: return "desired_content";
    case RecoveryFileState::snapshot_content: return "snapshot_content";
    case RecoveryFileState::diverged: return "diverged";
  }
  return "diverged";
}

std::string_view resolve_outcome_name(ResolveOutcome outcome) {
  switch (outcome) {
    case ResolveOutcome::rolled_back: return "rolled_back";
    case ResolveOutcome::finalized: return "finalized";
    case ResolveOutcome::abandoned: return "abandoned";
  }
  return "abandoned";
}

// One entry per step, in journal order. An error on any file fails the whole call, since a kind
// worked out from some of the files could allow the wrong action.
lib::Result<std::vector<InterruptedFileState>> recovery_file_states(const TransactionJournal& journal,
                                                                    const Snapshot& safety_snapshot) {
  std::vector<InterruptedFileState> out;
  for (const auto& step : journal.steps) {
    const SavedPath* entry = nullptr;
    if (auto found = find_in_safety_snapshot(safety_snapshot.files, step.path)) entry = *found;
    // Without a saved entry there is nothing to compare the file with and nothing to restore it
    // from.
    if (!entry) return refuse("transaction path missing from snapshot manifest");
    auto current = lib::read_path_state(step.path);
    if (!current) return lib::Unexpected(current.error());
    auto fingerprint = file_state_fingerprint(current->state);
    if (!fingerprint) return lib::Unexpected(fingerprint.error());
    // The desired content is tested first and wins when it equals the saved one. If step A wants
    // what its file already held and step B was not written, the states are desired_content and
    // snapshot_content, so the transaction can come out as partial rather than nothing_written.
    RecoveryFileState state = RecoveryFileState::desired_content;
    if (*fingerprint != step.desired_fingerprint) {
      auto matches = path_matches_saved_state(*entry);
      if (!matches) return lib::Unexpected(matches.error());
      state = *matches ? RecoveryFileState::snapshot_content : RecoveryFileState::diverged;
    }
    out.push_back({step.path, state, step.status});
  }
  return out;
}

// Combines the file states with the journal's own record. The order of the tests below matters:
// the first that fits decides, and partial remains when none does.
lib::Result<InterruptedTransactionCandidate> classify_interrupted_transaction(const TransactionJournal& journal,
                                                                              const fs::path& snapshots_folder) {
  auto snapshot = load_snapshot_file(journal.snapshot_id, snapshots_folder);
  if (!snapshot) return lib::Unexpected(snapshot.error());
  auto files = recovery_file_states(journal, *snapshot);
  if (!files) return lib::Unexpected(files.error());
  auto all = [&](RecoveryFileState s) {
    return std::all_of(files->begin(), files->end(), [&](const InterruptedFileState& f) { return f.state == s; });
  };
  const bool any_diverged = std::any_of(files->begin(), files->end(),
                                        [](const InterruptedFileState& f) { return f.state == RecoveryFileState::diverged; });
  const bool all_applied = has_steps_all(journal, St::applied);
  InterruptedTransactionKind kind = InterruptedTransactionKind::partial;
  // Comes before the journal status, so that even an interrupted rollback is reported as diverged,
  // and not continued, once a single file holds unknown content.
  if (any_diverged) {
    kind = InterruptedTransactionKind::diverged;
  } else if (journal.status == TransactionStatus::rollback_required) {
    // Old and new content side by side is normal halfway through a rollback, so the status decides
    // here before the contents are weighed.
    kind = InterruptedTransactionKind::rollback_interrupted;
  } else if (journal.status == TransactionStatus::applying && !journal.steps.empty() && all_applied &&
             !all(RecoveryFileState::desired_content)) {
    // Every step is recorded as applied, yet some file holds its snapshot content again, so
    // something changed it after the write. With two applied steps, one file desired and one back
    // at the old content, this gives diverged; as partial, a rollback would be allowed.
    kind = InterruptedTransactionKind::diverged;
  } else if (!files->empty() && all(RecoveryFileState::desired_content)) {
    // All contents are in place. If a step is still marked pending or applying, the stop came
    // between writing the file and recording it, hence unconfirmed.
    kind = all_applied ? InterruptedTransactionKind::complete : InterruptedTransactionKind::unconfirmed;
  } else if (all(RecoveryFileState::snapshot_content)) {
    // Also the result for a prepared or applying journal without steps, because the test holds on
    // an empty list and the branches above ask for a non-empty one.
    kind = InterruptedTransactionKind::nothing_written;
  }
  InterruptedTransactionCandidate c;
  c.transaction_id = journal.id;
  c.snapshot_id = journal.snapshot_id;
  c.created_at = journal.created_at;
  c.updated_at = journal.updated_at;
  c.status = journal.status;
  c.kind = kind;
  // Moves the list out, so the lambda `all`, which refers to it, must not be called after this.
  c.files = std::move(*files);
  c.orphaned_temp_files = find_orphaned_temp_files(journal.steps);
  return c;
}

// The home folder and the roots are worked out once for all steps. The first refused step ends the
// check and its error is returned; an empty list passes.
lib::Result<void> check_step_paths(const std::vector<TransactionStep>& steps, const fs::path& home_folder) {
  const fs::path home = canonical_home(home_folder);
  const std::vector<fs::path> roots = route_roots(home_folder);
  std::optional<std::vector<fs::path>> captured;
  for (const auto& step : steps)
    if (auto ok = check_step_path(step, steps, home, roots, captured); !ok) return ok;
  return {};
}

// Call it only with the transaction lock held and no transaction running, as temporaries go
// whatever their age. Folders are gathered first and cleared together; errors are passed over, so
// a start is not held up by a folder that cannot be read.
void remove_leftovers(const fs::path& journal_folder) {
  // Besides the transaction's folders, every folder the program writes its own files into: the
  // data folder with its drafts, designs and states, the backup and export folders, the cache.
  // Drafts and exports are written there without the transaction lock, so a temporary a
  // running writer holds stays.
  TemporarySweep sweep;
  sweep.add(journal_folder, 0);
  // Depth 2 reaches files in data/x/y but not in data/x/y/z. A folder named again below at depth 0
  // costs no second read if this walk has already covered it.
  for (auto folder : {lib::app_data_dir(), lib::app_cache_dir()})
    if (folder) sweep.add_tree(*folder, 2);
  for (auto folder : {lib::snapshots_dir(), lib::ist_state_dir(), lib::backup_export_dir()})
    if (folder) sweep.add(*folder, 0);
  std::error_code ec;
  for (fs::directory_iterator it(journal_folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != ".json") continue;
    // An unfinished journal's temporaries are listed by the scan and go with its resolution.
    if (auto journal = load_transaction_journal(it->path()); journal && is_finished(journal->status))
      for (const auto& f : step_folders(journal->steps)) sweep.add(f, 0);
  }
  sweep.remove_found();

  // The check and probe folders in TMPDIR (starship and fastfetch checks, version probes).
  const char* t = std::getenv("TMPDIR");
  // An unset, empty or relative TMPDIR falls back to /tmp; a relative one would depend on the
  // current folder.
  const fs::path tmp = t && *t == '/' ? fs::path(t) : fs::path("/tmp");
  std::vector<fs::path> temp_folders;
  lib::for_each_folder_entry(tmp, [&](std::string_view name, unsigned char type) {
    if (!lib::is_program_temp_folder_name(name) || (type != DT_DIR && type != DT_UNKNOWN)) return;
    fs::path path = tmp / name;
    struct stat st{};
    // The temporary folder may be shared with other users, so the name is not enough: the entry
    // must be a real folder owned by the effective user.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
      temp_folders.push_back(std::move(path));
  });
  for (const auto& f : temp_folders) (void)lib::remove_unheld_temporary(f);
}

// Only lists, deletes nothing. Unlike the sweep it takes regular files alone, no links, and looks
// just in the steps' own folders. A folder that cannot be opened is skipped, so an empty list does
// not prove that nothing is left.
std::vector<fs::path> find_orphaned_temp_files(const std::vector<TransactionStep>& steps) {
  const std::vector<fs::path> folders = step_folders(steps);
  const std::time_t now = std::time(nullptr);
  std::vector<fs::path> out;
  for (const auto& folder : folders) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const std::string name = lib::path_to_lossy_text(it->path().filename());
      if (name.size() < kTempPrefix.size() || !name.starts_with(kTempPrefix)) continue;
      struct stat st{};
      if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      // An age of 599 seconds is left out, 600 is listed. A modification time in the future, as
      // after a clock change, gives no usable age and is left out too.
      if (st.st_mtime > now || now - st.st_mtime < kOrphanAge) continue;
      out.push_back(folder / it->path().filename());
    }
  }
  // Directory order is unspecified; sorting keeps the report the same from one scan to the next.
  std::sort(out.begin(), out.end());
  return out;
}

// Changes nothing on disk. A journal that cannot be read goes to damaged_journals, one that reads
// but fails the path check or the classification to unreadable, the rest to candidates, so one bad
// journal does not hide the others. Only a failure of the folder scan itself fails the call.
lib::Result<InterruptedTransactionReport> scan_interrupted_transactions(const fs::path& journal_folder,
                                                                        const fs::path& home_folder,
                                                                        const fs::path& snapshots_folder) {
  auto scan = scan_transaction_journals(journal_folder);
  if (!scan) return lib::Unexpected(scan.error());
  InterruptedTransactionReport report;
  for (auto& u : scan->unreadable) report.damaged_journals.push_back({u.path, u.reason});
  for (const auto& journal : scan->journals) {
    if (is_transaction_running(journal.id)) continue;
    // Must come before the classification, which reads the step paths and searches their folders.
    if (auto ok = check_step_paths(journal.steps, home_folder); !ok) {
      report.unreadable.push_back({journal.id, lib::describe_app_error(ok.error())});
      continue;
    }
    auto candidate = classify_interrupted_transaction(journal, snapshots_folder);
    if (!candidate) {
      report.unreadable.push_back({journal.id, lib::describe_app_error(candidate.error())});
      continue;
    }
    report.candidates.push_back(std::move(*candidate));
  }
  // Newest first; equal times keep the order of the scan.
  std::stable_sort(report.candidates.begin(), report.candidates.end(),
                   [](const auto& a, const auto& b) { return a.created_at > b.created_at; });
  std::stable_sort(report.unreadable.begin(), report.unreadable.end(),
                   [](const auto& a, const auto& b) { return a.transaction_id < b.transaction_id; });
  return report;
}

// Changes the journal in memory only; the caller has to save it. Accepts the statuses that still
// await a decision, so a finished outcome cannot be overwritten.
lib::Result<void> mark_abandoned(TransactionJournal& journal) {
  if (journal.status != TransactionStatus::prepared && journal.status != TransactionStatus::applying &&
      journal.status != TransactionStatus::rollback_required)
    return refuse("invalid transition to abandoned");
  journal.status = TransactionStatus::abandoned;
  journal.updated_at = lib::now_utc();
  return {};
}

std::vector<fs::path> pending_step_paths(const std::vector<TransactionStep>& steps) {
  return step_paths_with(steps, St::pending);
}
std::vector<fs::path> applying_step_paths(const std::vector<TransactionStep>& steps) {
  return step_paths_with(steps, St::applying);
}

lib::Result<ResolveOutcome> resolve_interrupted_transaction(const lib::Uuid& transaction_id,
                                                            InterruptedTransactionAction action,
                                                            const fs::path& journal_folder,
                                                            const fs::path& snapshots_folder,
                                                            const fs::path& home_folder) {
  // The lock object lives until the function returns, so the load, the checks and every write of
  // the resolve happen under one hold.
  auto lock = acquire_transaction_lock(journal_folder);
  if (!lock) return lib::Unexpected(lock.error());
  return resolve_locked(transaction_id, action, journal_folder, snapshots_folder, home_folder);
}

// Moves a journal that cannot be read out of the scan's way without deleting it. Returns its new
// path.
lib::Result<fs::path> quarantine_damaged_journal(const fs::path& path, const fs::path& journal_folder) {
  auto lock = acquire_transaction_lock(journal_folder);
  if (!lock) return lib::Unexpected(lock.error());
  auto scan = scan_transaction_journals(journal_folder);
  if (!scan) return lib::Unexpected(scan.error());
  // The path comes from the caller, so it counts only if a fresh scan under the lock lists exactly
  // that path as unreadable. A file elsewhere, or a journal that can be read by now, is refused.
  const bool damaged = std::any_of(scan->unreadable.begin(), scan->unreadable.end(),
                                   [&](const UnreadableJournal& u) { return u.path == path; });
  if (!damaged)
    return refuse(lib::lang_text("das ist keine unlesbare Journal-Datei dieser Installation",
                                 "this is not an unreadable journal file of this installation"));
  const fs::path name = path.filename();
  if (name.empty()) return lib::Unexpected(lib::AppError::invalid_input("not a file name"));
  const fs::path folder = journal_folder / "quarantine";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return lib::Unexpected(lib::AppError::from_error_code(ec));
  fs::path target = folder / name;
  // rename replaces an existing target without asking, so a free name is looked for first: if
  // a.json is taken, a.json.1 is tried, then a.json.2.
  for (unsigned n = 1; exists_following(target); ++n) target = folder / fmt::format("{}.{}", name.string(), n);
  if (::rename(path.c_str(), target.c_str()) != 0) return lib::Unexpected(lib::AppError::from_errno(errno));
  return target;
}

platform::json::Read<InterruptedTransactionAction> read_resolve_action(const platform::json::Json& value) {
  // The index is cast straight to the enum, so these names must stand in the order of its
  // enumerators; changing one side alone would turn one action into another.
  auto index = platform::json::read_variant(value, {"rollback", "finalize", "abandon"});
  if (!index) return std::unexpected(index.error());
  return static_cast<InterruptedTransactionAction>(*index);
}

platform::json::Json interrupted_report_to_json(const InterruptedTransactionReport& report) {
  using platform::json::Json;
  Json candidates = Json::array();
  for (const auto& c : report.candidates) {
    Json files = Json::array();
    for (const auto& f : c.files) {
      Json o = Json::object();
      o["path"] = path_text(f.path);
      o["state"] = recovery_file_state_name(f.state);
      o["step"] = transaction_step_status_name(f.step);
      files.push_back(std::move(o));
    }
    Json temps = Json::array();
    for (const auto& t : c.orphaned_temp_files) temps.push_back(path_text(t));
    Json o = Json::object();
    o["transaction_id"] = lib::format_uuid(c.transaction_id);
    o["snapshot_id"] = lib::format_uuid(c.snapshot_id);
    o["created_at"] = lib::format_rfc3339_z(c.created_at);
    o["updated_at"] = lib::format_rfc3339_z(c.updated_at);
    o["status"] = transaction_status_name(c.status);
    o["kind"] = interrupted_kind_name(c.kind);
    o["files"] = std::move(files);
    o["orphaned_temp_files"] = std::move(temps);
    candidates.push_back(std::move(o));
  }
  Json unreadable = Json::array();
  for (const auto& u : report.unreadable) unreadable.push_back({{"transaction_id", lib::format_uuid(u.transaction_id)}, {"reason", u.reason}});
  Json damaged = Json::array();
  for (const auto& d : report.damaged_journals) damaged.push_back({{"path", path_text(d.path)}, {"error", d.error}});
  Json j = Json::object();
  j["candidates"] = std::move(candidates);
  j["unreadable"] = std::move(unreadable);
  j["damaged_journals"] = std::move(damaged);
  return j;
}

commands::Outcome scan_interrupted_transactions_cmd(const commands::Args&) {
  auto journal = lib::journal_dir();
  if (!journal) return commands::fail(journal.error());
  auto home = lib::user_home_dir();
  if (!home) return commands::fail(home.error());
  // Held until the scan is done, so the journals and files are not read while another holder of
  // the lock is changing them. If the lock was entered again, the sweep is skipped but the scan
  // still runs. The sweep comes first, so the report does not list temporaries it has just
  // removed.
  auto lock = acquire_transaction_lock(*journal);
  if (!lock) return commands::fail(lock.error());
  auto snapshots = lib::snapshots_dir();
  if (!snapshots) return commands::fail(snapshots.error());
  // Holding the lock itself (not re-entrantly), no transaction of any window is writing.
  if (lock->owner()) remove_leftovers(*journal);
  return commands::from_result(scan_interrupted_transactions(*journal, *home, *snapshots),
                                    interrupted_report_to_json);
}

// All arguments and folders are checked before the resolve takes the lock, so a bad request fails
// without touching a journal.
commands::Outcome resolve_interrupted_transaction_cmd(const commands::Args& args) {
  const std::string id_text = args.text("transactionId");
  auto action = read_resolve_action(args.structured("action"));
  if (!action) return commands::fail(platform::json::to_app_error(action.error()));
  auto id = lib::parse_uuid(id_text);
  if (!id) return commands::fail(lib::AppError::invalid_input("not a transaction id"));
  auto home = lib::user_home_dir();
  if (!home) return commands::fail(home.error());
  auto journal = lib::journal_dir();
  if (!journal) return commands::fail(journal.error());
  auto snapshots = lib::snapshots_dir();
  if (!snapshots) return commands::fail(snapshots.error());
  return commands::from_result(
      resolve_interrupted_transaction(*id, *action, *journal, *snapshots, *home),
      [](ResolveOutcome o) { return platform::json::Json(resolve_outcome_name(o)); });
}

// The path text is passed on unchecked here; quarantine_damaged_journal accepts it only if its own
// scan lists that file.
commands::Outcome quarantine_damaged_journal_cmd(const commands::Args& args) {
  auto journal = lib::journal_dir();
  if (!journal) return commands::fail(journal.error());
  return commands::from_result(quarantine_damaged_journal(args.text("path"), *journal),
                                    [](const fs::path& p) { return platform::json::Json(lib::path_to_lossy_text(p)); });
}

}  // namespace zarnwick::backup
