#pragma once
// The crash harness of the transaction engine: a child runs one change (or one that fails and
// is rolled back) over twenty real files and is killed with SIGKILL at each durable file
// operation in turn; a fresh process then checks the aftermath and resolves the journal left.
// Needs strace, zw_backup and ZW_TRANSACTION_CHILD (the child's path) in the test target.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "backup/engine.hpp"
#include "lib/paths.hpp"
#include "persistence/transaction_lock.hpp"
#include "support/durable_calls.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::test::crash {

namespace fs = std::filesystem;
using namespace persistence;
using backup::ensure_no_pending_transactions;
using backup::roll_back_transaction;

inline lib::SavedRegular regular(std::string_view content, std::uint32_t mode = 0644) {
  return lib::SavedRegular{lib::sha256_hex(content), mode, lib::to_hex(content)};
}
inline lib::SavedSymlink symlink_to(std::string_view target) { return {lib::sha256_hex(target), lib::to_hex(target)}; }

inline std::string content_of(std::size_t i, std::size_t size, char salt) {
  std::string out = "# tool " + std::to_string(i) + "\n";
  while (out.size() < size) out += "option_" + std::to_string(out.size()) + " = " + salt + "\n";
  return out;
}

struct Target {
  fs::path path;
  lib::SavedFileState old_state;
  lib::SavedFileState new_state;
};

class TransactionCrash : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    const fs::path h = home.home();
    const std::string bashrc = test::read_file("/etc/skel/.bashrc");
    const std::string kitty = test::read_file("/usr/share/doc/kitty/examples/kitty.conf");
    ASSERT_FALSE(bashrc.empty()) << "Debian's /etc/skel/.bashrc is needed";
    ASSERT_FALSE(kitty.empty()) << "kitty's sample kitty.conf is needed";
    const std::string script = "#!/bin/sh\necho hello\n";
    targets = {
        {h / ".bashrc", regular(bashrc), regular(bashrc + "\n# zarnwick\n[ -f ~/.config/zarnwick/bash ] && . ~/.config/zarnwick/bash\n")},
        {h / ".config/kitty/kitty.conf", regular(kitty), regular("include zarnwick.conf\n" + kitty)},
        {h / ".config/kitty/zarnwick.conf", lib::SavedMissing{}, regular("background #101010\n")},
        {h / ".config/retired.conf", regular("retired = true\n"), lib::SavedMissing{}},
        {h / ".config/alacritty/alacritty.toml", regular("[font]\nsize = 11\n"), symlink_to("../kitty/kitty.conf")},
        {h / ".local/bin/hello.sh", regular(script, 0644), regular(script, 0755)},
        {h / ".config/current-theme", symlink_to("themes/a"), symlink_to("themes/b")},
        {h / ".config/fresh/nested/new.ini", lib::SavedMissing{}, regular("[main]\nfont=Mono\n", 0600)},
    };
    for (std::size_t i = 0; targets.size() < 20; ++i) {
      const std::size_t size = 1024 + (i * 2731) % 7168;
      targets.push_back({h / (".config/tool" + std::to_string(i) + "/config"), regular(content_of(i, size, 'a'), i % 2 ? 0600 : 0644),
                         regular(content_of(i, size + 77, 'b'), i % 2 ? 0600 : 0644)});
    }
  }

  // Brings every target to its old state and removes the data folder and leftovers.
  void reset() {
    fs::remove_all(home.data() / "zarnwick");
    for (const auto& t : targets) {
      for (fs::path dir = t.path.parent_path(); dir != home.root() && fs::exists(dir); dir = dir.parent_path()) {
        for (const auto& e : fs::directory_iterator(dir))
          if (e.path().filename().string().starts_with(".zarnwick-tmp-")) fs::remove(e.path());
      }
      fs::remove(t.path);
      if (const auto* reg = std::get_if<lib::SavedRegular>(&t.old_state)) {
        fs::create_directories(t.path.parent_path());
        std::ofstream(t.path, std::ios::binary) << decode_saved_hex(reg->content_hex).value();
        ::chmod(t.path.c_str(), reg->mode);
      } else if (const auto* link = std::get_if<lib::SavedSymlink>(&t.old_state)) {
        fs::create_directories(t.path.parent_path());
        fs::create_symlink(decode_saved_hex(link->target_hex).value(), t.path);
      }
    }
    fs::remove_all(home.home() / ".config/fresh");
  }

  // The plan the child runs: every target's new state, `broken` the last one inconsistent.
  void write_plan(std::size_t count, bool broken) {
    std::vector<SavedPath> files;
    for (std::size_t i = 0; i < count; ++i) files.push_back({targets[i].path, targets[i].new_state});
    if (broken) {
      auto& last = std::get<lib::SavedRegular>(files.back().state);
      last.hash = lib::sha256_hex("not this content");
    }
    platform::json::Json doc = platform::json::Json::object();
    ASSERT_TRUE(write_saved_paths_json(doc, files));
    std::ofstream(plan) << platform::json::write_compact(doc);
    used = count;
  }

  // Runs the child under strace with the given options; returns its stdout.
  std::string run_child(const std::string& strace_options, int* exit_code = nullptr) {
    const fs::path out = home.root() / "child.out";
    // LeakSanitizer cannot run under ptrace.
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq " + strace_options + " " ZW_TRANSACTION_CHILD " " +
                            plan.string() + " >" + out.string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    if (exit_code) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return test::read_file(out);
  }

  // How often the child makes each durable call.
  std::map<std::string, int> count_durable_calls() {
    const fs::path log = home.root() / "count.log";
    reset();
    int code = -1;
    run_child("-o " + log.string() + " -e trace=" + join(kDurableCalls, ','), &code);
    EXPECT_TRUE(code == 0 || code == 3) << test::read_file(home.root() / "child.out");
    std::map<std::string, int> counts;
    std::ifstream in(log);
    const std::regex call(R"(^\d+\s+([a-z0-9_]+)\()");
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, call)) ++counts[m[1].str()];
    }
    return counts;
  }

  lib::SavedFileState state_now(const fs::path& p) {
    auto s = lib::read_path_state(p);
    EXPECT_TRUE(s) << p << ": " << lib::describe_app_error(s.error());
    return s ? s->state : lib::SavedFileState{};
  }

  // True when every target holds its new state, false when every one holds its old state.
  bool all_old() {
    for (std::size_t i = 0; i < used; ++i)
      if (!(state_now(targets[i].path) == targets[i].old_state)) return false;
    return true;
  }
  bool all_new() {
    for (std::size_t i = 0; i < used; ++i)
      if (!(state_now(targets[i].path) == targets[i].new_state)) return false;
    return true;
  }

  // Nothing but the targets, the data folder's own files and temporary files is new.
  void expect_no_strangers(const std::set<fs::path>& before) {
    std::set<fs::path> allowed = before;
    for (const auto& t : targets)
      for (fs::path p = t.path; p != home.root(); p = p.parent_path()) allowed.insert(p);
    const fs::path data = home.data() / "zarnwick";
    const std::regex own(R"([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\.json|transaction\.lock)");
    for (auto it = fs::recursive_directory_iterator(home.root()); it != fs::recursive_directory_iterator(); ++it) {
      const fs::path p = it->path();
      const std::string name = p.filename().string();
      if (allowed.count(p) || name.starts_with(".zarnwick-tmp-") || p == data || p == data / "snapshots" ||
          p == data / "journal" || p.string().starts_with(home.root().string() + "/child.out") ||
          p.string().starts_with(home.root().string() + "/count.log") ||
          (p.parent_path().parent_path() == data && std::regex_match(name, own)))
        continue;
      ADD_FAILURE() << "unexpected entry " << p;
    }
  }

  // Resolves the one journal a kill left; by default the engine's rollback straight away.
  virtual void recover(TransactionJournal j) {
    const fs::path journal = lib::journal_dir().value();
    auto lock = acquire_transaction_lock(journal);
    ASSERT_TRUE(lock);
    auto snapshot = load_snapshot_file(j.snapshot_id, lib::snapshots_dir().value());
    ASSERT_TRUE(snapshot) << lib::describe_app_error(snapshot.error());
    auto rolled = roll_back_transaction(j, *snapshot, journal);
    ASSERT_TRUE(rolled) << lib::describe_app_error(rolled.error());
    EXPECT_TRUE(all_old()) << "the rollback restores every old state";
  }

  struct Tally {
    int rolled_back = 0, committed = 0, untouched = 0;
  };

  // What a fresh process finds after the child was killed, and its recovery.
  void check_after_kill(const std::string& where, const std::set<fs::path>& before, bool may_commit, Tally& tally) {
    SCOPED_TRACE(where);
    for (std::size_t i = 0; i < used; ++i) {
      const auto now = state_now(targets[i].path);
      EXPECT_TRUE(now == targets[i].old_state || now == targets[i].new_state) << targets[i].path << " is neither old nor new";
    }
    expect_no_strangers(before);
    const fs::path journal = lib::journal_dir().value();
    auto scan = scan_transaction_journals(journal);
    ASSERT_TRUE(scan);
    EXPECT_TRUE(scan->unreadable.empty()) << scan->unreadable.front().reason;
    ASSERT_LE(scan->journals.size(), 1u);
    if (scan->journals.size() == 1) {
      auto pending = ensure_no_pending_transactions(journal);
      ASSERT_FALSE(pending);
      EXPECT_EQ(pending.error().kind(), lib::AppErrorKind::InterruptedTransaction);
      recover(scan->journals.front());
      if (HasFatalFailure()) return;
      EXPECT_TRUE(all_old() || all_new()) << "recovery leaves every file old or every file new";
      EXPECT_TRUE(ensure_no_pending_transactions(journal));
      ++tally.rolled_back;
      return;
    }
    bool committed = false;
    if (fs::exists(journal)) {
      for (const auto& e : fs::directory_iterator(journal)) {
        if (e.path().extension() != ".json") continue;
        auto j = load_transaction_journal(e.path());
        ASSERT_TRUE(j);
        committed = committed || j->status == TransactionStatus::committed;
      }
    }
    if (committed) {
      EXPECT_TRUE(may_commit);
      EXPECT_TRUE(all_new()) << "once the commit is stored every file is new";
      ++tally.committed;
    } else {
      EXPECT_TRUE(all_old()) << "without a journal to resolve nothing was written";
      ++tally.untouched;
    }
  }

  // Kills the child at every durable call of one kind in turn (every shards-th one, from
  // shard) and checks each aftermath.
  void kill_at_each(const std::string& call, int shard, int shards, bool may_commit) {
    const auto counts = count_durable_calls();
    const int count = counts.count(call) ? counts.at(call) : 0;
    ASSERT_GT(count, 0) << call << " is never called";
    reset();
    std::set<fs::path> before;
    for (const auto& e : fs::recursive_directory_iterator(home.root())) before.insert(e.path());
    Tally tally;
    int kills = 0;
    for (int n = 1 + shard; n <= count; n += shards) {
      reset();
      const std::string where = call + " #" + std::to_string(n);
      const std::string out =
          run_child("-o /dev/null -e trace=" + call + " -e inject=" + call + ":signal=KILL:when=" + std::to_string(n));
      // The shell may report the kill; the child itself must not have printed its outcome.
      EXPECT_TRUE(out.empty() || out == "Killed\n") << where << ": the child was not killed: " << out;
      check_after_kill(where, before, may_commit, tally);
      ++kills;
      if (HasFatalFailure()) return;
    }
    std::cout << "[ info ] " << kills << " of " << count << " " << call << " calls killed over " << used
              << " targets: " << tally.rolled_back << " rolled back from the journal, " << tally.committed
              << " found committed, " << tally.untouched << " before any file was written\n";
  }

  test::TempHome home;
  std::vector<Target> targets;
  fs::path plan = home.root() / "plan.json";
  std::size_t used = 0;
};

struct KillPoint {
  bool rollback;  // a change whose last step fails, so the engine rolls back
  std::string call;
  int shard;
  int shards;
};

inline void PrintTo(const KillPoint& k, std::ostream* os) {
  *os << (k.rollback ? "rollback, " : "change, ") << k.call << " " << k.shard << "/" << k.shards;
}

inline std::vector<KillPoint> kill_points() {
  // unlink covers the removed file, the link's name reservation and the pruning; mkdir the
  // data folders and a target's new parent folder.
  const std::vector<std::pair<std::string, int>> calls = {{"write", 3}, {"fsync", 6},   {"rename", 3}, {"renameat2", 1},
                                                          {"unlink", 1}, {"symlink", 1}, {"mkdir", 1}};
  std::vector<KillPoint> out;
  for (bool rollback : {false, true})
    for (const auto& [call, shards] : calls)
      for (int shard = 0; shard < shards; ++shard) out.push_back({rollback, call, shard, shards});
  return out;
}

}  // namespace zarnwick::test::crash
