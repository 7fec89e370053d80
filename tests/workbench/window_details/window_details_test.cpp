// Window details and transparency, reached through the dispatcher.
#include "workbench/window_details/window_details.hpp"

#include <gtest/gtest.h>

#include "lib/lang_guard.hpp"
#include "workbench/draft/colors.hpp"
#include "workbench/draft/draft_support.hpp"

namespace zarnwick::workbench::window_details {
namespace {

using design::model::ansi_role;
using design::model::ColorRgb;
using design::model::PaletteRole;
using workbench::test::DraftCommandTest;
using platform::json::Json;

// Builds a full palette of sixteen valid hex strings: fifteen fixed entries plus `last`. Callers
// shorten, extend or overwrite the result to break one rule at a time.
std::vector<std::string> sixteen(std::string last = "#eeeeec") {
  std::vector<std::string> out = {"#000000", "#CC0000", "#4e9a06", "#c4a000", "#3465a4", "#75507b",
                                  "#06989a", "#d3d7cf", "#555753", "#ef2929", "#8ae234", "#fce94f",
                                  "#729fcf", "#ad7fa8", "#34e2e2"};
  out.push_back(std::move(last));
  return out;
}

// Every test starts from a freshly stored design that has a background and the ANSI colours
// derived from it, so `stored()` and `autosave_text()` have a known baseline before the first
// command runs.
class WindowDetails : public DraftCommandTest {
 protected:
  void SetUp() override {
    DraftCommandTest::SetUp();
    auto d = design::document::new_empty_design("d", "D");
    d.global.palette.roles[PaletteRole::Background] = ColorRgb{0x1e, 0x1e, 0x2e};
    // The derivation has to run before `store`: the colour test reads all sixteen ANSI roles with
    // `at()`, which throws if one is missing.
    workbench::draft::derive_ansi_for_background(d, ColorRgb{0x1e, 0x1e, 0x2e});
    store(d);
  }
  // Overwrites any `terminalId` in `args` with "kitty", so tests of another terminal call `run`
  // directly.
  Json details(Json args) {
    args["terminalId"] = "kitty";
    return run("v2_save_draft_window_details", std::move(args));
  }
};

TEST_F(WindowDetails, RefusalsInCheckOrderLeaveTheDraftUntouched) {
  const std::string before = autosave_text();
  auto fifteen = sixteen();
  fifteen.pop_back();
  auto seventeen = sixteen();
  seventeen.push_back("#000000");
  auto bad_entry = sixteen();
  // Five hex digits instead of six. The list still has sixteen entries, so the count check passes
  // and the entry itself is what gets refused.
  bad_entry[3] = "#12345";
  struct Case {
    Json args;
    std::string english, german;
  };
  // Rows with two faults pin the order of checks: the terminal is reported before the colour
  // count, and the count before the padding. The last row pairs a bad padding with a valid
  // `hideDecorations`, which must not be saved on its own.
  const Case cases[] = {
      {{{"terminalId", "Nope"}, {"ansi", fifteen}}, "Unknown terminal: nope", "Unbekanntes Terminal: nope"},
      {{{"terminalId", "kitty"}, {"ansi", fifteen}, {"padding", 65}}, "Exactly 16 colors are needed, not 15.",
       "Es braucht genau 16 Farben, nicht 15."},
      {{{"terminalId", "kitty"}, {"ansi", seventeen}}, "Exactly 16 colors are needed, not 17.",
       "Es braucht genau 16 Farben, nicht 17."},
      {{{"terminalId", "kitty"}, {"ansi", bad_entry}}, "Invalid color '#12345' (expected #rrggbb)",
       "Ungültige Farbe „#12345“ (erwartet #rrggbb)"},
      {{{"terminalId", "kitty"}, {"padding", 65}, {"hideDecorations", true}}, "Padding at most 64 px.",
       "Innenabstand höchstens 64 px."},
  };
  for (const Case& c : cases)
    for (bool english : {true, false}) {
      SCOPED_TRACE(c.args.dump());
      zarnwick::test::LanguageScope lang(english);
      // A refusal comes back as a string starting with "!", whereas a successful save replies with
      // null.
      EXPECT_EQ(run("v2_save_draft_window_details", c.args), Json("!" + (english ? c.english : c.german)));
      EXPECT_EQ(autosave_text(), before);
    }
  // A negative padding fails as an invalid argument, not with the "at most 64 px" message.
  // `rfind(..., 0)` returns 0 only if the reply starts with this text, so the rest of the message
  // is left open.
  EXPECT_EQ(run("v2_save_draft_window_details", {{"terminalId", "kitty"}, {"padding", -1}}).get<std::string>().rfind(
                "!invalid args `padding` for command `v2_save_draft_window_details`", 0),
            0u);
}

TEST_F(WindowDetails, AnsiColoursAndTheirMarkers) {
  const auto derived = stored();
  // The stored colours again: kept as they are, the derivation marker stays.
  std::vector<std::string> same;
  for (std::size_t i = 0; i < 16; ++i) same.push_back(design::model::format_hex(derived.global.palette.roles.at(ansi_role(i))));
  EXPECT_EQ(details({{"ansi", same}}), Json(nullptr));
  // Comparing the whole design also covers the markers in `extra`, not just the colours.
  EXPECT_EQ(stored(), derived);

  // One colour differs: all sixteen stored, marked as hand-set.
  auto changed = same;
  // Index 15 is the bright white role. Upper-case digits are accepted: "#ABCDEF" is stored as
  // 0xab, 0xcd, 0xef.
  changed[15] = "#ABCDEF";
  EXPECT_EQ(details({{"ansi", changed}}), Json(nullptr));
  auto d = stored();
  EXPECT_EQ(d.global.palette.roles.at(PaletteRole::Ansi15BrightWhite), (ColorRgb{0xab, 0xcd, 0xef}));
  EXPECT_EQ(d.global.palette.roles.at(PaletteRole::Ansi0Black), derived.global.palette.roles.at(PaletteRole::Ansi0Black));
  EXPECT_FALSE(d.extra.count("zarnwick_auto_ansi"));
  EXPECT_EQ(d.extra.at("zarnwick_ansi_manual"), Json(true));

  // A reset drops the sixteen roles and both markers; selection and muted text stay.
  EXPECT_EQ(details({{"ansi", Json::array()}}), Json(nullptr));
  d = stored();
  // An empty list means reset and is exempt from the sixteen-colour rule that refuses a list of
  // fifteen.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_FALSE(d.global.palette.roles.count(ansi_role(i)));
  EXPECT_FALSE(d.extra.count("zarnwick_ansi_manual"));
  EXPECT_FALSE(d.extra.count("zarnwick_auto_ansi"));
  EXPECT_EQ(d.global.palette.roles.at(PaletteRole::Selection), derived.global.palette.roles.at(PaletteRole::Selection));
  EXPECT_EQ(d.global.palette.roles.at(PaletteRole::MutedText), derived.global.palette.roles.at(PaletteRole::MutedText));
}

TEST_F(WindowDetails, PaddingAndDecorations) {
  // 64 is the largest padding accepted, as 65 is refused above. The single number fills both
  // fields of `WindowPadding`.
  EXPECT_EQ(details({{"padding", 64}}), Json(nullptr));
  auto d = stored();
  // An assertion rather than an expectation, because the next lines index into the vector.
  ASSERT_EQ(d.terminal_assignments.size(), 1u);
  EXPECT_EQ(d.terminal_assignments[0].terminal_id, "kitty");
  EXPECT_EQ(d.terminal_assignments[0].overrides.padding, (design::model::WindowPadding{64, 64}));
  EXPECT_EQ(details({{"padding", 0}, {"hideDecorations", true}}), Json(nullptr));
  d = stored();
  ASSERT_EQ(d.terminal_assignments.size(), 1u) << "the same assignment is updated";
  // Zero is a real value that replaces the earlier 64, not a request to leave the padding alone.
  EXPECT_EQ(d.terminal_assignments[0].overrides.padding, (design::model::WindowPadding{0, 0}));
  EXPECT_EQ(d.global.hide_decorations, true);
  // The id is matched without regard to case and stored in lower case, and the new terminal's
  // assignment is appended after the existing one.
  EXPECT_EQ(run("v2_save_draft_window_details", {{"terminalId", "FOOT"}, {"padding", 3}}), Json(nullptr));
  d = stored();
  ASSERT_EQ(d.terminal_assignments.size(), 2u);
  EXPECT_EQ(d.terminal_assignments[1].terminal_id, "foot");
  EXPECT_EQ(details({{"hideDecorations", false}}), Json(nullptr));
  EXPECT_EQ(stored().global.hide_decorations, false);
  // `d` was read before the last command, so this shows that a call without `padding` leaves both
  // assignments as they were.
  EXPECT_EQ(stored().terminal_assignments, d.terminal_assignments);
}

TEST_F(WindowDetails, Transparency) {
  // Without arguments the command changes nothing and replies with the current values, which are
  // null until set.
  EXPECT_EQ(run("v2_save_draft_transparency", Json::object()), Json({{"opacity", nullptr}, {"blur", nullptr}}));
  const std::string before = autosave_text();
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    // The first two values lie just outside the limits on either side. 1e39 exceeds the largest
    // 32-bit float, about 3.4e38, so it is reported as "inf".
    for (auto [value, text] : {std::pair{0.29, "0.29"}, std::pair{1.01, "1.01"}, std::pair{-1.0, "-1"}, std::pair{1e39, "inf"}}) {
      EXPECT_EQ(run("v2_save_draft_transparency", {{"opacity", value}, {"blur", true}}),
                Json(english ? fmt::format("!Invalid opacity {} (allowed 0.3–1)", text)
                             : fmt::format("!Ungültige Transparenz {} (erlaubt 0.3–1)", text)));
    }
  }
  // Each refused call also carried a valid `blur`, so unchanged text proves that it was not saved
  // alone.
  EXPECT_EQ(autosave_text(), before);
  // Both limits are inclusive: 0.3 here and 1.0 in the next call are accepted.
  EXPECT_EQ(run("v2_save_draft_transparency", {{"opacity", 0.3}}), Json({{"opacity", 0.3}, {"blur", nullptr}}));
  EXPECT_EQ(run("v2_save_draft_transparency", {{"opacity", 1.0}, {"blur", false}}), Json({{"opacity", 1.0}, {"blur", false}}));
  // The omitted `blur` keeps the false set by the previous call.
  EXPECT_EQ(run("v2_save_draft_transparency", {{"opacity", 0.96}}), Json({{"opacity", 0.96}, {"blur", false}}));
  // 32-bit values are stored and replied in their shortest form.
  EXPECT_NE(autosave_text().find("\"opacity\": 0.96,"), std::string::npos) << autosave_text();
  // Comparing the dumped text checks digits and key order. A 32-bit 0.96 widened plainly to double
  // would print as 0.9599999785423279.
  EXPECT_EQ(commands::test::CommandTest::call("v2_save_draft_transparency", Json::object())->value.dump(),
            R"({"opacity":0.96,"blur":false})");
}

}  // namespace
}  // namespace zarnwick::workbench::window_details
