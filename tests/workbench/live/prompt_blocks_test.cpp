// Prompt blocks and layouts, and the live prompt read back from starship.toml.
#include "workbench/live/prompt_blocks.hpp"

#include <gtest/gtest.h>

#include "adapters/starship/generate.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"
#include "workbench/live/layout_support.hpp"
#include "workbench/live/live_prompt.hpp"

namespace zarnwick::workbench::live {
namespace {

using design::model::ColorRgb;
using design::model::ColorValue;
using design::model::MergePolicy;
using design::model::PaletteRole;
using design::model::PromptSeparator;

using layout_test::item;
using layout_test::modules;

// Starts from the shared item helper and changes nothing but the symbol. That one setting is
// enough to make an item count as not bare, which BuildPromptLayout relies on for its os item.
LayoutItem with_symbol(std::string module, std::string symbol) {
  auto i = item(std::move(module));
  i.symbol = std::move(symbol);
  return i;
}
// Settings other than lines and separator keep the defaults of StarshipLayout, so a test that
// needs padding, right_prompt or a format policy sets it afterwards.
StarshipLayout layout_of(Lines lines, PromptSeparator sep = PromptSeparator::None) {
  StarshipLayout l;
  l.lines = std::move(lines);
  l.separator = sep;
  return l;
}

// The lookup is case-sensitive, so "User" finds nothing. The character module has no block id,
// which is why a block list can't ask for it and the layout builder has to place it by itself.
TEST(PromptBlockTable, BothDirectionsExact) {
  EXPECT_EQ(prompt_module_for_block("user"), "username");
  EXPECT_EQ(prompt_module_for_block("git"), "git_branch");
  EXPECT_EQ(prompt_block_for_module("directory"), "dir");
  EXPECT_EQ(prompt_block_for_module("rust"), "rust");
  EXPECT_EQ(prompt_module_for_block("User"), std::nullopt);
  EXPECT_EQ(prompt_block_for_module("character"), std::nullopt);
}

TEST(BuildPromptLayout, Cases) {
  auto disabled_dir = with_symbol("directory", "D ");
  disabled_dir.enabled = false;
  auto styled_user = with_symbol("username", "u ");
  styled_user.bold = true;
  // An absent layout and a layout without lines are different inputs. For the block dir alone the
  // second one gives just "directory", while an absent layout also gets a character item at the
  // end. In the expected text a space parts items and " | " parts lines.
  struct Case {
    std::string name;
    std::optional<StarshipLayout> existing;
    std::vector<std::string> blocks;
    std::string expected;
  };
  // Positions of block modules in the existing layout act as slots, filled from the front in block
  // order. With username, os, character and the blocks user, dir, the user block takes the one
  // slot and dir goes right behind it, before os. With username, directory, git_branch, character
  // and the block git, the git_branch item moves into the first slot and the two slots left over
  // vanish. With no slot at all, new blocks go before a character item in the first line, or else
  // to that line's end.
  const Case cases[] = {
      {"no layout", std::nullopt, {"user", "dir"}, "username directory character"},
      {"slot then insert after it", layout_of({{item("username"), item("os"), item("character")}}, PromptSeparator::Rounded),
       {"user", "dir"}, "username directory os character"},
      {"no slot: before the character item", layout_of({{item("os"), item("character")}}), {"time", "status"},
       "os time status character"},
      {"no slot, no character in the first line", layout_of({{item("os")}, {item("character")}}), {"time", "status"},
       "os time status | character"},
      {"pool copy fills the first slot", layout_of({{item("username"), item("directory"), item("git_branch"), item("character")}}),
       {"git"}, "git_branch character"},
      {"repeats and unknown ids", std::nullopt, {"user", "user", "xyz"}, "username character"},
      {"an emptied line disappears", layout_of({{item("os")}, {item("username")}}), {"dir"}, "os | directory"},
      {"nothing left keeps one empty line", layout_of({{item("username")}}), {}, ""},
      {"no lines at all", layout_of({}), {"dir"}, "directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto built = build_prompt_layout(c.existing, c.blocks);
    // Stops the test on failure, because the checks below dereference the result.
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(modules(*built), c.expected);
    // An expected text of "" names no module, so the one empty line that has to remain is checked
    // separately.
    EXPECT_FALSE(built->lines.empty());
    // Rebuilding an existing layout must replace the format in the file, while a layout made from
    // nothing leaves the policy at Preserve.
    EXPECT_EQ(built->format_policy, c.existing ? MergePolicy::Replace : MergePolicy::Preserve);
  }

  // Settings: foreign items kept, bare ones made native; reused items come back enabled.
  auto styled_os = with_symbol("os", "O ");
  // The blocks are requested in the opposite order to the items here, so dir lands in username's
  // slot and user in directory's. The checks below show that settings travel with the module and
  // do not stay with the slot.
  auto existing = layout_of({{styled_user, disabled_dir, styled_os, item("character"), item("nodejs")}}, PromptSeparator::Rounded);
  existing.padding = 2;
  existing.short_dir = true;
  existing.right_prompt = "time";
  auto built = build_prompt_layout(existing, {"dir", "user"});
  ASSERT_TRUE(built) << built.error();
  ASSERT_EQ(modules(*built), "directory username os character nodejs");
  // Comparing the whole item proves that enabled is the one field that changes; the symbol "D "
  // has to survive the reuse.
  auto enabled_dir = disabled_dir;
  enabled_dir.enabled = true;
  EXPECT_EQ(built->lines[0][0], enabled_dir);
  EXPECT_EQ(built->lines[0][1], styled_user);
  EXPECT_EQ(built->lines[0][2], styled_os) << "not bare: keeps keep_native false";
  // The character and nodejs items carry nothing beyond their module name, so they are handed back
  // to the file's own settings through keep_native.
  EXPECT_TRUE(built->lines[0][3].keep_native);
  EXPECT_TRUE(built->lines[0][4].keep_native);
  EXPECT_EQ(built->separator, PromptSeparator::Rounded);
  EXPECT_EQ(built->padding, 2);
  EXPECT_TRUE(built->short_dir);
  EXPECT_EQ(built->right_prompt, "time");

  // Two items of one module: the first one's settings fill every slot.
  built = build_prompt_layout(layout_of({{with_symbol("username", "a "), item("os"), with_symbol("username", "b ")}}),
                              {"user", "dir"});
  ASSERT_TRUE(built);
  EXPECT_EQ(modules(*built), "username os directory");
  // The user block takes the first username slot and dir the second, so the symbol "b " is gone
  // from the result.
  EXPECT_EQ(built->lines[0][0].symbol, "a ");
}

// A symbol of 200 characters makes the built layout invalid, and the builder has to return an
// error for it, with no shortened or partial layout.
TEST(BuildPromptLayout, InvalidResultIsRefused) {
  auto long_symbol = with_symbol("username", std::string(200, 'x'));
  for (bool english : {true, false}) {
    // Lives until the end of the iteration, because the error text is created inside
    // build_prompt_layout and has to be in this language.
    zarnwick::test::LanguageScope lang(english);
    auto built = build_prompt_layout(layout_of({{long_symbol}}), {"user"});
    ASSERT_FALSE(built);
    // Searching backwards from position 0 can match nowhere but at the start, so a result of 0
    // means the message begins with the prefix. The detail behind it may change freely.
    EXPECT_EQ(built.error().rfind(english ? "Invalid prompt layout: " : "Prompt-Layout ungültig: ", 0), 0u) << built.error();
  }
}

// The disabled username yields no block, but the disabled cmd_duration is still protected.
// directory and os each occur twice, on different lines, and are listed once. The character module
// belongs to neither list.
TEST(PromptBlocksFromModules, BlocksAndProtectedModules) {
  auto user = item("username");
  user.enabled = false;
  auto cmd = item("cmd_duration");
  cmd.enabled = false;
  const auto blocks = prompt_blocks_from_modules({{user, item("directory"), item("os")}, {item("character"), item("os"), cmd, item("directory")}});
  EXPECT_EQ(blocks.block_ids, (std::vector<std::string>{"dir"}));
  EXPECT_EQ(blocks.protected_modules, (std::vector<std::string>{"os", "cmd_duration"}));
}

// With a separator a segment's colour is its background, and git, which has none, falls back to
// its foreground. The directory background is a palette role with no RGB value, so dir gets no
// entry and its foreground is not used instead. The first git item decides, so the 1,1,1
// background of the second never shows. Disabled items and modules without a block, such as os,
// are left out.
TEST(PromptSegmentColors, FilledTakesTheBackground) {
  auto dir = item("directory");
  dir.fg = ColorValue(ColorRgb{0x11, 0x22, 0x33});
  dir.bg = ColorValue(PaletteRole::Accent);
  auto git = item("git_branch");
  git.fg = ColorValue(ColorRgb{0xAA, 0, 0});
  auto second_git = item("git_branch");
  second_git.bg = ColorValue(ColorRgb{1, 1, 1});
  auto off = item("time");
  off.enabled = false;
  off.fg = ColorValue(ColorRgb{1, 2, 3});
  auto os = item("os");
  os.fg = ColorValue(ColorRgb{1, 2, 3});
  const Lines lines = {{dir, git, second_git, off, os}};
  EXPECT_EQ(prompt_segment_colors(layout_of(lines, PromptSeparator::Rounded)),
            (std::map<std::string, std::string>{{"git", "#aa0000"}}));
  EXPECT_EQ(prompt_segment_colors(layout_of(lines, PromptSeparator::None)),
            (std::map<std::string, std::string>{{"dir", "#112233"}, {"git", "#aa0000"}}));
}

TEST(CharacterItem, MarkersAndTakeOver) {
  auto native = item("character");
  native.keep_native = true;
  Lines lines = {{native}, {native}};
  design::document::ExtraMap markers = {{"v2_prompt_symbol_edited", "yes"}};
  apply_prompt_edit_markers(lines, markers);
  EXPECT_TRUE(lines[0][0].keep_native) << "only JSON true counts";
  // One marker that is JSON true is enough, though the other still holds text. It releases the
  // character items on both lines, not just the first.
  markers["v2_prompt_accent_edited"] = true;
  apply_prompt_edit_markers(lines, markers);
  EXPECT_FALSE(lines[0][0].keep_native);
  EXPECT_FALSE(lines[1][0].keep_native);

  auto l = layout_of({{item("os")}, {item("directory")}});
  // Without a character item, one is appended to the last line; a layout with no lines first needs
  // a line to hold it.
  take_over_character_item(l);
  EXPECT_EQ(modules(l), "os | directory character");
  EXPECT_EQ(l.format_policy, MergePolicy::Preserve) << "a format of the user's without the character stays";
  auto empty = layout_of({});
  take_over_character_item(empty);
  EXPECT_EQ(modules(empty), "character");
  auto has = layout_of({{native}});
  take_over_character_item(has);
  EXPECT_FALSE(has.lines[0][0].keep_native);
  EXPECT_EQ(has.format_policy, MergePolicy::Preserve);
}

TEST(DraftPromptLayout, DraftLiveOrDefault) {
  // Has to exist before the first lookup, since a draft without a layout falls back to the
  // starship.toml in the home folder.
  test::TempHome home;
  auto draft = design::document::new_empty_design("d", "D");
  // No layout, no live file: the default blocks.
  EXPECT_EQ(*draft_prompt_or_live(draft), std::nullopt);
  // The result has two levels: the outer one fails on a read error, and the inner one is empty
  // when neither draft nor file has a layout. This function turns the inner empty case into the
  // default blocks.
  auto def = draft_prompt_layout_or_default(draft);
  ASSERT_TRUE(def);
  EXPECT_EQ(modules(*def), "username directory git_branch character");
  // An empty layout keeps its settings and gets the default lines.
  draft.global.prompt.layout = layout_of({{}}, PromptSeparator::Slant);
  def = draft_prompt_layout_or_default(draft);
  ASSERT_TRUE(def);
  EXPECT_EQ(modules(*def), "username directory git_branch character");
  EXPECT_EQ(def->separator, PromptSeparator::Slant);
  // The plain lookup returns the draft's own layout untouched, empty line included, and does not
  // look further just because it shows nothing.
  EXPECT_EQ(**draft_prompt_or_live(draft), layout_of({{}}, PromptSeparator::Slant));
  // The live layout when the draft has none; its read failure is passed on.
  draft.global.prompt.layout.reset();
  home.write(".config/starship.toml", "format = \"$os$character\"\n");
  EXPECT_EQ(modules(**draft_prompt_or_live(draft)), "os character");
  // An array that is never closed is a TOML syntax error. It must not be taken for a missing file,
  // or the default blocks would hide the user's broken configuration.
  home.write(".config/starship.toml", "format = [\n");
  EXPECT_FALSE(draft_prompt_or_live(draft));
  EXPECT_FALSE(draft_prompt_layout_or_default(draft));
}

TEST(LivePrompt, FromTheFile) {
  test::TempHome home;
  auto empty = read_live_starship_prompt();
  ASSERT_TRUE(empty);
  // A missing file is a success with default settings, not an error.
  EXPECT_EQ(*empty, LivePromptSettings{});
  home.write(".config/starship.toml", "add_newline = false\nformat = \"$username$directory$git_branch$character\"\n");
  auto live = read_live_starship_prompt();
  ASSERT_TRUE(live);
  EXPECT_EQ(live->segments, (std::vector<std::string>{"user", "dir", "git"}));
  EXPECT_TRUE(live->protected_modules.empty());
  EXPECT_EQ(live->add_newline, false);
  EXPECT_EQ(live->separator, "none");
  // The format consists of block modules and the character alone, so nothing in it belongs to the
  // user in particular.
  EXPECT_FALSE(live->own_format);
  ASSERT_TRUE(live->layout);

  home.write(".config/starship.toml", "format = \"$username$nodejs hello $character\"\n");
  live = read_live_starship_prompt();
  ASSERT_TRUE(live);
  EXPECT_EQ(live->protected_modules, (std::vector<std::string>{"nodejs"}));
  EXPECT_TRUE(live->own_format) << "the text is the user's own";
  home.write(".config/starship.toml", "[directory]\nstyle = \"bold cyan\"\n");
  live = read_live_starship_prompt();
  ASSERT_TRUE(live);
  EXPECT_TRUE(live->own_format) << "starship's default prompt, which a block change replaces";
  EXPECT_EQ(live->segments, (std::vector<std::string>{"user", "dir", "git", "rust"})) << "the modules it shows";
  home.write(".config/starship.toml", "format = \"$username$nodejs hello $character\"\n");
  live = read_live_starship_prompt();
  ASSERT_TRUE(live);
  // A file without add_newline reports it as unset, which differs from the false read in the first
  // case.
  EXPECT_EQ(live->add_newline, std::nullopt);

  // A STARSHIP_CONFIG inside the per-terminal folders is ignored.
  home.write(".config/zarnwick/terminals/kitty/starship.toml", "format = \"$rust$character\"\n");
  home.set_env("STARSHIP_CONFIG", (home.config() / "zarnwick/terminals/kitty/starship.toml").string());
  live = read_live_starship_prompt();
  ASSERT_TRUE(live);
  // The variable points at a prompt showing rust; getting user proves that the file in the home
  // folder was read.
  EXPECT_EQ(live->segments, (std::vector<std::string>{"user"}));
  home.set_env("STARSHIP_CONFIG", std::nullopt);

  home.write(".config/starship.toml", "format = [\n");
  EXPECT_EQ(read_live_starship_prompt().error().rfind("Parse error: ", 0), 0u) << read_live_starship_prompt().error();
  // The content is one long TOML comment and parses as such, so the refusal comes from the size of
  // 513 KiB.
  home.write(".config/starship.toml", std::string(513 * 1024, '#'));
  EXPECT_FALSE(read_live_starship_prompt());
}

// What the generator merges into starship.toml reads back as the same prompt.
TEST(LivePrompt, MergedLayoutsReadBack) {
  // Runs through the separators by number from 0 to 5; a further separator is not covered until
  // this bound grows.
  for (std::size_t s = 0; s < 6; ++s) {
    const auto separator = static_cast<PromptSeparator>(s);
    SCOPED_TRACE(design::model::enum_name(separator));
    const bool filled = separator != PromptSeparator::None;
    Lines lines(1);
    std::uint8_t shade = 0x10;
    for (std::string module : {"username", "directory", "git_branch", "time"}) {
      auto i = item(module);
      const ColorValue colour(ColorRgb{shade, 0x22, static_cast<std::uint8_t>(0xff - shade)});
      // The four modules get the shades 0x10, 0x40, 0x70 and 0xa0, all different, so two swapped
      // colours would show. The last step ends at 0xd0 and still fits the byte.
      shade += 0x30;
      if (filled) {
        i.bg = colour;
        // The same foreground for all filled segments makes a reader that takes the wrong colour
        // side fail the comparison of segment_colors.
        i.fg = ColorValue(ColorRgb{0xee, 0xee, 0xee});
      } else {
        i.fg = colour;
      }
      lines[0].push_back(i);
    }
    lines[0].push_back(item("character"));
    auto layout = layout_of(lines, separator);
    layout.format_policy = MergePolicy::Replace;
    adapters::PromptApplyRequest request{.prompt_type = "starship", .preset = std::nullopt, .current_text = std::nullopt,
                                         .layout = layout, .add_newline = true};
    // The user's text brings a comment and a foreign table, so the merge has to work around
    // existing content, and the nodejs table must not turn up as a segment.
    auto merged = adapters::starship::merge_starship_toml(request, "# mine\n[nodejs]\ndisabled = true\n");
    // Both levels are checked: that the merge succeeded and that it produced a text to write.
    ASSERT_TRUE(merged && *merged);
    auto live = live_prompt_from_toml(**merged);
    ASSERT_TRUE(live) << live.error();
    EXPECT_EQ(live->segments, (std::vector<std::string>{"user", "dir", "git", "time"})) << **merged;
    EXPECT_EQ(live->separator, std::string(design::model::enum_name(separator))) << **merged;
    // Compares what was parsed back with the colours computed directly from the layout, which ties
    // the generator and the reader to one rule for filled and plain segments.
    EXPECT_EQ(live->segment_colors, prompt_segment_colors(layout)) << **merged;
    EXPECT_EQ(live->add_newline, true);
    EXPECT_FALSE(live->own_format);
  }
}

}  // namespace
}  // namespace zarnwick::workbench::live
