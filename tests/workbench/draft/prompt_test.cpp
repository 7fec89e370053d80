// The prompt segment, option and colour commands reached through the dispatcher.
#include "workbench/draft/prompt.hpp"

#include <gtest/gtest.h>

#include "design/model/color.hpp"
#include "draft_support.hpp"
#include "lib/lang_guard.hpp"
#include "workbench/draft/colors.hpp"
#include "workbench/live/markers.hpp"

namespace zarnwick::workbench::draft {
namespace {

using design::model::ColorValue;
using design::model::LayoutItem;
using design::model::PaletteRole;
using design::model::PromptSeparator;
using design::model::StarshipLayout;
using commands::Json;
using workbench::test::DraftCommandTest;

// fg comes before bg and both have the same type, so swapped arguments would compile without a
// word. A colour left out stays unset, which the commands treat differently from a colour that is
// given.
LayoutItem item(std::string module, std::optional<ColorValue> fg = std::nullopt,
                std::optional<ColorValue> bg = std::nullopt) {
  LayoutItem i;
  i.module = std::move(module);
  i.fg = fg;
  i.bg = bg;
  return i;
}
// Dereferences the result without looking at it, so it is meant for literals known to be valid
// #rrggbb.
ColorRgb hex(std::string_view t) { return *require_hex_color(t); }

// The tests set up a layout with store_layout(), send commands, and read the outcome back through
// layout() or stored(), so they check what was saved and not just what was replied.
class PromptCommands : public DraftCommandTest {
 protected:
  // A stored draft with the given layout (or none).
  void store_layout(std::optional<StarshipLayout> layout) {
    // Starts over from an empty design, so no layout, accent or marker left by an earlier command
    // reaches the next part of a test.
    auto d = design::document::new_empty_design("d", "D");
    d.global.prompt.layout = std::move(layout);
    store(d);
  }
  // A draft without a layout reads as an empty one here; a test that has to tell the two apart
  // must look at stored() itself.
  StarshipLayout layout() { return stored().global.prompt.layout.value_or(StarshipLayout{}); }
};

TEST_F(PromptCommands, RefusalsInBothLanguagesWriteNothing) {
  StarshipLayout l;
  l.lines = {{item("username"), item("directory")}};
  store_layout(l);
  const std::string before = autosave_text();
  struct Case {
    std::string command;
    Json args;
    std::string english, german;  // empty: the message only has to be there
  };
  // Separator names are trimmed and lower-cased before they are judged, so " ROUNDED x" is
  // reported as 'rounded x'. Colours are not trimmed: the blank in front of #ffd700 is enough for
  // a refusal and is kept in the message. Where host and dir are both wrong, the bad colour of dir
  // is reported, although host is written first.
  const std::vector<Case> cases = {
      {"v2_save_draft_prompt", {{"segments", Json::array()}}, "", ""},
      {"v2_save_draft_prompt", {{"segments", {"user", "user"}}}, "", ""},
      {"v2_save_draft_prompt", {{"segments", {"user", "host"}}}, "", ""},
      {"v2_save_draft_prompt_options", {{"separator", "arrows"}}, "Unknown separator style 'arrows'",
       "Unbekannter Trennzeichen-Stil „arrows“"},
      {"v2_save_draft_prompt_options", {{"separator", "  "}, {"addNewline", true}}, "Unknown separator style ''",
       "Unbekannter Trennzeichen-Stil „“"},
      {"v2_save_draft_prompt_options", {{"separator", " ROUNDED x"}}, "Unknown separator style 'rounded x'",
       "Unbekannter Trennzeichen-Stil „rounded x“"},
      {"v2_save_draft_prompt_colors", {{"accentHex", " #ffd700"}, {"segColors", Json::object()}},
       "Invalid color ' #ffd700' (expected #rrggbb)", "Ungültige Farbe „ #ffd700“ (erwartet #rrggbb)"},
      {"v2_save_draft_prompt_colors", {{"segColors", {{"dir", " #ffd700"}}}},
       "Invalid color ' #ffd700' (expected #rrggbb)", "Ungültige Farbe „ #ffd700“ (erwartet #rrggbb)"},
      {"v2_save_draft_prompt_colors", {{"segColors", {{"host", "#ffd700"}, {"dir", "bad"}}}},
       "Invalid color 'bad' (expected #rrggbb)", "Ungültige Farbe „bad“ (erwartet #rrggbb)"},  // key order
      {"v2_save_draft_prompt_colors", {{"segColors", {{"host", "#ffd700"}}}}, "Unknown prompt block 'host'",
       "Unbekanntes Prompt-Segment „host“"},
  };
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    for (const auto& c : cases) {
      const Json reply = run(c.command, c.args);
      // Stops the test at the first command that is accepted, since its write would make the later
      // comparisons with before fail as well. For the cases without a text this is the whole check
      // of the reply.
      ASSERT_TRUE(reply.is_string()) << c.args.dump() << reply.dump();
      if (!c.english.empty()) EXPECT_EQ(reply, Json("!" + (english ? c.english : c.german))) << c.args.dump();
      EXPECT_EQ(autosave_text(), before) << c.args.dump();
    }
  }
}

TEST_F(PromptCommands, SegmentsBuildKeepAndCompareWithTheLivePrompt) {
  // No layout has been stored by the test at this point, so the command builds one. It adds the
  // character item at the end, which the reply does not list among the segments.
  Json reply = run("v2_save_draft_prompt", {{"segments", {"user", "dir"}}});
  EXPECT_EQ(reply.dump(), R"({"segments":["user","dir"],"protected_modules":[],"draft_dirty":true})");
  const StarshipLayout built = layout();
  ASSERT_EQ(built.lines.size(), 1u);
  std::vector<std::string> modules;
  for (const auto& i : built.lines[0]) modules.push_back(i.module);
  EXPECT_EQ(modules, (std::vector<std::string>{"username", "directory", "character"}));

  // The same blocks again: the layout stays, foreign items and colours included.
  StarshipLayout l;
  // Items that are not prompt blocks of the page are foreign: os comes back under
  // protected_modules, and the character item is listed in neither place.
  l.lines = {{item("username"), item("os"), item("directory", hex("#ffd700")), item("character")}};
  l.separator = PromptSeparator::Slant;
  store_layout(l);
  // The live prompt has neither os nor character, and the draft still counts as clean: the
  // comparison looks at the blocks, user and dir, and their order.
  home_.write(".config/starship.toml", "format = \"$username$directory\"\n");
  reply = run("v2_save_draft_prompt", {{"segments", {"user", "dir"}}});
  EXPECT_EQ(reply.dump(), R"({"segments":["user","dir"],"protected_modules":["os"],"draft_dirty":false})");
  EXPECT_EQ(layout(), l);
  reply = run("v2_save_draft_prompt", {{"segments", {"dir", "user"}}});
  EXPECT_EQ(reply["draft_dirty"], true) << "order counts";
  // An array that is never closed, so the file is not valid TOML. The same segments that were
  // clean a moment ago now count as changed.
  home_.write(".config/starship.toml", "format = [\n");
  reply = run("v2_save_draft_prompt", {{"segments", {"user", "dir"}}});
  EXPECT_EQ(reply["draft_dirty"], true) << "an unreadable live prompt never fails the command";
}

TEST_F(PromptCommands, OptionsAndSeparatorStyles) {
  StarshipLayout l;
  // One item of each kind the separator change has to tell apart: a block with a fixed colour, a
  // block with a palette role, and a foreign item with a fixed colour.
  l.lines = {{item("directory", hex("#ffd700")), item("git_branch", ColorValue(PaletteRole::Git)), item("os", hex("#010203"))}};
  store_layout(l);
  Json reply = run("v2_save_draft_prompt_options", {{"addNewline", nullptr}, {"transient", nullptr}, {"separator", nullptr}});
  EXPECT_EQ(reply.dump(), R"({"add_newline":null,"transient":null,"separator":null})");
  // false is a choice and not a missing value: it is stored and sets the marker that the options
  // were touched.
  reply = run("v2_save_draft_prompt_options", {{"addNewline", false}});
  EXPECT_EQ(reply["add_newline"], false);
  EXPECT_TRUE(workbench::live::markers::flag(stored().extra, workbench::live::markers::kPromptOptionsSet));
  EXPECT_EQ(reply["transient"], Json(nullptr)) << "stored value: unset";

  // The layout already has this style, so the request changes nothing and the reply stays null.
  // Further down, after "rounded", the same request is a real change and is reported as "none".
  reply = run("v2_save_draft_prompt_options", {{"separator", "none"}});
  EXPECT_EQ(reply["separator"], Json(nullptr)) << "unchanged style, no marker";
  EXPECT_FALSE(stored().extra.contains(std::string(workbench::live::markers::kSeparatorSet)));

  reply = run("v2_save_draft_prompt_options", {{"separator", " Rounded "}});
  EXPECT_EQ(reply["separator"], "rounded");
  auto now = layout();
  EXPECT_EQ(now.separator, PromptSeparator::Rounded);
  EXPECT_EQ(now.format_policy, design::model::MergePolicy::Replace);
  // The filled style moves the block's colour into the background: #ffd700 goes from fg to bg, and
  // the dark #11141a becomes the text colour on it.
  EXPECT_EQ(now.lines[0][0].bg, ColorValue(hex("#ffd700")));
  EXPECT_EQ(now.lines[0][0].fg, ColorValue(hex("#11141a")));
  EXPECT_EQ(now.lines[0][1].fg, ColorValue(PaletteRole::Git)) << "palette roles stay";
  EXPECT_FALSE(now.lines[0][1].bg);
  EXPECT_EQ(now.lines[0][2], l.lines[0][2]) << "foreign items are not touched";

  // Going back to "none" undoes the move: #ffd700 returns to fg and bg is empty again. The false
  // given for addNewline two steps earlier survives, as this command does not mention it.
  reply = run("v2_save_draft_prompt_options", {{"separator", "none"}, {"transient", true}});
  EXPECT_EQ(reply.dump(), R"({"add_newline":false,"transient":true,"separator":"none"})");
  now = layout();
  EXPECT_EQ(now.lines[0][0].fg, ColorValue(hex("#ffd700")));
  EXPECT_FALSE(now.lines[0][0].bg);

  // "Arrow" is accepted as another name and reported under the full one, while "arrows" in the
  // refusals above is unknown: names have to match whole.
  reply = run("v2_save_draft_prompt_options", {{"separator", "Arrow"}});
  EXPECT_EQ(reply["separator"], "powerline_arrow");
  EXPECT_EQ(layout().lines[0][0].bg, ColorValue(hex("#ffd700")));
  EXPECT_EQ(layout().lines[0][0].fg, ColorValue(hex("#11141a")));
}

TEST_F(PromptCommands, ColoursAccentAndMarkers) {
  StarshipLayout l;
  l.lines = {{item("username", hex("#123456")), item("directory", hex("#ffd700"), hex("#000000")), item("nodejs")}};
  store_layout(l);
  // The colour reported for a block is its foreground: dir shows #ffd700, not the #000000 behind
  // it. Colourless nodejs is left out.
  Json reply = run("v2_save_draft_prompt_colors", {{"accentHex", nullptr}, {"segColors", Json::object()}});
  EXPECT_EQ(reply.dump(), R"({"accent_hex":null,"seg_colors":{"dir":"#ffd700","user":"#123456"}})");
  EXPECT_EQ(layout(), l) << "nothing given: only loaded and saved";

  // A blank colour clears the block, fg and bg alike, so dir disappears from the reply. A colour
  // that is given is stored in lower case.
  reply = run("v2_save_draft_prompt_colors", {{"segColors", {{"dir", " "}, {"user", "#ABCDEF"}}}});
  EXPECT_EQ(reply.dump(), R"({"accent_hex":null,"seg_colors":{"user":"#abcdef"}})");
  auto now = layout();
  EXPECT_FALSE(now.lines[0][1].fg || now.lines[0][1].bg);
  EXPECT_TRUE(now.lines[0][2].keep_native) << "a bare foreign item keeps starship's look";

  reply = run("v2_save_draft_prompt_colors", {{"accentHex", "#FF0000"}, {"segColors", Json::object()}});
  EXPECT_EQ(reply["accent_hex"], "#ff0000");
  auto d = stored();
  // false records that the draft had no accent before this command.
  EXPECT_EQ(d.extra.at(std::string(workbench::live::markers::kPromptAccentBefore)), false);
  EXPECT_TRUE(workbench::live::markers::flag(d.extra, workbench::live::markers::kPromptAccentEdited));
  EXPECT_EQ(d.global.prompt.layout->lines.back().back().module, "character") << "the accent takes the symbol";
  EXPECT_EQ(d.global.prompt.layout->format_policy, l.format_policy) << "the user's own format stays";
  EXPECT_FALSE(d.global.prompt.layout->lines.back().back().fg) << "the character takes the accent at the apply";
  // By now the draft has an accent, so noting it again would turn the marker to true and lose the
  // state from before the first edit.
  run("v2_save_draft_prompt_colors", {{"accentHex", "#00ff00"}, {"segColors", Json::object()}});
  EXPECT_EQ(stored().extra.at(std::string(workbench::live::markers::kPromptAccentBefore)), false) << "noted once";

  // No layout and none live: the default blocks are built first.
  store_layout(std::nullopt);
  // The git colour finds its item, so git is among the blocks built by default. It is the one
  // entry in the reply: the other blocks are built without a colour.
  reply = run("v2_save_draft_prompt_colors", {{"segColors", {{"git", "#ffd700"}}}});
  EXPECT_EQ(reply["seg_colors"], Json({{"git", "#ffd700"}})) << reply.dump();
}

}  // namespace
}  // namespace zarnwick::workbench::draft
