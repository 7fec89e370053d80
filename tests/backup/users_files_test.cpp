// Which of the user's files the apply's preview says it replaces: a file of the user's own at
// one of the program's paths is named; the user's own configuration that an adapter only edits
// (foot's include line appended to Debian's foot.ini, a loader put into wezterm.lua, keys merged
// into terminator's config) is not, and the apply keeps the user's text.
#include <gtest/gtest.h>

#include <map>
#include <string>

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

std::string debian_foot_ini() { return test::read_file(test::installed_sample("/etc/xdg/foot/foot.ini", "foot")); }

constexpr std::string_view kWeztermLua =
    "local wezterm = require 'wezterm'\nlocal config = wezterm.config_builder()\nconfig.font_size = 11\nreturn config\n";
constexpr std::string_view kTerminatorConfig = "[global_config]\n  borderless = False\n[profiles]\n  [[default]]\n"
                                               "    font = Monospace 11\n";

struct Case {
  const char* name;
  const char* terminal;
  std::map<std::string, std::string> files;  // below ~/.config
  Json replaced;                             // the preview's users_files_replaced
  const char* kept;                          // a file whose text the apply keeps
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UsersFilesReplaced : public commands::test::CommandTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    home.set_env("SHELL", "/usr/bin/bash");
    home.write(".bashrc", "# mine\n");
    system::testing::reset_scan_cache();
  }
  void TearDown() override {
    system::testing::reset_scan_cache();
    CommandTest::TearDown();
  }
  test::TempHome home;
  test::LanguageScope english_{true};
};

TEST_P(UsersFilesReplaced, OnlyTheUsersFilesAtTheProgramsPathsAreNamed) {
  const Case& c = GetParam();
  for (const auto& [path, text] : c.files) home.write(".config/" + path, text == "debian" ? debian_foot_ini() : text);
  auto draft = test_support::kitty_draft();
  draft.extra["v2_target_terminal"] = Json(c.terminal);
  ASSERT_TRUE(design::store::save_draft(draft));

  auto preview = call("v2_preview_draft_diff", Json{{"terminalId", c.terminal}, {"applyAll", false}});
  ASSERT_TRUE(preview->ok) << preview->value.dump();
  EXPECT_EQ(preview->value["users_files_replaced"], c.replaced) << preview->value.dump();

  auto applied = call("v2_apply_draft", Json{{"terminalId", c.terminal}, {"applyAll", false}});
  ASSERT_TRUE(applied->ok) << applied->value.dump();
  const std::string before = c.files.at(c.kept) == "debian" ? debian_foot_ini() : c.files.at(c.kept);
  const std::string after = test::read_file(home.config() / c.kept);
  EXPECT_NE(after, before);
  if (std::string(c.terminal) == "foot") {
    // Only "[main]" and the include line are appended, after an empty line.
    EXPECT_EQ(after, before + "\n[main]\ninclude=" + (home.config() / "foot/zarnwick.ini").string() + "\n");
  } else {
    for (std::size_t at = 0, nl; (nl = before.find('\n', at)) != std::string::npos; at = nl + 1)
      if (const auto line = before.substr(at, nl - at); line.find("font") == std::string::npos)
        EXPECT_NE(after.find(line), std::string::npos) << line << "\n---\n" << after;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Homes, UsersFilesReplaced,
    ::testing::Values(Case{"PristineDebianFootIni", "foot", {{"foot/foot.ini", "debian"}}, Json::array(), "foot/foot.ini"},
                      Case{"FootIniAndAUsersOwnZarnwickIni",
                           "foot",
                           {{"foot/foot.ini", "debian"}, {"foot/zarnwick.ini", "[main]\nfont=mine:size=9\n"}},
                           Json::array({"~/.config/foot/zarnwick.ini"}),
                           "foot/foot.ini"},
                      Case{"UsersWeztermLua", "wezterm", {{"wezterm/wezterm.lua", std::string(kWeztermLua)}},
                           Json::array(), "wezterm/wezterm.lua"},
                      Case{"UsersTerminatorConfig", "terminator", {{"terminator/config", std::string(kTerminatorConfig)}},
                           Json::array(), "terminator/config"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarnwick::backup
