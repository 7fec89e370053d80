// The home folder renamed after an apply (usermod -m; HOME and the XDG folders follow): every
// file-changing cleanup and the restore work in the home as it is now. Back to the original
// state means the listing from before the apply; the other modes leave none of the program's
// files or lines; nothing is written at the old place and no reply blames a backup.
#include <sys/stat.h>

#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apply/command/apply_draft.hpp"
#include "backup/cleanup/cleanup_request.hpp"
#include "backup/dotfiles_home.hpp"
#include "commands/call.hpp"
#include "design/store/draft.hpp"
#include "lib/lang_guard.hpp"
#include "lib/paths.hpp"
#include "support/shell_run.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;
using ::testing::HasSubstr;
using ::testing::Not;

// Every entry below `home` by its path relative to it, links not followed; the program's own
// data, cache and backup folders and the cleanup archive left out.
std::map<fs::path, std::string> relative_listing(const fs::path& home) {
  std::map<fs::path, std::string> out;
  for (auto it = fs::recursive_directory_iterator(home); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path rel = it->path().lexically_relative(home);
    const std::string name = rel.native();
    if (name == ".local/share/zarnwick" || name == ".cache/zarnwick" || name == "Zarnwick-Sicherung" ||
        name.starts_with("Zarnwick-Archiv-")) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    std::string v = fmt::format("{:o} ", st.st_mode);
    if (S_ISREG(st.st_mode)) v += lib::sha256_hex(test::read_file(it->path()));
    if (S_ISLNK(st.st_mode)) v += fs::read_symlink(it->path()).string();
    out[rel] = v;
  }
  return out;
}

class CleanupInAMovedHome : public commands::test::CommandTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    home.set_env("SHELL", "/usr/bin/bash");
    home.write(".bashrc", "# mine\nalias ll='ls -l'\n");
    home.write(".config/kitty/kitty.conf", "font_size 11\n");
    system::testing::reset_scan_cache();
    before = relative_listing(home.home());
    ASSERT_TRUE(design::store::save_draft(test_support::kitty_draft()));
    apply::command::ApplyDraftArgs args;
    args.terminal_id = "kitty";
    auto applied = apply::command::run_apply_draft(args);
    ASSERT_TRUE(applied) << applied.error();
    ASSERT_TRUE(fs::exists(home.config() / "kitty/zarnwick.conf"));
    ASSERT_TRUE(fs::exists(home.home() / ".local/bin/zarnwick-fetch"));

    moved = home.root() / "renamed";
    fs::rename(home.home(), moved);
    home.set_env("HOME", moved.string());
    home.set_env("XDG_CONFIG_HOME", (moved / ".config").string());
    home.set_env("XDG_DATA_HOME", (moved / ".local/share").string());
    home.set_env("XDG_CACHE_HOME", (moved / ".cache").string());
    system::testing::reset_scan_cache();
  }
  void TearDown() override {
    system::testing::reset_scan_cache();
    CommandTest::TearDown();
  }

  // None of the program's files, no managed line anywhere, nothing said about a damaged backup or
  // files the program would not have written, and the old place never made again.
  void expect_clean_reply(const Json& reply) {
    const std::string text = reply.dump();
    EXPECT_THAT(text, Not(HasSubstr("snapshot_integrity_failed")));
    EXPECT_THAT(text, Not(HasSubstr("does not match")));
    EXPECT_THAT(text, Not(HasSubstr("not written by Zarnwick")));
    EXPECT_FALSE(fs::exists(home.home())) << "nothing is written at the old place";
  }
  void expect_none_of_ours() {
    for (const char* ours : {".config/kitty/zarnwick.conf", ".config/zarnwick/terminals/kitty/fastfetch.jsonc",
                             ".config/zarnwick/terminals/kitty/starship.toml", ".local/bin/zarnwick-fetch",
                             ".local/bin/.zarnwick-fetch.managed", ".config/mirevane/animation/play.sh"})
      EXPECT_FALSE(fs::exists(fs::symlink_status(moved / ours))) << ours;
    EXPECT_EQ(test::run_shell("grep -rlI -e 'ZARNWICK MANAGED' -e 'include zarnwick.conf' " + moved.string() +
                              " --exclude-dir=zarnwick --exclude-dir='Zarnwick-*'")
                  .output,
              "");
  }

  test::TempHome home;
  test::LanguageScope english_{true};
  std::map<fs::path, std::string> before;
  fs::path moved;
};

TEST_P(CleanupInAMovedHome, WorksInTheHomeAsItIsNow) {
  const std::string mode = GetParam();
  std::shared_ptr<commands::test::Answer> reply;
  if (mode == "v2_restore_ist") {
    reply = call("v2_restore_ist", Json{{"terminalId", "kitty"}});
    ASSERT_TRUE(reply->ok) << reply->value.dump();
  } else {
    reply = call("execute_cleanup_cmd", Json{{"request", test_support::cleanup_request(mode)}});
    ASSERT_TRUE(reply->ok) << reply->value.dump();
    EXPECT_EQ(reply->value["success"], true) << reply->value["summary"];
  }
  expect_clean_reply(reply->value);
  expect_none_of_ours();
  if (mode == "v2_restore_ist" || mode == "restore_original") {
    EXPECT_EQ(relative_listing(moved), before);
  } else if (mode == "remove_managed_only") {
    EXPECT_EQ(test::read_file(moved / ".bashrc"), "# mine\nalias ll='ls -l'\n");
    EXPECT_EQ(test::read_file(moved / ".config/kitty/kitty.conf"), "font_size 11\n");
  } else {
    const std::string archive = reply->value["archive_path"];
    EXPECT_EQ(test::read_file(moved / archive.substr(2) / ".config/kitty/kitty.conf").find("font_size 11\n"), 0u);
    EXPECT_EQ(test::read_file(moved / ".bashrc"), "# mine\nalias ll='ls -l'\n");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFileChangingMode, CleanupInAMovedHome,
                         ::testing::Values("restore_original", "remove_managed_only", "factory_reset", "v2_restore_ist"));

}  // namespace
}  // namespace zarnwick::backup
