// The font, cursor and spacing commands reached through the dispatcher.
#include "workbench/draft/font.hpp"

#include <gtest/gtest.h>

#include "adapters/registry/registry.hpp"
#include "draft_support.hpp"
#include "lib/lang_guard.hpp"

namespace zarnwick::workbench::draft {
namespace {

using commands::Json;
using workbench::test::DraftCommandTest;

// Each test starts from a stored design with the font Mono at size 11. before_ holds the autosave
// as it was right after that store, and a refused command has to leave exactly this text behind.
class FontCommands : public DraftCommandTest {
 protected:
  void SetUp() override {
    // A draft of its own so that refusals can be checked byte for byte.
    auto d = design::document::new_empty_design("d", "D");
    d.global.font.family = "Mono";
    // LineHeightIsWhatTheTerminalCanShow passes the same 11.0f to the adapters to work out what it
    // expects, so the two have to change together.
    d.global.font.size = 11.0f;
    store(d);
    // Has to follow store(): read earlier, it would not contain the design that the refusals are
    // compared against.
    before_ = autosave_text();
  }
  std::string before_;
};

TEST_F(FontCommands, RefusalsInBothLanguagesWriteNothing) {
  struct Case {
    std::string command;
    Json args;
    std::string english, german;
  };
  // A null argument counts as not given. The numbers lie one step outside their ranges: 89 and 161
  // around 90–160, -3 and 7 around -2 to 6. With 161 and 9 both are wrong and the line height is
  // the one reported. Terminal names are lower-cased before they reach the message, so "Xterm" is
  // named as xterm.
  const std::vector<Case> cases = {
      {"v2_save_draft_font_cursor", {{"terminalId", "kitty"}}, "Give at least a font, a size or a cursor shape",
       "Mindestens Schrift, Größe oder Cursor-Form angeben"},
      {"v2_save_draft_font_cursor",
       {{"terminalId", "kitty"}, {"fontFamily", nullptr}, {"fontSize", nullptr}, {"cursorStyle", nullptr}},
       "Give at least a font, a size or a cursor shape", "Mindestens Schrift, Größe oder Cursor-Form angeben"},
      {"v2_save_draft_cursor_effects", {{"terminalId", "kitty"}, {"cursorBlink", nullptr}},
       "Give at least cursor blinking or a cursor trail", "Mindestens Cursor-Blinken oder Cursor-Trail angeben"},
      {"v2_save_draft_font_spacing", {{"terminalId", "kitty"}}, "Give at least a line height or a letter spacing",
       "Mindestens Zeilenhöhe oder Zeichenabstand angeben"},
      {"v2_save_draft_font_spacing", {{"terminalId", "kitty"}, {"lineHeightPercent", 89}},
       "Invalid line height 89 % (allowed 90–160 %)", "Ungültige Zeilenhöhe 89 % (erlaubt 90–160 %)"},
      {"v2_save_draft_font_spacing", {{"terminalId", "kitty"}, {"lineHeightPercent", 161}, {"letterSpacingPx", 9}},
       "Invalid line height 161 % (allowed 90–160 %)", "Ungültige Zeilenhöhe 161 % (erlaubt 90–160 %)"},
      {"v2_save_draft_font_spacing", {{"terminalId", "kitty"}, {"letterSpacingPx", -3}},
       "Invalid letter spacing -3 px (allowed -2 to 6 px)", "Ungültiger Zeichenabstand -3 px (erlaubt -2 bis 6 px)"},
      {"v2_save_draft_font_spacing", {{"terminalId", "kitty"}, {"lineHeightPercent", 120}, {"letterSpacingPx", 7}},
       "Invalid letter spacing 7 px (allowed -2 to 6 px)", "Ungültiger Zeichenabstand 7 px (erlaubt -2 bis 6 px)"},
      // The terminal comes first, even before the missing values.
      {"v2_save_draft_font_spacing", {{"terminalId", "Xterm"}}, "Unknown terminal: xterm",
       "Unbekanntes Terminal: xterm"},
      {"v2_save_draft_font_cursor", {{"terminalId", "xterm"}, {"fontSize", 3}}, "Unknown terminal: xterm",
       "Unbekanntes Terminal: xterm"},
      {"v2_save_draft_cursor_effects", {{"terminalId", ""}}, "Unknown terminal: ", "Unbekanntes Terminal: "},
  };
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    for (const auto& c : cases) {
      // A refusal comes back from run() as a string, "!" followed by the message; an accepted
      // command gives an object.
      EXPECT_EQ(run(c.command, c.args), Json("!" + (english ? c.english : c.german))) << c.command << c.args.dump();
      // Compared after each command rather than once at the end, so an unwanted write is pinned on
      // the command that made it.
      EXPECT_EQ(autosave_text(), before_);
    }
  }
}

TEST_F(FontCommands, FontSizeAndFamilyLimits) {
  struct Case {
    Json args;
    bool accepted;
  };
  // Both limits belong to the range: 8 and 72 are taken, 7.9 and 72.5 are not. The blank family
  // and the unknown shape are refused by the same command.
  const std::vector<Case> cases = {
      {{{"fontSize", 8}}, true},    {{{"fontSize", 72}}, true},         {{{"fontSize", 7.9}}, false},
      {{{"fontSize", 72.5}}, false}, {{{"fontFamily", "   "}}, false}, {{{"cursorStyle", "hollow"}}, false},
  };
  for (const auto& c : cases) {
    // The cases are const and leave out the terminal, so it is added to a copy.
    Json args = c.args;
    args["terminalId"] = "kitty";
    const Json reply = run("v2_save_draft_font_cursor", args);
    EXPECT_EQ(reply.is_object(), c.accepted) << args.dump() << " " << reply.dump();
    if (!c.accepted) EXPECT_EQ(autosave_text(), before_) << args.dump();
    // Accepted cases change the draft, so the text to compare with moves along. When 7.9 is
    // refused, the draft must still be the one that 72 left, not the one from SetUp.
    before_ = autosave_text();
  }
}

TEST_F(FontCommands, ChangesOnlyWhatIsGivenAndReportsTheDraft) {
  // The terminal id is trimmed and lower-cased and the family is trimmed, and the reply shows the
  // cleaned values.
  Json reply = run("v2_save_draft_font_cursor",
                   {{"terminalId", " KITTY "}, {"fontFamily", "  Fira Code "}, {"fontSize", 12.5}, {"cursorStyle", "beam"}});
  EXPECT_EQ(reply.dump(), R"({"terminal_id":"kitty","font_family":"Fira Code","font_size":12.5,"cursor_style":"beam","draft_dirty":true})");
  // With the size alone given, family and cursor keep what the previous command stored. 13.3 has
  // no exact float form; widened to double it is about 13.3000002, so the reply text also shows
  // that the number is written in its short form.
  reply = run("v2_save_draft_font_cursor", {{"terminalId", "kitty"}, {"fontSize", 13.3}});
  EXPECT_EQ(reply.dump(), R"({"terminal_id":"kitty","font_family":"Fira Code","font_size":13.3,"cursor_style":"beam","draft_dirty":true})");
  EXPECT_EQ(stored().global.font.size, 13.3f) << "stored as sent";

  // Blinking was never set, yet its key stays in the reply as null.
  reply = run("v2_save_draft_cursor_effects", {{"terminalId", "kitty"}, {"cursorTrail", true}});
  EXPECT_EQ(reply.dump(), R"({"terminal_id":"kitty","cursor_blink":null,"cursor_trail":true,"draft_dirty":true})");
  // false is a value and is stored, whereas null leaves the trail at the true set before.
  reply = run("v2_save_draft_cursor_effects", {{"terminalId", "kitty"}, {"cursorBlink", false}, {"cursorTrail", nullptr}});
  EXPECT_EQ(reply.dump(), R"({"terminal_id":"kitty","cursor_blink":false,"cursor_trail":true,"draft_dirty":true})");

  // These two calls use the ends of both ranges, 90 with -2 and then 160 with 6, the neighbours of
  // the values refused above.
  reply = run("v2_save_draft_font_spacing", {{"terminalId", "kitty"}, {"lineHeightPercent", 90}, {"letterSpacingPx", -2}});
  EXPECT_EQ(reply.dump(), R"({"terminal_id":"kitty","line_height_percent":90,"letter_spacing_px":-2,"draft_dirty":true})");
  reply = run("v2_save_draft_font_spacing", {{"terminalId", "kitty"}, {"lineHeightPercent", 160}, {"letterSpacingPx", 6}});
  EXPECT_EQ(reply.dump(), R"({"terminal_id":"kitty","line_height_percent":160,"letter_spacing_px":6,"draft_dirty":true})");
  const auto after = autosave_text();
  run("v2_save_draft_font_spacing", {{"terminalId", "kitty"}, {"lineHeightPercent", 160}, {"letterSpacingPx", 6}});
  EXPECT_EQ(autosave_text(), after) << "the same values leave the draft as it was";
}

TEST_F(FontCommands, LineHeightIsWhatTheTerminalCanShow) {
  const auto registry = adapters::build_adapter_registry();
  for (std::string id : {"kitty", "alacritty", "konsole"}) {
    // The expected height is asked of the adapter itself, so the command is held to the terminal's
    // own calculation instead of a number copied into the test.
    const auto adapter = adapters::find_terminal_adapter(registry.terminals, id);
    ASSERT_TRUE(adapter);
    const Json reply = run("v2_save_draft_font_spacing", {{"terminalId", id}, {"lineHeightPercent", 115}});
    ASSERT_TRUE(reply.is_object()) << reply.dump();
    EXPECT_EQ(reply["line_height_percent"], adapter->adapter_effective_line_height(115, 11.0f)) << id;
    // The draft has to hold the same height as the reply: what the terminal can show, not the 115
    // that was sent.
    EXPECT_EQ(stored().global.font.line_height_percent, reply["line_height_percent"].get<int>()) << id;
    if (id == "kitty") EXPECT_EQ(reply["line_height_percent"], 115);
  }
  // Whole pixels at the draft's size: at least one rounding adapter moves 115.
  const auto alacritty = adapters::find_terminal_adapter(registry.terminals, "alacritty");
  const auto konsole = adapters::find_terminal_adapter(registry.terminals, "konsole");
  // Gives the loop above its meaning: if both adapters returned 115 unchanged, it could not tell a
  // command that stores the effective height from one that stores the request.
  EXPECT_TRUE(alacritty->adapter_effective_line_height(115, 11.0f) != 115 ||
              konsole->adapter_effective_line_height(115, 11.0f) != 115);
}

TEST_F(FontCommands, DirtyComparesWithTheTerminalsConfiguration) {
  home_.write(".config/kitty/kitty.conf", "font_family Fira Code\nfont_size 12.0\ncursor_shape beam\n");
  auto d = design::document::new_empty_design("d", "D");
  // Takes the place of the fixture's design, so that the draft holds just what the commands below
  // put into it.
  store(d);
  // Family names are compared without regard to case: "fira code" matches the file's "Fira Code".
  Json reply = run("v2_save_draft_font_cursor",
                   {{"terminalId", "kitty"}, {"fontFamily", "fira code"}, {"fontSize", 12}, {"cursorStyle", "beam"}});
  EXPECT_EQ(reply["draft_dirty"], false) << reply.dump();
  reply = run("v2_save_draft_font_spacing", {{"terminalId", "kitty"}, {"lineHeightPercent", 100}, {"letterSpacingPx", 0}});
  EXPECT_EQ(reply["draft_dirty"], false) << "100 % and 0 px are what an unset live value means";
  // 12.5 against the file's 12.0 counts as a change, while the 12.04 of the next command does not,
  // so small differences are tolerated. The flag going back to false also shows that it is worked
  // out afresh for each reply and does not stick.
  reply = run("v2_save_draft_font_cursor", {{"terminalId", "kitty"}, {"fontSize", 12.5}});
  EXPECT_EQ(reply["draft_dirty"], true);
  reply = run("v2_save_draft_font_cursor", {{"terminalId", "kitty"}, {"fontSize", 12.04}});
  EXPECT_EQ(reply["draft_dirty"], false);
  reply = run("v2_save_draft_cursor_effects", {{"terminalId", "kitty"}, {"cursorBlink", true}});
  EXPECT_EQ(reply["draft_dirty"], true) << "blinking is not in the configuration";
}

}  // namespace
}  // namespace zarnwick::workbench::draft
