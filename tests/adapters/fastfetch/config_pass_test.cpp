/*
 * Tests the whole pass that writes a design's fetch layout into a fastfetch config text. Sample
 * layouts from designs() are rendered onto no file, a preset and the preset with Windows line
 * endings; the results are compared with golden files, rendered again to show that a second pass
 * changes nothing, and read back through Python. Further tests count the lines one setting
 * touches, walk through small edge cases with their notes, and check what survives a second save.
 * The last ones cover failing input and the place of the spin logo file. Several tests pick
 * designs by position in the list, so its order matters.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "adapters/fastfetch/generate_rows.hpp"
#include "fetch_items.hpp"
#include "adapters/fastfetch/generate_config.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "language.hpp"
#include "platform/json/json.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

using test_items::crlf;
using test_items::item;

namespace fs = std::filesystem;
using design::model::ColorRgb;
using design::model::MergePolicy;
using design::model::NativeColor;
using design::model::PaletteRole;
using design::sysinfo::BarMode;
using design::sysinfo::ClearedFetchOption;
using design::sysinfo::FetchItem;
using design::sysinfo::FetchLayout;
using design::sysinfo::GroupBoxStyle;
using design::sysinfo::LogoSide;
using Kind = GenerationNote::Kind;

// Holds the preset, the Python script and the golden directory. The path starts at the source
// directory, so an update of the golden files writes into the source tree.
const fs::path kFixtures = test::source_dir() / "tests/adapters/fastfetch/config_pass";

std::vector<FetchItem> plain_items() { return {item("os"), item("kernel"), item("cpu"), item("memory")}; }

// Handed to the pass as the spin source. It has to come back unchanged as logo.source.
const std::string kSpinPath = "/home/user/.config/fastfetch/zarnwick-spin-logo.txt";

// The name is part of the golden file names, so renaming a design means renaming its three files.
// The spin source is passed on its own because the layout does not contain it.
struct Design {
  std::string name;
  FetchLayout layout;
  std::optional<std::string> spin_source;
};

// Other tests use positions in this list: 0 for the display options, 1 for the built-in logo, 4
// for the spinning logo and 6 for the framed groups. Add new designs at the end, or those tests
// will check the wrong layout.
std::vector<Design> designs() {
  std::vector<Design> out;
  {
    FetchLayout l;
    // The title's value colour does not stay with its row: it is read back below as
    // display.color.title, "#88c0d0".
    l.items = {item("title", [](FetchItem& i) { i.value_color = ColorRgb{0x88, 0xc0, 0xd0}; }), item("separator"),
               item("os"), item("cpu"), item("memory", [](FetchItem& i) { i.bar = BarMode::Bar; })};
    l.modules_policy = MergePolicy::Replace;
    l.separator = " | ";
    l.default_bar = BarMode::BarAndNumber;
    l.bar_style = {"■", "·", 12, "[", "]", "green", "#444444", "white"};
    l.key_language = "de";
    l.size_binary_prefix = "iec";
    l.size_ndigits = 1;
    l.space_before_unit = "always";
    l.trailing_zeros = "never";
    l.bar_traffic_light = true;
    out.push_back({"display_options", l, std::nullopt});
  }
  {
    FetchLayout l;
    l.items = plain_items();
    l.logo = design::sysinfo::FetchLogoBuiltin{"arch"};
    l.logo_color = NativeColor{"blue"};
    l.logo_position = LogoSide::Left;
    l.logo_padding = design::sysinfo::LogoPadding{2, 3, 1};
    out.push_back({"builtin_logo", l, std::nullopt});
  }
  {
    FetchLayout l;
    l.items = plain_items();
    // The logo lines contain backslashes, which have to be escaped in the JSON string and still
    // read back as single ones. Each of the two lines has its own colour, one as RGB and one as a
    // native code.
    l.logo = design::sysinfo::FetchLogoCustom{
        {"/\\ $", "\\/"}, std::nullopt, std::nullopt, {ColorRgb{0xff, 0, 0}, NativeColor{"38;5;75"}}};
    out.push_back({"custom_line_colours", l, std::nullopt});
  }
  {
    FetchLayout l;
    l.items = plain_items();
    l.logo = design::sysinfo::FetchLogoCustom{{"###", " # ", "###"}, ColorRgb{0, 0, 0}, ColorRgb{0xff, 0xff, 0xff}, {}};
    out.push_back({"gradient", l, std::nullopt});
  }
  {
    FetchLayout l;
    l.items = plain_items();
    l.logo = design::sysinfo::FetchLogoCustom{{"<>", "><"}, NativeColor{"cyan"}, std::nullopt, {}};
    l.logo_spin = true;
    // Speed and tilt end up under logo.spin, as speed.perFrame 3 and tilt -15. The negative tilt
    // shows that the sign is kept.
    l.logo_spin_speed = 3;
    l.logo_spin_tilt = -15;
    out.push_back({"spinning_custom_logo", l, kSpinPath});
  }
  {
    FetchLayout l;
    l.items = plain_items();
    l.logo = design::sysinfo::FetchLogoImage{"/home/user/Bilder/logo.png", 30, "kitty"};
    l.logo_preserve_aspect_ratio = true;
    out.push_back({"image_logo", l, std::nullopt});
  }
  {
    FetchLayout l;
    // The break splits the rows into two groups, os with kernel and cpu with memory, which take
    // the two titles and colours below in order.
    l.items = {item("os", [](FetchItem& i) { i.key_color = NativeColor{"green"}; }), item("kernel"), item("break"),
               item("cpu"), item("memory", [](FetchItem& i) { i.bar = BarMode::Bar; })};
    l.modules_policy = MergePolicy::Replace;
    l.group_box = GroupBoxStyle::ConnectedRounded;
    l.group_titles = {"System", "Hardware"};
    // The first colour is empty, and the frame of that group is then drawn in green, the key
    // colour of its os row. The test that reads the values through Python checks this as {#green}.
    l.group_colors = {"", "#ff8800"};
    out.push_back({"framed_two_groups", l, std::nullopt});
  }
  return out;
}

// Unwraps the result for tests that expect success. A failure is recorded with its message and
// gives empty outputs, so the calling test goes on and may report follow-up differences as well.
FetchOutputs pass(const std::optional<std::string>& text, const FetchLayout& layout,
                  const std::optional<std::string>& spin = std::nullopt) {
  auto out = render_fetch_config_text(text, layout, spin);
  EXPECT_TRUE(out.has_value()) << out.error().text();
  return out ? *out : FetchOutputs{};
}

// The fixture is stored once, and the Windows variant is derived from it, so both starts differ in
// nothing but their line endings.
std::string preset_text(bool windows) {
  const std::string text = test::read_file(kFixtures / "preset_style.jsonc");
  return windows ? crlf(text) : text;
}

// Python's json module, after the comments and trailing commas are taken out.
std::string python_reading(const fs::path& file) {
  // Runs python3 as a separate process, so the tests that come through here need it on the
  // machine. The script's output is JSON text again, which the callers parse and compare.
  int status = 0;
  const std::string out = test_items::command_output(
      "python3 '" + (kFixtures / "strip_jsonc.py").string() + "' '" + file.string() + "'", status);
  EXPECT_EQ(status, 0) << file;
  return out;
}

TEST(FetchConfigPass, GoldenFilesNewAndPresetStyle) {
  test::TempHome home;
  // With this variable set, each golden file is written first and then read back, so the
  // comparison with it passes by itself. The other checks in the loop still run. Look through the
  // changed golden files before keeping them.
  const bool update = std::getenv("ZW_UPDATE_GOLDEN") != nullptr;
  for (const auto& d : designs()) {
    struct Start {
      std::string name;
      std::optional<std::string> text;
    };
    // The first start has no file at all, and the other two have the same preset with different
    // line endings. Checks on the user's comments make sense only where there was a text to begin
    // with.
    for (const Start& start : {Start{"new", std::nullopt}, Start{"preset", preset_text(false)},
                               Start{"preset_crlf", preset_text(true)}}) {
      SCOPED_TRACE(d.name + " on " + start.name);
      const FetchOutputs out = pass(start.text, d.layout, d.spin_source);
      const fs::path golden = kFixtures / "golden" / (d.name + "." + start.name + ".jsonc");
      // Binary mode keeps the line endings exactly as rendered. A text stream could turn them into
      // something else on some platforms and spoil the CRLF files.
      if (update) std::ofstream(golden, std::ios::binary) << out.config_text;
      EXPECT_EQ(out.config_text, test::read_file(golden));
      // A second pass over its own output changes nothing.
      EXPECT_EQ(pass(out.config_text, d.layout, d.spin_source).config_text, out.config_text);
      // Every comment of the user's file survives.
      if (start.text)
        for (std::string_view comment : {"// my logo", "/* was arch */", "// faster", "// the system", "/* hardware */",
                                         " * What is shown.", "// A configuration in the style"})
          EXPECT_NE(out.config_text.find(comment), std::string::npos) << comment;
      // Python reads the same values as our own reader.
      const fs::path written = home.write("check/" + d.name + "." + start.name + ".jsonc", out.config_text);
      // Two levels of result: the outer one says whether the text parsed, the inner one whether it
      // held a value. Both must be there before the double dereference further down.
      auto ours = platform::jsonc::parse_value(out.config_text);
      ASSERT_TRUE(ours.has_value() && ours->has_value());
      const std::string theirs = python_reading(written);
      EXPECT_EQ(platform::json::parse(theirs).value(), **ours) << theirs;
    }
  }
}

// What the design asks for, as Python reads it back.
TEST(FetchConfigPass, PythonReadsTheDesignsValues) {
  test::TempHome home;
  const auto all = designs();
  // Renders design i and returns the values as Python sees them. The preset start uses CRLF here,
  // so these checks cover that form as well. Each call overwrites the same v.jsonc, which is fine
  // because the result is parsed before returning.
  auto read = [&](std::size_t i, bool preset) {
    const auto out = pass(preset ? std::optional(preset_text(true)) : std::nullopt, all[i].layout, all[i].spin_source);
    return platform::json::parse(python_reading(home.write("v.jsonc", out.config_text))).value();
  };
  auto v = read(0, true);
  EXPECT_EQ(v["display"]["separator"], " | ");
  EXPECT_EQ(v["display"]["color"]["title"], "#88c0d0");
  // The design sets no key colour, so this value must be the preset's own, kept next to the title
  // colour that was just written into the same object.
  EXPECT_EQ(v["display"]["color"]["keys"], "blue");
  // BarMode::BarAndNumber reads back as type 3. The edge cases further down show BarMode::Off
  // turning a 6 into 0.
  EXPECT_EQ(v["display"]["percent"]["type"], 3);
  EXPECT_EQ(v["display"]["percent"]["green"], 30);
  EXPECT_EQ(v["display"]["bar"]["char"]["elapsed"], "■");
  EXPECT_EQ(v["display"]["bar"]["width"], 12);
  EXPECT_EQ(v["display"]["size"]["ndigits"], 1);
  EXPECT_EQ(v["general"]["thread"], true);
  v = read(1, false);
  EXPECT_EQ(v["$schema"], std::string(kFetchSchemaUrl));
  EXPECT_EQ(v["logo"]["source"], "arch");
  // The layout has a single logo colour, but it is written to the numbered slots 1 to 9, so
  // checking the last one shows that the whole range was filled.
  EXPECT_EQ(v["logo"]["color"]["9"], "blue");
  EXPECT_EQ(v["logo"]["padding"]["right"], 3);
  v = read(4, true);
  EXPECT_EQ(v["logo"]["type"], "spin");
  EXPECT_EQ(v["logo"]["source"], kSpinPath);
  EXPECT_EQ(v["logo"]["spin"]["speed"]["perFrame"], 3);
  EXPECT_EQ(v["logo"]["spin"]["tilt"], -15);
  v = read(6, true);
  EXPECT_EQ(v["display"]["disableLinewrap"], true);
  // The colour codes take no columns. "╭─ System " is 10 columns wide, 43 dashes bring it to 53
  // and the corner makes 54. The row mark stands in front of the frame.
  EXPECT_EQ(v["modules"][0]["format"], std::string(kGeneratedRowMark) + "{#green}╭─ System " + [] {
    // The dash is several bytes long in UTF-8, so the string constructor that repeats one char
    // cannot build this run.
    std::string s;
    for (int i = 0; i < 43; ++i) s += "─";
    return s;
  }() + "╮{#}");
}

// The lines of `after` that a longest common subsequence with `before` leaves over.
std::vector<std::string> changed_lines(const std::string& before, const std::string& after) {
  // Cuts at line feeds, so a carriage return stays at the end of its line and counts in
  // comparisons. Both "a\nb\n" and "a\nb" give two lines; a missing final line feed is therefore
  // not seen as a change.
  auto split = [](const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
      out.push_back(s.substr(start, nl - start));
    if (start < s.size()) out.push_back(s.substr(start));
    return out;
  };
  const auto a = split(before), b = split(after);
  // lcs[i][j] is the length of the longest common subsequence of a from line i on and b from line
  // j on. The extra row and column stay 0 and stand for an exhausted side.
  std::vector<std::vector<std::size_t>> lcs(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
  // The table is filled from the end because each cell needs its neighbours below and to the
  // right. Testing before the decrement lets the unsigned index stop at 0 without wrapping round.
  for (std::size_t i = a.size(); i-- > 0;)
    for (std::size_t j = b.size(); j-- > 0;)
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  std::vector<std::string> out;
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    // Equal lines are skipped, the rest is listed with a sign. A replaced line appears twice,
    // first as "+" and then as "-", since a tie favours the new text. The test for i == a.size()
    // comes before the table lookup, which would otherwise read past the last row.
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      ++i, ++j;
    } else if (j < b.size() && (i == a.size() || lcs[i][j + 1] >= lcs[i + 1][j])) {
      out.push_back("+" + b[j++]);
    } else {
      out.push_back("-" + a[i++]);
    }
  }
  return out;
}

TEST(FetchConfigPass, OneSettingChangesOnlyItsLines) {
  const auto all = designs();
  // The line count includes both signs, so one edited line counts as 2. The design is a position
  // in designs(), and the edit is applied to a copy of its layout.
  struct Change {
    std::string name;
    std::size_t design;
    std::function<void(FetchLayout&)> edit;
    std::vector<std::string> markers;  // every changed line holds one of them
    std::size_t lines;                 // how many lines change
  };
  const std::vector<Change> changes = {
      {"separator", 0, [](FetchLayout& l) { l.separator = " ~ "; }, {"\"separator\""}, 2},
      {"bar colour", 0, [](FetchLayout& l) { l.bar_style.color_total = "#555555"; }, {"\"total\": \"#"}, 2},
      {"logo position", 1, [](FetchLayout& l) { l.logo_position = LogoSide::Right; }, {"\"position\""}, 2},
            // The rows change; the connector between the boxes turns back into the break it stood for.
      {"frame style", 6, [](FetchLayout& l) { l.group_box = GroupBoxStyle::Double; },
       {"\"format\"", "\"break\"", "\"type\": \"custom\"", "\t\t{", "\t\t},"}, 13},
  };
  for (bool windows : {false, true})
    for (const auto& c : changes) {
      SCOPED_TRACE(c.name + (windows ? " crlf" : ""));
      FetchLayout changed = all[c.design].layout;
      c.edit(changed);
      // The first pass brings the preset to the unchanged design, and the second starts from that
      // output. The difference then holds the effect of the one edit alone, not everything the
      // design itself changes in the preset.
      const std::string first = pass(preset_text(windows), all[c.design].layout).config_text;
      const std::string second = pass(first, changed).config_text;
      const auto diff = changed_lines(first, second);
      EXPECT_EQ(diff.size(), c.lines) << second;
      for (const auto& line : diff)
        EXPECT_TRUE(std::any_of(c.markers.begin(), c.markers.end(),
                                [&](const std::string& m) { return line.find(m) != std::string::npos; }))
            << line;
    }
  // A frame style on a file without disableLinewrap: the rows and that one line.
  const std::string unframed = pass(preset_text(false), all[0].layout).config_text;
  // Design 0 has no frame, so its output lacks disableLinewrap until the group box is set. The new
  // key goes behind the last one in display, and the line before it gains a comma, which is why
  // trailingZeros is accepted in the difference.
  FetchLayout framed = all[0].layout;
  framed.group_box = GroupBoxStyle::Square;
  const auto diff = changed_lines(unframed, pass(unframed, framed).config_text);
  for (const auto& line : diff)
    EXPECT_TRUE(line.find("\"format\"") != std::string::npos || line.find("\"type\": \"custom\"") != std::string::npos ||
                line.find("disableLinewrap") != std::string::npos || line == "+\t\t}," || line == "+\t\t{" ||
                line.find("\"trailingZeros\"") != std::string::npos)
        << line;
}

// An empty layout function stands for a default layout, and notes left out mean that none are
// expected. The expected text is written with a final line feed, which the loop takes off where
// the start has none.
struct EdgeCase {
  std::string name;
  std::optional<std::string> start;
  std::function<void(FetchLayout&)> layout;
  std::string expected;
  std::vector<GenerationNote> notes = {};
};

TEST(FetchConfigPass, EdgeCases) {
  using design::sysinfo::FetchLogoBuiltin;
  using design::sysinfo::FetchLogoImage;
  using design::sysinfo::FetchLogoNone;
  // The snippet is spliced into the expected texts of new files. Starts that already hold an
  // object do not get a schema line.
  const std::string schema = fmt::format("\"$schema\": \"{}\"", kFetchSchemaUrl);
  const std::vector<EdgeCase> cases = {
      {"blank start text", " \n\t\n", {}, "{\n    " + schema + ",\n    \"modules\": []\n}\n"},
      {"no text and a group box", std::nullopt, [](FetchLayout& l) {
         l.group_box = GroupBoxStyle::Square;
         l.items = {item("os")};
       },
       "{\n  " + schema + ",\n  \"modules\": [\n    {\n      \"type\": \"custom\",\n      \"format\": \"┌" +
           std::string() + "\"\n    }\n  ]\n}\n"},
      {"cleared logo object", "{\"logo\": {\"source\": \"a\", \"type\": \"b\", \"position\": \"left\"}}",
       [](FetchLayout& l) { l.cleared = {ClearedFetchOption::Logo}; }, "{\"logo\": {\"position\": \"left\"}, \"modules\": []}\n"},
      {"cleared logo string", "{\"logo\": \"arch\", \"x\": 1}", [](FetchLayout& l) { l.cleared = {ClearedFetchOption::Logo}; },
       "{\"x\": 1, \"modules\": []}\n"},
      {"cleared logo with a design logo", "{\"logo\": \"arch\"}", [](FetchLayout& l) {
         // Clearing and setting the same option do not cancel out: the old logo goes, the design's
         // logo is written, and no note is left.
         l.cleared = {ClearedFetchOption::Logo};
         l.logo = FetchLogoBuiltin{"debian"};
       },
       "{\"logo\": \"debian\", \"modules\": []}\n"},
      {"cleared options leave empty parents", "{\"display\": {\"size\": {\"ndigits\": 2}, \"key\": {\"language\": \"x\", \"a\": 1}}}",
       [](FetchLayout& l) { l.cleared = {ClearedFetchOption::SizeNdigits, ClearedFetchOption::KeyLanguage}; },
       "{\"display\": {\"key\": {\"a\": 1}}, \"modules\": []}\n"},
      {"display holding 5", "{\"display\": 5}", [](FetchLayout& l) { l.separator = "x"; },
       "{\"display\": 5, \"modules\": []}\n", {{Kind::key_skipped, "display"}}},
      {"percent type 9 kept", "{\"display\": {\"percent\": {\"type\": 9}}}", [](FetchLayout& l) { l.default_bar = BarMode::Off; },
       "{\"display\": {\"percent\": {\"type\": 9}}, \"modules\": []}\n"},
      {"percent type 6 becomes 0", "{\"display\": {\"percent\": {\"type\": 6}}}",
       [](FetchLayout& l) { l.default_bar = BarMode::Off; }, "{\"display\": {\"percent\": {\"type\": 0}}, \"modules\": []}\n"},
      {"traffic light off",
       "{\"display\": {\"percent\": {\"type\": 1, \"green\": 30, \"yellow\": 70, \"color\": {\"green\": \"green\", "
       "\"yellow\": \"yellow\", \"red\": \"red\"}}}}",
       {}, "{\"display\": {\"percent\": {\"type\": 1}}, \"modules\": []}\n"},
      {"a changed yellow is no traffic light to switch off",
       "{\"display\": {\"percent\": {\"type\": 1, \"green\": 30, \"yellow\": 60, \"color\": {\"green\": \"green\", "
       "\"yellow\": \"yellow\", \"red\": \"red\"}}}}",
       {}, "{\"display\": {\"percent\": {\"type\": 1, \"green\": 30, \"yellow\": 60, \"color\": {\"green\": \"green\", "
       "\"yellow\": \"yellow\", \"red\": \"red\"}}}, \"modules\": []}\n"},
      {"traffic light on adds only what is missing", "{\"display\": {\"percent\": {\"yellow\": 60}}}",
       [](FetchLayout& l) { l.bar_traffic_light = true; },
       "{\"display\": {\"percent\": {\"yellow\": 60, \"green\": 30, \"color\": {\"green\": \"green\", \"yellow\": "
       "\"yellow\", \"red\": \"red\"}}}, \"modules\": []}\n"},
      {"arch with a kept logo and a colour", "{\"logo\": \"arch\"}", [](FetchLayout& l) { l.logo_color = NativeColor{"red"}; },
       "{\"logo\": {\"source\": \"arch\", \"color\": {\"1\": \"red\", \"2\": \"red\", \"3\": \"red\", \"4\": \"red\", "
       "\"5\": \"red\", \"6\": \"red\", \"7\": \"red\", \"8\": \"red\", \"9\": \"red\"}}, \"modules\": []}\n"},
      {"built-in as a plain string", "{\"x\": 0}", [](FetchLayout& l) { l.logo = FetchLogoBuiltin{"debian"}; },
       "{\"x\": 0, \"logo\": \"debian\", \"modules\": []}\n"},
      {"built-in with a position", "{\"x\": 0}", [](FetchLayout& l) {
         // The position has no place in a plain string, so the logo becomes an object with source
         // and type. Without it, the case above writes just "debian".
         l.logo = FetchLogoBuiltin{"debian"};
         l.logo_position = LogoSide::Top;
       },
       "{\"x\": 0, \"logo\": {\"source\": \"debian\", \"type\": \"builtin\", \"position\": \"top\"}, \"modules\": []}\n"},
      {"no logo", "{\"logo\": {\"source\": \"x\", \"type\": \"data\"}}", [](FetchLayout& l) { l.logo = FetchLogoNone{}; },
       "{\"logo\": {\"source\": \"none\", \"type\": \"none\"}, \"modules\": []}\n"},
      {"a data logo switched to built-in loses its colours",
       "{\"logo\": {\"type\": \"data\", \"source\": \"x\", \"color\": {\"1\": \"red\"}}}",
       [](FetchLayout& l) { l.logo = FetchLogoBuiltin{"arch"}; },
       "{\"logo\": {\"type\": \"builtin\", \"source\": \"arch\"}, \"modules\": []}\n"},
      {"spin off turns type spin into auto",
       "{\"logo\": {\"type\": \"spin\", \"source\": \"s\", \"spin\": {\"tilt\": 3}}}",
       [](FetchLayout& l) { l.logo_position = LogoSide::Left; },
       "{\"logo\": {\"type\": \"auto\", \"source\": \"s\", \"position\": \"left\"}, \"modules\": []}\n"},
      {"a kept logo spins with its own source", "{\"logo\": \"arch\"}",
       [](FetchLayout& l) { l.logo_spin = true; },
       "{\"logo\": {\"source\": \"arch\", \"type\": \"spin\"}, \"modules\": []}\n"},
      {"fastfetch's own spinning logo has no source", "{\"logo\": {\"type\": \"auto\", \"source\": \"arch\"}}",
       [](FetchLayout& l) { l.logo = design::sysinfo::FetchLogoSpin{}; },
       "{\"logo\": {\"type\": \"spin\"}, \"modules\": []}\n"},
      {"spin off for a built-in logo", "{\"logo\": {\"type\": \"SPIN\", \"spin\": {}}}",
       [](FetchLayout& l) { l.logo = FetchLogoBuiltin{"arch"}; },
       "{\"logo\": {\"type\": \"builtin\", \"source\": \"arch\"}, \"modules\": []}\n"},
      {"a spin logo keeps an existing tilt",
       "{\"logo\": {\"spin\": {\"tilt\": 7, \"speed\": 4}}}",
       [](FetchLayout& l) { l.logo = design::sysinfo::FetchLogoSpin{5, std::nullopt, 90}; },
       "{\"logo\": {\"spin\": {\"tilt\": 7, \"speed\": 4, \"angle\": 90}, \"type\": \"spin\"}, \"modules\": []}\n"},
      {"zero paddings write nothing", "{\"x\": 0}", [](FetchLayout& l) {
         // Padding asks for the object form even when all its values are 0, but the zeros
         // themselves are not written. Only a padding already in the file is changed, as the next
         // case shows with top going from 2 to 0.
         l.logo = FetchLogoBuiltin{"arch"};
         l.logo_padding = design::sysinfo::LogoPadding{};
       },
       "{\"x\": 0, \"logo\": {\"source\": \"arch\", \"type\": \"builtin\"}, \"modules\": []}\n"},
      {"an existing padding gets top 0 only", "{\"logo\": {\"padding\": {\"top\": 2}}}",
       [](FetchLayout& l) { l.logo_padding = design::sysinfo::LogoPadding{}; },
       "{\"logo\": {\"padding\": {\"top\": 0}}, \"modules\": []}\n"},
      {"bottom padding alone", "{\"x\": 0}", [](FetchLayout& l) { l.logo_padding_bottom = 2; },
       "{\"x\": 0, \"logo\": {\"padding\": {\"bottom\": 2}}, \"modules\": []}\n"},
      {"an image logo drops its colours", "{\"logo\": {\"source\": \"x\", \"color\": {\"1\": \"red\"}}}",
       [](FetchLayout& l) { l.logo = FetchLogoImage{"/p.png", std::nullopt, std::nullopt}; },
       "{\"logo\": {\"source\": \"/p.png\", \"type\": \"auto\"}, \"modules\": []}\n"},
      {"a logo of another kind", "{\"logo\": 3}", [](FetchLayout& l) { l.logo = FetchLogoBuiltin{"arch"}; },
       "{\"logo\": 3, \"modules\": []}\n", {{Kind::key_skipped, "logo"}}},
      {"disableLinewrap when the pass changed something", "{\"display\": {\"disableLinewrap\": false}}",
       [](FetchLayout& l) { l.group_box = GroupBoxStyle::Square; },
       "{\"display\": {\"disableLinewrap\": false}, \"modules\": []}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FetchLayout layout;
    // Calling an empty std::function would throw, so cases without a layout function keep the
    // defaults.
    if (c.layout) c.layout(layout);
    const FetchOutputs out = pass(c.start, layout);
    // Only the head and the tail of this text are checked. The drawn rows between them are left to
    // the golden files.
    if (c.name == "no text and a group box") {
      EXPECT_TRUE(out.config_text.ends_with("\n    ],\n    \"display\": {\n        \"disableLinewrap\": true\n    }\n}\n"))
          << out.config_text;
      EXPECT_TRUE(out.config_text.starts_with("{\n    " + schema + ",\n    \"modules\": [")) << out.config_text;
      continue;
    }
    // The cases' own files end without a line feed, and keep that ending.
    std::string expected = c.expected;
    // A start such as {"display": 5} has no final line feed, so the result must not gain one, and
    // the expected text loses its own. The blank start contains no brace and is treated like a new
    // file, which does end with a line feed.
    if (c.start && !c.start->ends_with('\n') && c.start->find('{') != std::string::npos) expected.pop_back();
    EXPECT_EQ(out.config_text, expected);
    EXPECT_EQ(out.notes, c.notes);
  }
  // A file the pass leaves unchanged does not gain disableLinewrap for a frame style.
  FetchLayout framed;
  // Renders a framed file, cuts it before the display key and closes the root again. What is left
  // has the finished rows but no disableLinewrap, so the next pass finds nothing to redraw and
  // must return the text as it is.
  framed.group_box = GroupBoxStyle::Square;
  framed.items = {item("os")};
  framed.modules_policy = MergePolicy::Replace;
  std::string text = pass(std::nullopt, framed).config_text;
  const std::string without = text.substr(0, text.find(",\n    \"display\"")) + "\n}\n";
  EXPECT_EQ(pass(without, framed).config_text, without);
}

// A save that draws the group rows as they were keeps the user's text of them, comments beside
// them included, also when a cleared option takes a key out of the same file.
TEST(FetchConfigPass, ASecondSaveKeepsTheCommentsBesideTheGroupRows) {
  FetchLayout layout;
  layout.group_box = GroupBoxStyle::Square;
  layout.items = {item("os"), item("break"), item("cpu")};
  layout.modules_policy = MergePolicy::Replace;
  const std::string first = pass(std::nullopt, layout).config_text;
  // Looks for the end of the first drawn row: the first closing brace with a comma and line feed
  // after the first "custom". Adding 2 steps over the brace and the comma, so the comment lands on
  // the same line behind them.
  const std::size_t row = first.find("},\n", first.find("\"custom\""));
  ASSERT_NE(row, std::string::npos) << first;
  std::string commented = first;
  commented.insert(row + 2, " // my frame");
  EXPECT_EQ(pass(commented, layout).config_text, commented);

  const std::size_t wrap = commented.find("\"disableLinewrap\"");
  ASSERT_NE(wrap, std::string::npos) << commented;
  std::string with_language = commented;
  // Puts a key object in front of disableLinewrap, followed by a line feed and the same eight
  // spaces. Once the language is cleared, the emptied object goes too, and the text must match the
  // one without it down to the last space.
  with_language.insert(wrap, "\"key\": {\"language\": \"de\"},\n        ");
  FetchLayout cleared = layout;
  cleared.cleared = {ClearedFetchOption::KeyLanguage};
  EXPECT_EQ(pass(with_language, cleared).config_text, commented);
}

// A kept row finds its entry by the fingerprint of the entry as the file spells it, also when a
// cleared option takes a key out of the file before the rows are read.
TEST(FetchConfigPass, AKeptRowFindsItsEntryWhenAClearedOptionTakesAKeyOut) {
  const std::string entry = "{ \"type\": \"custom\", \"format\": \"mine\" }";
  const std::string text = "{\n    \"display\": {\"key\": {\"language\": \"de\"}},\n    \"modules\": [\n        \"os\",\n"
                           "        " + entry + "\n    ]\n}\n";
  // The item carries no text of its own, only the wish to keep the file's entry and a fingerprint
  // to find it by. That fingerprint comes from the same string that is placed in the file, so the
  // two cannot drift apart.
  FetchItem kept = item("custom");
  kept.keep_native = true;
  kept.fingerprint = design::sysinfo::fetch_fingerprint_text(entry);
  for (bool cleared : {false, true}) {
    SCOPED_TRACE(cleared);
    FetchLayout layout;
    layout.modules_policy = MergePolicy::Replace;
    layout.items = {item("os"), kept};
    if (cleared) layout.cleared = {ClearedFetchOption::KeyLanguage};
    const FetchOutputs out = pass(text, layout);
    // A kept row that was found leaves no note. The check after it also pins the place and
    // spelling of the entry: right behind "os", with the old indentation and the spaces inside its
    // braces.
    EXPECT_TRUE(out.notes.empty()) << out.config_text;
    EXPECT_NE(out.config_text.find("\"os\",\n        " + entry), std::string::npos) << out.config_text;
  }
}

TEST(FetchConfigPass, NotesForKeysOfAnotherKind) {
  FetchLayout layout;
  layout.logo = design::sysinfo::FetchLogoBuiltin{"arch"};
  layout.logo_color = NativeColor{"red"};
  layout.logo_padding = design::sysinfo::LogoPadding{1, 1, 1};
  layout.default_bar = BarMode::Bar;
  layout.bar_style.width = 5;
  layout.items = {item("os")};
  layout.modules_policy = MergePolicy::Replace;
  // All four keys hold a number where the pass needs an object. Each one gives a note and keeps
  // its number, while source and type are still added to the logo object beside them.
  const std::string start = "{\"logo\": {\"color\": 1, \"padding\": 2}, \"display\": {\"percent\": 4, \"bar\": 3}}";
  const FetchOutputs out = pass(start, layout);
  // The vectors are compared in order, so the logo notes have to come before the display notes.
  // Moving steps around in the pass would change this list.
  EXPECT_EQ(out.notes, (std::vector<GenerationNote>{{Kind::key_skipped, "logo.color"},
                                                     {Kind::key_skipped, "logo.padding"},
                                                     {Kind::key_skipped, "display.percent"},
                                                     {Kind::key_skipped, "display.bar"}}));
  EXPECT_EQ(out.config_text,
            "{\"logo\": {\"color\": 1, \"padding\": 2, \"source\": \"arch\", \"type\": \"builtin\"}, \"display\": "
            "{\"percent\": 4, \"bar\": 3}, \"modules\": [\"os\"]}");
  // With Preserve, a modules list already in the file stays, and the pass reports that as its last
  // note. This note names no key.
  layout.modules_policy = MergePolicy::Preserve;
  EXPECT_EQ(pass("{\"modules\": [\"cpu\"]}", layout).notes.back(), (GenerationNote{Kind::modules_kept, std::nullopt}));
}

TEST(FetchConfigPass, BadInputFails) {
  FetchLayout layout;
  // Runs each failure in both languages. The config errors are translated, while the message about
  // palette roles is the same English text both times.
  for (bool english : {true, false}) {
    Language language(english);
    auto r = render_fetch_config_text(std::string("{\"a\": "), layout, std::nullopt);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().text().starts_with(english ? "config.jsonc is not valid JSONC: line 1"
                                                      : "config.jsonc ist kein gültiges JSONC: line 1"))
        << r.error().text();
    r = render_fetch_config_text(std::string("[1] // x"), layout, std::nullopt);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), english ? "config.jsonc must contain a JSON object" : "config.jsonc muss ein JSON-Objekt enthalten");
    FetchLayout role = layout;
    // A palette role is not a concrete colour, so rendering refuses it instead of writing
    // something in its place. The same goes for a role in a row's value colour, checked next.
    role.logo_color = PaletteRole::Accent;
    r = render_fetch_config_text(std::nullopt, role, std::nullopt);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), "palette roles must be resolved to colors before generating");
    FetchLayout item_role = layout;
    item_role.items = {item("cpu", [](FetchItem& i) { i.value_color = PaletteRole::Accent; })};
    EXPECT_FALSE(render_fetch_config_text(std::nullopt, item_role, std::nullopt).has_value());
    // A title colour that cannot be written only drops the title colour.
    FetchLayout title = layout;
    title.items = {item("title", [](FetchItem& i) { i.value_color = PaletteRole::Accent; })};
    title.separator = "-";
    title.items[0].value_color.reset();
    EXPECT_TRUE(render_fetch_config_text(std::nullopt, title, std::nullopt).has_value());
  }
}

TEST(FetchConfigPass, OutputsAndTheSpinLogoPath) {
  test::TempHome home;
  SysinfoApplyRequest request;
  request.tool_id = "fastfetch";
  const fs::path config = home.config() / "fastfetch/config.jsonc";
  // A request without a layout is no error: the outer result succeeds and the inner optional is
  // empty, which means there is nothing to write.
  auto none = generate_fetch_outputs(config, request, std::nullopt);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  const fs::path real = home.write("dotfiles/fastfetch.jsonc", "{}\n");
  // The directory must exist before the link can be created in it. From here on, the config path
  // is a link to a file kept in another directory.
  fs::create_directories(config.parent_path());
  fs::create_symlink(real, config);
  FetchLayout layout;
  layout.logo = design::sysinfo::FetchLogoCustom{{"x"}, std::nullopt, std::nullopt, {}};
  layout.logo_spin = true;
  request.layout = layout;
  auto out = generate_fetch_outputs(config, request, std::string("{}\n"));
  ASSERT_TRUE(out.has_value() && out->has_value()) << (out ? "" : out.error().text());
  // The logo file belongs beside the link's target, not beside the link. Taking the canonical path
  // also resolves links in the temporary directory itself, which would otherwise make equal places
  // compare as different strings.
  const auto source = (fs::canonical(real).parent_path() / "zarnwick-spin-logo.txt").string();
  EXPECT_NE((*out)->config_text.find("\"source\": \"" + source + "\""), std::string::npos) << (*out)->config_text;
  EXPECT_EQ(spin_logo_path(config).value(), fs::canonical(real).parent_path() / "zarnwick-spin-logo.txt");

  // Removing the target leaves the link dangling, so there is no directory to derive the logo path
  // from and the call fails. The message is compared word for word, hence the fixed language.
  fs::remove(real);
  Language english(true);
  auto dangling = generate_fetch_outputs(config, request, std::string("{}\n"));
  ASSERT_FALSE(dangling.has_value());
  EXPECT_EQ(dangling.error().text(), config.string() + " is a symbolic link whose target does not exist");
  // Without spinning no link is looked at.
  request.layout->logo_spin = false;
  EXPECT_TRUE(generate_fetch_outputs(config, request, std::string("{}\n")).has_value());
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
