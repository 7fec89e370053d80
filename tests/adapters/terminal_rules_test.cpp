/*
 * Runs the rules shared by the terminal adapters against fixed inputs: the check of an apply
 * request, the edits to a user's config text and the plans for turning a theme off. The request
 * tests start from a bare request, change it and compare field, severity and message of the
 * findings in order. The file tests work in a temporary home, and the removal plans are compared
 * as saved path states, because planning must leave the disk as it was. Messages exist in German
 * and English, so a test that compares them sets the language first.
 */
#include "adapters/terminal_rules.hpp"

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters {
namespace {

namespace fs = std::filesystem;
using design::validation::IssueSeverity;

// One change to an otherwise valid request, with the single finding it must cause. When `field` is
// empty the request has to pass without any finding, and `severity` and `message` are not looked
// at.
struct RequestCase {
  const char* name;
  std::function<void(TerminalApplyRequest&)> change;
  // field, severity, English message; empty field: no finding
  std::string field;
  IssueSeverity severity;
  std::string message;
};

TEST(TerminalRequestCheck, EachRuleAndItsBoundaries) {
  // The messages are compared word for word, so the language has to be set before the first check
  // runs.
  test::LanguageScope en(true);
  const float inf = std::numeric_limits<float>::infinity();
  // NaN compares false with both bounds, so a rule written as "below 1 or above 100" would let it
  // through. That is why size, opacity and visibility each have a NaN case of their own.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto E = IssueSeverity::Error;
  const auto W = IssueSeverity::Warning;
  const std::string font = "Font family cannot contain control characters, quotes, backslashes or commas";
  const std::string size = "Font size must be a valid number between 1 and 100 pt";
  const std::string height = "Line height must be between 90 and 160 percent";
  const std::string spacing = "Letter spacing must be between -2 and 6 px";
  const std::string opacity = "Opacity must be a valid number between 0.0 and 1.0";
  const std::string shader = "Custom shader cannot contain newlines, null bytes, or path traversal elements ('..')";
  const std::string visibility = "Visibility must be a valid number between 0.0 and 1.0";
  // Most limits are tried on the last accepted value and the first refused one: line height 90 and
  // 89, letter spacing 6 and 7, padding 500 and 501. The path limit counts the leading slash, so
  // "/" plus 4095 letters makes 4096 and passes, while "/" plus 4096 makes 4097 and fails. The NUL
  // shader is built with an explicit length of 3, as a plain literal would end at the NUL and
  // leave just "a". An odd cursor shape or a large padding is a warning, a control character in
  // the shape an error.
  const RequestCase cases[] = {
      {"no optional values", [](auto&) {}, "", E, ""},
      {"blank id", [](auto& r) { r.terminal_id = " \t"; }, "terminal_id", E, "Terminal identifier cannot be empty"},
      {"font with comma", [](auto& r) { r.font_family = "Fira, Mono"; }, "font_family", E, font},
      {"empty font", [](auto& r) { r.font_family = ""; }, "font_family", E, font},
      {"font with C1 control", [](auto& r) { r.font_family = "Fira\u0085"; }, "font_family", E, font},
      {"plain font", [](auto& r) { r.font_family = "JetBrains Mono Ü"; }, "", E, ""},
      {"size 0.5", [](auto& r) { r.font_size = 0.5f; }, "font_size", E, size},
      {"size 100", [](auto& r) { r.font_size = 100.0f; }, "", E, ""},
      {"size 100.5", [](auto& r) { r.font_size = 100.5f; }, "font_size", E, size},
      {"size inf", [=](auto& r) { r.font_size = inf; }, "font_size", E, size},
      {"size nan", [=](auto& r) { r.font_size = nan; }, "font_size", E, size},
      {"height 90", [](auto& r) { r.line_height_percent = 90; }, "", E, ""},
      {"height 160", [](auto& r) { r.line_height_percent = 160; }, "", E, ""},
      {"height 89", [](auto& r) { r.line_height_percent = 89; }, "line_height_percent", E, height},
      {"height 161", [](auto& r) { r.line_height_percent = 161; }, "line_height_percent", E, height},
      {"spacing -2", [](auto& r) { r.letter_spacing_px = -2; }, "", E, ""},
      {"spacing 6", [](auto& r) { r.letter_spacing_px = 6; }, "", E, ""},
      {"spacing -3", [](auto& r) { r.letter_spacing_px = -3; }, "letter_spacing_px", E, spacing},
      {"spacing 7", [](auto& r) { r.letter_spacing_px = 7; }, "letter_spacing_px", E, spacing},
      {"opacity 1", [](auto& r) { r.background_opacity = 1.0f; }, "", E, ""},
      {"opacity -0.1", [](auto& r) { r.background_opacity = -0.1f; }, "background_opacity", E, opacity},
      {"opacity nan", [=](auto& r) { r.background_opacity = nan; }, "background_opacity", E, opacity},
      {"shape Beam", [](auto& r) { r.cursor_shape = "Beam"; }, "", E, ""},
      {"shape bar", [](auto& r) { r.cursor_shape = "Bar"; }, "cursor_shape", W,
       "Unusual cursor shape 'Bar'; expected block, beam, or underline"},
      {"shape empty", [](auto& r) { r.cursor_shape = ""; }, "cursor_shape", W,
       "Unusual cursor shape ''; expected block, beam, or underline"},
      {"shape with newline", [](auto& r) { r.cursor_shape = "block\n"; }, "cursor_shape", E,
       "Cursor shape cannot contain control characters, newlines, or null bytes"},
      {"empty shader", [](auto& r) { r.custom_shaders = ""; }, "", E, ""},
      {"shader traversal", [](auto& r) { r.custom_shaders = "../x.glsl"; }, "custom_shaders", E, shader},
      {"shader NUL", [](auto& r) { r.custom_shaders = std::string("a\0b", 3); }, "custom_shaders", E, shader},
      {"image without path", [](auto& r) { r.background_image.emplace(); }, "", E, ""},
      {"image path blank", [](auto& r) { (r.background_image.emplace()).path = "  "; }, "background_image.path", E,
       "Background image path cannot be empty"},
      {"image path traversal", [](auto& r) { (r.background_image.emplace()).path = "/a/../b.png"; },
       "background_image.path", E, "Background image path cannot contain '..'"},
      {"image path control", [](auto& r) { (r.background_image.emplace()).path = "/a\tb.png"; },
       "background_image.path", E, "Background image path cannot contain control characters"},
      {"image path too long", [](auto& r) { (r.background_image.emplace()).path = "/" + std::string(4096, 'a'); },
       "background_image.path", E, "Background image path is too long (max 4096 characters)"},
      {"image path 4096 characters", [](auto& r) { (r.background_image.emplace()).path = "/" + std::string(4095, 'a'); },
       "", E, ""},
      {"visibility above 1", [](auto& r) { (r.background_image.emplace()).visibility = 1.5f; },
       "background_image.visibility", E, visibility},
      {"visibility nan", [=](auto& r) { (r.background_image.emplace()).visibility = nan; },
       "background_image.visibility", E, visibility},
      {"padding 500x500", [](auto& r) { r.padding = design::model::WindowPadding{500, 500}; }, "", E, ""},
      {"padding 501x0", [](auto& r) { r.padding = design::model::WindowPadding{501, 0}; }, "padding", W,
       "Unusually large window padding (501px, 0px); typically <= 500px"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalApplyRequest r;
    // Set before the change is applied, so that the "blank id" case can overwrite it and the other
    // cases do not collect a finding for a missing id.
    r.terminal_id = "kitty";
    c.change(r);
    const Issues issues = validate_terminal_request(r);
    if (c.field.empty()) {
      // `front()` is evaluated only when the expectation fails, which means there is at least one
      // finding to show.
      EXPECT_TRUE(issues.empty()) << issues.front().message;
      continue;
    }
    // Pins that one bad value gives exactly one finding, and guards the indexing below. Being an
    // ASSERT it ends the whole test, so the cases after a failing one do not run.
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].field, c.field);
    EXPECT_EQ(issues[0].severity, c.severity);
    EXPECT_EQ(issues[0].message, c.message);
  }
}

// Several bad values at once: the check must go on after the first finding and report in a fixed
// order. The id is never set here, which gives the first of the six findings, and the warning on
// the cursor shape stands between errors instead of being sorted behind them.
TEST(TerminalRequestCheck, AllFindingsInOrderAndInGerman) {
  test::LanguageScope de(false);
  TerminalApplyRequest r;
  r.font_size = 0.0f;
  r.cursor_shape = "bar";
  r.background_image.emplace().path = "";
  // Reaches into the image made one line above. A second `emplace()` would replace that image and
  // lose the empty path.
  r.background_image->visibility = -1.0f;
  // Only the second number is above 500, so one side alone is enough for the warning.
  r.padding = design::model::WindowPadding{0, 600};
  const Issues issues = validate_terminal_request(r);
  std::vector<std::string> fields;
  for (const auto& i : issues) fields.push_back(i.field.value_or(""));
  EXPECT_EQ(fields, (std::vector<std::string>{"terminal_id", "font_size", "cursor_shape", "background_image.path",
                                              "background_image.visibility", "padding"}));
  EXPECT_EQ(issues[0].message, "Die Terminal-Kennung darf nicht leer sein");
  EXPECT_EQ(issues[2].message, "Ungewöhnliche Cursor-Form „bar“; erwartet block, beam oder underline");
  EXPECT_EQ(issues[3].message, "Der Pfad zum Hintergrundbild darf nicht leer sein");
  // The German text writes the bounds with a decimal comma, "0,0" and "1,0", where the English one
  // has points.
  EXPECT_EQ(issues[4].message, "Die Sichtbarkeit muss eine Zahl zwischen 0,0 und 1,0 sein");
  EXPECT_EQ(issues[5].message, "Ungewöhnlich großer Innenabstand (0px, 600px); üblich sind höchstens 500px");
}

// Lines are compared without the blanks around them, on both sides: "  include zarnwick.conf " in
// the text matches " include zarnwick.conf" as the line asked for. Every match goes, so "x\nx\n"
// ends as an empty text. A single CRLF turns all endings into CRLF, even when no line matched, and
// a missing final line break stays missing.
TEST(TerminalRules, RemoveLinesEqualTo) {
  const struct {
    const char* text;
    const char* line;
    const char* expected;
  } cases[] = {
      {"a\ninclude zarnwick.conf\nb\n", "include zarnwick.conf", "a\nb\n"},
      {"a\r\n  include zarnwick.conf \r\nb", " include zarnwick.conf", "a\r\nb"},
      {"a\r\nb\nc\n", "missing", "a\r\nb\r\nc\r\n"},  // endings made uniform
      {"x\nx\n", "x", ""},
      {"", "x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(remove_lines_equal_to(c.text, c.line), c.expected) << c.text;
}

TEST(TerminalRules, FileStatesAndModes) {
  test::TempHome home;
  const fs::path file = home.write("a.conf", "x");
  ::chmod(file.c_str(), 0640);
  const fs::path link = home.home() / "link.conf";
  fs::create_symlink(file, link);
  EXPECT_EQ(file_mode_or_default(file), 0640u);
  // The mode asked for through a link is that of the file it points to, not that of the link
  // itself.
  EXPECT_EQ(file_mode_or_default(link), 0640u);
  EXPECT_EQ(file_mode_or_default(home.home() / "missing"), 0644u);

  // A fixed digest, so that the comparison below, which calls `bytes_sha256_hex` for its own
  // expected value, does not merely confirm itself.
  EXPECT_EQ(bytes_sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The record is built from the arguments and not from the disk: the file holds "x" with mode
  // 0640, yet the result carries "hi" and 0600. The content is stored as hex, "h" being 68 and "i"
  // being 69.
  const lib::SavedPath saved = saved_regular_file(file, "hi", 0600);
  EXPECT_EQ(saved, (lib::SavedPath{file, lib::SavedRegular{bytes_sha256_hex("hi"), 0600, "6869"}}));

  EXPECT_EQ(bytes_to_text_or_none(std::string("ü")), "ü");
  // 0xC3 opens a two-byte UTF-8 sequence. Without its second byte the text is invalid and gives no
  // value, just like missing bytes.
  EXPECT_EQ(bytes_to_text_or_none(std::string("\xc3")), std::nullopt);
  EXPECT_EQ(bytes_to_text_or_none(std::nullopt), std::nullopt);
}

TEST(TerminalRules, RemovalSteps) {
  test::TempHome home;
  const fs::path kitty = home.config() / "kitty";
  const fs::path main = home.write(".config/kitty/kitty.conf", "font_size 12\r\ninclude zarnwick.conf\r\n include mirevane.conf\r\n");
  ::chmod(main.c_str(), 0600);
  const fs::path managed = home.write(".config/kitty/zarnwick.conf", "x");
  // The link's target "gone" does not exist. A test for existence that follows links would call
  // this path missing and leave the link behind when the theme is turned off.
  fs::create_symlink(kitty / "gone", kitty / "mirevane.conf");  // a dangling link exists too

  auto hook = plan_hook_removal(main, {"include zarnwick.conf", "include mirevane.conf"});
  ASSERT_TRUE(hook);
  // The plan holds the whole remaining text with the file's own mode 0600 and its CRLF. The second
  // hook was found in spite of its leading blank.
  EXPECT_EQ(*hook, saved_regular_file(main, "font_size 12\r\n", 0600));
  EXPECT_FALSE(plan_hook_removal(main, {"include other.conf"}));
  // Mixed endings: only the hook line goes, the user's own endings stay as they were.
  const fs::path mixed = home.write("mixed.conf", "a\r\ninclude zarnwick.conf\nb\nc");
  // Unlike `remove_lines_equal_to`, which would have turned the remaining endings into CRLF, the
  // hook removal keeps each line's own ending.
  EXPECT_EQ(plan_hook_removal(mixed, {"include zarnwick.conf"}), saved_regular_file(mixed, "a\r\nb\nc", 0644));
  // A hook on the first line of a file with a byte-order mark goes; the mark stays.
  const fs::path bom = home.write("bom.conf", "\xEF\xBB\xBFinclude zarnwick.conf\nfont_size 12\n");
  // The expected text is split into two literals because a hex escape takes every hex digit that
  // follows: the "f" of "font_size" would otherwise become part of \xBF.
  EXPECT_EQ(plan_hook_removal(bom, {"include zarnwick.conf"}), saved_regular_file(bom, "\xEF\xBB\xBF" "font_size 12\n", 0644));
  const fs::path mixed_without_hook = home.write("mixed2.conf", "a\r\nb\n");
  // Without a hook there is no plan at all, so mixed endings alone never cause a rewrite. A
  // missing file gives no plan either.
  EXPECT_FALSE(plan_hook_removal(mixed_without_hook, {"include zarnwick.conf"}));
  EXPECT_FALSE(plan_hook_removal(kitty / "missing.conf", {"include zarnwick.conf"}));
  // Each path that exists is planned as missing, in the order given. "never.conf" was never there
  // and drops out.
  EXPECT_EQ(plan_managed_file_removal({managed, kitty / "mirevane.conf", kitty / "never.conf"}),
            (std::vector<lib::SavedPath>{{managed, lib::SavedMissing{}}, {kitty / "mirevane.conf", lib::SavedMissing{}}}));
  // Nothing was written.
  EXPECT_EQ(test::read_file(main), "font_size 12\r\ninclude zarnwick.conf\r\n include mirevane.conf\r\n");

  // The folders "ghostty/sub" are not there yet, so the write has to create them as well.
  ASSERT_TRUE(write_managed_file(home.config() / "ghostty/sub/zarnwick.conf", "a = 1\n"));
  EXPECT_EQ(test::read_file(home.config() / "ghostty/sub/zarnwick.conf"), "a = 1\n");
  EXPECT_EQ(file_mode_or_default(home.config() / "ghostty/sub/zarnwick.conf"), 0644u)
      << "a new managed file gets the mode an apply would plan for it";
  std::filesystem::permissions(home.config() / "ghostty/sub/zarnwick.conf", std::filesystem::perms(0640));
  ASSERT_TRUE(write_managed_file(home.config() / "ghostty/sub/zarnwick.conf", "a = 2\n"));
  EXPECT_EQ(file_mode_or_default(home.config() / "ghostty/sub/zarnwick.conf"), 0640u) << "an existing one keeps its mode";

  test::LanguageScope en(true);
  Issues issues;
  design::validation::push_issue(issues, "a", "A", "first");
  design::validation::push_warning(issues, "b", "ignored");
  design::validation::push_issue(issues, "c", "C", "second");
  // Warnings are left out of the joined text, and with English on the last argument of
  // `push_issue` is the one shown.
  EXPECT_EQ(error_messages_joined(issues), "first, second");
}

}  // namespace
}  // namespace zarnwick::adapters
