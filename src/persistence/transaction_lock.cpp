/*
 * Serialises changes in two stages: a process-wide mutex decides between threads, then a
 * non-blocking flock, retried in a loop, decides between processes. The guard carries both out to
 * the caller, and a per-thread count lets nested calls on the holding thread skip both stages. Ids
 * of running transactions sit in a separate list under their own mutex, so a lookup does not wait
 * for a change to end.
 */
#include "persistence/transaction_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace zarnwick::persistence {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);
// Elapsed time is cut to whole seconds before the comparison: 9.9 s counts as 9 and polling goes
// on, 10.0 s counts as 10 and the lock is refused.
constexpr long kGiveUpAfterSeconds = 9;  // whole seconds elapsed beyond which a busy lock is refused

std::mutex& transaction_mutex() {
  static std::mutex m;
  return m;
}

thread_local unsigned reentry_count = 0;

std::mutex registry_mutex;
std::vector<lib::Uuid>& registry() {
  static std::vector<lib::Uuid> ids;
  return ids;
}

}  // namespace

TransactionLockGuard::TransactionLockGuard(TransactionLockGuard&& other) noexcept
    : fd_(other.fd_), active_(other.active_) {
  // The moved-from guard is disarmed; otherwise its destructor would lower the count for a lock
  // still held.
  other.fd_ = -1;
  other.active_ = false;
}

TransactionLockGuard::~TransactionLockGuard() { release(); }

void TransactionLockGuard::release() {
  if (!active_) return;
  active_ = false;
  // Count and mutex both belong to the calling thread, so a guard must end on the thread that
  // acquired it.
  if (reentry_count > 0) --reentry_count;
  if (fd_ >= 0) {
    transaction_mutex().unlock();
    ::close(fd_);  // drops the flock; the file itself stays
    fd_ = -1;
  }
}

lib::Result<TransactionLockGuard> acquire_transaction_lock(const std::filesystem::path& journal_folder) {
  if (reentry_count > 0) {
    ++reentry_count;
    return TransactionLockGuard(-1);
  }
  // Each failure return below unlocks the mutex through this object; only success hands that duty
  // to the guard.
  std::unique_lock held(transaction_mutex());
  std::error_code ec;
  std::filesystem::create_directories(journal_folder, ec);
  if (ec) return lib::Unexpected(lib::AppError::from_error_code(ec));
  const auto file = journal_folder / kTransactionLockFile;
  // O_CLOEXEC: a child started while the lock is held must not keep it after we let go.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return lib::Unexpected(lib::AppError::from_errno(errno));
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    // Saved at once, since close() may overwrite errno.
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK) {
      ::close(fd);
      return lib::Unexpected(lib::AppError::from_errno(err));
    }
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    if (waited.count() > kGiveUpAfterSeconds) {
      ::close(fd);
      return lib::Unexpected(lib::AppError::validation_failed(
          "Another Zarnwick window is changing files right now. Wait until it is finished and try again."));
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  held.release();  // the guard unlocks the mutex
  ++reentry_count;
  return TransactionLockGuard(fd);
}

void register_running_transaction(const lib::Uuid& id) {
  std::lock_guard g(registry_mutex);
  registry().push_back(id);
}

bool is_transaction_running(const lib::Uuid& id) {
  std::lock_guard g(registry_mutex);
  const auto& ids = registry();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void unregister_running_transaction(const lib::Uuid& id) {
  std::lock_guard g(registry_mutex);
  std::erase(registry(), id);
}

}  // namespace zarnwick::persistence
