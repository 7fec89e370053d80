#pragma once
// The transaction lock: at most one change of the user's files at a time, across the threads of
// this process (a mutex, waited for without time-out) and across running copies of the program
// (an exclusive flock on journal/transaction.lock, polled every 50 ms for about 10 s). Re-entrant
// on one thread: a nested acquisition touches neither the mutex nor the file.
//
// The registry lists the transactions this process is running right now, so that a scan of the
// journal folder can tell a change in progress from one a crash left behind.
#include <chrono>
#include <filesystem>

#include "lib/app_error.hpp"
#include "lib/uuid.hpp"

namespace zarnwick::persistence {

inline constexpr std::string_view kTransactionLockFile = "transaction.lock";

// Owner (holds the mutex and the open lock file) or re-entrant (holds nothing). Released when
// dropped, in the reverse order of acquisition on the acquiring thread.
class TransactionLockGuard {
 public:
  TransactionLockGuard(TransactionLockGuard&& other) noexcept;
  TransactionLockGuard& operator=(TransactionLockGuard&&) = delete;
  TransactionLockGuard(const TransactionLockGuard&) = delete;
  ~TransactionLockGuard();

  bool owner() const { return fd_ >= 0; }

 private:
  friend lib::Result<TransactionLockGuard> acquire_transaction_lock(const std::filesystem::path& journal_folder);
  explicit TransactionLockGuard(int fd) : fd_(fd) {}
  void release();

  int fd_ = -1;
  bool active_ = true;
};

// Pass journal_dir(). Refusals: validation_failed when another process held the lock for 10 s,
// io when the folder or the lock file (a symbolic link there is refused) cannot be made or opened.
lib::Result<TransactionLockGuard> acquire_transaction_lock(const std::filesystem::path& journal_folder);
// Releases one acquisition (the same as dropping the guard).
inline void release_transaction_lock(TransactionLockGuard guard) { (void)guard; }

void register_running_transaction(const lib::Uuid& id);
bool is_transaction_running(const lib::Uuid& id);
// Removes every occurrence.
void unregister_running_transaction(const lib::Uuid& id);

}  // namespace zarnwick::persistence
