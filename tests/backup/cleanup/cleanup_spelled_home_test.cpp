// The home folder spelled otherwise at the cleanup than at the apply (a doubled or a final slash,
// a "/./", the home reached through a link): one folder is one folder, so every cleanup mode and
// the restore find the program's files as its own and leave none of them behind, the spin logo
// beside fastfetch's configuration included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apply/command/apply_draft.hpp"
#include "backup/cleanup/cleanup_request.hpp"
#include "backup/dotfiles_home.hpp"
#include "commands/call.hpp"
#include "design/store/draft.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;
using ::testing::HasSubstr;
using ::testing::Not;

// One way to spell the same folders. Both functions get the real paths and return the text for the
// environment variable. The name becomes part of the test's name, so it may hold only letters,
// digits and underscores.
struct Spelling {
  const char* name;
  // HOME and XDG_CONFIG_HOME from the home folder H and the temporary root R; empty: unset.
  std::string (*home)(const fs::path& h, const fs::path& r);
  std::string (*config)(const fs::path& h, const fs::path& r);
};

// The first three rows respell only the configuration folder: with H = /t/home, config_dot gives
// /t/home/./.config. The last two respell HOME and return an empty configuration path, so that
// folder has to follow from HOME.
const Spelling kSpellings[] = {
    {"config_doubled_slash", [](const fs::path& h, const fs::path&) { return h.string(); },
     [](const fs::path& h, const fs::path&) { return h.string() + "//.config"; }},
    {"config_dot", [](const fs::path& h, const fs::path&) { return h.string(); },
     [](const fs::path& h, const fs::path&) { return h.string() + "/./.config"; }},
    {"config_final_slash", [](const fs::path& h, const fs::path&) { return h.string(); },
     [](const fs::path& h, const fs::path&) { return h.string() + "/.config/"; }},
    {"home_doubled_slash", [](const fs::path& h, const fs::path&) { return h.string() + "//"; },
     [](const fs::path&, const fs::path&) { return std::string(); }},
    {"home_through_a_link", [](const fs::path&, const fs::path& r) { return (r / "home-link").string(); },
     [](const fs::path&, const fs::path&) { return std::string(); }},
};

using Case = std::tuple<std::size_t, const char*>;

// The parameter is an index into kSpellings and a mode.
class CleanupInAHomeSpelledOtherwise : public commands::test::CommandTest, public ::testing::WithParamInterface<Case> {
 protected:
  // The apply runs under the usual spelling, and only then do the variables change. A failed
  // ASSERT here skips the test body, while TearDown still runs.
  void SetUp() override {
    CommandTest::SetUp();
    home.set_env("SHELL", "/usr/bin/bash");
    home.write(".bashrc", "# mine\nalias ll='ls -l'\n");
    home.write(".config/kitty/kitty.conf", "font_size 11\n");
    system::testing::reset_scan_cache();
    auto draft = test_support::kitty_draft();
    design::sysinfo::FetchLayout layout;
    layout.items.push_back(design::sysinfo::new_fetch_item("os"));
    layout.logo = design::sysinfo::FetchLogoCustom{.lines = {"/\\", "\\/"}, .color = std::nullopt, .line_colors = {}};
    layout.logo_spin = true;
    draft.global.fastfetch.layout = layout;
    ASSERT_TRUE(design::store::save_draft(draft));
    apply::command::ApplyDraftArgs args;
    args.terminal_id = "kitty";
    auto applied = apply::command::run_apply_draft(args);
    ASSERT_TRUE(applied) << applied.error();
    // Without this check the test could pass on files that the apply had never made.
    // symlink_status doesn't follow links, so a dangling link counts as present.
    for (const char* ours : kOurs) ASSERT_TRUE(fs::exists(fs::symlink_status(home.home() / ours))) << ours;

    const Spelling& s = kSpellings[std::get<0>(GetParam())];
    // The link is made in every case, though only home_through_a_link uses it, and it must exist
    // before HOME leads through it.
    fs::create_directory_symlink(home.home(), home.root() / "home-link");
    home.set_env("HOME", s.home(home.home(), home.root()));
    const std::string config = s.config(home.home(), home.root());
    // An empty string becomes nullopt, which unsets the variable instead of setting it to an empty
    // value.
    home.set_env("XDG_CONFIG_HOME", config.empty() ? std::nullopt : std::optional(config));
    // Data and cache paths given by their own variables would bypass the respelled HOME, so these
    // are unset too.
    if (config.empty()) {
      home.set_env("XDG_DATA_HOME", std::nullopt);
      home.set_env("XDG_CACHE_HOME", std::nullopt);
    }
    // A scan cached during the apply would still carry the old spelling.
    system::testing::reset_scan_cache();
  }
  void TearDown() override {
    system::testing::reset_scan_cache();
    CommandTest::TearDown();
  }

  // Paths relative to the home folder, checked as present after the apply and as gone after the
  // cleanup.
  static constexpr const char* kOurs[] = {".config/kitty/zarnwick.conf",
                                          ".config/zarnwick/terminals/kitty/starship.toml",
                                          ".config/fastfetch/zarnwick-spin-logo.txt",
                                          ".local/bin/zarnwick-fetch",
                                          ".local/bin/.zarnwick-fetch.managed"};
  test::TempHome home;
  // The test searches for English sentences that must be absent; in another language those checks
  // would pass without proving anything.
  test::LanguageScope english_{true};
};

// Three modes go through plan and execution; v2_restore_ist is a command of its own, without a
// plan.
TEST_P(CleanupInAHomeSpelledOtherwise, LeavesNoneOfTheProgramsFiles) {
  const std::string mode = std::get<1>(GetParam());
  std::shared_ptr<commands::test::Answer> reply;
  if (mode == "v2_restore_ist") {
    reply = call("v2_restore_ist", Json{{"terminalId", "kitty"}});
    ASSERT_TRUE(reply->ok) << reply->value.dump();
  } else {
    auto plan = call("get_cleanup_plan_cmd", Json{{"mode", mode}});
    ASSERT_TRUE(plan->ok) << plan->value.dump();
    EXPECT_THAT(plan->value.dump(), Not(HasSubstr("Zarnwick did not write this file")));
    reply = call("execute_cleanup_cmd", Json{{"request", test_support::cleanup_request(mode)}});
    ASSERT_TRUE(reply->ok) << reply->value.dump();
    // An answered command can still report an unsuccessful cleanup, so success is checked besides
    // ok.
    EXPECT_EQ(reply->value["success"], true) << reply->value["summary"];
  }
  EXPECT_THAT(reply->value.dump(), Not(HasSubstr("not written by Zarnwick")));
  for (const char* ours : kOurs) EXPECT_FALSE(fs::exists(fs::symlink_status(home.home() / ours))) << ours;
  // The whole text is compared, so even a leftover blank line from the removed block would fail.
  EXPECT_EQ(test::read_file(home.home() / ".bashrc"), "# mine\nalias ll='ls -l'\n");
}

// Five spellings times four modes make 20 tests; Range excludes its end, giving the indices 0 to
// 4.
INSTANTIATE_TEST_SUITE_P(EverySpellingAndMode, CleanupInAHomeSpelledOtherwise,
                         ::testing::Combine(::testing::Range<std::size_t>(0, std::size(kSpellings)),
                                            ::testing::Values("remove_managed_only", "restore_original",
                                                              "factory_reset", "v2_restore_ist")),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // Joins both parts, as in config_dot_factory_reset, which keeps each
                           // name unique.
                           return std::string(kSpellings[std::get<0>(info.param)].name) + "_" + std::get<1>(info.param);
                         });

}  // namespace
}  // namespace zarnwick::backup
