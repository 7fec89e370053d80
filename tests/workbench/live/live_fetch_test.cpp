// The live fetch view from config.jsonc files as users write them: the projection, the group
// frames, and the error view of a file that cannot be read or imported.
#include "workbench/live/live_fetch.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "adapters/fastfetch/generate_config.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::workbench::live {
namespace {

using platform::json::Json;

// Goes through JSON so that a test can look up values by key and print them all when one differs.
Json values(const LiveFetchView& view) { return to_json(view.values); }

// Each third entry is a break, and breaks count towards count: 4 gives memory, memory, break,
// memory. The comment line and the comma after the last entry make the text JSONC, which a strict
// JSON parser would refuse. The doubled braces are fmt's way of writing a single one.
std::string with_modules(std::size_t count) {
  std::string modules;
  for (std::size_t i = 0; i < count; ++i) modules += i % 3 == 2 ? "\"break\",\n" : "\"memory\",\n";
  return fmt::format("// generated\n{{\n  \"modules\": [\n{}  ],\n}}\n", modules);
}

TEST(LiveFetchView, HandWrittenConfigurationProjected) {
  // Comments, trailing commas, hex key colours tying between red and blue, labels and icons.
  const std::string text = R"(// my fastfetch
{
  "$schema": "https://example.invalid/schema.json",
  /* the logo */
  "logo": {"source": "Debian_small", "position": "right",},
  "display": {
    "separator": " → ",
    "percent": {"type": 2},
    "key": {"language": "de"},
  },
  "modules": [
    {"type": "os", "key": "System", "keyColor": "#FF0000", "outputColor": "#00ff00"},
    {"type": "cpu", "key": "\uf2db Prozessor", "keyColor": "#0000ff", "outputColor": "#00FF00"},
    "break",
    {"type": "memory", "keyColor": "#0000FF", "outputColor": "#00ff00"},
    {"type": "disk", "keyColor": "#ff0000", "outputColor": "#ffffff"}, // last one
  ],
}
)";
  const LiveFetchView view = summarize_fetch_config(text);
  ASSERT_EQ(view.error, std::nullopt);
  ASSERT_TRUE(view.layout);
  // The break is counted as an item beside the four modules.
  EXPECT_EQ(view.layout->items.size(), 5u);
  const Json s = values(view);
  const Json expected = {
      {"show_logo", true},
      {"logo_style", "minimal"},
      {"logo_small", true},
      {"logo_distro", "Debian"},
      {"show_sysinfo", true},
      {"sysinfo_style", "standard"},
      // A break is a module of its own.
      {"sysinfo_modules", {"os", "cpu", "break", "memory", "disk"}},
      // Two lines each, compared without case: the earlier red wins the tie.
      {"sysinfo_color", "#ff0000"},
      {"item_key_colors", {{"cpu", "#0000ff"}, {"memory", "#0000ff"}}},
      {"sysinfo_value_color", "#00ff00"},
      {"item_value_colors", {{"disk", "#ffffff"}}},
      {"item_labels", {{"cpu", "Prozessor"}, {"os", "System"}}},
      {"layout_item_icons", {{"cpu", "\uf2db"}}},
      {"show_sysinfo_icons", true},
      {"sysinfo_separator", " → "},
      {"tree_prefixes", false},
      {"align_values", false},
      {"align_gap", 0},
      {"ff_extras", {{"logo_position", "right"}, {"key_language", "de"}}},
      {"bg", nullptr},
      {"segments", nullptr},
      {"group_box", nullptr},
  };
  // Walks the expected keys and not those of the view, so a value missing from the list is not
  // checked by this loop.
  for (const auto& [key, value] : expected.items()) EXPECT_EQ(s[key], value) << key << " of " << s.dump();
  // fastfetch's 2 (the bar in colours with its numbers) has no mode of the design's: it stays.
  EXPECT_EQ(s["bar_mode"], nullptr);
  // Items without frame rows: the layout reads as unframed.
  EXPECT_EQ(view.framed.style, "none");
  // Titles and colours are absent, not empty lists, when the layout has no frame.
  EXPECT_EQ(view.framed.titles, std::nullopt);
  EXPECT_EQ(view.framed.colours, std::nullopt);
}

TEST(LiveFetchView, SizeClassesAtTheBoundaries) {
  // Pairs on both sides of each step: 4 and 5, 9 and 10. The counts include the breaks, so the
  // five entries that already read as standard are four memory lines and one break.
  const std::pair<std::size_t, const char*> classes[] = {
      {4, "kompakt"}, {5, "standard"}, {9, "standard"}, {10, "ausführlich"}};
  for (const auto& [count, style] : classes) {
    const LiveFetchView view = summarize_fetch_config(with_modules(count));
    ASSERT_EQ(view.error, std::nullopt) << count;
    EXPECT_EQ(values(view)["sysinfo_style"], style) << count;
  }
  // Without modules there is no size class at all, so the style is null rather than the smallest
  // class. A logo of "none" is a definite false, unlike the null used for a logo that cannot be
  // modelled.
  const Json empty = values(summarize_fetch_config(R"({"logo": "none"})"));
  EXPECT_EQ(empty["show_sysinfo"], false);
  EXPECT_EQ(empty["sysinfo_style"], nullptr);
  EXPECT_EQ(empty["show_logo"], false);
}

TEST(LiveFetchView, EntriesBeyondWhatTheDesignHolds) {
  // The count goes to the page, which warns before a save that would drop the rest.
  EXPECT_EQ(summarize_fetch_config(with_modules(60)).entries_over_limit, 60u);
  // 48 entries still fit and report nothing. Beyond the limit the view gives the full number, 60
  // above, and not the 12 in excess of 48.
  EXPECT_EQ(summarize_fetch_config(with_modules(48)).entries_over_limit, std::nullopt);
}

TEST(LiveFetchView, LogoKindsFromTheText) {
  struct Case {
    const char* logo;
    Json expected;
  };
  // In the data logo the $1 marks are taken out of the text, leaving the four strokes on two
  // lines, and the colour listed under "1" becomes the logo colour. Each case names just the keys
  // that matter for its kind.
  const Case cases[] = {
      {R"("arch")", {{"show_logo", true}, {"logo_style", "minimal"}, {"logo_small", false}, {"logo_distro", "arch"}}},
      {R"({"type": "data", "source": "$1/\\\n$1\\/", "color": {"1": "#ff0000"}})",
       {{"show_logo", true}, {"logo_style", "custom"}, {"logo_text", "/\\\n\\/"}, {"logo_color", "#ff0000"},
        {"logo_small", nullptr}}},
      {R"({"type": "kitty", "source": "/home/u/logo.png", "width": 30})",
       {{"show_logo", true}, {"logo_style", "image"}, {"logo_type", "kitty"}, {"logo_width", 30},
        {"logo_small", nullptr}}},
      // A logo the system cannot model stays as the user has it.
      {R"({"type": "file", "source": "/home/u/logo.txt"})", {{"show_logo", nullptr}, {"logo_small", false}}},
  };
  for (const Case& c : cases) {
    // The logo is pasted in as raw JSON, so a bare name has to bring its own quotes, as "arch"
    // does.
    const LiveFetchView view = summarize_fetch_config(fmt::format(R"({{"logo": {}, "modules": ["os"]}})", c.logo));
    ASSERT_EQ(view.error, std::nullopt) << c.logo;
    const Json s = values(view);
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(s[key], value) << key << " of " << c.logo;
  }
}

TEST(LiveFetchView, FramedLayoutAsTheSystemWritesIt) {
  FetchLayout framed;
  for (const char* m : {"cpu", "gpu", "memory", "break", "os", "kernel", "packages", "break", "uptime", "locale"})
    framed.items.push_back(design::sysinfo::new_fetch_item(m));
  framed.group_box = design::sysinfo::GroupBoxStyle::ConnectedRounded;
  // Two titles for three groups: the breaks part the ten items into cpu to memory, os to packages,
  // and uptime to locale.
  framed.group_titles = {"Hardware", "Software"};
  // The text to read comes from the real writer, so this is a round trip: if writer and reader
  // disagree about how a frame is spelled, the test fails.
  const auto written = adapters::fastfetch::render_fetch_config_text(std::nullopt, framed, std::nullopt);
  ASSERT_TRUE(written);
  const std::string text = written->config_text;
  const LiveFetchView view = summarize_fetch_config(text);
  ASSERT_EQ(view.error, std::nullopt);
  EXPECT_EQ(view.framed.style, "connected_rounded");
  ASSERT_TRUE(view.framed.titles);
  EXPECT_EQ(view.framed.titles->front(), "Hardware");
  // The frame rows are no system information of their own; the groups are parted by breaks.
  EXPECT_EQ(values(view)["sysinfo_modules"],
            Json({"cpu", "gpu", "memory", "break", "os", "kernel", "packages", "break", "uptime", "locale"}));
}

TEST(LiveFetchView, NoTextAndImportFailures) {
  // No text at all is not a failure: the view is the default one, without an error.
  EXPECT_EQ(summarize_fetch_config(std::nullopt), LiveFetchView{});
  // "[]" and "\"text\"" are well-formed JSON but no object; the other two do not parse. Both kinds
  // have to end in the error view.
  for (const char* bad : {"[]", "{", "{\"modules\": [1,}", "\"text\""}) {
    const LiveFetchView view = summarize_fetch_config(std::string(bad));
    ASSERT_TRUE(view.error) << bad;
    EXPECT_FALSE(view.error->empty());
    EXPECT_EQ(view.layout, std::nullopt) << bad;
    // A failed import leaves nothing half filled: the values are the defaults, so the page cannot
    // mistake them for settings from the file.
    EXPECT_EQ(view.values, DesignSummary{}) << bad;
  }
}

TEST(LiveFetchView, ReadsTheUsersConfigurationEveryTime) {
  // The read functions take no path, so the temporary home has to be in place before the first of
  // them is called.
  test::TempHome home;
  const auto path = home.config() / "fastfetch/config.jsonc";
  EXPECT_EQ(read_live_fetch_view(), LiveFetchView{}) << "a missing file is no error";
  EXPECT_EQ(read_live_fetch_layout(), std::nullopt);

  home.write(".config/fastfetch/config.jsonc", R"({"modules": ["os", "cpu"]})");
  LiveFetchView view = read_live_fetch_view();
  EXPECT_EQ(view.error, std::nullopt);
  EXPECT_EQ(values(view)["sysinfo_modules"], Json({"os", "cpu"}));
  EXPECT_EQ(read_live_fetch_layout(), view.layout) << "the same layout without the projections";

  home.write(".config/fastfetch/config.jsonc", R"({"modules": ["os"]})");
  EXPECT_EQ(values(read_live_fetch_view())["sysinfo_modules"], Json({"os"})) << "nothing is cached";

  // The closing brace is missing, so the file breaks off after a complete module list. That list
  // must not be shown as the layout.
  home.write(".config/fastfetch/config.jsonc", "{\"modules\": [\"os\"], // unfinished\n");
  view = read_live_fetch_view();
  EXPECT_TRUE(view.error);
  EXPECT_EQ(view.layout, std::nullopt);
  // This reader has no way to report an error: a broken file gives the same empty result as the
  // missing one above. Callers that need the difference have to use the view.
  EXPECT_EQ(read_live_fetch_layout(), std::nullopt);

  // 524289 bytes, one more than 512 KiB. Blanks alone would not import either, so the message is
  // searched for the limit to show that the size was the reason.
  home.write(".config/fastfetch/config.jsonc", std::string(512 * 1024 + 1, ' '));
  view = read_live_fetch_view();
  ASSERT_TRUE(view.error);
  EXPECT_NE(view.error->find("512 KiB"), std::string::npos) << *view.error;

  // The file has to go first, since a folder cannot be created under a name that a regular file
  // still holds.
  std::filesystem::remove(path);
  std::filesystem::create_directories(path);
  view = read_live_fetch_view();
  EXPECT_TRUE(view.error) << "a folder in place of the file";
  EXPECT_EQ(read_live_fetch_layout(), std::nullopt);
  EXPECT_EQ(view.values, DesignSummary{});
}

}  // namespace
}  // namespace zarnwick::workbench::live
