// Draft colours: the colour check, role resolution, accent colours and the two colour commands
// reached through the dispatcher.
#include "workbench/draft/colors.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "design/presets/builtin.hpp"
#include "design/presets/palettes.hpp"
#include "draft_support.hpp"
#include "lib/lang_guard.hpp"

namespace zarnwick::workbench::draft {
namespace {

using design::model::ansi_role;
using design::model::format_hex;
using design::model::PaletteRole;
using workbench::test::DraftCommandTest;
namespace fs = std::filesystem;

// These tests cover draft colours from the single hex check up to whole commands sent through the
// dispatcher. The first ones work on palettes and layouts in memory: how a role finds its colour
// and how an accent reaches the prompt segments. The fixture tests store a draft, run a command,
// then compare the reply and the stored draft. Two markers in the draft's extra data steer what a
// background change may touch, one for derived and one for hand-set ANSI colours. This helper
// unwraps the check's result without looking, so it must be given valid colours.
ColorRgb hex(std::string_view text) { return *require_hex_color(text); }

TEST(RequireHexColor, ExactlyHashAndSixDigits) {
  EXPECT_EQ(require_hex_color("#ABCDEF"), (ColorRgb{0xab, 0xcd, 0xef}));
  EXPECT_EQ(require_hex_color("#0a0B0c"), (ColorRgb{0x0a, 0x0b, 0x0c}));
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    // Surrounding blanks are refused, not trimmed, and the message quotes the text unchanged. The
    // rest vary one thing each: missing or doubled hash, five or seven digits, a non-hex letter,
    // empty text.
    for (std::string bad : {"abcdef", "#abcde", "#abcdeg", " #abcdef", "#abcdef ", "##abcdef", "", "#abcdef0"}) {
      EXPECT_EQ(require_hex_color(bad), std::unexpected(english ? "Invalid color '" + bad + "' (expected #rrggbb)"
                                                                : "Ungültige Farbe „" + bad + "“ (erwartet #rrggbb)"))
          << bad;
    }
  }
}

// The palette is built up step by step, so the order of the statements matters. Each step adds a
// stronger source and expects it to win: default, then derived from a related role, then
// generated, then the palette's own entry.
TEST(ResolvePaletteRole, OwnGeneratedDerivedDefault) {
  SemanticColorPalette p;
  EXPECT_EQ(resolve_palette_role(p, PaletteRole::Ansi9BrightRed), hex("#ef2929")) << "no brightened default";
  EXPECT_EQ(resolve_palette_role(p, PaletteRole::Background), hex("#121212"));
  EXPECT_EQ(resolve_palette_role(p, PaletteRole::Ansi0Black), hex("#000000"));
  p.roles[PaletteRole::Error] = hex("#f85149");
  // Bright red comes from the Error role, each channel moved 30 percent of the way to 255 and
  // rounded. For #f85149 that is 248 to 250, 81 to 133 and 73 to 128, which gives #fa8580. Plain
  // red takes Error unchanged.
  EXPECT_EQ(resolve_palette_role(p, PaletteRole::Ansi9BrightRed), hex("#fa8580"));
  EXPECT_EQ(resolve_palette_role(p, PaletteRole::Ansi1Red), hex("#f85149"));
  p.roles[PaletteRole::Accent] = ColorRgb{0, 128, 255};
  // The same step from the accent: 0 becomes 76.5 and rounds up to 77, 128 becomes 166, and 255
  // stays.
  EXPECT_EQ(resolve_palette_role(p, PaletteRole::Ansi12BrightBlue), (ColorRgb{77, 166, 255}));
  p.generated = design::model::GeneratedPalette{};
  p.generated->roles[PaletteRole::Git] = hex("#102030");
  p.generated->roles[PaletteRole::Ansi1Red] = hex("#010203");
  // Magenta has no entry of its own or in the generated palette, so it derives from Git; a
  // generated Git colour is enough for that.
  EXPECT_EQ(resolve_palette_role(p, PaletteRole::Ansi5Magenta), hex("#102030"));
  EXPECT_EQ(resolve_palette_role(p, PaletteRole::Ansi1Red), hex("#010203")) << "generated before derived";
  p.roles[PaletteRole::Ansi1Red] = hex("#aaaaaa");
  EXPECT_EQ(resolve_palette_role(p, PaletteRole::Ansi1Red), hex("#aaaaaa"));
  // The lookup reports nothing where the resolver falls back to a default. Callers can use the
  // difference to tell a chosen colour from a fallback.
  EXPECT_EQ(lookup_palette_role(p, PaletteRole::Ansi7White), std::nullopt);
  EXPECT_EQ(resolve_palette_role(p, PaletteRole::Ansi7White), hex("#d3d7cf"));
}

TEST(ApplyAccentToSegments, FilledAndPlainLayouts) {
  auto item = [](std::string module) {
    design::model::LayoutItem i;
    i.module = std::move(module);
    return i;
  };
  design::model::StarshipLayout layout;
  layout.lines = {{item("username"), item("directory"), item("os"), item("character")}};
  layout.lines[0][1].bg = design::model::ColorValue(PaletteRole::Git);  // has a bg: untouched
  auto native_char = item("character");
  // The second line holds a character item marked as native. It must come through unchanged
  // although the same module on the first line gets the accent.
  native_char.keep_native = true;
  layout.lines.push_back({native_char});

  SemanticColorPalette palette;
  auto untouched = layout;
  apply_accent_to_segments(untouched, palette);
  EXPECT_EQ(untouched, layout) << "no explicit accent: nothing";
  palette.generated = design::model::GeneratedPalette{};
  // Stricter than role resolution, which does accept generated colours: the accent must stand in
  // the palette's own roles before any segment changes.
  palette.generated->roles[PaletteRole::Accent] = hex("#388bfd");
  apply_accent_to_segments(untouched, palette);
  EXPECT_EQ(untouched, layout) << "a generated accent does not count";

  struct Case {
    std::string accent;
    design::model::PromptSeparator separator;
    std::optional<std::string> user_fg, user_bg;
  };
  using S = design::model::PromptSeparator;
  // With a separator the username segment is filled with the accent, and its text colour depends
  // on it: light #eeeeee on the blue #388bfd, dark #11141a on the yellow #ffd700. Without a
  // separator there is no fill, so the accent becomes the text colour and the background stays
  // unset.
  for (const Case& c : {Case{"#388bfd", S::Rounded, "#eeeeee", "#388bfd"}, Case{"#ffd700", S::Slant, "#11141a", "#ffd700"},
                        Case{"#388bfd", S::None, "#388bfd", std::nullopt}}) {
    SCOPED_TRACE(c.accent);
    // Each case starts from a fresh copy. The accent sets a background, and segments that already
    // have one are skipped, so a reused layout would keep the previous case's colours.
    auto l = layout;
    l.separator = c.separator;
    palette.roles[PaletteRole::Accent] = hex(c.accent);
    apply_accent_to_segments(l, palette);
    auto text = [](const std::optional<design::model::ColorValue>& v) -> std::optional<std::string> {
      if (!v) return std::nullopt;
      // std::get throws if the segment holds a palette role, so this also checks that the accent
      // is written as a concrete colour.
      return format_hex(std::get<ColorRgb>(*v));
    };
    EXPECT_EQ(text(l.lines[0][0].fg), c.user_fg);
    EXPECT_EQ(text(l.lines[0][0].bg), c.user_bg);
    EXPECT_EQ(l.lines[0][1], layout.lines[0][1]);
    EXPECT_EQ(l.lines[0][2], layout.lines[0][2]) << "os is no accent module";
    // The character item takes the accent as text colour in filled layouts too, and gets no
    // background there.
    EXPECT_EQ(text(l.lines[0][3].fg), c.accent);
    EXPECT_FALSE(l.lines[0][3].bg);
    EXPECT_EQ(l.lines[1][0], native_char);
  }
}

// Adds a draft in the state a background change leaves behind, for tests that need something
// stored to protect.
class DraftColors : public DraftCommandTest {
 protected:
  // A stored draft with an explicit background and a marked derivation.
  design::document::DesignModel derived_draft() {
    auto d = design::document::new_empty_design("d", "D");
    d.global.palette.roles[PaletteRole::Background] = hex("#1e1e2e");
    derive_ansi_for_background(d, hex("#1e1e2e"));
    return d;
  }
};

TEST_F(DraftColors, FirstSaveWritesTheDefaultDraftExactly) {
  // No draft is stored beforehand, so the command has to create one. The prompt file is put in
  // place before it runs.
  home_.write(".config/starship.toml", zarnwick::test::read_file(fs::path(ZW_TEST_SOURCE_DIR) / "tests/workbench/draft/fixtures/starship.toml"));
  const Json reply = run("v2_save_draft_colors", {{"terminalId", " Kitty "}, {"bgHex", "#1E1E2E"}, {"fgHex", "#CDD6F4"}});
  EXPECT_EQ(reply, Json({{"terminal_id", "kitty"}, {"bg_hex", "#1e1e2e"}, {"fg_hex", "#cdd6f4"}, {"draft_dirty", true}}));
  const std::string golden =
      zarnwick::test::read_file(fs::path(ZW_TEST_SOURCE_DIR) / "tests/workbench/draft/fixtures/default_draft.json");
  // An exact text comparison: key order, spacing and number format count as well, so a change to
  // the default draft or the writer needs a new fixture.
  EXPECT_EQ(autosave_text(), golden);
  EXPECT_FALSE(fs::exists(parked("kitty"))) << "the default draft names no terminal";
}

TEST_F(DraftColors, RefusalsLeaveTheDraftUntouched) {
  store(derived_draft());
  const std::string before = autosave_text();
  struct Case {
    Json args;
    std::string english, german;
  };
  // The rows also fix the order of the checks. "xterm" without colours gets the message about
  // missing colours, so that check comes before the terminal name. With two bad colours the
  // background is reported. A null colour counts as not given.
  const Case cases[] = {
      {{{"terminalId", "kitty"}}, "Give at least one color (background or foreground)",
       "Mindestens eine Farbe (Hintergrund oder Vordergrund) angeben"},
      {{{"terminalId", "kitty"}, {"bgHex", nullptr}, {"fgHex", nullptr}},
       "Give at least one color (background or foreground)", "Mindestens eine Farbe (Hintergrund oder Vordergrund) angeben"},
      {{{"terminalId", "xterm"}}, "Give at least one color (background or foreground)",
       "Mindestens eine Farbe (Hintergrund oder Vordergrund) angeben"},
      {{{"terminalId", "XTerm"}, {"bgHex", "#000000"}}, "Unknown terminal: xterm", "Unbekanntes Terminal: xterm"},
      {{{"terminalId", "kitty"}, {"bgHex", "000000"}, {"fgHex", "#zzzzzz"}}, "Invalid color '000000' (expected #rrggbb)",
       "Ungültige Farbe „000000“ (erwartet #rrggbb)"},
      {{{"terminalId", "kitty"}, {"bgHex", "#000000"}, {"fgHex", " #ffffff"}},
       "Invalid color ' #ffffff' (expected #rrggbb)", "Ungültige Farbe „ #ffffff“ (erwartet #rrggbb)"},
  };
  for (const Case& c : cases)
    for (bool english : {true, false}) {
      SCOPED_TRACE(c.args.dump());
      zarnwick::test::LanguageScope lang(english);
      EXPECT_EQ(run("v2_save_draft_colors", c.args), Json("!" + (english ? c.english : c.german)));
      EXPECT_EQ(autosave_text(), before);
    }
  // A missing terminalId is refused with a message about the arguments, which names the command
  // and the key, unlike the refusals above.
  EXPECT_EQ(run("v2_save_draft_colors", {{"bgHex", "#000000"}}),
            Json("!invalid args `terminalId` for command `v2_save_draft_colors`: command v2_save_draft_colors missing "
                 "required key terminalId"));
}

TEST_F(DraftColors, BackgroundChangesDeriveTheAnsiColours) {
  const auto palettes = design::presets::builtin_palettes();
  auto palette = [&](std::string_view id) {
    for (const auto& p : palettes)
      if (p.id == id) return p;
    // An unknown id fails the test but still returns a palette, so the remaining steps run on and
    // report their own results.
    ADD_FAILURE() << id;
    return palettes.front();
  };
  // Keeps the 16 ANSI roles plus Selection and MutedText and drops the rest. Without this cut,
  // roles such as Background would make every comparison with a built-in palette depend on more
  // than the derivation.
  auto derived_roles_of = [](const design::model::RoleMap& roles) {
    design::model::RoleMap out;
    for (std::size_t i = 0; i < 16; ++i)
      if (roles.count(ansi_role(i))) out[ansi_role(i)] = roles.at(ansi_role(i));
    for (auto r : {PaletteRole::Selection, PaletteRole::MutedText})
      if (roles.count(r)) out[r] = roles.at(r);
    return out;
  };
  // Pass the background in lower case: the reply reports it that way and is compared with the text
  // as given.
  auto save_bg = [&](std::string bg) {
    EXPECT_EQ(run("v2_save_draft_colors", {{"terminalId", "kitty"}, {"bgHex", bg}}).value("bg_hex", ""),
              std::string(bg.size() == 7 ? bg : ""));
  };

  // A palette's background: its colours, marked as derived.
  store(design::document::new_empty_design("d", "D"));
  save_bg("#2e3440");
  auto d = stored();
  EXPECT_EQ(derived_roles_of(d.global.palette.roles), derived_roles_of(palette("nord").roles));
  EXPECT_EQ(d.extra.at("zarnwick_auto_ansi"), Json(true));

  // The same background again: nothing else moves.
  auto before = d;
  // A red that the nord palette does not have serves as a tracer. Deriving again would overwrite
  // it, so finding the draft unchanged shows that an equal background, even in upper case, skips
  // the derivation.
  before.global.palette.roles[PaletteRole::Ansi1Red] = hex("#010101");
  store(before);
  EXPECT_EQ(run("v2_save_draft_colors", {{"terminalId", "kitty"}, {"bgHex", "#2E3440"}})["draft_dirty"], Json(true));
  EXPECT_EQ(stored(), before);

  // Light backgrounds no palette has take catppuccin-latte; #8c8c8c (luminance 140) is not light.
  save_bg("#ffffff");
  EXPECT_EQ(derived_roles_of(stored().global.palette.roles), derived_roles_of(palette("catppuccin-latte").roles));
  save_bg("#8c8c8c");
  d = stored();
  // No palette matches and the background is not light, but the draft is marked as derived, so the
  // derived colours and the marker go. The new background itself stays.
  EXPECT_EQ(derived_roles_of(d.global.palette.roles), design::model::RoleMap{}) << "the derivation is undone";
  EXPECT_FALSE(d.extra.count("zarnwick_auto_ansi"));
  EXPECT_EQ(d.global.palette.roles.at(PaletteRole::Background), hex("#8c8c8c"));

  // Colours set some other way, without the marker, stay when no palette matches.
  d.global.palette.roles[PaletteRole::Ansi2Green] = hex("#00ff00");
  // The previous step removed the marker, so this green counts as set by someone else. It survives
  // a background without a matching palette, where marked colours would have been removed.
  store(d);
  save_bg("#0a0a0a");
  EXPECT_EQ(stored().global.palette.roles.at(PaletteRole::Ansi2Green), hex("#00ff00"));

  // Hand-set ANSI colours are never touched.
  d = stored();
  d.extra["zarnwick_ansi_manual"] = true;
  store(d);
  // This background derived the nord colours at the start of the test. With the manual marker set,
  // the same value changes no ANSI colour and sets no derived marker.
  save_bg("#2e3440");
  auto manual = stored();
  EXPECT_EQ(derived_roles_of(manual.global.palette.roles), derived_roles_of(d.global.palette.roles));
  EXPECT_FALSE(manual.extra.count("zarnwick_auto_ansi"));

  // Only the foreground: the background is reported as stored.
  EXPECT_EQ(run("v2_save_draft_colors", {{"terminalId", "foot"}, {"fgHex", "#ABCDEF"}}),
            Json({{"terminal_id", "foot"}, {"bg_hex", "#2e3440"}, {"fg_hex", "#abcdef"}, {"draft_dirty", true}}));
}

TEST_F(DraftColors, CursorColour) {
  store(design::document::new_empty_design("d", "D"));
  // Unlike the background and foreground, the cursor colour is trimmed before the check. The reply
  // is the bare colour as a string, not an object.
  EXPECT_EQ(run("v2_save_draft_cursor_color", {{"terminalId", "kitty"}, {"hex", "  #ABCDEF\t"}}), Json("#abcdef"));
  EXPECT_EQ(stored().global.cursor.color_override, hex("#abcdef"));
  const std::string before = autosave_text();
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    EXPECT_EQ(run("v2_save_draft_cursor_color", {{"terminalId", "kitty"}, {"hex", " abcdef "}}),
              Json(english ? "!Invalid color 'abcdef' (expected #rrggbb)" : "!Ungültige Farbe „abcdef“ (erwartet #rrggbb)"));
    EXPECT_EQ(run("v2_save_draft_cursor_color", {{"terminalId", "nope"}, {"hex", "#000000"}}),
              Json(english ? "!Unknown terminal: nope" : "!Unbekanntes Terminal: nope"));
  }
  EXPECT_EQ(autosave_text(), before);
  // Empty text, blanks and null all remove the override. Each round sets a colour first, so
  // finding none afterwards proves that it was cleared and not just absent.
  for (Json clear : {Json(""), Json("   "), Json(nullptr)}) {
    store(design::document::new_empty_design("d", "D"));
    ASSERT_EQ(run("v2_save_draft_cursor_color", {{"terminalId", "kitty"}, {"hex", "#111111"}}), Json("#111111"));
    Json args = {{"terminalId", "kitty"}, {"hex", clear}};
    EXPECT_EQ(run("v2_save_draft_cursor_color", args), Json(nullptr)) << clear.dump();
    EXPECT_EQ(stored().global.cursor.color_override, std::nullopt);
  }
  // Leaving out hex gives the same reply as null, whereas terminalId is a required key.
  EXPECT_EQ(run("v2_save_draft_cursor_color", {{"terminalId", "kitty"}}), Json(nullptr));
}

TEST_F(DraftColors, NewerDraftMakesEveryCommandFailAndStays) {
  // A newer schema version, and an enumeration name (a cursor shape) this version does not know.
  auto d = design::document::new_empty_design("x", "X");
  std::string unknown_shape;
  ASSERT_TRUE(design::document::write_design_json(d, unknown_shape));
  // Puts an unknown shape into an otherwise valid draft. The 13 is the length of the searched text
  // and has to change with it. It depends on the writer's spacing: if the text were not found,
  // replace would throw.
  unknown_shape.replace(unknown_shape.find("\"shape\": null"), 13, "\"shape\": \"hexagon\"");
  struct Case {
    std::string bytes, english, german;
  };
  const std::string path = autosave().string();
  // The first draft has both a newer schema version and an unknown shape, yet the version message
  // is expected, so the version decides before the content is read in full.
  const Case cases[] = {
      {R"({"schema_version": 2, "global": {"cursor": {"shape": "hexagon"}}})",
       "Unsupported version: Design schema version 2 is newer than supported version 1. Please update Zarnwick.",
       "Unsupported version: Die Version 2 des Design-Formats ist neuer als die unterstützte Version 1. Bitte "
       "aktualisiere Zarnwick."},
      {unknown_shape,
       "Unsupported version: Autosave draft at " + path + " uses a feature from a newer Zarnwick version: unknown variant `hexagon`",
       "Unsupported version: Der automatisch gespeicherte Entwurf in " + path +
           " nutzt eine Funktion aus einer neueren Zarnwick-Version: unknown variant `hexagon`"},
  };
  const std::pair<std::string, Json> commands[] = {
      {"v2_save_draft_colors", {{"terminalId", "kitty"}, {"bgHex", "#000000"}}},
      {"v2_save_draft_cursor_color", {{"terminalId", "kitty"}, {"hex", "#000000"}}},
      {"v2_save_draft_transparency", {{"opacity", 0.5}}},
      {"v2_save_draft_window_details", {{"terminalId", "kitty"}, {"padding", 4}}},
  };
  for (const Case& c : cases) {
    home_.write(".local/share/zarnwick/autosave_draft.json", c.bytes);
    for (bool english : {true, false}) {
      zarnwick::test::LanguageScope lang(english);
      for (const auto& [name, args] : commands) {
        SCOPED_TRACE(name);
        const Json reply = run(name, args);
        ASSERT_TRUE(reply.is_string());
        // Compares just the start of the reply, the exclamation mark plus the length of the
        // expected message, so further detail may follow it.
        EXPECT_EQ(reply.get<std::string>().substr(0, 1 + (english ? c.english : c.german).size()),
                  "!" + (english ? c.english : c.german));
      }
    }
    // Checked after all four commands in both languages. A draft from a newer version must keep
    // its exact bytes so that the newer program can still read it.
    EXPECT_EQ(autosave_text(), c.bytes);
  }
}

// The counterpart to the newer draft: text that is not JSON does not block the edit. It is moved
// to a file of its own, and the command goes on from the default draft.
TEST_F(DraftColors, CorruptDraftIsSetAsideAndTheEditStartsFromTheDefault) {
  home_.write(".local/share/zarnwick/autosave_draft.json", "{ hand edited");
  EXPECT_EQ(run("v2_save_draft_colors", {{"terminalId", "kitty"}, {"fgHex", "#010203"}})["fg_hex"], Json("#010203"));
  EXPECT_EQ(stored().id, "preset-zarnwick-default");
  std::vector<fs::path> aside;
  for (const auto& e : fs::directory_iterator(data()))
    if (e.path().filename().string().starts_with("autosave_draft.json.corrupt-")) aside.push_back(e.path());
  // Exactly one copy is expected, and the check must stop the test here, since the next line reads
  // the first entry.
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(zarnwick::test::read_file(aside[0]), "{ hand edited");
}

}  // namespace
}  // namespace zarnwick::workbench::draft
