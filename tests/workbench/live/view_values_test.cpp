// The live/draft view values and the comparisons of draft and live values.
#include "workbench/live/view_values.hpp"

#include <gtest/gtest.h>

namespace zarnwick::workbench::live {
namespace {

using design::model::BackgroundImageModel;
using design::model::ColorRgb;
using design::model::ImageFit;
using design::model::NativeColor;
using design::model::PaletteRole;
using design::sysinfo::FetchLogoCustom;

// Checks how draft and live values become plain view data and when two of them count as equal.
// Each test builds its values in memory and passes them straight to the functions under test, so
// no test depends on another or on their order. The hex tests share ansi_roles, which puts the
// role index in the red channel so that a misplaced entry shows up in the text.
design::model::RoleMap ansi_roles(std::size_t count) {
  design::model::RoleMap roles{{PaletteRole::Background, {1, 1, 1}}};
  for (std::size_t i = 0; i < count; ++i)
    roles[design::model::ansi_role(i)] = ColorRgb{static_cast<std::uint8_t>(i), 0xAB, 0x0f};
  return roles;
}

TEST(DraftAnsiHexList, AllSixteenOrNothing) {
  EXPECT_TRUE(draft_ansi_hex_list(ansi_roles(15)).empty());
  EXPECT_TRUE(draft_ansi_hex_list({}).empty());
  // Dropping index 0 leaves the last role in place, so a check that looked only at the end of the
  // range would be caught here.
  auto roles = ansi_roles(16);
  roles.erase(design::model::ansi_role(0));
  EXPECT_TRUE(draft_ansi_hex_list(roles).empty()) << "a gap at the front counts as well";
  // Index 0 gives {0x00, 0xab, 0x0f} and index 15 gives {0x0f, 0xab, 0x0f}: lower case, two digits
  // per channel, in index order.
  const auto list = draft_ansi_hex_list(ansi_roles(16));
  ASSERT_EQ(list.size(), 16u);
  EXPECT_EQ(list.front(), "#00ab0f");
  EXPECT_EQ(list.back(), "#0fab0f");
  EXPECT_EQ(role_hex_of_map(ansi_roles(1), PaletteRole::Background), "#010101");
  // A role missing from the map gives no value rather than another role's colour.
  EXPECT_EQ(role_hex_of_map(ansi_roles(1), PaletteRole::Accent), std::nullopt);
}

TEST(BackgroundImages, ViewAndDifference) {
  BackgroundImageModel a;
  a.path = "/home/u/wall.png";
  a.visibility = 0.5f;
  a.fit = ImageFit::Tile;
  // Comparing the dumped text fixes the key order too. The fields not set above show the model's
  // defaults, and 0.5 is exact in binary, so it prints without a rounding tail.
  EXPECT_EQ(
      to_json(background_image_view(a)).dump(),
      R"({"path":"/home/u/wall.png","fit":"tile","visibility":0.5,"position":"center","linear":true,"tint_gaps":true,"flip":"none"})");

  struct Case {
    const char* name;
    std::optional<BackgroundImageModel> live, draft;
    bool differ;
  };
  // Changes a copy, so each row differs from the base in just the field it names.
  auto with = [&](auto change) {
    BackgroundImageModel b = a;
    change(b);
    return b;
  };
  BackgroundImageModel no_path = a;
  no_path.path.reset();
  // The two sides are not symmetric: a missing draft is no difference, even with a live image. For
  // the visibility, 0.505f is stored slightly below 0.505, so it lies just under 0.005 from 0.5,
  // while 0.506 and 0.494 are about 0.006 away.
  const Case cases[] = {
      {"no draft value", a, std::nullopt, false},
      {"no draft, no live", std::nullopt, std::nullopt, false},
      {"only a draft with a path", std::nullopt, a, true},
      {"only a draft without a path", std::nullopt, no_path, false},
      {"equal", a, a, false},
      {"0.504 is within the step", a, with([](auto& b) { b.visibility = 0.504f; }), false},
      {"0.505 is within the step in 32-bit arithmetic", a, with([](auto& b) { b.visibility = 0.505f; }),
       false},
      {"0.506 differs", a, with([](auto& b) { b.visibility = 0.506f; }), true},
      {"0.494 differs downwards too", a, with([](auto& b) { b.visibility = 0.494f; }), true},
      {"path unset on one side", a, no_path, true},
      {"path compared byte for byte", a, with([](auto& b) { b.path = "/home/u/Wall.png"; }), true},
      {"fit", a, with([](auto& b) { b.fit = ImageFit::Cover; }), true},
      {"position", a, with([](auto& b) { b.position = design::model::ImageAnchor::TopLeft; }), true},
      {"flip", a, with([](auto& b) { b.flip = design::model::ImageMirror::Both; }), true},
      {"linear", a, with([](auto& b) { b.linear = false; }), true},
      {"tint gaps", a, with([](auto& b) { b.tint_gaps = false; }), true},
  };
  for (const Case& c : cases) EXPECT_EQ(background_images_differ(c.live, c.draft), c.differ) << c.name;
}

TEST(LiveColorMatches, ExplicitColoursIgnoringCase) {
  // Only an explicit RGB draft can match a live text, and the text needs its leading '#'. A role
  // or a native colour does not match, even when the native text is identical.
  const ColorRef rgb = ColorRgb{0xab, 0xcd, 0xef};
  EXPECT_TRUE(live_color_matches("#ABCDEF", rgb));
  EXPECT_TRUE(live_color_matches("#abcdef", rgb));
  EXPECT_FALSE(live_color_matches("#abcdee", rgb));
  EXPECT_FALSE(live_color_matches("abcdef", rgb));
  EXPECT_TRUE(live_color_matches(std::nullopt, std::nullopt)) << "nothing live matches anything";
  EXPECT_TRUE(live_color_matches(std::nullopt, ColorRef{PaletteRole::Accent}));
  EXPECT_FALSE(live_color_matches("#abcdef", ColorRef{PaletteRole::Accent}));
  EXPECT_FALSE(live_color_matches("#abcdef", ColorRef{NativeColor{"#abcdef"}}));
  EXPECT_FALSE(live_color_matches("#abcdef", std::nullopt));
}

TEST(CustomLogosRenderEqual, SameTextAndColours) {
  FetchLogoCustom live;
  // With two lines the gradient has no steps in between: line one is pure red and line two pure
  // blue.
  live.lines = {"/\\", "\\/"};
  live.color = ColorRef{ColorRgb{0xff, 0, 0}};
  live.gradient_to = ColorRef{ColorRgb{0, 0, 0xff}};
  FetchLogoCustom same = live;
  EXPECT_TRUE(custom_logos_render_equal(live, same));
  // The same rendering reached another way: one colour per line equal to the gradient's ends.
  FetchLogoCustom per_line;
  per_line.lines = live.lines;
  per_line.line_colors = {ColorRgb{0xff, 0, 0}, ColorRgb{0, 0, 0xff}};
  EXPECT_TRUE(custom_logos_render_equal(live, per_line));
  FetchLogoCustom other_colour = live;
  other_colour.gradient_to = ColorRef{ColorRgb{0, 0xff, 0}};
  EXPECT_FALSE(custom_logos_render_equal(live, other_colour));
  FetchLogoCustom other_text = live;
  // Only the last character changes, so line count and width stay equal and the text itself must
  // be compared.
  other_text.lines[1] = "\\|";
  EXPECT_FALSE(custom_logos_render_equal(live, other_text));
  EXPECT_FALSE(custom_logos_render_equal(std::nullopt, same));
  EXPECT_FALSE(custom_logos_render_equal(live, design::sysinfo::FetchLogoBuiltin{"arch"}));
  FetchLogoCustom role = live;
  role.color = ColorRef{PaletteRole::Accent};  // the renderer refuses a palette role
  EXPECT_FALSE(custom_logos_render_equal(role, role)) << "a failed rendering is never equal";
}

}  // namespace
}  // namespace zarnwick::workbench::live
