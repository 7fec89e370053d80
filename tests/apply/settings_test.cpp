// What a terminal takes of a design, with a note for every value it cannot, and the owner
// check of planned paths.
#include "apply/settings.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "helpers.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::apply {
namespace {
using namespace testing;
namespace fs = std::filesystem;
using design::document::FallbackPolicy;
using design::model::ColorRgb;
using design::model::PaletteRole;

// Marks each of the twelve capability ids below as supported. The capability test turns one entry
// off by matching its id, so an id that one of its cases names has to be in this list; otherwise
// that case would switch nothing off.
std::vector<FeatureSupport> all_supported() {
  std::vector<FeatureSupport> caps;
  for (const char* id : {"font.custom", "font.line_height", "font.letter_spacing", "cursor.color", "cursor.shape",
                         "cursor.blink", "window.padding", "window.background_image", "window.hide_decorations",
                         "cursor.trail", "window.background_blur", "window.transparency"})
    caps.push_back(supported(id));
  return caps;
}

// Each case sets one value in a fresh design and resolves it twice: once with its capability
// unsupported, where exactly one note must come out, and once with everything supported, where
// none may.
TEST(ResolveTerminalSettings, CapabilityNotesCarryFieldAndFlag) {
  Language en(true);
  struct Case {
    const char* capability;
    const char* field;
    void (*set)(DesignModel&);
    bool flag;
  };
  const Case cases[] = {
      {"font.custom", "font", [](DesignModel& d) { d.global.font.size = 11; }, false},
      {"font.line_height", "font.line_height_percent", [](DesignModel& d) { d.global.font.line_height_percent = 120; }, false},
      {"font.letter_spacing", "font.letter_spacing_px", [](DesignModel& d) { d.global.font.letter_spacing_px = 1; }, false},
      {"cursor.color", "cursor.color_override", [](DesignModel& d) { d.global.cursor.color_override = ColorRgb{1, 2, 3}; }, false},
      {"cursor.color", "palette.cursor", [](DesignModel& d) { d.global.palette.roles[PaletteRole::Cursor] = ColorRgb{1, 2, 3}; }, false},
      {"cursor.shape", "cursor.shape", [](DesignModel& d) { d.global.cursor.shape = design::model::CursorShape::Beam; }, false},
      {"cursor.blink", "cursor.blink", [](DesignModel& d) { d.global.cursor.blink = true; }, false},
      {"window.background_image", "background_image",
       [](DesignModel& d) { d.global.background_image = design::model::BackgroundImageModel{.path = "/i.png"}; }, false},
      {"window.hide_decorations", "hide_decorations", [](DesignModel& d) { d.global.hide_decorations = true; }, false},
      {"cursor.trail", "cursor.trail_enabled", [](DesignModel& d) { d.global.cursor.trail_enabled = true; }, false},
      {"cursor.trail", "cursor.trail_enabled",
       [](DesignModel& d) {
         d.global.cursor.trail_enabled = true;
         // The policy is the one difference from the row before, and it alone turns the expected
         // flag from false to true.
         d.capability_fallbacks.cursor_trail = FallbackPolicy::WarnAndSkip;
       },
       true},
      {"window.background_blur", "transparency.blur",
       [](DesignModel& d) {
         d.global.transparency.blur = true;
         d.capability_fallbacks.background_blur = FallbackPolicy::WarnAndSkip;
       },
       true},
      {"window.transparency", "transparency.opacity",
       [](DesignModel& d) {
         d.global.transparency.opacity = 0.8f;
         d.capability_fallbacks.transparency = FallbackPolicy::WarnAndSkip;
       },
       true},
  };
  for (const auto& c : cases) {
    DesignModel d = draft();
    c.set(d);
    std::vector<FeatureSupport> caps;
    // Only the named entry is swapped and the other eleven stay supported, so a note can't come
    // from a second missing capability.
    for (auto& f : all_supported())
      caps.push_back(f.id == c.capability ? unsupported(c.capability) : f);
    Notes notes;
    auto request = resolve_terminal_settings(d, "kitty", TerminalApplyRequest{}, caps, notes);
    ASSERT_EQ(notes.size(), 1u) << c.field;
    EXPECT_EQ(notes[0], (ComponentNote{c.field, fmt::format("capability '{}' is not available on this system", c.capability),
                                       c.flag}));
    // With the capability the value is taken and no note is made.
    Notes none;
    auto taken = resolve_terminal_settings(d, "kitty", TerminalApplyRequest{}, all_supported(), none);
    EXPECT_TRUE(none.empty()) << c.field;
    // The two requests must differ, which proves that the refused value was left out of the first
    // one and not merely remarked on.
    EXPECT_NE(taken, request) << c.field;
  }
}

TEST(ResolveTerminalSettings, ColoursOverridesShaderKonsoleAndLiveValues) {
  DesignModel d = draft();
  d.global.palette.name = "global";
  d.global.palette.roles[PaletteRole::Ansi1Red] = ColorRgb{0xaa, 0, 0};
  d.global.palette.roles[PaletteRole::Accent] = ColorRgb{1, 1, 1};
  // This palette carries the accent and no other role. The result must take its name, yet still
  // find Ansi1Red as aa0000 in the global palette, so the two are merged role by role and not
  // swapped as a whole.
  design::model::SemanticColorPalette override_palette;
  override_palette.name = "mine";
  override_palette.roles[PaletteRole::Accent] = ColorRgb{9, 9, 9};
  d.terminal_assignments.push_back({.terminal_id = "kitty",
                                    .overrides = {.palette = override_palette, .padding = design::model::WindowPadding{4, 6}}});
  d.global.effects.kitty_shader = "crt";
  TerminalApplyRequest live;
  live.font_family = "Live Mono";
  live.background_image = design::model::BackgroundImageModel{.path = "/live.png"};
  Notes notes;
  auto r = resolve_terminal_settings(d, "kitty", live, all_supported(), notes);
  EXPECT_EQ(r.terminal_id, "kitty");
  EXPECT_EQ(r.font_family, "Live Mono");  // the design sets no font
  EXPECT_EQ(r.background_image, live.background_image);
  ASSERT_TRUE(r.colors);
  EXPECT_EQ(r.colors->name, "mine");
  EXPECT_EQ(r.colors->ansi[1], (ColorRgb{0xaa, 0, 0}));  // from the global palette under the override
  EXPECT_EQ(r.colors->background, (ColorRgb{0x12, 0x12, 0x12}));
  EXPECT_EQ(r.colors->foreground, (ColorRgb{0xdc, 0xdc, 0xdc}));
  EXPECT_EQ(r.padding, (design::model::WindowPadding{4, 6}));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].field, "effects.kitty_shader");
  EXPECT_TRUE(notes[0].flag);

  // Cleared image marker; the Konsole profile note is German whatever the language.
  d.global.effects.kitty_shader.reset();
  // The marker has to win over the live request, which still offers /live.png; without it the same
  // image was accepted for kitty above.
  d.extra["v2_background_image_cleared"] = true;
  Notes konsole_notes;
  auto k = resolve_terminal_settings(d, "konsole", live, all_supported(), konsole_notes);
  EXPECT_FALSE(k.background_image);
  // at() throws on a missing key, so the choice must be written out as false and not just left
  // out.
  EXPECT_EQ(k.extra.at("konsole_set_default_profile"), false);
  ASSERT_EQ(konsole_notes.size(), 1u);
  EXPECT_EQ(konsole_notes[0],
            (ComponentNote{"konsole.profile",
                           "Zarnwick erstellt das Konsole-Profil 'Zarnwick', wählt es aber nicht automatisch aus: in "
                           "Konsole unter Einstellungen → Profile verwalten auswählen.",
                           true}));
  d.extra["v2_konsole_set_default_profile"] = true;
  Notes chosen;
  EXPECT_EQ(resolve_terminal_settings(d, "konsole", live, all_supported(), chosen).extra.at("konsole_set_default_profile"),
            true);
  EXPECT_TRUE(chosen.empty());
  // Channels below 0x10 need their leading zero: 0x0f has to give 0f, or the text would be one
  // digit short.
  EXPECT_EQ(format_rgb_hex(ColorRgb{0x12, 0xab, 0x0f}), "#12ab0f");
}

TEST(FirstSubdirectoryEntry, SkipsFilesAndLinksToFolders) {
  test::TempHome home;
  const fs::path dir = home.home() / "list";
  home.write("list/a-file", "");
  fs::create_directories(home.home() / "target");
  // A link to a folder passes a plain is_directory check, because that follows links. The link
  // sorts before c-folder, so taking it would show up as a wrong result in the second check as
  // well.
  fs::create_symlink(home.home() / "target", dir / "b-link");
  EXPECT_FALSE(first_subdirectory_entry(dir));
  fs::create_directories(dir / "c-folder");
  EXPECT_EQ(first_subdirectory_entry(dir), dir / "c-folder");
  EXPECT_FALSE(first_subdirectory_entry(home.home() / "missing"));
}

TEST(ResolveLogoSource, MovedLegacyLogoNamesTheNewFolder) {
  test::TempHome home;
  const fs::path legacy = home.config() / "zarnwick/logos/a.txt";
  const fs::path moved = home.data() / "zarnwick/logos/a.txt";
  // write() takes paths relative to the home folder, so the absolute path is cut down first. Only
  // the new place holds the file at this point.
  home.write(fs::relative(moved, home.home()), "logo");
  // Nothing is at the old path on disk, so the same file name under the data folder is returned.
  // The blanks around the path must be trimmed before that lookup.
  EXPECT_EQ(resolve_logo_source(" " + legacy.string() + " "), moved.string());
  home.write(fs::relative(legacy, home.home()), "still here");
  // With a file at both places the path given wins, so the move applies only when the old file is
  // missing.
  EXPECT_EQ(resolve_logo_source(legacy.string()), legacy.string());
  EXPECT_EQ(resolve_logo_source("/elsewhere/a.txt"), "/elsewhere/a.txt");
}

}  // namespace
}  // namespace zarnwick::apply
