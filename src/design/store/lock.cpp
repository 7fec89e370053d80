#include "design/store/lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "design/store/store.hpp"
#include "lib/app_error.hpp"
#include "lib/paths.hpp"
#include "logging/logging.hpp"

namespace zarnwick::design::store {
namespace {

std::mutex& draft_mutex() {
  static std::mutex mutex;
  return mutex;
}

// How many guards this thread holds; only the first takes the mutex and the file.
thread_local unsigned reentry_count = 0;

// The descriptor of the locked lock file, or -1 when the file lock cannot be had.
int lock_file() {
  auto data = lib::app_data_dir();
  if (!data) return -1;
  const std::filesystem::path drafts = *data / "drafts";
  std::error_code ignored;
  std::filesystem::create_directories(drafts, ignored);
  const std::filesystem::path path = drafts / ".draft.lock";
  // Not truncated: the file never holds data. Non-blocking open, so a FIFO put there cannot
  // hang the program before flock is even reached.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  int rc = 0;
  do {
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ZW_LOG_WARN(kLogTarget, "Could not acquire cross-process draft lock at {}: {}", path.string(),
                lib::AppError::from_errno(err).text());
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

DraftLockGuard::DraftLockGuard(DraftLockGuard&& other) noexcept
    : active_(other.active_), mutex_(std::move(other.mutex_)), fd_(other.fd_) {
  other.active_ = false;
  other.fd_ = -1;
}

DraftLockGuard& DraftLockGuard::operator=(DraftLockGuard&& other) noexcept {
  if (this != &other) {
    release();
    active_ = other.active_;
    mutex_ = std::move(other.mutex_);
    fd_ = other.fd_;
    other.active_ = false;
    other.fd_ = -1;
  }
  return *this;
}

DraftLockGuard::~DraftLockGuard() { release(); }

void DraftLockGuard::release() {
  if (!active_) return;
  active_ = false;
  if (reentry_count > 0) --reentry_count;
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
  if (mutex_.owns_lock()) mutex_.unlock();
}

DraftLockGuard acquire_draft_lock() {
  DraftLockGuard guard;
  guard.active_ = true;
  if (reentry_count > 0) {
    ++reentry_count;
    return guard;
  }
  guard.mutex_ = std::unique_lock<std::mutex>(draft_mutex());
  guard.fd_ = lock_file();
  ++reentry_count;
  return guard;
}

void release_draft_lock(DraftLockGuard guard) { guard.release(); }

}  // namespace zarnwick::design::store
