/*
 * Checks what the kitty reader makes of a configuration folder, measured in two ways. The
 * commented default file and chains of includes are also loaded by kitty itself, and both results
 * are compared; the remaining cases state their expected values by hand. A read yields the
 * settings it understood together with the unmanaged text, the kitty.conf lines that it did not
 * take over, so most checks look at both halves. Tests that need kitty's loader are skipped when
 * it gives no values.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "adapters/default_colors.hpp"
#include "adapters/kitty/kitty.hpp"
#include "design/model/color.hpp"
#include "lib/work_memo.hpp"
#include "platform/json/json.hpp"
#include "support/real_kitty.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"

namespace zarnwick::adapters::kitty {
namespace {

namespace fs = std::filesystem;
using design::model::format_hex;
using test::TempHome;

// kitty's commented default configuration, as its package installs it.
std::string example_conf_text() { return test::read_file(test::kitty_example_conf()); }

// Unwraps two layers: an error, and a success without settings because no file was there. Either
// one is recorded as a failure and an empty request returned, since gtest's ASSERT macros work
// only in functions returning void.
TerminalApplyRequest read_ok(const fs::path& folder, const std::optional<fs::path>& confinement = std::nullopt) {
  auto r = kitty_read_current(folder, confinement);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text());
  if (!r || !*r) {
    ADD_FAILURE() << "no settings read";
    return {};
  }
  return **r;
}

// What kitty's own configuration loader makes of a kitty.conf.
std::optional<platform::json::Json> kitty_loader_values(const fs::path& conf) {
  // Everything inside one function: names defined at the top of kitty's exec are not seen by
  // nested scopes.
  const std::string script =
      "def main():\n"
      "    import sys, json\n"
      "    from kitty.config import load_config\n"
      "    o = load_config(sys.argv[-1])\n"
      "    c = lambda x: '#%02x%02x%02x' % (x.red, x.green, x.blue)\n"
      "    p = o.window_padding_width\n"
      "    print(json.dumps({'font_size': o.font_size, 'foreground': c(o.foreground), 'background': c(o.background),\n"
      "      'ansi': [c(getattr(o, 'color%d' % i)) for i in range(16)], 'padding': [p.left, p.top]}))\n"
      "main()\n";
  // The configuration path goes last because the script reads sys.argv[-1], whatever arguments
  // kitty puts before it. The script prints padding as left, top, the order in which the request
  // stores it.
  auto out = test::run_real_kitty("kitty", {"+runpy", script, conf.string()});
  if (!out) {
    ADD_FAILURE() << system::process::describe_run_failure(out.error());
    return std::nullopt;
  }
  // kitty was started but ended with an error, so its own message is the useful one; the branch
  // above covers a run that gave no result.
  if (!out->success) {
    ADD_FAILURE() << "kitty failed: " << out->stderr_text;
    return std::nullopt;
  }
  auto json = platform::json::parse(out->stdout_text);
  if (!json) return std::nullopt;
  return *json;
}

// Compares the settings that both sides can express. Colours are compared as hex text, the form
// the script prints, so a mismatch is readable in the failure message.
void expect_matches_kitty(const TerminalApplyRequest& read, const platform::json::Json& kitty,
                          const std::set<int>& skip_ansi = {}) {
  // Guards the dereferences below. A failed ASSERT leaves only this helper, and the calling test
  // goes on.
  ASSERT_TRUE(read.font_size && read.colors && read.padding);
  EXPECT_FLOAT_EQ(*read.font_size, kitty["font_size"].get<float>());
  EXPECT_EQ(format_hex(read.colors->foreground), kitty["foreground"].get<std::string>());
  EXPECT_EQ(format_hex(read.colors->background), kitty["background"].get<std::string>());
  for (int i = 0; i < 16; ++i)
    if (!skip_ansi.contains(i)) EXPECT_EQ(format_hex(read.colors->ansi[i]), kitty["ansi"][i].get<std::string>()) << i;
  // Index 0 is horizontal and index 1 vertical. For "window_padding_width 3 7" kitty reports left
  // 7 and top 3, and the reader must hold {7, 3}.
  EXPECT_EQ((*read.padding)[0], kitty["padding"][0].get<double>());
  EXPECT_EQ((*read.padding)[1], kitty["padding"][1].get<double>());
}

// Splits at line feeds and keeps a carriage return in the line. A final line end adds no empty
// element, while an empty line in the middle stays: "a\n\nb\n" gives three lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The options of kitty's commented default file that the reader takes over.
bool taken_from_default(const std::string& line) {
  static const std::set<std::string> keys = {
      "font_family", "font_size", "cursor", "cursor_text_color", "cursor_shape", "cursor_blink_interval",
      "window_padding_width", "hide_window_decorations", "foreground", "background", "background_opacity",
      "background_image", "background_image_layout", "background_image_linear", "background_tint",
      "selection_foreground", "selection_background"};
  // The key ends at the first space; without a space the whole line is the key. A comment line
  // starts with "#", which is not in the set, so it counts as kept.
  const auto key = line.substr(0, line.find(' '));
  // A digit after "color" is enough, so color16 and above count as taken too, as the reader also
  // drops them from the unmanaged text. The size check comes first so that key[5] exists.
  return keys.contains(key) || (key.starts_with("color") && key.size() > 5 && isdigit(key[5]));
}

TEST(KittyReader, DefaultConfigReadsLikeKittyAndKeepsEveryOtherLine) {
  TempHome home;
  const auto conf = home.write(".config/kitty/kitty.conf", example_conf_text());
  const auto read = read_ok(conf.parent_path());
  auto kitty = kitty_loader_values(conf);
  if (!kitty) GTEST_SKIP() << "kitty's configuration loader could not be run";
  expect_matches_kitty(read, *kitty);

  std::vector<std::string> expected;
  // Builds the expected unmanaged text from the same file: each line whose key the reader does not
  // claim, in its old order. Comments and empty lines belong to it.
  for (const auto& line : lines_of(example_conf_text()))
    if (!taken_from_default(line)) expected.push_back(line);
  std::string joined;
  // The separator goes between lines, not after the last one, because the reader's unmanaged text
  // has no closing line end.
  for (std::size_t i = 0; i < expected.size(); ++i) joined += (i ? "\n" : "") + expected[i];
  EXPECT_EQ(read.unmanaged_text, joined);
  EXPECT_FALSE(read.background_image);  // layout and tint lines alone give no image
  EXPECT_EQ(read.hide_decorations, false);
  EXPECT_EQ(read.cursor_blink, false);
}

// Includes one to four files deep below an edited default file; each level sets its own colour.
TEST(KittyReader, IncludeChainsReadLikeKittyUpToThreeLevels) {
  // Depths 1 to 3 must agree with kitty; depth 4 shows where the reader stops and kitty goes on.
  for (int depth = 1; depth <= 4; ++depth) {
    SCOPED_TRACE(depth);
    TempHome home;
    std::string base = example_conf_text();
    // Matches a whole line, so "font_size 11.0" inside a comment is not hit. The match begins at
    // the preceding line end, hence at + 1. The ASSERT also catches a default file that no longer
    // contains the line.
    const auto replace = [&](const std::string& from, const std::string& to) {
      const auto at = base.find("\n" + from + "\n");
      ASSERT_NE(at, std::string::npos) << from;
      base.replace(at + 1, from.size(), to);
    };
    // Values other than the defaults make sure the comparison cannot pass on a reader that merely
    // falls back to defaults.
    replace("font_size 11.0", "font_size 13.5");
    replace("window_padding_width 0", "window_padding_width 3 7");
    replace("foreground #dddddd", "foreground #102030");
    // Appended last, so colours from the included files come after those of the default text and
    // replace them.
    base += "include level1.conf\n";
    const auto conf = home.write(".config/kitty/kitty.conf", base);
    // Level n lies in a folder of its own and names the next level relative to itself.
    fs::path rel = "level1.conf";
    for (int level = 1; level <= depth; ++level) {
      // Level n sets colour n + 1 to a grey made of its own number: level 1 writes color2 #010101,
      // level 4 writes color5 #040404. The colour thus tells which files were followed.
      std::string text = fmt::format("color{} #0{}0{}0{}\n", level + 1, level, level, level);
      // The fourth file also changes font size and background, so following it one level too far
      // shows in three settings.
      if (level == 4) text += "font_size 20\nbackground #444444\n";
      const fs::path next = fmt::format("d{}/level{}.conf", level + 1, level + 1);
      if (level < depth) text += "include " + next.string() + "\n";
      home.write(fs::path(".config/kitty") / rel, text);
      // Includes resolve against the file that names them. level1.conf names d2/level2.conf, and
      // that one names d3/level3.conf, which therefore has to lie at d2/d3/level3.conf.
      rel = rel.parent_path() / next;
    }
    const auto read = read_ok(conf.parent_path());
    auto kitty = kitty_loader_values(conf);
    if (!kitty) GTEST_SKIP() << "kitty's configuration loader could not be run";
    if (depth < 4) {
      expect_matches_kitty(read, *kitty);
    } else {
      // kitty follows the fourth file; the reader stops after three.
      EXPECT_FLOAT_EQ((*kitty)["font_size"].get<float>(), 20.0f);
      // The edited size from kitty.conf stays in force because the 20 of the fourth file is not
      // reached.
      EXPECT_FLOAT_EQ(*read.font_size, 13.5f);
      EXPECT_EQ(format_hex(read.colors->background), "#000000");
      EXPECT_EQ((*kitty)["ansi"][5].get<std::string>(), "#040404");
      EXPECT_NE(format_hex(read.colors->ansi[5]), "#040404");
      // Colours 2 to 4 come from levels 1 to 3, so the reader did follow the chain up to its limit
      // instead of giving up on the whole of it.
      for (int i = 2; i <= 4; ++i) EXPECT_EQ(format_hex(read.colors->ansi[i]), (*kitty)["ansi"][i].get<std::string>());
    }
    EXPECT_NE(read.unmanaged_text.find("include level1.conf"), std::string::npos);
    // The include line is kept for the user although its content was applied, while the font_size
    // line was taken over and must not appear a second time.
    EXPECT_EQ(read.unmanaged_text.find("\nfont_size"), std::string::npos);
  }
}

// One row of the table below. An empty kitty_conf or an unset managed means that the file is not
// created at all, which differs from an empty file. The check gets the finished read.
struct Case {
  const char* name;
  std::string kitty_conf;
  std::optional<std::string> managed;
  std::function<void(const TerminalApplyRequest&)> check;
};

TEST(KittyReader, LinesAndValues) {
  // The set that fills the gaps when a file names only some colours; a single valid colour line is
  // enough to bring in the whole set.
  const auto fallback = adapters::default_dark_terminal_colors();
  const std::vector<Case> cases = {
      {"managed file wins wherever the hook stands", "include zarnwick.conf\nfont_size 11\n", "font_size 13\n",
       [](auto& r) {
         // The hook stands first and font_size 11 after it, so reading strictly in order would
         // give 11. Managed values are applied last instead.
         EXPECT_EQ(r.font_size, 13.0f);
         EXPECT_EQ(r.unmanaged_text, "");
       }},
      {"hook spellings are neither kept nor followed",
       "include ./zarnwick.conf\ninclude \"zarnwick.conf\"\ninclude 'mirevane.conf'\n# c\n", std::nullopt,
       [](auto& r) { EXPECT_EQ(r.unmanaged_text, "# c"); }},
      {"bad colour dropped, bad size kept", "foreground #zzzzzz\nfont_size big\nforeground red\n", std::nullopt,
       [](auto& r) {
         // The two kinds of bad value differ: an unreadable colour line disappears without
         // creating a colour set, while an unreadable size stays in the unmanaged text.
         EXPECT_FALSE(r.colors);
         EXPECT_EQ(r.unmanaged_text, "font_size big");
       }},
      {"one ansi colour over the fallback", "color1 #ff0000\n", std::nullopt,
       [&](auto& r) {
         auto expected = fallback;
         expected.ansi[1] = {0xff, 0, 0};
         EXPECT_EQ(r.colors, expected);
       }},
      {"colour index above 15", "color16 #ff0000\ncolor\ncolorx #ff0000\n", std::nullopt,
       [&](auto& r) {
         // color16 is accepted as a colour line, so a set appears, but it has no slot among the 16
         // and changes nothing. "color" and "colorx" have no index and are kept.
         EXPECT_EQ(r.colors, fallback);
         EXPECT_EQ(r.unmanaged_text, "color\ncolorx #ff0000");
       }},
      {"padding one number", "window_padding_width 4\n", std::nullopt,
       [](auto& r) { EXPECT_EQ(r.padding, (design::model::WindowPadding{4, 4})); }},
      {"padding vertical first", "window_padding_width 10 20\n", std::nullopt,
       [](auto& r) { EXPECT_EQ(r.padding, (design::model::WindowPadding{20, 10})); }},
      {"padding rounds half away", "window_padding_width 2.5 x\n", std::nullopt,
       [](auto& r) { EXPECT_EQ(r.padding, (design::model::WindowPadding{3, 3})); }},
      {"padding without numbers", "window_padding_width abc\n", std::nullopt,
       [](auto& r) {
         EXPECT_FALSE(r.padding);
         EXPECT_EQ(r.unmanaged_text, "window_padding_width abc");
       }},
      {"modify_font", "modify_font cell_height 120%\nmodify_font cell_height 170%\nmodify_font cell_width 3pt\n"
                      "modify_font cell_width +2px\n",
       std::nullopt,
       [](auto& r) {
         // The later 170% is not taken and so does not displace 120%; it stays as text. In the
         // same way 3pt is kept because the spacing is stored in pixels, and +2px gives 2.
         EXPECT_EQ(r.line_height_percent, 120);
         EXPECT_EQ(r.letter_spacing_px, 2);
         EXPECT_EQ(r.unmanaged_text, "modify_font cell_height 170%\nmodify_font cell_width 3pt");
       }},
      {"tint without image", "background_tint 0.8\n", std::nullopt, [](auto& r) { EXPECT_FALSE(r.background_image); }},
      {"tint with image", "background_tint 0.8\nbackground_image ~/bg.png\n", std::nullopt,
       [](auto& r) {
         ASSERT_TRUE(r.background_image);
         // Visibility is one minus the tint, 1 - 0.8 = 0.2, and the tint line may come before the
         // image. The comparison is exact: subtracting in single precision would give 0.19999999
         // and fail.
         EXPECT_EQ(r.background_image->visibility, 0.2f);
         EXPECT_EQ(r.background_image->path, "~/bg.png");
       }},
      {"image path with .. kept, none removes", "background_image ../x.png\nbackground_image /a.png\nbackground_image none\n",
       std::nullopt,
       [](auto& r) {
         // "none" removes the image read before it. The path with .. was not taken over at all, so
         // its line survives in the unmanaged text.
         EXPECT_FALSE(r.background_image);
         EXPECT_EQ(r.unmanaged_text, "background_image ../x.png");
       }},
      {"CRLF and byte-order mark", "\xEF\xBB\xBF" "font_size 12\r\n  # note  \r\ncursor_shape beam\r\n", std::nullopt,
       [](auto& r) {
         EXPECT_EQ(r.font_size, 12.0f);
         EXPECT_EQ(r.cursor_shape, "beam");
         // The carriage return goes, but the spaces around the note stay, as kept lines are handed
         // back as the user wrote them. The byte order mark does not hide the first key.
         EXPECT_EQ(r.unmanaged_text, "  # note  ");
       }},
      {"kept lines joined by bare line ends whatever ended them", "# a\n# b\r\n# c\n\nfont_size 12\n# d\r\r\n# e\r\n\n# f",
       std::nullopt,
       [](auto& r) {
         EXPECT_EQ(r.font_size, 12.0f);
         // A line end takes at most one carriage return with it: "# d\r\r\n" is kept as "# d\r".
         // Empty lines between kept lines remain.
         EXPECT_EQ(r.unmanaged_text, "# a\n# b\n# c\n\n# d\r\n# e\n\n# f");
       }},
      {"trailing comment is part of the value", "font_size 12 # big\n", std::nullopt,
       [](auto& r) {
         // "12 # big" is not a number as a whole, so the size stays unset and the line is kept
         // instead of being cut at the comment sign.
         EXPECT_FALSE(r.font_size);
         EXPECT_EQ(r.unmanaged_text, "font_size 12 # big");
       }},
      {"booleans and numbers", "hide_window_decorations YES\ncursor_trail 3\nbackground_blur +0\ncursor_blink_interval 0.5\n"
                               "background_opacity 1.5\nbackground_image /a.png\nbackground_image_linear n\n",
       std::nullopt,
       [](auto& r) {
         // Words count in either case, "YES" and "n" alike, and numbers by whether they are zero:
         // trail 3 is on, blur +0 is off, a blink interval of 0.5 blinks. An opacity of 1.5 is
         // passed on without clamping.
         EXPECT_EQ(r.hide_decorations, true);
         EXPECT_EQ(r.cursor_trail, true);
         EXPECT_EQ(r.background_blur, false);
         EXPECT_EQ(r.cursor_blink, true);
         EXPECT_EQ(r.background_opacity, 1.5f);
         ASSERT_TRUE(r.background_image);
         EXPECT_FALSE(r.background_image->linear);
       }},
      {"only the managed file", "", "font_size 9\n# c\nunknown 1\n",
       [](auto& r) {
         EXPECT_EQ(r.font_size, 9.0f);
         // Unmanaged text comes from kitty.conf alone; comments and unknown keys in zarnwick.conf
         // are not the user's lines and are dropped.
         EXPECT_EQ(r.unmanaged_text, "");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    const auto folder = home.config() / "kitty";
    if (!c.kitty_conf.empty()) home.write(".config/kitty/kitty.conf", c.kitty_conf);
    if (c.managed) home.write(".config/kitty/zarnwick.conf", *c.managed);
    c.check(read_ok(folder));
  }
}

TEST(KittyReader, IncludeBesideKittyConfIsAppliedAtItsPlace) {
  TempHome home;
  home.write(".config/kitty/kitty.conf", "font_size 10\ninclude theme.conf\n");
  home.write(".config/kitty/theme.conf", "font_size 14\ncolor2 #00ff00\n# theme comment\n");
  const auto r = read_ok(home.config() / "kitty");
  // The include stands after font_size 10, so the 14 from theme.conf replaces it. The comment in
  // theme.conf stays out of the unmanaged text, which holds the lines of kitty.conf itself.
  EXPECT_EQ(r.font_size, 14.0f);
  EXPECT_EQ(r.colors->ansi[2], (ColorRgb{0, 0xff, 0}));
  EXPECT_EQ(r.unmanaged_text, "include theme.conf");
}

// An apply reads kitty's files at each of its plans under one memo: what is handed out again is
// the read of the very same bytes. A change to kitty.conf, to zarnwick.conf or to a file kitty.conf
// includes between two reads is seen by the second.
TEST(KittyReader, ReadsUnderOneMemoSeeEachChange) {
  TempHome home;
  // Passed to no call: it takes effect by being alive, so it has to outlast the reads below.
  const lib::WorkMemo memo;
  const fs::path folder = home.config() / "kitty";
  home.write(".config/kitty/kitty.conf", "font_size 10\nshell_integration enabled\n");
  home.write(".config/kitty/zarnwick.conf", "color1 #100000\n");
  const auto first = read_ok(folder);
  EXPECT_EQ(read_ok(folder), first);
  // Same length, other bytes.
  home.write(".config/kitty/kitty.conf", "font_size 12\nshell_integration disabled\n");
  auto r = read_ok(folder);
  EXPECT_EQ(r.font_size, 12.0f);
  EXPECT_EQ(r.shell_integration->value, "disabled");
  EXPECT_EQ(r.unmanaged_text, "shell_integration disabled");
  home.write(".config/kitty/zarnwick.conf", "color1 #200000\n");
  // One digit changed and the file kept its length, so a check by size would hand out the old
  // colour.
  EXPECT_EQ(read_ok(folder).colors->ansi[1], (ColorRgb{0x20, 0, 0}));

  home.write(".config/kitty/kitty.conf", "include theme.conf\n");
  home.write(".config/kitty/theme.conf", "font_size 14\n");
  EXPECT_EQ(read_ok(folder).font_size, 14.0f);
  home.write(".config/kitty/theme.conf", "font_size 15\n");
  // kitty.conf has the same bytes as at the read before; the change is in theme.conf alone, so a
  // remembered read must also cover the files it included.
  EXPECT_EQ(read_ok(folder).font_size, 15.0f);
  // Another folder with the same texts is read as its own.
  for (const char* name : {"kitty", "other"}) {
    home.write(fmt::format(".config/{}/kitty.conf", name), "font_size 11\n");
    home.write(fmt::format(".config/{}/zarnwick.conf", name), "color1 #200000\n");
  }
  // Both folders hold identical bytes, so the results differ only in the file they name. That path
  // matters because the adapter uses a read value only for its own folder.
  EXPECT_EQ(read_ok(folder).shell_integration->file, folder / "kitty.conf");
  EXPECT_EQ(read_ok(home.config() / "other").shell_integration->file, home.config() / "other/kitty.conf");
}

TEST(KittyReader, MissingFilesAndRelativeFolder) {
  TempHome home;
  // A missing folder is a success without settings, not an error: the outer result holds, the
  // inner optional is empty.
  auto none = kitty_read_current(home.config() / "kitty", std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  fs::create_directories(home.config() / "kitty");
  fs::create_symlink(home.root() / "nowhere", home.config() / "kitty/kitty.conf");  // dangling: absent
  none = kitty_read_current(home.config() / "kitty", std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_FALSE(kitty_read_current("relative/kitty", std::nullopt));
  // Removes the link itself, so that the name is free for a real folder.
  fs::remove(home.config() / "kitty/kitty.conf");
  fs::create_directories(home.config() / "kitty/kitty.conf");  // a folder: read error
  EXPECT_FALSE(kitty_read_current(home.config() / "kitty", std::nullopt));
}

// With a confinement folder set, a file counts by where it really lies after links are followed,
// not by the name it is reached under.
TEST(KittyReader, ConfinementHoldsForMainFilesAndIncludes) {
  TempHome home;
  const auto package = home.root() / "package";
  const auto outside = home.write("outside/evil.conf", "font_size 99\n");
  home.write("outside/zarnwick.conf", "font_size 98\n");
  fs::create_directories(package);
  {
    // Includes: inside followed, outside (directly or through a link) passed over but kept.
    std::ofstream(package / "kitty.conf") << "include inner.conf\ninclude " << outside.string()
                                          << "\ninclude link.conf\n";
    std::ofstream(package / "inner.conf") << "color3 #333333\n";
    fs::create_symlink(outside, package / "link.conf");
    const auto r = read_ok(package, package);
    // Neither the absolute include nor the link brought in the 99, while color3 from inner.conf
    // arrived.
    EXPECT_FALSE(r.font_size);
    EXPECT_EQ(r.colors->ansi[3], (ColorRgb{0x33, 0x33, 0x33}));
    // All three include lines stay in the text, whether their files were followed or passed over.
    EXPECT_EQ(lines_of(r.unmanaged_text).size(), 3u);
    EXPECT_EQ(read_ok(package).font_size, 99.0f);  // without confinement the link is followed
  }
  {
    // kitty.conf and zarnwick.conf themselves linking out of the package are not read.
    fs::remove(package / "kitty.conf");
    fs::create_symlink(outside, package / "kitty.conf");
    fs::create_symlink(outside.parent_path() / "zarnwick.conf", package / "zarnwick.conf");
    auto r = kitty_read_current(package, package);
    ASSERT_TRUE(r);
    // Main files that lead outside are treated as absent, so the result is a success without
    // settings rather than an error.
    EXPECT_FALSE(*r);
    // Without confinement both links are read: kitty.conf says 99, and the managed 98 wins over
    // it.
    EXPECT_EQ(read_ok(package).font_size, 98.0f);
  }
}

TEST(KittyReader, PathExpansionAndHelpers) {
  TempHome home;
  const fs::path h = home.home();
  EXPECT_EQ(expand_config_path("~/a.conf", "/etc"), h / "a.conf");
  EXPECT_EQ(expand_config_path("\"$HOME/a.conf\"", "/etc"), h / "a.conf");
  // Unlike in a shell, single quotes do not stop the variable from being expanded; quotes of
  // either kind are just taken off.
  EXPECT_EQ(expand_config_path("'${HOME}/a.conf'", "/etc"), h / "a.conf");
  EXPECT_EQ(expand_config_path("/x/a.conf", "/etc"), fs::path("/x/a.conf"));
  EXPECT_EQ(expand_config_path("sub/a.conf", "/etc"), fs::path("/etc/sub/a.conf"));
  // A blank path names no file, and a relative path against a relative base could not become
  // absolute, so both give no result.
  EXPECT_EQ(expand_config_path("  ", "/etc"), std::nullopt);
  EXPECT_EQ(expand_config_path("a.conf", "relative"), std::nullopt);

  EXPECT_EQ(parse_kitty_bool("Y"), true);
  EXPECT_EQ(parse_kitty_bool("FALSE"), false);
  EXPECT_EQ(parse_kitty_bool(""), std::nullopt);
  EXPECT_EQ(parse_kitty_number("-1.5e2"), -150.0);
  EXPECT_EQ(parse_kitty_number("+.5"), 0.5);
  EXPECT_TRUE(std::isinf(*parse_kitty_number("Infinity")));
  // An exponent needs digits and hexadecimal is not accepted, so the whole text is refused instead
  // of its readable beginning being used.
  EXPECT_EQ(parse_kitty_number("1e"), std::nullopt);
  EXPECT_EQ(parse_kitty_number("0x10"), std::nullopt);
  // Values are clamped to 16 bits and rounded half away from zero: -3 becomes 0, 70000 becomes
  // 65535, 1.5 becomes 2 and 2.49 becomes 2. The no-break space separates numbers like a plain
  // one.
  EXPECT_EQ(parse_padding_numbers("-3 70000 1.5\u00a02.49"), (std::vector<std::uint16_t>{0, 65535, 2, 2}));
}

}  // namespace
}  // namespace zarnwick::adapters::kitty
