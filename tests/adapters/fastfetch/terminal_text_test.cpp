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

// In a terminal that draws grapheme clusters the walks go by cluster, not by code point; in one
// that draws code point by code point (the most common), by what it draws instead.
TEST(TerminalText, WalksGoByWhatTheTerminalDraws) {
  const auto G = lib::TerminalWidths::Ghostty;
  const std::string coder = "\U0001f468\u200d\U0001f4bb";  // 11 bytes
  EXPECT_EQ(text_display_width(coder + "x", G), 3u);
  EXPECT_EQ(visible_width("\x1b[1m" + coder + "\x1b[0m\u26a1", G), 4u);
  EXPECT_EQ(walk_to_column(coder + "ab", 2, G), (ColumnWalk{11, 2, ""}));
  EXPECT_EQ(walk_to_column(coder + "ab", 1, G), (ColumnWalk{11, 2, ""}));  // the cluster straddles column 1
  // A cut never splits a joined sequence or a flag.
  EXPECT_EQ(truncate_to_width("ab" + coder + "cd", 4, G), "ab…");
  EXPECT_EQ(truncate_to_width("a\U0001f1e9\U0001f1ea\U0001f1e9\U0001f1ea", 4, G), "a\U0001f1e9\U0001f1ea…");
  // A colour change between an emoji and its VS16: measured as the terminal joins them.
  EXPECT_EQ(visible_width("\U0001f5a5\x1b[1m\ufe0f", G), 2u);
  EXPECT_EQ(visible_width(truncate_to_width("ab\U0001f5a5\x1b[1m\ufe0fcd", 4, G), G), 4u);
  auto top = parse_box_top("\u26a1\u2705  \u256d\u2500 \u7cfb\u7edf \u2500\u256e", G);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->column, 6u);
  EXPECT_EQ(top->width, 10u);
  for (char32_t c : {0x2500u, 0x256Du, 0x2503u, 0x0007u, 0x001Bu}) EXPECT_EQ(char_display_width(c), 1);

  // The same texts where each code point takes its own cells (alacritty, foot, VTE), and in tmux,
  // which draws a joined emoji in one cell group.
  const auto C = lib::TerminalWidths::Cells, T = lib::TerminalWidths::Tmux;
  EXPECT_EQ(text_display_width(coder + "x", C), 5u);
  EXPECT_EQ(text_display_width(coder + "x", T), 3u);
  EXPECT_EQ(walk_to_column(coder + "ab", 2, C), (ColumnWalk{7, 2, ""}));  // the joiner stays in the cell
  EXPECT_EQ(truncate_to_width("ab" + coder + "cd", 5, C), "ab\U0001f468\u200d…");
  EXPECT_EQ(visible_width("\u2764\ufe0f", C), 1u);
  // Devanagari: its spacing vowel signs take a column of their own there, none in kitty.
  EXPECT_EQ(visible_width("\x1b[1m\u0939\u093f\u0928\u094d\u0926\u0940\x1b[0m", C), 5u);
  EXPECT_EQ(visible_width("\x1b[1m\u0939\u093f\u0928\u094d\u0926\u0940\x1b[0m", lib::TerminalWidths::Kitty), 3u);
  auto cells_top = parse_box_top("\u26a1\u2764\ufe0f \u256d\u2500\u2500\u256e", C);
  ASSERT_TRUE(cells_top);
  EXPECT_EQ(cells_top->column, 4u);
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
