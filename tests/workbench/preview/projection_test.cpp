// A stored design's prompt rebuilt on top of the user's current or live prompt.
#include "workbench/preview/projection.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "design/store/draft.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"
#include "workbench/live/layout_support.hpp"

namespace zarnwick::workbench::preview {
namespace {

using design::document::DesignModel;
using design::document::ExtraMap;
using design::model::ColorRgb;
using design::model::LayoutItem;
using design::model::MergePolicy;
using design::model::PromptSeparator;
using design::model::StarshipLayout;
using Lines = std::vector<std::vector<LayoutItem>>;
using platform::json::Json;
using workbench::layout_test::item;
using workbench::layout_test::modules;

// Projects stored designs onto a base prompt and compares the outcome with layouts built by hand.
// The small builders make items and layouts, cases() combines them into rows, and the test at the
// end runs each row in both languages. The base reaches project_design_into_draft only through
// files, a saved draft or a starship.toml, so these must be written in the temporary home before
// the call. The type held by a row's expected value decides how the result is checked.
StarshipLayout layout_of(Lines lines) {
  StarshipLayout l;
  l.lines = std::move(lines);
  return l;
}
// Sets symbol, both colours and bold, so a projection that takes a module over but loses part of
// its look fails the comparison.
LayoutItem styled(std::string module, std::string symbol) {
  LayoutItem i = item(std::move(module));
  i.symbol = std::move(symbol);
  i.fg = ColorRgb{0xaa, 0x11, 0x22};
  i.bg = ColorRgb{0x01, 0x02, 0x03};
  i.bold = true;
  return i;
}
// Keeps the full look and clears only the enabled flag, so such an item can be passed over for
// that flag alone.
LayoutItem disabled(std::string module) {
  LayoutItem i = styled(std::move(module), "off");
  i.enabled = false;
  return i;
}
// Works on a copy. Rows use it to mark the items they expect the projection to keep native.
LayoutItem native(LayoutItem i) {
  i.keep_native = true;
  return i;
}
LayoutItem character(std::string symbol, bool keep_native) {
  LayoutItem i = item("character");
  i.symbol = std::move(symbol);
  i.keep_native = keep_native;
  return i;
}
// The layout-wide settings a projected design hands on (or, without blocks, must not).
StarshipLayout with_settings(StarshipLayout l) {
  l.separator = PromptSeparator::Rounded;
  l.padding = 2;
  l.success_symbol = "ok";
  l.error_symbol = "no";
  l.short_dir = true;
  l.right_prompt = "time";
  // Preserve differs from the Replace set by replaced(), so a comparison shows whether the
  // projection changed the policy.
  l.format_policy = MergePolicy::Preserve;
  return l;
}
// What build_prompt_layout does to a base: policy Replace, bare foreign items kept native.
StarshipLayout replaced(StarshipLayout l) {
  // Sets the policy only. A row that expects foreign items to be native has to mark them with
  // native() itself.
  l.format_policy = MergePolicy::Replace;
  return l;
}

// The extra map carries the edit markers; an empty layout stands for a design that has none.
DesignModel design_with(std::optional<StarshipLayout> layout, ExtraMap extra = {}) {
  DesignModel d = design::document::new_empty_design("stored", "Stored");
  d.global.prompt.layout = std::move(layout);
  d.extra = std::move(extra);
  return d;
}

struct Bilingual {
  std::string de, en;
};
// English whatever the language: the draft store's and the live reader's display texts.
struct EnglishPrefix {
  // Only the start of the error is compared, in both languages; the rest of the message is free.
  std::string text;
};
using Check = std::function<void(const std::optional<StarshipLayout>&)>;
using Expected = std::variant<std::optional<StarshipLayout>, Bilingual, EnglishPrefix, Check>;

// The outer optional of the current layout says whether a draft is saved, the inner one whether
// that draft has a layout. Without live_toml no live file is written, and a non-empty raw_draft
// takes precedence over the current layout.
struct Case {
  std::string name;
  std::optional<std::optional<StarshipLayout>> current;  // no draft / a draft (with or without layout)
  std::optional<std::string> live_toml;
  std::string raw_draft;  // written as autosave_draft.json instead of `current`
  DesignModel design;
  Expected expected;
};

// Username and directory are the blocks a design can replace here; os is a foreign item and
// character is handled by rules of its own.
const StarshipLayout kCurrent = layout_of({{item("username"), item("directory"), item("os"), item("character")}});

std::vector<Case> cases() {
  std::vector<Case> out;
  // Nothing to start from: no draft, and the broken live file is never read.
  out.push_back({"no draft, no design layout", std::nullopt, "format = [\n", "", design_with(std::nullopt),
                 std::optional<StarshipLayout>()});
  // If the live file were read, its broken TOML would give a parse error, as a later row shows. A
  // success without a layout therefore proves that it was left alone.
  out.push_back({"draft without layout, no design layout", std::optional<StarshipLayout>(), "format = [\n", "",
                 design_with(std::nullopt), std::optional<StarshipLayout>()});
  out.push_back({"no design layout keeps the current one", kCurrent, std::nullopt, "", design_with(std::nullopt),
                 std::optional<StarshipLayout>(kCurrent)});
  // No enabled block: the current layout exactly, none of the design's settings.
  out.push_back({"only character and hostname", kCurrent, std::nullopt, "",
                 design_with(with_settings(layout_of({{item("hostname"), character("X", false)}}))),
                 std::optional<StarshipLayout>(kCurrent)});
  // Username is also in the current layout, yet being disabled it neither restyles that item nor
  // turns it off.
  out.push_back({"only disabled block items", kCurrent, std::nullopt, "",
                 design_with(with_settings(layout_of({{disabled("git_branch"), disabled("username")}}))),
                 std::optional<StarshipLayout>(kCurrent)});
  out.push_back({"no blocks and no draft: the broken live file is not read", std::nullopt, "format = [\n", "",
                 design_with(layout_of({{item("hostname")}})), std::optional<StarshipLayout>()});
  // git and dir over the current layout: the slots take them in that order, styled from the design.
  {
    auto design = with_settings(layout_of({{styled("git_branch", "G"), item("hostname"), styled("directory", "D"),
                                            native(character("X", false))}}));
    // The design's settings win over the current ones, except for the policy, which ends as
    // Replace although the design says Preserve.
    StarshipLayout want = replaced(with_settings(kCurrent));
    // The current layout has two slots: git_branch takes that of username and directory keeps its
    // own. The design's hostname is not brought in. The bare os and character become native, and
    // the symbol X stays out because the design's character is native and unmarked.
    want.lines = {{styled("git_branch", "G"), styled("directory", "D"), native(item("os")), native(item("character"))}};
    out.push_back({"git then dir, styled and enabled", kCurrent, std::nullopt, "", design_with(design),
                   std::optional<StarshipLayout>(want)});
  }
  // The same blocks as the current layout: it stays in its order, and a module the user turned
  // off keeps its place and stays off (a rebuild would put the directory in its place).
  {
    // Only enabled blocks count: directory alone on both sides, so the disabled username does not
    // make the two sets differ.
    const auto base = layout_of({{disabled("username"), item("directory"), item("os"), item("character")}});
    auto design = layout_of({{styled("directory", "D"), item("character")}});
    StarshipLayout want = replaced(base);
    want.lines = {{disabled("username"), styled("directory", "D"), native(item("os")), item("character")}};
    out.push_back({"the same blocks: a turned-off module stays off and in its place", base, std::nullopt, "",
                   design_with(design), std::optional<StarshipLayout>(want)});
  }
  // The character segment: kept native and unmarked it stays as built; a marker or an own look wins.
  // The design's absent symbols and right prompt take the current ones away.
  auto base_char = layout_of({{item("username"), character("%", false)}});
  base_char.success_symbol = "ok";
  base_char.right_prompt = "status";
  const auto design_char = layout_of({{item("username"), character("X", true)}});
  // Builds the wanted layout from scratch, without the "ok" symbol and "status" right prompt of
  // base_char, so each row using it also checks that these are gone.
  auto expect_char = [](std::string symbol, bool keep_native) {
    StarshipLayout want = replaced(layout_of({{item("username"), character(std::move(symbol), keep_native)}}));
    return std::optional<StarshipLayout>(want);
  };
  out.push_back({"native character, no marker: not copied", base_char, std::nullopt, "", design_with(design_char),
                 expect_char("%", false)});
  // The marker must be a JSON boolean; the string "true" has no effect.
  out.push_back({"native character with a text marker \"true\": not copied", base_char, std::nullopt, "",
                 design_with(design_char, {{"v2_prompt_symbol_edited", Json("true")}}), expect_char("%", false)});
  {
    // Starts with a native character to show what the accent marker does by itself: true clears
    // the native flag but leaves the symbol "%", false changes nothing.
    auto native_base = layout_of({{item("username"), character("%", true)}});
    out.push_back({"accent marker: not copied, but no longer native", native_base, std::nullopt, "",
                   design_with(design_char, {{"v2_prompt_accent_edited", Json(true)}}), expect_char("%", false)});
    out.push_back({"accent marker false: stays native", native_base, std::nullopt, "",
                   design_with(design_char, {{"v2_prompt_accent_edited", Json(false)}}), expect_char("%", true)});
  }
  // The design's item is itself native, so copying it alone would leave the flag set; it has to be
  // cleared after the copy.
  out.push_back({"symbol marker: copied, then no longer native", base_char, std::nullopt, "",
                 design_with(design_char, {{"v2_prompt_symbol_edited", Json(true)}}), expect_char("X", false)});
  {
    auto two_chars = layout_of({{item("username"), character("A", false), character("B", false)}});
    // Both character items sit at positions of the base, before and after username. Each becomes
    // "A", and the design's second one, "B", is not used.
    auto base = layout_of({{character("1", true), item("username"), character("2", true)}});
    StarshipLayout want = replaced(layout_of({{character("A", false), item("username"), character("A", false)}}));
    out.push_back({"two character items: the first replaces every one", base, std::nullopt, "", design_with(two_chars),
                   std::optional<StarshipLayout>(want)});
  }
  {
    // The design's character is not native, so it has a look of its own to hand on even though the
    // base offers no place for it.
    auto base = layout_of({{item("username"), item("os")}});
    StarshipLayout want = replaced(layout_of({{item("username"), native(item("os")), character("A", false)}}));
    out.push_back({"no character in the new layout: appended to the last line", base, std::nullopt, "",
                   design_with(layout_of({{item("username"), character("A", false)}})),
                   std::optional<StarshipLayout>(want)});
  }
  // Line shape follows the design.
  {
    // Directory is new to the base and joins username on the first line, the foreign os stays
    // behind them, and the character moves down to the second line.
    auto design = layout_of({{item("username"), item("directory")}, {character(">", false)}});
    auto base = layout_of({{item("username"), item("os"), character("%", false)}});
    StarshipLayout want =
        replaced(layout_of({{item("username"), item("directory"), native(item("os"))}, {character(">", false)}}));
    out.push_back({"two-line design over a one-line prompt", base, std::nullopt, "", design_with(design),
                   std::optional<StarshipLayout>(want)});
  }
  {
    // The reverse: the base's second line is folded into the first, and the character still comes
    // last, now with the design's symbol.
    auto design = layout_of({{item("username"), character(">", false)}});
    auto base = layout_of({{item("username"), native(item("os"))}, {character("%", false)}});
    StarshipLayout want = replaced(layout_of({{item("username"), native(item("os")), character(">", false)}}));
    out.push_back({"one-line design over a two-line prompt", base, std::nullopt, "", design_with(design),
                   std::optional<StarshipLayout>(want)});
  }
  {
    // The design's character is native and unmarked, so it is not appended. Nothing would be left
    // for a second line, and no empty line may appear in the result.
    auto design = layout_of({{item("username")}, {character(">", true)}});
    auto base = layout_of({{item("username"), item("os")}});
    StarshipLayout want = replaced(layout_of({{item("username"), native(item("os"))}}));
    out.push_back({"two-line design, no character anywhere: one line", base, std::nullopt, "", design_with(design),
                   std::optional<StarshipLayout>(want)});
  }
  // Without a current layout the live one is the base, and without either the blocks alone.
  out.push_back({"draft without layout: the live prompt is the base", std::optional<StarshipLayout>(),
                 "format = \"$os$username$character\"\n", "", design_with(layout_of({{item("directory")}})),
                 Check([](const auto& got) {
                   ASSERT_TRUE(got);
                   // Directory takes the slot of username, the only block in the live format, so
                   // it lands between os and character rather than at either end.
                   EXPECT_EQ(modules(*got), "os directory character");
                 })});
  out.push_back({"no draft, no live file: the blocks alone", std::nullopt, std::nullopt, "",
                 design_with(with_settings(layout_of({{styled("git_branch", "G")}}))),
                 Check([](const auto& got) {
                   ASSERT_TRUE(got);
                   // With no base at all, a plain character is added behind the blocks. The
                   // design's settings stay as they are, including the Preserve policy, which
                   // becomes Replace when there is a base.
                   StarshipLayout want = with_settings(layout_of({{styled("git_branch", "G"), item("character")}}));
                   EXPECT_EQ(*got, want);
                 })});
  // Failures.
  out.push_back({"newer draft: its English display text", std::nullopt, std::nullopt,
                 R"({"schema_version": 99, "id": "d", "name": "d"})", design_with(std::nullopt),
                 EnglishPrefix{"Unsupported version: "}});
  // Here the design does have a block, so a base is needed. The draft has no layout, the live file
  // is read, and its parse error is handed on.
  out.push_back({"broken live file, no draft layout", std::optional<StarshipLayout>(), "format = [\n", "",
                 design_with(layout_of({{item("directory")}})),
                 EnglishPrefix{"Parse error: "}});
  {
    auto base = kCurrent;
    // The design sets no padding, so the 9 of the base survives into the rebuilt layout and
    // exceeds the limit of 3. Saving the draft still succeeds; the error comes from the
    // projection.
    base.padding = 9;
    out.push_back({"the rebuilt layout does not validate", base, std::nullopt, "",
                   design_with(layout_of({{item("directory")}})),
                   Bilingual{"Prompt-Layout ungültig: der Abstand muss zwischen 0 und 3 liegen",
                             "Invalid prompt layout: padding must be 0–3"}});
  }
  return out;
}

TEST(ProjectDesignIntoDraft, Cases) {
  for (bool english : {false, true}) {
    test::LanguageScope language(english);
    for (const Case& c : cases()) {
      SCOPED_TRACE(c.name + (english ? " (en)" : " (de)"));
      // A new home for each row, created before any file is written, so that no draft or live file
      // carries over from the row before.
      test::TempHome home;
      if (c.live_toml) home.write(".config/starship.toml", *c.live_toml);
      if (!c.raw_draft.empty()) {
        home.write(".local/share/zarnwick/autosave_draft.json", c.raw_draft);
      } else if (c.current) {
        DesignModel draft = design::document::new_empty_design("draft", "Entwurf");
        // May assign an empty layout: the draft then exists on disk but has no prompt of its own.
        draft.global.prompt.layout = *c.current;
        ASSERT_TRUE(design::store::save_draft(draft));
      }
      // The copy shows that projecting leaves the caller's design unchanged, whether the call
      // succeeds or fails.
      const DesignModel before = c.design;
      const auto got = project_design_into_draft(c.design);
      EXPECT_EQ(c.design, before);

      // The error types come first and demand a failure; the other two demand success. A failed
      // ASSERT here ends the whole test, so later rows do not run, whereas one inside a Check
      // leaves only that lambda.
      if (const auto* prefix = std::get_if<EnglishPrefix>(&c.expected)) {
        ASSERT_FALSE(got);
        EXPECT_TRUE(got.error().starts_with(prefix->text)) << got.error();
      } else if (const auto* text = std::get_if<Bilingual>(&c.expected)) {
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), english ? text->en : text->de);
      } else if (const auto* check = std::get_if<Check>(&c.expected)) {
        ASSERT_TRUE(got) << got.error();
        (*check)(*got);
      } else {
        ASSERT_TRUE(got) << got.error();
        // Compares optionals, so a row can expect success with no layout, which is different from
        // an error.
        EXPECT_EQ(*got, std::get<0>(c.expected));
      }
    }
  }
}

}  // namespace
}  // namespace zarnwick::workbench::preview
