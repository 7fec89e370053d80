#pragma once
// The draft lock: every writer of the draft holds it while it reads, changes and stores the
// draft, so that no two edits interleave, neither between threads of this process nor between
// two running copies of the program.
//
// It is an in-process mutex plus an exclusive flock on "drafts/.draft.lock" in the data
// folder, re-entrant within one thread: only the outermost acquisition on a thread takes the
// mutex and the file; nested ones only count. It never fails and has no time-out; when the
// lock file cannot be used the mutex alone serialises.
//
//   {
//     auto guard = design::store::acquire_draft_lock();
//     ... load, change, save ...
//   }  // released here, on every path out
//
// Lock order: the draft lock is the outermost lock of a draft edit; never wait for the
// transaction lock while holding it.
#include <mutex>

namespace zarnwick::design::store {

// The held lock. Move-only; released by release_draft_lock or, failing that, by its
// destructor. Release it on the thread that acquired it.
class DraftLockGuard {
 public:
  DraftLockGuard() = default;
  DraftLockGuard(DraftLockGuard&& other) noexcept;
  DraftLockGuard& operator=(DraftLockGuard&& other) noexcept;
  DraftLockGuard(const DraftLockGuard&) = delete;
  DraftLockGuard& operator=(const DraftLockGuard&) = delete;
  ~DraftLockGuard();

  // Whether this guard is the outermost one (holds the mutex), and whether it holds the file.
  bool holds_mutex() const { return mutex_.owns_lock(); }
  bool holds_file() const { return fd_ >= 0; }

 private:
  friend DraftLockGuard acquire_draft_lock();
  friend void release_draft_lock(DraftLockGuard guard);
  void release();

  bool active_ = false;  // counted on its thread and not yet released
  std::unique_lock<std::mutex> mutex_;
  int fd_ = -1;
};

// Blocks until the lock is this thread's; never fails.
DraftLockGuard acquire_draft_lock();
// Gives the lock back (the file lock first, then the mutex); never fails.
void release_draft_lock(DraftLockGuard guard);

}  // namespace zarnwick::design::store
