/*
 * Covers how validation issues are built, how their language is chosen and how they are turned
 * into text. The language comes from a flag shared by the whole process, so tests that set it hold
 * a `LanguageGuard`. The two text forms, a debug list and plain lines, both leave out warnings.
 */
#include "design/validation/issue.hpp"

#include <gtest/gtest.h>

#include "design/validation/findings.hpp"
#include "design/validation/sections.hpp"

namespace zarnwick::design::validation {
namespace {

// `push_issue` and `push_issue_at` get both texts and keep the one for the current language. The
// formatted builders and `push_warning` get a single finished text.
TEST(ValidationIssue, BuildersSetPathMessageAndSeverity) {
  // Must be created before the flag is changed, since it saves the current value and puts it back
  // at the end of the test.
  test::LanguageGuard guard;
  lib::ui_language_english.store(true);
  Issues issues;
  push_issue(issues, "font.size", "de", "en");
  push_issue_formatted(issues, "id", "formatted");
  push_issue_at(issues, "prompt.modules[3]", "de", "en at");
  push_issue_at_formatted(issues, "a[0].b", "both");
  push_warning(issues, "overrides.padding", "large");
  const Issues expected = {
      {"font.size", "en", IssueSeverity::Error, std::nullopt},
      {"id", "formatted", IssueSeverity::Error, std::nullopt},
      {"prompt.modules[3]", "en at", IssueSeverity::Error, std::nullopt},
      {"a[0].b", "both", IssueSeverity::Error, std::nullopt},
      {"overrides.padding", "large", IssueSeverity::Warning, std::nullopt},
  };
  EXPECT_EQ(issues, expected);
  EXPECT_TRUE(has_errors(issues));
  // The last expected entry is the warning, and alone it does not count as an error.
  EXPECT_FALSE(has_errors({expected.back()}));
}

// The text is picked when the check runs and not when it is shown. `german` is read after the
// switch to English and still holds the German sentence, so a language change needs a new
// validation run.
TEST(ValidationIssue, MessageLanguageIsFixedWhenTheFindingIsMade) {
  test::LanguageGuard guard;
  model::TransparencyModel bad{2.0f, std::nullopt};
  lib::ui_language_english.store(false);
  const Issues german = validate_transparency(bad);
  lib::ui_language_english.store(true);
  const Issues english = validate_transparency(bad);
  ASSERT_EQ(german.size(), 1u);
  ASSERT_EQ(english.size(), 1u);
  EXPECT_EQ(german[0].message, "Die Deckkraft muss eine Zahl zwischen 0,0 und 1,0 sein");
  EXPECT_EQ(english[0].message, "Opacity must be a valid number between 0.0 and 1.0");
}

TEST(ValidationIssue, DebugListOfErrors) {
  // The middle entry is a warning and must be missing from the list. The third has no path but a
  // code, which covers `None` and `Some` for both members.
  Issues issues = {
      {"font.size", "Font size must be a valid number between 1 and 100 pt", IssueSeverity::Error, std::nullopt},
      {"overrides.padding", "skipped", IssueSeverity::Warning, std::nullopt},
      {std::nullopt, "", IssueSeverity::Error, "code"},
  };
  // Escapes, a NUL, a control, a no-break space, a combining accent, a zero-width space, umlauts.
  issues[2].message = std::string("tab\there \"q\" back\\slash\nnul") + '\0' + "x\x1b\r \xc2\xa0 e\xcc\x81 \xe2\x80\x8b ÄÖ";
  EXPECT_EQ(errors_debug_list(issues),
            "[ValidationIssue { field: Some(\"font.size\"), message: \"Font size must be a valid number between 1 and "
            "100 pt\", severity: Error, code: None }, "
            "ValidationIssue { field: None, message: \"tab\\there \\\"q\\\" back\\\\slash\\nnul\\0x\\u{1b}\\r \\u{a0} "
            "e\\u{301} \\u{200b} ÄÖ\", severity: Error, code: Some(\"code\") }]");
  // Printing a single issue does not filter, so the warning shows up here.
  EXPECT_EQ(debug_text(issues[1]),
            "ValidationIssue { field: Some(\"overrides.padding\"), message: \"skipped\", severity: Warning, code: None }");
  EXPECT_EQ(errors_debug_list({}), "[]");
}

TEST(ValidationIssue, LineFormOfTheDesignStore) {
  const Issues issues = {
      {"palette.name", "Palette name cannot be empty", IssueSeverity::Error, std::nullopt},
      {"overrides.padding", "Unusually large padding (501px, 10px)", IssueSeverity::Warning, std::nullopt},
      {std::nullopt, "no path", IssueSeverity::Error, std::nullopt},
  };
  // An issue without a path is listed as `unknown`. Lines are joined by a line break, with none
  // after the last.
  EXPECT_EQ(errors_lines(issues), "palette.name: Palette name cannot be empty\nunknown: no path");
  // The error puts the design id in front of the same lines, so the skipped warning is missing
  // here as well.
  const lib::AppError e = design_validation_error("my-design", issues);
  EXPECT_EQ(e.kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_EQ(e.text(), "Design 'my-design' failed validation:\npalette.name: Palette name cannot be empty\nunknown: no path");
}

}  // namespace
}  // namespace zarnwick::design::validation
