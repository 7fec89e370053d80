// A change killed with SIGKILL at every durable file operation leaves each file wholly old or
// wholly new, at most one unfinished journal, and a journal from which a fresh process rolls
// every file back (or, once the commit is stored, finds every file new).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "backup/engine.hpp"
#include "lib/paths.hpp"
#include "persistence/transaction_lock.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using namespace persistence;

// Every system call by which a file or folder change reaches the disk.
const std::vector<std::string> kDurableCalls = {"write",  "pwrite64", "fsync",  "fdatasync", "rename", "renameat",
                                                "renameat2", "link",  "linkat", "unlink",    "unlinkat", "symlink",
                                                "symlinkat", "mkdir", "mkdirat"};

lib::SavedRegular regular(std::string_view content, std::uint32_t mode = 0644) {
  return lib::SavedRegular{lib::sha256_hex(content), mode, lib::to_hex(content)};
}
lib::SavedSymlink symlink_to(std::string_view target) { return {lib::sha256_hex(target), lib::to_hex(target)}; }

std::string content_of(std::size_t i, std::size_t size, char salt) {
  std::string out = "# tool " + std::to_string(i) + "\n";
  while (out.size() < size) out += "option_" + std::to_string(out.size()) + " = " + salt + "\n";
  return out;
}

struct Target {
  fs::path path;
  lib::SavedFileState old_state;
  lib::SavedFileState new_state;
};

std::string join(const std::vector<std::string>& v, char sep) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : std::string(1, sep)) + s;
  return out;
}

class TransactionCrash : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    const fs::path h = home.home();
    const std::string bashrc = test::read_file("/etc/skel/.bashrc");
    const std::string kitty = test::read_file(test::kitty_example_conf());
    ASSERT_FALSE(bashrc.empty()) << "Debian's /etc/skel/.bashrc is needed";
    ASSERT_FALSE(kitty.empty());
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
      auto j = scan->journals.front();
      auto lock = acquire_transaction_lock(journal);
      ASSERT_TRUE(lock);
      auto snapshot = load_snapshot_file(j.snapshot_id, lib::snapshots_dir().value());
      ASSERT_TRUE(snapshot) << lib::describe_app_error(snapshot.error());
      auto rolled = roll_back_transaction(j, *snapshot, journal);
      ASSERT_TRUE(rolled) << lib::describe_app_error(rolled.error());
      EXPECT_TRUE(all_old()) << "the rollback restores every old state";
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

void PrintTo(const KillPoint& k, std::ostream* os) {
  *os << (k.rollback ? "rollback, " : "change, ") << k.call << " " << k.shard << "/" << k.shards;
}

class TransactionKill : public TransactionCrash, public testing::WithParamInterface<KillPoint> {};

// Every durable call of a change (and of its rollback) is a kill point; the kinds are split so
// the runs share the machine's cores.
TEST_P(TransactionKill, AftermathIsOldOrNewAndRecoverable) {
  const KillPoint& k = GetParam();
  write_plan(k.rollback ? 9 : targets.size(), k.rollback);
  reset();
  int code = -1;
  const std::string out = run_child("-o /dev/null -e trace=none", &code);
  if (k.rollback) {
    ASSERT_EQ(code, 3);
    ASSERT_TRUE(out.starts_with("The change failed and was undone")) << out;
    ASSERT_TRUE(all_old());
  } else {
    ASSERT_EQ(out, R"({"kind":"committed"})" "\n");
    ASSERT_TRUE(all_new());
  }
  kill_at_each(k.call, k.shard, k.shards, !k.rollback);
}

std::vector<KillPoint> kill_points() {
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

// No kind of durable call escapes the kill points above.
TEST_F(TransactionCrash, KillPointsCoverEveryDurableCall) {
  for (bool rollback : {false, true}) {
    write_plan(rollback ? 9 : targets.size(), rollback);
    std::set<std::string> covered;
    for (const auto& k : kill_points()) covered.insert(k.call);
    for (const auto& [call, count] : count_durable_calls()) EXPECT_TRUE(covered.count(call)) << call << " x" << count;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDurableCall, TransactionKill, testing::ValuesIn(kill_points()),
                         [](const testing::TestParamInfo<KillPoint>& info) {
                           return std::string(info.param.rollback ? "Rollback_" : "Change_") + info.param.call + "_" +
                                  std::to_string(info.param.shard);
                         });

// A commit that cannot be stored leaves every file new and the journal applying, all steps applied.
TEST_F(TransactionCrash, CommitThatCannotBeStored) {
  write_plan(targets.size(), false);
  const int renames = count_durable_calls().at("rename");  // the last replacing rename stores the commit
  reset();
  const std::string out = run_child("-o /dev/null -e trace=rename -e inject=rename:error=EIO:when=" + std::to_string(renames));
  const fs::path journal = lib::journal_dir().value();
  auto scan = scan_transaction_journals(journal).value();
  ASSERT_EQ(scan.journals.size(), 1u);
  const auto& j = scan.journals.front();
  EXPECT_EQ(out, R"({"kind":"files_restored_journal_persistence_failed","transaction_id":")" + lib::format_uuid(j.id) + "\"}\n");
  EXPECT_EQ(j.status, TransactionStatus::applying);
  for (const auto& s : j.steps) EXPECT_EQ(s.status, TransactionStepStatus::applied);
  EXPECT_TRUE(all_new());
}

// strace shows the protocol: every journal store is written, flushed, renamed and its folder
// flushed before the step's file is written, and the file's rename and folder flush come
// before the next store.
TEST_F(TransactionCrash, DurableOrderOfStoresAndFiles) {
  write_plan(targets.size(), false);
  reset();
  const fs::path log = home.root() / "order.log";
  run_child("-y -s 0 -o " + log.string() + " -e trace=write,fsync,rename,renameat2,unlink,symlink");
  struct Event {
    std::string call;
    fs::path path;  // the file written or flushed, or the name a rename, unlink or symlink makes
    fs::path from;  // the renamed name
  };
  std::vector<Event> events;
  const std::regex line_re(R"(^\d+\s+([a-z0-9]+)\((.*)\) = 0|^\d+\s+(write)\((.*)\) = \d+)");
  const std::regex fd_re(R"(^\d+<([^>]*)>)");
  const std::regex str_re(R"re("((?:[^"\\]|\\.)*)")re");
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, line_re)) continue;
    const std::string call = m[1].matched ? m[1].str() : m[3].str();
    const std::string args = m[1].matched ? m[2].str() : m[4].str();
    std::vector<std::string> strings;
    for (auto it = std::sregex_iterator(args.begin(), args.end(), str_re); it != std::sregex_iterator(); ++it)
      strings.push_back((*it)[1].str());
    Event e{call, {}, {}};
    if (call == "write" || call == "fsync") {
      std::smatch f;
      if (!std::regex_search(args, f, fd_re)) continue;
      e.path = f[1].str();
    } else if (call == "rename" || call == "renameat2") {
      ASSERT_EQ(strings.size(), 2u) << line;
      e.from = strings[0];
      e.path = strings[1];
    } else if (call == "unlink" || call == "symlink") {
      e.path = strings.back();
    }
    if (!e.path.string().starts_with(home.root().string())) continue;  // the child's stdout
    events.push_back(e);
  }
  auto is_temp = [](const fs::path& p) { return p.filename().string().starts_with(".zarnwick-tmp-"); };
  const fs::path journal = lib::journal_dir().value();
  const fs::path snapshots = lib::snapshots_dir().value();
  std::vector<std::string> published;
  for (std::size_t k = 0; k < events.size(); ++k) {
    const auto& e = events[k];
    const bool publish = ((e.call == "rename" || e.call == "renameat2") && !is_temp(e.path)) ||
                         (e.call == "unlink" && !is_temp(e.path));
    if (!publish) continue;
    SCOPED_TRACE(e.call + " " + e.path.string());
    ASSERT_LT(k + 1, events.size());
    EXPECT_EQ(events[k + 1].call, "fsync");
    EXPECT_EQ(events[k + 1].path, e.path.parent_path()) << "the folder is flushed before anything else";
    if (e.call != "unlink" && !(k >= 1 && events[k - 1].call == "symlink")) {
      ASSERT_GE(k, 2u);
      EXPECT_EQ(events[k - 1].call, "fsync");
      EXPECT_EQ(events[k - 1].path, e.from) << "the data is flushed before the rename";
      EXPECT_EQ(events[k - 2].call, "write");
      EXPECT_EQ(events[k - 2].path, e.from);
    }
    if (e.path.parent_path() == journal) published.push_back("J");
    else if (e.path.parent_path() == snapshots) published.push_back("S");
    else published.push_back(e.path.string());
  }
  std::vector<std::string> expected = {"S", "J", "J"};
  for (const auto& t : targets) {
    expected.push_back("J");
    expected.push_back(t.path.string());
    expected.push_back("J");
  }
  expected.push_back("J");
  EXPECT_EQ(published, expected);
}

}  // namespace
}  // namespace zarnwick::backup
