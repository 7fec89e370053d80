// A user's config.jsonc, imported and written back with at most one setting changed, keeps every
// other byte: the spelling of its logo, its percent settings, its white space and its ending.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapters/fastfetch/generate_config.hpp"
#include "adapters/fastfetch/import.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

using design::sysinfo::FetchLayout;
using design::sysinfo::GroupBoxStyle;
using design::sysinfo::MergePolicy;

// A failed render counts as a test failure here and comes back as an empty string, so the caller's
// comparison fails too and no result is read out of an error.
std::string written(const std::string& text, const FetchLayout& layout) {
  auto out = render_fetch_config_text(text, layout, std::nullopt);
  EXPECT_TRUE(out) << (out ? "" : out.error().text());
  return out ? out->config_text : std::string();
}

// An empty edit and an empty expected go together in the fixtures that must come back byte for
// byte. A fixture with an edit spells out the whole file, so a stray change elsewhere in it shows
// up as well.
struct Case {
  std::string name;
  std::string text;
  std::function<void(FetchLayout&)> edit;  // the one setting the user changes, if any
  std::string expected;                    // empty: the text itself
};

TEST(FetchUntouchedSettings, OnlyTheChangedSettingChanges) {
  // One colour on the layout is expected as nine numbered entries in the file, which is why the
  // expected text for a single "red" needs all of them.
  const std::string nine_red = R"("color": {"1": "red", "2": "red", "3": "red", "4": "red", "5": "red", )"
                               R"("6": "red", "7": "red", "8": "red", "9": "red"})";
  // The two logo edits differ on purpose in what they add: a colour alone leaves the source
  // without a type, while choosing debian also writes "type": "builtin". New keys are expected
  // behind the ones already there, as with "display" after "modules" in the last case.
  const std::vector<Case> cases = {
      {"a small built-in logo without a type", R"({"logo": {"source": "arch_small"}, "modules": ["os"]})", {}, ""},
      {"a built-in logo of type auto", R"({"logo": {"type": "auto", "source": "Debian"}, "modules": ["os"]})", {}, ""},
      {"a hidden logo by its type", R"({"logo": {"type": "none"}, "modules": ["os"]})", {}, ""},
      {"a hidden logo by its source", R"({"logo": {"source": "NONE"}, "modules": ["os"]})", {}, ""},
      {"a small built-in logo gets a colour, and no type",
       R"({"logo": {"source": "arch_small"}, "modules": ["os"]})",
       [](FetchLayout& l) { l.logo_color = design::model::NativeColor{"red"}; },
       R"({"logo": {"source": "arch_small", )" + nine_red + R"(}, "modules": ["os"]})"},
      {"another built-in logo chosen", R"({"logo": {"source": "arch_small"}, "modules": ["os"]})",
       [](FetchLayout& l) { l.logo = design::sysinfo::FetchLogoBuiltin{"debian"}; },
       R"({"logo": {"source": "debian", "type": "builtin"}, "modules": ["os"]})"},
      {"percent colours equal to the traffic light's",
       R"({"display": {"percent": {"type": 3, "color": {"yellow": "yellow", "red": "red"}}}, "modules": ["memory"]})",
       {}, ""},
      {"thresholds equal to the traffic light's",
       R"({"display": {"percent": {"type": 3, "green": 30, "yellow": 70}}, "modules": ["memory"]})", {}, ""},
      {"the whole traffic light stays while it is on",
       R"({"display": {"percent": {"green": 30, "yellow": 70, "color": {"green": "green", "yellow": "yellow", )"
       R"("red": "red"}}}, "modules": ["memory"]})",
       {}, ""},
      {"bar colours fastfetch reads as its own",
       R"({"display": {"bar": {"color": {"elapsed": "default", "total": "auto", "border": "light_black"}}}, )"
       R"("modules": ["memory"]})",
       {}, ""},
      {"no line feed at the end", "{\n  \"modules\": [\"os\", \"kernel\"]\n}", {}, ""},
      {"no line feed at the end, a setting changed", "{\n  \"modules\": [\"os\"]\n}",
       [](FetchLayout& l) { l.separator = " > "; }, "{\n  \"modules\": [\"os\"],\n  \"display\": {\n    \"separator\": \" > \"\n  }\n}"},
  };
  // Taken by value, because a line feed may be added to both texts below.
  for (Case c : cases) {
    // The name is more than a label: its prefix "no line feed" decides below whether the input
    // gets a final line feed, so renaming one of those cases changes what it tests.
    SCOPED_TRACE(c.name);
    // Each fixture but the two about the ending ends as fastfetch's own files do.
    if (!c.name.starts_with("no line feed")) {
      c.text += '\n';
      // An empty expected stands for the text itself. Adding a line feed to it would turn it into
      // a real expectation of a file holding one line feed.
      if (!c.expected.empty()) c.expected += '\n';
    }
    auto imported = import_fetch_config(c.text);
    ASSERT_TRUE(imported);
    // The edits here leave the module list alone, so both policies must give the same bytes. The
    // layout is copied afresh from the import in each pass, so that no edit carries over.
    for (MergePolicy policy : {MergePolicy::Preserve, MergePolicy::Replace}) {
      FetchLayout layout = imported->layout;
      layout.modules_policy = policy;
      if (c.edit) c.edit(layout);
      const std::string once = written(c.text, layout);
      EXPECT_EQ(once, c.expected.empty() ? c.text : c.expected);
      // The first output becomes the source and the layout stays the same. The setting is already
      // in the file by then, so a second "display" block or another line feed would show here.
      EXPECT_EQ(written(once, layout), once) << "a second write";
    }
  }
}

// A file that mixes tabs and spaces, written under a frame style: the frame rows come in, every
// row of the user's keeps its own indentation, and further writes change nothing.
TEST(FetchUntouchedSettings, MixedIndentationStaysUnderAFrameStyle) {
  // Four rows with four indentations: two tabs, eight spaces, a tab with four spaces, two spaces
  // with a tab. A writer that settled on one indentation for the list would change at least three
  // of them.
  const std::string text =
      "{\n\t\"modules\": [\n\t\t\"os\",\n        \"kernel\",\n\t    \"uptime\",\n  \t\"memory\"\n\t]\n}";
  auto imported = import_fetch_config(text);
  ASSERT_TRUE(imported);
  for (GroupBoxStyle style : {GroupBoxStyle::Rounded, GroupBoxStyle::Square}) {
    for (MergePolicy policy : {MergePolicy::Preserve, MergePolicy::Replace}) {
      SCOPED_TRACE(policy == MergePolicy::Replace ? "replace" : "preserve");
      FetchLayout layout = imported->layout;
      layout.modules_policy = policy;
      layout.group_box = style;
      const std::string once = written(text, layout);
      // Each search text begins with the line feed, which ties the match to the full indentation
      // of the row. Without it, a row with extra white space in front would still match.
      for (std::string_view line : {"\n\t\t\"os\",", "\n        \"kernel\",", "\n\t    \"uptime\"", "\n  \t\"memory\""})
        EXPECT_NE(once.find(line), std::string::npos) << line << " in\n" << once;
      // Preserve leaves the module list as it stands, even with a frame style set, so the whole
      // text can be compared. Under Replace the text may gain rows, and the check is limited to
      // the user's own.
      if (policy == MergePolicy::Preserve) EXPECT_EQ(once, text);
      const std::string twice = written(once, layout);
      EXPECT_EQ(twice, once);
      EXPECT_EQ(written(twice, layout), once);
    }
  }
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
