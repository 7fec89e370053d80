// An apply that fails on one of the user's files says which one, in the reply's language: a
// fastfetch config.jsonc or a starship.toml that is not UTF-8 and alacritty.yml as a link to
// nothing fail while planning (the reply is the English display text whatever the language),
// a kitty.conf the system will not let anyone replace (chattr +i) fails in the write stage and
// is undone (the reply follows the language).
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "backup/dotfiles_home.hpp"
#include "commands/call.hpp"
#include "design/store/draft.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace zarnwick::apply::command {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;

struct Case {
  const char* name;
  const char* terminal;
  const char* file;  // below the home folder
  std::function<void(test::TempHome&, const char*)> make;
  const char* english;  // the message with {} for the file's path
  const char* german;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ApplyErrorNamesTheFile : public commands::test::CommandTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    system::testing::reset_scan_cache();
    home.write(".bashrc", "# mine\n");
    home.write(".config/kitty/kitty.conf", "font_size 11\n");
    home.set_env("SHELL", "/usr/bin/bash");
  }
  void TearDown() override {
    if (!immutable.empty()) (void)std::system(("chattr -i '" + immutable.string() + "' 2>/dev/null").c_str());
    CommandTest::TearDown();
    system::testing::reset_scan_cache();
  }
  test::TempHome home;
  fs::path immutable;
};

TEST_P(ApplyErrorNamesTheFile, InBothLanguages) {
  const Case& c = GetParam();
  const fs::path file = home.home() / c.file;
  fs::create_directories(file.parent_path());
  c.make(home, c.file);
  if (std::string(c.name) == "ImmutableKittyConf") {
    if (std::system(("chattr +i '" + file.string() + "' 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "this file system has no immutable flag";
    immutable = file;
  }
  auto draft = backup::test_support::kitty_draft();
  design::sysinfo::FetchLayout layout;
  layout.items.push_back(design::sysinfo::new_fetch_item("os"));
  draft.global.fastfetch.layout = layout;
  draft.extra["v2_target_terminal"] = Json(c.terminal);
  ASSERT_TRUE(design::store::save_draft(draft));
  for (bool english : {true, false}) {
    test::LanguageScope lang(english);
    auto reply = call("v2_apply_draft", Json{{"terminalId", c.terminal}, {"applyAll", false}});
    const std::string expected = fmt::format(fmt::runtime(english ? c.english : c.german), file.string());
    EXPECT_FALSE(reply->ok);
    EXPECT_NE(reply->value.dump().find(expected), std::string::npos) << expected << "\n" << reply->value.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ApplyErrorNamesTheFile,
    ::testing::Values(
        Case{"FastfetchConfigNotUtf8", "kitty", ".config/fastfetch/config.jsonc",
             [](test::TempHome& h, const char* f) { h.write(f, "{\"display\": \"\xFF\"}\n"); },
             "I/O error: {}: stream did not contain valid UTF-8", "I/O error: {}: stream did not contain valid UTF-8"},
        Case{"StarshipTomlNotUtf8", "kitty", ".config/starship.toml",
             [](test::TempHome& h, const char* f) { h.write(f, "format = \"\xFF\"\n"); },
             "I/O error: {}: stream did not contain valid UTF-8", "I/O error: {}: stream did not contain valid UTF-8"},
        Case{"DanglingAlacrittyYml", "alacritty", ".config/alacritty/alacritty.yml",
             [](test::TempHome& h, const char* f) { fs::create_symlink(h.home() / "dotfiles/gone.yml", h.home() / f); },
             "I/O error: {}: No such file or directory (os error 2)", "I/O error: {}: No such file or directory (os error 2)"},
        Case{"ImmutableKittyConf", "kitty", ".config/kitty/kitty.conf",
             [](test::TempHome& h, const char* f) { h.write(f, "font_size 11\n"); },
             "undone; your files are as they were before: I/O error: {}: Operation not permitted (os error 1)",
             "rückgängig gemacht; deine Dateien sind wie vorher: Fehler beim Lesen oder Schreiben: {}: Die Operation ist "
             "nicht erlaubt (os error 1)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarnwick::apply::command
