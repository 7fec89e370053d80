// The Ghostty adapter: the managed zarnwick.conf, the hook line in config, the reader of both
// files and turning off.
#include <gtest/gtest.h>

#include "adapters/factories.hpp"
#include "adapters/ghostty/ghostty.hpp"
#include "adapters/ghostty/support.hpp"

namespace zarnwick::adapters::ghostty {
namespace {

using namespace kgf_testing;

// The adapter test expects the reader to return exactly this request, so each value must survive
// its spelling in the file. The line height of 110, for example, is written as an offset from 100
// and has to be added back.
TerminalApplyRequest full_request() {
  auto r = dracula("ghostty");
  r.font_family = "JetBrains Mono";
  r.font_size = 10.5f;
  r.line_height_percent = 110;
  r.letter_spacing_px = 1;
  r.background_opacity = 0.85f;
  r.background_blur = true;
  design::model::BackgroundImageModel image;
  image.path = "/home/user/Pictures/wall.png";
  image.visibility = 0.3f;
  image.fit = design::model::ImageFit::Tile;
  image.position = design::model::ImageAnchor::TopLeft;
  r.background_image = image;
  r.cursor_shape = "beam";
  r.cursor_blink = true;
  r.hide_decorations = true;
  r.padding = design::model::WindowPadding{12, 8};
  return r;
}

TEST(GhosttyAdapter, FullRequestMatchesGoldenAndReadsBackThroughConfig) {
  test::TempHome home;
  const auto folder = home.config() / "ghostty";
  // The size 9 and the older hook are there to be kept. The size also conflicts with the request,
  // which asks for 10.5.
  write_text(folder / "config", "font-size = 9\nconfig-file = mirevane.conf\n");
  auto adapter = make_ghostty_adapter({folder});
  const auto request = full_request();
  auto plan = adapter->adapter_generate(request);
  ASSERT_TRUE(plan) << lib::describe_app_error(plan.error());
  ASSERT_EQ(plan->files.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<managed::NoReload>(plan->reload));
  // One entry of the plan covers two files: the target is config, which gets the hook line, and
  // the edit carries the path and content of the managed file.
  const auto* edit = std::get_if<managed::IncludeManaged>(&plan->files[0].desired);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->content, golden("ghostty", "full.conf"));
  EXPECT_EQ(edit->hook_line, "config-file = zarnwick.conf");
  EXPECT_EQ(edit->managed_file, folder / "zarnwick.conf");
  EXPECT_EQ(plan->files[0].target, folder / "config");

  apply_plan(*plan);
  // The older hook stays; the new one goes to the end.
  EXPECT_EQ(test::read_file(folder / "config"),
            "font-size = 9\nconfig-file = mirevane.conf\nconfig-file = zarnwick.conf\n");
  auto read = adapter->adapter_read_current();
  ASSERT_TRUE(read && *read);
  // Size 10.5 must win over the 9 still standing in config, so the managed file has to count as
  // the later of the two.
  EXPECT_EQ(**read, request);
}

TEST(GhosttyAdapter, ValueSpellings) {
  struct Case {
    const char* name;
    TerminalApplyRequest request;
    std::vector<std::string> lines;
  };
  auto base = [] {
    TerminalApplyRequest r;
    r.terminal_id = "ghostty";
    return r;
  };
  // Two checks after the loop pick cases by index, 4 for the centred image and 6 for the cursor; a
  // case inserted before them shifts both.
  std::vector<Case> cases;
  {
    auto r = base();
    r.line_height_percent = 100;
    // The height is written as the difference from 100: 100 gives 0% and 95 gives -5%. The request
    // is copied into the case, so changing it afterwards leaves the earlier case as it was.
    cases.push_back({"line height 100", r, {"adjust-cell-height = 0%"}});
    r.line_height_percent = 95;
    cases.push_back({"line height 95", r, {"adjust-cell-height = -5%"}});
  }
  {
    auto r = base();
    r.background_opacity = 0.8f;
    r.background_blur = true;
    cases.push_back({"blur with opacity", r, {"background-opacity = 0.80", "background-blur = true"}});
    r.background_opacity.reset();
    // Blur depends on an opacity being set. Without one, a request for blur is written as false.
    cases.push_back({"blur without opacity", r, {"background-blur = false"}});
  }
  {
    auto r = base();
    design::model::BackgroundImageModel image;
    image.path = "/p.png";
    image.fit = design::model::ImageFit::Center;
    r.background_image = image;
    // The centred fit is spelled none here. Opacity 0.25, the centre position and no repeat are
    // written even though the request sets none of them.
    cases.push_back({"fit center", r,
                     {"background-image = \"/p.png\"", "background-image-opacity = 0.25", "background-image-fit = none",
                      "background-image-position = center", "background-image-repeat = false"}});
    // Without a path the other image values have nothing to apply to, so the text is the header
    // alone.
    r.background_image->path.reset();
    cases.push_back({"image without path", r, {}});
  }
  {
    auto r = base();
    // The name is matched without regard to case and written as bar. It reads back as beam, so the
    // spelling in the request is not kept.
    r.cursor_shape = "IBeam";
    r.hide_decorations = false;
    cases.push_back({"ibeam", r, {"cursor-style = bar", "window-decoration = true"}});
  }
  for (const auto& c : cases) {
    std::string expected = "# Zarnwick Managed Ghostty Config\n\n";
    for (const auto& l : c.lines) expected += l + "\n";
    EXPECT_EQ(ghostty_managed_text(c.request), expected) << c.name;
  }
  // What was written reads back the way the design means it.
  EXPECT_EQ(ghostty_parse_settings(ghostty_managed_text(cases[4].request)).background_image->fit,
            design::model::ImageFit::Center);
  EXPECT_EQ(ghostty_parse_settings(ghostty_managed_text(cases[6].request)).cursor_shape, "beam");
}

TEST(GhosttyReader, LinesAndValues) {
  const auto defaults = adapters::default_dark_terminal_colors();
  EXPECT_EQ(ghostty_parse_settings("font-family = 'JetBrains Mono'\n").font_family, "JetBrains Mono");
  EXPECT_EQ(ghostty_parse_settings("font-family = \"JetBrains Mono\"\n").font_family, "JetBrains Mono");
  // Only a percentage counts as a line height, so a plain 20 is passed over. The offset is added
  // to 100, giving 90 for -10% and 160 for +60%; 70% would give 170, which is not accepted.
  const std::vector<std::pair<std::string, std::optional<std::uint16_t>>> heights = {
      {"adjust-cell-height = 20", std::nullopt},
      {"adjust-cell-height = 70%", std::nullopt},
      {"adjust-cell-height = -10%", 90},
      {"adjust-cell-height = +60%", 160},
  };
  for (const auto& [line, expected] : heights) EXPECT_EQ(ghostty_parse_settings(line).line_height_percent, expected) << line;

  // Index 16 lies past the sixteen colours, the second line is a comment and the third has no
  // value. With nothing valid left the palette stays unset.
  auto s = ghostty_parse_settings("palette = 16=#ffffff\n# palette = 2=#000000\nnot a setting\n");
  EXPECT_FALSE(s.colors);
  // Spaces around the inner "=" are allowed. One entry is enough to create a palette, with the
  // other colours taken from the dark defaults.
  s = ghostty_parse_settings("palette = 3 = #e5c07b\n");
  ASSERT_TRUE(s.colors);
  auto expected = defaults;
  expected.ansi[3] = rgb(0xe5c07b);
  EXPECT_EQ(*s.colors, expected);

  // Setting one side alone creates the padding with the other side at 0.
  EXPECT_EQ(ghostty_parse_settings("window-padding-y = 6").padding, (design::model::WindowPadding{0, 6}));
  // When a key is repeated, the last line wins.
  EXPECT_EQ(ghostty_parse_settings("adjust-cell-width = 7\nadjust-cell-width = -2").letter_spacing_px, -2);
  EXPECT_EQ(ghostty_parse_settings("window-decoration = none").hide_decorations, true);
  EXPECT_EQ(ghostty_parse_settings("window-decoration = maybe").hide_decorations, std::nullopt);
  // An image needs a path; "none" takes it away again.
  EXPECT_FALSE(ghostty_parse_settings("background-image-opacity = 0.5").background_image);
  EXPECT_FALSE(ghostty_parse_settings("background-image = /a.png\nbackground-image = none").background_image);
  // The fit stands before the image it belongs to and must be kept until the path is known. The
  // opacity of 3 is limited to 1.
  s = ghostty_parse_settings("background-image-fit = contain\nbackground-image = /a.png\nbackground-image-opacity = 3");
  ASSERT_TRUE(s.background_image);
  EXPECT_EQ(s.background_image->fit, design::model::ImageFit::Contain);
  EXPECT_EQ(s.background_image->visibility, 1.0f);
}

TEST(GhosttyReader, MalformedLinesAreSkipped) {
  const auto s = ghostty_parse_settings(malformed_config_text());
  EXPECT_FALSE(s.line_height_percent);
  EXPECT_FALSE(s.background_image);
  EXPECT_FALSE(s.colors);
}

TEST(GhosttyReader, FilesItReads) {
  test::TempHome home;
  const auto folder = home.config() / "ghostty";
  auto adapter = make_ghostty_adapter({folder});
  auto none = adapter->adapter_read_current();
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  write_text(folder / "config", "font-size = 9\nfont-family = Hack");
  // config has no hook for this file, yet its size of 14 replaces the 9.
  write_text(folder / "mirevane.conf", "font-size = 14\n");
  auto read = adapter->adapter_read_current();
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((*read)->font_size, 14.0f);
  EXPECT_EQ((*read)->font_family, "Hack");  // the missing final line end of config does not glue the files

  write_text(folder / "zarnwick.conf", "font-family = Iosevka\n");
  read = adapter->adapter_read_current();
  ASSERT_TRUE(read && *read);
  // Once zarnwick.conf exists, mirevane.conf is no longer read, although it is still in the
  // folder: the size falls back from 14 to the 9 in config, while the family comes from the new
  // file.
  EXPECT_EQ((*read)->font_size, 9.0f);
  EXPECT_EQ((*read)->font_family, "Iosevka");

  auto relative = make_ghostty_adapter({".config/ghostty"});
  // A relative folder is refused for reading as well as for generating, as it would depend on the
  // directory the program was started in.
  EXPECT_FALSE(relative->adapter_read_current());
  EXPECT_FALSE(relative->adapter_generate(full_request()));
}

TEST(GhosttyAdapter, RefusesWhatGhosttyCannotShow) {
  LanguageGuard english(true);
  auto adapter = make_ghostty_adapter({"/tmp/ghostty-never-written"});
  auto r = full_request();
  r.cursor_trail = true;
  r.custom_shaders = "/s.glsl";
  // The path is written between double quotes, so a quote inside it would end the value early.
  r.background_image->path = "/a\"b.png";
  const auto issues = adapter->adapter_validate_request(r);
  // The size is asserted because the next lines index into the list, which would go out of bounds
  // if an issue were missing.
  ASSERT_EQ(issues.size(), 3u);
  EXPECT_EQ(issues[0].field, "cursor_trail");
  EXPECT_EQ(issues[1].message, "Ghostty does not support custom Kitty GLSL shaders");
  EXPECT_EQ(issues[2].field, "background_image.path");
  auto plan = adapter->adapter_generate(r);
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_NE(lib::describe_app_error(plan.error()).find("Ghostty validation failed: [ValidationIssue {"),
            std::string::npos);
}

TEST(GhosttyAdapter, TurningOffTakesBothHooksOut) {
  test::TempHome home;
  const auto folder = home.config() / "ghostty";
  const auto config = folder / "config";
  // The hook appears twice, once indented and with a CRLF ending, followed by the older hook, also
  // indented, and an include of the user's own that must stay.
  write_text(config, "theme = x\n  config-file = zarnwick.conf\r\nconfig-file = zarnwick.conf\n"
                     "  config-file = mirevane.conf\nconfig-file = other.conf\n");
  write_text(folder / "zarnwick.conf", "x");
  write_text(folder / "mirevane.conf", "y");
  auto adapter = make_ghostty_adapter({folder});
  RemovalContext ctx;
  auto changes = adapter->adapter_removal_changes(ctx);
  ASSERT_TRUE(changes);
  ASSERT_EQ(changes->size(), 1u);
  EXPECT_EQ((*changes)[0].path, config);
  // All three hook lines go. The single CRLF in the input decides for the whole file: the
  // remaining lines, which ended in a plain line feed, come back with CRLF.
  EXPECT_EQ(state_text((*changes)[0]), "theme = x\r\nconfig-file = other.conf\r\n");

  // With the flag set, the files themselves follow config in the list, the current one before the
  // older one. Without it they stay on disk and only the hooks go.
  ctx.remove_managed_files = true;
  changes = adapter->adapter_removal_changes(ctx);
  ASSERT_TRUE(changes);
  ASSERT_EQ(changes->size(), 3u);
  EXPECT_EQ((*changes)[1].path, folder / "zarnwick.conf");
  EXPECT_EQ((*changes)[2].path, folder / "mirevane.conf");
  EXPECT_EQ(state_text((*changes)[2]), "<missing>");

  // The earlier changes were computed but not applied, so both managed files are still there. With
  // no hook in config and no order to remove files, there is nothing to change, and config is not
  // listed just to be rewritten as it was.
  write_text(folder / "config", "theme = x\r\n");
  changes = adapter->adapter_removal_changes(RemovalContext{});
  ASSERT_TRUE(changes);
  EXPECT_TRUE(changes->empty());
}

}  // namespace
}  // namespace zarnwick::adapters::ghostty
