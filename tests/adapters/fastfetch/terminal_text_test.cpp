#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapters/fastfetch/box_wrap.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

TEST(TerminalText, EscapeLengthsAndStripping) {
  struct Case {
    std::string text;
    std::size_t pos;
    std::optional<std::size_t> length;
  };
  const std::vector<Case> cases = {
      {"\x1b[31mx", 0, 5},
      {"\x1b]0;t\x07", 0, 6},
      {"\x1b]8;;\x1b\\", 0, 7},
      {"\x1b(", 0, 2},
      {"\x1b\xc3\xa9", 0, 1},  // ESC before é: the letter is never split
      {"\x1b[31", 0, 4},
      {"\x1b]0;x\x1bq", 0, 7},  // ESC inside an OSC without "\" is content
      {"\x1b", 0, 1},
      {"a\x1b[m", 0, std::nullopt},
      {"a", 5, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(ansi_escape_length(c.text, c.pos), c.length);
  }

  EXPECT_EQ(strip_ansi_escapes("\x1b[1;31mOS\x1b[0m: \x1b[38;2;1;2;3mDebian\x1b[m"), "OS: Debian");
  EXPECT_EQ(strip_ansi_escapes("kept\x1b[31;1 2 3"), "kept");
  EXPECT_EQ(strip_ansi_escapes("a\x1b]0;title"), "a");
  EXPECT_EQ(strip_ansi_escapes("\x1b\xc3\xa9"), "\xc3\xa9");
}

TEST(TerminalText, WidthOfEveryRangeAtItsEdges) {
  struct Range {
    char32_t first, last;
    int width;
  };
  const std::vector<Range> ranges = {
      {0xFE00, 0xFE0F, 0},     {0x1DC0, 0x1DFF, 0},     {0x0300, 0x036F, 0},   {0x0483, 0x0489, 0},
      {0x0591, 0x05BD, 0},     {0x0610, 0x061A, 0},     {0x064B, 0x065F, 0},   {0x1AB0, 0x1AFF, 0},
      {0x200B, 0x200F, 0},     {0x2028, 0x202E, 0},     {0x2060, 0x2064, 0},   {0x20D0, 0x20FF, 0},
      {0xFE20, 0xFE2F, 0},     {0xFEFF, 0xFEFF, 0},     {0xE0100, 0xE01EF, 0}, {0x1100, 0x115F, 2},
      {0x2E80, 0x303E, 2},     {0x3041, 0x4DBF, 2},     {0x4E00, 0xA4CF, 2},   {0xAC00, 0xD7A3, 2},
      {0xF900, 0xFAFF, 2},     {0xFE30, 0xFE4F, 2},     {0xFF00, 0xFF60, 2},   {0xFFE0, 0xFFE6, 2},
      {0x1F300, 0x1F64F, 2},   {0x1F680, 0x1F6FF, 2},   {0x1F900, 0x1F9FF, 2}, {0x1FA70, 0x1FAFF, 2},
      {0x20000, 0x3FFFD, 2},
  };
  // Neighbours that fall into another range keep that range's width.
  auto expected_outside = [&](char32_t c) {
    for (const auto& r : ranges)
      if (c >= r.first && c <= r.last) return r.width;
    return 1;
  };
  for (const auto& r : ranges) {
    SCOPED_TRACE(testing::Message() << std::hex << "U+" << static_cast<unsigned>(r.first));
    EXPECT_EQ(char_display_width(r.first), r.width);
    EXPECT_EQ(char_display_width(r.last), r.width);
    EXPECT_EQ(char_display_width(r.first - 1), expected_outside(r.first - 1));
    EXPECT_EQ(char_display_width(r.last + 1), expected_outside(r.last + 1));
  }
  // Spot checks of the neighbours the table implies: they are all 1.
  for (char32_t c : {0xFDFFu, 0x1DBFu, 0x02FFu, 0x0370u, 0x10FFu, 0x1160u, 0x303Fu, 0x3040u, 0xA4D0u, 0xD7A4u,
                     0x1F2FFu, 0x1F650u, 0x1FA6Fu, 0x1FFFFu, 0x3FFFEu, 0x200Au, 0x2065u})
    EXPECT_EQ(char_display_width(c), 1) << std::hex << static_cast<unsigned>(c);
  // Box drawing and control characters.
  for (char32_t c : {0x2500u, 0x256Du, 0x2503u, 0x0007u, 0x001Bu, 0x0000u}) EXPECT_EQ(char_display_width(c), 1);
}

TEST(TerminalText, TextAndVisibleWidths) {
  EXPECT_EQ(text_display_width("\u4e2d\u6587"), 4u);
  EXPECT_EQ(text_display_width("e\u0301"), 1u);
  EXPECT_EQ(text_display_width("╭────────╮"), 10u);
  EXPECT_EQ(text_display_width(""), 0u);
  // An invalid byte counts as one character of width 1.
  EXPECT_EQ(text_display_width("a\xff"), 2u);
  // Not recognised here: ESC counts 1, "[", "3", "1", "m" one each.
  EXPECT_EQ(text_display_width("\x1b[31m"), 5u);

  const std::string plain = "Kernel: 6.1 \u4e2d";
  std::string coloured;
  for (char c : std::string("Kernel: 6.1 ")) coloured += std::string("\x1b[3") + "1m" + c + "\x1b[0m";
  coloured += "\x1b[1m\u4e2d\x1b[m";
  EXPECT_EQ(visible_width(coloured), text_display_width(plain));
  EXPECT_EQ(visible_width("ab\x1b[31;1 2 3 ?"), 2u);
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
