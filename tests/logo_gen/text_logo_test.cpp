// The lettered logo renderer: golden rows byte for byte, and the reading and placing rules.
// ZW_UPDATE_GOLDENS=1 rewrites the golden files from the current renderer (check them by eye).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/utf8.hpp"
#include "logo_gen/text_logo.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::logo_gen {
namespace {

namespace fs = std::filesystem;
using design::logo::LogoSize;
using design::logo::LogoStyle;
using Lines = std::vector<std::string>;

constexpr auto Soft = LogoStyle::Soft;
constexpr auto Emblem = LogoStyle::Emblem;
constexpr auto Small = LogoSize::Small;
constexpr auto Medium = LogoSize::Medium;
constexpr auto Large = LogoSize::Large;

fs::path golden_dir() { return test::source_dir() / "tests/logo_gen/goldens"; }

std::string joined(const Lines& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Compares with (or, on request, rewrites) a golden file.
void expect_golden(const std::string& name, const std::string& text) {
  const fs::path file = golden_dir() / (name + ".txt");
  // An update run writes the file and then goes on to the comparison, so a write that left no
  // matching file still fails. The variable counts as soon as it is set, even to 0.
  if (std::getenv("ZW_UPDATE_GOLDENS")) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  std::ifstream in(file, std::ios::binary);
  // ASSERT leaves only this function; the calling test goes on with its next case.
  ASSERT_TRUE(in) << "missing golden " << file;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(text, expected.str()) << "golden " << name;
}

// Counts bytes, which equal columns only while the rows are plain ASCII.
std::size_t widest(const Lines& lines) {
  std::size_t w = 0;
  for (const auto& l : lines) w = std::max(w, l.size());
  return w;
}

struct GoldenCase {
  const char* golden;
  std::string text;
  LogoStyle style;
  LogoSize size;
  // Zero means that no fixed width is expected; the width is still compared with the widest row.
  std::size_t width;
  bool truncated;
};

TEST(RenderTextLogo, GoldenRows) {
  const GoldenCase cases[] = {
      {"abc_large", "ABC", Soft, Large, 72, false},
      {"abc_small", "ABC", Soft, Small, 41, false},
      {"hello_large_stops_after_hel", "HELLO", Soft, Large, 0, true},
      {"twelve_small_i_draw_eleven", "iiiiiiiiiiii", Soft, Small, 75, true},
      {"asa_folds_a_ring", "Åsa", Soft, Small, 0, false},
      {"e_acute_both_cases", "Éé", Soft, Large, 0, false},
      {"o_stroke_is_a_box", "Ø", Soft, Large, 0, false},
      {"umlauts_and_digits_small", "Äöü 9ß", Soft, Small, 0, false},
      {"emblem_small", "Zw", Emblem, Small, 0, false},
      {"leading_space_after_a_control", "\x01 Ab", Soft, Small, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    const auto r = render_text_logo(c.text, c.style, c.size);
    expect_golden(c.golden, joined(r.lines));
    EXPECT_EQ(r.width, widest(r.lines));
    EXPECT_EQ(r.height, r.lines.size());
    if (c.width) EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.truncated, c.truncated);
    EXPECT_FALSE(r.nothing_fits);
  }
}

// Every glyph in both forms, in code-point order; the box glyph stands for U+FFFD.
TEST(RenderTextLogo, EveryGlyphInBothForms) {
  // The loop covers code points from U+0021 up to U+02FF. A glyph above that range would be
  // missing from the sheet unless it is added by hand, as the box is.
  std::vector<char32_t> shown;
  for (char32_t c = 0x21; c < 0x300; ++c)
    if (glyph_for(c)) shown.push_back(c);
  shown.push_back(0xFFFD);
  std::string sheet;
  for (char32_t c : shown) {
    for (auto [size, name] : {std::pair{Large, "large"}, std::pair{Small, "small"}}) {
      const auto r = render_text_logo(lib::encode_utf8(c), Soft, size);
      sheet += "== " + lib::encode_utf8(c) + " " + name + "\n" + joined(r.lines);
    }
  }
  expect_golden("every_glyph", sheet);
}

// A tab inside the text is removed, while a run of spaces counts as one space. At the ends, a
// newline and the ideographic space U+3000 are trimmed too.
TEST(RenderTextLogo, ReadingTheText) {
  const auto ab = render_text_logo("AB", Soft, Small);
  EXPECT_EQ(render_text_logo("A\tB", Soft, Small).lines, ab.lines) << "the tab is dropped, not a space";
  EXPECT_EQ(render_text_logo("A  B", Soft, Small).lines, render_text_logo("A B", Soft, Small).lines);
  EXPECT_NE(render_text_logo("A B", Soft, Small).lines, ab.lines);
  EXPECT_EQ(render_text_logo(" \u3000AB\n ", Soft, Small).lines, ab.lines) << "trimmed at both ends";

  // Text made up of spaces and control characters gives an empty result with neither flag set, so
  // it is not mistaken for text that was cut.
  for (const char* nothing : {"", " \t\u00a0 ", "\x01\x02\x7f\u0085"}) {
    const auto r = render_text_logo(nothing, Soft, Large);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_EQ(r.width, 0u);
    EXPECT_EQ(r.height, 0u);
    EXPECT_FALSE(r.truncated);
    EXPECT_FALSE(r.nothing_fits);
  }
}

TEST(RenderTextLogo, ALeadingSpaceMovesTheLogoRight) {
  // A leading space is normally trimmed. The control character before it keeps it from standing at
  // the start and is itself not drawn, so the space survives and moves the ink by 7 columns small
  // or 12 large.
  for (auto [size, shift] : {std::pair{Small, 7u}, std::pair{Large, 12u}}) {
    const auto plain = render_text_logo("A", Soft, size);
    const auto spaced = render_text_logo("\x01 A", Soft, size);
    ASSERT_EQ(spaced.lines.size(), plain.lines.size());
    for (std::size_t k = 0; k < plain.lines.size(); ++k)
      EXPECT_EQ(spaced.lines[k], plain.lines[k].empty() ? "" : std::string(shift, ' ') + plain.lines[k]);
  }
}

// A folded character is drawn as its base letter and listed with that letter; an unsupported one
// is drawn as the box and listed alone. Upper and lower case are separate entries.
TEST(RenderTextLogo, FoldedAndUnsupportedAreListedOnceInOrder) {
  const auto asa = render_text_logo("Åsa", Soft, Small);
  EXPECT_EQ(asa.lines, render_text_logo("Asa", Soft, Small).lines);
  EXPECT_EQ(asa.folded, (std::vector<std::pair<char32_t, std::string>>{{U'Å', "A"}}));
  EXPECT_TRUE(asa.unsupported.empty());

  const auto ee = render_text_logo("ÉéÉé", Soft, Small);
  EXPECT_EQ(ee.folded, (std::vector<std::pair<char32_t, std::string>>{{U'É', "E"}, {U'é', "e"}}));

  const auto odd = render_text_logo("ØÆØ'", Soft, Small);
  EXPECT_EQ(odd.unsupported, (std::vector<char32_t>{U'Ø', U'Æ', U'\''}));
  EXPECT_EQ(render_text_logo("Ø", Soft, Large).lines, render_text_logo("\uFFFD", Soft, Large).lines);
  EXPECT_TRUE(render_text_logo("Äß", Soft, Small).folded.empty()) << "umlauts and sharp s have glyphs";

  // Cut off by the width limit, still listed; beyond the twelfth character, never read.
  const auto wide = render_text_logo("WWWØé", Soft, Large);
  // Two W already take 79 columns, so the third one passes the limit of 80.
  EXPECT_TRUE(wide.truncated);
  EXPECT_EQ(wide.unsupported, (std::vector<char32_t>{U'Ø'}));
  EXPECT_EQ(wide.folded.size(), 1u);
  const auto long_text = render_text_logo("abcdefghijklØ", Soft, Small);
  EXPECT_TRUE(long_text.truncated);
  EXPECT_TRUE(long_text.unsupported.empty());
  const auto twelfth = render_text_logo("abcdefghijkØ", Soft, Small);
  EXPECT_EQ(twelfth.unsupported, (std::vector<char32_t>{U'Ø'}));
}

// The rightmost ink of a logo ending in a dot: the columns taken by what stands before it.
std::size_t before_dot(const std::string& before, LogoSize size) {
  // Width ends at the last ink, so the blank columns after a letter only show when something
  // follows. Taking off the dot's own width leaves the letter's block plus the gap behind it.
  return render_text_logo(before + ".", Soft, size).width - render_text_logo(".", Soft, size).width;
}

// Each sum is the rounded block plus the gap between characters, 2 columns small and 3 large. The
// M is the half case: 31.5 must give 32, where cutting off the fraction would give 31.
TEST(RenderTextLogo, BlockWidthsRoundHalvesAwayFromZero) {
  EXPECT_EQ(before_dot("I", Small), 5u + 2u) << "4.4 x 1.2 = 5.28";
  EXPECT_EQ(before_dot("W", Large), 38u + 3u) << "18 x 2.1 = 37.8";
  EXPECT_EQ(before_dot("M", Large), 32u + 3u) << "15 x 2.1 = 31.5";
  EXPECT_EQ(before_dot("e", Small), 13u + 2u) << "10.6 x 1.2 = 12.72";
}

TEST(RenderTextLogo, WidthLimitCutsWholeCharacters) {
  // HEL fits and the next letter does not, so the result equals that of HEL alone, with no part of
  // the second L drawn.
  const auto hello = render_text_logo("HELLO", Soft, Large);
  EXPECT_EQ(hello.lines, render_text_logo("HEL", Soft, Large).lines);
  EXPECT_TRUE(hello.truncated);
  EXPECT_FALSE(render_text_logo("HEL", Soft, Large).truncated);

  // Eleven small i take 75 columns and the twelfth would go over the limit. Twelve characters are
  // still read, so it is the width that cuts here.
  const auto twelve = render_text_logo(std::string(12, 'i'), Soft, Small);
  EXPECT_EQ(twelve.lines, render_text_logo(std::string(11, 'i'), Soft, Small).lines);
  EXPECT_TRUE(twelve.truncated);
  EXPECT_FALSE(render_text_logo(std::string(11, 'i'), Soft, Small).truncated);
}

TEST(RenderTextLogo, SizesAndStyles) {
  for (const char* text : {"ABC", "Zarnwick", "Öl 42"}) {
    SCOPED_TRACE(text);
    // Medium draws the same rows as Large, and both a missing style and DistroBranding draw the
    // same rows as Soft.
    const auto medium = render_text_logo(text, Soft, Medium);
    const auto large = render_text_logo(text, Soft, Large);
    EXPECT_EQ(medium.lines, large.lines);
    EXPECT_EQ(render_text_logo(text, std::nullopt, Small).lines, render_text_logo(text, Soft, Small).lines);
    EXPECT_EQ(render_text_logo(text, LogoStyle::DistroBranding, Small).lines, render_text_logo(text, Soft, Small).lines);
  }
  const auto soft = render_text_logo("ABC", Soft, Small);
  const auto emblem = render_text_logo("ABC", Emblem, Small);
  // The frame adds a border and a blank column on each side, plus one row above and one below.
  // Letter rows may be shorter than the logo, so each is padded with width + 1 - length spaces to
  // line up the right border.
  EXPECT_EQ(emblem.width, soft.width + 4);
  EXPECT_EQ(emblem.height, soft.height + 2);
  EXPECT_EQ(emblem.lines.front(), "." + std::string(soft.width + 2, '+') + ".");
  EXPECT_EQ(emblem.lines.back(), "'" + std::string(soft.width + 2, '+') + "'");
  for (std::size_t k = 0; k < soft.lines.size(); ++k) {
    const auto& row = soft.lines[k];
    EXPECT_EQ(emblem.lines[k + 1], ": " + row + std::string(soft.width + 1 - row.size(), ' ') + ":");
  }
  // The frame's four columns come out of the limit: 76 for the letters.
  EXPECT_FALSE(render_text_logo("WW", Soft, Large).truncated) << "79 columns";
  // The 79 columns of WW pass without a frame but exceed the 76 left inside one, so a single W
  // remains.
  const auto framed = render_text_logo("WW", Emblem, Large);
  EXPECT_TRUE(framed.truncated);
  EXPECT_EQ(framed.width, render_text_logo("W", Soft, Large).width + 4);
}

TEST(GlyphFor, RuleBuiltGlyphs) {
  const auto zero = glyph_for(U'0'), oh = glyph_for(U'O');
  ASSERT_TRUE(zero && oh);
  EXPECT_EQ(render_text_logo("O", Soft, Large).lines, render_text_logo("0", Soft, Large).lines);

  const auto six = glyph_for(U'6'), nine = glyph_for(U'9');
  ASSERT_TRUE(six && nine);
  EXPECT_EQ(nine->advance, 10);
  EXPECT_EQ(nine->stroke_width, 3.6);
  ASSERT_EQ(nine->strokes.size(), six->strokes.size());
  // The order of strokes is part of the test: std::get throws if index 2 is not an arc or index 1
  // not a line. The values 360 and 480 are expected as they are, so reducing 480 to 120 would
  // fail.
  const auto& arc = std::get<ArcStroke>(nine->strokes[2]);
  EXPECT_DOUBLE_EQ(arc.cx, 5);
  EXPECT_DOUBLE_EQ(arc.cy, 12);
  EXPECT_DOUBLE_EQ(arc.a0, 360);
  EXPECT_DOUBLE_EQ(arc.a1, 480);
  const auto& line = std::get<LineStroke>(nine->strokes[1]);
  EXPECT_DOUBLE_EQ(line.x1, 8.2);
  EXPECT_DOUBLE_EQ(line.y1, 6.6);

  const auto a = glyph_for(U'A'), a_umlaut = glyph_for(U'Ä'), u = glyph_for(U'u'), u_umlaut = glyph_for(U'ü');
  ASSERT_TRUE(a && a_umlaut && u && u_umlaut);
  // An umlaut keeps the strokes of its base letter and appends two dots, which for the A sit at
  // indexes 3 and 4.
  ASSERT_EQ(a_umlaut->strokes.size(), a->strokes.size() + 2);
  const auto& left = std::get<DotStroke>(a_umlaut->strokes[3]);
  const auto& right = std::get<DotStroke>(a_umlaut->strokes[4]);
  EXPECT_DOUBLE_EQ(left.x, 3.2);
  EXPECT_DOUBLE_EQ(right.x, 8.8);
  EXPECT_DOUBLE_EQ(left.y, -3.4);
  EXPECT_DOUBLE_EQ(std::get<DotStroke>(u_umlaut->strokes.back()).y, 2.4);
  EXPECT_EQ(u_umlaut->advance, u->advance);
  EXPECT_EQ(u_umlaut->stroke_width, 3.3);

  // The é has no glyph of its own because the renderer folds it first, and the box is the
  // renderer's substitute, which glyph_for does not return.
  for (char32_t none : {U' ', U'Ø', U'é', U'\'', U'\uFFFD', U'#'}) EXPECT_FALSE(glyph_for(none));
}

TEST(CountFetchInfoLines, EnabledItemsCountAndColoursCountTwo) {
  auto item = [](const char* module, bool enabled) {
    auto i = design::sysinfo::new_fetch_item(module);
    i.enabled = enabled;
    return i;
  };
  // title counts 1 and colors 2, and the disabled memory adds nothing: 3.
  EXPECT_EQ(count_fetch_info_lines({item("title", true), item("colors", true), item("memory", false)}), 3u);
  // Module names are compared with their case: Colors counts 1, like break, and not 2.
  EXPECT_EQ(count_fetch_info_lines({item("colors", false), item("Colors", true), item("break", true)}), 2u);
  EXPECT_EQ(count_fetch_info_lines({}), 0u);
}

}  // namespace
}  // namespace zarnwick::logo_gen
