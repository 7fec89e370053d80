// What the backup dialog is told of the original state: the stored files, what a capture would
// take today that the stored state lacks, and, around it, the profile, backup files and
// archived states; reached through the dispatcher as the page calls them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "adapters/registry/registry.hpp"
#include "backup/capture.hpp"
#include "backup/cleanup.hpp"
#include "backup/ist_adopt.hpp"
#include "backup/ist_overview.hpp"
#include "backup/original_state.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "lib/paths.hpp"
#include "ist_fixture.hpp"
#include "ist_fixture_backup.hpp"
#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;
using test_support::march7;

system::SystemInfo kitty_bash_snapshot() {
  system::SystemInfo s;
  s.terminals.push_back({"kitty", "kitty", "/usr/bin/kitty", "0.26.5", true});
  s.shells.push_back({"bash", "bash", "/usr/bin/bash", "5.2.15", true});
  return s;
}

class IstInfo : public commands::test::CommandTest {
 protected:
  void capture() {
    auto outcome = capture_original_state(default_capture_context().value(), kitty_bash_snapshot(),
                                          adapters::build_adapter_registry(), march7());
    ASSERT_TRUE(outcome) << lib::describe_app_error(outcome.error());
    ASSERT_TRUE(std::holds_alternative<Captured>(*outcome));
  }
  std::optional<IstStateInfo> info() {
    auto built = build_ist_state_info(kitty_bash_snapshot(), adapters::build_adapter_registry());
    EXPECT_TRUE(built) << lib::describe_app_error(built.error());
    return built ? *built : std::nullopt;
  }
  fs::path ist() const { return lib::ist_state_dir().value(); }

  test::TempHome home;
  test::LanguageScope english_{true};
};

TEST_F(IstInfo, NoStateRepliesNull) {
  EXPECT_FALSE(info().has_value());
  auto answer = call("get_ist_state_info", Json::object());
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  EXPECT_TRUE(answer->value.is_null());
}

TEST_F(IstInfo, NewHelperIsUncapturedAndStoredFilesKeepTheirKinds) {
  const fs::path h = home.home();
  home.write(".bashrc", "# bash\n");
  home.write(".config/kitty/kitty.conf", "font_size 11\n");
  capture();
  if (HasFatalFailure()) return;

  auto before = info();
  ASSERT_TRUE(before);
  EXPECT_TRUE(before->uncaptured_paths.empty());
  const auto kind_of = [&](const IstStateInfo& i, const fs::path& p) {
    for (const auto& f : i.files)
      if (f.path == p) return f.kind;
    return std::string("absent");
  };
  EXPECT_EQ(kind_of(*before, h / ".bashrc"), "regular");
  EXPECT_EQ(kind_of(*before, h / ".config/kitty/zarnwick.conf"), "missing");

  // Referenced after the capture: a capture today would take it, the stored state lacks it.
  home.write(".config/kitty/kitty.conf", "font_size 11\ninclude ~/.config/kitty/themes/new.conf\n");
  home.write(".config/kitty/themes/new.conf", "background #000000\n");
  fs::create_symlink(h / ".bashrc", h / ".config/kitty/linked.conf");
  home.write(".config/kitty/kitty.conf",
             "font_size 11\ninclude ~/.config/kitty/themes/new.conf\ninclude ~/.config/kitty/linked.conf\n");
  auto after = info();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->uncaptured_paths, (std::vector<fs::path>{h / ".config/kitty/themes/new.conf"}));
  ASSERT_EQ(after->skipped_helpers.size(), 1u);
  EXPECT_EQ(after->skipped_helpers[0].path, h / ".config/kitty/linked.conf");
  EXPECT_EQ(after->skipped_helpers[0].reason, CaptureSkipReason::link);

  // A stored path no adapter reports any more shows only in files (bash not detected now).
  system::SystemInfo kitty_only = kitty_bash_snapshot();
  kitty_only.shells.clear();
  auto without_bash = build_ist_state_info(kitty_only, adapters::build_adapter_registry());
  ASSERT_TRUE(without_bash && *without_bash);
  EXPECT_EQ(kind_of(**without_bash, h / ".bashrc"), "regular");
  for (const auto& p : (*without_bash)->uncaptured_paths) EXPECT_NE(p, h / ".bashrc");

  auto answer = call("get_ist_state_info", Json::object());
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  ASSERT_TRUE(answer->value.is_object());
  std::vector<std::string> keys;
  for (auto it = answer->value.begin(); it != answer->value.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"captured_at", "files", "uncaptured_paths", "skipped_helpers"}));
  EXPECT_TRUE(answer->value["captured_at"].get<std::string>().ends_with("Z"));
  EXPECT_EQ(answer->value["files"][0].size(), 2u);
}

TEST_F(IstInfo, DamagedStateRejectsWithItsError) {
  fs::create_directories(ist());
  home.write(".local/share/zarnwick/ist-state/.locked", "locked\n");
  auto answer = call("get_ist_state_info", Json::object());
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->value.value("kind", ""), "io") << answer->value.dump();
  auto loaded = load_ist_state_info();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().kind, "io");
}

class IstOverviewTest : public IstInfo {
 protected:
  Json overview() {
    auto answer = call("get_ist_overview_cmd", Json::object());
    EXPECT_TRUE(answer->ok) << answer->value.dump();
    return answer->value;
  }
  fs::path backups() const { return home.home() / "Zarnwick-Sicherung"; }
  fs::path archive() const { return lib::ist_archive_dir().value(); }
};

TEST_F(IstOverviewTest, WithoutStateTheFoldersAreStillListed) {
  home.write("Zarnwick-Sicherung/Ausgangszustand-2025-03-07_142501.json", "{}");
  fs::create_symlink(backups() / "Ausgangszustand-2025-03-07_142501.json", backups() / "Ausgangszustand-link.json");
  home.write("Zarnwick-Sicherung/Ausgangszustand.json", "{}");
  // Archived: one valid with a profile-less folder, one whose manifest fails.
  auto state = new_original_state({test_support::missing(home.home() / ".zshrc")}, lib::now_utc()).value();
  fs::create_directories(archive() / "2025-03-01_100000");
  ASSERT_TRUE(write_original_state(state, archive() / "2025-03-01_100000"));
  auto broken = state;
  broken.manifest_hash = std::string(64, '0');
  fs::create_directories(archive() / "2025-03-02_100000");
  home.write(".local/share/zarnwick/ist-archiv/2025-03-02_100000/original.json", serialize_original_state(broken).value());

  const Json o = overview();
  std::vector<std::string> keys;
  for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"ist", "profile", "backup_dir", "backups", "archive", "zarnwick_layer_present"}));
  EXPECT_TRUE(o["ist"].is_null());
  EXPECT_TRUE(o["profile"].is_null());
  EXPECT_EQ(o["backup_dir"], Json(backups().native()));
  ASSERT_EQ(o["backups"].size(), 1u);
  EXPECT_EQ(o["backups"][0]["name"], Json("Ausgangszustand-2025-03-07_142501.json"));
  ASSERT_EQ(o["archive"].size(), 1u);
  EXPECT_EQ(o["archive"][0]["id"], Json("2025-03-01_100000"));
  EXPECT_EQ(o["archive"][0]["has_profile"], Json(false));
  EXPECT_EQ(o["zarnwick_layer_present"], Json(false));
}

TEST_F(IstOverviewTest, StateProfileAndTheManagedLayer) {
  home.write(".bashrc", "# bash\n");
  capture();
  if (HasFatalFailure()) return;
  Json o = overview();
  ASSERT_TRUE(o["ist"].is_object());
  EXPECT_EQ(o["profile"]["home"], Json(home.home().native()));
  EXPECT_EQ(o["profile"]["late"], Json(false));
  EXPECT_TRUE(o["profile"]["system"].is_object());
  EXPECT_EQ(o["backups"].size(), 1u) << "the first capture's backup file";
  EXPECT_EQ(o["zarnwick_layer_present"], Json(false));

  home.write(".bashrc", "# bash\n# >>> ZARNWICK MANAGED BLOCK >>>\n# DO NOT EDIT THIS BLOCK MANUALLY.\nexport A=1\n"
                        "# <<< ZARNWICK MANAGED BLOCK <<<\n");
  EXPECT_EQ(overview()["zarnwick_layer_present"], Json(true));
  auto removed = remove_managed_layers(lib::snapshots_dir().value(), lib::journal_dir().value());
  ASSERT_TRUE(removed && *removed) << "the block is taken away as remove_managed_only does";
  EXPECT_EQ(overview()["zarnwick_layer_present"], Json(false));

  // A profile that belongs to another state rejects the overview, not the info.
  const fs::path ist_dir = lib::ist_state_dir().value();
  ::chmod((ist_dir / "system-profile.json").c_str(), 0600);
  fs::remove(ist_dir / "system-profile.json");
  auto other = build_system_profile({}, home.home(), std::string(64, 'a'));
  ASSERT_TRUE(write_system_profile(other, ist_dir));
  auto refused = call("get_ist_overview_cmd", Json::object());
  EXPECT_FALSE(refused->ok);
  EXPECT_TRUE(call("get_ist_state_info", Json::object())->ok);
}

}  // namespace
}  // namespace zarnwick::backup
