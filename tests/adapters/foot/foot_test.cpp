// The Foot adapter: the managed zarnwick.ini, the include section appended to foot.ini and
// taken out again, the colour section by version, the reader, and foot --check-config on
// Debian's own foot.ini.
#include <gtest/gtest.h>

#include "adapters/factories.hpp"
#include "adapters/foot/foot.hpp"
#include "adapters/ghostty/support.hpp"
#include "system/process/process.hpp"

namespace zarnwick::adapters::foot {
namespace {

using namespace kgf_testing;

const Path kDebianFootIni = "/etc/xdg/foot/foot.ini";

TerminalApplyRequest base() {
  TerminalApplyRequest r;
  r.terminal_id = "foot";
  return r;
}

// The round-trip tests compare what the reader returns with this request as a whole. A setting
// added here must therefore survive being written to the file and parsed again with exactly the
// same value.
TerminalApplyRequest full_request() {
  auto r = dracula("foot");
  r.font_family = "JetBrains Mono";
  r.font_size = 10.5f;
  r.padding = design::model::WindowPadding{12, 8};
  r.letter_spacing_px = 1;
  r.cursor_shape = "beam";
  r.cursor_blink = true;
  r.background_opacity = 0.85f;
  r.hide_decorations = true;
  return r;
}

TEST(FootManagedText, GoldenFilesByVersion) {
  auto example = base();
  example.font_family = "JetBrains Mono";
  example.font_size = 11.0f;
  example.cursor_shape = "beam";
  example.background_opacity = 0.9f;
  // The flag means "older than 1.24": false picks the newer spelling of the file, true the older
  // one.
  EXPECT_EQ(foot_managed_text(example, false), golden("foot", "example.ini"));
  EXPECT_EQ(foot_managed_text(full_request(), false), golden("foot", "full-1.24.ini"));
  EXPECT_EQ(foot_managed_text(full_request(), true), golden("foot", "full-1.23.ini"));

  // White space and a leading v or V are skipped. A missing version and one that does not start
  // with a number, such as "x1.30", are treated as new, while a major version of 1 with no
  // readable minor, "1" or "1.x", is treated as old.
  const std::vector<std::pair<std::optional<std::string>, bool>> versions = {
      {"1.23.1", true}, {"1.24.0", false}, {"2.0", false}, {" v1.25 ", false}, {std::nullopt, false},
      {"0.9", true},    {"1.13.1", true},  {"V1.2", true}, {"1", true},        {"x1.30", false}, {"1.x", true}};
  for (const auto& [version, older] : versions) EXPECT_EQ(foot_is_older_than_1_24(version), older) << version.value_or("none");

  test::TempHome home;
  // Here the version string goes in through the adapter, which must arrive at the same text as the
  // flag passed by hand above. The managed file is the first one in the plan.
  for (const auto& [version, file] : {std::pair{"1.24.0", "full-1.24.ini"}, {"1.23.1", "full-1.23.ini"}}) {
    auto plan = make_foot_adapter({home.config() / "foot", version})->adapter_generate(full_request());
    ASSERT_TRUE(plan) << lib::describe_app_error(plan.error());
    EXPECT_EQ(content_of(plan->files[0]), golden("foot", file)) << version;
  }
}

TEST(FootManagedText, SectionsOnlyWhenSet) {
  auto r = dracula("foot");
  // With no text colour of its own, the cursor takes the background for it: the expected pair is
  // 282c34, the background set below, followed by the cursor's e5c07b.
  r.colors->cursor_text.reset();
  r.colors->selection_background.reset();
  r.colors->selection_foreground.reset();
  r.colors->cursor = rgb(0xe5c07b);
  r.colors->background = rgb(0x282c34);
  auto text = foot_managed_text(r, false);
  EXPECT_EQ(text.find("[main]"), std::string::npos);
  EXPECT_EQ(text.find("[cursor]"), std::string::npos);
  EXPECT_EQ(text.find("[csd]"), std::string::npos);
  // The three lines must follow one another directly, so a selection colour written in between
  // would break the match.
  EXPECT_NE(text.find("\nforeground=f8f8f2\ncursor=282c34 e5c07b\nregular0=21222c\n"), std::string::npos);
  text = foot_managed_text(r, true);
  // The older form puts the same pair under [cursor] as "color" and ahead of [colors]; the newer
  // form above needs no [cursor] section for it.
  EXPECT_NE(text.find("\n\n[cursor]\ncolor=282c34 e5c07b\n\n[colors]\nbackground=282c34\n"), std::string::npos);

  // A size without a family still needs a font name, so monospace is filled in. "Bar" is matched
  // without regard to case and becomes beam, and an explicit false for hidden decorations is
  // written as preferred=server, where an unset one leaves out the section.
  r = base();
  r.hide_decorations = false;
  r.font_size = 12.0f;
  r.cursor_shape = "Bar";
  EXPECT_EQ(foot_managed_text(r, false), std::string(kManagedHeader) +
                                             "\n\n[main]\nfont=monospace:size=12.0\n\n[cursor]\nstyle=beam\n"
                                             "\n[csd]\npreferred=server\n");
}

TEST(FootIncludeSection, AppendAndTakeOut) {
  const std::string path = "/home/user/.config/foot/zarnwick.ini";
  // with_include is used twice, as the result of adding the include and as the input for taking it
  // out.
  struct Case {
    const char* name;
    std::string text;
    std::string with_include;
    std::string after_removal;
  };
  // Taking out is not an exact undo in two cases. A line end added to an unfinished last line
  // stays, and an include the user already had is removed like one that was appended. In the
  // already included case the spaces around "=" and after the path do not hide the line, so no
  // second section is added. Added lines take over the CRLF of the text.
  const std::vector<Case> cases = {
      {"no final line end", "font=Hack:size=10", "font=Hack:size=10\n\n[main]\ninclude=" + path + "\n",
       "font=Hack:size=10\n"},
      {"empty", "", "[main]\ninclude=" + path + "\n", ""},
      {"crlf", "[main]\r\nfont=Hack\r\n", "[main]\r\nfont=Hack\r\n\r\n[main]\r\ninclude=" + path + "\r\n",
       "[main]\r\nfont=Hack\r\n"},
      {"already included", "[main]\ninclude = " + path + "  \nfont=x\n", "[main]\ninclude = " + path + "  \nfont=x\n",
       "[main]\nfont=x\n"},
      {"other include kept", "include=/other.ini\n", "include=/other.ini\n\n[main]\ninclude=" + path + "\n",
       "include=/other.ini\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(foot_main_with_include(c.text, path), c.with_include) << c.name;
    EXPECT_EQ(foot_main_without_include(c.with_include, path), c.after_removal) << c.name;
  }
  // A "[main]" that carries more than the include stays.
  EXPECT_EQ(foot_main_without_include("\n[main]\ninclude=" + path + "\nfont=x\n", path), "\n[main]\nfont=x\n");
  // The path must match to its end, and a commented line does not count; otherwise turning off
  // could delete a line that loads something else.
  EXPECT_FALSE(is_include_line("include=" + path + ".bak", path));
  EXPECT_FALSE(is_include_line("# include=" + path, path));
}

std::optional<std::string> foot_program() { return system::process::find_executable("foot"); }

TEST(FootAdapter, DebianFootIniAcceptedByFootAndGivenBackOnTurnOff) {
  const auto original = test::read_file(test::installed_sample(kDebianFootIni, "foot"));
  test::TempHome home;
  const auto folder = home.config() / "foot";
  write_text(folder / "foot.ini", original);
  // 1.13.1 counts as older than 1.24, so the managed file gets the older spelling, and that is the
  // text the installed foot is asked to check below.
  auto adapter = make_foot_adapter({folder, std::string("1.13.1")});
  auto plan = adapter->adapter_generate(full_request());
  ASSERT_TRUE(plan) << lib::describe_app_error(plan.error());
  ASSERT_EQ(plan->files.size(), 2u);
  EXPECT_EQ(plan->files[0].target, folder / "zarnwick.ini");
  EXPECT_EQ(plan->files[1].target, folder / "foot.ini");
  // The section follows the untouched original after one blank line, which is also what the
  // removal at the end has to take away again.
  EXPECT_EQ(content_of(plan->files[1]), original + "\n[main]\ninclude=" + (folder / "zarnwick.ini").string() + "\n");
  EXPECT_TRUE(std::holds_alternative<managed::NoReload>(plan->reload));
  // Everything after this works on the files on disk: the check by foot, the second plan, the
  // reader and the removal.
  apply_plan(*plan);

  if (const auto foot = foot_program()) {
    auto run = system::process::run_captured(*foot, {"--check-config", "--config=" + (folder / "foot.ini").string()},
                                             {}, 1 << 16, std::chrono::seconds(20));
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->success) << run->stderr_text;
    // A zero exit alone would also be seen if the include had been passed over. The managed file's
    // name in the output is the evidence that foot opened it.
    EXPECT_NE(run->stderr_text.find("zarnwick.ini"), std::string::npos) << "foot did not load the managed file";
  } else {
    ADD_FAILURE() << "foot is installed with its foot.ini but not on PATH";
  }

  // The next apply finds the include and leaves foot.ini alone.
  auto again = adapter->adapter_generate(full_request());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->files.size(), 1u);

  auto read = adapter->adapter_read_current();
  // Two layers are checked: the outer one is empty on an error, the inner one when there are no
  // settings to read.
  ASSERT_TRUE(read && *read);
  EXPECT_EQ(**read, full_request());

  RemovalContext ctx;
  ctx.remove_managed_files = true;
  auto changes = adapter->adapter_removal_changes(ctx);
  ASSERT_TRUE(changes);
  ASSERT_EQ(changes->size(), 2u);
  // foot.ini comes first in the list, so going through it in order drops the include before the
  // file it names disappears.
  EXPECT_EQ((*changes)[0].path, folder / "foot.ini");
  // Compared with the original byte for byte, including the blank line that was put in front of
  // the section.
  EXPECT_EQ(state_text((*changes)[0]), original);
  EXPECT_EQ((*changes)[1].path, folder / "zarnwick.ini");
  EXPECT_EQ(state_text((*changes)[1]), "<missing>");
}

TEST(FootAdapter, NewFootIniAndNewerVersionRoundTrip) {
  test::TempHome home;
  const auto folder = home.config() / "foot";
  // No version is given, so the newer spelling is written, and the reader must understand it as
  // well as the older one tested above.
  auto adapter = make_foot_adapter({folder, std::nullopt});
  auto none = adapter->adapter_read_current();
  // With no files in the folder the read succeeds and finds nothing, which is different from an
  // error.
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  auto plan = adapter->adapter_generate(full_request());
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->files.size(), 2u);
  EXPECT_EQ(content_of(plan->files[1]), "[main]\ninclude=" + (folder / "zarnwick.ini").string() + "\n");
  apply_plan(*plan);
  auto read = adapter->adapter_read_current();
  ASSERT_TRUE(read && *read);
  EXPECT_EQ(**read, full_request());
  EXPECT_EQ(adapter->adapter_preview_launch("/tmp/p"),
            (PreviewLaunch{"foot.ini", {"--config", "/tmp/p/foot.ini"}}));
  EXPECT_EQ(adapter->adapter_files(), (std::vector<Path>{folder / "foot.ini", folder / "zarnwick.ini"}));
}

TEST(FootReader, Entries) {
  // Lines before any section header belong to the main settings. The family ends at the first
  // colon, size is picked out of the attributes, and the weight, the second font after the comma
  // and the word after the padding are passed over.
  auto s = foot_parse_settings("font=Fira Code:size=10.5:weight=bold, Noto Sans\nletter-spacing=2px\npad=8x4 center\n");
  EXPECT_EQ(s.font_family, "Fira Code");
  EXPECT_EQ(s.font_size, 10.5f);
  EXPECT_EQ(s.letter_spacing_px, 2);
  EXPECT_EQ(s.padding, (design::model::WindowPadding{8, 4}));
  // Values the reader does not accept leave their fields unset, not zero, so they cannot be taken
  // for a real setting. The entries after them are still read.
  s = foot_parse_settings("letter-spacing=8\npad=+3x70000\n[cursor]\nblink=on\nstyle=Underline\n");
  EXPECT_FALSE(s.letter_spacing_px);
  EXPECT_FALSE(s.padding);
  EXPECT_EQ(s.cursor_blink, true);
  EXPECT_EQ(s.cursor_shape, "underline");
  EXPECT_EQ(foot_parse_settings("[cursor]\nblink=no\n").cursor_blink, false);

  // The light section is read as colours too, and spaces inside the brackets of a header are
  // ignored. bright7 lands at 8 + 7 = 15; regular8 lies outside 0 to 7 and must not spill into
  // index 8, which the comparison with the defaults would show. The alpha of 1.5 is passed on
  // without being limited.
  s = foot_parse_settings("[colors-light]\n; note\nregular8=ffffff\nbright7=ffffff\nalpha=1.5\n[ csd ]\npreferred=none\n");
  ASSERT_TRUE(s.colors);
  auto expected = adapters::default_dark_terminal_colors();
  expected.ansi[15] = rgb(0xffffff);
  EXPECT_EQ(*s.colors, expected);
  EXPECT_EQ(s.background_opacity, 1.5f);
  EXPECT_EQ(s.hide_decorations, true);

  // The first colour of a pair is the text, the second the cursor. As "nope" is no colour, the
  // later pair is dropped whole and 333333 does not replace 111111.
  s = foot_parse_settings("[cursor]\ncolor=111111 222222\n[colors]\ncursor=333333 nope\n");
  ASSERT_TRUE(s.colors);
  EXPECT_EQ(s.colors->cursor_text, rgb(0x111111));
  EXPECT_EQ(s.colors->cursor, rgb(0x222222));
  // With no valid colour in the section the palette stays unset and is not filled with the
  // defaults.
  EXPECT_FALSE(foot_parse_settings("[colors]\nregular1=red\n[csd]\npreferred=maybe\n").colors);
}

TEST(FootReader, MalformedLinesAreSkipped) {
  const auto s = foot_parse_settings(malformed_config_text());
  EXPECT_FALSE(s.font_family);
  EXPECT_FALSE(s.padding);
  EXPECT_FALSE(s.letter_spacing_px);
  EXPECT_FALSE(s.colors);
  // The line end matters: adding an include finishes an unfinished last line, and taking it out
  // leaves that line end, so the two sides would differ. The right side goes through the removal
  // too, so whatever that does to malformed text is the same on both.
  const auto text = malformed_config_text() + "\n";
  EXPECT_EQ(foot_main_without_include(foot_main_with_include(text, "/z.ini"), "/z.ini"),
            foot_main_without_include(text, "/z.ini"));
}

TEST(FootAdapter, RefusalsAndRelativeFolder) {
  LanguageGuard english(true);
  auto r = base();
  r.cursor_trail = true;
  r.custom_shaders = "/s.glsl";
  // An image with no path set is enough to be refused.
  r.background_image = design::model::BackgroundImageModel{};
  r.background_blur = true;
  r.line_height_percent = 100;
  // In foot's font entry ":" starts an attribute and "=" gives its value, so a family name holding
  // them would be read as something else.
  r.font_family = "Hack:size=3=x";
  auto adapter = make_foot_adapter({"/nowhere/foot", std::nullopt});
  const auto issues = adapter->adapter_validate_request(r);
  std::vector<std::string> fields;
  for (const auto& i : issues) fields.push_back(i.field.value_or(""));
  // The order is part of the expectation, and all the problems are listed at once, not just the
  // first.
  EXPECT_EQ(fields, (std::vector<std::string>{"cursor_trail", "custom_shaders", "background_image", "background_blur",
                                              "line_height_percent", "font_family"}));
  // Generating validates the request itself, so a caller that skipped the check above gets no plan
  // either.
  auto plan = adapter->adapter_generate(r);
  ASSERT_FALSE(plan);
  EXPECT_NE(lib::describe_app_error(plan.error()).find("Foot validation failed: [ValidationIssue {"), std::string::npos);
  r = base();
  // Blur is refused when it is asked for; an explicit false is accepted.
  r.background_blur = false;
  EXPECT_TRUE(adapter->adapter_validate_request(r).empty());

  // A foot.ini that exists but cannot be read stops the apply.
  test::TempHome home;
  // A folder in the place of foot.ini exists but cannot be read as a file, and unlike missing
  // permissions this also holds when the tests run as root.
  std::filesystem::create_directories(home.config() / "foot/foot.ini");
  EXPECT_FALSE(make_foot_adapter({home.config() / "foot", std::nullopt})->adapter_generate(base()));

  auto relative = make_foot_adapter({".config/foot", std::nullopt});
  EXPECT_FALSE(relative->adapter_generate(base()));
  EXPECT_FALSE(relative->adapter_read_current());
}

}  // namespace
}  // namespace zarnwick::adapters::foot
