/*
 * Checks the lock that lets one transaction at a time change files, and the register of running
 * transactions. Contention is made with threads inside the process and with the flock program
 * outside it, and whether the lock is held is asked through another process. The guard's lifetime
 * is the hold, so the inner blocks in these tests decide when it is let go. Several tests wait on
 * real time, and children started here must be killed and reaped.
 */
#include "persistence/transaction_lock.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace zarnwick::persistence {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A process group of its own, so a kill of the group ends what the program started too.
pid_t spawn(std::vector<std::string> argv) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    // The pointers lead into argv's own strings, which stay alive in the child until exec replaces
    // it. The null at the end is what execvp needs to find the end of the list.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  // The parent gets the pid and must reap the child with waitpid; after a failed fork it is -1.
  return pid;
}

// Gives the exit code, or -1 when a signal ended the program. A program that could not be started
// shows as 127.
int run(std::vector<std::string> argv) {
  const pid_t pid = spawn(std::move(argv));
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Asks from a separate process, because the lock is reentrant here and a second acquire on the
// same thread would succeed. With -n flock fails at once instead of waiting, and a lock it does
// get is dropped when `true` ends.
bool held_elsewhere(const fs::path& lock) { return run({"flock", "-n", lock.string(), "true"}) != 0; }

class TransactionLock : public testing::Test {
 protected:
  // The negative pid addresses the whole group, so the sleep started by flock ends too.
  void TearDown() override {
    if (holder > 0) {
      ::kill(-holder, SIGKILL);
      ::waitpid(holder, nullptr, 0);
    }
  }
  // util-linux flock holding the lock file for `seconds`; only flock itself holds it ("-o"), so
  // killing flock lets go at once.
  void hold_from_other_process(int seconds) {
    // flock creates a missing lock file but not the directories above it.
    fs::create_directories(folder);
    holder = spawn({"flock", "-o", (folder / "transaction.lock").string(), "sleep", std::to_string(seconds)});
    // spawn returns before flock has the lock, so this polls for it: 6000 rounds of 10 ms allow at
    // least a minute on a slow machine.
    for (int i = 0; i < 6000 && !held_elsewhere(folder / "transaction.lock"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(held_elsewhere(folder / "transaction.lock"));
  }

  test::TempHome home;
  fs::path folder = home.data() / "zarnwick/journal";
  pid_t holder = -1;
};

TEST_F(TransactionLock, ReentrantOnOneThreadAndCreatesAnEmptyLockFile) {
  {
    auto outer = acquire_transaction_lock(folder);
    ASSERT_TRUE(outer) << lib::describe_app_error(outer.error());
    EXPECT_TRUE(outer->owner());
    EXPECT_EQ(fs::file_size(folder / "transaction.lock"), 0u);
    EXPECT_EQ(fs::status(folder / "transaction.lock").permissions(), fs::perms(0600));
    EXPECT_TRUE(held_elsewhere(folder / "transaction.lock"));
    {
      auto inner = acquire_transaction_lock(folder);
      ASSERT_TRUE(inner);
      // A nested guard succeeds but is not the owner, so its end must leave the file lock in
      // place.
      EXPECT_FALSE(inner->owner());
    }
    EXPECT_TRUE(held_elsewhere(folder / "transaction.lock")) << "the inner release keeps the lock";
  }
  EXPECT_FALSE(held_elsewhere(folder / "transaction.lock"));
  EXPECT_TRUE(fs::exists(folder / "transaction.lock")) << "never deleted";
}

TEST_F(TransactionLock, SecondThreadWaitsForTheFirst) {
  auto first = acquire_transaction_lock(folder);
  ASSERT_TRUE(first);
  std::atomic<bool> got{false};
  std::optional<lib::AppError> failure;
  std::thread second([&] {
    auto g = acquire_transaction_lock(folder);
    if (!g) failure = g.error();
    got = true;
  });
  // Long enough for a thread that does not wait to set the flag. The flag is atomic because both
  // threads use it at the same time.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(got) << "waits while the first thread holds it";
  { auto release = std::move(*first); }
  // The move above gave the guard to an object that died at once, which frees the second thread.
  // Join before reading failure, which is a plain object written by that thread.
  second.join();
  EXPECT_TRUE(got);
  EXPECT_FALSE(failure.has_value());
}

TEST_F(TransactionLock, ChildStartedUnderTheLockDoesNotKeepIt) {
  pid_t child = -1;
  {
    auto g = acquire_transaction_lock(folder);
    ASSERT_TRUE(g);
    child = spawn({"sleep", "5"});
    // Until its exec the forked child still shares the descriptor; wait for the program to run.
    const fs::path comm = "/proc/" + std::to_string(child) + "/comm";
    // Allows at least 60 seconds, 12000 rounds of 5 ms, for the exec.
    for (int i = 0; i < 12000 && test::read_file(comm) != "sleep\n"; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(test::read_file(comm), "sleep\n");
  }
  // The guard is gone while the child still runs. An flock lasts as long as a descriptor of the
  // same open file does, so the lock's descriptor must not survive exec.
  EXPECT_FALSE(held_elsewhere(folder / "transaction.lock"));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST_F(TransactionLock, OtherProcessHoldingTenSecondsIsRefused) {
  // Holds far longer than the ten seconds the acquire waits, so the refusal cannot be mistaken for
  // a lock that came free.
  hold_from_other_process(60);
  const auto start = Clock::now();
  auto g = acquire_transaction_lock(folder);
  const auto waited = Clock::now() - start;
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_EQ(g.error().text(), "Another Zarnwick window is changing files right now. Wait until it is finished and try again.");
  EXPECT_GE(waited, std::chrono::seconds(10));
  // Nothing is kept after a refusal: this thread can take the lock once the other lets go.
  ::kill(-holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  // Already reaped; without this TearDown would signal a process group number that may belong to
  // another program by then.
  holder = -1;
  EXPECT_TRUE(acquire_transaction_lock(folder));
}

TEST_F(TransactionLock, OtherProcessLettingGoAfterThreeSeconds) {
  hold_from_other_process(3);
  const auto start = Clock::now();
  auto g = acquire_transaction_lock(folder);
  ASSERT_TRUE(g) << lib::describe_app_error(g.error());
  // The three seconds began before the clock was read, as the helper first waits until the hold is
  // seen. Half a second is allowed for that.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(2500));
}

TEST_F(TransactionLock, SymlinkedLockFileIsAnIoError) {
  fs::create_directories(folder);
  home.write("elsewhere", "");
  fs::create_symlink(home.home() / "elsewhere", folder / "transaction.lock");
  // The second try shows that a failed open leaves no half-taken state behind that would let the
  // same thread in as a nested holder.
  for (int i = 0; i < 2; ++i) {
    auto g = acquire_transaction_lock(folder);
    ASSERT_FALSE(g);
    EXPECT_EQ(g.error().kind(), lib::AppErrorKind::Io);
  }
}

TEST(RunningTransactions, RegisterTwiceUnregisterOnce) {
  const auto id = lib::new_uuid_v4();
  const auto other = lib::new_uuid_v4();
  register_running_transaction(id);
  register_running_transaction(other);
  // Registering is not counted: after two registrations of one id a single removal clears it, and
  // the other id stays.
  register_running_transaction(id);
  EXPECT_TRUE(is_transaction_running(id));
  unregister_running_transaction(id);
  EXPECT_FALSE(is_transaction_running(id));
  EXPECT_TRUE(is_transaction_running(other));
  unregister_running_transaction(other);
}

}  // namespace
}  // namespace zarnwick::persistence
