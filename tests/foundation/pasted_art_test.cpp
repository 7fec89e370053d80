// Normalising pasted character art, directly and through the page command.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/pasted_art.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::foundation {
namespace {

using Notes = std::vector<PastedArtNote>;
using Lines = std::vector<std::string>;

// The last line gets a line feed too, which leaves one empty line at the end: 45 lines give a
// blank_lines_trimmed note of 1 next to the cut.
std::string repeat_lines(std::size_t n, const std::string& line) {
  std::string out;
  for (std::size_t k = 0; k < n; ++k) out += line + "\n";
  return out;
}

// Repeats a string rather than a char, which an umlaut of two bytes needs.
std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t k = 0; k < n; ++k) out += s;
  return out;
}

struct ArtCase {
  const char* name;
  std::string text;
  Lines lines;
  Notes notes;
};

TEST(NormalizePastedArt, Table) {
  // One detail text, that of replaced_characters, depends on the language, so the table fixes it
  // to English.
  test::LanguageScope english(true);
  // 65,535 characters and a line feed make exactly 65,536 bytes, the largest size accepted.
  const std::string x65536 = std::string(65535, 'x') + "\n";
  // A tab is always four spaces, wherever it stands: "a\tb" becomes a, four spaces, b. The dedent
  // takes the smallest indentation of the lines: with 2, 4 and 3 spaces, two columns go, and the
  // line of spaces becomes empty but stays. Cuts count characters, not bytes, so 80 of 100 umlauts
  // remain.
  const ArtCase cases[] = {
      {"plain art is unchanged", " /\\\n/  \\", {" /\\", "/  \\"}, {}},
      {"CR LF and a lone CR end lines", "a\r\nb\rc", {"a", "b", "c"}, {}},
      {"a tab, then the dedent", "\tX", {"X"}, {{"tabs_expanded", "tab = 4 spaces"}, {"dedented", "4 columns"}}},
      {"tabs have no stops", "a\tb\n\t\tc", {"a    b", "        c"}, {{"tabs_expanded", "tab = 4 spaces"}}},
      {"SGR escapes are counted per ESC", "\x1b[1;31mAB\x1b[0m\n\x1b[32mCD", {"AB", "CD"},
       {{"escapes_removed", "3 control characters"}}},
      {"C1 controls and DEL count as control characters", "A\u0085\x7f" "B", {"AB"},
       {{"escapes_removed", "2 control characters"}}},
      {"emoji and CJK become ?", "a\U0001F600b\n\u6F22", {"a?b", "?"}, {{"replaced_characters", "2 replaced by ?"}}},
      {"two empty lines at the top and one at the bottom", "\n\nX\n", {"X"}, {{"blank_lines_trimmed", "3"}}},
      {"a line of spaces is not empty, and counts its full length", "\n  \n    X\n   Y",
       {"", "  X", " Y"}, {{"blank_lines_trimmed", "1"}, {"dedented", "2 columns"}}},
      {"45 lines are cut to 40", repeat_lines(45, "#"), Lines(40, "#"),
       {{"blank_lines_trimmed", "1"}, {"cut_lines", "45 → 40"}}},
      {"a line of 100 characters", std::string(100, '=') + "\nab", {std::string(80, '='), "ab"},
       {{"cut_columns", "limit 80"}}},
      {"a line of 100 umlauts is cut after 80 characters", repeat("\u00e4", 100), {repeat("\u00e4", 80)},
       {{"cut_columns", "limit 80"}}},
      {"exactly 65,536 bytes are accepted", x65536, Lines{std::string(80, 'x')},
       {{"blank_lines_trimmed", "1"}, {"cut_columns", "limit 80"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto report = normalize_pasted_art(c.text);
    // Stops the whole table at the first refusal, because the lines below dereference the report.
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_EQ(report->lines, c.lines);
    EXPECT_EQ(report->notes, c.notes);
    EXPECT_EQ(report->height, c.lines.size());
  }
}

TEST(NormalizePastedArt, WidthAndHeightAreCharactersAndLines) {
  // Three umlauts are six bytes in UTF-8, so a width counted in bytes would be 6.
  auto report = normalize_pasted_art("\u00e4\u00e4\u00e4\nab");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->width, 3u);
  EXPECT_EQ(report->height, 2u);
}

TEST(NormalizePastedArt, OnlyTheReplacementDetailIsInTheChosenLanguage) {
  // False selects German. The other details must stay the same as in the English table.
  test::LanguageScope german(false);
  auto report = normalize_pasted_art("\t\x1b[31m\u6F22\u6F22");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->notes, (Notes{{"tabs_expanded", "tab = 4 spaces"},
                                  {"escapes_removed", "1 control characters"},
                                  {"replaced_characters", "2 durch ? ersetzt"},
                                  {"dedented", "4 columns"}}));
}

TEST(NormalizePastedArt, NotesFollowTheStepOrder) {
  // Every kind at once: tab, escape, wide character, blank lines, indentation, 41 lines, 81 columns.
  std::string text = "\n\t\x1b[31m\u6F22" + std::string(81, '#') + "\n" + repeat_lines(40, "\t#");
  // The first and last empty lines are trimmed, leaving 41 lines, one too many. The wide character
  // becomes one ?, so the first line is still over 80 characters after its four columns of
  // indentation have gone.
  auto report = normalize_pasted_art(text);
  ASSERT_TRUE(report) << report.error().text();
  std::vector<std::string> kinds;
  for (const auto& n : report->notes) kinds.push_back(n.kind);
  // The order has effects: tabs become spaces before the dedent measures them, and the dedent
  // comes before the cut at 80, so common indentation does not use up columns.
  EXPECT_EQ(kinds, (std::vector<std::string>{"tabs_expanded", "escapes_removed", "replaced_characters",
                                             "blank_lines_trimmed", "dedented", "cut_lines", "cut_columns"}));
}

struct RefusalCase {
  const char* name;
  std::string text;
  const char* english;
  const char* german;
};

TEST(NormalizePastedArt, RefusalsInBothLanguages) {
  // The strings with zero bytes are given a length, since a plain literal would end at the first
  // zero. 65,536 zeros and an x are too large and binary at once, and the size answer wins. Spaces
  // count as line content, so they pass the check for printable art and fail at a later rule.
  const RefusalCase cases[] = {
      {"65,537 bytes", std::string(65537, 'x'), "the pasted text is too large", "der eingefügte Text ist zu groß"},
      {"size is checked before anything else", std::string(65536, '\0') + "x", "the pasted text is too large",
       "der eingefügte Text ist zu groß"},
      {"a zero byte", std::string("ab\0cd", 5), "the pasted text is binary data, not text",
       "der eingefügte Text ist kein Text, sondern Binärdaten"},
      {"only line feeds", "\n\n\n", "there is no printable art in the text", "im Text steht kein druckbares Bild"},
      {"only escapes", "\x1b[31m\x1b[0m", "there is no printable art in the text", "im Text steht kein druckbares Bild"},
      {"only spaces: the design's own rule", "   \n ", "the logo is empty", "das Logo ist leer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool english : {true, false}) {
      // Set before the call, because the message is built in the language chosen at that moment.
      test::LanguageScope lang(english);
      auto report = normalize_pasted_art(c.text);
      ASSERT_FALSE(report);
      EXPECT_EQ(report.error().kind(), lib::AppErrorKind::InvalidInput);
      // The bare message; the command puts "Invalid input: " or its German form in front of it.
      EXPECT_EQ(report.error().text(), english ? c.english : c.german);
    }
  }
}

class ImportAsciiArtCommand : public commands::test::CommandTest {
 protected:
  zarnwick::test::TempHome home_;
};

TEST_F(ImportAsciiArtCommand, RepliesWithTheNormalisedArt) {
  test::LanguageScope english(true);
  // CR LF is one line end, not two: the trimmed lines are the empty one at the top and the one
  // after the last line end, hence the detail 2.
  auto answer = call("import_ascii_art_cmd", {{"text", "\r\n\t/\\\r\n\t\\/\r\n"}});
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  // Compared as text, so the order of the keys and the number types are fixed too, not just the
  // values.
  EXPECT_EQ(answer->value.dump(),
            R"({"lines":["/\\","\\/"],"width":2,"height":2,"notes":[{"kind":"tabs_expanded","detail":"tab = 4 spaces"},)"
            R"({"kind":"blank_lines_trimmed","detail":"2"},{"kind":"dedented","detail":"4 columns"}]})");
}

TEST_F(ImportAsciiArtCommand, RefusalsAreCommandErrorsOfKindInvalidInput) {
  for (bool english : {true, false}) {
    test::LanguageScope lang(english);
    auto answer = call("import_ascii_art_cmd", {{"text", "\n\n"}});
    ASSERT_FALSE(answer->ok);
    // The kind stays the same in both languages, so a caller can branch on it; only the message is
    // translated.
    EXPECT_EQ(answer->value, (commands::Json{{"kind", "invalid_input"},
                                                  {"message", english ? "Invalid input: there is no printable art in the text"
                                                                      : "Ungültige Eingabe: im Text steht kein druckbares Bild"}}));
  }
  // The zero byte must survive the way through the JSON arguments to be refused as binary data.
  // The message is not checked, so no language is chosen here.
  auto binary = call("import_ascii_art_cmd", {{"text", std::string("a\0b", 3)}});
  ASSERT_FALSE(binary->ok);
  EXPECT_EQ(binary->value["kind"], "invalid_input");
}

}  // namespace
}  // namespace zarnwick::foundation
