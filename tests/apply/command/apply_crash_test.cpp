// An apply killed with SIGKILL at each durable file operation in turn, for the first apply
// (with the capture of the original state), a second one and the restore of the original
// state, on six homes: plain files; GNU stow links into ~/dotfiles (relative links one and two
// folders deep, the linked folder ~/.config/kitty); start files linked to files outside the
// home folder; ~/.config a link to a dotfiles folder outside the home folder, with
// XDG_CONFIG_HOME unset and set to the link's target; and XDG_CONFIG_HOME outside the home
// folder. Every user file is wholly old or wholly new, a fresh process resolves what the
// scan of interrupted transactions lists (finalizing a complete change, rolling back any
// other) with no journal unreadable, a stored original state still holds the files as they were
// before the first apply, no temporary file or folder of the program is left anywhere it writes
// (TMPDIR included), the shell start files parse, and the operation run again succeeds.
// The references and the runs again happen in the test process, whose system scan stays cached;
// the fetch starter (its text names the running program) is left out.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "apply/command/apply_draft.hpp"
#include "backup/original_state.hpp"
#include "backup/recovery.hpp"
#include "backup/restore.hpp"
#include "design/presets/builtin.hpp"
#include "design/store/draft.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "persistence/transaction_lock.hpp"
#include "persistence/saved_state.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"
#include "support/durable_calls.hpp"

namespace zarnwick::apply::command {
namespace {

namespace fs = std::filesystem;
using backup::InterruptedTransactionAction;
using backup::InterruptedTransactionKind;
using platform::json::Json;
using Files = std::map<fs::path, lib::SavedFileState>;

enum class Home { plain, stow, outside, config_link, config_link_xdg, config_outside };
enum class Op { first, second, restore };

struct KillPoint {
  Home home;
  Op op;
  std::string call;
  int shard, shards;
};

std::string home_name(Home h) {
  switch (h) {
    case Home::plain: return "Plain";
    case Home::stow: return "Stow";
    case Home::outside: return "Outside";
    case Home::config_link: return "ConfigLink";
    case Home::config_link_xdg: return "ConfigLinkXdg";
    case Home::config_outside: return "ConfigOutside";
  }
  return "";
}
std::string op_name(Op o) { return o == Op::first ? "First" : o == Op::second ? "Second" : "Restore"; }

void PrintTo(const KillPoint& k, std::ostream* os) {
  *os << home_name(k.home) << ", " << op_name(k.op) << ", " << k.call << " " << k.shard << "/" << k.shards;
}

class ApplyCrash : public ::testing::TestWithParam<KillPoint> {
 protected:
  void SetUp() override {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    // The machine's programs and the starship stand-in: a short scan in every child.
    const fs::path bin = test::install_stand_ins(home.root() / "bin", {"starship"});
    home.set_env("PATH", bin.string() + ":/usr/bin:/bin");
    home.set_env("SHELL", "/usr/bin/bash");
    fs::create_directories(tmp());
    home.set_env("TMPDIR", tmp().string());
    system::testing::reset_scan_cache();
    const std::string bashrc = test::read_file(test::installed_sample("/etc/skel/.bashrc", "bash"));
    const std::string zshrc = test::read_file(test::installed_sample("/etc/zsh/newuser.zshrc.recommended", "zsh-common"));
    const std::string kitty = test::read_file(test::kitty_example_conf());
    switch (GetParam().home) {
      case Home::plain:
        home.write(".bashrc", bashrc);
        home.write(".zshrc", zshrc);
        home.write(".config/kitty/kitty.conf", kitty);
        break;
      case Home::stow: {
        // ~/.config/fish exists first, so stow links config.fish two folders deep; ~/.config/kitty
        // does not, so stow links the whole folder.
        home.write("dotfiles/bash/.bashrc", bashrc);
        home.write("dotfiles/zsh/.zshrc", zshrc);
        home.write("dotfiles/fish/.config/fish/config.fish", "set -g fish_greeting\n");
        home.write("dotfiles/kitty/.config/kitty/kitty.conf", kitty);
        home.write(".config/fish/fish_variables", "SETUVAR __fish_initialized:3400\n");
        const std::string stow = "cd " + (home.home() / "dotfiles").string() + " && stow -t " + home.home().string() +
                                 " bash zsh fish kitty";
        ASSERT_EQ(std::system(stow.c_str()), 0);
        ASSERT_TRUE(fs::is_symlink(home.config() / "kitty"));
        ASSERT_EQ(fs::read_symlink(home.config() / "fish/config.fish").begin()->string(), "..");
        break;
      }
      case Home::outside:
        // .zshrc an absolute link out of the home folder, .bashrc a relative one.
        fs::create_directories(outside());
        write_outside("zshrc", zshrc);
        write_outside("bashrc", bashrc);
        fs::create_symlink(outside() / "zshrc", home.home() / ".zshrc");
        fs::create_symlink(fs::path("..") / outside().filename() / "bashrc", home.home() / ".bashrc");
        home.write(".config/kitty/kitty.conf", kitty);
        break;
      case Home::config_link:
      case Home::config_link_xdg:
      case Home::config_outside: {
        // The configuration folder in a dotfiles folder outside the home folder, reached through
        // the link ~/.config or named by XDG_CONFIG_HOME.
        const fs::path config = outside() / "config";
        fs::create_directories(config / "kitty");
        write_outside("config/kitty/kitty.conf", kitty);
        if (GetParam().home != Home::config_outside) {
          fs::remove_all(home.config());
          fs::create_symlink(config, home.config());
        }
        home.set_env("XDG_CONFIG_HOME", GetParam().home == Home::config_link ? std::nullopt
                                                                              : std::optional(config.string()));
        home.write(".bashrc", bashrc);
        home.write(".zshrc", zshrc);
        break;
      }
    }
    design::document::DesignModel d = design::presets::builtin_presets().front().design;
    d.name = "Abendrot";
    d.extra["v2_target_terminal"] = Json("kitty");
    d.global.fastfetch.layout.reset();
    d.global.fastfetch.run_at_start = false;
    ASSERT_TRUE(design::store::save_draft(d));
    keep(".pristine");

    // The reference applies: the first from the pristine home, the second with another colour.
    ASSERT_TRUE(apply_here());
    keep(".first-done");
    d.global.palette.roles[design::model::PaletteRole::Background] = design::model::ColorRgb{0x10, 0x20, 0x30};
    ASSERT_TRUE(design::store::save_draft(d));
    keep(".second-start");
    ASSERT_TRUE(apply_here());
    keep(".second-done");
    // The reference restore, from the state after the first apply.
    put_back(".first-done");
    ASSERT_TRUE(restore_here());
    keep(".restored");
    for (auto [name, files] : {std::pair{".pristine", &pristine}, {".first-done", &first}, {".second-done", &second},
                               {".restored", &restored}}) {
      put_back(name);
      *files = files_now(user_paths());
    }
    ASSERT_NE(first, second) << "the second apply changes something";
    ASSERT_NE(first, restored) << "the restore changes something";
  }
  void TearDown() override { system::testing::reset_scan_cache(); }

  // The apply in this process; the files it names join the user files.
  ::testing::AssertionResult apply_here() {
    ApplyDraftArgs args;
    args.terminal_id = "kitty";
    auto reply = run_apply_draft(args);
    if (!reply) return ::testing::AssertionFailure() << reply.error();
    for (const auto& f : reply->applied_files) written.insert(f);
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult restore_here() {
    auto outcome = backup::restore_original_state();
    if (!outcome) return ::testing::AssertionFailure() << lib::describe_app_error(outcome.error());
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult run_here(Op op) { return op == Op::restore ? restore_here() : apply_here(); }

  fs::path outside() const { return home.root() / "outside"; }
  fs::path tmp() const { return home.root() / "tmp"; }
  // The configuration folder as the program names it.
  fs::path config_dir() const {
    const Home h = GetParam().home;
    return h == Home::config_link_xdg || h == Home::config_outside ? outside() / "config" : home.config();
  }
  void write_outside(const std::string& name, const std::string& text) {
    std::ofstream(outside() / name, std::ios::binary) << text;
  }

  std::vector<fs::path> watched_paths() const {
    return {home.home() / ".bashrc", home.home() / ".zshrc", config_dir() / "kitty/kitty.conf"};
  }
  std::vector<fs::path> user_paths() const {
    std::set<fs::path> all(written.begin(), written.end());
    for (const auto& p : watched_paths()) all.insert(p);
    return {all.begin(), all.end()};
  }
  Files files_now(const std::vector<fs::path>& paths) const {
    Files out;
    for (const auto& p : paths) {
      auto s = lib::read_path_state(p);
      EXPECT_TRUE(s) << p << ": " << lib::describe_app_error(s.error());
      out[p] = s ? s->state : lib::SavedFileState{};
    }
    return out;
  }
  // The whole home folder (and the files outside it) kept aside, and put back.
  void keep(const std::string& name) {
    ASSERT_EQ(std::system(("cp -a " + home.home().string() + " " + (home.root() / name).string()).c_str()), 0);
    if (fs::exists(outside()))
      ASSERT_EQ(std::system(("cp -a " + outside().string() + " " + (home.root() / (name + "-out")).string()).c_str()), 0);
  }
  void put_back(const std::string& name) {
    fs::remove_all(home.home());
    ASSERT_EQ(std::system(("cp -a " + (home.root() / name).string() + " " + home.home().string()).c_str()), 0);
    if (fs::exists(home.root() / (name + "-out"))) {
      fs::remove_all(outside());
      ASSERT_EQ(std::system(("cp -a " + (home.root() / (name + "-out")).string() + " " + outside().string()).c_str()), 0);
    }
  }

  int run_child(const std::string& strace_options) {
    // LeakSanitizer cannot run under ptrace.
    const std::string prefix = strace_options.empty() ? "" : "strace -qq " + strace_options + " ";
    const std::string child = GetParam().op == Op::restore ? ZW_RESTORE_CHILD : ZW_APPLY_CHILD " kitty";
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + prefix + child + " >" +
                            (home.root() / "child.out").string() + " 2>" + (home.root() / "child.err").string();
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string child_output() const { return test::read_file(home.root() / "child.out"); }

  std::map<std::string, int> count_calls() {
    const fs::path log = home.root() / "count.log";
    EXPECT_EQ(run_child("-o " + log.string() + " -e trace=" + test::crash::join(test::crash::kDurableCalls, ',')), 0)
        << child_output() << test::read_file(home.root() / "child.err");
    std::map<std::string, int> counts;
    std::ifstream in(log);
    const std::regex call(R"(^([a-z0-9_]+)\()");
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, call)) ++counts[m[1].str()];
    }
    return counts;
  }

  // What a fresh process finds after the kill, its recovery, and the next apply.
  void check_after_kill(const Files& old_files, const Files& new_files) {
    const auto paths = user_paths();
    for (const auto& [p, now] : files_now(paths))
      EXPECT_TRUE(now == old_files.at(p) || now == new_files.at(p)) << p << " is neither old nor new";

    const fs::path journal = lib::journal_dir().value();
    const fs::path snapshots = lib::snapshots_dir().value();
    // The scan's first step in a window that holds the lock itself.
    {
      auto lock = persistence::acquire_transaction_lock(journal);
      ASSERT_TRUE(lock);
      if (lock->owner()) backup::remove_leftovers(journal);
    }
    auto report = backup::scan_interrupted_transactions(journal, home.home(), snapshots);
    ASSERT_TRUE(report) << lib::describe_app_error(report.error());
    EXPECT_TRUE(report->unreadable.empty()) << report->unreadable.front().reason;
    EXPECT_TRUE(report->damaged_journals.empty()) << report->damaged_journals.front().error;
    ASSERT_LE(report->candidates.size(), 1u);
    if (!report->candidates.empty()) {
      const auto& c = report->candidates.front();
      ++kinds[std::string(backup::interrupted_kind_name(c.kind))];
      const bool complete = c.kind == InterruptedTransactionKind::complete;
      auto lock = persistence::acquire_transaction_lock(journal);
      ASSERT_TRUE(lock);
      auto resolved = backup::resolve_interrupted_transaction(
          c.transaction_id, complete ? InterruptedTransactionAction::finalize : InterruptedTransactionAction::rollback,
          journal, snapshots, home.home());
      ASSERT_TRUE(resolved) << lib::describe_app_error(resolved.error());
      const Files after = files_now(paths);
      EXPECT_EQ(after, complete ? new_files : old_files) << "recovery leaves every file old or every file new";
    } else {
      ++kinds["none"];
    }

    // Nothing of a temporary name left anywhere the program writes: the home folder with its
    // data, backup and configuration folders, the files outside it, and TMPDIR.
    for (const fs::path& root : {home.home(), outside(), tmp()}) {
      if (!fs::exists(root)) continue;
      for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        const bool ours = name.starts_with(".zarnwick-tmp-") || (root == tmp() && lib::is_program_temp_folder_name(name));
        EXPECT_FALSE(ours) << "left behind: " << it->path();
      }
    }

    // A stored original state holds the files as they were before the first apply.
    const fs::path ist = lib::ist_state_dir().value();
    if (fs::exists(ist / "original.json")) {
      auto state = backup::load_original_state(ist);
      ASSERT_TRUE(state) << lib::describe_app_error(state.error());
      for (const auto& f : state->files)
        if (pristine.count(f.path)) {
          EXPECT_EQ(f.state, pristine.at(f.path)) << f.path;
        }
    }
    for (const auto& [shell, file] : {std::pair{"bash", ".bashrc"}, std::pair{"zsh", ".zshrc"}})
      EXPECT_EQ(std::system((std::string(shell) + " -n " + (home.home() / file).string()).c_str()), 0) << file;

    ASSERT_TRUE(run_here(GetParam().op)) << "the operation run again";
    EXPECT_EQ(files_now(paths), new_files) << "the operation run again gives the reference result";
    // An apply completes a capture the kill cut short.
    if (GetParam().op != Op::restore) {
      for (const char* name : {"original.json", ".locked", "system-profile.json"}) {
        struct stat st {};
        EXPECT_EQ(::stat((ist / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 07777, 0400u) << name;
      }
      EXPECT_EQ(backup::list_backup_files(home.home() / "Zarnwick-Sicherung").size(), 1u) << "one first backup file";
    }
  }

  test::TempHome home;
  Files pristine, first, second, restored;
  std::set<fs::path> written;
  std::map<std::string, int> kinds;
};

TEST_P(ApplyCrash, EveryFileOldOrNewAndRecoverable) {
  const auto& k = GetParam();
  const std::string start = k.op == Op::first ? ".pristine" : k.op == Op::second ? ".second-start" : ".first-done";
  const Files& old_files = k.op == Op::first ? pristine : first;
  const Files& new_files = k.op == Op::first ? first : k.op == Op::second ? second : restored;
  put_back(start);
  const auto counts = count_calls();
  const int count = counts.count(k.call) ? counts.at(k.call) : 0;
  if (count <= k.shard) GTEST_SKIP() << k.call << " is called " << count << " times";
  int kills = 0, finished = 0;
  for (int n = 1 + k.shard; n <= count; n += k.shards) {
    SCOPED_TRACE(k.call + " #" + std::to_string(n));
    put_back(start);
    const int status = run_child("-o /dev/null -e trace=" + k.call + " -e inject=" + k.call + ":signal=KILL:when=" + std::to_string(n));
    // The removal of temporary folders varies a little from run to run: a child that made
    // fewer calls than counted finishes before the last kill points.
    if (status == 0 && n > count - 3) {
      ++finished;
    } else {
      EXPECT_EQ(status, 128 + SIGKILL) << "the child was not killed: " << child_output()
                                       << test::read_file(home.root() / "child.err");
      ++kills;
    }
    check_after_kill(old_files, new_files);
    if (HasFatalFailure()) return;
  }
  std::string seen;
  for (const auto& [kind, n] : kinds) seen += " " + kind + "=" + std::to_string(n);
  std::cout << "[ info ] " << home_name(k.home) << " " << op_name(k.op) << ": " << kills << " of " << count << " "
            << k.call << " calls killed (" << finished << " finished first), all survived"
            << (HasFailure() ? " NOT" : "") << "; journals found:" << seen << "\n";
}

std::vector<KillPoint> kill_points() {
  // About 210 durable calls per apply on the plain home: writes, fsyncs, folder creations and
  // removals of the capture, the draft, the snapshot, the journal versions, the targets and
  // the record; the link homes and the restore add links and more files. Every call is killed,
  // spread over shards of a few dozen kills each.
  const std::vector<std::pair<std::string, int>> calls = {{"write", 8},  {"fsync", 4},    {"mkdir", 4},
                                                          {"rename", 2}, {"unlink", 3},   {"unlinkat", 1},
                                                          {"renameat2", 1}, {"symlink", 1}};
  std::vector<KillPoint> out;
  for (Home home : {Home::plain, Home::stow, Home::outside, Home::config_link, Home::config_link_xdg, Home::config_outside})
    for (Op op : {Op::first, Op::second, Op::restore})
      for (const auto& [call, shards] : calls)
        for (int shard = 0; shard < shards; ++shard) out.push_back({home, op, call, shard, shards});
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryDurableCall, ApplyCrash, ::testing::ValuesIn(kill_points()),
                         [](const ::testing::TestParamInfo<KillPoint>& info) {
                           return home_name(info.param.home) + "_" + op_name(info.param.op) + "_" + info.param.call +
                                  "_" + std::to_string(info.param.shard);
                         });

}  // namespace
}  // namespace zarnwick::apply::command
