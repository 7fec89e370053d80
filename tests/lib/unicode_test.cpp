#include "lib/unicode.hpp"

#include <algorithm>
#include <array>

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
      {" \u00a0\t\u3000a \u2003\n", "a"},    // ASCII and other white space in turn
      {"\x1c a\x1f", "\x1c a\x1f"},            // the separators below 0x20 are not White_Space
      {"a\xc2", "a\xc2"},                     // a cut-off sequence at the end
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

// The cluster measure, one row per character or sequence, as terminals that draw grapheme
// clusters with presentation selectors do.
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

// Columns read back from the terminals themselves (scripts/width-probe: the text at the start of
// a line, then the cursor column by ESC[6n) on Debian 12: kitty 0.26.5, alacritty 0.11, foot
// 1.13.1, terminator (VTE 0.70), konsole 22.12 and tmux 3.3a. Each measure must give exactly what
// its terminal drew.
TEST(Unicode, EachTerminalsMeasureIsWhatItDrew) {
  struct Case {
    const char* name;
    std::string text;
    std::array<std::size_t, 6> drawn;  // kitty, alacritty, foot, terminator, konsole, tmux
  };
  const std::vector<Case> cases = {
      {"devanagari", "\u0939\u093f\u0928\u094d\u0926\u0940", {3, 5, 5, 5, 5, 5}},
      {"tamil", "\u0ba4\u0bae\u0bbf\u0bb4\u0bcd", {3, 4, 4, 4, 4, 4}},
      {"thai", "\u0e19\u0e49\u0e33", {2, 2, 2, 2, 2, 2}},
      {"bengali", "\u09ac\u09be\u0982\u09b2\u09be", {2, 5, 5, 5, 4, 5}},
      {"vs16_heart", "\u2764\ufe0f", {2, 1, 1, 1, 1, 1}},
      {"vs16_check", "\u2714\ufe0f", {2, 1, 1, 1, 1, 1}},
      {"vs16_sun", "\u2600\ufe0f", {2, 1, 1, 1, 1, 1}},
      {"keycap_1", "1\ufe0f\u20e3", {2, 1, 1, 1, 1, 1}},
      {"keycap_hash", "#\ufe0f\u20e3", {2, 1, 1, 1, 1, 1}},
      {"skin_tone", "\U0001f44d\U0001f3fd", {2, 4, 4, 4, 2, 4}},
      {"rainbow_flag", "\U0001f3f3\ufe0f\u200d\U0001f308", {4, 3, 3, 3, 1, 1}},
      {"zwj_family", "\U0001f468\u200d\U0001f469\u200d\U0001f467", {6, 6, 6, 6, 2, 2}},
      {"flag_de", "\U0001f1e9\U0001f1ea", {2, 2, 2, 2, 2, 2}},
      {"cjk", "\u6f22\u5b57", {4, 4, 4, 4, 4, 4}},
      {"tab", "a\tb", {9, 9, 9, 9, 9, 9}},
      {"tab_late", "abcdefghi\tb", {17, 17, 17, 17, 17, 17}},
      {"kana", "\u30ab\u30bf\u30ab\u30ca", {8, 8, 8, 8, 8, 8}},
      {"hangul", "\ud55c\uad6d\uc5b4", {6, 6, 6, 6, 6, 6}},
      {"jamo", "\u1112\u1161\u11ab", {4, 2, 2, 2, 2, 2}},
      {"emoji", "\U0001f600", {2, 2, 2, 2, 2, 2}},
      {"arabic_harakat", "\u0645\u064e\u0631\u0652\u062d\u064e\u0628\u064b\u0627", {5, 5, 5, 5, 5, 5}},
      {"hebrew_niqqud", "\u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd", {4, 4, 4, 4, 4, 4}},
      {"combining", "e\u0301", {1, 1, 1, 1, 1, 1}},
      {"zero_width", "a\u200bb", {2, 2, 2, 2, 2, 2}},
      {"nerd_font", "\uf303", {1, 1, 1, 1, 1, 1}},
      {"vs15_emoji", "\U0001f600\ufe0e", {1, 2, 2, 2, 2, 2}},
      {"devanagari_sign_i", "\u093f", {0, 1, 1, 1, 0, 1}},
      {"thai_sara_am", "\u0e33", {1, 1, 1, 1, 1, 1}},
      {"sinhala", "\u0dc1\u0dca\u200d\u0dbb\u0dd3", {2, 2, 2, 2, 2, 1}},
      {"myanmar", "\u1019\u103c\u1014\u103a\u1019\u102c", {3, 5, 5, 5, 5, 5}},
      {"emoji_text_default", "\u2764", {1, 1, 1, 1, 1, 1}},
      {"ri_single", "\U0001f1e9", {2, 1, 1, 1, 2, 1}},
      {"box", "\u256d\u2500\u252c\u2500\u256e", {5, 5, 5, 5, 5, 5}},
      {"ascii", "abc", {3, 3, 3, 3, 3, 3}},
      {"bn_aa_aa", "\u0995\u09be\u09be", {1, 3, 3, 3, 2, 3}},
      {"bn_ka_anusvara", "\u0995\u0982", {1, 2, 2, 2, 2, 2}},
      {"bn_aa_anusvara", "\u0995\u09be\u0982", {1, 3, 3, 3, 2, 3}},
      {"dev_ka_visarga", "\u0915\u0903", {1, 2, 2, 2, 2, 2}},
      {"dev_aa_visarga", "\u0915\u093e\u0903", {1, 3, 3, 3, 2, 3}},
      {"ta_ko", "\u0b95\u0bca", {1, 2, 2, 2, 2, 2}},
      {"a_mc", "a\u093e", {1, 2, 2, 2, 2, 2}},
      {"a_mc_mc", "a\u093e\u093e", {1, 3, 3, 3, 2, 3}},
      {"mn_mc", "\u0915\u094d\u093e", {1, 2, 2, 2, 1, 2}},
      {"a_vs16", "a\ufe0f", {1, 1, 1, 1, 1, 1}},
      {"x_vs16", "x\ufe0f", {1, 1, 1, 1, 1, 1}},
      {"star_vs16", "\u2b50\ufe0f", {2, 2, 2, 2, 2, 2}},
      {"copyright_vs16", "\u00a9\ufe0f", {2, 1, 1, 1, 1, 1}},
      {"ri3", "\U0001f1e9\U0001f1ea\U0001f1eb", {4, 3, 3, 3, 4, 3}},
      {"jamo_lone", "\u1161", {1, 0, 0, 0, 2, 0}},
      {"jamo_pair", "\u1161\u11ab", {2, 0, 0, 0, 4, 0}},
      {"a_zwj_b", "a\u200db", {2, 2, 2, 2, 2, 2}},
      {"emoji_mod_alone", "\U0001f3fd", {0, 2, 2, 2, 2, 2}},
      {"a_mod", "a\U0001f3fd", {1, 3, 3, 3, 3, 3}},
      {"thai_aam2", "\u0e01\u0e33", {2, 2, 2, 2, 2, 2}},
      {"mc_start", "\u093f", {0, 1, 1, 1, 0, 1}},
      {"sp_mc", " \u093f", {1, 2, 2, 2, 2, 2}},
      // tmux keeps a joiner pending until the next character other than ASCII, across letters,
      // spaces and tabs (Malayalam's old chillu form ends a word with one).
      {"zwj_cjk", "\u200d\u6f22", {2, 2, 2, 2, 2, 0}},
      {"zwj_across_ascii", "a\u200db \u6f22", {5, 5, 5, 5, 5, 3}},
      {"zwj_across_tab", "a\u200d\tb\u6f22", {11, 11, 11, 11, 11, 9}},
      {"zwj_then_two", "a\u200db\u6f22\u5b57", {6, 6, 6, 6, 6, 4}},
      {"malayalam_chillu", "\u0d05\u0d35\u0d28\u0d4d\u200d \u0d35\u0d28\u0d4d\u0d28\u0d41", {7, 7, 7, 7, 7, 6}},
      {"zwj_end", "ab\u200d", {2, 2, 2, 2, 2, 2}},
      {"zwj_emoji_direct", "\U0001f468\u200d\U0001f469", {4, 4, 4, 4, 2, 2}},
      {"ka_zwj_space_ka", "\u0915\u200d \u0915", {3, 3, 3, 3, 3, 2}},
      // Unicode 15, newer than glibc 2.36's data: tmux and foot draw nothing; Unicode 14 they know.
      // foot's values here follow its wcwidth (no Wayland compositor on the machine they were read
      // on); the other terminals' were read by the probe (the GUI ones under Xvfb).
      {"u15_pink_heart", "\U0001fa77", {2, 2, 0, 2, 2, 0}},
      {"u15_shaking_face", "\U0001fae8", {2, 2, 0, 2, 2, 0}},
      {"u15_wireless", "\U0001f6dc", {2, 2, 0, 2, 2, 0}},
      {"u15_moose", "\U0001face", {2, 2, 0, 2, 2, 0}},
      {"u15_jellyfish", "\U0001fabc", {2, 2, 0, 2, 2, 0}},
      {"u15_kawi", "\U00011f04", {1, 1, 0, 1, 1, 0}},
      {"u15_lao_0ece", "\u0ece", {0, 0, 0, 0, 0, 0}},
      {"u15_in_word", "a\U0001fa77b", {4, 4, 2, 4, 4, 2}},
      {"u14_melting", "\U0001fae0", {2, 2, 2, 2, 2, 2}},
      {"u14_0c5d", "\u0c5d", {1, 1, 1, 1, 1, 1}},
  };
  const std::array<TerminalWidths, 6> measures = {
      terminal_widths_for("kitty"),      terminal_widths_for("alacritty"), terminal_widths_for("foot"),
      terminal_widths_for("terminator"), terminal_widths_for("konsole"),   terminal_widths_for("tmux")};
  const std::array<const char*, 6> names = {"kitty", "alacritty", "foot", "terminator", "konsole", "tmux"};
  for (const auto& c : cases)
    for (std::size_t t = 0; t < measures.size(); ++t)
      EXPECT_EQ(display_width(c.text, measures[t]), c.drawn[t]) << c.name << " in " << names[t];
  // A Unicode 15 spacing mark alone: nothing in tmux and foot, as for every character newer than
  // their data. (konsole draws it 1, with Unicode data of its own that predates it.)
  EXPECT_EQ(display_width("\u0cf3", terminal_widths_for("tmux")), 0u);
  EXPECT_EQ(display_width("\u0cf3", terminal_widths_for("foot")), 0u);
}

// The documented rules of the two terminals Debian does not have: both draw grapheme clusters;
// only ghostty lets VS16 and VS15 change a width by default.
TEST(Unicode, WeztermAndGhosttyMeasureClusters) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t wezterm, ghostty;
  };
  const std::vector<Case> cases = {
      {"devanagari", "\u0939\u093f\u0928\u094d\u0926\u0940", 3, 3},
      {"red heart with VS16", "\u2764\ufe0f", 1, 2},
      {"keycap one", "1\ufe0f\u20e3", 1, 2},
      {"grinning face with VS15", "\U0001f600\ufe0e", 2, 1},
      {"family", "\U0001f468\u200d\U0001f469\u200d\U0001f467", 2, 2},
      {"skin tone", "\U0001f44d\U0001f3fd", 2, 2},
      {"flag", "\U0001f1e9\U0001f1ea", 2, 2},
      {"tab", "a\tb", 9, 9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_width(c.text, TerminalWidths::Wezterm), c.wezterm) << c.name;
    EXPECT_EQ(display_width(c.text, TerminalWidths::Ghostty), c.ghostty) << c.name;
  }
}

// A tab reaches the next stop of 8 from the column the text starts at, in every measure; an
// unknown terminal gets the most common measure.
TEST(Unicode, TabsGoToTheNextStop) {
  for (auto m : kAllTerminalWidths) {
    EXPECT_EQ(display_width("\t", m, 0), 8u) << terminal_widths_name(m);
    EXPECT_EQ(display_width("\t", m, 5), 3u) << terminal_widths_name(m);
    EXPECT_EQ(display_width("ab\tc\t", m, 3), 13u) << terminal_widths_name(m);
    EXPECT_EQ(expand_tabs("a\tb", m, 4), "a   b") << terminal_widths_name(m);
  }
  EXPECT_EQ(terminal_widths_for("xterm"), TerminalWidths::Cells);
  EXPECT_EQ(terminal_widths_for(""), TerminalWidths::Cells);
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
  const auto spacing = ranges_of("SPACING_MARK"), marks = ranges_of("MARK");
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
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    const bool spacing_mark = category == UTF8PROC_CATEGORY_MC;
    const bool mark = spacing_mark || category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_ME;
    if (page != code_point_width(cp) || pictographic != in(pict, cp) || spacing_mark != in(spacing, cp) ||
        mark != in(marks, cp)) {
      if (++mismatches < 5) ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(cp);
    }
  }
  EXPECT_EQ(mismatches, 0u) << "run ui/build/display_width_table.py again";
}

}  // namespace
}  // namespace zarnwick::lib
