// A user's own starship.toml, imported and merged back with no edit in between, keeps every
// byte under both format policies.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapters/starship/generate.hpp"
#include "adapters/starship/import.hpp"

namespace zarnwick::adapters::starship {
namespace {

using design::model::LayoutItem;
using design::model::MergePolicy;
using design::model::StarshipLayout;

std::string merged(const StarshipLayout& layout, const std::optional<bool>& add_newline, const std::string& text) {
  PromptApplyRequest request;
  request.prompt_type = "starship";
  request.layout = layout;
  request.add_newline = add_newline;
  auto out = merge_starship_toml(request, text);
  EXPECT_TRUE(out && *out) << text;
  return out && *out ? **out : std::string();
}

TEST(StarshipWriteBack, EachShapeComesBackByteIdentical) {
  struct Case {
    const char* what;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"modules used in the format without a table of their own", "format = \"$hostname$directory$character\"\n"},
      {"the prompt symbol left to starship", "format = \"$directory$character\"\n[directory]\nstyle = \"fg:#ffffff\"\n"
                                             "format = \"[$path]($style) \"\n"},
      {"styled caps between modules",
       "format = \"[\ue0b6](red)$username[\ue0b0](bg:red fg:red)$hostname[\ue0b0](bg:white fg:red)$directory"
       "[\ue0b0](fg:white)$character\"\n"},
      {"literal text between modules", "format = \"$username@$hostname in $directory > \"\n"},
      {"modules off by default, named in the format", "format = \"$time$status$cmd_duration\"\n"},
      {"a module's own format without a trailing space",
       "format = \"$cmd_duration\"\n[cmd_duration]\nformat = '[took $duration]($style)'\nstyle = \"fg:#ffffff\"\n"},
      {"a module the user turned off keeps its place",
       "format = \"$directory$git_branch$git_status\"\n[git_status]\ndisabled = true\n"},
      {"a style spelt otherwise",
       "format = \"$directory\"\n[directory]\nstyle = \"bold fg:#FFFFFF\"\nformat = \"[$path]($style) \"\n"},
      {"no format at all", "add_newline = false\n[directory]\ntruncation_length = 2\n"},
      {"two lines and a right prompt",
       "format = \"$directory\\n$character\"\nright_format = \"$time\"\n[time]\ndisabled = false\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto imported = import_starship_toml(c.text);
    ASSERT_TRUE(imported) << c.text;
    for (MergePolicy policy : {MergePolicy::Preserve, MergePolicy::Replace}) {
      StarshipLayout layout = imported->layout;
      layout.format_policy = policy;
      const std::string once = merged(layout, imported->add_newline, c.text);
      EXPECT_EQ(once, c.text) << (policy == MergePolicy::Replace ? "replace" : "preserve");
      EXPECT_EQ(merged(layout, imported->add_newline, once), once);
    }
  }
}

TEST(StarshipWriteBack, ALayoutShowingNothingWritesNoFormatWhereThereWasNone) {
  StarshipLayout layout;
  LayoutItem off;
  off.module = "directory";
  off.enabled = false;
  layout.lines = {{off}};
  for (MergePolicy policy : {MergePolicy::Preserve, MergePolicy::Replace}) {
    layout.format_policy = policy;
    EXPECT_EQ(merged(layout, std::nullopt, "[directory]\ndisabled = true\n"), "[directory]\ndisabled = true\n");
  }
  // Turned on again, the module shows where it was.
  auto imported = import_starship_toml("format = \"$directory$git_branch$git_status\"\n[git_status]\ndisabled = true\n");
  ASSERT_TRUE(imported);
  StarshipLayout on = imported->layout;
  on.format_policy = MergePolicy::Replace;
  ASSERT_EQ(on.lines[0].size(), 3u);
  on.lines[0][2].enabled = true;
  const std::string text = merged(on, std::nullopt, "format = \"$directory$git_branch$git_status\"\n[git_status]\ndisabled = true\n");
  EXPECT_NE(text.find("$git_status"), std::string::npos) << text;
}

// A right_format of exactly one module that the file does not show running is the user's: it
// is no right prompt of the design, and writing the design back neither turns the module on nor
// removes the line. Choosing that right prompt in the design does turn it on.
TEST(StarshipWriteBack, AUsersOwnRightFormatOfOneModuleStaysAsItIs) {
  const std::vector<std::string> texts = {
      "right_format = \"$time\"\n[time]\ndisabled = true\n",
      "right_format = \"$time\"\n",
      "right_format = '$time'\n\n[time]\nformat = \"at [$time]($style)\"\ndisabled = true\n",
      "right_format = '''$status'''\n[status]\ndisabled = true\n",
      "right_format = \"$status\"\n",
      "right_format = \"$cmd_duration\"\n[cmd_duration]\ndisabled = true\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    auto imported = import_starship_toml(text);
    ASSERT_TRUE(imported);
    EXPECT_FALSE(imported->layout.right_prompt);
    for (MergePolicy policy : {MergePolicy::Preserve, MergePolicy::Replace}) {
      StarshipLayout layout = imported->layout;
      layout.format_policy = policy;
      EXPECT_EQ(merged(layout, imported->add_newline, text), text);
    }
  }
  // Written here, it is the design's and goes when the design has none.
  const std::string ours = "right_format = \"$time\"\n[time]\ndisabled = false\n";
  auto imported = import_starship_toml(ours);
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->layout.right_prompt, "time");
  StarshipLayout none = imported->layout;
  none.right_prompt.reset();
  EXPECT_EQ(merged(none, std::nullopt, ours), "[time]\ndisabled = false\n");
  // The user choosing the time as right prompt turns the module on.
  StarshipLayout chosen = import_starship_toml(texts[0])->layout;
  chosen.right_prompt = "time";
  EXPECT_EQ(merged(chosen, std::nullopt, texts[0]), ours);
}

}  // namespace
}  // namespace zarnwick::adapters::starship
