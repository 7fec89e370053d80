// The status report from its sources and its JSON form, and the command in a temporary home.
#include "services/status/status.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapters/registry/registry.hpp"
#include "backup/capture.hpp"
#include "backup/ist_overview.hpp"
#include "commands/call.hpp"
#include "services/machine/machine.hpp"
#include "lib/lang_guard.hpp"
#include "lib/local_time.hpp"
#include "lib/paths.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace zarnwick::services::status {
namespace {

namespace fs = std::filesystem;
using system::DetectedComponent;
using test::LanguageScope;

// Fills the fields in order and leaves the third empty, so the tests vary only the id, name,
// version and availability.
DetectedComponent component(std::string id, std::string name, std::optional<std::string> version, bool available) {
  return {std::move(id), std::move(name), std::nullopt, std::move(version), available};
}

TEST(SystemStatus, NothingDetectedInBothLanguages) {
  // The terminal name stays "Unbekannt" in the English round too; of the values checked here, only
  // the starship hint follows the language.
  for (bool english : {true, false}) {
    LanguageScope lang(english);
    // The two empty optionals stand for no captured state and no list of design ids; both have to
    // end as plain zeros and nulls.
    auto r = system_status_from({}, std::nullopt, std::nullopt);
    EXPECT_EQ(r.app_version, "1.5.1");
    EXPECT_EQ(r.terminal_name, "Unbekannt");
    EXPECT_EQ(r.terminal_version, std::nullopt);
    EXPECT_FALSE(r.terminal_found);
    EXPECT_TRUE(r.installed_terminals.empty());
    EXPECT_EQ(r.shell_name, std::nullopt);
    EXPECT_EQ(r.starship_init_hint, english ? "Requirement: starship init active in your shell"
                                            : "Voraussetzung: starship init in deiner Shell aktiv");
    EXPECT_FALSE(r.ist_captured);
    EXPECT_EQ(r.ist_captured_at, std::nullopt);
    EXPECT_EQ(r.ist_file_count, 0u);
    EXPECT_EQ(r.timeline_count, 0u);
    EXPECT_EQ(r.my_designs_count, 0u);
  }
}

TEST(SystemStatus, CurrentAndInstalledTerminalsShellAndTools) {
  system::SystemInfo info;
  // Four of the five are available. The report has to list these in this order and leave out
  // kitty.
  info.terminals = {component("konsole", "konsole", "23.08", true), component("foot", "foot", "1.13", true),
                    component("kitty", "kitty", std::nullopt, false), component("alacritty", "alacritty", {}, true),
                    component("ghostty", "ghostty", {}, true)};
  info.active_terminal = info.terminals[0];
  info.shells = {component("bash", "bash", "5.2", false), component("fish", "fish", "3.6", true)};
  // The ids differ from the names in case, and fastfetch still has to be found.
  info.optional_programs = {component("Starship", "starship", "1.16", false), component("FASTFETCH", "fastfetch", "2.8", true)};
  auto r = system_status_from(info, std::nullopt, std::nullopt);
  EXPECT_EQ(r.terminal_name, "konsole");  // as detected, without the display mapping
  EXPECT_EQ(r.terminal_version, "23.08");
  EXPECT_TRUE(r.terminal_found);
  // The list uses display names, so "konsole" becomes "Konsole" here although terminal_name above
  // keeps the detected spelling. foot stays in lower case.
  EXPECT_EQ(r.installed_terminals, (std::vector<std::string>{"Konsole", "foot", "Alacritty", "Ghostty"}));
  EXPECT_EQ(r.shell_name, "fish");  // no active shell: the first available one
  EXPECT_EQ(r.shell_version, "3.6");
  EXPECT_FALSE(r.starship_installed);  // found but unavailable
  // The detected 1.16 must not show up beside a program that is reported as not installed.
  EXPECT_EQ(r.starship_version, std::nullopt);
  EXPECT_TRUE(r.fastfetch_installed);
  EXPECT_EQ(r.fastfetch_version, "2.8");

  // An active terminal that is not available is current, but not listed.
  info.active_terminal = component("kitty", "kitty", "0.26", false);
  r = system_status_from(info, std::nullopt, std::nullopt);
  EXPECT_EQ(r.terminal_name, "kitty");
  EXPECT_TRUE(r.terminal_found);
  // The list comes from info.terminals, which the new active terminal leaves unchanged, so the
  // count stays at four.
  EXPECT_EQ(r.installed_terminals.size(), 4u);
  EXPECT_EQ(terminal_display_name(component("kitty", "kitty", {}, true)), "Kitty");
  // An id without a display name of its own falls back to the component's name: "Kitty2" gives
  // "Kitty Two".
  EXPECT_EQ(terminal_display_name(component("Kitty2", "Kitty Two", {}, true)), "Kitty Two");
}

TEST(SystemStatus, CountsAndCaptureTimeInTheReply) {
  const auto at = lib::Timestamp(std::chrono::sys_days(std::chrono::year(2026) / 1 / 2) + std::chrono::hours(3) +
                                 std::chrono::minutes(4) + std::chrono::seconds(5) + std::chrono::milliseconds(120));
  // The seven ids split into 3 + 3 + 1. The prefix "tl-" is matched with its hyphen and in lower
  // case, so "tl" and "TL-1" count as designs, and autosave counts in neither group.
  const std::vector<std::string> ids = {"tl-1", "tl-2", "autosave", "my-1", "tl-", "TL-1", "tl"};
  LanguageScope english(true);
  auto r = system_status_from({}, CapturedState{at, 7}, ids);
  EXPECT_EQ(r.timeline_count, 3u);     // tl-1, tl-2 and tl-
  EXPECT_EQ(r.my_designs_count, 3u);   // my-1, TL-1 and tl
  // Comparing the whole text also fixes the order of the keys and that missing values are written
  // as null instead of being left out.
  EXPECT_EQ(services::machine::encode_system_status(r),
            R"({"app_version":"1.5.1","terminal_name":"Unbekannt","terminal_version":null,"terminal_found":false,)"
            R"("installed_terminals":[],"shell_name":null,"shell_version":null,)"
            R"("starship_init_hint":"Requirement: starship init active in your shell","starship_installed":false,)"
            R"("starship_version":null,"fastfetch_installed":false,"fastfetch_version":null,"ist_captured":true,)"
            R"("ist_captured_at":"2026-01-02T03:04:05.120+00:00","ist_file_count":7,"timeline_count":3,)"
            R"("my_designs_count":3})");
  // The fraction grows in groups of three digits: 120 ms gives ".120", and one microsecond more
  // needs ".120001".
  EXPECT_EQ(ist_captured_at(at + std::chrono::microseconds(1)), "2026-01-02T03:04:05.120001+00:00");
  // A whole second has no fraction at all, not ".000".
  EXPECT_EQ(ist_captured_at(lib::Timestamp(std::chrono::sys_days(std::chrono::year(2026) / 1 / 2))),
            "2026-01-02T00:00:00+00:00");
}

class StatusCommand : public commands::test::CommandTest {
 protected:
  // Runs the command with an empty argument object. A failed reply is recorded but does not stop
  // the test, so the caller goes on with the error value; where a failure is expected, the test
  // uses call directly.
  platform::json::Json status() {
    auto reply = call("v2_get_system_status", platform::json::Json::object());
    EXPECT_TRUE(reply->ok) << reply->value.dump();
    return reply->value;
  }
  // GoogleTest builds a new fixture for each test, so files written by one test cannot change the
  // counts of another.
  test::TempHome home;
};

// The designs folder's names are counted without being read, the original state once captured
// gives its time and file count, and a damaged one fails the call with its localized text.
TEST_F(StatusCommand, DesignsAndTheOriginalStateThroughTheDispatcher) {
  // Covers the whole test, because the expected report further down is built here and its starship
  // hint has to be in the same language as the command's.
  LanguageScope english(true);
  for (const char* id : {"tl-1", "tl-2", "tl-", "autosave", "my-1", "TL-1"})
    home.write(std::string(".local/share/zarnwick/designs/") + id + ".json", "{ damaged");
  platform::json::Json r = status();
  std::vector<std::string> keys;
  // The expected list is not alphabetical, so this also checks that the JSON object keeps its keys
  // in the order they were inserted.
  for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"app_version", "terminal_name", "terminal_version", "terminal_found",
                                            "installed_terminals", "shell_name", "shell_version",
                                            "starship_init_hint", "starship_installed", "starship_version",
                                            "fastfetch_installed", "fastfetch_version", "ist_captured",
                                            "ist_captured_at", "ist_file_count", "timeline_count",
                                            "my_designs_count"}));
  EXPECT_EQ(r["timeline_count"], 3);
  // Only my-1 and TL-1 are left once the three "tl-" names and autosave are taken out.
  EXPECT_EQ(r["my_designs_count"], 2);
  EXPECT_EQ(r["ist_captured"], false);
  EXPECT_TRUE(r["ist_captured_at"].is_null());
  EXPECT_EQ(r["ist_file_count"], 0);
  // Terminals, shells and tools depend on the host that runs the test, so the expectation comes
  // from a scan of the same machine instead of fixed values.
  const auto expected = system_status_from(system::scan_system(), std::nullopt,
                                           std::vector<std::string>{"tl-1", "tl-2", "tl-", "autosave", "my-1", "TL-1"});
  EXPECT_EQ(r, services::machine::system_status_json(expected)) << "the machine's part is the snapshot's";

  // A designs folder that cannot be listed counts nothing, silently.
  const fs::path designs = home.data() / "zarnwick/designs";
  // The folder has to go first, since a file cannot be written where a directory stands.
  fs::remove_all(designs);
  // A plain file at this path makes the listing fail whatever the user's permissions are, even for
  // root.
  home.write(".local/share/zarnwick/designs", "a file");
  // status also expects an ok reply, so a listing error passed on to the caller would fail here.
  r = status();
  EXPECT_EQ(r["timeline_count"], 0);
  EXPECT_EQ(r["my_designs_count"], 0);

  // The capture gets a system with bash as its one shell instead of a scan, so the host's own
  // shells are not passed to it.
  system::SystemInfo bash;
  bash.shells.push_back({"bash", "bash", std::nullopt, std::nullopt, true});
  home.write(".bashrc", "rc\n");
  auto captured = backup::capture_original_state(backup::default_capture_context().value(), bash,
                                                 adapters::build_adapter_registry(), lib::local_now());
  ASSERT_TRUE(captured) << lib::describe_app_error(captured.error());
  auto info = backup::load_ist_state_info();
  // Two layers are checked: the load succeeded, and there is a captured state. The double
  // dereferences below need both.
  ASSERT_TRUE(info && *info);
  r = status();
  EXPECT_EQ(r["ist_captured"], true);
  // The capture time differs on each run, so it is compared with the stored state; the pattern
  // below then checks its form on its own.
  EXPECT_EQ(r["ist_captured_at"], ist_captured_at((*info)->captured_at));
  // The fraction is absent or has three, six or nine digits, and the offset is +00:00 although the
  // capture was given local_now.
  EXPECT_THAT(r["ist_captured_at"].get<std::string>(),
              ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{3}|\\.[0-9]{6}|"
                                      "\\.[0-9]{9})?\\+00:00"));
  EXPECT_EQ(r["ist_file_count"], (*info)->files.size());
  EXPECT_GT(r["ist_file_count"].get<int>(), 0);

  const fs::path stored = lib::ist_state_dir().value() / "original.json";
  // The file is read and then overwritten below, which needs both owner permissions.
  fs::permissions(stored, fs::perms::owner_read | fs::perms::owner_write);
  const std::string text = test::read_file(stored);
  // Half of a JSON object has no closing brace and cannot be parsed. The path is made relative
  // because home.write takes paths below the home.
  home.write(fs::relative(stored, home.home()), text.substr(0, text.size() / 2));
  std::vector<std::string> texts;
  for (bool english_text : {true, false}) {
    LanguageScope lang(english_text);
    // Loaded again within each language scope, so the direct error and the command's reply are
    // worded in the same language.
    const auto failure = backup::load_ist_state_info();
    ASSERT_FALSE(failure);
    auto reply = call("v2_get_system_status", platform::json::Json::object());
    ASSERT_FALSE(reply->ok);
    EXPECT_EQ(reply->value, platform::json::Json(failure.error().message)) << "the message alone, without its kind";
    texts.push_back(reply->value.get<std::string>());
  }
  EXPECT_NE(texts[0], texts[1]) << "each in the language of its moment";
}

}  // namespace
}  // namespace zarnwick::services::status
