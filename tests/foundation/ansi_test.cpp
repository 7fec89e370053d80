// Reading SGR-coloured text into styled runs, and coloured art into logo lines with colours.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ansi.hpp"

namespace zarnwick::foundation {
namespace {

using Lines = std::vector<AnsiLine>;

// A run in the default style. Expected lines are compared whole, so a stray colour or flag in the
// parser's result fails the row.
AnsiRun plain(std::string text) { return AnsiRun{.text = std::move(text)}; }
AnsiRun fg(std::string text, AnsiColor c, bool bold = false) {
  return AnsiRun{.text = std::move(text), .fg = c, .bold = bold};
}
// Joined with + instead of written into each literal, because a hex escape takes in the hex digits
// after it: "\x1bB" would be read as the single number 0x1bB.
const std::string ESC = "\x1b";

// The two limits come last and have defaults, so just the rows that test a limit need to state it.
struct ParseCase {
  const char* name;
  std::string text;
  Lines expected;
  std::size_t max_lines = 65536;
  std::size_t max_runs = 65536;
};

// A broken colour request does not leave the old colour standing: after 31, an incomplete
// 38;2;300;10 or a bare 38 gives a run without colour. An unterminated sequence swallows the text
// up to the end but keeps the runs read before it.
TEST(ParseAnsiRuns, Table) {
  // Palette index 196 is 16 + 36*5, full red in the colour cube; 244 is the grey 8 + 10*(244 -
  // 232) = 128; 999 is taken as 255, so 8 + 10*23 = 238. With 70 parameter bytes, 65 are swallowed
  // before reading gives up, and the other five ones and the m come out as text. With 64, the 62
  // zeros in front of 31 still read as colour 31.
  const ParseCase cases[] = {
      {"bold red run then reset", ESC + "[1;31mX " + ESC + "[0mY",
       {{fg("X ", AnsiColor::indexed(1), true), plain("Y")}}},
      {"cube red", ESC + "[38;5;196mR", {{fg("R", AnsiColor::from_rgb(255, 0, 0))}}},
      {"grey ramp", ESC + "[38;5;244mG", {{fg("G", AnsiColor::from_rgb(128, 128, 128))}}},
      {"low 256 index stays indexed", ESC + "[38;5;9mL", {{fg("L", AnsiColor::indexed(9))}}},
      {"256 index above 255 counts as 255", ESC + "[38;5;999mW", {{fg("W", AnsiColor::from_rgb(238, 238, 238))}}},
      {"rgb without its third value is no colour", ESC + "[31m" + ESC + "[38;2;300;10mN", {{plain("N")}}},
      {"rgb values clamp at 255", ESC + "[38:2:300:10:20mC", {{fg("C", AnsiColor::from_rgb(255, 10, 20))}}},
      {"38 followed by nothing clears", ESC + "[31;38mZ", {{plain("Z")}}},
      {"38 with another mode consumes itself only", ESC + "[38;1mB", {{fg("B", AnsiColor::none(), true)}}},
      {"bright and background colours", ESC + "[93;104mQ",
       {{AnsiRun{.text = "Q", .fg = AnsiColor::indexed(11), .bg = AnsiColor::indexed(12)}}}},
      {"inverse swaps the colours", ESC + "[32;7mI",
       {{AnsiRun{.text = "I", .fg = AnsiColor::none(), .bg = AnsiColor::indexed(2)}}}},
      {"flags on and off", ESC + "[3;4mA" + ESC + "[23;24;22mB",
       {{AnsiRun{.text = "A", .italic = true, .underline = true}, plain("B")}}},
      {"empty and malformed pieces read as 0", ESC + "[31;;1mA" + ESC + "[<32mB" + ESC + "[+31mC",
       {{fg("A", AnsiColor::none(), true), plain("B"), fg("C", AnsiColor::indexed(1))}}},
      {"ESC [ m resets", ESC + "[31mA" + ESC + "[mB", {{fg("A", AnsiColor::indexed(1)), plain("B")}}},
      {"window title leaves no trace", "A" + ESC + "]0;my title\aB", {{plain("AB")}}},
      {"string ended by ESC backslash", "A" + ESC + "P1$r" + ESC + "\\B", {{plain("AB")}}},
      {"unterminated OSC swallows the rest", "A" + ESC + "]0;title\nB\nC", {{plain("A")}}},
      {"C1 string introducer ends at ST", "A\u009d0;t\u009cB", {{plain("AB")}}},
      {"70 parameter bytes are abandoned", ESC + "[" + std::string(70, '1') + "mZ", {{plain("11111mZ")}}},
      {"64 parameter bytes still apply", ESC + "[" + std::string(62, '0') + "31mZ", {{fg("Z", AnsiColor::indexed(1))}}},
      {"cursor movement is dropped", "A" + ESC + "[2CB", {{plain("AB")}}},
      {"ESC and any other character are skipped", "A" + ESC + "7B", {{plain("AB")}}},
      {"ESC at the very end", "A" + ESC, {{plain("A")}}},
      {"control sequence running to the end", "A" + ESC + "[31;", {{plain("A")}}},
      {"controls dropped, carriage return ignored", "A\x01\x02\r\x7f\u0085\tB", {{plain("AB")}}},
      {"prompt markers removed", "%{" + ESC + "[31m%}X%{", {{fg("X", AnsiColor::indexed(1))}}},
      {"prompt markers removed once, not the pair their removal forms", "%%}}A", {{plain("%}A")}}},
      {"lines and trailing empty lines", "a\n\nb\n\n\n", {{plain("a")}, {}, {plain("b")}}},
      {"no text at all", "", {{}}},
      {"line limit stops reading", "a\nb\nc", {{plain("a")}, {plain("b")}}, 2},
      {"run limit 1 keeps only the first run", ESC + "[31mA" + ESC + "[32mB\nC", {{fg("A", AnsiColor::indexed(1))}}, 65536, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The split into runs counts too: text of one style around a dropped sequence must come back
    // joined, as AB does around a cursor movement.
    EXPECT_EQ(parse_ansi_runs(c.text, c.max_lines, c.max_runs), c.expected);
  }
}

// The literal is broken after \xff because b is a hex digit and would be drawn into the escape.
// One bad byte gives one U+FFFD, and the text on both sides survives.
TEST(ParseAnsiRuns, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(parse_ansi_runs("a\xff" "b", 10, 10), (Lines{{plain("a\uFFFDb")}}));
}

TEST(SixteenColours, IndexesAboveFifteenCountAsFifteen) {
  EXPECT_EQ(ansi_index_rgb(4), (ColorRgb{0, 0, 238}));
  EXPECT_EQ(ansi_index_rgb(8), (ColorRgb{127, 127, 127}));
  // An index past the table gives the entry for 15, white, instead of reading beyond the sixteen
  // colours.
  EXPECT_EQ(ansi_index_rgb(200), (ColorRgb{255, 255, 255}));
}

// One line of art in a 24-bit colour.
std::string rgb_line(int r, int g, int b, const std::string& text) {
  // The reset keeps one line's colour from reaching the next. The closing line feed leaves an
  // empty rest after the last line, which does not become a logo line.
  return ESC + "[38;2;" + std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b) + "m" + text + ESC +
         "[0m\n";
}

// Looks at the kind alone; a test that cares about the detail compares the whole note.
bool has_note(const AnsiArtLogo& logo, const std::string& kind) {
  for (const auto& n : logo.notes)
    if (n.kind == kind) return true;
  return false;
}

TEST(AnsiArtToLogo, TwelveColoursMergeDownToNine) {
  std::string art;
  // Reds 0, 20, 40 up to 220: twelve distinct colours with equal gaps, so the result of merging
  // depends on the tie rule alone.
  for (int k = 0; k < 12; ++k) art += rgb_line(k * 20, 0, 0, "##");
  auto logo = ansi_art_to_logo(art);
  ASSERT_TRUE(logo) << logo.error().text();
  EXPECT_EQ(logo->lines.size(), 12u);
  EXPECT_EQ(logo->color_count, 9u);
  ASSERT_EQ(logo->line_colors.size(), 12u);
  EXPECT_FALSE(has_note(*logo, "escapes_removed"));
  ASSERT_FALSE(logo->notes.empty());
  // The first number is how many colours were merged away, 12 - 9 = 3, not how many there were at
  // the start.
  EXPECT_EQ(logo->notes.back(), (PastedArtNote{"colors_merged", "3 → 9 colors"}));
  // The three closest pairs are all 20 apart; the earliest pairs merge first, later colour into earlier.
  EXPECT_EQ(logo->line_colors[0], (ColorRgb{0, 0, 0}));
  EXPECT_EQ(logo->line_colors[1], (ColorRgb{0, 0, 0}));
  // 20 has gone into 0, but 40 stays: its distance to 0 is 40, while the pairs 40/60 and 80/100
  // are still 20 apart and take the two remaining merges.
  EXPECT_EQ(logo->line_colors[2], (ColorRgb{40, 0, 0}));
  EXPECT_EQ(logo->line_colors[3], (ColorRgb{40, 0, 0}));
  EXPECT_EQ(logo->line_colors[4], (ColorRgb{80, 0, 0}));
  EXPECT_EQ(logo->line_colors[5], (ColorRgb{80, 0, 0}));
  // Nine colours are reached after three merges, so from 120 upwards each line keeps its own.
  EXPECT_EQ(logo->line_colors[6], (ColorRgb{120, 0, 0}));
  EXPECT_EQ(logo->line_colors[11], (ColorRgb{220, 0, 0}));
}

TEST(AnsiArtToLogo, EscapesRemovedOnlyWhenSomethingBesidesColourWasThere) {
  struct Case {
    const char* name;
    std::string text;
    bool keeps_note;
  };
  // Complete colour sequences, the bare ESC [ m included, pass without a note. Cut-off sequences
  // and a lone ESC count as something else. A control character without an ESC is dropped
  // silently, unlike in normalize_pasted_art, which reports it.
  const Case cases[] = {
      {"simple colour sequences", ESC + "[1;31mAB" + ESC + "[0m\n" + ESC + "[mCD", false},
      {"cursor movement", ESC + "[31mAB" + ESC + "[2CCD", true},
      {"ESC not followed by [", ESC + "[31mAB" + ESC + "7", true},
      {"sequence running to the end", "AB" + ESC + "[31", true},
      {"ESC at the end", "AB" + ESC, true},
      {"other control characters without any ESC", "A\x01" "B", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto logo = ansi_art_to_logo(c.text);
    ASSERT_TRUE(logo) << logo.error().text();
    EXPECT_EQ(has_note(*logo, "escapes_removed"), c.keeps_note);
  }
}

TEST(AnsiArtToLogo, LineColoursComeFromTheFirstVisibleRunAndAreInherited) {
  // Colours are counted from the first parsed line with visible text, the logo lines from the
  // first non-empty one, so here the k-th logo line takes the colour of "plain" + k.
  const std::string art = "\n   \n"
                          "plain\n" +
                          ESC + "[31m  " + ESC + "[32mgreen" + ESC + "[0m\n" +  // blank red run, then green
                          "same\n" +                                            // no colour
                          ESC + "[38;2;1;2;3mrgb\n";
  auto logo = ansi_art_to_logo(art);
  ASSERT_TRUE(logo) << logo.error().text();
  ASSERT_EQ(logo->lines, (std::vector<std::string>{"   ", "plain", "  green", "same", "rgb"}));
  // Lines without a colour take the one above; those above the first colour take the first.
  EXPECT_EQ(logo->line_colors, (std::vector<ColorRgb>{{0, 205, 0}, {0, 205, 0}, {0, 205, 0}, {1, 2, 3}, {1, 2, 3}}));
  // Green and the 24-bit colour. The red run holds only spaces, so it neither colours its line nor
  // counts.
  EXPECT_EQ(logo->color_count, 2u);
}

TEST(AnsiArtToLogo, UncolouredArtHasNoColoursAndRefusalsPassThrough) {
  auto logo = ansi_art_to_logo("/\\\n\\/");
  ASSERT_TRUE(logo);
  // No colour anywhere gives an empty list, not one default colour per line; custom_logo_from_art
  // relies on this to tell the cases apart.
  EXPECT_TRUE(logo->line_colors.empty());
  EXPECT_EQ(logo->color_count, 0u);
  auto refused = ansi_art_to_logo("\n\n");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), lib::AppErrorKind::InvalidInput);
}

TEST(CustomLogoFromArt, OneColourIsAnOverrideSeveralAreLineColours) {
  const std::vector<std::string> lines = {"ab", "cd"};
  // Only the first line carries a sequence, yet both lines end up with palette colour 5, (205, 0,
  // 205), which makes this a one-colour logo.
  auto single = ansi_art_to_logo(ESC + "[35mab\ncd");
  ASSERT_TRUE(single);
  const auto one = custom_logo_from_art(single->lines, single->line_colors);
  EXPECT_EQ(one.mode, design::logo::LogoMode::Custom);
  EXPECT_EQ(one.custom_art, lines);
  EXPECT_EQ(one.color_override, (ColorRgb{205, 0, 205}));
  // Equal line colours collapse into the override, so the two fields are not both filled.
  EXPECT_TRUE(one.line_colors.empty());

  const std::vector<ColorRgb> two = {{1, 1, 1}, {2, 2, 2}};
  const auto many = custom_logo_from_art(lines, two);
  EXPECT_FALSE(many.color_override);
  EXPECT_EQ(many.line_colors, two);

  // Without colours neither field is set, and the fields that belong to other kinds of logo stay
  // unset as well.
  const auto none = custom_logo_from_art(lines, {});
  EXPECT_FALSE(none.color_override);
  EXPECT_TRUE(none.line_colors.empty());
  EXPECT_FALSE(none.text);
  EXPECT_FALSE(none.distro);
  EXPECT_FALSE(none.gradient_to);
}

}  // namespace
}  // namespace zarnwick::foundation
