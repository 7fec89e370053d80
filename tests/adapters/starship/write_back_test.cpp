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

}  // namespace
}  // namespace zarnwick::adapters::starship
