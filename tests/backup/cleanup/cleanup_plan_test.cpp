// The cleanup plan in each mode on a temporary home: what counts as a managed block or file,
// how the original state, the archive list and the package record enter it, and the command
// through the dispatcher with its real JSON argument.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapters/managed/managed_block.hpp"
#include "backup/cleanup_plan.hpp"
#include "backup/original_state.hpp"
#include "persistence/applied_state.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "lib/paths.hpp"
#include "packages/package_store.hpp"
#include "packages/stub_backend.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
namespace managed = adapters::managed;
using platform::json::Json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kBlock = "# >>> ZARNWICK MANAGED BLOCK >>>\n# DO NOT EDIT THIS BLOCK MANUALLY.\nexport A=1\n"
                           "# <<< ZARNWICK MANAGED BLOCK <<<\n";

system::DetectedComponent found(std::string id) {
  system::DetectedComponent c;
  c.id = id;
  c.name = id;
  c.available = true;
  return c;
}

class CleanupPlanTest : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    system::testing::reset_scan_cache();
    backend.answer = [](std::string_view name) {
      return lib::Result<packages::PackageStatus>(packages::PackageStatus{std::string(name), false, std::nullopt, std::nullopt});
    };
  }
  void TearDown() override {
    system::testing::reset_scan_cache();
    CommandTest::TearDown();
  }

  Json plan(CleanupMode mode, const system::SystemInfo& snapshot = {}) {
    auto built = build_cleanup_plan(snapshot, mode, cleanup_paths().value(), backend);
    EXPECT_TRUE(built) << lib::describe_app_error(built.error());
    return built ? cleanup_plan_to_json(*built) : Json();
  }
  // path -> action of every entry, in order.
  static std::vector<std::pair<std::string, std::string>> actions(const Json& p) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : p["files_affected"]) out.emplace_back(e["path"], e["action"]);
    return out;
  }

  // A home with every kind of managed trace the plan must find.
  void write_managed_home() {
    home.write(".bashrc", "alias ll='ls -l'\n\n" + kBlock);
    // Only a begin marker: unbalanced markers count as a block to take away.
    home.write(".config/fish/config.fish", "set -g fish_greeting\n# >>> ZARNWICK MANAGED BLOCK >>>\nstarship init fish | source\n");
    fs::create_directories(home.config() / "fish/conf.d");
    fs::create_symlink("/nowhere/zarnwick.fish", home.config() / "fish/conf.d/zarnwick.fish");
    home.write(".config/kitty/kitty.conf", "font_size 11\ninclude zarnwick.conf\n");
    // Written by the program: the applied-state record holds its fingerprint.
    persistence::record_applied_files({lib::read_path_state(home.write(".config/kitty/zarnwick.conf", "background #101010\n")).value()});
  }

  test::TempHome home;
  test::LanguageScope english_{true};
  test::StubBackend backend;
};

TEST_F(CleanupPlanTest, NothingManagedListsNothingAndTheFoldersInTildeForm) {
  home.write(".bashrc", "alias ll='ls -l'\n");
  home.write(".config/kitty/kitty.conf", "font_size 11\n");
  for (auto mode : {CleanupMode::keep_design, CleanupMode::remove_managed_only, CleanupMode::restore_original}) {
    const Json p = plan(mode);
    EXPECT_EQ(platform::json::write_compact(p),
              fmt::format(R"({{"mode":"{}","files_affected":[],"packages_installed_by_mrv":[],)"
                          R"("preexisting_packages_protected":0,"designs_count":0,"snapshots_count":0,"has_ist_state":false,)"
                          R"("app_data_path":"~/.local/share/zarnwick","archive_dir_preview":null,"ist_captured_at":null,)"
                          R"("ist_file_count":0,"ist_state_path":null}})",
                          serialize_cleanup_mode(mode)));
  }
  EXPECT_THAT(plan(CleanupMode::factory_reset)["archive_dir_preview"].get<std::string>(), StartsWith("~/Zarnwick-Archiv-"));
}

TEST_F(CleanupPlanTest, ManagedListFindsStrayMarkersDanglingLinksAndTerminalFiles) {
  write_managed_home();
  const std::string fish_text = test::read_file(home.config() / "fish/config.fish");
  auto removals = collect_managed_removals();
  ASSERT_TRUE(removals) << lib::describe_app_error(removals.error());
  std::map<fs::path, lib::SavedFileState> by_path;
  for (const auto& r : *removals) by_path[r.path] = r.state;
  const auto& fish = std::get<lib::SavedRegular>(by_path.at(home.config() / "fish/config.fish"));
  EXPECT_EQ(persistence::decode_saved_hex(fish.content_hex).value(), managed::remove_managed_block(fish_text, "#"));
  EXPECT_EQ(persistence::decode_saved_hex(fish.content_hex).value(), "set -g fish_greeting\nstarship init fish | source\n");
  EXPECT_TRUE(std::holds_alternative<lib::SavedMissing>(by_path.at(home.config() / "fish/conf.d/zarnwick.fish")));
  EXPECT_TRUE(std::holds_alternative<lib::SavedMissing>(by_path.at(home.config() / "kitty/zarnwick.conf")));
  const auto& kitty = std::get<lib::SavedRegular>(by_path.at(home.config() / "kitty/kitty.conf"));
  EXPECT_EQ(persistence::decode_saved_hex(kitty.content_hex).value().find("include zarnwick.conf"), std::string::npos);
  const auto& bash = std::get<lib::SavedRegular>(by_path.at(home.home() / ".bashrc"));
  EXPECT_EQ(persistence::decode_saved_hex(bash.content_hex).value(), "alias ll='ls -l'\n");

  const Json removal = plan(CleanupMode::remove_managed_only);
  ASSERT_EQ(removal["files_affected"].size(), removals->size());
  for (const auto& e : removal["files_affected"]) {
    EXPECT_EQ(e["action"], "RemoveManagedBlock");
    EXPECT_EQ(e["details"], "Zarnwick's lines and files are removed completely.");
    EXPECT_THAT(e["path"].get<std::string>(), StartsWith("~/"));
  }
  EXPECT_EQ(removal["files_affected"][0]["path"], "~/.config/fish/config.fish");
  EXPECT_EQ(removal["files_affected"][1]["path"], "~/.config/fish/conf.d/zarnwick.fish");
  EXPECT_EQ(removal["files_affected"][2]["path"], "~/.bashrc");

  const Json keep = plan(CleanupMode::keep_design);
  ASSERT_EQ(keep["files_affected"].size(), removals->size());
  for (const auto& e : keep["files_affected"]) EXPECT_EQ(e["action"], "KeepIntact");
  test::LanguageScope german(false);
  EXPECT_EQ(plan(CleanupMode::keep_design)["files_affected"][0]["details"],
            "Konfiguration bleibt unberührt, Terminal-Design bleibt erhalten.");
}

TEST_F(CleanupPlanTest, RestoreOriginalListsEachFileOnceAndFillsTheOriginalStateMembers) {
  write_managed_home();
  const auto without = actions(plan(CleanupMode::restore_original));
  ASSERT_FALSE(without.empty());
  for (const auto& [path, action] : without) EXPECT_EQ(action, "RemoveManagedBlock") << path;

  // An original state holding ~/.bashrc before its block and a file no longer managed.
  const fs::path ist = lib::ist_state_dir().value();
  auto state = build_original_state({lib::read_path_state(home.home() / ".bashrc").value(),
                                     lib::SavedPath{home.home() / ".profile", lib::SavedMissing{}}});
  ASSERT_TRUE(state);
  ASSERT_TRUE(write_original_state(*state, ist));
  const Json p = plan(CleanupMode::restore_original);
  const auto with = actions(p);
  ASSERT_EQ(with.size(), without.size() + 1);
  EXPECT_EQ(with[0], std::make_pair(std::string("~/.bashrc"), std::string("RevertToOriginal")));
  EXPECT_EQ(with[1], std::make_pair(std::string("~/.profile"), std::string("RevertToOriginal")));
  EXPECT_EQ(std::count_if(with.begin(), with.end(), [](const auto& e) { return e.first == "~/.bashrc"; }), 1);
  EXPECT_EQ(p["files_affected"][0]["details"], "Will be reset to the original state.");
  EXPECT_EQ(p["has_ist_state"], true);
  EXPECT_EQ(p["ist_file_count"], 2);
  EXPECT_EQ(p["ist_captured_at"], lib::format_rfc3339_z(state->captured_at));
  EXPECT_EQ(p["ist_state_path"], "~/.local/share/zarnwick/ist-state");
  EXPECT_EQ(p["archive_dir_preview"], nullptr);
}

TEST_F(CleanupPlanTest, FactoryResetArchivesTheDetectedToolsFilesWithGermanDetails) {
  write_managed_home();
  home.write("dotfiles/starship.toml", "add_newline = false\n");
  fs::create_symlink(home.home() / "dotfiles/starship.toml", home.config() / "starship.toml");
  for (const char* f : {"play.sh", "manifest", "frames.ansi"})
    persistence::record_applied_files({lib::read_path_state(home.write(fs::path(".config/mirevane/animation") / f, "x\n")).value()});
  system::SystemInfo snapshot;
  snapshot.terminals = {found("kitty")};
  snapshot.optional_programs = {found("starship")};

  const Json p = plan(CleanupMode::factory_reset, snapshot);
  std::map<std::string, Json> entries;
  for (const auto& e : p["files_affected"]) entries[e["path"]] = e;
  EXPECT_EQ(p["files_affected"][0]["path"], "~/.config/kitty/kitty.conf");
  EXPECT_EQ(entries.at("~/.config/kitty/kitty.conf")["action"], "MoveToArchive");
  EXPECT_EQ(entries.at("~/.config/kitty/kitty.conf")["details"],
            "Die Datei kommt in den Archivordner (geprüfte Kopie), das Programm startet danach mit seinen Standardwerten.");
  EXPECT_EQ(entries.at("~/.config/kitty/zarnwick.conf")["action"], "MoveToArchive");
  EXPECT_EQ(entries.at("~/.config/starship.toml")["details"],
            "Die Verknüpfung wird entfernt; die Datei dahinter bleibt unberührt. Das Programm startet danach mit seinen "
            "Standardwerten.");
  EXPECT_FALSE(entries.count("~/dotfiles/starship.toml")) << "what a link points to is never moved";
  EXPECT_EQ(entries.at("~/.bashrc")["action"], "RemoveManagedBlock");
  EXPECT_EQ(entries.at("~/.bashrc")["details"], "Nur die Zarnwick-Zeilen werden entfernt; alles andere in dieser Datei bleibt.");
  // Without a detected shell the animation files are not archived; as generated files they
  // are still removed.
  for (const auto& [path, e] : entries)
    if (path.find("animation") != std::string::npos) EXPECT_EQ(e["action"], "RemoveManagedBlock") << path;
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.first.find("kitty") != std::string::npos; }), 2)
      << "an archived file is not listed a second time as a managed one";

  snapshot.shells = {found("zsh")};
  const Json with_shell = plan(CleanupMode::factory_reset, snapshot);
  std::size_t animation = 0;
  for (const auto& e : with_shell["files_affected"])
    if (e["path"].get<std::string>().starts_with("~/.config/mirevane/animation/") && e["action"] == "MoveToArchive") ++animation;
  EXPECT_EQ(animation, 3u);
}

TEST_F(CleanupPlanTest, PackagesDesignsAndSnapshotsAreCounted) {
  const fs::path data = lib::app_data_dir().value();
  home.write(".local/share/zarnwick/designs/a.json", "{}");
  fs::create_directories(data / "designs/stray");
  home.write(".local/share/zarnwick/snapshots/x.json", "{}");
  ASSERT_TRUE(packages::save_package_store(
      data / "installed_packages.json", {{"kitty", "apt", "2025-03-09T14:15:02+00:00", std::string("0.26"), true},
                                         {"eza", "apt", "2025-03-09T14:16:02+00:00", std::nullopt, false}}));
  backend.answer = [](std::string_view name) -> lib::Result<packages::PackageStatus> {
    if (name == "wezterm") return std::unexpected(lib::AppError::internal("no answer"));
    const bool on = name == "kitty" || name == "fish" || name == "matugen" || name == "wezterm";
    return packages::PackageStatus{std::string(name), on, std::nullopt, std::nullopt};
  };
  const Json p = plan(CleanupMode::keep_design);
  EXPECT_EQ(platform::json::write_compact(p["packages_installed_by_mrv"]),
            R"([{"name":"kitty","package_manager":"apt","installed_at":"2025-03-09T14:15:02+00:00","version_at_install":"0.26","verified":true},)"
            R"({"name":"eza","package_manager":"apt","installed_at":"2025-03-09T14:16:02+00:00","version_at_install":null,"verified":false}])");
  EXPECT_EQ(p["preexisting_packages_protected"], 2) << "fish and matugen; kitty is ours, wezterm gave no answer";
  EXPECT_EQ(p["designs_count"], 2);
  EXPECT_EQ(p["snapshots_count"], 1);
}

TEST_F(CleanupPlanTest, CommandReadsTheModeAndFailsOnAFolderAsPackageRecord) {
  write_managed_home();
  for (const Json& mode : {Json("remove_managed_only"), Json{{"remove_managed_only", nullptr}}}) {
    auto reply = call("get_cleanup_plan_cmd", Json{{"mode", mode}});
    ASSERT_TRUE(reply->ok) << reply->value.dump();
    EXPECT_EQ(reply->value["mode"], "remove_managed_only");
    EXPECT_FALSE(reply->value["files_affected"].empty());
  }
  for (const auto& [mode, text] : std::vector<std::pair<Json, std::string>>{
           {Json("everything"),
            "unknown variant `everything`, expected one of `keep_design`, `restore_original`, `remove_managed_only`, "
            "`factory_reset`"},
           {Json(3), "invalid type: integer `3`, expected string or map"},
           {Json{{"keep_design", true}}, "invalid type: boolean `true`, expected unit variant"}}) {
    auto reply = call("get_cleanup_plan_cmd", Json{{"mode", mode}});
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->value, Json("invalid args `mode` for command `get_cleanup_plan_cmd`: " + text));
  }
  auto missing = call("get_cleanup_plan_cmd", Json::object());
  EXPECT_FALSE(missing->ok);
  EXPECT_TRUE(missing->value.is_string());

  fs::create_directories(lib::app_data_dir().value() / "installed_packages.json");
  auto folder = call("get_cleanup_plan_cmd", Json{{"mode", "keep_design"}});
  ASSERT_FALSE(folder->ok);
  ASSERT_TRUE(folder->value.is_object()) << folder->value.dump();
  EXPECT_THAT(folder->value["message"].get<std::string>(), HasSubstr("installed_packages.json"));
}

}  // namespace
}  // namespace zarnwick::backup
