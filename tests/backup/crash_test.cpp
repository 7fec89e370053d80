// A change killed with SIGKILL at every durable file operation leaves each file wholly old or
// wholly new, at most one unfinished journal, and a journal from which a fresh process rolls
// every file back (or, once the commit is stored, finds every file new).
#include "support/transaction_crash.hpp"

namespace zarnwick::backup {
namespace {

using namespace test::crash;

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
