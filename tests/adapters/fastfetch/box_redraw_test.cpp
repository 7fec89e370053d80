/*
 * Exercises redraw_boxes, which takes the finished output of fastfetch and completes the frames in
 * it by adding sides, aligning borders and cutting rows that are too long. Hand-made boxes with
 * the mark requirement turned off pin the drawing rules; marked and unmarked frames then show
 * which rows may be touched by default. Rows with wide scripts and emoji are measured by the same
 * terminal widths that are passed to the redraw. The small border and column functions are checked
 * on their own, and golden files hold the results for whole outputs of the fake.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "adapters/fastfetch/box_wrap.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

std::string rep(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}
std::string sp(std::size_t n) { return std::string(n, ' '); }
std::string lines(std::initializer_list<std::string> ls, bool final_newline = true) {
  std::string out;
  for (const auto& l : ls) out += l + "\n";
  if (!final_newline && !out.empty()) out.pop_back();
  return out;
}
const std::string R = "\x1b[0m";
// How fastfetch prints the mark that starts every row of the generator's.
const std::string M(kGeneratedRowMarkPrinted);
const std::string CYAN = "\x1b[36m";

// width counts only together with width_known; rows without a known width pass 0. tty selects how
// the right side is placed: by padding with spaces or by a cursor-column escape.
struct Case {
  std::string name;
  std::string input;
  bool tty;
  bool width_known;
  std::size_t width;
  std::string expected;
};

// Each row gives a complete output and the exact bytes expected back. Texts without a box keep
// even their CR LF endings and a missing final newline. In the connector row the ┬ stands at
// column 7, so the line under it is rebuilt with 7 spaces and the ┴ of the next top is moved from
// column 3 to 7, which keeps one straight line.
TEST(BoxRedraw, EdgeCasesByteForByte) {
  const std::string L40 = sp(40);
  // 4 + 26 = 30 columns, the widest body row of boxA. With a side and a space at both ends it
  // needs 34, so without a width limit the box is drawn 34 wide: the top gets 10 + 23 + 1 and the
  // bottom 1 + 32 + 1.
  const std::string content30 = "OS: " + rep("x", 26);
  // Drawn three ways below. In 60 columns the box at column 40 has 20 left, 16 of them for text,
  // so the long row keeps 15 and an ellipsis. On a terminal the right side follows \x1b[74G: the
  // escape counts columns from 1, so 40 + 34 = 74 is the last column of the box, however wide the
  // terminal drew the row.
  const std::string boxA = lines({L40 + "╭─ Title ─" + rep("─", 9) + "╮", L40 + content30, L40 + "Up: 1h",
                                  L40 + "╰" + rep("─", 18) + "╯"});
  // The boxes at columns 10 and 30 get one width: the second is 24 wide, but 50 - 30 leaves 20, so
  // both are drawn with 20. At column 40 of 45 just 5 would be left, and the floor of 16 wins over
  // the limit. The floor does not widen a small box: one holding "ab" is drawn with the 2 + 4 = 6
  // it needs.
  const std::vector<Case> cases = {
      {"no box: the text as it was", "a\r\nb\r\n", false, false, 0, "a\r\nb\r\n"},
      {"no box: no final LF", "a\r\nb", false, true, 80, "a\r\nb"},
      {"empty text", "", false, false, 0, ""},
      {"a top without bottom is left alone, the next box is drawn",
       lines({"╭─ A ─╮", "x", "┌────┐", "b", "└────┘"}), false, false, 0,
       lines({"╭─ A ─╮", "x", "┌────┐", "│ b" + R + sp(2) + "│", "└────┘"})},
      {"rounded box at column 40, no width: target 34", boxA, false, false, 0,
       lines({L40 + "╭─ Title ─" + rep("─", 23) + "╮", L40 + "│ " + content30 + R + sp(1) + "│",
              L40 + "│ Up: 1h" + R + sp(25) + "│", L40 + "╰" + rep("─", 32) + "╯"})},
      {"the same box in 60 columns: target 20, bodies cut", boxA, false, true, 60,
       lines({L40 + "╭─ Title ─" + rep("─", 9) + "╮", L40 + "│ OS: xxxxxxxxxxx…" + R + sp(1) + "│",
              L40 + "│ Up: 1h" + R + sp(11) + "│", L40 + "╰" + rep("─", 18) + "╯"})},
      {"terminal: the right side by cursor column", boxA, true, false, 0,
       lines({L40 + "╭─ Title ─" + rep("─", 23) + "╮", L40 + "│ " + content30 + R + "\x1b[74G│",
              L40 + "│ Up: 1h" + R + "\x1b[74G│", L40 + "╰" + rep("─", 32) + "╯"})},
      {"two boxes at columns 10 and 30 share one target",
       lines({sp(10) + "┌────────┐", sp(10) + "abc", sp(10) + "└────────┘", sp(30) + "╭" + rep("─", 22) + "╮",
              sp(30) + "de", sp(30) + "╰" + rep("─", 22) + "╯"}),
       false, true, 50,
       lines({sp(10) + "┌" + rep("─", 18) + "┐", sp(10) + "│ abc" + R + sp(14) + "│",
              sp(10) + "└" + rep("─", 18) + "┘", sp(30) + "╭" + rep("─", 18) + "╮", sp(30) + "│ de" + R + sp(15) + "│",
              sp(30) + "╰" + rep("─", 18) + "╯"})},
      {"under the floor of 16 columns the box is still 16 wide",
       lines({L40 + "╭" + rep("─", 28) + "╮", L40 + rep("y", 26), L40 + "╰" + rep("─", 28) + "╯"}), false, true, 45,
       lines({L40 + "╭" + rep("─", 14) + "╮", L40 + "│ " + rep("y", 11) + "…" + R + " │",
              L40 + "╰" + rep("─", 14) + "╯"})},
      {"boxes that need less than 16 are drawn at their need", lines({"╭──╮ ", "ab", "╰──╯"}), false, true, 10,
       lines({"╭────╮ ", "│ ab" + R + " │", "╰────╯"})},
      {"dashed ┄: sides ┆", lines({"┌┄ A ┄┐", "x", "└┄┄┄┄┄┘"}), false, false, 0,
       lines({"┌┄ A ┄┐", "┆ x" + R + sp(3) + "┆", "└┄┄┄┄┄┘"})},
      {"dashed ╌: sides ┆, fill ╌", lines({"┌╌ A ╌┐", "wide text", "└╌╌╌╌╌┘"}), false, false, 0,
       lines({"┌╌ A " + rep("╌", 7) + "┐", "┆ wide text" + R + " ┆", "└" + rep("╌", 11) + "┘"})},
      {"light top over a heavy-shadow bottom", lines({"┌───┐", "ab", "└━━━┛"}), false, false, 0,
       lines({"┌────┐", "│ ab" + R + " ┃", "└━━━━┛"})},
      {"double title bar: indented only, widened before the capped corner",
       lines({"╔═ Title ═╗", "some longer text", "╚═════════╝"}), false, false, 0,
       lines({"╔═ Title " + sp(9) + "═╗", "  some longer text", "╚════════" + sp(9) + "═╝"})},
      {"open box: sides on the left only, borders kept",
       lines({CYAN + "╭─ Title" + R, "OS: x", CYAN + "╰─" + R}), false, true, 80,
       lines({CYAN + "╭─ Title" + R, CYAN + "│" + R + " OS: x" + R, CYAN + "╰─" + R})},
      {"ASCII box after white space", lines({"  +--- T ---+", "  ab", "  +---------+"}), false, false, 0,
       lines({"  +--- T ---+", "  | ab" + R + sp(6) + "|", "  +---------+"})},
      {"ASCII text after a letter is no box", lines({"x+--- T ---+", "ab", "+---------+"}), false, false, 0,
       lines({"x+--- T ---+", "ab", "+---------+"})},
      {"a body line shorter than the column gets spaces",
       lines({sp(10) + "╭──────╮", "short", sp(10) + "╰──────╯"}), false, false, 0,
       lines({sp(10) + "╭──────╮", "short" + sp(5) + "│ " + R + sp(5) + "│", sp(10) + "╰──────╯"})},
      {"tree marks: └ becomes ├ except in the last body line",
       lines({"╭──────────╮", "└ a", "  └ b", "└ c", "╰──────────╯"}), false, false, 0,
       lines({"╭──────────╮", "│ ├ a" + R + sp(6) + "│", "│   ├ b" + R + sp(4) + "│", "│ └ c" + R + sp(6) + "│",
              "╰──────────╯"})},
      {"connector: rebuilt under the junction, the next top's ┴ moved over it",
       lines({CYAN + "┌" + rep("─", 13) + "┐" + R, "x", CYAN + "└──────┬──────┘" + R, CYAN + "   │" + R,
              CYAN + "┌──┴" + rep("─", 10) + "┐" + R, "y", CYAN + "└" + rep("─", 13) + "┘" + R}),
       false, false, 0,
       lines({CYAN + "┌" + rep("─", 13) + "┐" + R, CYAN + "│" + R + " x" + R + sp(11) + CYAN + "│" + R,
              CYAN + "└──────┬──────┘" + R, CYAN + sp(7) + "│" + R, CYAN + "┌──────┴──────┐" + R,
              CYAN + "│" + R + " y" + R + sp(11) + CYAN + "│" + R, CYAN + "└" + rep("─", 13) + "┘" + R})},
      {"an unterminated CSI has no width", lines({"╭────╮", "ab\x1b[1;2 3 4", "╰────╯"}), false, false, 0,
       lines({"╭────╮", "│ ab\x1b[1;2 3 4" + R + " │", "╰────╯"})},
      {"a junction in the logo left of the box gets no fill",
       lines({"┌┬┐" + sp(5) + "╭─ T ─╮", "│││" + sp(5) + "a longer line", "└┴┘" + sp(5) + "╰─────╯"}), false,
       false, 0,
       lines({"┌┬┐" + sp(5) + "╭─ T ─" + rep("─", 10) + "╮", "│││" + sp(5) + "│ a longer line" + R + " │",
              "└┴┘" + sp(5) + "╰" + rep("─", 15) + "╯"})},
      {"a rule box is indented only", lines({"── Title ───", "abc", "────────────"}), false, false, 0,
       lines({"── Title ───", "  abc", "────────────"})},
      {"a plain box (corners without lines) is indented only", lines({"╭ T ╮", "abc", "╰   ╯"}), false, false, 0,
       lines({"╭ T   ╮", "  abc", "╰     ╯"})},
  };
  // The mechanics on boxes of any size; which boxes count is the next test's matter.
  RedrawOptions any_box;
  // These rows carry no mark, so under the default setting the boxes would come back unchanged.
  any_box.generated_only = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(redraw_boxes(c.input, c.tty, c.width_known, c.width, any_box), c.expected);
  }
}

// A user's own fastfetch configuration may draw boxes out of custom rows and key texts; only
// the rows that carry the generator's mark are ours to redraw, whatever the others look like.
TEST(BoxRedraw, OnlyTheGeneratorsFramesAreRedrawn) {
  const std::string logo = CYAN + "  /\\  " + R + sp(4);
  // 8 + 45 + 1 = 54 columns, as wide as the 1 + 52 + 1 of the bottom below, so neither shape nor
  // width can tell this frame from a generated one; the missing mark has to.
  const std::string mine_top = "╭─ Mine " + rep("─", 45) + "╮";  // the generator's exact width
  const std::string mine_bottom = "╰" + rep("─", 52) + "╯";
  const std::vector<std::string> own = {
      lines({logo + mine_top, logo + "│ os: Debian", logo + "│ shell: bash", logo + mine_bottom}),
      lines({logo + "╭─ Software", logo + "│ ║ os: Debian", logo + "│ ║ kernel: 6.1", logo + "╰─"}),
      lines({logo + "┏━ Hardware", logo + "┃ cpu", logo + "┗━"}),
      lines({logo + "╭───────────╮", logo + "│ user    │ tester", logo + "│ shell   │ bash 5.2.15",
             logo + "╰───────────╯"}),
      lines({logo + "╭──────╮ ╭──────────╮", logo + "│ os   │ │ Debian 12 │", logo + "╰──────╯ ╰──────────╯"}),
      lines({logo + "╭─ user ─────────────────╮", logo + "│ ├ shell │ bash", logo + "│ └ term  │ kitty",
             logo + "╰────────────────────────╯"}),
      lines({"tester@host", rep("─", 11), "OS: Debian", rep("─", 11)}),
  };
  // Width 0 is passed as unknown. The first frame ends at column 10 + 54 = 64, so at 40 it is too
  // wide for the terminal and still must not be cut.
  for (const auto& text : own)
    for (bool tty : {false, true})
      for (std::size_t width : {std::size_t{0}, std::size_t{40}, std::size_t{120}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(redraw_boxes(text, tty, width > 0, width), text);
      }

  // A generated group whose modules print a box of their own, even one of the generator's width:
  // the group's own marked bottom ends it, and the inner box is content.
  const std::string top = M + "╭─ Netz " + rep("─", 45) + "╮";
  const std::string bottom = M + "╰" + rep("─", 52) + "╯";
  // The inner box is 54 wide, so as content it makes the group 54 + 4 = 58: the top gets 8 + 49 +
  // 1 and the short "╰──╯" row 51 spaces of padding. Taking mine_bottom for the end would leave
  // the IP row outside the frame.
  const std::string framed = lines({top, mine_top, "╭──╮", "╰──╯", mine_bottom, "IP: 10.0.0.2", bottom});
  EXPECT_EQ(redraw_boxes(framed, false, false, 0),
            lines({M + "╭─ Netz " + rep("─", 49) + "╮", "│ " + mine_top + R + " │", "│ ╭──╮" + R + sp(51) + "│",
                   "│ ╰──╯" + R + sp(51) + "│", "│ " + mine_bottom + R + " │", "│ IP: 10.0.0.2" + R + sp(43) + "│",
                   M + "╰" + rep("─", 56) + "╯"}));
  // Beside a group of ours, the user's own box of the same shape is left exactly as it was.
  const std::string both = lines({top, "IP: 10.0.0.2", bottom, mine_top, "│ os: Debian", mine_bottom});
  EXPECT_EQ(redraw_boxes(both, true, true, 120),
            lines({top, "│ IP: 10.0.0.2" + R + "\x1b[54G│", bottom, mine_top, "│ os: Debian", mine_bottom}));
}

// The group title and the rows measured as the terminal draws them: with a CJK title and texts
// of every script class whose columns differ between terminals (spacing marks, tabs, VS16,
// keycaps, skin tones, joined emoji) every line of the box ends in the same column in each
// terminal's measure, and a junction stays under its connector.
TEST(BoxRedraw, WideTitlesAndEmojiRowsKeepTheBoxStraight) {
  const std::string top0 = M + "╭─ 系统 " + rep("─", 45) + "╮";
  // The ┬ stands at 1 + 26 = 27, where the connector row and the ┴ of top1 stand too: there 13
  // columns of title, counting ⚡ as two, and 14 of fill come before it. The redraw has to keep the
  // three together when the box changes its width.
  const std::string bottom0 = M + "╰" + rep("─", 26) + "┬" + rep("─", 25) + "╯";
  const std::string top1 = M + "╭─ ⚡ Arbeit " + rep("─", 14) + "┴" + rep("─", 25) + "╮";
  const std::string bottom1 = M + "╰" + rep("─", 52) + "╯";
  const std::string logo = sp(31);
  const std::string text = lines(
      {logo + top0, logo + "⚡ CPU: AMD Ryzen 7 5800X (16) @ 3.80 GHz", logo + "🖥 Host: हिन्दी தமிழ் বাংলা น้ำ",
       logo + "a\tb\tc: ❤️ ✔️ 1️⃣ #️⃣ 👍🏽 🏳️‍🌈", logo + bottom0, logo + M + sp(27) + "│", logo + top1,
       logo + "👨‍👩‍👧 Terminal: kitty 0.26.5", logo + "🇩🇪 Locale: de_DE.UTF-8", logo + "✅ Kernel: Linux 6.1.0-18-amd64",
       logo + bottom1});
  for (auto widths : lib::kAllTerminalWidths)
    for (std::size_t width : {std::size_t{0}, std::size_t{60}, std::size_t{77}, std::size_t{120}}) {
      SCOPED_TRACE(fmt::format("{} {}", lib::terminal_widths_name(widths), width));
      RedrawOptions options;
      options.widths = widths;
      const std::string out = redraw_boxes(text, false, width > 0, width, options);
      std::vector<std::string> ls;
      for (std::size_t start = 0, nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        ls.push_back(strip_ansi_escapes(out.substr(start, nl - start)));
      ASSERT_EQ(ls.size(), 11u);
      const std::size_t right = text_display_width(ls[0], widths);
      // Row 5 is left out: it is the connector between the boxes and has no right side.
      for (std::size_t i : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10})
        EXPECT_EQ(text_display_width(ls[i], widths), right) << ls[i];
      // After the 31 columns of the logo the box may still claim its floor of 16, so the limit is
      // the larger of the two. At 60 the box gets at most 60 - 31 = 29 columns.
      if (width > 0) EXPECT_LE(right, std::max<std::size_t>(width, 31 + 16));
      // ┬, the connector's │ and ┴ in one column.
      const auto column_of = [&](const std::string& line, std::string_view ch) {
        return text_display_width(line.substr(0, line.find(ch)), widths);
      };
      EXPECT_EQ(column_of(ls[4], "┬"), column_of(ls[5], "│"));
      EXPECT_EQ(column_of(ls[6], "┴"), column_of(ls[5], "│"));
    }
}

// A configuration filled by one terminal's columns, drawn in another's (the main configuration
// of a kitty user, shown in tmux): the top is longer or shorter than its bottom there, and both
// come out at the common width.
TEST(BoxRedraw, ATitleFilledForAnotherTerminalStillCloses) {
  const std::string title = "हिन्दी ❤️ 👨‍👩‍👧";  // kitty 3 + 1 + 2 + 1 + 6, tmux 5 + 1 + 1 + 1 + 2
  const std::string part = "─ " + title + " ";
  // In kitty's count the part is 2 + 13 + 1 = 16 wide, so 36 columns of fill are added and the top
  // is 54, like the bottom. In tmux the title counts 10, which makes the same top 1 + 13 + 36 + 1
  // = 51, three short of its bottom; the redraw has to close that gap.
  const std::string top = M + "╭" + part + rep("─", 52 - lib::display_width(part, lib::TerminalWidths::Kitty)) + "╮";
  const std::string text = lines({sp(10) + top, sp(10) + "OS: Debian", sp(10) + M + "╰" + rep("─", 52) + "╯"});
  for (auto widths : {lib::TerminalWidths::Tmux, lib::TerminalWidths::Cells, lib::TerminalWidths::Kitty})
    for (std::size_t width : {std::size_t{0}, std::size_t{50}, std::size_t{120}}) {
      SCOPED_TRACE(fmt::format("{} {}", lib::terminal_widths_name(widths), width));
      RedrawOptions options;
      options.widths = widths;
      const std::string out = strip_ansi_escapes(redraw_boxes(text, false, width > 0, width, options));
      std::vector<std::size_t> ends;
      for (std::size_t start = 0, nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        ends.push_back(text_display_width(out.substr(start, nl - start), widths));
      ASSERT_EQ(ends.size(), 3u);
      EXPECT_EQ(ends[0], ends[2]);
      EXPECT_EQ(ends[1], ends[2]);
      if (width > 0) EXPECT_LE(ends[0], width);
    }
}

TEST(BoxRedraw, BorderHelpers) {
  // Fill goes first, then the title. Taking 5 from these 14 columns uses up the two ─ and takes 3
  // more by cutting the title to "Hardw…", which leaves 1 + 1 + 6 + 1 = 9. Junctions are kept, and
  // a column beyond the end of the text changes nothing.
  EXPECT_EQ(shorten_border("╭─ Hardware ─╮", 0, 5, "╮", "─"), "╭ Hardw…╮");
  EXPECT_EQ(shorten_border(CYAN + "╭─ Hardware ─╮" + R, 0, 2, "╮", "─"), CYAN + "╭ Hardware ╮" + R);
  EXPECT_EQ(shorten_border("┌──┬────┐", 0, 4, "┐", "─"), "┌┬──┐");
  EXPECT_EQ(shorten_border("ab", 5, 1, "╮", "─"), "ab");
  // The extra fill is split around the junction: of 5, 2 go before the ┬ and 3 after it. Adding 0,
  // or finding no corner, returns the text as it was, and a junction left of the given column is
  // not used.
  EXPECT_EQ(widen_border("┌───┬───┐", 0, 5, "┐", "─", std::nullopt), "┌─────┬──────┐");
  EXPECT_EQ(widen_border("┌───┐", 0, 0, "┐", "─", std::nullopt), "┌───┐");
  EXPECT_EQ(widen_border("no corner", 0, 3, "┐", "─", std::nullopt), "no corner");
  EXPECT_EQ(widen_border("┬ ┌───┐", 2, 2, "┐", "─", std::nullopt), "┬ ┌─────┐");
  EXPECT_EQ(truncate_to_width("abcdef", 6), "abcdef");
  EXPECT_EQ(truncate_to_width("abcdef", 0), "");
  EXPECT_EQ(truncate_to_width("abcdef", 1), "…");
  // The ellipsis takes one of the 5 columns, and spaces left at the cut are dropped, so the result
  // is 3 wide and the width is an upper limit. The same holds two lines down: a two-column
  // character no longer fits beside "a" and the ellipsis in 3 columns and is dropped whole.
  EXPECT_EQ(truncate_to_width("ab  cdef", 5), "ab…");
  EXPECT_EQ(truncate_to_width("\x1b[31mabcdef", 4), "\x1b[31mabc…" + R);
  EXPECT_EQ(truncate_to_width("a\u4e2d\u6587", 3), "a…");

  // The offset counts bytes, escapes included: 5 + 2 + 4 + 5 + 1 = 17 to get past c. The reset
  // drops the red, so the style in force there is green alone. In the next line the target falls
  // inside a two-column character, which is passed whole, so the walk ends at 3, not 2.
  EXPECT_EQ(walk_to_column("\x1b[31mab\x1b[0m\x1b[32mcd", 3), (ColumnWalk{17, 3, "\x1b[32m"}));
  EXPECT_EQ(walk_to_column("a\u4e2d", 2), (ColumnWalk{4, 3, ""}));
  EXPECT_EQ(walk_to_column("ab", 5), (ColumnWalk{2, 2, ""}));
  EXPECT_EQ(walk_to_column("\x1b[0;1mab", 1).sgr, "\x1b[0;1m");

  auto top = parse_box_top("logo  \x1b[1m\x1b[31m╭─ T ─╮\x1b[m");
  ASSERT_TRUE(top);
  EXPECT_EQ(top->column, 6u);
  EXPECT_EQ(top->width, 7u);
  EXPECT_EQ(top->sgr, "\x1b[1m\x1b[31m");
  EXPECT_FALSE(parse_box_top("logo \x1b[31m"));
  EXPECT_FALSE(parse_box_top("╭─╮"));
}

// Whole outputs of the fastfetch stand-in for every frame style, redrawn in each setting.
TEST(BoxRedraw, FrameStyleGoldens) {
  test::TempHome home;
  const auto frames = test::source_dir() / "tests/adapters/fastfetch/frames";
  // Any value counts, even an empty one. The golden files are then rewritten just before they are
  // compared, so the comparison passes and the change has to be judged from the files themselves.
  const bool update = std::getenv("ZW_UPDATE_GOLDEN") != nullptr;
  std::vector<std::filesystem::path> configs;
  for (const auto& e : std::filesystem::directory_iterator(frames))
    if (e.path().extension() == ".jsonc") configs.push_back(e.path());
  std::sort(configs.begin(), configs.end());
  // Makes a configuration that is added or lost show up here; the loop alone would just cover more
  // or fewer files.
  ASSERT_EQ(configs.size(), 19u);
  for (const auto& config : configs) {
    SCOPED_TRACE(config.filename().string());
    const std::string command = (test::fakes_bin() / "fastfetch").string() + " --config '" + config.string() +
                                "' --pipe false";
    std::string input;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) input.append(buf, n);
    ASSERT_EQ(::pclose(pipe), 0);

    struct Variant {
      const char* name;
      bool tty, known;
      std::size_t width;
    };
    // With the info column at 31, a width of 40 leaves 9 columns, less than the floor of 16, so
    // the boxes there run past the terminal's edge.
    const Variant variants[] = {{"no width, pipe", false, false, 0},  {"120 columns, pipe", false, true, 120},
                                {"60 columns, pipe", false, true, 60}, {"40 columns (floor), pipe", false, true, 40},
                                {"120 columns, terminal", true, true, 120}};
    std::string all = "=== input\n" + input + "\n";
    for (const auto& v : variants) {
      const std::string out = redraw_boxes(input, v.tty, v.known, v.width);
      all += std::string("=== ") + v.name + "\n" + out + "\n";
      // The logo left of the info column stays byte for byte.
      std::vector<std::string> in_lines, out_lines;
      // Keeps the text after the last LF as a line of its own, even an empty one, so a final
      // newline added or lost by the redraw shows up in the line count.
      auto split = [](const std::string& s) {
        std::vector<std::string> ls;
        std::size_t start = 0;
        for (std::size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
          ls.push_back(s.substr(start, nl - start));
        ls.push_back(s.substr(start));
        return ls;
      };
      in_lines = split(input);
      out_lines = split(out);
      // The redraw must neither add nor drop lines; the loop below reads both lists by one index.
      ASSERT_EQ(in_lines.size(), out_lines.size());
      const std::size_t column = config.filename() == "junction_logo.jsonc" ? 21 : 31;
      for (std::size_t i = 0; i < in_lines.size(); ++i) {
        auto walk = walk_to_column(in_lines[i], column);
        EXPECT_EQ(out_lines[i].substr(0, walk.offset), in_lines[i].substr(0, walk.offset)) << v.name << " line " << i;
        // Lines with nothing right of the logo belong to no box.
        if (strip_ansi_escapes(in_lines[i].substr(walk.offset)).find_first_not_of(' ') == std::string::npos) {
          EXPECT_EQ(out_lines[i], in_lines[i]) << v.name << " line " << i;
        }
      }
    }
    auto golden = frames / "golden" / (config.stem().string() + ".txt");
    if (update) {
      std::filesystem::create_directories(golden.parent_path());
      std::ofstream(golden, std::ios::binary) << all;
    }
    EXPECT_EQ(all, test::read_file(golden));
  }
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
