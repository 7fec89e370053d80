// A file of the user's own at one of the program's paths before the first apply (kitty's
// zarnwick.conf): the apply's preview names it before anything is written, the original state
// keeps it, and every file-changing cleanup gives it back: in place when restoring or removing
// only the program's files, in the archive with the factory reset.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/cleanup/cleanup_request.hpp"
#include "backup/dotfiles_home.hpp"
#include "commands/call.hpp"
#include "design/store/draft.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kUsers = "# my own kitty colours\nbackground #202020\n";

class UsersFileAtAProgramPath : public commands::test::CommandTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    home.set_env("SHELL", "/usr/bin/bash");
    home.write(".bashrc", "# mine\n");
    home.write(".config/kitty/kitty.conf", "font_size 11\n");
    home.write(".config/kitty/zarnwick.conf", std::string(kUsers));
    system::testing::reset_scan_cache();
    ASSERT_TRUE(design::store::save_draft(test_support::kitty_draft()));
  }
  void TearDown() override {
    system::testing::reset_scan_cache();
    CommandTest::TearDown();
  }
  Json preview() {
    auto r = call("v2_preview_draft_diff", Json{{"terminalId", "kitty"}, {"applyAll", false}});
    EXPECT_TRUE(r->ok) << r->value.dump();
    return r->value;
  }
  fs::path users() const { return home.config() / "kitty/zarnwick.conf"; }

  test::TempHome home;
  test::LanguageScope english_{true};
};

TEST_P(UsersFileAtAProgramPath, IsNamedBeforeTheApplyAndGivenBackByTheCleanup) {
  const std::string mode = GetParam();
  EXPECT_EQ(preview()["users_files_replaced"], Json::array({"~/.config/kitty/zarnwick.conf"}));
  EXPECT_EQ(test::read_file(users()), kUsers) << "the preview writes nothing";
  auto applied = call("v2_apply_draft", Json{{"terminalId", "kitty"}, {"applyAll", false}});
  ASSERT_TRUE(applied->ok) << applied->value.dump();
  ASSERT_NE(test::read_file(users()), kUsers);
  system::testing::reset_scan_cache();
  EXPECT_EQ(preview()["users_files_replaced"], Json::array()) << "now the file is the program's";

  const auto plan = call("get_cleanup_plan_cmd", Json{{"mode", mode}});
  ASSERT_TRUE(plan->ok) << plan->value.dump();
  Json entry;
  for (const auto& e : plan->value["files_affected"])
    if (e["path"] == "~/.config/kitty/zarnwick.conf") entry = e;
  auto reply = call("execute_cleanup_cmd", Json{{"request", test_support::cleanup_request(mode)}});
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  EXPECT_EQ(reply->value["success"], true) << reply->value["summary"];
  EXPECT_THAT(reply->value["summary"].get<std::string>(), Not(HasSubstr("zarnwick.conf")));
  if (mode == "factory_reset") {
    EXPECT_EQ(entry["action"], "MoveToArchive") << plan->value.dump();
    const std::string archive = reply->value["archive_path"];
    EXPECT_EQ(test::read_file(home.home() / archive.substr(2) / ".config/kitty/zarnwick.conf"), kUsers)
        << "the archive holds the user's version, not the program's";
    EXPECT_FALSE(fs::exists(users()));
  } else {
    EXPECT_EQ(entry["action"], "RevertToOriginal") << plan->value.dump();
    EXPECT_EQ(test::read_file(users()), kUsers) << "given back in place";
    EXPECT_EQ(test::read_file(home.config() / "kitty/kitty.conf"), "font_size 11\n");
  }
  if (mode == "remove_managed_only")
    EXPECT_EQ(entry["details"], "Your own file from before the first apply comes back (from the original state).");
}

INSTANTIATE_TEST_SUITE_P(EveryFileChangingMode, UsersFileAtAProgramPath,
                         ::testing::Values("restore_original", "remove_managed_only", "factory_reset"));

// A user's own file at one of the per-terminal paths: named before the apply like any file of the
// user's it replaces, and never lost by a cleanup: given back in place, or kept in the archive.
class UsersFileAtAPerTerminalPath : public UsersFileAtAProgramPath {};

TEST_P(UsersFileAtAPerTerminalPath, IsNamedAndNeverLost) {
  const std::string mode = GetParam();
  fs::remove(users());
  const std::string own[] = {"# my own prompt\nadd_newline = false\n", "// my own fetch\n{}\n"};
  const fs::path folder = home.config() / "zarnwick/terminals/kitty";
  const fs::path files[] = {folder / "starship.toml", folder / "fastfetch.jsonc"};
  for (std::size_t i = 0; i < 2; ++i) home.write(fs::relative(files[i], home.home()), own[i]);
  system::testing::reset_scan_cache();
  const std::string named = preview()["users_files_replaced"].dump();
  auto applied = call("v2_apply_draft", Json{{"terminalId", "kitty"}, {"applyAll", false}});
  ASSERT_TRUE(applied->ok) << applied->value.dump();
  std::vector<std::size_t> written;
  for (std::size_t i = 0; i < 2; ++i) {
    if (fs::exists(files[i]) && test::read_file(files[i]) == own[i]) continue;
    EXPECT_THAT(named, HasSubstr("~/" + fs::relative(files[i], home.home()).string())) << "named before the apply";
    if (fs::exists(files[i])) written.push_back(i);
  }
  ASSERT_FALSE(written.empty()) << applied->value.dump();
  auto reply = call("execute_cleanup_cmd", Json{{"request", test_support::cleanup_request(mode)}});
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  // Every file the apply wrote over is given back, or kept in the archive.
  for (const std::size_t i : written) {
    if (mode == "factory_reset" && !fs::exists(files[i])) {
      const std::string archive = reply->value["archive_path"];
      EXPECT_EQ(test::read_file(home.home() / archive.substr(2) / fs::relative(files[i], home.home())), own[i]) << files[i];
    } else {
      EXPECT_EQ(test::read_file(files[i]), own[i]) << files[i];
    }
  }
  // Back to the original state gives back a removed one too.
  if (mode == "restore_original")
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(test::read_file(files[i]), own[i]) << files[i];
}

INSTANTIATE_TEST_SUITE_P(EveryFileChangingMode, UsersFileAtAPerTerminalPath,
                         ::testing::Values("restore_original", "remove_managed_only", "factory_reset"));

}  // namespace
}  // namespace zarnwick::backup
