// The generator: worked examples, a commented file kept byte for byte, and the rules of the
// module pass that decide which keys change.
#include "adapters/starship/generate.hpp"

#include <gtest/gtest.h>

#include "helpers.hpp"

namespace zarnwick::adapters::starship {
namespace {
using namespace testing;
using design::model::ColorRgb;
using design::model::MergePolicy;
using design::model::SegmentShow;
namespace toml = platform::toml;

// Checks how a prompt layout is merged into the text of a starship.toml, working on strings
// without an adapter or a starship run. A layout is wrapped in a request and merged with an
// optional current text, and the merging helper also has Python's tomllib parse the result. Tests
// then compare whole texts with golden files, or read single keys back to see which ones the merge
// wrote, kept or removed. The format line is also tested alone, straight from a layout.
PromptApplyRequest request_for(StarshipLayout layout) {
  PromptApplyRequest r;
  r.prompt_type = "starship";
  r.layout = std::move(layout);
  return r;
}

// A failed merge is recorded with EXPECT and gives an empty string, so the calling test continues
// and fails on its own checks as well. Leaving out the current text stands for a missing file.
std::string merged(const StarshipLayout& layout, std::optional<std::string> current = std::nullopt) {
  auto out = merge_starship_toml(request_for(layout), current);
  EXPECT_TRUE(out.has_value()) << (out ? "" : out.error().text());
  // The outer level is success or error, the inner one whether there is a new text at all.
  if (!out || !*out) return {};
  EXPECT_TRUE(python_tomllib_parses(**out)) << **out;
  return **out;
}

// The keys a worked listing shows, in the order they are passed to it. Only os has its disabled
// key listed, because starship ships with that module switched off and the merge has to enable it.
const std::vector<std::pair<std::string, std::string>> kWorkedKeys = {
    {"os", "format"},
    {"os", "style"},
    {"os", "disabled"},
    {"directory", "format"},
    {"directory", "style"},
    {"git_branch", "format"},
    {"git_branch", "style"},
    {"character", "success_symbol"},
    {"character", "error_symbol"},
};

TEST(StarshipGenerate, WorkedExamplesMatchTheirListings) {
  struct Case {
    PromptSeparator sep;
    std::uint8_t padding;
    const char* golden;
  };
  for (const Case& c : {Case{PromptSeparator::PowerlineArrow, 1, "golden/worked-powerline_arrow.txt"},
                        Case{PromptSeparator::Rounded, 1, "golden/worked-rounded.txt"},
                        Case{PromptSeparator::None, 0, "golden/worked-none.txt"}}) {
    const auto layout = layout_of({{"os", "directory", "git_branch"}, {"character"}}, c.sep, c.padding);
    EXPECT_EQ(listing(merged(layout), kWorkedKeys), fixture(c.golden)) << c.golden;
  }
  // The whole file written from nothing.
  const auto layout =
      layout_of({{"os", "directory", "git_branch"}, {"character"}}, PromptSeparator::PowerlineArrow, 1);
  // The listings cover selected keys only; this compares every byte, including the order of tables
  // in a new file.
  EXPECT_EQ(merged(layout), fixture("golden/worked-powerline_arrow.toml"));
}

TEST(StarshipGenerate, CommentedFileKeepsUntouchedBytesAndTrailingComments) {
  auto layout = layout_of({{"directory", "character"}}, PromptSeparator::PowerlineArrow, 1);
  auto request = request_for(layout);
  request.add_newline = false;
  auto out = merge_starship_toml(request, fixture("fixtures/commented.toml"));
  ASSERT_TRUE(out && *out);
  EXPECT_EQ(**out, fixture("golden/commented-merged.toml"));
  EXPECT_TRUE(python_tomllib_parses(**out));
  // The same layout again changes nothing.
  auto again = merge_starship_toml(request, **out);
  // A repeated merge still returns a text rather than an empty value, so a caller has to compare
  // it with the file to see that there is no change.
  ASSERT_TRUE(again && *again);
  EXPECT_EQ(**again, **out);
}

TEST(StarshipGenerate, NoLayoutLeavesTheFileAlone) {
  PromptApplyRequest r;
  r.prompt_type = "starship";
  // The text is invalid TOML on purpose: success shows that without a layout the current text is
  // not rejected, however broken it is.
  auto out = merge_starship_toml(r, std::string("not = [valid"));
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->has_value());
}

TEST(StarshipGenerate, InvalidCurrentTextIsAParseError) {
  lib::ui_language_english.store(true);
  auto out =
      merge_starship_toml(request_for(layout_of({{"os"}}, PromptSeparator::None, 0)), std::string("[os\n"));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().kind(), lib::AppErrorKind::ParseError);
  EXPECT_TRUE(out.error().text().starts_with("the existing starship.toml is not valid TOML: "))
      << out.error().text();
}

TEST(StarshipGenerate, FormatValueForNativeItemsCharacterPlacementAndGitStatus) {
  struct Case {
    const char* name;
    StarshipLayout layout;
    const char* format;
  };
  // The native directory interrupts the slanted run, so os is closed before it and git_branch
  // opens a new shape after it. Directory's own color, #da627d, therefore appears nowhere in the
  // expected format.
  auto native_mid = layout_of({{"os", "directory", "git_branch"}}, PromptSeparator::Slant, 1);
  native_mid.lines[0][1].keep_native = true;
  // A gap goes only between two pills. Directory follows a native item and gets none, while
  // git_branch has its space inside its own parentheses, so starship drops gap and caps together
  // when the module is empty.
  auto pill_native = layout_of({{"os", "directory", "git_branch"}}, PromptSeparator::Rounded, 1);
  pill_native.lines[0][0].keep_native = true;
  // The character is named first and last but comes out once, at the end of the line after the
  // closing arrow.
  auto char_mid = layout_of({{"character", "os", "character"}}, PromptSeparator::PowerlineArrow, 1);
  auto disabled = layout_of({{"os", "nonexistent", "directory"}}, PromptSeparator::None, 0);
  disabled.lines[0][0].enabled = false;
  const Case cases[] = {
      {"slant run broken by a native item", native_mid,
       "[\ue0ba](fg:#9a348e)$os[\ue0bc](fg:#9a348e)$directory[\ue0ba](fg:#fca17d)$git_branch[\ue0bc](fg:#"
       "fca17d)"},
      {"native first pill takes no gap", pill_native,
       "$os([\ue0b6](fg:#da627d)$directory[\ue0b4](fg:#da627d))([ "
       "\ue0b6](fg:#fca17d)$git_branch[\ue0b4](fg:#fca17d))"},
      {"character closes its line once", char_mid, "$os[\ue0b0](fg:#9a348e) $character"},
      {"disabled and unknown items are left out", disabled, "$directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(build_starship_format(c.layout), c.format) << c.name;
  EXPECT_EQ(build_starship_format(StarshipLayout{}), "");

  // Native items keep their table untouched; disabled and unknown ones too.
  const std::string text = merged(native_mid, std::string("[directory]\ntruncation_length = 2\n"));
  // The layout has a color for directory, but a native item must not get a style written into its
  // table.
  EXPECT_EQ(value(text, "directory", "style"), std::nullopt);
  EXPECT_FALSE(value(merged(disabled), "os", "disabled"));
  auto gs = layout_of({{"git_status"}}, PromptSeparator::PowerlineArrow, 1);
  // git_status is built from two variables instead of one named after the module, so it needs its
  // own format text.
  EXPECT_EQ(value(merged(gs), "git_status", "format")->text, "([ $all_status$ahead_behind ]($style))");
}

TEST(StarshipGenerate, ModulePassRules) {
  // Visibility, durations, enabling, symbols and the home symbol.
  auto layout = layout_of({{"username", "hostname", "cmd_duration", "directory", "time", "status"}},
                          PromptSeparator::PowerlineArrow, 0);
  // Each setting below maps to a different key: Always to show_always = true, Auto to ssh_only =
  // true, and seconds to milliseconds.
  layout.lines[0][0].show = SegmentShow::Always;
  layout.lines[0][1].show = SegmentShow::Auto;
  layout.lines[0][2].min_seconds = 2;
  layout.lines[0][3].bold = true;
  layout.lines[0][3].symbol = "\uf07c";
  layout.lines[0][4].symbol = "T";
  const std::string current =
      "[directory]\ndisabled = true\nhome_symbol = \"\uf015 \"\n[username]\nshow_always = false # mine\n";
  const std::string text = merged(layout, current);
  EXPECT_EQ(value(text, "username", "show_always")->boolean, true);
  // The username module has one style for normal users and one for root; both must be written or
  // the color would change with the user.
  EXPECT_EQ(value(text, "username", "style_user")->text, "bg:#9a348e fg:#eeeeee");
  EXPECT_EQ(value(text, "username", "style_root")->text, "bg:#9a348e fg:#eeeeee");
  // Only the value is replaced; the user's trailing comment stays on the line.
  EXPECT_NE(text.find("show_always = true # mine"), std::string::npos);
  EXPECT_EQ(value(text, "hostname", "ssh_only")->boolean, true);
  // starship counts min_time in milliseconds: 2 seconds become 2 * 1000 = 2000.
  EXPECT_EQ(value(text, "cmd_duration", "min_time")->integer, 2000);
  // The file had switched directory off; placing it in the layout switches it on again.
  EXPECT_EQ(value(text, "directory", "disabled")->boolean, false);
  EXPECT_EQ(value(text, "directory", "style")->text, "bg:#da627d fg:#eeeeee bold");
  // With the arrow separator a space stays on both sides even at padding 0. The symbol goes before
  // the module's variable with one space between.
  EXPECT_EQ(value(text, "directory", "format")->text, "[ \uf07c $path ]($style)");
  // The icon and its trailing space contain neither a letter nor "~", so "~" is appended to keep
  // the home folder recognizable.
  EXPECT_EQ(value(text, "directory", "home_symbol")->text, "\uf015 ~");
  EXPECT_EQ(value(text, "time", "format")->text, "[ T $time ]($style)");
  // starship has these two disabled by default, so the key must be written. cmd_duration is on by
  // default and not disabled in the file, so it gets no such key.
  for (const char* m : {"time", "status"}) EXPECT_EQ(value(text, m, "disabled")->boolean, false) << m;
  EXPECT_FALSE(value(text, "cmd_duration", "disabled"));

  // Home symbols, where the directory's format is written: empty becomes "~", letters or "~" stay.
  auto dir = layout_of({{"directory"}}, PromptSeparator::None, 0);
  dir.lines[0][0].symbol = "D";
  EXPECT_EQ(
      value(merged(dir, std::string("[directory]\nhome_symbol = \"\"\n")), "directory", "home_symbol")->text,
      "~");
  EXPECT_EQ(
      value(merged(dir, std::string("[directory]\nhome_symbol = \"home\"\n")), "directory", "home_symbol")
          ->text,
      "home");
  EXPECT_EQ(
      value(merged(dir, std::string("[directory]\nhome_symbol = \"\uf015~\"\n")), "directory", "home_symbol")
          ->text,
      "\uf015~");
}

TEST(StarshipGenerate, CharacterStylesAndSymbols) {
  const std::string user =
      "[character]\nsuccess_symbol = \"[\u279c](bold cyan)\"\nerror_symbol = \"[x](bold yellow)\"\n";
  auto layout = layout_of({{"character"}}, PromptSeparator::None, 0);
  // A dollar sign starts a variable in starship's format strings, so it has to be written with a
  // backslash before it.
  layout.success_symbol = "$";
  std::string text = merged(layout, user);
  EXPECT_EQ(value(text, "character", "success_symbol")->text, "[\\$](bold cyan)");
  // No error symbol is set, so the success symbol stands in for it, while each key keeps the style
  // the user had given it: cyan for success, yellow for error.
  EXPECT_EQ(value(text, "character", "error_symbol")->text, "[\\$](bold yellow)");
  EXPECT_FALSE(value(text, "character", "format"));
  layout.lines[0][0].fg = ColorRgb{0x11, 0x22, 0x33};
  layout.lines[0][0].bold = true;
  layout.error_symbol = "!";
  text = merged(layout, std::string("[character]\n"));
  // Without earlier symbols in the file the item's own color and bold apply to the success symbol,
  // 0x11, 0x22, 0x33 giving #112233. The error symbol takes bold red instead, so a failure stays
  // visible.
  EXPECT_EQ(value(text, "character", "success_symbol")->text, "[\\$](fg:#112233 bold)");
  EXPECT_EQ(value(text, "character", "error_symbol")->text, "[!](bold red)");
}

TEST(StarshipGenerate, LayoutWideKeysAndPolicy) {
  auto layout = layout_of({{"directory"}}, PromptSeparator::None, 0);
  const std::string user_format =
      "format = \"$all\"\nright_format = \"$time\"\n[directory]\nfish_style_pwd_dir_length = 1\n[time]\ndisabled = false\n";
  std::string text = merged(layout, user_format);
  EXPECT_EQ(value(text, "", "format")->text, "$all");  // preserve keeps the user's line
  // "$time" and the length 1 are exactly the values the merge writes for right_prompt and
  // short_dir. With those options off, such values are taken out again.
  EXPECT_FALSE(value(text, "", "right_format"));
  EXPECT_FALSE(value(text, "directory", "fish_style_pwd_dir_length"));

  layout.format_policy = MergePolicy::Replace;
  layout.short_dir = true;
  layout.right_prompt = "time";
  // A requested right prompt replaces the user's longer right_format, and Replace does the same
  // for the format line.
  text = merged(layout, std::string("format = \"$all\"\nright_format = \"$time$battery\"\n"));
  EXPECT_EQ(value(text, "", "format")->text, "$directory");
  EXPECT_EQ(value(text, "", "right_format")->text, "$time");
  EXPECT_EQ(value(text, "time", "disabled")->boolean, false);
  EXPECT_EQ(value(text, "directory", "fish_style_pwd_dir_length")->integer, 1);

  layout.short_dir = false;
  layout.right_prompt.reset();
  text = merged(
      layout, std::string("right_format = \"$time$battery\"\n[directory]\nfish_style_pwd_dir_length = 2\n"));
  // These values differ from what the merge itself writes, so they count as the user's own and
  // stay although both options are off.
  EXPECT_EQ(value(text, "", "right_format")->text, "$time$battery");
  EXPECT_EQ(value(text, "directory", "fish_style_pwd_dir_length")->integer, 2);

  // A module key holding a plain value is left alone; its variable still stands in the line.
  auto branch = layout_of({{"git_branch"}}, PromptSeparator::None, 0);
  text = merged(branch, std::string("git_branch = \"mine\"\n"));
  EXPECT_EQ(value(text, "", "git_branch")->text, "mine");
  EXPECT_EQ(value(text, "", "format")->text, "$git_branch");
}

TEST(StarshipGenerate, InlineTablesAreEditedInPlace) {
  auto layout = layout_of({{"directory"}}, PromptSeparator::None, 0);
  layout.lines[0][0].symbol = "D";
  layout.lines[0][0].fg = ColorRgb{0x12, 0x34, 0x56};
  const std::string text = merged(layout, std::string("directory = { truncation_length = 2 }\n"));
  EXPECT_EQ(value(text, "directory", "truncation_length")->integer, 2);
  // With no separator and padding 0 the space follows the styled part instead of lying inside it,
  // so it carries no color.
  EXPECT_EQ(value(text, "directory", "format")->text, "[D $path]($style) ");
  EXPECT_EQ(value(text, "directory", "style")->text, "fg:#123456");
  // The new keys must go inside the braces: a separate [directory] header would define the same
  // table twice, which TOML forbids.
  EXPECT_EQ(text.find("[directory]"), std::string::npos) << text;
}

}  // namespace
}  // namespace zarnwick::adapters::starship
