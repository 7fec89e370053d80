#pragma once
// The transaction journal: journal/<id>.json, written before the first file of a change is
// touched and after every step, so an interrupted change can be recognised and resolved.
// Every store is checked against the stored version: immutable fields stay, and statuses
// only move along the allowed transitions.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"
#include "lib/rfc3339.hpp"
#include "lib/uuid.hpp"
#include "persistence/document.hpp"

namespace zarnwick::persistence {

enum class TransactionStatus { prepared, applying, committed, rollback_required, rolled_back, abandoned };
enum class TransactionStepStatus { pending, applying, applied, rolled_back };

// A link met on the way to a step's path, where it was met (earlier links resolved) and its
// target as it read then.
struct RouteLink {
  std::filesystem::path link;
  std::filesystem::path target;
  bool operator==(const RouteLink&) const = default;
};

struct TransactionStep {
  std::filesystem::path path;
  std::string expected_before_fingerprint;
  std::string desired_fingerprint;
  TransactionStepStatus status = TransactionStepStatus::pending;
  // For a path outside the home folder: the user's own link inside it that leads there, so the
  // recovery can confirm the path (absent in journals that need none and in older ones).
  std::optional<std::filesystem::path> via;
  // Every link on the way from `via` (or from the path itself) to the path, in the order the
  // system follows them; the recovery takes a path outside the home folder only while its way
  // there is still the same. Absent in journals of older versions.
  std::optional<std::vector<RouteLink>> route;
  // The folders this step's write creates (absent when the change began), outermost first: a
  // rollback removes them again when they are empty.
  std::vector<std::filesystem::path> created_folders;
};

struct TransactionJournal {
  StoredDocumentHeader header{1, StoredDocumentKind::transaction_journal};
  lib::Uuid id;
  lib::Uuid snapshot_id;
  lib::Timestamp created_at{};
  lib::Timestamp updated_at{};
  TransactionStatus status = TransactionStatus::prepared;
  std::vector<TransactionStep> steps;
};

struct UnreadableJournal {
  std::filesystem::path path;
  std::string reason;  // English display text of the error
};

struct JournalScan {
  std::vector<TransactionJournal> journals;  // unfinished, oldest created_at first
  std::vector<UnreadableJournal> unreadable;  // sorted by path
};

// Lower-case names as stored ("rollback_required") and as messages name them ("RollbackRequired").
std::string_view transaction_status_name(TransactionStatus status);
std::string_view transaction_status_display(TransactionStatus status);
std::string_view transaction_step_status_name(TransactionStepStatus status);
// committed, rolled_back and abandoned.
bool is_finished(TransactionStatus status);
// applying or applied.
bool is_begun(TransactionStepStatus status);

// A new prepared journal (fresh id, now) checked before it is returned.
lib::Result<TransactionJournal> new_transaction_journal(const lib::Uuid& snapshot_id,
                                                        std::vector<TransactionStep> steps);
// Header, no duplicate path bytes, well-formed fingerprints, step statuses fitting the status.
lib::Result<void> validate_transaction_journal(const TransactionJournal& journal);
std::filesystem::path journal_file_path(const std::filesystem::path& journal_folder, const lib::Uuid& id);

lib::Result<std::string> serialize_transaction_journal(const TransactionJournal& journal);
lib::Result<TransactionJournal> parse_transaction_journal(std::string_view text);
// Reads (256 MiB cap) and parses; does not validate.
lib::Result<TransactionJournal> load_transaction_journal(const std::filesystem::path& path);
// Validates, then creates the file (never replacing one) or replaces it after checking the
// stored version's immutable fields and the allowed transitions:
//   prepared -> applying | rollback_required | abandoned
//   applying -> committed | rollback_required | abandoned
//   rollback_required -> rolled_back | abandoned        (finished statuses never change)
//   step: pending -> applying -> applied | rolled_back, applied -> rolled_back
// A refused store leaves the file as it was.
lib::Result<void> save_transaction_journal(const TransactionJournal& journal,
                                           const std::filesystem::path& journal_folder);

// In-memory transitions; each stamps updated_at when it succeeds.
lib::Result<void> begin_applying(TransactionJournal& journal);
lib::Result<void> mark_step_applying(TransactionJournal& journal, const std::filesystem::path& path);
lib::Result<void> mark_step_applied(TransactionJournal& journal, const std::filesystem::path& path);
lib::Result<void> commit_journal(TransactionJournal& journal);
lib::Result<void> require_rollback(TransactionJournal& journal);
lib::Result<void> mark_step_rolled_back(TransactionJournal& journal, const std::filesystem::path& path);
lib::Result<void> finish_rollback(TransactionJournal& journal);

lib::Result<void> expect_transaction_status(const TransactionJournal& journal, TransactionStatus expected);
// The first step whose path equals `path` component by component.
lib::Result<TransactionStep*> find_transaction_step(TransactionJournal& journal, const std::filesystem::path& path);

// Unfinished journals and unreadable *.json files of the folder (a missing folder: empty).
// Journals of transactions running in this process are included; callers filter them.
lib::Result<JournalScan> scan_transaction_journals(const std::filesystem::path& journal_folder);
// Keeps the 50 newest finished journals (by updated_at) and deletes the rest; unreadable or
// unfinished files are never deleted. Returns the number deleted.
lib::Result<std::size_t> prune_finished_journals(const std::filesystem::path& journal_folder);

}  // namespace zarnwick::persistence
