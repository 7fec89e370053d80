/*
 * Draws group rows (frames, headings, connectors) into small modules arrays and compares them with
 * exact texts, then hands them to the recogniser and the layout reader to see that the same kinds,
 * titles and colours come back. Most tests build a layout, let the writer change a parsed document
 * and flatten the result to strings. Files come into it twice: a golden text of the drawn rows,
 * which an environment variable rewrites, and one frame fixture per framed style, whose rows are
 * taken out and drawn again.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapters/fastfetch/frames_read.hpp"
#include "adapters/fastfetch/generate_rows.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/unicode.hpp"
#include <fmt/format.h>
#include "support/temp_home.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

using design::sysinfo::FetchLayout;
using design::sysinfo::GroupBoxStyle;
using design::sysinfo::kGroupBoxStyleCount;

// Repeats a whole UTF-8 string, so n counts characters where s is one character: rep("─", 52) is
// 52 characters but 156 bytes.
std::string rep(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The cast relies on the styles being numbered from 0 without gaps up to kGroupBoxStyleCount - 1;
// the loops over all styles depend on it.
GroupBoxStyle style_at(std::size_t i) { return static_cast<GroupBoxStyle>(i); }

// The modules array of `modules_json` after the group rows were written.
jsonc::Document with_rows(std::string_view modules_json, const FetchLayout& layout) {
  auto doc = jsonc::parse("{\"modules\": " + std::string(modules_json) + "}\n");
  // A fatal gtest assertion needs a function returning void, so this one only reports.
  // modules_json must therefore be a valid array, as the document is read right after.
  EXPECT_TRUE(doc.has_value());
  write_group_rows(*doc->root()->get("modules"), layout);
  return std::move(*doc);
}

// Each element: a module's name, or a row's format text (without the mark of the rows written
// here: that every one of them carries it is a test of its own).
std::vector<std::string> elements(const jsonc::Document& doc) {
  std::vector<std::string> out;
  const jsonc::Node& array = *doc.root()->get("modules");
  for (std::size_t i = 0; i < array.size(); ++i) {
    const jsonc::Node& e = *array.element(i);
    if (e.is_object()) {
      // An object without a format is shown as its JSON text, and a format that is no string as
      // "?", so an unexpected entry still turns up in a failed comparison.
      const std::string format = e.get("format") ? e.get("format")->string_value().value_or("?") : e.text();
      out.push_back(std::string(strip_generated_row_mark(format).value_or(format)));
    } else {
      out.push_back(e.string_value().value_or(e.text()));
    }
  }
  return out;
}

// Titles and colours go to the groups by position, the first to the first group. Lists shorter
// than the number of groups are allowed and leave the later groups without one.
FetchLayout layout_of(GroupBoxStyle style, std::vector<std::string> titles = {}, std::vector<std::string> colors = {}) {
  FetchLayout layout;
  layout.group_box = style;
  layout.group_titles = std::move(titles);
  layout.group_colors = std::move(colors);
  return layout;
}

// 32 characters without spaces, two of them outside ASCII; a title of length L is its first L.
const std::u32string kTitleChars = U"HardwareÜbersichtNetzwerkSystem1";
// Cuts in UTF-32 so that n counts characters, not bytes: length 9 gives "HardwareÜ", which is 10
// bytes long. Lengths above 32 would give no longer title.
std::string title_of_length(std::size_t n) { return chars_to_string(std::u32string_view(kTitleChars).substr(0, n)); }

TEST(GroupRows, TheCasesOfTheirShapes) {
  {
    SCOPED_TRACE("square, one titled group");
    auto doc = with_rows(R"(["cpu", "memory"])", layout_of(GroupBoxStyle::Square, {"System"}));
    // The fill makes up what the title leaves of 54 characters: "┌─ System " takes 10, the bar 43
    // and the corner 1.
    EXPECT_EQ(elements(doc), (std::vector<std::string>{"┌─ System " + rep("─", 43) + "┐", "cpu", "memory",
                                                        "└" + rep("─", 52) + "┘"}));
  }
  {
    SCOPED_TRACE("connected, two untitled groups");
    auto doc = with_rows(R"(["cpu", "break", "memory"])", layout_of(GroupBoxStyle::Connected));
    // In a connected style the break gives way to three rows: a bottom with a join, the connector
    // and a top with a join. Both joins have 27 characters before them, a corner and 26 bars,
    // which matches the 27 spaces before the connector.
    EXPECT_EQ(elements(doc), (std::vector<std::string>{
                                 "┌" + rep("─", 52) + "┐", "cpu", "└" + rep("─", 26) + "┬" + rep("─", 25) + "┘",
                                 std::string(27, ' ') + "│", "┌" + rep("─", 26) + "┴" + rep("─", 25) + "┐", "memory",
                                 "└" + rep("─", 52) + "┘"}));
  }
  {
    SCOPED_TRACE("style none: a heading for the second group only");
    auto doc = with_rows(R"(["cpu", "break", "memory"])", layout_of(GroupBoxStyle::None, {"", "Hardware"}, {"", "blue"}));
    // An untitled group gets no heading and the break stays. The first {#} closes the colour; the
    // pair after it belongs to each written heading and lets the recogniser tell it from a heading
    // typed by the user.
    EXPECT_EQ(elements(doc), (std::vector<std::string>{"cpu", "break", "{#blue}── Hardware ──{#}{#}{#}", "memory"}));
  }
  {
    SCOPED_TRACE("blank group colour falls back to the first key colour");
    auto doc = with_rows(R"(["os", {"type": "cpu", "keyColor": 7}, {"type": "cpu", "keyColor": "green"}])",
                         layout_of(GroupBoxStyle::Rounded, {}, {"  "}));
    // A colour of blanks counts as none. The search for a key colour passes over os, which has
    // none, and over the number 7, and takes "green" from the third entry; with no key colour at
    // all, as below, the row has no colour codes.
    EXPECT_EQ(elements(doc).front(), "{#green}╭" + rep("─", 52) + "╮{#}");
    auto plain = with_rows(R"(["os"])", layout_of(GroupBoxStyle::Rounded, {}, {"  "}));
    EXPECT_EQ(elements(plain).front(), "╭" + rep("─", 52) + "╮");
  }
  {
    SCOPED_TRACE("corners_rounded with title A");
    auto doc = with_rows(R"(["os"])", layout_of(GroupBoxStyle::CornersRounded, {" A "}));
    // The title is trimmed first, and this style fills with spaces: "╭ A " is 4 characters, then
    // 49 spaces and the corner make 54.
    EXPECT_EQ(elements(doc).front(), "╭ A " + std::string(49, ' ') + "╮");
  }
  {
    SCOPED_TRACE("top_bottom with a title of 60 characters");
    const std::string title(60, 'T');
    auto doc = with_rows(R"(["os"])", layout_of(GroupBoxStyle::TopBottom, {title}));
    // A title that does not fit is kept whole and the line grows instead: 3 characters before it,
    // 60 of title and 4 after it make 67.
    EXPECT_EQ(elements(doc).front(), "── " + title + " ───");
  }
  {
    SCOPED_TRACE("three breaks make one boundary; titles beyond the groups are ignored");
    auto doc = with_rows(R"(["os", "break", "break", "Break", "cpu"])",
                         layout_of(GroupBoxStyle::Square, {"", "B", "C", "D"}));
    // Styles that are not connected keep every break of the run, in its own spelling. The run
    // still separates just two groups, so "B" goes to cpu, while "C" and "D" find no group.
    EXPECT_EQ(elements(doc), (std::vector<std::string>{"┌" + rep("─", 52) + "┐", "os", "└" + rep("─", 52) + "┘",
                                                        "break", "break", "Break", "┌─ B " + rep("─", 48) + "┐",
                                                        "cpu", "└" + rep("─", 52) + "┘"}));
    auto none = with_rows(R"(["os", "break", "break", "cpu", "break"])", layout_of(GroupBoxStyle::None, {"A"}));
    EXPECT_EQ(elements(none), (std::vector<std::string>{"── A ──{#}{#}", "os", "break", "break", "cpu", "break"}));
  }
  {
    SCOPED_TRACE("an empty array gets no rows");
    EXPECT_EQ(elements(with_rows("[]", layout_of(GroupBoxStyle::Double, {"A"}))), std::vector<std::string>{});
    EXPECT_EQ(elements(with_rows("[]", layout_of(GroupBoxStyle::None, {"A"}))), std::vector<std::string>{});
  }
  {
    SCOPED_TRACE("a plain heading equal to the title is not doubled");
    auto doc = with_rows(R"(["break", {"type": "custom", "format": "{#red}── Net ──{#}"}, "localip",
                             {"type": "custom", "format": "── Net ──"}])",
                         layout_of(GroupBoxStyle::None, {"Net"}));
    // The leading break opens no empty group, so "Net" belongs to localip. The user's red heading
    // there has the same title and gives way to the written one, its colour notwithstanding; the
    // equal heading after localip is not at a group start and stays.
    EXPECT_EQ(elements(doc), (std::vector<std::string>{"break", "── Net ──{#}{#}", "localip", "── Net ──"}));
  }
}

TEST(GroupRows, ColourCodesAndHeadings) {
  using Split = std::pair<std::optional<std::string>, std::string>;
  // A bare {#} is a reset and names no colour, so the text comes back whole. The same goes for a
  // code that is not closed, as in "{#blue" below.
  EXPECT_EQ(split_color_codes("{#}abc"), (Split{std::nullopt, "{#}abc"}));
  EXPECT_EQ(split_color_codes("{#blue}abc{#}"), (Split{"blue", "abc"}));
  EXPECT_EQ(split_color_codes("{#blue}abc"), (Split{"blue", "abc"}));
  EXPECT_EQ(split_color_codes("{#blue"), (Split{std::nullopt, "{#blue"}));
  EXPECT_EQ(split_color_codes("{#1}{#}"), (Split{"1", ""}));
  EXPECT_EQ(split_color_codes("{"), (Split{std::nullopt, "{"}));
  EXPECT_EQ(parse_title_row("── A ──"), "A");
  // Exactly one space on each side belongs to the heading's shape; further spaces are part of the
  // title. Nothing between the two spaces, as in the next case, is no title.
  EXPECT_EQ(parse_title_row("──  A  ──"), " A ");
  EXPECT_EQ(parse_title_row("──  ──"), std::nullopt);
  EXPECT_EQ(parse_title_row("── A ─"), std::nullopt);
  EXPECT_EQ(wrap_in_color(std::string(" red "), "x"), "{#red}x{#}");
  EXPECT_EQ(wrap_in_color(std::string(" "), "x"), "x");
  EXPECT_EQ(wrap_in_color(std::nullopt, "x"), "x");
}

// Every style, titled and not, joined and not, with and without a colour: the rows as written.
TEST(GroupRows, GoldenRowsOfEveryStyle) {
  std::string all;
  // Lengths 22 and 23 lie on either side of the point where a title starts to push the join of a
  // connected top: 22 + 3 is still below 26, 23 + 3 is not.
  for (std::size_t s = 0; s < kGroupBoxStyleCount; ++s)
    for (std::size_t length : {0, 1, 22, 23, 32})
      for (const char* colour : {"", "blue"}) {
        const std::string title = title_of_length(length);
        auto doc = with_rows(R"(["cpu", "break", "memory"])",
                             layout_of(style_at(s), {title, title}, {colour, colour}));
        all += fmt::format("=== {} title {} colour '{}'\n", frame_style_name(style_at(s)), length, colour);
        for (const auto& e : elements(doc)) all += e + "\n";
      }
  const auto golden = test::source_dir() / "tests/adapters/fastfetch/rows/golden_rows.txt";
  // The variable counts as set whatever its value. The temporary stream is closed at the end of
  // its statement, so the comparison below reads the new text and passes; a run with the variable
  // set therefore checks nothing here.
  if (std::getenv("ZW_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << all;
  }
  EXPECT_EQ(all, test::read_file(golden));
}

// The recognition checks rows by drawing over plain values, the writer draws into the file, and
// a writer that knows its breaks hands them on: all three draw the same rows.
TEST(GroupRows, PlainValuesAndKnownBreaksDrawWhatTheFileGets) {
  // The arrays cover what the drawing depends on: breaks in several spellings and as objects,
  // breaks at the start and end, headings equal to a title, entries without a type, key colours
  // and no entries at all.
  const std::vector<std::string_view> arrays = {
      R"(["cpu", "break", "memory"])",
      R"([{"type": "os", "keyColor": "red"}, "kernel", "Break", {"type": "BREAK"}, "gpu", "break"])",
      R"([{"type": "custom", "format": "── Hardware ──"}, "cpu", "break", {"type": "custom", "format": "{#blue}── Net ──{#}"}, "localip"])",
      R"([{"key": "no type"}, "cpu", {"type": "break", "keyColor": "green"}, {"type": "disk", "keyColor": "#00ff00"}])",
      R"(["break", "break", "cpu"])",
      R"([])",
  };
  for (std::size_t s = 0; s < kGroupBoxStyleCount; ++s)
    for (std::string_view modules : arrays) {
      SCOPED_TRACE(fmt::format("{} {}", frame_style_name(style_at(s)), modules));
      const FetchLayout layout = layout_of(style_at(s), {"Hardware", "Net", "Übersicht"}, {"", "38;5;75", "39"});
      const jsonc::Document in_file = with_rows(modules, layout);
      const jsonc::Json drawn = in_file.root()->get("modules")->to_json();

      const jsonc::Json values = jsonc::parse_value(modules).value().value();
      std::vector<jsonc::Json> plain(values.begin(), values.end());
      write_group_rows(plain, layout);
      EXPECT_EQ(jsonc::Json(plain), drawn);

      auto doc = jsonc::parse(modules);
      ASSERT_TRUE(doc.has_value());
      jsonc::Node& array = *doc->root();
      // The flags are taken before anything is drawn, one for each entry in order, because the
      // rows inserted later shift the indexes.
      std::vector<bool> breaks;
      for (std::size_t i = 0; i < array.size(); ++i) breaks.push_back(is_break_entry(*array.element(i)));
      write_group_rows(array, layout, lib::TerminalWidths::Cells, breaks);
      EXPECT_EQ(array.to_json(), drawn);
    }
}

// Lines are 54 characters wide except where a title does not fit, the left styles, and the
// joined lines whose title moves the join.
TEST(GroupRows, WidthsAndTheJoinColumn) {
  using design::validation::char_count;
  for (std::size_t s = 1; s < kGroupBoxStyleCount; ++s) {
    const GroupBoxStyle style = style_at(s);
    // The left styles draw no right edge, so they have no fixed width to check.
    if (style == GroupBoxStyle::LeftRounded || style == GroupBoxStyle::LeftHeavy) continue;
    for (std::size_t length = 0; length <= 32; ++length) {
      SCOPED_TRACE(fmt::format("{} {}", frame_style_name(style), length));
      const std::string title = title_of_length(length);
      EXPECT_EQ(char_count(frame_top_line(style, title, false)), 54u);
      EXPECT_EQ(char_count(frame_bottom_line(style, true)), 54u);
      if (!is_connected_style(style)) continue;
      const std::string line = frame_top_line(style, title, true);
      EXPECT_EQ(char_count(line), 54u);
      // Decoded to code points because a find in the UTF-8 string would give a byte offset: 27
      // characters of frame come to 81 bytes.
      std::u32string chars;
      for (std::size_t pos = 0; pos < line.size();) chars += *lib::decode_utf8_at(line, pos);
      const std::size_t join = chars.find_first_of(U"┴╩┻");
      // The join stays above the connector until the title part reaches 26 characters.
      if (length + 3 < 26) EXPECT_EQ(join, 27u);
      else EXPECT_GT(join, 27u);
    }
  }
}

// Every row written here starts with the mark by which the wrapper and the module writer know
// it; the user's rows around them are left without one.
TEST(GroupRows, EveryWrittenRowCarriesTheMark) {
  for (std::size_t s = 0; s < kGroupBoxStyleCount; ++s) {
    SCOPED_TRACE(frame_style_name(style_at(s)));
    auto doc = with_rows(R"(["cpu", "break", {"type": "custom", "format": "mine"}, "memory", "break", "os"])",
                         layout_of(style_at(s), {"A", "", "C"}, {"blue"}));
    const jsonc::Node& array = *doc.root()->get("modules");
    std::size_t marked = 0;
    for (std::size_t i = 0; i < array.size(); ++i) {
      const auto format = jsonc_as_string(array.element(i)->get("format"));
      if (!format) continue;
      if (*format == "mine") continue;
      EXPECT_TRUE(strip_generated_row_mark(*format).has_value()) << *format;
      ++marked;
    }
    // Keeps the loop from passing without having seen a row. Style None draws the fewest here, two
    // headings for "A" and "C", as the middle group has no title.
    EXPECT_GT(marked, 0u);
    // A colour code at the start is not the mark; otherwise the user's coloured rows would be
    // taken for written ones.
    EXPECT_FALSE(strip_generated_row_mark("{#blue}mine"));
  }
}

// Titles of wide characters and emoji fill by display columns, so the line is 54 columns wide as
// the terminal draws it and the join keeps column 27; lines filled by characters before stay
// recognised.
TEST(GroupRows, WideTitlesFillByDisplayColumns) {
  // Chosen so that characters and columns differ: wide CJK characters, a wide emoji, an emoji
  // sequence held together by a zero width joiner, and a flag made of two code points.
  const std::vector<std::string> titles = {"\u7cfb\u7edf", "\u26a1 Strom", "\U0001f468\u200d\U0001f4bb Arbeit",
                                           "\U0001f1e9\U0001f1ea \u7cfb\u7edf\u4fe1\u606f"};
  for (std::size_t s = 1; s < kGroupBoxStyleCount; ++s) {
    const GroupBoxStyle style = style_at(s);
    if (style == GroupBoxStyle::LeftRounded || style == GroupBoxStyle::LeftHeavy) continue;
    for (const auto& title : titles) {
      SCOPED_TRACE(fmt::format("{} {}", frame_style_name(style), title));
      // Each terminal's own configuration is filled by that terminal's columns.
      for (auto widths : {lib::TerminalWidths::Cells, lib::TerminalWidths::Tmux, lib::TerminalWidths::Kitty,
                          lib::TerminalWidths::Konsole, lib::TerminalWidths::Ghostty}) {
        SCOPED_TRACE(lib::terminal_widths_name(widths));
        const std::string line = frame_top_line(style, title, false, widths);
        EXPECT_EQ(lib::display_width(line, widths), 54u);
        // The recogniser is not told the terminal, so it has to accept the line whichever width
        // rules filled it.
        EXPECT_EQ(classify_generated_row(line, false), GeneratedRowKind::frame_line);
        if (!is_connected_style(style)) continue;
        const std::string joined = frame_top_line(style, title, true, widths);
        EXPECT_EQ(lib::display_width(joined, widths), 54u);
        const std::size_t at = joined.find(std::string(frame_chars_of(style).up_join));
        ASSERT_NE(at, std::string::npos);
        // The text before the join must be as wide as the connector's 27 spaces, or the vertical
        // line would miss the join on screen. The offset is in bytes, but it falls on the start of
        // a character, so the cut is clean.
        EXPECT_EQ(lib::display_width(joined.substr(0, at), widths), 27u);
      }
    }
  }
  // A rounded top filled by characters: 54 characters, 56 columns.
  const std::string old = "\u256d\u2500 \u7cfb\u7edf " + rep("\u2500", 47) + "\u256e";
  EXPECT_EQ(classify_generated_row(old, false), GeneratedRowKind::frame_line);
  // The same for a style that fills with spaces: 5 characters, 48 spaces and the corner are 54
  // characters, but 56 columns.
  const std::string old_corner = "\u256d \u7cfb\u7edf " + rep(" ", 48) + "\u256e";
  EXPECT_EQ(classify_generated_row(old_corner, false), GeneratedRowKind::frame_line);
}

// The entry before decides whether a heading stands at a group start; a null pointer for the first
// entry means the start of the list. The answer holds only for the array as it stands, so
// inserting or erasing a neighbour can change it.
GeneratedRowKind kind_of_row(const jsonc::Node& array, std::size_t i) {
  return classify_generated_entry(*array.element(i), i > 0 ? array.element(i - 1) : nullptr);
}

// Writer and recogniser together: every row written for every style, title length and colour is
// recognised as its kind, and the layout reads back as what was written.
TEST(GroupRows, EveryWrittenRowIsRecognised) {
  // The last colour has blanks around it, which the writer trims; it has to read back as
  // "38;5;75".
  const std::vector<std::string> colours = {"", "blue", "#ff8800", " 38;5;75 "};
  for (std::size_t s = 0; s < kGroupBoxStyleCount; ++s) {
    const GroupBoxStyle style = style_at(s);
    for (std::size_t length = 0; length <= 32; ++length)
      for (const auto& colour : colours) {
        SCOPED_TRACE(fmt::format("{} title {} colour '{}'", frame_style_name(style), length, colour));
        const std::string title = title_of_length(length);
        // The middle group is joined above and below; the last group has its own title.
        const std::vector<std::string> titles = {title, title, "Z"};
        const std::vector<std::string> group_colours = {colour, colour, ""};
        // The user's row comes right after a break, the place where a heading would stand, and
        // must still not be taken for a written one.
        auto doc = with_rows(R"(["cpu", "break", {"type": "custom", "format": "mine"}, "memory", "break", "os"])",
                             layout_of(style, titles, group_colours));
        const jsonc::Node& array = *doc.root()->get("modules");
        std::size_t rows = 0;
        for (std::size_t i = 0; i < array.size(); ++i) {
          const auto format = array.element(i)->is_object() ? jsonc_as_string(array.element(i)->get("format"))
                                                             : std::nullopt;
          const GeneratedRowKind kind = kind_of_row(array, i);
          if (!format || *format == "mine") {
            EXPECT_EQ(kind, GeneratedRowKind::not_generated) << i;
            continue;
          }
          ++rows;
          GeneratedRowKind expected = GeneratedRowKind::frame_line;
          if (style == GroupBoxStyle::None) expected = GeneratedRowKind::title_line;
          else if (split_color_codes(*format).second == frame_connector_line(style))
            expected = GeneratedRowKind::connector_line;
          EXPECT_EQ(kind, expected) << *format;
        }
        // Style None draws a heading for titled groups only: with length 0 that leaves just the
        // "Z" of the last group.
        const std::size_t titled = length > 0 ? 3 : 1;
        // Three groups have a top and a bottom each, which makes 6; a connected style adds a
        // connector for each of the two breaks, which makes 8.
        EXPECT_EQ(rows, style == GroupBoxStyle::None ? titled : is_connected_style(style) ? 8u : 6u);

        const FramedLayout read = read_framed_layout(doc.print(), true);
        std::vector<std::string> want_colours;
        for (const auto& c : group_colours) want_colours.emplace_back(lib::trim_unicode(c));
        if (style == GroupBoxStyle::None) {
          EXPECT_EQ(read.style, "none");
          // With empty titles the first two groups have no heading that could hold their colour,
          // so no colour reads back even where one was set.
          if (length == 0) {
            EXPECT_EQ(read.titles, (std::vector<std::string>{"", "", "Z"}));
            EXPECT_EQ(read.colours, std::nullopt);
          } else {
            EXPECT_EQ(read.titles, titles);
            EXPECT_EQ(read.colours, colour.empty() ? std::nullopt : std::optional(want_colours));
          }
          continue;
        }
        EXPECT_EQ(read.style, frame_style_name(style));
        EXPECT_EQ(parse_frame_style_name(*read.style), style);
        EXPECT_EQ(read.titles, (std::vector<std::string>{title, title, "Z"}));
        // Once a group has a colour the list covers all groups, with an empty string for the last
        // one; when none has, there is no list.
        EXPECT_EQ(read.colours, colour.empty() ? std::nullopt : std::optional(want_colours));
      }
  }
}

TEST(GroupRows, RecognitionOfOlderAndForeignShapes) {
  struct Row {
    std::string format;
    bool at_start;
    GeneratedRowKind kind;
  };
  using K = GeneratedRowKind;
  // Two widths count for untitled bars, 42 and 54 characters, and their connectors stand after 21
  // and 27 spaces; nearby sizes such as 47, 53 or 26 spaces are refused. A heading is accepted by
  // its closing {#}{#} anywhere, or at a group start by a hex colour; a plain one, or one in a
  // named colour, stays the user's.
  const std::vector<Row> rows = {
      {"┌" + rep("─", 40) + "┐", false, K::frame_line},
      {"┌" + rep("─", 45) + "┐", false, K::not_generated},
      {"┌" + rep("─", 51) + "┘", false, K::not_generated},
      {"┌" + rep("─", 30) + "x" + rep("─", 21) + "┐", false, K::not_generated},
      {"└" + rep("─", 50) + " ─┘", false, K::not_generated},
      {std::string(21, ' ') + "┃", false, K::connector_line},
      {std::string(26, ' ') + "┃", false, K::not_generated},
      {"{#red}" + std::string(27, ' ') + "║{#}", false, K::connector_line},
      {"── Net ──", true, K::not_generated},
      {"{##ff0000}── Net ──", true, K::title_line},
      {"{##ff0000}── Net ──", false, K::not_generated},
      {"{#blue}── Net ──", true, K::not_generated},
      {"── Net ──{#}{#}", false, K::title_line},
      {"──  ──{#}{#}", true, K::not_generated},
      {"╭─", false, K::frame_line},
      {"╭─ Title ╮", false, K::not_generated},
      {rep("─", 53), false, K::not_generated},
      {"── T " + rep("─", 49), false, K::frame_line},
      {"hello", true, K::not_generated},
      {"", true, K::not_generated},
  };
  for (const auto& r : rows) EXPECT_EQ(classify_generated_row(r.format, r.at_start), r.kind) << r.format;

  // Only bare custom objects are rows; the group start follows a break of any spelling.
  auto doc = jsonc::parse(R"([{"type": "custom", "format": "{##ff0000}── Net ──"},
    {"type": "Custom", "format": "╭─"}, {"type": "custom", "format": "╭─", "key": "x"},
    {"type": "BREAK"}, {"type": "custom", "format": "{##ff0000}── Net ──"},
    "cpu", {"type": "custom", "format": "{##ff0000}── Net ──"}])");
  ASSERT_TRUE(doc.has_value());
  const jsonc::Node& a = *doc->root();
  // The type must be exactly "custom" in lower case, unlike a break, and a key makes the entry the
  // user's. The same heading counts at the list's start and after BREAK, but not after cpu.
  const std::vector<K> kinds = {K::title_line,    K::not_generated, K::not_generated, K::not_generated,
                                K::title_line,    K::not_generated, K::not_generated};
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(kind_of_row(a, i), kinds[i]) << i;

  EXPECT_TRUE(is_corners_double_row("╔═ A ═╗"));
  EXPECT_FALSE(is_corners_double_row("╔═══╗"));
  EXPECT_EQ(parse_frame_style_name("shadow_3d"), GroupBoxStyle::Shadow3d);
  // Names must match exactly, underscore and lower case included. "none" is a valid name with a
  // result of its own, not the same as a name that is unknown.
  EXPECT_EQ(parse_frame_style_name("shadow3d"), std::nullopt);
  EXPECT_EQ(parse_frame_style_name("Square"), std::nullopt);
  EXPECT_EQ(parse_frame_style_name("none"), GroupBoxStyle::None);
}

TEST(GroupRows, ReadingFramedLayouts) {
  auto written = [](GroupBoxStyle style, std::vector<std::string> titles) {
    return with_rows(R"(["cpu", "break", "memory"])", layout_of(style, std::move(titles))).print();
  };
  EXPECT_EQ(read_framed_layout(written(GroupBoxStyle::ConnectedRounded, {"A", "B"}), false),
            (FramedLayout{"connected_rounded", std::vector<std::string>{"A", "B"}, std::nullopt}));
  // Headings alone do not settle the style: with false it stays unset, and with true, as below, it
  // reads as "none". Titles and colours are read either way.
  EXPECT_EQ(read_framed_layout(written(GroupBoxStyle::None, {"", "B"}), false),
            (FramedLayout{std::nullopt, std::vector<std::string>{"", "B"}, std::nullopt}));
  EXPECT_EQ(read_framed_layout(written(GroupBoxStyle::None, {"", "B"}), true).style, "none");
  EXPECT_EQ(read_framed_layout(written(GroupBoxStyle::Shadow3d, {}), false).style, "shadow_3d");
  // Without any titled group there is no titles list at all; one titled group is enough for a full
  // list, as {"", "B"} above shows.
  EXPECT_EQ(read_framed_layout(written(GroupBoxStyle::Square, {}), false),
            (FramedLayout{"square", std::nullopt, std::nullopt}));
  // Text that does not parse, has no modules array or has no entries in it gives an empty layout
  // and no error.
  for (std::string_view bad : {"", "[]", "{\"modules\": 3}", "{", "{\"modules\": []}"})
    EXPECT_EQ(read_framed_layout(bad, false), FramedLayout{}) << bad;
  // Comments and trailing commas are fine. A frame the user drew without a colour is in the
  // terminal's own colour, not the key colour a design's frame follows.
  EXPECT_EQ(read_framed_layout("{ // c\n \"modules\": [{\"type\": \"custom\", \"format\": \"╭─ X\"}, \"os\", "
                               "{\"type\": \"custom\", \"format\": \"╰─\"},],}",
                               false),
            (FramedLayout{"left_rounded", std::vector<std::string>{"X"}, std::vector<std::string>{"39"}}));
  EXPECT_EQ(read_framed_layout(R"({"modules": [{"type": "custom", "format": "{##89b4fa}╭─ X{#}"}, "os",
                                  {"type": "custom", "format": "{##89b4fa}╰─{#}"}]})",
                               false),
            (FramedLayout{"left_rounded", std::vector<std::string>{"X"}, std::vector<std::string>{"#89b4fa"}}));
}

// The frame fixtures of the box-redrawing goldens hold exactly the rows this writer draws.
TEST(GroupRows, TheRedrawingFixturesAreTheWritersRows) {
  const auto frames = test::source_dir() / "tests/adapters/fastfetch/frames";
  for (std::size_t s = 1; s < kGroupBoxStyleCount; ++s) {
    const GroupBoxStyle style = style_at(s);
    const std::string name(design::model::EnumNames<GroupBoxStyle>::names[s]);
    SCOPED_TRACE(name);
    const std::string fixture = test::read_file(frames / (name + ".jsonc"));
    auto doc = jsonc::parse(fixture);
    ASSERT_TRUE(doc.has_value());
    jsonc::Node& array = *doc->root()->get("modules");
    // Goes from the back because the kind of an entry depends on the one before it, which is then
    // still in place, and because erasing does not move the indexes still to come.
    for (std::size_t i = array.size(); i-- > 0;)
      if (kind_of_row(array, i) != GeneratedRowKind::not_generated) array.erase(i);
    // These titles and colours have to stay the ones the fixtures were drawn with. The second
    // title has 40 characters, enough to move the join in the connected styles.
    FetchLayout layout = layout_of(style, {"Hardware", "Software and a title that is rather long", ""},
                                   {"red", "38;5;75", ""});
    // A connected style puts its connector in place of the break, so taking the rows out leaves no
    // group boundary; without the breaks put back, the writer would draw one single group.
    if (is_connected_style(style)) {
      // The connectors stood where the breaks were.
      auto plain = jsonc::parse(fixture);
      jsonc::Node& original = *plain->root()->get("modules");
      // Position in the stripped array, counting the entries passed and the breaks put in. For
      // top, a, bottom, connector, top, b, bottom it is 1 after a, the break goes in at 1, and b
      // follows at 2.
      std::size_t at = 0;
      for (std::size_t i = 0; i < original.size(); ++i) {
        const GeneratedRowKind kind = kind_of_row(original, i);
        if (kind == GeneratedRowKind::connector_line) array.insert(at++, jsonc::Json("break"));
        else if (kind == GeneratedRowKind::not_generated) ++at;
      }
    }
    write_group_rows(array, layout);
    // Compared as parsed values, so comments and spacing in the fixture do not matter, but each
    // row's text, mark and order do.
    EXPECT_EQ(jsonc::parse_value(doc->print()).value(), jsonc::parse_value(fixture).value());
  }
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
