// A design from the user's configurations, or from an unpacked package: which tool is read,
// what each report entry says in both languages, and which values reach the design.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "design/model/color.hpp"
#include "import/colors.hpp"
#include "import/configs/configs.hpp"
#include "import/import_language.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::import::configs {
namespace {

namespace fs = std::filesystem;
using design::model::CursorShape;
using design::model::format_hex;
using design::model::PaletteRole;
using Strings = std::vector<std::string>;

// Each id doubles as the display name, both optional fields stay empty and the final flag is true.
// The ids keep the case they are given, so a test can pass "Kitty" and expect the entry to be
// called "kitty".
system::SystemInfo with_terminals(std::initializer_list<const char*> ids) {
  system::SystemInfo info;
  for (const char* id : ids) info.terminals.push_back({id, id, std::nullopt, std::nullopt, true});
  return info;
}

// A role missing from the palette gives the text "unset" instead of a colour, so one table can
// state both the expected colours and the roles that must stay absent, as MutedText does in the
// kitty test.
std::string hex(const design::model::SemanticColorPalette& p, PaletteRole role) {
  auto it = p.roles.find(role);
  return it == p.roles.end() ? "unset" : format_hex(it->second);
}

// Cycles through 17 module ids, so a count above 17 repeats them from the start: the 24th module
// has index 23, and 23 % 17 = 6 gives cmd_duration. Tests that name a module by its position
// depend on the order of this list. The names need no separator because each one starts with its
// own dollar sign.
std::string starship_with_modules(std::size_t count) {
  static const char* ids[] = {"os",     "username", "hostname", "directory", "git_branch",     "git_status",
                              "cmd_duration", "time", "nodejs", "python", "rust", "golang", "docker_context",
                              "package", "jobs",   "status",   "character"};
  std::string format;
  for (std::size_t i = 0; i < count; ++i) format += std::string("$") + ids[i % std::size(ids)];
  return "add_newline = true\nformat = \"" + format + "\"\n";
}

// Counts what the reader leaves in kitty.conf, from the file itself: non-comment lines whose key
// the design does not model.
std::size_t unmodelled_kitty_lines(const std::string& text) {
  // Must match the keys the kitty reader takes over. If the reader learns a new key that is not
  // added here, the count expected for kitty's example file no longer agrees with the reported
  // one.
  static const std::set<std::string> taken = {
      "font_family", "font_size", "cursor_shape", "cursor_trail", "cursor_blink_interval", "background_opacity",
      "background_blur", "hide_window_decorations", "window_padding_width", "foreground", "background", "cursor",
      "cursor_text_color", "selection_background", "selection_foreground", "background_image", "background_tint",
      "background_tint_gaps", "background_image_layout", "background_image_linear"};
  std::istringstream in(text);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) {
    // Leading blanks are skipped first, so an indented comment counts as a comment and a line
    // holding only blanks is dropped.
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // The key ends at the next blank. For "  font_size 11" the start is 2 and the blank is at 11,
    // which gives the 9 characters of font_size. On a line without a second blank the search
    // returns npos, and substr cuts the oversized length at the end of the line.
    const std::string key = line.substr(start, line.find_first_of(" \t", start) - start);
    // Accepts color followed by digits only, such as color12. The size check is needed because
    // all_of is true for an empty range, which would let a bare "color" pass as a palette entry.
    const bool colour = key.starts_with("color") && key.size() > 5 &&
                        std::all_of(key.begin() + 5, key.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!taken.contains(key) && !colour) ++n;
  }
  return n;
}

// Gives every test a fresh temporary home, since googletest builds a new fixture object for each
// one. Tests write configuration files below it and then call run(), which reads whatever is there
// at that moment.
class ConfigImport : public ::testing::Test {
 protected:
  test::TempHome home;

  // Without a second argument the import reads the user's own configuration in the temporary home.
  // The package tests pass source paths instead, and then the home must have no influence on the
  // result.
  ConfigImportResult run(const system::SystemInfo& info = {}, const std::optional<ImportSourcePaths>& s = {}) {
    return build_design_from_configs(info, s);
  }
  // Builds the expected file_path from a path relative to the configuration folder, as a string
  // because that is what the entries are compared with.
  std::string config(const std::string& relative) { return (home.config() / relative).string(); }
};

// Runs the whole example file through the import once per language for the texts, then once more
// for the design values.
TEST_F(ConfigImport, KittysOwnExampleInBothLanguages) {
  const std::string example = test::read_file(test::kitty_example_conf());
  home.write(".config/kitty/kitty.conf", example);
  const std::size_t directives = unmodelled_kitty_lines(example);
  // Guards the test's own input: the expected count comes from the same file, so an empty or
  // misread example would otherwise be compared with a meaningless small number.
  ASSERT_GT(directives, 100u);

  struct Expected {
    bool english;
    Strings features;
    Strings unmapped;
  };
  const Expected languages[] = {
      {true,
       {"Color palette (16 ANSI colors, background, foreground)", "Font: monospace (11 pt)", "Cursor shape: block",
        "Opacity: 100%"},
       {fmt::format("{} Kitty directives Zarnwick does not model (they stay unchanged in your file)", directives)}},
      {false,
       {"Farbpalette (16 ANSI-Farben, Hintergrund, Vordergrund)", "Schriftart: monospace (11 pt)",
        "Cursor-Form: block", "Deckkraft: 100%"},
       {fmt::format("{} unmodellierte Kitty-Direktiven (bleibt in deiner Datei unverändert erhalten)", directives)}},
  };
  for (const Expected& e : languages) {
    // Created before run(), because the report texts are produced during the import in the
    // language then in effect.
    Language language(e.english);
    const ConfigImportResult r = run();
    // An ASSERT rather than an EXPECT: the lines below index into the vector, and going on with
    // fewer entries would read past its end.
    ASSERT_EQ(r.components.size(), 4u);
    const ImportComponent& kitty = r.components[0];
    EXPECT_EQ(kitty.component, "kitty");
    EXPECT_EQ(kitty.file_path, config("kitty/kitty.conf"));
    // Partial, not found, because at least one directive has no place in the design.
    EXPECT_EQ(kitty.status, ComponentStatus::partial);
    EXPECT_EQ(kitty.extracted_features, e.features);
    EXPECT_EQ(kitty.unmapped_features, e.unmapped);
    EXPECT_TRUE(kitty.warnings.empty());
  }

  const ConfigImportResult r = run();
  const auto& g = r.design.global;
  EXPECT_EQ(g.palette.name, "kitty System-Import");
  // Several roles are filled from one kitty colour: Accent and Directory share a value, and the
  // two prompt roles repeat the foreground and background. MutedText has no counterpart and must
  // stay out of the palette rather than receive a default.
  const std::pair<PaletteRole, const char*> roles[] = {
      {PaletteRole::Foreground, "#dddddd"},       {PaletteRole::Background, "#000000"},
      {PaletteRole::Accent, "#0d73cc"},           {PaletteRole::Cursor, "#cccccc"},
      {PaletteRole::CursorText, "#111111"},       {PaletteRole::Selection, "#fffacd"},
      {PaletteRole::SelectionForeground, "#000000"}, {PaletteRole::Error, "#cc0403"},
      {PaletteRole::Success, "#19cb00"},          {PaletteRole::Warning, "#cecb00"},
      {PaletteRole::Directory, "#0d73cc"},        {PaletteRole::Git, "#cb1ed1"},
      {PaletteRole::Ansi15BrightWhite, "#ffffff"}, {PaletteRole::PromptBackground, "#000000"},
      {PaletteRole::PromptForeground, "#dddddd"}, {PaletteRole::MutedText, "unset"},
  };
  // The role number is printed on failure, since the two hex values alone would not tell which row
  // of the table is wrong.
  for (const auto& [role, value] : roles) EXPECT_EQ(hex(g.palette, role), value) << static_cast<int>(role);
  EXPECT_EQ(g.font.family, "monospace");
  EXPECT_EQ(g.font.size, 11.0f);
  EXPECT_TRUE(g.font.fallbacks.empty());
  EXPECT_EQ(g.cursor.shape, CursorShape::Block);
  EXPECT_EQ(g.cursor.blink, false);
  // The extra parentheses are required: the preprocessor does not treat braces as grouping, so the
  // commas between the three channels would otherwise split the macro's arguments.
  EXPECT_EQ(g.cursor.color_override, (design::model::ColorRgb{0xcc, 0xcc, 0xcc}));
  EXPECT_EQ(g.transparency.opacity, 1.0f);
  EXPECT_EQ(g.hide_decorations, false);
  ASSERT_EQ(r.design.terminal_assignments.size(), 1u);
  const auto& assignment = r.design.terminal_assignments[0];
  EXPECT_EQ(assignment.terminal_id, "kitty");
  EXPECT_EQ(assignment.overrides.padding, (design::model::WindowPadding{0, 0}));
  // Padding belongs to the one terminal, while palette, font and cursor go into the global part.
  // An override here would hold the same value twice and hide later changes to the global one.
  EXPECT_FALSE(assignment.overrides.palette || assignment.overrides.font || assignment.overrides.cursor);
}

TEST_F(ConfigImport, KittyFeaturesStatusAndCursorShapes) {
  Language english(true);
  struct Case {
    const char* name;
    std::string conf;
    ComponentStatus status;
    Strings features;
    Strings unmapped;
    // Empty means the design leaves the shape unset, which is different from falling back to
    // Block.
    std::optional<CursorShape> shape;
  };
  // Holds only modelled keys, comments and a blank line, so nothing may be reported as unmapped.
  // Appending a single foreign directive to it in the second case is then the only reason for the
  // change from found to partial.
  const std::string modelled =
      "# my look\n\nfont_family Fira Code\nfont_size 10.5\ncursor_shape Bar\ncursor_trail 1\n"
      "background_opacity 0.85\nbackground_blur 1\n   # indented comment\n";
  // The report repeats the shape as written in the file, "Bar", while the design stores it as
  // Beam. Opacity is shown as a percentage, 0.85 becoming 85%. No palette line is expected because
  // the file sets no colours.
  const Strings features = {"Font: Fira Code (10.5 pt)", "Cursor shape: Bar", "Cursor trail on", "Opacity: 85%",
                            "Background blur on"};
  // An unknown shape is still listed as a feature and leaves the status at found, although the
  // design gets no shape from it. A file with nothing but a comment also counts as found, since
  // the status tells that it was read, not that it held settings.
  const Case cases[] = {
      {"only comments besides modelled keys", modelled, ComponentStatus::found, features, {}, CursorShape::Beam},
      {"one extra directive", modelled + "allow_remote_control yes\n", ComponentStatus::partial, features,
       {"1 Kitty directives Zarnwick does not model (they stay unchanged in your file)"}, CursorShape::Beam},
      {"a shape the design lacks", "cursor_shape vertical\n", ComponentStatus::found, {"Cursor shape: vertical"}, {},
       std::nullopt},
      {"nothing set", "# empty\n", ComponentStatus::found, {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    home.write(".config/kitty/kitty.conf", c.conf);
    const ConfigImportResult r = run();
    EXPECT_EQ(r.components[0].status, c.status);
    EXPECT_EQ(r.components[0].extracted_features, c.features);
    EXPECT_EQ(r.components[0].unmapped_features, c.unmapped);
    EXPECT_EQ(r.design.global.cursor.shape, c.shape);
    // Without colours: three roles from the default set, named after kitty.
    const auto& palette = r.design.global.palette;
    EXPECT_EQ(palette.name, "kitty System-Import");
    EXPECT_EQ(palette.roles.size(), 3u);
    EXPECT_EQ(hex(palette, PaletteRole::Accent), "#3465a4");
    EXPECT_EQ(hex(palette, PaletteRole::Background), "#121212");
  }
}

// Needs no home, so it is a plain TEST. Bar and beam are two names for one shape, and both an
// unknown word and a missing value give an empty result instead of a default shape.
TEST(CursorShapeName, TrimmedAndCaseFolded) {
  const std::pair<std::optional<std::string>, std::optional<CursorShape>> cases[] = {
      {"block", CursorShape::Block}, {" Bar ", CursorShape::Beam},     {"BEAM", CursorShape::Beam},
      {"underline", CursorShape::Underline}, {"vertical", std::nullopt}, {std::nullopt, std::nullopt},
  };
  for (const auto& [text, shape] : cases) EXPECT_EQ(parse_cursor_shape_name(text), shape) << text.value_or("none");
}

TEST_F(ConfigImport, KittyBeforeAlacrittyAndAlacrittyFeatures) {
  Language english(true);
  home.write(".config/alacritty/alacritty.toml",
             "[font.normal]\nfamily = \"Hack\"\n[window]\nopacity = 0.9\n[colors.primary]\n"
             "background = \"#101010\"\nforeground = \"#f0f0f0\"\n");
  home.write(".config/kitty/kitty.conf", "font_size 9\n");
  ConfigImportResult r = run();
  EXPECT_EQ(r.components[0].component, "kitty");
  for (const auto& c : r.components) EXPECT_NE(c.component, "alacritty");

  // zarnwick.conf alone is no kitty configuration: alacritty is read.
  fs::remove(home.config() / "kitty/kitty.conf");
  home.write(".config/kitty/zarnwick.conf", "font_size 9\n");
  r = run();
  const ImportComponent& a = r.components[0];
  EXPECT_EQ(a.component, "alacritty");
  EXPECT_EQ(a.status, ComponentStatus::found);
  EXPECT_EQ(a.file_path, config("alacritty/alacritty.toml"));
  EXPECT_EQ(a.extracted_features, (Strings{"Color palette (Alacritty)", "Font: Hack", "Opacity: 90%"}));
  EXPECT_EQ(r.design.global.palette.name, "alacritty System-Import");
  EXPECT_EQ(hex(r.design.global.palette, PaletteRole::Background), "#101010");
  ASSERT_EQ(r.design.terminal_assignments.size(), 1u);
  EXPECT_EQ(r.design.terminal_assignments[0].terminal_id, "alacritty");

  // An alacritty file that does not parse is simply not found.
  home.write(".config/alacritty/alacritty.toml", "[font\n");
  // Differs from a home without any terminal file, where the entry carries a warning, and from
  // broken starship and fastfetch files, which are reported as failed.
  r = run();
  EXPECT_EQ(r.components[0].status, ComponentStatus::not_found);
  EXPECT_TRUE(r.components[0].warnings.empty());
}

// The first entry is named after the terminal the system reports, in lower case, or simply
// "terminal" when none is known. The other three names are fixed, so a caller sees four entries
// even when no file exists.
TEST_F(ConfigImport, NothingPresentGivesFourEntriesWithTheirWarnings) {
  struct Case {
    bool english;
    system::SystemInfo info;
    const char* terminal;
    const char* terminal_warning;
    const char* fish_warning;
  };
  const Case cases[] = {
      {true, {}, "terminal", "No readable terminal configuration found", "No config.fish configuration found"},
      {false, with_terminals({"Kitty"}), "kitty", "Keine lesbare Terminalkonfiguration gefunden",
       "Keine config.fish Konfiguration gefunden"},
      {true, with_terminals({"alacritty"}), "alacritty", "No readable terminal configuration found",
       "No config.fish configuration found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    Language language(c.english);
    const ConfigImportResult r = run(c.info);
    ASSERT_EQ(r.components.size(), 4u);
    const Strings names = {r.components[0].component, r.components[1].component, r.components[2].component,
                           r.components[3].component};
    EXPECT_EQ(names, (Strings{c.terminal, "fish", "starship", "fastfetch"}));
    for (const auto& comp : r.components) {
      EXPECT_EQ(comp.status, ComponentStatus::not_found);
      EXPECT_FALSE(comp.file_path);
    }
    EXPECT_EQ(r.components[0].warnings, Strings{c.terminal_warning});
    EXPECT_EQ(r.components[1].warnings, Strings{c.fish_warning});
    // Only the terminal and fish entries explain their absence. A missing starship or fastfetch
    // file is reported by the status alone.
    EXPECT_TRUE(r.components[2].warnings.empty());
    EXPECT_TRUE(r.components[3].warnings.empty());

    // The design's own texts are German whatever the interface language.
    const auto& d = r.design;
    EXPECT_EQ(d.id, "system-import");
    EXPECT_EQ(d.name, "Systemkonfiguration");
    EXPECT_EQ(d.description, "Automatisch aus bestehenden Konfigurationen importiert");
    EXPECT_EQ(d.global.palette.name, "Standardpalette");
    const std::pair<PaletteRole, const char*> roles[] = {
        {PaletteRole::Foreground, "#dcdcdc"}, {PaletteRole::Background, "#121212"}, {PaletteRole::Accent, "#3465a4"},
        {PaletteRole::Error, "#cc0000"},      {PaletteRole::Success, "#4e9a06"},    {PaletteRole::Warning, "#c4a000"}};
    // The size check makes the table above complete: a seventh role added to the default palette
    // would fail here instead of going unnoticed.
    EXPECT_EQ(d.global.palette.roles.size(), 6u);
    for (const auto& [role, value] : roles) EXPECT_EQ(hex(d.global.palette, role), value);
    EXPECT_TRUE(d.terminal_assignments.empty());
    EXPECT_TRUE(d.global.prompt.modules.empty());
    EXPECT_TRUE(d.global.fastfetch.modules.empty());
    // Everything else is the empty design's.
    auto empty = design::document::new_empty_design("system-import", "Systemkonfiguration");
    empty.description = d.description;
    empty.global.palette = d.global.palette;
    EXPECT_EQ(d, empty);
  }
}

TEST_F(ConfigImport, FishStarshipAndFastfetchEntries) {
  Language english(true);
  home.write(".config/fish/config.fish",
             "alias ll 'ls -l'\nalias la 'ls -a'\nset -gx EDITOR vim\n\nfunction greet\n  echo hi\nend\n");
  // Thirty modules exceed the 24 the design keeps, so the test can tell the reported number from
  // the number taken over.
  home.write(".config/starship.toml", starship_with_modules(30));
  home.write(".config/fastfetch/config.jsonc",
             "// mine\n{\"logo\": \"debian\", \"modules\": [\"os\", \"kernel\", \"cpu\"]}\n");
  ConfigImportResult r = run();
  ASSERT_EQ(r.components.size(), 4u);
  const ImportComponent& fish = r.components[1];
  // Unlike kitty, fish stays at found although it has unmapped lines, because a user's own shell
  // code is expected there. The 6 lines are two aliases, one variable and three lines of the
  // function; the blank line is not counted.
  EXPECT_EQ(fish.status, ComponentStatus::found);
  EXPECT_EQ(fish.file_path, config("fish/config.fish"));
  EXPECT_EQ(fish.extracted_features, (Strings{"2 aliases found", "1 environment variables found"}));
  // Without a managed block every line stays the user's own, the aliases included.
  EXPECT_EQ(fish.unmapped_features,
            Strings{"6 lines of other shell scripts / functions (they stay unchanged in your file)"});

  const ImportComponent& starship = r.components[2];
  EXPECT_EQ(starship.file_path, config("starship.toml"));
  EXPECT_EQ(starship.extracted_features,
            (Strings{"30 active prompt modules found", "Blank line before the prompt on"}));
  // Ties the status to the list of unmapped features instead of fixing either one: the status may
  // be found only if that list is empty.
  EXPECT_EQ(starship.status, starship.unmapped_features.empty() ? ComponentStatus::found : ComponentStatus::partial);
  const auto& prompt = r.design.global.prompt;
  // The report counts all 30 modules of the format, while the prompt keeps the first 24 in their
  // order.
  ASSERT_EQ(prompt.modules.size(), 24u);
  EXPECT_EQ(prompt.modules.front(), "os");
  EXPECT_EQ(prompt.modules.back(), "cmd_duration");  // the 24th of the format
  EXPECT_EQ(prompt.add_newline, true);
  EXPECT_FALSE(prompt.preset || prompt.transient);
  EXPECT_TRUE(prompt.layout);

  const ImportComponent& fetch = r.components[3];
  EXPECT_EQ(fetch.file_path, config("fastfetch/config.jsonc"));
  EXPECT_EQ(fetch.status, ComponentStatus::found);
  EXPECT_EQ(fetch.extracted_features, (Strings{"3 Fastfetch modules found", "Logo: Built-in logo 'debian'"}));
  EXPECT_EQ(r.design.global.fastfetch.modules, (Strings{"os", "kernel", "cpu"}));
  EXPECT_EQ(r.design.global.fastfetch.logo, "debian");
  EXPECT_FALSE(r.design.global.fastfetch.run_at_start);
  EXPECT_FALSE(r.design.global.fastfetch.logo_color);

  // German texts, an empty config.fish, and a config.json that is not JSONC.
  Language german(false);
  home.write(".config/fish/config.fish", "");
  // The config.jsonc has to be removed so that the import turns to config.json.
  fs::remove(home.config() / "fastfetch/config.jsonc");
  home.write(".config/fastfetch/config.json", "{\"modules\": [\"os\",");
  r = run();
  // An existing but empty config.fish is found, not not_found: presence of the file decides.
  EXPECT_EQ(r.components[1].status, ComponentStatus::found);
  EXPECT_TRUE(r.components[1].extracted_features.empty() && r.components[1].unmapped_features.empty());
  EXPECT_EQ(r.components[2].extracted_features,
            (Strings{"30 aktive Prompt-Module erkannt", "Leerzeile vor Prompt aktiv"}));
  const ImportComponent& broken = r.components[3];
  // A file that exists but cannot be parsed is failed and keeps its path, so the user can locate
  // it, whereas not_found entries have none.
  EXPECT_EQ(broken.status, ComponentStatus::failed);
  EXPECT_EQ(broken.file_path, config("fastfetch/config.json"));
  ASSERT_EQ(broken.warnings.size(), 1u);
  // Only the prefix is compared, because the rest of the message is the parser's own wording.
  EXPECT_TRUE(broken.warnings[0].starts_with("Fastfetch-Syntaxfehler: ")) << broken.warnings[0];
  EXPECT_EQ(r.design.global.fastfetch, design::sysinfo::FastfetchModel{});

  // A starship file that is not TOML keeps the empty prompt.
  home.write(".config/starship.toml", "format = \"$os\n");
  r = run();
  EXPECT_EQ(r.components[2].status, ComponentStatus::failed);
  ASSERT_EQ(r.components[2].warnings.size(), 1u);
  EXPECT_TRUE(r.components[2].warnings[0].starts_with("Starship-Syntaxfehler: ")) << r.components[2].warnings[0];
  EXPECT_EQ(r.design.global.prompt, design::model::PromptModel{});
}

// Sets up all sources together. The alias in .bashrc leads to bin/ff.sh, which names the logo file
// and the number of cycles and prints the logo, and the frames lie in a folder beside the script.
// Removing .bashrc cuts off the script and everything reached through it.
class ConfigImportEverything : public ConfigImport {
 protected:
  void SetUp() override {
    home.write(".config/kitty/kitty.conf", "font_family Hack\nforeground #eeeeee\n");
    home.write(".config/fish/config.fish", "alias ff fastfetch\n");
    home.write(".config/starship.toml", starship_with_modules(3));
    // The logo is "none" here on purpose, so a custom logo in the fastfetch layout can only have
    // come from the script.
    home.write(".config/fastfetch/config.jsonc", "{\"logo\": \"none\", \"modules\": [\"os\"]}");
    home.write("logos/mine.txt", "\x1b[31m/\\\n\\/\x1b[0m\n");
    home.write("bin/ff.sh", "LOGO_FILE=\"$HOME/logos/mine.txt\"\nCYCLES=4\nclear\ncat \"$LOGO_FILE\"\n"
                            "fastfetch --logo \"$LOGO_FILE\"\n");
    home.write("bin/frames/frame1.txt", "~~~\n");
    home.write("bin/frames/frame2.txt", "^^^\n");
    home.write(".bashrc", "alias fastfetch='~/bin/ff.sh'\n");
  }
};

// The logo and animation entries follow the four fixed ones, so the indexes 0 to 3 keep their
// meaning whether or not a script is found.
TEST_F(ConfigImportEverything, SixEntriesInOrderAndTheLogoHandedToFastfetch) {
  Language english(true);
  const ConfigImportResult r = run();
  Strings names;
  for (const auto& c : r.components) names.push_back(c.component);
  EXPECT_EQ(names, (Strings{"kitty", "fish", "starship", "fastfetch", "logo", "animation"}));
  const std::string logo_file = (home.home() / "logos/mine.txt").string();
  EXPECT_EQ(r.components[4].file_path, logo_file);
  EXPECT_EQ(r.components[4].extracted_features,
            (Strings{"Logo from " + logo_file + " (2 lines, one color)", "Colors read as the terminal's defaults"}));
  EXPECT_EQ(r.components[5].file_path, (home.home() / "bin/ff.sh").string());

  const auto& g = r.design.global;
  EXPECT_EQ(g.logo.mode, design::logo::LogoMode::Custom);
  // The color escapes in the file are stripped, leaving just the two visible lines.
  EXPECT_EQ(g.logo.custom_art, (Strings{"/\\", "\\/"}));
  // Taken from CYCLES=4 in the script.
  EXPECT_EQ(g.animation.repetitions, 4u);
  // The frames carry the logo because the script prints it before playing them.
  EXPECT_EQ(g.animation.custom_frames, (std::vector<Strings>{{"/\\", "\\/", "~~~"}, {"/\\", "\\/", "^^^"}}));
  ASSERT_TRUE(g.fastfetch.layout);
  const auto* custom = std::get_if<design::sysinfo::FetchLogoCustom>(&g.fastfetch.layout->logo);
  // get_if returns null when the layout holds another kind of logo, so the test must stop here
  // before the pointer is used.
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->lines, g.logo.custom_art);
  // The logo model has a plain RGB value and the fastfetch layout a ColorRef, hence the
  // conversion. Without an override both sides must be empty.
  EXPECT_EQ(custom->color, g.logo.color_override ? std::optional<design::model::ColorRef>(*g.logo.color_override)
                                                 : std::nullopt);

  // Two runs over one tree agree in every value.
  const ConfigImportResult again = run();
  EXPECT_EQ(again.design, r.design);
  EXPECT_EQ(again.components, r.components);
}

TEST_F(ConfigImportEverything, TheFastfetchLogoWhenNoScriptGivesOne) {
  Language english(true);
  fs::remove(home.home() / ".bashrc");
  // In the raw string \n stays a backslash and an n, and the JSON parser turns it into the line
  // break that separates the two logo lines. $1 is fastfetch's placeholder for the first logo
  // color: it vanishes from the art, and #ff0000 becomes the override.
  home.write(".config/fastfetch/config.jsonc",
             R"({"logo": {"type": "data", "source": "$1ab\n$1cd", "color": {"1": "#ff0000"}}, "modules": []})");
  const ConfigImportResult r = run();
  // Five entries: without the script there is no animation, and the logo entry moves up directly
  // behind fastfetch.
  ASSERT_EQ(r.components.size(), 5u);
  EXPECT_EQ(r.components[3].extracted_features, (Strings{"0 Fastfetch modules found", "Logo: Custom-Logo"}));
  EXPECT_EQ(r.components[4].component, "logo");
  // The art is written inside the fastfetch configuration, so there is no logo file to name.
  EXPECT_FALSE(r.components[4].file_path);
  EXPECT_EQ(r.components[4].extracted_features, Strings{"Logo from the Fastfetch configuration (2 lines)"});
  EXPECT_EQ(r.design.global.logo.custom_art, (Strings{"ab", "cd"}));
  EXPECT_EQ(r.design.global.logo.color_override, (design::model::ColorRgb{0xff, 0, 0}));
  EXPECT_EQ(r.design.global.fastfetch.logo, "custom");
}

class PackageImport : public ConfigImport {
 protected:
  // The base class is constructed first, so home already exists when this initializer uses it. The
  // folder lies outside the user's home, which lets a test recognise a leaked path by its prefix.
  fs::path package = home.root() / "pkg";
  void SetUp() override {
    // The user's own configuration, which a package import must never touch.
    home.write(".config/kitty/kitty.conf", "font_family Mine\n");
    home.write(".config/fish/config.fish", "alias x y\n");
    home.write(".config/starship.toml", starship_with_modules(2));
    home.write(".config/fastfetch/config.jsonc", "{\"modules\": [\"os\"]}");
    home.write(".bashrc", "alias fastfetch='~/bin/ff.sh'\n");
  }
  // Creates missing folders and writes in binary mode, so the file has exactly the given bytes.
  // The stream is a temporary and closes at the end of its statement, so the content is on disk
  // before the path is returned.
  fs::path put(const std::string& relative, const std::string& text) {
    const fs::path path = package / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Names the package root only. Each test adds the paths of the tools its package contains, and a
  // tool without a path must come out as not_found rather than fall back to the user's file.
  ImportSourcePaths source() {
    ImportSourcePaths s;
    s.package_root = package;
    return s;
  }
};

TEST_F(PackageImport, ALinkedKittyConfIsNotReadEvenPointingInside) {
  Language english(true);
  const fs::path real = put("kitty/real.conf", "font_family Packaged\n");
  // The target is a regular file inside the package, so being a link is the sole reason left for
  // refusing it.
  fs::create_symlink(real, package / "kitty/kitty.conf");
  auto s = source();
  s.kitty_folder = package / "kitty";
  const ConfigImportResult r = run({}, s);
  const ImportComponent& kitty = r.components[0];
  EXPECT_EQ(kitty.component, "kitty");
  EXPECT_EQ(kitty.status, ComponentStatus::failed);
  EXPECT_EQ(kitty.warnings, Strings{"Not read: a file of kitty in the package is a link, not a regular file, larger "
                                    "than 1 MiB or outside the package."});
  // The refusal must leave the default palette, with values neither from the link's target nor
  // from the user's own kitty.conf.
  EXPECT_EQ(r.design.global.palette.name, "Standardpalette");
  EXPECT_TRUE(r.design.terminal_assignments.empty());

  // A regular kitty.conf without a zarnwick.conf beside it is read.
  fs::remove(package / "kitty/kitty.conf");
  put("kitty/kitty.conf", "font_family Packaged\nbackground_image /pics/x.png\n");
  const ConfigImportResult ok = run({}, s);
  EXPECT_EQ(ok.components[0].status, ComponentStatus::found);
  EXPECT_EQ(ok.design.global.font.family, "Packaged");
  // A package's image path names nothing here.
  EXPECT_FALSE(ok.design.global.background_image);
}

TEST_F(PackageImport, A2MiBStarshipFileIsOnlyReadOutsideAPackage) {
  Language english(true);
  // The padding is one long TOML comment, so the file stays valid and its size, 2,097,152 bytes
  // plus a little, is the only thing that can stop it at the 1 MiB limit.
  const std::string big = starship_with_modules(2) + "# " + std::string(2 * 1024 * 1024, 'x') + "\n";
  const fs::path inside = put("starship.toml", big);
  auto s = source();
  s.starship_file = inside;
  // Copied by value, because the result of run() is a temporary and a reference to one of its
  // elements would dangle after this statement.
  const ImportComponent blocked = run({}, s).components[2];
  EXPECT_EQ(blocked.status, ComponentStatus::failed);
  EXPECT_EQ(blocked.warnings, Strings{"Read error in starship.toml: " + inside.string() +
                                      " was not read: not a regular file in the package or larger than 1 MiB"});
  // Exactly the same content in the user's own place, which shows that the limit applies to
  // packages alone.
  home.write(".config/starship.toml", big);
  // Read: its two modules have no tables of their own and stay as starship shows them.
  EXPECT_EQ(run().components[2].status, ComponentStatus::partial);
}

TEST_F(PackageImport, NothingOfTheUsersOwnConfigurationAppears) {
  Language english(true);
  auto s = source();
  s.fish_folder = package / "fish";
  put("fish/config.fish", "set -gx A b\n");
  // Reports kitty as a known terminal while the user's home holds a kitty.conf, the strongest
  // temptation to read it. The entry must still be not_found, since the package names no kitty
  // folder.
  const ConfigImportResult r = run(with_terminals({"kitty"}), s);
  ASSERT_EQ(r.components.size(), 4u);
  EXPECT_EQ(r.components[0].status, ComponentStatus::not_found);
  EXPECT_EQ(r.components[1].status, ComponentStatus::found);
  // Only the package's variable is counted. The alias in the user's config.fish would show up here
  // as a second feature.
  EXPECT_EQ(r.components[1].extracted_features, Strings{"1 environment variables found"});
  EXPECT_EQ(r.components[2].status, ComponentStatus::not_found);
  EXPECT_EQ(r.components[3].status, ComponentStatus::not_found);
  // Searched for in all paths and warnings, so that a message mentioning a file in the user's home
  // also fails the test.
  const std::string own = home.home().string();
  for (const auto& c : r.components) {
    if (c.file_path) EXPECT_FALSE(c.file_path->starts_with(own)) << *c.file_path;
    for (const auto& w : c.warnings) EXPECT_EQ(w.find(own), std::string::npos) << w;
  }
  EXPECT_TRUE(r.design.global.prompt.modules.empty());
  EXPECT_TRUE(r.design.global.fastfetch.modules.empty());
  // The user's .bashrc has a fastfetch alias, so an untouched logo model shows that it was not
  // followed.
  EXPECT_EQ(r.design.global.logo, design::logo::LogoModel{});

  // The same package analysed twice gives the same result.
  const ConfigImportResult again = run(with_terminals({"kitty"}), s);
  EXPECT_EQ(again.design, r.design);
  EXPECT_EQ(again.components, r.components);
}

}  // namespace
}  // namespace zarnwick::import::configs
