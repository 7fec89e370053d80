// Text procedures on Terminator's config: merging, the border key, collecting and restoring the
// managed keys, the bare-skeleton test and reading the settings back.
#include <gtest/gtest.h>

#include "adapters/terminator/config_format.hpp"
#include "adapters/terminator/terminator.hpp"
#include "support.hpp"

namespace zarnwick::adapters::terminator {
namespace {

using testing::data_file;
using testing::dracula_request;
using testing::rgb;

// The entries are written in the order of this list. A managed key that is not in it gets removed
// from the default profile by the merge.
const ProfileEntries kFontOnly = {{"font", "F 9"}, {"use_system_font", "False"}};

// The way there and back without a file: `std::nullopt` as existing text yields the complete new
// listing. Restoring with no recorded keys then takes out every managed key, and applying no
// border value takes out the border line. What remains must count as a bare skeleton, since
// turning off deletes the file on that answer.
TEST(TerminatorMerge, NewFileIsTheListingAndLeavesABareSkeletonWhenTakenOut) {
  const auto text = terminator_set_borderless(
      terminator_merge_profile(std::nullopt, terminator_profile_entries(dracula_request())), true);
  EXPECT_EQ(text, data_file("golden/new_config"));

  const auto rest = terminator_apply_borderless(terminator_restore_profile_keys(text, {}), std::nullopt);
  EXPECT_TRUE(terminator_is_bare_skeleton(rest)) << rest;
}

// The user's file and the expected result are both kept as data files, so an unwanted change to
// any other section shows up as a difference in the text.
TEST(TerminatorMerge, KeepsProfilesKeybindingsLayoutsAndPlugins) {
  const auto merged = terminator_set_borderless(
      terminator_merge_profile(data_file("fixtures/config"), terminator_profile_entries(dracula_request())), true);
  EXPECT_EQ(merged, data_file("golden/merged_config"));
}

// A managed line already in the default profile is replaced where it stands, and missing keys are
// added at the end of the profile, before the next header of any level. Without a default profile
// one is put directly under the profiles header, ahead of the others. Without a profiles section
// one is appended after an empty line, which is why even an empty file begins with a line break.
TEST(TerminatorMerge, EdgeCases) {
  struct Case {
    const char* name;
    std::string existing;
    ProfileEntries entries;
    std::string expected;
  };
  // Headers and keys are matched in any letter case. The header keeps its spelling, while a
  // replaced key is written in lower case with four spaces, so "  Font = Old 8" becomes "    font
  // = F 9". Duplicates are all replaced and not reduced to one. A [[default]] under the layouts
  // has the same name but is not the profile, so its font stays.
  const std::vector<Case> cases = {
      {"empty file gets a profiles section after an empty line", "", kFontOnly,
       "\n[profiles]\n  [[default]]\n    font = F 9\n    use_system_font = False\n"},
      {"no profiles section, no final line break", "[global_config]", {{"font", "F 9"}},
       "[global_config]\n\n[profiles]\n  [[default]]\n    font = F 9\n"},
      {"headers in other letter case, capital key replaced in lower case",
       "[Profiles]\n  [[DEFAULT]]\n  Font = Old 8\n    scrollback_lines = 10\n", {{"font", "F 9"}},
       "[Profiles]\n  [[DEFAULT]]\n    font = F 9\n    scrollback_lines = 10\n"},
      {"capital key dropped when the apply writes no font", "[profiles]\n  [[default]]\n    Font = Old 8\n", {},
       "[profiles]\n  [[default]]\n"},
      {"third-level header ends the default profile",
       "[profiles]\n  [[default]]\n    a = 1\n    [[[x]]]\n    b = 2\n", {{"font", "F 9"}},
       "[profiles]\n  [[default]]\n    a = 1\n    font = F 9\n    [[[x]]]\n    b = 2\n"},
      {"profiles without a default profile", "[profiles]\n  [[work]]\n    font = W 9\n", {{"font", "F 9"}},
       "[profiles]\n  [[default]]\n    font = F 9\n  [[work]]\n    font = W 9\n"},
      {"unset managed keys leave the default profile, other profiles untouched",
       "[profiles]\n  [[default]]\n    palette = x\n    background_color = \"#000000\"\n  [[work]]\n    palette = y\n",
       {{"font", "F 9"}}, "[profiles]\n  [[default]]\n    font = F 9\n  [[work]]\n    palette = y\n"},
      {"a key standing twice is replaced twice", "[profiles]\n  [[default]]\n    font = a\n    font = b\n",
       {{"font", "F 9"}}, "[profiles]\n  [[default]]\n    font = F 9\n    font = F 9\n"},
      {"default of the layouts section is not the profile", "[layouts]\n  [[default]]\n    font = keep\n",
       {{"font", "F 9"}}, "[layouts]\n  [[default]]\n    font = keep\n\n[profiles]\n  [[default]]\n    font = F 9\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminator_merge_profile(c.existing, c.entries), c.expected) << c.name;
}

// Two ways to write the same key. Setting puts the value in and leaves the text alone when there
// is none; applying brings the text to the given state, where no value means that the line has to
// go.
TEST(TerminatorBorder, SetApplyAndRead) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<bool> value;
    std::string expected;
  };
  // The first border line is rewritten and later ones are dropped, in whatever letter case they
  // stand. A missing line goes to the end of the global section, and a missing section to the top
  // of the text. Writing also closes an unfinished last line, as the fourth case shows.
  const std::vector<Case> set_cases = {
      {"first line rewritten, second dropped",
       "[global_config]\n  borderless = True\n  x = 1\n  Borderless = False\n[profiles]\n", false,
       "[global_config]\n  borderless = False\n  x = 1\n[profiles]\n"},
      {"no global section", "[profiles]\n", true, "[global_config]\n  borderless = True\n[profiles]\n"},
      {"added at the end of the global section", "[global_config]\n  a = 1\n[keybindings]\n", true,
       "[global_config]\n  a = 1\n  borderless = True\n[keybindings]\n"},
      {"global section last, no final line break", "[x]\n[global_config]\n  a = 1", true,
       "[x]\n[global_config]\n  a = 1\n  borderless = True\n"},
      {"no value leaves the text", "[global_config]\r\n  a = 1", std::nullopt, "[global_config]\r\n  a = 1"},
  };
  for (const auto& c : set_cases) EXPECT_EQ(terminator_set_borderless(c.text, c.value), c.expected) << c.name;

  // When the text already has the wanted state it must come back byte for byte, even without a
  // final line break; otherwise turning off would plan a change where there is none. A text with
  // CRLF keeps it through both setting and removal.
  const std::vector<Case> apply_cases = {
      {"already in that state: unchanged bytes", "[global_config]\r\n  borderless = False", false,
       "[global_config]\r\n  borderless = False"},
      {"both absent: unchanged", "[profiles]", std::nullopt, "[profiles]"},
      {"removal keeps CRLF", "[global_config]\r\n  borderless = 'True'\r\n  a = 1\r\n", std::nullopt,
       "[global_config]\r\n  a = 1\r\n"},
      {"setting a CRLF text stays CRLF", "[global_config]\r\n  borderless = True\r\n", false,
       "[global_config]\r\n  borderless = False\r\n"},
  };
  for (const auto& c : apply_cases) EXPECT_EQ(terminator_apply_borderless(c.text, c.value), c.expected) << c.name;

  // The last readable value counts, in any letter case and with either kind of quotes: "FALSE"
  // beats the True before it.
  EXPECT_EQ(terminator_read_borderless("[global_config]\n  borderless = True\n  borderless = \"FALSE\"\n"), false);
  // "yes" is not taken as a value, so the earlier 'True' stands.
  EXPECT_EQ(terminator_read_borderless("[global_config]\n  borderless = 'True'\n  borderless = yes\n"), true);
  // A sub-section header ends the global section, and the line below it no longer belongs there.
  EXPECT_EQ(terminator_read_borderless("[global_config]\n  [[sub]]\n  borderless = True\n"), std::nullopt);
  EXPECT_EQ(terminator_read_borderless("[profiles]\n  borderless = True\n"), std::nullopt);
}

// Both procedures are stricter than the merge: only [profiles] and [[default]] in exactly this
// spelling are recognised, and keys only in lower case.
TEST(TerminatorRestore, CollectAndRestoreUseExactHeaders) {
  EXPECT_TRUE(terminator_collect_profile_keys("[Profiles]\n  [[default]]\n    font = A\n").empty());
  // "Font = B" is skipped for its capital letter. The [[[deep]]] header does not end the profile
  // here, unlike in the merge and the settings reader, so cursor_blink is still collected. The
  // fonts of the work profile and of the layouts are not.
  const auto keys = terminator_collect_profile_keys(
      "[profiles]\n  [[default]]\n    font = A\n    Font = B\n    palette = \"x\"\n    [[[deep]]]\n"
      "    cursor_blink = True\n  [[work]]\n    font = W\n[layouts]\n  [[default]]\n    font = L\n");
  EXPECT_EQ(keys, (std::map<std::string, std::string>{{"cursor_blink", "True"}, {"font", "A"}, {"palette", "\"x\""}}));

  struct Case {
    const char* name;
    std::string text;
    std::map<std::string, std::string> keys;
    std::string expected;
  };
  // A recorded value goes into the existing line and keeps its indentation, six spaces in the
  // first case. Managed keys without a record are dropped, and recorded ones without a line are
  // added with four spaces before the next header. "Font = X" stays, as a key with a capital is
  // not taken for a managed one.
  const std::vector<Case> cases = {
      {"recorded value into the line's own indentation, other managed keys dropped",
       "[profiles]\n  [[default]]\n      font = JetBrains Mono 10.5\n    use_system_font = False\n    Font = X\n",
       {{"font", "Sans 9"}}, "[profiles]\n  [[default]]\n      font = Sans 9\n    Font = X\n"},
      {"missing keys flushed in byte order before the next header", "[profiles]\n  [[default]]\n    x = 1\n[layouts]\n",
       {{"palette", "p"}, {"font", "f"}}, "[profiles]\n  [[default]]\n    x = 1\n    font = f\n    palette = p\n[layouts]\n"},
      {"other spellings of the headers are left alone", "[Profiles]\n  [[DEFAULT]]\n    font = A\n", {},
       "[Profiles]\n  [[DEFAULT]]\n    font = A\n"},
      {"one CRLF makes the whole text CRLF", "[profiles]\r\n  [[default]]\n    font = A\n", {},
       "[profiles]\r\n  [[default]]\r\n"},
      {"empty text", "", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(terminator_restore_profile_keys(c.text, c.keys), c.expected) << c.name;
}

// Decides whether anything of the user's is left. Headers, comments and blank lines do not count
// as content, and neither do the lines of the default layout with window0 and child1. The last
// case shows that this layout has to be complete: window0 without its child is no longer bare, and
// neither is a file with a single key binding.
TEST(TerminatorSkeleton, BareTexts) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"[a]\n# comment\n\n  [[b]]\n", true},
      {"[global_config]\n[keybindings]\n[profiles]\n  [[default]]\n[layouts]\n  [[default]]\n    [[[window0]]]\n"
       "      type = Window\n      parent = \"\"\n    [[[child1]]]\n      type = Terminal\n      parent = window0\n"
       "[plugins]\n",
       true},
      {"[global_config]\n[keybindings]\n  new_tab = <Ctrl>t\n[profiles]\n  [[default]]\n", false},
      {"[profiles]\n  [[default]]\n[layouts]\n  [[default]]\n    [[[window0]]]\n      type = Window\n", false},
  };
  for (const auto& [text, bare] : cases) EXPECT_EQ(terminator_is_bare_skeleton(text), bare) << text;
}

TEST(TerminatorRead, SettingsOfTheDefaultProfile) {
  // Exactly sixteen colours. The palette case below adds a seventeenth to it, which the reader has
  // to ignore.
  const std::string palette16 =
      "#21222c:#ff5555:#50fa7b:#f1fa8c:#bd93f9:#ff79c6:#8be9fd:#f8f8f2:#6272a4:#ff6e6e:#69ff94:#ffffa5:#d6acff:#ff92df:"
      "#a4ffff:#ffffff";
  // What an apply writes reads back as the request (colours double-quoted).
  auto written = terminator_parse_settings(data_file("golden/merged_config"));
  auto expected = dracula_request();
  // The config holds no name for the colours, so the reader gives a fixed one and "Dracula" cannot
  // come back.
  expected.colors->name = "Terminator Profile";
  EXPECT_EQ(written, expected);

  struct Case {
    const char* name;
    std::string body;  // lines of [[default]]
    std::function<void(const TerminalApplyRequest&)> check;
  };
  // The last word of a font value is the size if it is a number: "Fira Code 10.5" gives "Fira
  // Code" and 10.5, while "Fira Code Retina" stays whole and leaves the size unset. Keys are read
  // in order and later ones win, so "Solid" after a darkness of 0.5 gives an opacity of 1.0. A
  // later colour that cannot be read also counts and clears the earlier one, other than with the
  // border key, where an unreadable value is passed over.
  const std::vector<Case> cases = {
      {"font without a size", "font = Fira Code Retina",
       [](const auto& r) {
         EXPECT_EQ(r.font_family, "Fira Code Retina");
         EXPECT_FALSE(r.font_size);
       }},
      {"font with a fractional size, key in capitals", "FONT = \"Fira Code 10.5\"",
       [](const auto& r) {
         EXPECT_EQ(r.font_family, "Fira Code");
         EXPECT_EQ(r.font_size, 10.5f);
       }},
      {"seventeen palette colours: the first sixteen", "palette = " + palette16 + ":#000000",
       [](const auto& r) { EXPECT_EQ(r.colors->ansi[15], rgb(0xffffff)); }},
      {"fifteen colours: default palette beside the foreground read", "foreground_color = '#010203'\npalette = #000000:#111111",
       [](const auto& r) {
         // Guards the accesses below. Inside the lambda it only leaves this check, and the loop
         // goes on with the next case.
         ASSERT_TRUE(r.colors);
         EXPECT_EQ(r.colors->foreground, rgb(0x010203));
         // The palette given has too few colours and is dropped as a whole: its second entry was
         // #111111, but the default red is read.
         EXPECT_EQ(r.colors->ansi[1], rgb(0xcc0000));
         EXPECT_EQ(r.colors->background, rgb(0x1e1e2e));
       }},
      {"a later unreadable colour unsets it", "background_color = \"#123456\"\nbackground_color = nope",
       [](const auto& r) { EXPECT_FALSE(r.colors); }},
      {"solid after a darkness wins", "background_darkness = 0.5\nbackground_type = Solid",
       [](const auto& r) { EXPECT_EQ(r.background_opacity, 1.0f); }},
      {"darkness clamped", "background_darkness = 1.7", [](const auto& r) { EXPECT_EQ(r.background_opacity, 1.0f); }},
      {"cursor and blink", "cursor_shape = IBeam\ncursor_blink = TRUE",
       [](const auto& r) {
         EXPECT_EQ(r.cursor_shape, "beam");
         EXPECT_EQ(r.cursor_blink, true);
       }},
      {"third-level header ends the profile", "[[[x]]]\nfont = Late 9", [](const auto& r) { EXPECT_FALSE(r.font_family); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The body sits under headers in other letter case, which the reader must accept. The work
    // profile behind it has a font of its own, which must not reach cases that expect none.
    c.check(terminator_parse_settings("[global_config]\n[Profiles]\n  [[DEFAULT]]\n" + c.body + "\n[[work]]\nfont = W 1\n"));
  }
}

}  // namespace
}  // namespace zarnwick::adapters::terminator
