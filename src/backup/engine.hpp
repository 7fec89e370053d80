#pragma once
// The transaction engine: the one way the program changes the user's files.
//
// Every change follows one pattern: take the transaction lock (acquire_transaction_lock on
// journal_dir()), take a safety snapshot of every path about to change (write_snapshot), hand
// the target states and that snapshot to run_journaled_transaction (or a target snapshot to
// run_snapshot_transaction), let the lock go. The engine refuses while interrupted or unreadable
// journals exist, checks that nothing changed since the snapshot, stores the journal before the
// first file and after every step, verifies every file it writes, and on any failure returns
// every file it touched to its snapshot state. A crash leaves a journal from which
// roll_back_transaction (with the snapshot from load_snapshot_file) can undo the change later.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <variant>
#include <vector>

#include "lib/app_error.hpp"
#include "lib/uuid.hpp"
#include "persistence/journal.hpp"
#include "persistence/saved_state.hpp"
#include "persistence/snapshot.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::backup {

inline constexpr std::string_view kRestoreLogTarget = "zarnwick_lib::backup::restore";

struct Committed {
  bool operator==(const Committed&) const = default;
};
// Every file was written and verified, but the journal could not be stored as committed: it
// still says applying with every step applied and is offered for finalising later.
struct FilesRestoredJournalPersistenceFailed {
  lib::Uuid transaction_id;
  bool operator==(const FilesRestoredJournalPersistenceFailed&) const = default;
};
using RestoreOutcome = std::variant<Committed, FilesRestoredJournalPersistenceFailed>;

// {"kind":"committed"} or {"kind":"files_restored_journal_persistence_failed","transaction_id":"..."}
platform::json::Json restore_outcome_to_json(const RestoreOutcome& outcome);

// Brings every target path to its state, in the order given. Callers meet these conditions:
// every target path is in the safety snapshot, the paths are distinct, the target states are
// consistent, and the snapshot was taken of these paths under the transaction lock, which they
// still hold (the engine takes it again, re-entrantly).
//
// Failures: the lock's refusal; the snapshot's validation; interrupted_transaction while work is
// pending; validation_failed for a target absent from the snapshot, duplicate targets or
// "external change detected for {}" (nothing written, no journal); after a write has begun,
// apply_rolled_back (every begun file restored) or apply_rollback_failed (files may be mixed;
// the journal stays for recovery). A failure before any write returns the step's own error.
//
// Paths are recorded in normal form (no "." or ".." components); the same path given twice
// with the same state is written once. A target outside the home folder is recorded with the
// link that leads there: one of `links` (the user's links the caller followed), another
// target, or a link of the stored original state.
lib::Result<RestoreOutcome> run_journaled_transaction(const std::vector<persistence::SavedPath>& targets,
                                                      const persistence::Snapshot& safety_snapshot,
                                                      const std::filesystem::path& journal_folder,
                                                      const std::vector<std::filesystem::path>& links = {});

// Validates the target snapshot, then runs its files as the targets.
lib::Result<RestoreOutcome> run_snapshot_transaction(const persistence::Snapshot& target_snapshot,
                                                     const persistence::Snapshot& safety_snapshot,
                                                     const std::filesystem::path& journal_folder,
                                                     const std::vector<std::filesystem::path>& links = {});

// interrupted_transaction while an unfinished journal of no running transaction, or an
// unreadable journal file, exists.
lib::Result<void> ensure_no_pending_transactions(const std::filesystem::path& journal_folder);

// Returns every begun step (applying or applied) to its snapshot state and closes the journal
// as rolled_back; pending steps are never touched. Refuses before writing anything when a begun
// step's file is neither as the transaction wrote it nor as the snapshot holds it. `journal` is
// updated as stored. The caller holds the transaction lock.
lib::Result<void> roll_back_transaction(persistence::TransactionJournal& journal,
                                        const persistence::Snapshot& safety_snapshot,
                                        const std::filesystem::path& journal_folder);

// The first entry whose path equals `path` in normal form, component by component.
lib::Result<const persistence::SavedPath*> find_in_safety_snapshot(const std::vector<persistence::SavedPath>& files,
                                                                   const std::filesystem::path& path);

// Test seam: called with a step's index once its file is written, verified and its journal
// stored; an empty function removes it.
void set_step_written_observer(std::function<void(std::size_t)> observer);

}  // namespace zarnwick::backup
