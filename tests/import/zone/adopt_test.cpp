// Adopting one zone of the live system through the dispatcher, over a throw-away home with a
// kitty.conf and the terminal's own starship.toml and fastfetch.jsonc: what each zone takes,
// what the draft keeps, the checks of the zone's own file, and refusals leaving both draft files
// as they were.
#include "import/zone/zone.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "design/store/lock.hpp"
#include "commands/spec.hpp"
#include "commands/dispatch_internal.hpp"
#include "lib/lang_guard.hpp"
#include "workbench/draft/colors.hpp"
#include "workbench/draft/draft_support.hpp"

namespace zarnwick::import::zone {
namespace {

namespace fs = std::filesystem;
namespace model = design::model;
namespace sysinfo = design::sysinfo;
using design::document::DesignModel;
using commands::Json;
using model::ColorRgb;
using model::PaletteRole;
using zarnwick::test::LanguageScope;

// The values differ from those in kitty_draft, so each field of an adopted draft shows where it
// came from. color4 is the one that later turns up as the accent.
constexpr const char* kKittyConf = R"(# our own small kitty look
font_family      Fira Code
font_size        13.5
foreground       #d0d0d0
background       #101418
cursor           #ff2200
cursor_shape     beam
selection_background #334455
color0  #000001
color1  #cc0001
color2  #4e9a01
color3  #c4a001
color4  #3465a1
color5  #75507b
color6  #06989a
color7  #d3d7cf
color8  #555753
color9  #ef2929
color10 #8ae234
color11 #fce94f
color12 #729fcf
color13 #ad7fa8
color14 #34e2e2
color15 #eeeeec
background_opacity 0.85
window_padding_width 6
hide_window_decorations yes
)";

// The raw string needs its own delimiter, because the git_branch format contains a closing bracket
// followed by a quote, which would end a plain one. The directory colour stands for a default and
// the git_branch colour for the user's own choice.
constexpr const char* kStarship = R"toml(format = "$directory$git_branch$character"
[directory]
style = "fg:#da627d"
format = "[$path]($style) "
[git_branch]
style = "fg:#112233"
format = "[$branch(:$remote_branch)]($style)"
[character]
success_symbol = "[>](bold fg:#4e9a06)"
error_symbol = "[>](bold red)"
)toml";

// The comment line inside is deliberate input: the file is JSONC, and a strict JSON parser would
// refuse it.
constexpr const char* kFastfetch = R"({
  // the terminal's own system information
  "logo": {"type": "builtin", "source": "debian", "padding": {"left": 4}},
  "modules": ["title", "os", "kernel", "memory"]
})";

// These keys disappear when system information is adopted and must survive the adoption of the
// logo. kLogoMarkers is the reverse, so a key must stand in one of the two lists only.
constexpr std::string_view kSysinfoMarkers[] = {
    "v2_sysinfo_style", "v2_sysinfo_color",     "v2_sysinfo_value_color", "v2_item_key_colors",
    "v2_item_value_colors", "v2_sysinfo_icons", "v2_item_icons",          "v2_tree_prefixes_set",
    "v2_group_box_set", "v2_align_values_set",  "v2_show_temps_set",      "v2_bar_traffic_light_set",
};
constexpr std::string_view kLogoMarkers[] = {"v2_logo_distro",      "v2_logo_distro_auto", "v2_logo_gradient_to",
                                             "v2_logo_style",       "v2_logo_color",       "v2_logo_color_auto"};

// Leaves the colours of the item unset. The prompt tests count on that, since a default colour is
// dropped where the draft's item had none.
model::LayoutItem item(std::string module, bool enabled = true) {
  model::LayoutItem i;
  i.module = std::move(module);
  i.enabled = enabled;
  return i;
}

// A kitty draft with its own look in every zone and every marker the adoption may touch.
DesignModel kitty_draft() {
  DesignModel d = design::document::new_empty_design("draft", "Draft");
  d.extra["v2_target_terminal"] = "kitty";
  // Must be gone after an adoption, while v2_target_terminal stays.
  d.extra["v2_apply_all"] = true;
  d.extra["v2_background_image_cleared"] = true;
  d.extra["v2_prompt_accent_edited"] = true;
  for (std::string_view key : kSysinfoMarkers) d.extra[std::string(key)] = true;
  for (std::string_view key : kLogoMarkers) d.extra[std::string(key)] = true;
  auto& g = d.global;
  // Just four roles, none of them an ANSI colour. The window test relies on that for its count of
  // 20 and for the roles that must stay out.
  g.palette.roles = {{PaletteRole::Background, ColorRgb{1, 1, 1}},
                     {PaletteRole::Foreground, ColorRgb{2, 2, 2}},
                     {PaletteRole::Accent, ColorRgb{3, 3, 3}},
                     {PaletteRole::Cursor, ColorRgb{4, 4, 4}}};
  g.font.family = "Iosevka";
  g.font.size = 11.0f;
  g.font.fallbacks = {"Symbols Nerd Font"};
  g.cursor.shape = model::CursorShape::Block;
  g.logo.text = "NB";
  sysinfo::FetchLayout layout;
  layout.items = {sysinfo::new_fetch_item("cpu")};
  // A custom logo, non-zero padding and spin all differ from what the live file gives, so both
  // keeping and replacing them can be seen.
  layout.logo = sysinfo::FetchLogoCustom{{"NB", "nb"}, ColorRgb{9, 9, 9}, std::nullopt, {}};
  layout.logo_padding = sysinfo::LogoPadding{1, 1, 1};
  layout.logo_spin = true;
  g.fastfetch.layout = layout;
  g.prompt.transient = true;
  model::StarshipLayout prompt;
  // git_status is switched off at index 2 of its line. The live prompt does not show it, so an
  // adoption that simply copied the file would lose it.
  prompt.lines = {{item("directory"), item("git_branch"), item("git_status", false), item("character")}};
  g.prompt.layout = prompt;
  return d;
}

class AdoptSystemZone : public workbench::test::DraftCommandTest {
 protected:
  void SetUp() override {
    DraftCommandTest::SetUp();
    home_.write(".config/kitty/kitty.conf", kKittyConf);
    home_.write(".config/zarnwick/terminals/kitty/starship.toml", kStarship);
    home_.write(".config/zarnwick/terminals/kitty/fastfetch.jsonc", kFastfetch);
    store(kitty_draft());
  }
  // Path of the terminal's own file, which is read in preference to the one in the user's general
  // config folder.
  fs::path own(std::string_view name) const { return home_.config() / "zarnwick/terminals/kitty" / name; }
  // Gives null on success and the refusal text with a leading "!" otherwise, which is the form the
  // tests compare with.
  Json adopt(std::string_view zone, std::string terminal = "kitty") {
    return run("v2_adopt_system_zone", Json{{"terminalId", terminal}, {"zone", zone}});
  }
  // Adopts and gives the stored draft; the test fails when the adoption is refused.
  DesignModel adopted(std::string_view zone) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns the draft. After a refusal the caller therefore goes on with the
    // unchanged draft.
    EXPECT_EQ(adopt(zone), Json(nullptr)) << zone;
    return stored();
  }
  // Adopts and expects the refusal, with both draft files untouched.
  void refused(std::string_view zone, const std::string& text) {
    // Both files are read before the command runs. The draft exists as the autosave and as the
    // copy parked for kitty, and a refusal must not rewrite either of them.
    const std::string autosave_before = autosave_text();
    const std::string parked_before = zarnwick::test::read_file(parked("kitty"));
    EXPECT_EQ(adopt(zone), Json("!" + text)) << zone;
    EXPECT_EQ(autosave_text(), autosave_before) << zone;
    EXPECT_EQ(zarnwick::test::read_file(parked("kitty")), parked_before) << zone;
  }
  static void expect_common_markers(const DesignModel& d) {
    EXPECT_EQ(d.extra.at("v2_target_terminal"), Json("kitty"));
    EXPECT_FALSE(d.extra.contains("v2_apply_all"));
  }

  // Holds English for the whole test. A scope inside a test switches to German for a while, after
  // which English applies again.
  LanguageScope english_{true};
};

// ---- common refusals ------------------------------------------------------------------------

TEST_F(AdoptSystemZone, ZoneAndTerminalRefusals) {
  struct Case {
    std::string terminal, zone;
    bool english;
    std::string text;
  };
  // Zone names are matched exactly, so "Window" is unknown although "window" exists. That refusal
  // is German in both languages, whereas the unknown terminal is reported in the chosen one.
  const std::vector<Case> cases = {
      {"kitty", "Window", true, "Unbekannter Bereich: Window"},
      {"kitty", "Window", false, "Unbekannter Bereich: Window"},
      {"kitty", "background", true, "Unbekannter Bereich: background"},
      {"nope", "window", true, "Unknown terminal: nope"},
  };
  for (const auto& c : cases) {
    LanguageScope language(c.english);
    // Read anew for each case, so a case that did write would be caught itself and not blamed on
    // the next one.
    const std::string before = autosave_text();
    const std::string parked_before = zarnwick::test::read_file(parked("kitty"));
    EXPECT_EQ(adopt(c.zone, c.terminal), Json("!" + c.text)) << c.zone;
    EXPECT_EQ(autosave_text(), before);
    EXPECT_EQ(zarnwick::test::read_file(parked("kitty")), parked_before);
  }
  // A missing zone is refused as an invalid argument, with a text that names the key and the
  // command.
  EXPECT_EQ(run("v2_adopt_system_zone", Json{{"terminalId", "kitty"}}),
            Json("!invalid args `zone` for command `v2_adopt_system_zone`: command v2_adopt_system_zone missing "
                 "required key zone"));
}

TEST_F(AdoptSystemZone, JoinFailureIsGermanInBothLanguages) {
  for (bool english : {true, false}) {
    LanguageScope language(english);
    // Arms the cancellation for one blocking task, so it has to be set again for the second
    // language.
    commands::cancel_next_blocking_for_test(1);
    // Takes the whole answer instead of the short form, because only the start of the text is
    // fixed; what follows "task " is left open.
    auto answer = CommandTest::run(*commands::find_command("v2_adopt_system_zone"),
                                   Json{{"terminalId", "kitty"}, {"zone", "font"}});
    ASSERT_FALSE(answer->ok);
    EXPECT_TRUE(answer->value.get<std::string>().starts_with("Übernehmen fehlgeschlagen: task ")) << answer->value;
  }
}

TEST_F(AdoptSystemZone, WithoutAKittyConfThereIsNothingToAdopt) {
  // starship.toml and fastfetch.jsonc are still there; without kitty.conf they do not count as a
  // configuration.
  fs::remove(home_.config() / "kitty/kitty.conf");
  refused("window", "There is no configuration for this terminal yet.");
  LanguageScope german(false);
  refused("font", "Für dieses Terminal gibt es noch keine Konfiguration.");
}

// ---- window ---------------------------------------------------------------------------------

TEST_F(AdoptSystemZone, WindowTakesColoursTransparencyAndDecorations) {
  // Kept for the comparisons at the end, which show that font, cursor, prompt and system
  // information were not touched.
  const DesignModel before = stored();
  DesignModel d = adopted("window");
  const auto& roles = d.global.palette.roles;
  // The hex pairs are read as red, green and blue: #101418 gives 0x10, 0x14, 0x18.
  EXPECT_EQ(roles.at(PaletteRole::Background), (ColorRgb{0x10, 0x14, 0x18}));
  EXPECT_EQ(roles.at(PaletteRole::Foreground), (ColorRgb{0xd0, 0xd0, 0xd0}));
  EXPECT_EQ(roles.at(PaletteRole::Ansi0Black), (ColorRgb{0, 0, 1}));
  EXPECT_EQ(roles.at(PaletteRole::Ansi15BrightWhite), (ColorRgb{0xee, 0xee, 0xec}));
  // The accent role was there: it follows the terminal.
  EXPECT_EQ(roles.at(PaletteRole::Accent), (ColorRgb{0x34, 0x65, 0xa1}));
  // The cursor colour never comes through the palette; roles the draft lacks stay out.
  EXPECT_EQ(roles.at(PaletteRole::Cursor), (ColorRgb{4, 4, 4}));
  // kitty.conf does set selection_background, yet the role stays out because the draft never had
  // it.
  for (PaletteRole absent : {PaletteRole::Selection, PaletteRole::CursorText, PaletteRole::Error, PaletteRole::Git})
    EXPECT_FALSE(roles.contains(absent)) << static_cast<int>(absent);
  // The four roles of the draft plus the sixteen ANSI colours.
  EXPECT_EQ(roles.size(), 20u);
  EXPECT_EQ(d.global.transparency.opacity, 0.85f);
  EXPECT_EQ(d.global.hide_decorations, true);
  // The marker that recorded a cleared image goes as well, although the draft has no image before
  // or after.
  EXPECT_EQ(d.global.background_image, std::nullopt);
  EXPECT_FALSE(d.extra.contains("v2_background_image_cleared"));
  expect_common_markers(d);
  // Font and the other zones stay.
  EXPECT_EQ(d.global.font, before.global.font);
  EXPECT_EQ(d.global.cursor, before.global.cursor);
  EXPECT_EQ(d.global.prompt, before.global.prompt);
  EXPECT_EQ(d.global.fastfetch, before.global.fastfetch);
}

// Padding is stored per terminal and not in the global part. The single live value 6 fills both
// fields, as {6, 6}.
TEST_F(AdoptSystemZone, WindowPaddingGoesIntoTheTerminalsAssignment) {
  struct Case {
    const char* what;
    bool live_padding;
    std::vector<design::document::TerminalAssignment> assignments;
    std::vector<design::document::TerminalAssignment> expected;
  };
  // Belongs to another terminal and must come through each case unchanged.
  design::document::TerminalAssignment foot{"foot", {}, {}};
  foot.overrides.padding = model::WindowPadding{1, 1};
  design::document::TerminalAssignment kitty_padded{"kitty", {}, {}};
  kitty_padded.overrides.padding = model::WindowPadding{9, 9};
  // The font override shows that only the padding of an existing assignment is changed or cleared.
  kitty_padded.overrides.font = model::FontModel{.family = "Hack"};
  // With its padding cleared the assignment still stays in the list, because its other overrides
  // remain valid.
  design::document::TerminalAssignment kitty_cleared = kitty_padded;
  kitty_cleared.overrides.padding.reset();
  design::document::TerminalAssignment kitty_live = kitty_padded;
  kitty_live.overrides.padding = model::WindowPadding{6, 6};
  design::document::TerminalAssignment appended{"kitty", {}, {}};
  appended.overrides.padding = model::WindowPadding{6, 6};

  // The order counts too: a new assignment goes to the end, and an existing one keeps its
  // position.
  const std::vector<Case> cases = {
      {"live padding, no assignment: one appended", true, {foot}, {foot, appended}},
      {"no live padding, no assignment: unchanged", false, {foot}, {foot}},
      {"no live padding, an assignment: cleared", false, {kitty_padded, foot}, {kitty_cleared, foot}},
      {"live padding, an assignment: taken", true, {foot, kitty_padded}, {foot, kitty_live}},
  };
  for (const auto& c : cases) {
    std::string conf = kKittyConf;
    // Cuts out the whole line with its line end, 23 characters. The rest of the file stays as it
    // was, so the padding is the only difference between the cases.
    if (!c.live_padding) conf.erase(conf.find("window_padding_width"), std::string("window_padding_width 6\n").size());
    home_.write(".config/kitty/kitty.conf", conf);
    DesignModel d = kitty_draft();
    d.terminal_assignments = c.assignments;
    // A fresh draft for each case, because the adoption before has already changed the stored one.
    store(d);
    EXPECT_EQ(adopted("window").terminal_assignments, c.expected) << c.what;
  }
}

// ---- font -----------------------------------------------------------------------------------

TEST_F(AdoptSystemZone, FontTakesTheLiveValuesAndKeepsTheFallbacks) {
  const DesignModel before = stored();
  DesignModel d = adopted("font");
  EXPECT_EQ(d.global.font.family, "Fira Code");
  EXPECT_EQ(d.global.font.size, 13.5f);
  EXPECT_EQ(d.global.font.fallbacks, (std::vector<std::string>{"Symbols Nerd Font"}));
  EXPECT_EQ(d.global.cursor.shape, model::CursorShape::Beam);
  // The cursor colour lands in the cursor's own override. The palette stays equal to the old one,
  // including its Cursor role.
  EXPECT_EQ(d.global.cursor.color_override, (ColorRgb{0xff, 0x22, 0x00}));
  EXPECT_EQ(d.global.palette, before.global.palette);
  expect_common_markers(d);

  // A live file without size, shape and cursor colour makes the draft's absent.
  home_.write(".config/kitty/kitty.conf", "font_family Hack\n");
  // This adoption starts from the draft of the first one, so a size, shape or colour that was
  // merely skipped would still show 13.5, Beam or #ff2200.
  d = adopted("font");
  EXPECT_EQ(d.global.font.family, "Hack");
  EXPECT_EQ(d.global.font.size, std::nullopt);
  EXPECT_EQ(d.global.cursor.shape, std::nullopt);
  EXPECT_EQ(d.global.cursor.color_override, std::nullopt);
  EXPECT_EQ(d.global.font.fallbacks, (std::vector<std::string>{"Symbols Nerd Font"}));
}

// ---- the checks of the zone's own file ------------------------------------------------------

TEST_F(AdoptSystemZone, ALinkOutOfTheHomeFolderStopsLogoAndSysinfoButNotThePrompt) {
  const fs::path outside = home_.root() / "elsewhere.jsonc";
  // Beside the home folder, not in it.
  std::ofstream(outside) << kFastfetch;
  // The old file has to go first, since a link cannot be created under a name that is taken.
  fs::remove(own("fastfetch.jsonc"));
  fs::create_symlink(outside, own("fastfetch.jsonc"));
  // The message shows the path of the link in the terminal's folder, not the place it points to.
  const std::string shown = own("fastfetch.jsonc").string();
  refused("logo", shown + " points outside your home folder and is not taken over.");
  refused("sysinfo", shown + " points outside your home folder and is not taken over.");
  {
    LanguageScope german(false);
    refused("sysinfo", shown + " verweist außerhalb deines persönlichen Ordners und wird nicht übernommen.");
  }
  // The prompt reads starship.toml, so a bad fastfetch.jsonc must not stop it.
  const DesignModel d = adopted("prompt");
  EXPECT_EQ(d.global.prompt.modules, (std::vector<std::string>{"directory", "git_branch", "character"}));
}

TEST_F(AdoptSystemZone, FileChecks) {
  const fs::path file = own("fastfetch.jsonc");
  const std::string shown = file.string();
  // Fills up to the wanted size inside a trailing // comment. The text stays valid JSONC at each
  // size, so only the length can decide the result.
  auto sized = [](std::size_t size) {
    std::string text = std::string(kFastfetch) + "\n//";
    text.resize(size, 'x');
    return text;
  };
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::optional<std::string> refusal;  // nothing: adopted
  };
  // The cases work on one folder, each on what the one before left, so their order matters. The
  // link to a folder uses the dotfiles folder made one case earlier, and the loop must come last
  // because it replaces the whole kitty folder with a link to itself. The cap is inclusive:
  // kAdoptFileCap bytes are adopted, one more is refused.
  const std::vector<Case> cases = {
      {"exactly 1 MiB", [&] { home_.write(fs::relative(file, home_.home()), sized(kAdoptFileCap)); }, std::nullopt},
      {"one byte more", [&] { home_.write(fs::relative(file, home_.home()), sized(kAdoptFileCap + 1)); },
       shown + " is too large (over 1 MiB)."},
      {"a folder", [&] { fs::remove(file), fs::create_directory(file); }, shown + " is not a regular file."},
      {"a dangling link", [&] { fs::remove_all(file), fs::create_symlink(home_.home() / "gone.jsonc", file); },
       shown + " points to nothing: No such file or directory (os error 2)"},
      {"a link inside the home folder",
       [&] {
         // Removes the dangling link left by the case before; remove acts on the link itself, not
         // on its target.
         fs::remove(file);
         home_.write("dotfiles/fastfetch.jsonc", kFastfetch);
         fs::create_symlink(home_.home() / "dotfiles/fastfetch.jsonc", file);
       },
       std::nullopt},
      {"a link to a folder inside the home folder",
       [&] { fs::remove(file), fs::create_symlink(home_.home() / "dotfiles", file); }, shown + " is not a regular file."},
      {"a loop on the way",
       [&] {
         fs::remove_all(home_.config() / "zarnwick/terminals/kitty");
         fs::create_symlink(home_.config() / "zarnwick/terminals/kitty", home_.config() / "zarnwick/terminals/kitty");
       },
       shown + " cannot be read: Too many levels of symbolic links (os error 40)"},
  };
  for (const auto& c : cases) {
    c.arrange();
    // Puts the full draft back after an accepted case, so that the modules seen below come from
    // this adoption and not from an earlier one.
    store(kitty_draft());
    if (c.refusal) {
      refused("sysinfo", *c.refusal);
    } else {
      EXPECT_EQ(adopt("sysinfo"), Json(nullptr)) << c.what;
      EXPECT_EQ(stored().global.fastfetch.modules, (std::vector<std::string>{"title", "os", "kernel", "memory"}))
          << c.what;
    }
  }
}

TEST_F(AdoptSystemZone, AFileOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing a file to another user needs root";
  // Changes just the owner and group; content, size and place stay acceptable, so ownership is the
  // only ground for refusal.
  ASSERT_EQ(::chown(own("starship.toml").c_str(), 65534, 65534), 0);
  refused("prompt", own("starship.toml").string() + " belongs to another user.");
  // Only the zone's own file is checked.
  EXPECT_EQ(adopt("sysinfo"), Json(nullptr));
}

TEST_F(AdoptSystemZone, WithoutTheTerminalsOwnFilesTheUsersOwnAreRead) {
  // With the terminal's own files gone, the general starship.toml and fastfetch/config.jsonc are
  // used. Their modules differ from the earlier ones, so the source can be told from the result.
  fs::remove(own("starship.toml"));
  fs::remove(own("fastfetch.jsonc"));
  home_.write(".config/starship.toml", "format = \"$time$character\"\n[time]\ndisabled = false\n");
  home_.write(".config/fastfetch/config.jsonc", R"({"modules": ["host", "uptime"]})");
  EXPECT_EQ(adopted("prompt").global.prompt.modules, (std::vector<std::string>{"time", "character"}));
  EXPECT_EQ(adopted("sysinfo").global.fastfetch.modules, (std::vector<std::string>{"host", "uptime"}));
}

TEST_F(AdoptSystemZone, AMissingStarshipTomlIsNoError) {
  // No general starship.toml is written in its place here. The adoption still succeeds and still
  // tidies the common markers, in contrast to a missing kitty.conf, which is refused.
  fs::remove(own("starship.toml"));
  const DesignModel d = adopted("prompt");
  expect_common_markers(d);
}

// ---- logo and system information ------------------------------------------------------------

TEST_F(AdoptSystemZone, SysinfoTakesTheItemsAndKeepsTheLogo) {
  const DesignModel before = stored();
  DesignModel d = adopted("sysinfo");
  // Goes straight into the layout because kitty_draft has one. Its single cpu item is replaced by
  // the four modules of the file, not joined with them.
  const auto& layout = *d.global.fastfetch.layout;
  std::vector<std::string> items;
  for (const auto& i : layout.items) items.push_back(i.module);
  EXPECT_EQ(items, (std::vector<std::string>{"title", "os", "kernel", "memory"}));
  const auto& old = *before.global.fastfetch.layout;
  // The live file names the debian logo with a padding of 4. Neither may come in here, since they
  // belong to the logo zone.
  EXPECT_EQ(layout.logo, old.logo);
  EXPECT_EQ(layout.logo_padding, old.logo_padding);
  EXPECT_EQ(layout.logo_spin, true);
  EXPECT_FALSE(d.global.fastfetch.run_at_start);
  // Checks both lists: the zone's own markers go, and those of the logo are still there.
  for (std::string_view key : kSysinfoMarkers) EXPECT_FALSE(d.extra.contains(std::string(key))) << key;
  for (std::string_view key : kLogoMarkers) EXPECT_TRUE(d.extra.contains(std::string(key))) << key;
  expect_common_markers(d);
  EXPECT_EQ(d.global.logo, before.global.logo);
  EXPECT_EQ(d.global.prompt, before.global.prompt);
}

TEST_F(AdoptSystemZone, LogoTakesTheLiveLogoSettings) {
  // Two switches give four combinations of a layout in the draft and a live file.
  struct Case {
    const char* what;
    bool draft_layout, live_layout;
  };
  const std::vector<Case> cases = {
      {"both", true, true}, {"only the draft", true, false}, {"only the live file", false, true}, {"neither", false, false}};
  for (const auto& c : cases) {
    // Written or removed anew for each case, since the cases alternate between having the file and
    // not having it.
    if (c.live_layout) home_.write(fs::relative(own("fastfetch.jsonc"), home_.home()), kFastfetch);
    else fs::remove(own("fastfetch.jsonc"));
    DesignModel draft = kitty_draft();
    if (!c.draft_layout) draft.global.fastfetch.layout.reset();
    store(draft);
    const DesignModel d = adopted("logo");
    for (std::string_view key : kLogoMarkers) EXPECT_FALSE(d.extra.contains(std::string(key))) << c.what << key;
    for (std::string_view key : kSysinfoMarkers) EXPECT_TRUE(d.extra.contains(std::string(key))) << c.what << key;
    // The draft's text logo "NB" must go in each case, even where there is no live file to replace
    // it.
    EXPECT_NE(d.global.logo, draft.global.logo) << c.what;
    const auto& layout = d.global.fastfetch.layout;
    // With nothing on either side no empty layout is made up; the loop goes on, because the checks
    // below need one.
    if (!c.draft_layout && !c.live_layout) {
      EXPECT_EQ(layout, std::nullopt) << c.what;
      continue;
    }
    ASSERT_TRUE(layout) << c.what;
    if (c.live_layout) {
      EXPECT_EQ(layout->logo, sysinfo::FetchLogo(sysinfo::FetchLogoBuiltin{"debian"})) << c.what;
      // Only left is given in the file, so the other two become 0; the draft's 1, 1, 1 does not
      // show through.
      EXPECT_EQ(layout->logo_padding, (sysinfo::LogoPadding{4, 0, 0})) << c.what;
    } else {
      // Without a live file the custom art gives way to FetchLogoKeep, and the padding goes with
      // it.
      EXPECT_EQ(layout->logo, sysinfo::FetchLogo(sysinfo::FetchLogoKeep{})) << c.what;
      EXPECT_EQ(layout->logo_padding, std::nullopt) << c.what;
    }
    // The draft had the spin switched on, and each case switches it off.
    EXPECT_FALSE(layout->logo_spin) << c.what;
    // The items are the system information's, never the logo zone's.
    if (c.draft_layout) EXPECT_EQ(layout->items, draft.global.fastfetch.layout->items) << c.what;
  }
}

// ---- prompt ---------------------------------------------------------------------------------

TEST_F(AdoptSystemZone, SwitchedOffItemsAreReinsertedWhereTheyWere) {
  struct Case {
    const char* what;
    std::string format;
    std::vector<std::string> line;
  };
  // The draft's line has git_status at index 2. A live line of three items takes it there, before
  // character; a line with only directory is shorter than that, so it goes to the end. Where the
  // live prompt shows git_status itself, the live place wins and it is not added twice.
  const std::vector<Case> cases = {
      {"at position 2", "$directory$git_branch$character", {"directory", "git_branch", "git_status", "character"}},
      {"at the end of a shorter line", "$directory", {"directory", "git_status"}},
      {"not when the live file has it", "$directory$git_status$git_branch", {"directory", "git_status", "git_branch"}},
  };
  for (const auto& c : cases) {
    home_.write(fs::relative(own("starship.toml"), home_.home()), "format = \"" + c.format + "\"\n");
    store(kitty_draft());
    const DesignModel d = adopted("prompt");
    ASSERT_TRUE(d.global.prompt.layout) << c.what;
    std::vector<std::string> line;
    for (const auto& i : d.global.prompt.layout->lines.at(0)) {
      line.push_back(i.module);
      // A reinserted git_status must still be switched off. It counts as enabled only where the
      // live format names it, as do the other items.
      EXPECT_EQ(i.enabled, i.module != "git_status" || c.format.find("git_status") != std::string::npos) << c.what;
    }
    EXPECT_EQ(line, c.line) << c.what;
    // Transient is set in the draft and not in the file, so it has to survive the new layout.
    EXPECT_EQ(d.global.prompt.transient, true) << c.what;
  }
}

TEST_F(AdoptSystemZone, DefaultColoursTheDraftNeverHadAreDropped) {
  const DesignModel d = adopted("prompt");
  const auto& line = d.global.prompt.layout->lines.at(0);
  // directory: the module colour on a plain prompt, and the draft's item had none.
  EXPECT_EQ(line.at(0).module, "directory");
  EXPECT_EQ(line.at(0).fg, std::nullopt);
  // git_branch: a colour of the user's own stays.
  EXPECT_EQ(line.at(1).module, "git_branch");
  // Differs from the module's default, so it is kept although the draft's item had no colour here
  // either.
  EXPECT_EQ(line.at(1).fg, model::ColorValue(ColorRgb{0x11, 0x22, 0x33}));
  // character: its text colour is its default on a plain prompt.
  EXPECT_EQ(line.back().module, "character");
  EXPECT_EQ(line.back().fg, std::nullopt);
  // The generator's "❯" is no choice either; this file's own symbol stays.
  EXPECT_EQ(d.global.prompt.layout->success_symbol, ">");
  EXPECT_EQ(d.global.prompt.layout->error_symbol, std::nullopt);
}

TEST_F(AdoptSystemZone, AccentMarkerCases) {
  // This is color4 of kitty.conf, the same value the window adoption gives the accent.
  const ColorRgb live_accent{0x34, 0x65, 0xa1};
  struct Case {
    const char* what;
    // An absent marker and one holding false are different cases with different results, hence the
    // optional around the Json.
    std::optional<Json> before;  // the v2_prompt_accent_before marker
    bool draft_accent;
    std::optional<ColorRgb> expected;
  };
  // Only a real false removes the accent. True, a text and an absent marker all lead to the live
  // colour, and a draft without an accent does not gain one.
  const std::vector<Case> cases = {
      {"marker false: removed", Json(false), true, std::nullopt},
      {"marker absent: the live accent", std::nullopt, true, live_accent},
      {"marker true: the live accent", Json(true), true, live_accent},
      {"marker a text: the live accent", Json("x"), true, live_accent},
      {"no accent in the draft: unchanged", Json(true), false, std::nullopt},
  };
  for (const auto& c : cases) {
    DesignModel draft = kitty_draft();
    if (c.before) draft.extra["v2_prompt_accent_before"] = *c.before;
    if (!c.draft_accent) draft.global.palette.roles.erase(PaletteRole::Accent);
    store(draft);
    const DesignModel d = adopted("prompt");
    const auto& roles = d.global.palette.roles;
    const auto accent = roles.find(PaletteRole::Accent);
    // Turns a missing role into nullopt, so one comparison covers both removal and a wrong colour.
    EXPECT_EQ(accent == roles.end() ? std::nullopt : std::optional<ColorRgb>(accent->second), c.expected) << c.what;
    // Both markers describe the prompt that has just been replaced, so they go in each case,
    // whatever the first one held.
    EXPECT_FALSE(d.extra.contains("v2_prompt_accent_before")) << c.what;
    EXPECT_FALSE(d.extra.contains("v2_prompt_accent_edited")) << c.what;
    // Compares copies without the accent: the prompt zone may change that one role and no other.
    auto rest = roles;
    rest.erase(PaletteRole::Accent);
    auto old = draft.global.palette.roles;
    old.erase(PaletteRole::Accent);
    EXPECT_EQ(rest, old) << c.what;
  }
}

// ---- the draft lock -------------------------------------------------------------------------

TEST_F(AdoptSystemZone, AnAdoptionAndAnotherDraftCommandWaitingOnTheLockKeepBothChanges) {
  // Taken before either command starts, so both are certain to find the lock held.
  auto held = design::store::acquire_draft_lock();
  auto [channel, answer] = commands::test::fake_reply();
  commands::dispatch_command({"v2_adopt_system_zone", Json{{"terminalId", "kitty"}, {"zone", "font"}},
                                   std::move(channel), false});
  // Written by the other thread and read only after join, so it needs no lock of its own.
  commands::Outcome colours;
  std::thread other([&] {
    colours = workbench::draft::v2_save_draft_colors(
        commands::Args(Json{{"terminalId", "kitty"}, {"bgHex", "#123456"}, {"fgHex", nullptr}}));
  });
  // Gives both commands time to reach the lock. An adoption that ignored it would normally have
  // answered by now, and the count would no longer be 0.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(answer->count, 0) << "the adoption did not wait for the lock";
  // Has to come before pump_until and join, which wait for commands that cannot finish while the
  // lock is held.
  design::store::release_draft_lock(std::move(held));
  pump_until({answer});
  other.join();
  ASSERT_TRUE(answer->ok) << answer->value;
  ASSERT_TRUE(colours) << *colours.error().text();
  // The order in which the two get the lock is open, and the result must hold for both. Each has
  // to load the draft after taking the lock; one that had read it earlier would write back an old
  // copy and wipe out the other's font or background.
  const DesignModel d = stored();
  EXPECT_EQ(d.global.font.family, "Fira Code");
  EXPECT_EQ(d.global.palette.roles.at(PaletteRole::Background), (ColorRgb{0x12, 0x34, 0x56}));
  // The autosave and the parked copy must end up identical after both writes.
  EXPECT_EQ(autosave_text(), zarnwick::test::read_file(parked("kitty")));
}

}  // namespace
}  // namespace zarnwick::import::zone
