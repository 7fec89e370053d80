// Turning aliases off is killed with SIGKILL at random moments: every start file is found
// wholly old or wholly new, and the journal a kill leaves is resolved by the engine's rollback.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <iostream>
#include <random>
#include <thread>

#include "adapters/fastfetch/override_check/override_check.hpp"
#include "backup/engine.hpp"
#include "backup/logo_override.hpp"
#include "backup/original_state.hpp"
#include "lib/paths.hpp"
#include "persistence/journal.hpp"
#include "persistence/snapshot.hpp"
#include "persistence/transaction_lock.hpp"
#include "support/crash_child.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct StartFile {
  fs::path path;
  std::string old_text, new_text;
};

class OverrideCrash : public testing::Test {
 protected:
  void SetUp() override {
    const std::string skel = test::read_file(test::installed_sample("/etc/skel/.bashrc", "bash"));
    const std::string mark(adapters::fastfetch::kOverrideDisabledMark);
    files = {
        {home.home() / ".bashrc", skel + "alias fastfetch='fastfetch --logo arch'\n",
         skel + mark + "alias fastfetch='fastfetch --logo arch'\n"},
        {home.home() / ".zshrc", "alias fastfetch='fastfetch -l x'\r\nbindkey -e", mark + "alias fastfetch='fastfetch -l x'\r\nbindkey -e"},
        {home.config() / "fish/config.fish", "  abbr -a fastfetch fastfetch -l arch\n", "  " + mark + "abbr -a fastfetch fastfetch -l arch\n"},
    };
  }

  void reset() {
    fs::remove_all(home.data() / "zarnwick");
    for (const auto& f : files) {
      fs::create_directories(f.path.parent_path());
      for (const auto& e : fs::directory_iterator(f.path.parent_path()))
        if (e.path().filename().string().starts_with(".zarnwick-tmp-")) fs::remove(e.path());
      home.write(fs::relative(f.path, home.home()), f.old_text);
    }
    // The change is refused without one; what it holds does not matter here.
    ASSERT_TRUE(backup::write_original_state(backup::build_original_state({}).value(), lib::ist_state_dir().value()));
  }

  pid_t start(int& ready) {
    const pid_t pid = test::start_reporting_child(ZW_OVERRIDE_CHILD, {}, ready);
    EXPECT_GT(pid, 0);
    return pid;
  }

  struct Tally {
    int rolled_back = 0, committed = 0, untouched = 0;
  };

  // What a fresh process finds after a kill: each file old or new; a journal left behind is
  // rolled back by the engine, which returns every file to its old state.
  void check_aftermath(Tally& tally) {
    std::size_t now_new = 0;
    for (const auto& f : files) {
      const std::string now = test::read_file(f.path);
      EXPECT_TRUE(now == f.old_text || now == f.new_text) << f.path << " is neither old nor new";
      now_new += now == f.new_text;
    }
    const fs::path journal = lib::journal_dir().value();
    auto scan = persistence::scan_transaction_journals(journal);
    ASSERT_TRUE(scan);
    ASSERT_TRUE(scan->unreadable.empty());
    ASSERT_LE(scan->journals.size(), 1u);
    if (scan->journals.size() == 1) {
      ASSERT_FALSE(backup::ensure_no_pending_transactions(journal));
      auto lock = persistence::acquire_transaction_lock(journal);
      ASSERT_TRUE(lock);
      auto j = scan->journals.front();
      auto snapshot = persistence::load_snapshot_file(j.snapshot_id, lib::snapshots_dir().value());
      ASSERT_TRUE(snapshot) << lib::describe_app_error(snapshot.error());
      auto rolled = backup::roll_back_transaction(j, *snapshot, journal);
      ASSERT_TRUE(rolled) << lib::describe_app_error(rolled.error());
      for (const auto& f : files) EXPECT_EQ(test::read_file(f.path), f.old_text) << f.path;
      EXPECT_TRUE(backup::ensure_no_pending_transactions(journal));
      ++tally.rolled_back;
    } else if (now_new == files.size()) {
      ++tally.committed;
    } else {
      EXPECT_EQ(now_new, 0u) << "without a journal to resolve nothing was written";
      ++tally.untouched;
    }
  }

  test::TempHome home;
  std::vector<StartFile> files;
};

TEST_F(OverrideCrash, KilledAtRandomMomentsLeavesEachFileOldOrNew) {
  // How long an undisturbed run takes after it reports (the quickest of three), to spread the
  // kills over it.
  std::chrono::microseconds run = std::chrono::seconds(10);
  int ready = -1;
  pid_t pid = -1;
  char c;
  int status = 0;
  for (int i = 0; i < 3; ++i) {
    reset();
    pid = start(ready);
    ASSERT_EQ(::read(ready, &c, 1), 1);
    const auto begun = Clock::now();
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    run = std::min(run, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begun));
    ::close(ready);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    for (const auto& f : files) ASSERT_EQ(test::read_file(f.path), f.new_text) << f.path;
  }

  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<long> delay(0, run.count() + run.count() / 3);
  Tally tally;
  int finished = 0;
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    reset();
    pid = start(ready);
    ASSERT_EQ(::read(ready, &c, 1), 1);
    ::close(ready);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
      ++finished;
    }

    check_aftermath(tally);
    if (HasFatalFailure()) return;
  }
  std::cout << "[ info ] 100 kills over a run of " << run.count() << " us: " << tally.rolled_back
            << " rolled back from the journal, " << tally.committed << " committed (" << finished
            << " of them ended before the kill), " << tally.untouched << " before any file was written\n";
}

}  // namespace
}  // namespace zarnwick::backup

namespace zarnwick::backup {
namespace {

// Every system call by which a change reaches the disk, as the engine's own crash tests use.
const std::vector<std::string> kDurableCalls = {"write", "fsync", "fdatasync", "rename", "renameat", "renameat2",
                                                "unlink", "unlinkat", "mkdir", "mkdirat"};

TEST_F(OverrideCrash, KilledAtEachDurableFileOperation) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  // The child reports on its standard output, which goes nowhere here. LeakSanitizer cannot run
  // under ptrace.
  auto run_child = [&](const std::string& options) {
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq " + options + " " ZW_OVERRIDE_CHILD " 1 >/dev/null 2>&1";
    return std::system(cmd.c_str());
  };
  reset();
  const fs::path log = home.root() / "calls.log";
  std::string all;
  for (const auto& c : kDurableCalls) all += (all.empty() ? "" : ",") + c;
  ASSERT_EQ(run_child("-o " + log.string() + " -e trace=" + all), 0);
  std::map<std::string, int> counts;
  {
    std::ifstream in(log);
    const std::regex call(R"(^\d+\s+([a-z0-9_]+)\()");
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, call)) ++counts[m[1].str()];
    }
  }
  fs::remove(log);
  Tally tally;
  int kills = 0;
  for (const auto& [call, count] : counts) {
    // Every write would take long: every third of them, every one of the rest.
    const int step = call == "write" ? 3 : 1;
    for (int n = 1; n <= count; n += step) {
      SCOPED_TRACE(call + " #" + std::to_string(n));
      reset();
      run_child("-o /dev/null -e trace=" + call + " -e inject=" + call + ":signal=KILL:when=" + std::to_string(n));
      check_aftermath(tally);
      ++kills;
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(tally.rolled_back, 0);
  std::cout << "[ info ] " << kills << " kills at durable calls: " << tally.rolled_back << " rolled back from the journal, "
            << tally.committed << " committed, " << tally.untouched << " before any file was written\n";
}

}  // namespace
}  // namespace zarnwick::backup
