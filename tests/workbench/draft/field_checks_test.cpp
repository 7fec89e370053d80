// The shared checks of names, fonts, cursor shapes and prompt blocks.
#include "workbench/draft/field_checks.hpp"

#include <gtest/gtest.h>

#include "lib/lang_guard.hpp"

namespace zarnwick::workbench::draft {
namespace {

using design::model::CursorShape;
using design::model::PaletteRole;

// Joins n copies of unit, so n counts units and not bytes: repeat("é", 80) is 80 characters but
// 160 bytes in UTF-8. An n of 0 gives the empty string.
std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

// Folds both outcomes of a check into one string, so a single EXPECT_EQ demands the refusal and
// compares its text. A value that was accepted by mistake shows up as "<accepted>" instead of
// error() being read from a result that has none.
template <class T>
std::string refusal(const Checked<T>& r) {
  return r ? std::string("<accepted>") : r.error();
}

TEST(ValidateShortText, TrimsWhiteSpaceAndCountsCharacters) {
  zarnwick::test::LanguageScope lang(true);
  struct Case {
    std::string text;
    // The refusal expected below is written out with 80, so the cases share that maximum. A
    // refused case with another one would need its own message.
    std::size_t max;
    std::optional<std::string> result;  // nothing: refused
  };
  // 80 letters fit and 81 do not. Blank text trims to nothing and falls under the minimum of 1,
  // while the tab sits inside the text, where trimming does not reach it.
  const Case cases[] = {
      {"  Mein Design  ", 80, "Mein Design"},
      {"    ", 80, std::nullopt},
      {"", 80, std::nullopt},
      {repeat("a", 80), 80, repeat("a", 80)},
      {repeat("a", 81), 80, std::nullopt},
      {repeat("é", 80), 80, repeat("é", 80)},  // characters, not bytes
      {"Mein\tDesign", 80, std::nullopt},
      {"Mein\u0085Design", 80, std::nullopt},  // C1 control
      {"\u00a0\u3000Name\u2003", 80, "Name"},  // no-break and ideographic spaces are White_Space
      {"\u200bName", 80, "\u200bName"},        // zero-width space is not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = validate_short_text(c.text, c.max, "Name");
    if (c.result)
      EXPECT_EQ(r, *c.result);
    else
      EXPECT_EQ(refusal(r), "Invalid Name (1 to 80 characters, no control characters)");
  }
}

TEST(ValidateShortText, LabelIsInsertedAsGivenInBothLanguages) {
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    // 65 characters are one too many for 64. The German label stands unchanged in the English
    // sentence, and the bound in the message follows the argument: 64 here, 80 in the test above.
    EXPECT_EQ(refusal(validate_short_text(repeat("x", 65), 64, "Zeitpunkt")),
              english ? "Invalid Zeitpunkt (1 to 64 characters, no control characters)"
                      : "Ungültiger Zeitpunkt (1 bis 64 Zeichen, keine Steuerzeichen)");
  }
}

TEST(ValidateFontAndCursor, ChecksInOrderFamilySizeShape) {
  struct Case {
    std::optional<std::string> family;
    std::optional<float> size;
    std::optional<std::string> shape;
    // The english text decides which way a case goes, so a refused case must fill it in even if
    // just the German wording matters.
    std::string english, german;  // empty: accepted
  };
  // NaN compares false with both bounds, so a check written as "below 8 or above 72" would let it
  // pass. Its case below demands a refusal.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Some cases carry several faults to pin the order. "Fira, Code" with 7.99 and "Block" is
  // refused for the family; with a valid family the same size and shape are refused for the size;
  // the shape is named once the size is 8.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, "", ""},
      {repeat("é", 200), 72.0f, "underline", "", ""},
      {repeat("é", 201), std::nullopt, std::nullopt, "Invalid font name '" + repeat("é", 201) + "'",
       "Ungültiger Schriftname „" + repeat("é", 201) + "“"},
      {" Fira, Code ", 7.99f, "Block", "Invalid font name 'Fira, Code'",
       "Ungültiger Schriftname „Fira, Code“"},
      {"   ", std::nullopt, std::nullopt, "Invalid font name ''", "Ungültiger Schriftname „“"},
      {"Fira\nCode", std::nullopt, std::nullopt, "Invalid font name 'Fira\nCode'",
       "Ungültiger Schriftname „Fira\nCode“"},
      {"Fira Code", 7.99f, "Block", "Invalid font size 7.99 (allowed 8–72)",
       "Ungültige Schriftgröße 7.99 (erlaubt 8–72)"},
      {std::nullopt, 72.5f, std::nullopt, "Invalid font size 72.5 (allowed 8–72)",
       "Ungültige Schriftgröße 72.5 (erlaubt 8–72)"},
      {std::nullopt, nan, std::nullopt, "Invalid font size nan (allowed 8–72)",
       "Ungültige Schriftgröße nan (erlaubt 8–72)"},
      {std::nullopt, 8.0f, "Block", "Invalid cursor shape 'Block' (block, beam or underline)",
       "Ungültige Cursor-Form „Block“ (block, beam oder underline)"},
      {std::nullopt, std::nullopt, " beam", "Invalid cursor shape ' beam' (block, beam or underline)",
       "Ungültige Cursor-Form „ beam“ (block, beam oder underline)"},
  };
  for (const Case& c : cases)
    for (bool english : {true, false}) {
      SCOPED_TRACE(c.english);
      zarnwick::test::LanguageScope lang(english);
      auto r = validate_font_and_cursor(c.family, c.size, c.shape);
      if (c.english.empty())
        EXPECT_TRUE(r) << r.error();
      else
        EXPECT_EQ(refusal(r), english ? c.english : c.german);
    }
  EXPECT_EQ(validate_font_and_cursor("\u00a0JetBrains Mono ", 12.0f, "beam"),
            (FontAndCursor{"JetBrains Mono", CursorShape::Beam}));
  // A size alone yields the default result: it is checked but does not come back in FontAndCursor.
  EXPECT_EQ(validate_font_and_cursor(std::nullopt, 12.0f, std::nullopt), FontAndCursor{});
}

TEST(ValidatePromptBlocks, ModulesInOrderOrTheFirstFault) {
  struct Case {
    std::vector<std::string> ids;
    std::vector<std::string> modules;
    std::string english, german;
  };
  // The ids are the page's short names and the results are module names, so "dir" becomes
  // "directory" while "directory" itself is refused as an id. Case matters too: "User" is unknown.
  const Case cases[] = {
      {{"dir", "user"}, {"directory", "username"}, "", ""},
      {{"user", "git", "user"}, {}, "Prompt block 'user' appears twice", "Prompt-Segment „user“ ist doppelt"},
      {{"user", "directory"},
       {},
       "Unknown prompt block 'directory'",
       "Unbekanntes Prompt-Segment „directory“"},
      {{"User"}, {}, "Unknown prompt block 'User'", "Unbekanntes Prompt-Segment „User“"},
      {{}, {}, "Give at least one prompt block", "Mindestens ein Prompt-Segment angeben"},
  };
  for (const Case& c : cases)
    for (bool english : {true, false}) {
      zarnwick::test::LanguageScope lang(english);
      auto r = validate_prompt_blocks(c.ids);
      if (c.english.empty())
        EXPECT_EQ(r, c.modules);
      else
        EXPECT_EQ(refusal(r), english ? c.english : c.german);
    }
}

TEST(RemoveAccentRole, OnlyTheAccentGoes) {
  design::model::RoleMap roles{{PaletteRole::Accent, {1, 2, 3}}, {PaletteRole::Background, {4, 5, 6}}};
  remove_accent_role(roles);
  EXPECT_EQ(roles, (design::model::RoleMap{{PaletteRole::Background, {4, 5, 6}}}));
  // Removing a role that is no longer there must be harmless and leave the background in place.
  remove_accent_role(roles);
  EXPECT_EQ(roles.size(), 1u);
}

}  // namespace
}  // namespace zarnwick::workbench::draft
