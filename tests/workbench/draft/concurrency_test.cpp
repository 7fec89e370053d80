// Edit sequences of several processes and threads never lose an update, and a save killed at
// any moment leaves each draft file holding one whole version.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "design/store/draft.hpp"
#include "lib/files.hpp"
#include "support/crash_child.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::workbench::draft {
namespace {

namespace fs = std::filesystem;

// Forks and replaces the child with the ZW_DRAFT_CHILD program, without waiting, so several
// children can run at once. The parent gets the pid, or -1 when the fork fails; a child whose exec
// fails ends with status 127, which a caller sees through wait_exit.
pid_t spawn(std::vector<std::string> args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // These pointers refer to the strings in args, so args must stay alive and unchanged until
    // execv. The null at the end marks the end of the list for execv.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ZW_DRAFT_CHILD));
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(ZW_DRAFT_CHILD, argv.data());
    ::_exit(127);
  }
  return pid;
}

// Blocks until the child ends and folds both kinds of ending into one number: a normal exit gives
// its own code, a death by signal gives 128 plus the signal, so SIGKILL (9) reads as 137.
int wait_exit(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(DraftEditSequence, TwoProcessesWithTwoThreadsEachLoseNoUpdate) {
  test::TempHome home;
  auto start = design::document::new_empty_design("shared", "Shared");
  start.extra[std::string(design::store::kTargetTerminalKey)] = "kitty";
  ASSERT_TRUE(design::store::save_draft(start));

  // Both children are started before either is waited for, so that their edits can overlap.
  // Waiting for the first one here would turn the test into two runs in sequence.
  const pid_t first = spawn({"append", "p1", "2", "200"});
  const pid_t second = spawn({"append", "p2", "2", "200"});
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_EQ(wait_exit(first), 0);
  EXPECT_EQ(wait_exit(second), 0);

  auto current = design::store::current_draft();
  ASSERT_TRUE(current && *current);
  const auto& list = (*current)->extra.at("test_entries");
  ASSERT_TRUE(list.is_array());
  // The list must hold 2 processes x 2 threads x 200 edits = 800 entries. Its size alone would
  // miss an entry stored twice in place of a lost one; the set drops duplicates and so exposes
  // that.
  std::set<std::string> entries;
  for (const auto& e : list) entries.insert(e.get<std::string>());
  EXPECT_EQ(list.size(), 800u);
  EXPECT_EQ(entries.size(), 800u);
  const fs::path data = home.data() / "zarnwick";
  EXPECT_EQ(test::read_file(data / "autosave_draft.json"), test::read_file(data / "drafts" / "kitty.json"));
}

// The stored text of the child's draft "a" or "b".
std::string version(char which) {
  auto d = design::document::new_empty_design(std::string(1, which), std::string("Version ") + which);
  // The long run of one letter differs between the two versions at every position, so a file mixed
  // from both equals neither stored text.
  d.description = std::string(200'000, which);
  d.extra[std::string(design::store::kTargetTerminalKey)] = "kitty";
  std::string text;
  EXPECT_TRUE(design::document::write_design_json(d, text));
  return text;
}

TEST(DraftSaveCrash, KilledSaverLeavesWholeVersions) {
  test::TempHome home;
  const fs::path data = home.data() / "zarnwick";
  const fs::path files[] = {data / "autosave_draft.json", data / "drafts" / "kitty.json"};
  const std::set<std::string> whole = {version('a'), version('b')};

  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 20000);
  const int rounds = 200;
  // The home is kept across rounds, so each saver starts from whatever the previous kill left
  // behind. Both files must be readable even after round 0, which means a kill may only come once
  // a first version of each is in place.
  for (int round = 0; round < rounds; ++round) {
    int ready = -1;
    const pid_t saver = test::start_reporting_child(ZW_DRAFT_CHILD, {"alternate"}, ready);
    ASSERT_GT(saver, 0);
    ASSERT_TRUE(test::kill_when_under_way(saver, ready, std::chrono::microseconds(delay_us(rng))))
        << "round " << round;
    for (const fs::path& f : files) {
      auto bytes = lib::read_file_capped(f, 1 << 24);
      ASSERT_TRUE(bytes) << f << " round " << round;
      ASSERT_TRUE(whole.count(*bytes)) << f << " holds a partial or mixed version after round " << round;
    }
  }
}

// A save killed at each of its durable steps in turn (every write, flush and rename): each file
// is wholly old or wholly new, and the save that runs through leaves both new.
TEST(DraftSaveCrash, KilledAtEachDurableStep) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  test::TempHome home;
  const fs::path data = home.data() / "zarnwick";
  const fs::path files[] = {data / "autosave_draft.json", data / "drafts" / "kitty.json"};
  const std::string old_text = version('a'), new_text = version('b');
  int kills = 0;
  for (std::string syscall : {"write", "fsync", "fdatasync", "rename", "renameat", "renameat2", "mkdir"}) {
    // Runs the save again with the kill moved on to the n-th call of this kind, until a run has
    // fewer than n such calls and finishes.
    for (int n = 1; n < 100; ++n) {
      // Puts version a back in both files before each kill. Without this, a file already renamed
      // to b in the previous run would hide what the next kill does.
      ASSERT_EQ(wait_exit(spawn({"once", "a"})), 0);
      // LeakSanitizer cannot run under ptrace.
      const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=" + syscall +
                              " -e inject=" + syscall + ":signal=KILL:when=" + std::to_string(n) + " " ZW_DRAFT_CHILD
                              " once b >/dev/null 2>&1";
      const int status = std::system(cmd.c_str());
      for (const fs::path& f : files) {
        auto bytes = lib::read_file_capped(f, 1 << 24);
        ASSERT_TRUE(bytes) << f << " after " << syscall << " #" << n;
        ASSERT_TRUE(*bytes == old_text || *bytes == new_text) << f << " after " << syscall << " #" << n;
      }
      if (status == 0) {  // the save ran through: nothing left to kill for this call
        for (const fs::path& f : files) EXPECT_EQ(test::read_file(f), new_text);
        break;
      }
      ++kills;
    }
  }
  EXPECT_GE(kills, 8) << "two files, each at least written, flushed, renamed and its folder flushed";
  // If no run ever ended with status 0, the loops would count 7 calls x 99 tries = 693 kills, so
  // this upper bound catches a setup in which the save never completes.
  EXPECT_LT(kills, 60) << "the kills did not end the saver";
  std::cout << "[ info ] save killed at " << kills << " durable steps\n";
}

}  // namespace
}  // namespace zarnwick::workbench::draft
