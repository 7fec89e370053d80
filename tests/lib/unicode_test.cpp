#include "lib/unicode.hpp"

#include <algorithm>

#include <gtest/gtest.h>
#include <utf8proc.h>

#include "support/temp_home.hpp"

namespace zarnwick::lib {
namespace {

TEST(Unicode, TrimRemovesWhiteSpacePropertyOnly) {
  struct Case { std::string in, out; };
  const std::vector<Case> cases = {
      {"  a b  ", "a b"},
      {"\t\r\n\v\fa\x0b", "a"},
      {"\u00a0\u2003a\u3000", "a"},           // no-break, em and ideographic spaces
      {"\u0085a\u2028", "a"},                 // next line, line separator
      {"\u200ba\u200b", "\u200ba\u200b"},     // zero-width space is not White_Space
      {"\ufeffa", "\ufeffa"},                 // nor is the byte-order mark
      {"\xff a \xff", "\xff a \xff"},         // invalid bytes stay
      {"   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode(c.in), c.out) << c.in;
}

TEST(Unicode, DecodeRefusesOverlongAndSurrogates) {
  for (std::string bad : {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
    std::size_t pos = 0;
    EXPECT_FALSE(decode_utf8_at(bad, pos).has_value());
    EXPECT_EQ(pos, 0u);
  }
  std::string ok = "\xf0\x9f\x98\x80";
  std::size_t pos = 0;
  EXPECT_EQ(decode_utf8_at(ok, pos), U'\U0001F600');
  EXPECT_EQ(pos, 4u);
}

// Widths as terminals draw them, one row per character or sequence. tmux 3.3a draws all of these
// alike except the variation-selector sequences, the keycap and the skin tone, which it measures
// code point by code point; the measure follows terminals that draw grapheme clusters.
TEST(Unicode, DisplayWidthByGraphemeCluster) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t width;
  };
  const std::vector<Case> cases = {
      {"high voltage", "\u26a1", 2},
      {"check mark button", "\u2705", 2},
      {"star", "\u2b50", 2},
      {"hot beverage", "\u2615", 2},
      {"watch", "\u231a", 2},
      {"green circle", "\U0001f7e2", 2},
      {"mahjong tile", "\U0001f004", 2},
      {"desktop computer, text by default", "\U0001f5a5", 1},
      {"thermometer, text by default", "\U0001f321", 1},
      {"joystick, text by default", "\U0001f579", 1},
      {"desktop computer with VS16", "\U0001f5a5\ufe0f", 2},
      {"thermometer with VS16", "\U0001f321\ufe0f", 2},
      {"joystick with VS16", "\U0001f579\ufe0f", 2},
      {"watch with VS15", "\u231a\ufe0e", 1},
      {"red heart, text by default", "\u2764", 1},
      {"red heart with VS16", "\u2764\ufe0f", 2},
      {"keycap one", "1\ufe0f\u20e3", 2},
      {"technologist (ZWJ sequence)", "\U0001f468\u200d\U0001f4bb", 2},
      {"family (three ZWJ)", "\U0001f468\u200d\U0001f469\u200d\U0001f467\u200d\U0001f466", 2},
      {"thumbs up with skin tone", "\U0001f44d\U0001f3fd", 2},
      {"flag of Germany (regional pair)", "\U0001f1e9\U0001f1ea", 2},
      {"two flags", "\U0001f1e9\U0001f1ea\U0001f1ef\U0001f1f5", 4},
      {"a lone regional indicator", "\U0001f1e9", 1},
      {"e with combining acute", "e\u0301", 1},
      {"a combining mark alone", "\u0301", 0},
      {"two combining marks", "a\u0301\u0323", 1},
      {"CJK title", "\u7cfb\u7edf", 4},
      {"Hangul syllable", "\ud55c", 2},
      {"Hangul jamo L V T", "\u1112\u1161\u11ab", 2},
      {"fullwidth A", "\uff21", 2},
      {"halfwidth katakana", "\uff71", 1},
      {"zero-width space", "a\u200bb", 2},
      {"box drawing", "\u256d\u2500\u256e\u2502\u2534\u252c", 6},
      {"ASCII", "Kernel", 6},
      {"control characters count 1", "\x1b\x07", 2},
      {"an invalid byte counts 1", "a\xff", 2},
      {"empty", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(display_width(c.text), c.width) << c.name;

  // One cluster each: the whole joined sequence, never a part of it.
  const std::string coder = "\U0001f468\u200d\U0001f4bb!";
  EXPECT_EQ(grapheme_at(coder, 0).length, coder.size() - 1);
  EXPECT_EQ(grapheme_at(coder, coder.size() - 1).length, 1u);
  // ESC always starts a cluster of its own, so an escape sequence never joins a character.
  EXPECT_EQ(grapheme_at("e\x1b[0m\u0301", 0).length, 1u);
  EXPECT_EQ(code_point_width(U'\u4e2d'), 2);
  EXPECT_EQ(code_point_width(U'\u0301'), 0);
}

// The page's preview measures with a table generated from the same Unicode data
// (ui/build/display_width_table.py): it must match this measure for every code point.
TEST(Unicode, ThePagesWidthTableIsThisMeasure) {
  const std::string table = test::read_file(test::source_dir() / "ui/src/preview/displayWidthTable.ts");
  const auto ranges_of = [&](std::string_view name) {
    std::vector<std::pair<char32_t, char32_t>> out;
    const std::size_t start = table.find("export const " + std::string(name));
    const std::size_t open = table.find('[', table.find('=', start));
    const std::size_t close = table.find(']', open);
    std::vector<char32_t> numbers;
    for (std::size_t at = table.find("0x", open); at < close; at = table.find("0x", at)) {
      std::size_t used = 0;
      numbers.push_back(static_cast<char32_t>(std::stoul(table.substr(at + 2, 8), &used, 16)));
      at += 2 + used;
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) out.emplace_back(numbers[i], numbers[i + 1]);
    return out;
  };
  const auto zero = ranges_of("ZERO_WIDTH"), wide = ranges_of("DOUBLE_WIDTH"), pict = ranges_of("PICTOGRAPHIC");
  ASSERT_GT(zero.size(), 100u);
  ASSERT_GT(wide.size(), 50u);
  ASSERT_GT(pict.size(), 50u);
  const auto in = [](const std::vector<std::pair<char32_t, char32_t>>& rs, char32_t cp) {
    auto it = std::upper_bound(rs.begin(), rs.end(), cp, [](char32_t c, const auto& r) { return c < r.first; });
    return it != rs.begin() && cp <= std::prev(it)->second;
  };
  std::size_t mismatches = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const int page = in(zero, cp) ? 0 : in(wide, cp) ? 2 : 1;
    const bool pictographic = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->boundclass ==
                              UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
    if (page != code_point_width(cp) || pictographic != in(pict, cp)) {
      if (++mismatches < 5) ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(cp);
    }
  }
  EXPECT_EQ(mismatches, 0u) << "run ui/build/display_width_table.py again";
}

}  // namespace
}  // namespace zarnwick::lib
