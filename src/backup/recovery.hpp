#pragma once
// Changes a crash left behind: found, classified by what their files hold now, and resolved as
// the user chooses (roll back, keep as committed, close as they are). Journal files that cannot
// be read are moved aside into the quarantine folder.
#include <filesystem>
#include <string>
#include <vector>

#include "lib/app_error.hpp"
#include "commands/handler.hpp"
#include "lib/rfc3339.hpp"
#include "lib/uuid.hpp"
#include "persistence/journal.hpp"
#include "persistence/snapshot.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::backup {

enum class InterruptedTransactionKind { complete, unconfirmed, partial, nothing_written, rollback_interrupted, diverged };
enum class RecoveryFileState { desired_content, snapshot_content, diverged };
enum class InterruptedTransactionAction { rollback, finalize, abandon };
enum class ResolveOutcome { rolled_back, finalized, abandoned };

std::string_view interrupted_kind_name(InterruptedTransactionKind kind);
std::string_view recovery_file_state_name(RecoveryFileState state);
std::string_view resolve_outcome_name(ResolveOutcome outcome);

struct InterruptedFileState {
  std::filesystem::path path;
  RecoveryFileState state = RecoveryFileState::diverged;
  persistence::TransactionStepStatus step = persistence::TransactionStepStatus::pending;
};

struct InterruptedTransactionCandidate {
  lib::Uuid transaction_id;
  lib::Uuid snapshot_id;
  lib::Timestamp created_at{};
  lib::Timestamp updated_at{};
  persistence::TransactionStatus status = persistence::TransactionStatus::prepared;
  InterruptedTransactionKind kind = InterruptedTransactionKind::partial;
  std::vector<InterruptedFileState> files;
  std::vector<std::filesystem::path> orphaned_temp_files;
};

struct UnreadableTransaction {
  lib::Uuid transaction_id;
  std::string reason;
};

struct DamagedJournal {
  std::filesystem::path path;
  std::string error;
};

struct InterruptedTransactionReport {
  std::vector<InterruptedTransactionCandidate> candidates;  // newest first
  std::vector<UnreadableTransaction> unreadable;            // by id
  std::vector<DamagedJournal> damaged_journals;              // by path
};

// Journals of transactions running in this process are left out.
lib::Result<InterruptedTransactionReport> scan_interrupted_transactions(const std::filesystem::path& journal_folder,
                                                                        const std::filesystem::path& home_folder,
                                                                        const std::filesystem::path& snapshots_folder);
lib::Result<InterruptedTransactionCandidate> classify_interrupted_transaction(
    const persistence::TransactionJournal& journal, const std::filesystem::path& snapshots_folder);
lib::Result<std::vector<InterruptedFileState>> recovery_file_states(const persistence::TransactionJournal& journal,
                                                                    const persistence::Snapshot& safety_snapshot);
// Clean absolute paths whose nearest existing ancestor lies (links resolved) inside the home
// folder, or whose recorded way there still holds (see step_paths.hpp).
lib::Result<void> check_step_paths(const std::vector<persistence::TransactionStep>& steps,
                                   const std::filesystem::path& home_folder);
// Removes the program's leftovers, whatever their age: its temporaries (files and links) in
// every folder it writes its own files into (data folder and the folders below it, cache,
// backup and export folders) and beside the paths of every finished journal, and its check and
// probe folders in TMPDIR; a temporary that a running writer holds stays. Only for a caller
// that holds the transaction lock itself (no transaction is running).
void remove_leftovers(const std::filesystem::path& journal_folder);
// ".zarnwick-tmp-*" regular files at least ten minutes old beside the steps' paths, sorted.
std::vector<std::filesystem::path> find_orphaned_temp_files(const std::vector<persistence::TransactionStep>& steps);

lib::Result<ResolveOutcome> resolve_interrupted_transaction(const lib::Uuid& transaction_id,
                                                            InterruptedTransactionAction action,
                                                            const std::filesystem::path& journal_folder,
                                                            const std::filesystem::path& snapshots_folder,
                                                            const std::filesystem::path& home_folder);
lib::Result<void> mark_abandoned(persistence::TransactionJournal& journal);
std::vector<std::filesystem::path> pending_step_paths(const std::vector<persistence::TransactionStep>& steps);
std::vector<std::filesystem::path> applying_step_paths(const std::vector<persistence::TransactionStep>& steps);

// Moves an unreadable journal file into journal/quarantine; returns its new path.
lib::Result<std::filesystem::path> quarantine_damaged_journal(const std::filesystem::path& path,
                                                              const std::filesystem::path& journal_folder);

// "rollback", "finalize" or "abandon" (or an object with that one member).
platform::json::Read<InterruptedTransactionAction> read_resolve_action(const platform::json::Json& value);

platform::json::Json interrupted_report_to_json(const InterruptedTransactionReport& report);

commands::Outcome scan_interrupted_transactions_cmd(const commands::Args& args);
commands::Outcome resolve_interrupted_transaction_cmd(const commands::Args& args);
commands::Outcome quarantine_damaged_journal_cmd(const commands::Args& args);

}  // namespace zarnwick::backup
