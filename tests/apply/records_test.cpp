// The refusal listing, the animation error texts and the detected-adapter filter.
#include "apply/records.hpp"

#include <gtest/gtest.h>

#include "adapters/registry/registry.hpp"
#include "helpers.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::apply {
namespace {
using namespace testing;
namespace dv = design::validation;

TEST(IssueListing, QuotesEscapesAndDropsWarnings) {
  // The warning sits between two errors, so dropping it must not leave a stray separator.
  const dv::Issues issues = {
      {"font.family", "say \"hi\" \\ then\nnext", dv::IssueSeverity::Error, std::nullopt},
      {"padding", "only a warning", dv::IssueSeverity::Warning, std::nullopt},
      {"x", "tab\there\r\x01", dv::IssueSeverity::Error, "E1"},
  };
  EXPECT_EQ(issue_listing(issues),
            "[ValidationIssue { field: \"font.family\", message: \"say \\\"hi\\\" \\\\ then\\nnext\", severity: Error, "
            "code: None }, ValidationIssue { field: \"x\", message: \"tab\\there\\r\\u{1}\", severity: Error, code: "
            "Some(\"E1\") }]");
  EXPECT_EQ(issue_listing({}), "[]");
}

TEST(AnimationErrorText, BothLanguages) {
  struct Case {
    animation::AnimationError error;
    const char* english;
    const char* german;
  };
  // The length 9050 is shown in seconds with one decimal: 9.05 becomes 9.1. The German text keeps
  // the decimal point.
  const Case cases[] = {
      {animation::NothingToAnimate{}, "there is nothing to animate", "es gibt nichts zu animieren"},
      {animation::TooLarge{120, 70}, "the logo is too large for an animation (120 × 70; at most 100 × 60)",
       "das Logo ist zu groß für eine Animation (120 × 70; höchstens 100 × 60)"},
      {animation::TooManyFrames{200}, "the animation has 200 frames (at most 160)",
       "die Animation hat 200 Bilder (höchstens 160)"},
      {animation::TooLong{9050}, "the animation would take 9.1 s (at most 8 s)",
       "die Animation würde 9.1 s dauern (höchstens 8 s)"},
      {animation::InvalidParameters{"speed"}, "invalid animation parameters: speed", "ungültige Animationswerte: speed"},
  };
  for (const auto& c : cases) {
    {
      // The block ends the English setting before the German one begins.
      Language en(true);
      EXPECT_EQ(describe_animation_error(c.error), c.english);
    }
    Language de(false);
    EXPECT_EQ(describe_animation_error(c.error), c.german);
  }
  // The note's component is filled in by the function; the caller supplies just the message.
  EXPECT_EQ(animation_note("m"), (ComponentNote{"animation", "m", true}));
}

// Letters outside ASCII must match exactly, so "Ä" does not cover "ä", and a mere prefix such as
// "kitt" is no match.
TEST(ScopeMembership, AsciiCaseFoldingOnly) {
  const Scope scope = std::vector<std::string>{"KITTY", "Ä"};
  EXPECT_TRUE(scope_has(scope, "kitty"));
  EXPECT_FALSE(scope_has(scope, "ä"));
  EXPECT_FALSE(scope_has(scope, "kitt"));
  // An absent scope contains no name; it does not stand for all of them.
  EXPECT_FALSE(scope_has(std::nullopt, "kitty"));
}

}  // namespace
}  // namespace zarnwick::apply
