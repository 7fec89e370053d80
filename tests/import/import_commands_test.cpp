// The import commands through the dispatcher: new files only, the name override, refusals.
#include "import/commands/import_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "design/store/store.hpp"
#include "dotfiles_package.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"
#include "support/unprivileged.hpp"

namespace zarnwick::import {
namespace {
namespace fs = std::filesystem;
using commands::Json;

class ImportCommands : public commands::test::CommandTest {
 protected:
  std::vector<std::string> design_files() {
    std::vector<std::string> names;
    auto dir = design::store::designs_dir();
    EXPECT_TRUE(dir);
    std::error_code ec;
    for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path kitty_package() {
    home_.write("../pkg/theme/kitty.conf", "font_size 13\n");
    return home_.root() / "pkg";
  }

  test::TempHome home_;
  test::LanguageScope english_{true};
};

TEST_F(ImportCommands, TheSystemImportTwiceMakesTwoFiles) {
  auto first = call("import_system_config_cmd", Json{{"nameOverride", nullptr}});
  ASSERT_TRUE(first->ok) << first->value.dump();
  EXPECT_EQ(first->value, (Json{{"id", "system-import"}, {"name", "Systemkonfiguration"}}));
  auto second = call("import_system_config_cmd", Json{{"nameOverride", "   "}});  // blank: ignored
  ASSERT_TRUE(second->ok) << second->value.dump();
  EXPECT_EQ(second->value, (Json{{"id", "system-import-2"}, {"name", "Systemkonfiguration"}}));
  EXPECT_EQ(design_files(), (std::vector<std::string>{"system-import-2.json", "system-import.json"}));
  auto saved = design::store::read_design_file(*design::store::designs_dir() / "system-import-2.json");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->id, "system-import-2");
}

// The take-over reads the terminal chosen in the header, whichever other configurations exist.
// The take-over reads the prompt and fetch files the terminal runs: its own copies over the user's.
TEST_F(ImportCommands, TheTakeOverReadsTheTerminalsOwnPromptAndFetchCopies) {
  home_.write(".config/kitty/kitty.conf", "background #101820\nforeground #f0e0d0\n");
  home_.write(".config/fastfetch/config.jsonc", "{\"modules\": [\"os\", \"kernel\"]}\n");
  home_.write(".config/starship.toml", "format = \"$directory$character\"\n");
  home_.write(".config/zarnwick/terminals/kitty/fastfetch.jsonc", "{\"modules\": [\"cpu\", \"memory\", \"disk\"]}\n");
  home_.write(".config/zarnwick/terminals/kitty/starship.toml", "format = \"$username$git_branch$character\"\n");
  const auto modules_of = [](const design::document::DesignModel& d) {
    std::vector<std::string> out;
    if (d.global.fastfetch.layout)
      for (const auto& item : d.global.fastfetch.layout->items) out.push_back(item.module);
    return out;
  };
  const auto prompt_of = [](const design::document::DesignModel& d) {
    std::vector<std::string> out;
    if (d.global.prompt.layout)
      for (const auto& line : d.global.prompt.layout->lines)
        for (const auto& item : line) out.push_back(item.module);
    return out;
  };
  struct Case {
    const char* terminal;
    std::vector<std::string> modules, prompt;
  };
  home_.write(".config/foot/foot.ini", "[colors]\nbackground=282828\n");
  for (const Case& c : {Case{"kitty", {"cpu", "memory", "disk"}, {"username", "git_branch", "character"}},
                        Case{"foot", {"os", "kernel"}, {"directory", "character"}}}) {
    SCOPED_TRACE(c.terminal);
    auto reply = call("import_system_config_cmd", Json{{"nameOverride", nullptr}, {"terminalId", c.terminal}});
    ASSERT_TRUE(reply->ok) << reply->value.dump();
    auto saved = design::store::read_design_file(*design::store::designs_dir() / (reply->value["id"].get<std::string>() + ".json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(modules_of(*saved), c.modules);
    EXPECT_EQ(prompt_of(*saved), c.prompt);
  }
}

TEST_F(ImportCommands, TheTakeOverReadsTheChosenTerminal) {
  using design::model::ColorRgb;
  using design::model::CursorShape;
  using design::model::PaletteRole;
  home_.write(".config/kitty/kitty.conf",
              "background #101820\nforeground #f0e0d0\ncolor4 #3366cc\nfont_family JetBrains Mono\nfont_size 12.5\n"
              "cursor_shape underline\ncursor #ff8800\n");
  home_.write(".config/foot/foot.ini",
              "[main]\nfont=Hack:size=11\n[cursor]\nstyle=beam\ncolor=111111 fabd2f\n[colors]\nbackground=282828\n"
              "foreground=ebdbb2\nregular4=458588\n");
  home_.write(".config/alacritty/alacritty.toml",
              "[font]\nsize = 9.0\n[font.normal]\nfamily = \"Fira Code\"\n[cursor.style]\nshape = \"Block\"\n"
              "[colors.primary]\nbackground = \"#002b36\"\nforeground = \"#839496\"\n[colors.cursor]\ncursor = \"#dc322f\"\n"
              "[colors.normal]\nblue = \"#268bd2\"\n");
  struct Case {
    const char* terminal;
    ColorRgb background, foreground, accent, cursor;
    const char* family;
    float size;
    CursorShape shape;
    const char* assigned;
  };
  const Case cases[] = {
      {"kitty", {0x10, 0x18, 0x20}, {0xf0, 0xe0, 0xd0}, {0x33, 0x66, 0xcc}, {0xff, 0x88, 0x00}, "JetBrains Mono", 12.5f,
       CursorShape::Underline, "kitty"},
      {"foot", {0x28, 0x28, 0x28}, {0xeb, 0xdb, 0xb2}, {0x45, 0x85, 0x88}, {0xfa, 0xbd, 0x2f}, "Hack", 11.0f,
       CursorShape::Beam, "foot"},
      {"Alacritty", {0x00, 0x2b, 0x36}, {0x83, 0x94, 0x96}, {0x26, 0x8b, 0xd2}, {0xdc, 0x32, 0x2f}, "Fira Code", 9.0f,
       CursorShape::Block, "alacritty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terminal);
    auto reply = call("import_system_config_cmd", Json{{"nameOverride", nullptr}, {"terminalId", c.terminal}});
    ASSERT_TRUE(reply->ok) << reply->value.dump();
    auto saved = design::store::read_design_file(*design::store::designs_dir() / (reply->value["id"].get<std::string>() + ".json"));
    ASSERT_TRUE(saved);
    const auto& g = saved->global;
    EXPECT_EQ(g.palette.roles.at(PaletteRole::Background), c.background);
    EXPECT_EQ(g.palette.roles.at(PaletteRole::Foreground), c.foreground);
    EXPECT_EQ(g.palette.roles.at(PaletteRole::Accent), c.accent);
    EXPECT_EQ(g.font.family, c.family);
    EXPECT_EQ(g.font.size, c.size);
    EXPECT_EQ(g.cursor.shape, c.shape);
    EXPECT_EQ(g.cursor.color_override, c.cursor);
    ASSERT_EQ(saved->terminal_assignments.size(), 1u);
    EXPECT_EQ(saved->terminal_assignments[0].terminal_id, c.assigned);
  }

  // A chosen terminal without a configuration says so and saves nothing; no choice keeps kitty.
  const auto before = design_files();
  auto none = call("import_system_config_cmd", Json{{"nameOverride", nullptr}, {"terminalId", "konsole"}});
  ASSERT_FALSE(none->ok);
  EXPECT_NE(none->value.dump().find("There is no configuration for this terminal yet."), std::string::npos)
      << none->value.dump();
  {
    test::LanguageScope german(false);
    auto keine = call("import_system_config_cmd", Json{{"nameOverride", nullptr}, {"terminalId", "wezterm"}});
    ASSERT_FALSE(keine->ok);
    EXPECT_NE(keine->value.dump().find("Für dieses Terminal gibt es noch keine Konfiguration."), std::string::npos)
        << keine->value.dump();
  }
  EXPECT_EQ(design_files(), before);
  auto old = call("import_system_config_cmd", Json{{"nameOverride", nullptr}});
  ASSERT_TRUE(old->ok) << old->value.dump();
  auto first = design::store::read_design_file(*design::store::designs_dir() / (old->value["id"].get<std::string>() + ".json"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->global.font.family, "JetBrains Mono");
}

TEST_F(ImportCommands, AnUnsafeOverrideIsRefusedBeforeAnythingIsSaved) {
  auto refused = call("import_foreign_package_cmd", Json{{"packagePath", kitty_package().string()},
                                                         {"nameOverride", "Mine $(rm -rf ~)"}});
  ASSERT_FALSE(refused->ok);
  EXPECT_EQ(refused->value["kind"], "security_violation");
  EXPECT_TRUE(design_files().empty());
  auto named = call("import_foreign_package_cmd",
                    Json{{"packagePath", kitty_package().string()}, {"nameOverride", "  My theme "}});
  ASSERT_TRUE(named->ok) << named->value.dump();
  EXPECT_EQ(named->value, (Json{{"id", "system-import"}, {"name", "My theme"}}));
  auto templated = call("import_foreign_package_cmd", Json{{"packagePath", kitty_package().string()}});
  ASSERT_TRUE(templated->ok) << templated->value.dump();
  EXPECT_EQ(templated->value, (Json{{"id", "system-import-2"}, {"name", "Template: pkg"}}));
}

TEST_F(ImportCommands, AMissingPackageIsAnIoError) {
  const std::string missing = (home_.root() / "gone.zip").string();
  auto r = call("import_foreign_package_cmd", Json{{"packagePath", missing}});
  ASSERT_FALSE(r->ok);
  EXPECT_EQ(r->value["kind"], "io");
  EXPECT_NE(r->value["message"].get<std::string>().find("Path does not exist: " + missing), std::string::npos)
      << r->value.dump();
}

TEST_F(ImportCommands, InspectingAPackedDotfilesTreeShowsTheFolderItself) {
  // The analysis's temporary folders go here, where the test can see what is left.
  const fs::path tmp = home_.root() / "tmp";
  fs::create_directories(tmp);
  home_.set_env("TMPDIR", tmp.string());
  const fs::path src = home_.root() / "src";
  ASSERT_TRUE(test::write_dotfiles_package(src));
  const fs::path archive = home_.root() / "dotfiles.tar.gz";
  ASSERT_EQ(std::system(fmt::format("tar -czf '{}' -C '{}' dotfiles", archive.string(), src.string()).c_str()), 0);

  auto folder = call("inspect_foreign_package_cmd", Json{{"packagePath", (src / "dotfiles").string()}});
  ASSERT_TRUE(folder->ok) << folder->value.dump();
  std::vector<std::string> keys;
  for (const auto& [key, value] : folder->value.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"design", "components", "extracted_summary", "recognized_files",
                                            "unmanaged_files", "script_notes", "missing_building_blocks", "warnings",
                                            "source_name", "is_valid"}));
  EXPECT_EQ(folder->value["design"]["name"], "Template: dotfiles");
  EXPECT_EQ(folder->value["components"][0]["file_path"], "kitty/kitty.conf");
  EXPECT_EQ(folder->value["script_notes"],
            Json::array({{{"file_path", "install.sh"}, {"title", "install.sh"}, {"snippet", "#!/bin/sh\ncp -r kitty ~/.config/"}}}));
  const Json greeting = {{"id", "script:greeting.sh"},
                         {"kind", "script"},
                         {"name", "Startup script 'greeting.sh'"},
                         {"effect", "Runs your own output or greetings when the terminal starts."},
                         {"installed", false},
                         {"package", nullptr},
                         {"command", nullptr},
                         {"tested", false},
                         {"installable_by_zarnwick", false},
                         {"guidance", test::kMissingGreetingGuidance},
                         {"target_section", "animation"}};
  const Json& blocks = folder->value["missing_building_blocks"];
  EXPECT_NE(std::find(blocks.begin(), blocks.end(), greeting), blocks.end()) << blocks.dump();

  auto packed = call("inspect_foreign_package_cmd", Json{{"packagePath", archive.string()}});
  ASSERT_TRUE(packed->ok) << packed->value.dump();
  EXPECT_EQ(packed->value["source_name"], "dotfiles.tar.gz");
  packed->value["source_name"] = "dotfiles";
  EXPECT_EQ(packed->value, folder->value);

  // A refused archive: the guard's refusal as the command's error, nothing unpacked anywhere.
  const fs::path hostile = home_.root() / "hostile.tar.gz";
  ASSERT_EQ(std::system(fmt::format("python3 -c \"import io, sys, tarfile\n"
                                    "t = tarfile.open(sys.argv[1], 'w:gz'); i = tarfile.TarInfo('../x'); i.size = 1\n"
                                    "t.addfile(i, io.BytesIO(b'x')); t.close()\" '{}'",
                                    hostile.string())
                            .c_str()),
            0);
  auto refused = call("inspect_foreign_package_cmd", Json{{"packagePath", hostile.string()}});
  ASSERT_FALSE(refused->ok);
  EXPECT_EQ(refused->value,
            (Json{{"kind", "validation_failed"},
                  {"message", "Validation failed: The archive contains a path with '..' (../x) and was not unpacked."}}));
  EXPECT_FALSE(fs::exists(home_.root() / "x"));
  EXPECT_TRUE(fs::is_empty(tmp)) << "a temporary folder was left behind";
  EXPECT_TRUE(design_files().empty());  // inspecting saves nothing
}

TEST_F(ImportCommands, ArchivesWithClosedFoldersLeaveNothingInTheTemporaryFolder) {
  ZW_RUN_UNPRIVILEGED();
  const fs::path tmp = home_.root() / "tmp";
  fs::create_directories(tmp);
  home_.set_env("TMPDIR", tmp.string());
  const fs::path archives = home_.root() / "archives";
  fs::create_directories(archives);
  const std::string make = fmt::format("/usr/bin/python3 '{}' '{}' closed",
                                       (test::source_dir() / "tests/import/hostile_archives.py").string(),
                                       archives.string());
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  for (const auto* ext : {".tar.gz", ".tar.xz", ".zip"}) {
    SCOPED_TRACE(ext);
    // Read-only folders: preview and import go through, and both copies go afterwards.
    const Json readonly{{"packagePath", (archives / (std::string("readonly_folders") + ext)).string()}};
    auto preview = call("inspect_foreign_package_cmd", readonly);
    ASSERT_TRUE(preview->ok) << preview->value.dump();
    EXPECT_NE(preview->value["recognized_files"].dump().find("kitty.conf"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(tmp)) << "the preview left a temporary folder behind";
    auto imported = call("import_foreign_package_cmd", readonly);
    ASSERT_TRUE(imported->ok) << imported->value.dump();
    EXPECT_TRUE(fs::is_empty(tmp)) << "the import left a temporary folder behind";
    // A folder closed to everybody: what it holds cannot be checked, so the package is refused
    // in the guard's own words, and it goes too.
    const Json closed{{"packagePath", (archives / (std::string("closed_folder") + ext)).string()}};
    for (const auto* command : {"inspect_foreign_package_cmd", "import_foreign_package_cmd"}) {
      auto refused = call(command, closed);
      ASSERT_FALSE(refused->ok);
      EXPECT_EQ(refused->value,
                (Json{{"kind", "validation_failed"},
                      {"message", "Validation failed: The package contains a folder that cannot be read (pkg/shut) "
                                  "and was not taken."}}));
      EXPECT_TRUE(fs::is_empty(tmp)) << command << " left a temporary folder behind";
    }
  }
}

TEST_F(ImportCommands, ConcurrentImportsOverwriteNothing) {
  const std::string path = kitty_package().string();
  std::vector<std::shared_ptr<commands::test::Answer>> answers;
  for (int i = 0; i < 4; ++i) {
    auto [channel, answer] = commands::test::fake_reply();
    commands::dispatch_command({"import_foreign_package_cmd", Json{{"packagePath", path}}, std::move(channel), false});
    answers.push_back(answer);
  }
  pump_until(answers);
  std::vector<std::string> ids;
  for (const auto& a : answers) {
    ASSERT_TRUE(a->ok) << a->value.dump();
    ids.push_back(a->value["id"]);
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"system-import", "system-import-2", "system-import-3", "system-import-4"}));
  EXPECT_EQ(design_files().size(), 4u);
}

TEST_F(ImportCommands, TheChooserFallsBackToZenityAndACancelRepliesNull) {
  // A PATH of the two stand-ins and the system folders for the shell's tools.
  const fs::path bin = home_.root() / "bin";
  fs::create_directories(bin);
  fs::create_symlink(test::fakes_bin() / ".fake-common.sh", bin / ".fake-common.sh");
  for (const char* tool : {"kdialog", "zenity"}) fs::create_symlink(test::fakes_bin() / tool, bin / tool);
  home_.set_env("PATH", bin.string() + ":/usr/bin:/bin");
  home_.set_env("FAKE_DIALOG_PATH", "  /home/me/dotfiles.tar.gz \n");
  const auto argv = [&](const std::string& tool) {
    const fs::path p = home_.fake_log().string() + "." + tool + ".argv";
    std::string text = fs::exists(p) ? test::read_file(p) : "<not started>";
    fs::remove(p);
    return text;
  };
  const std::string zenity_args =
      "--file-selection\n--title=Choose a foreign configuration package\n--file-filter=Archives and configurations | "
      "*.zip *.tar.gz *.tgz *.tar.xz *.tar kitty.conf starship.toml config.jsonc\n";
  struct Case {
    std::string kdialog, zenity;
    Json reply;
    bool zenity_started;
  };
  const std::vector<Case> cases = {
      {"ok", "ok", "/home/me/dotfiles.tar.gz", false},
      {"cancel", "ok", "/home/me/dotfiles.tar.gz", true},
      {"empty", "ok", "/home/me/dotfiles.tar.gz", true},
      {"cancel", "cancel", nullptr, true},
      {"error", "empty", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kdialog + "/" + c.zenity);
    home_.set_env("FAKE_KDIALOG_MODE", c.kdialog);
    home_.set_env("FAKE_ZENITY_MODE", c.zenity);
    auto answer = call("pick_foreign_package_path_cmd", Json::object());
    ASSERT_TRUE(answer->ok) << answer->value.dump();
    EXPECT_EQ(answer->value, c.reply);
    EXPECT_EQ(argv("kdialog"), "--getopenfilename\n" + home_.home().string() +
                                   "\nDotfiles & Archive (*.zip *.tar.gz *.tgz *.tar.xz *.tar kitty.conf starship.toml "
                                   "config.jsonc) | Ordner\n");
    EXPECT_EQ(argv("zenity"), c.zenity_started ? zenity_args : "<not started>");
  }
  // Without either dialog: null.
  home_.set_env("PATH", (home_.root() / "empty").string());
  EXPECT_EQ(call("pick_foreign_package_path_cmd", Json::object())->value, Json(nullptr));
}

TEST(CreateDesignFromImport, NameChecksAndLongIds) {
  test::TempHome home;
  test::LanguageScope english(true);
  auto design = design::document::new_empty_design(std::string(128, 'a'), "Imported");
  const fs::path folder = home.root() / "designs";
  ASSERT_TRUE(create_design_from_import(design, std::nullopt, folder));
  auto second = create_design_from_import(design, std::nullopt, folder);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, std::string(126, 'a') + "-2");  // cut to keep 128 characters
  design.id = "not an id!";
  auto fallback = create_design_from_import(design, std::nullopt, folder);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->id, "system-import");
  auto invalid = create_design_from_import(design, std::string(300, 'n'), folder);
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_EQ(invalid.error().text(), "Invalid overridden design name");
}

}  // namespace
}  // namespace zarnwick::import
