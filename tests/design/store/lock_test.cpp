// The draft lock: re-entrant on one thread, exclusive between threads and between processes.
#include "design/store/lock.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::design::store {
namespace {

namespace fs = std::filesystem;

// Records the order in which things happened.
class Events {
 public:
  void add(std::string e) {
    std::lock_guard lock(mu_);
    list_.push_back(std::move(e));
  }
  std::vector<std::string> list() {
    std::lock_guard lock(mu_);
    return list_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> list_;
};

// Whether another process could take the file lock right now.
bool file_lock_free(const fs::path& lock_file) {
  // With -n, flock exits non-zero at once instead of waiting, so a held lock reads as false. The
  // probe is a separate process that opens the file itself, so it conflicts even with a lock held
  // by this test process.
  const std::string cmd = "flock -n -x '" + lock_file.string() + "' true";
  return std::system(cmd.c_str()) == 0;
}

class DraftLock : public ::testing::Test {
 protected:
  fs::path lock_file() const { return home_.data() / "zarnwick" / "drafts" / ".draft.lock"; }
  test::TempHome home_;
};

TEST_F(DraftLock, FirstAcquisitionCreatesTheEmptyLockFile) {
  ASSERT_FALSE(fs::exists(lock_file().parent_path()));
  {
    auto guard = acquire_draft_lock();
    EXPECT_TRUE(guard.holds_mutex());
    EXPECT_TRUE(guard.holds_file());
    // Probed inside the braces because the guard gives the lock back at the closing brace; the
    // same probe must then succeed, although the file stays on disk.
    EXPECT_FALSE(file_lock_free(lock_file()));
  }
  EXPECT_TRUE(fs::is_regular_file(lock_file()));
  EXPECT_EQ(fs::file_size(lock_file()), 0u);
  EXPECT_TRUE(file_lock_free(lock_file()));
}

TEST_F(DraftLock, NestedAcquisitionReturnsAtOnceAndOnlyTheOuterReleases) {
  Events events;
  auto outer = acquire_draft_lock();
  auto inner = acquire_draft_lock();  // would deadlock if it took the mutex again
  EXPECT_FALSE(inner.holds_mutex());
  EXPECT_FALSE(inner.holds_file());
  std::thread other([&] {
    auto guard = acquire_draft_lock();
    events.add("other acquired");
  });
  release_draft_lock(std::move(inner));
  EXPECT_FALSE(file_lock_free(lock_file())) << "the inner release gives nothing back";
  // Gives the other thread 100 ms to get in too early. Had the inner release freed the mutex,
  // "other acquired" would come first in the list.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Recorded before the release, since afterwards the other thread may add its own event first.
  events.add("outer released");
  release_draft_lock(std::move(outer));
  other.join();
  EXPECT_EQ(events.list(), (std::vector<std::string>{"outer released", "other acquired"}));
  // The count is back at zero: a new acquisition is outermost again.
  auto again = acquire_draft_lock();
  EXPECT_TRUE(again.holds_mutex());
}

TEST_F(DraftLock, ASecondThreadWaits) {
  Events events;
  std::atomic<bool> holding = false;
  std::thread first([&] {
    auto guard = acquire_draft_lock();
    // Set only once the lock is held. The main thread spins on it, so it cannot win the lock first
    // and reverse the expected order.
    holding = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    events.add("first releases");
  });
  while (!holding) std::this_thread::yield();
  {
    auto guard = acquire_draft_lock();
    events.add("second acquired");
  }
  first.join();
  EXPECT_EQ(events.list(), (std::vector<std::string>{"first releases", "second acquired"}));
}

TEST_F(DraftLock, AnotherProcessHoldingTheFileMakesItWait) {
  fs::create_directories(lock_file().parent_path());
  int to_child[2], from_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(from_child), 0);
  const pid_t pid = ::fork();
  // The child has to close its copy of to_child[1], or cat would never see its input end.
  if (pid == 0) {
    ::dup2(to_child[0], 0);
    ::dup2(from_child[1], 1);
    ::close(to_child[1]);
    ::close(from_child[0]);
    // util-linux flock holds the lock while the shell waits for its input to end.
    ::execlp("flock", "flock", "-x", lock_file().c_str(), "sh", "-c", "echo held; cat >/dev/null",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  // The shell prints only after flock has the lock, so this blocking read proves that the other
  // process holds it. The five bytes carry no terminator, hence the explicit length below.
  char buf[5] = {};
  ASSERT_EQ(::read(from_child[0], buf, 5), 5);
  ASSERT_EQ(std::string(buf, 5), "held\n");

  Events events;
  std::thread waiter([&] {
    auto guard = acquire_draft_lock();
    EXPECT_TRUE(guard.holds_file());
    events.add("acquired");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Added before the close: that ends cat's input, the shell exits and flock drops the lock, after
  // which the waiter may add its event at any time.
  events.add("other process lets go");
  ::close(to_child[1]);
  waiter.join();
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(from_child[0]);
  EXPECT_EQ(events.list(), (std::vector<std::string>{"other process lets go", "acquired"}));
}

TEST_F(DraftLock, UnusableLockFileLeavesTheMutexAloneAndLogsNothing) {
  fs::create_directories(lock_file());  // a folder in its place
  test::LogCapture log(home_.root() / "log.txt");
  {
    auto guard = acquire_draft_lock();
    EXPECT_TRUE(guard.holds_mutex());
    // A directory at the lock path costs the guard only its file half; threads of this process
    // still exclude each other.
    EXPECT_FALSE(guard.holds_file());
  }
  EXPECT_EQ(log.text(), "");
  EXPECT_TRUE(fs::is_directory(lock_file()));
}

}  // namespace
}  // namespace zarnwick::design::store
