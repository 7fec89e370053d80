// Carrying the logo zone into the fetch layout, and fastfetch's coloured logo text.
#include <gtest/gtest.h>

#include "adapters/fastfetch/generate.hpp"
#include "adapters/fastfetch/logos.hpp"
#include "adapters/fastfetch/language.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {
using design::logo::LogoMode;
using design::logo::LogoModel;
using design::model::ColorRef;
using design::model::ColorRgb;
using design::model::NativeColor;
using design::model::PaletteRole;
using design::sysinfo::FetchLayout;
using design::sysinfo::FetchLogoBuiltin;
using design::sysinfo::FetchLogoCustom;
using design::sysinfo::LogoPadding;
using design::sysinfo::LogoSide;
using Colors = std::vector<std::pair<std::string, std::string>>;

const ColorRef red = ColorRgb{255, 0, 0};
const ColorRef blue = ColorRgb{0, 0, 255};

TEST(LogoColorText, Cases) {
  // Each output line starts with $ and the number of its colour slot, so a dollar in the art is
  // doubled to stay literal. Per-line colours win over the base colour and gradient, and a
  // repeated colour reuses its slot: red, blue, red gives $1, $2, $1.
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::optional<ColorRef> color, gradient;
    std::vector<ColorRef> per_line;
    Colors colors;
    std::string source;
  } cases[] = {
      {"two lines, gradient red to blue", {"a", "b"}, red, blue, {}, {{"1", "#ff0000"}, {"2", "#0000ff"}}, "$1a\n$2b"},
      {"one line: no gradient", {"a"}, red, blue, {}, {{"1", "#ff0000"}}, "$1a"},
      {"native colour: no gradient", {"a", "b"}, ColorRef(NativeColor{"1;31"}), blue, {}, {{"1", "1;31"}}, "$1a\n$1b"},
      {"dollars doubled after the prefix", {"$x$", "y"}, red, std::nullopt, {}, {{"1", "#ff0000"}}, "$1$$x$$\n$1y"},
      {"uncoloured: dollars doubled", {"$1 a", "b"}, std::nullopt, std::nullopt, {}, {}, "$$1 a\nb"},
      {"per-line colours red blue red", {"a", "b", "c"}, blue, red, {red, blue, red},
       {{"1", "#ff0000"}, {"2", "#0000ff"}}, "$1a\n$2b\n$1c"},
      {"no lines", {}, red, std::nullopt, {}, {{"1", "#ff0000"}}, ""},
  };
  for (const auto& c : cases) {
    auto r = build_logo_color_text(c.lines, c.color, c.gradient, c.per_line);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->colors, c.colors) << c.what;
    EXPECT_EQ(r->source, c.source) << c.what;
    EXPECT_TRUE(r->data);
    EXPECT_FALSE(r->type);
    EXPECT_FALSE(r->width);
    EXPECT_FALSE(r->spin);
  }
}

TEST(LogoColorText, GradientOfTwentyLines) {
  std::vector<std::string> lines(20, "x");
  auto r = build_logo_color_text(lines, ColorRef(ColorRgb{0, 0, 0}), ColorRef(ColorRgb{255, 255, 255}), {});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->colors.size(), 9u);
  EXPECT_EQ(r->colors.front(), (std::pair<std::string, std::string>{"1", "#000000"}));
  EXPECT_EQ(r->colors[4], (std::pair<std::string, std::string>{"5", "#808080"})) << "127.5 rounds up";
  EXPECT_EQ(r->colors.back(), (std::pair<std::string, std::string>{"9", "#ffffff"}));
  std::vector<std::string> got;
  for (std::size_t pos = 0; pos < r->source->size(); pos = r->source->find('\n', pos) + 1) {
    got.push_back(r->source->substr(pos, 2));
    // The loop has to end here on the last line. Otherwise find would return npos, adding 1 would
    // wrap it to 0, and the scan would start again from the top.
    if (r->source->find('\n', pos) == std::string::npos) break;
  }
  ASSERT_EQ(got.size(), 20u);
  for (int i : {0, 1, 2}) EXPECT_EQ(got[i], "$1") << i;
  EXPECT_EQ(got[3], "$2");
  EXPECT_EQ(got[19], "$9");
}

TEST(LogoColorText, Refusals) {
  std::vector<ColorRef> nine, ten;
  // Indexes 0 to 8 go into nine and index 9 into ten. Putting nine in front of that gives ten
  // different colours, told apart by their red value.
  for (std::uint8_t i = 0; i < 10; ++i) (i < 9 ? nine : ten).push_back(ColorRgb{i, 0, 0});
  ten.insert(ten.begin(), nine.begin(), nine.end());
  // Ten lines with nine different colours must be accepted, as the limit is on distinct colours
  // and not on lines.
  std::vector<ColorRef> ten_in_nine = nine;
  ten_in_nine.push_back(nine.front());
  EXPECT_TRUE(build_logo_color_text(std::vector<std::string>(10, "l"), std::nullopt, std::nullopt, ten_in_nine));
  for (auto [english, count, distinct] :
       {std::tuple{true, "a custom logo needs exactly one color per line", "a custom logo has at most nine different colors"},
        std::tuple{false, "ein eigenes Logo braucht genau eine Farbe pro Zeile",
                   "ein eigenes Logo hat höchstens neun verschiedene Farben"}}) {
    // Constructed anew in each round, before the calls whose messages are compared. The message
    // about palette roles is expected to be the same in both rounds.
    Language lang(english);
    auto mismatch = build_logo_color_text({"a", "b"}, std::nullopt, std::nullopt, {red});
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.error().kind(), lib::AppErrorKind::InvalidInput);
    EXPECT_EQ(mismatch.error().text(), count);
    auto too_many = build_logo_color_text(std::vector<std::string>(10, "l"), std::nullopt, std::nullopt, ten);
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error().text(), distinct);
    auto role = build_logo_color_text({"a"}, ColorRef(PaletteRole::Accent), std::nullopt, {});
    ASSERT_FALSE(role);
    EXPECT_EQ(role.error().kind(), lib::AppErrorKind::InvalidInput);
    EXPECT_EQ(role.error().text(), "palette roles must be resolved to colors before generating");
  }
  // The hex form is lower case with two digits per channel, so 0x0C is written as 0c. Native text
  // passes through as it is.
  EXPECT_EQ(fetch_color_text(ColorRgb{0xAB, 0x0C, 0xFF}).value(), "#ab0cff");
  EXPECT_EQ(fetch_color_text(NativeColor{"bright_red"}).value(), "bright_red");
}

TEST(MixRgb, RoundsHalvesAwayFromZeroAndClamps) {
  // Each channel is mixed by itself. For 0.25, 10 to 30 gives 18, 20 to 20 stays 20, and 30 to 10
  // gives 28, all in hex. With t at 2.0 a channel stops at 00 or FF and must not spill into its
  // neighbour.
  struct Case {
    std::uint32_t a, b;
    double t;
    std::uint32_t mixed;
  } cases[] = {
      {0x000000, 0xFFFFFF, 0.5, 0x808080},
      {0x0000FF, 0x000000, 0.5, 0x000080},
      {0x000010, 0x000020, 0.0, 0x000010},
      {0x000010, 0x000020, 1.0, 0x000020},
      {0x000000, 0x0000FF, 2.0, 0x0000FF},
      {0x0000FF, 0x000000, 2.0, 0x000000},
      {0x102030, 0x302010, 0.25, 0x182028},
  };
  for (const auto& c : cases) EXPECT_EQ(mix_rgb(c.a, c.b, c.t), c.mixed) << std::hex << c.a << " " << c.b << " " << c.t;
}

class ResolveFetchLogoTest : public ::testing::Test {
 protected:
  test::TempHome home;
  // The temporary home is a member, so it exists before this body runs and still exists while the
  // destructor body runs. Both clearings therefore happen inside it, and no cached logo passes
  // from one test to the next.
  ResolveFetchLogoTest() { clear_logo_caches(); }
  ~ResolveFetchLogoTest() override { clear_logo_caches(); }
  // Makes as many info lines as asked for, one per item, since centring compares this number with
  // the height of the logo. The colour "old" is a marker that shows whether a call replaced,
  // cleared or left it.
  static FetchLayout layout_with(std::size_t info_lines) {
    FetchLayout l;
    for (std::size_t i = 0; i < info_lines; ++i) l.items.push_back(design::sysinfo::new_fetch_item("cpu"));
    l.logo_color = ColorRef(NativeColor{"old"});
    return l;
  }
};

TEST_F(ResolveFetchLogoTest, DistroCentresTheBuiltinLogo) {
  const LogoPadding kept{7, 7, 7};
  struct Case {
    std::size_t info;
    // The last padding value is half the difference in height, capped at 16. With a logo of 10
    // lines, 16 info lines give 3, and 50 would give 20 but stop at 16. With 10 or 11 lines the
    // half is 0, and the padding is unset although the layout had one.
    std::optional<LogoPadding> padding;
  } cases[] = {{16, LogoPadding{0, 3, 3}}, {50, LogoPadding{0, 3, 16}}, {10, std::nullopt}, {11, std::nullopt}};
  LogoModel logo;
  logo.mode = LogoMode::Distro;
  logo.distro = "Arch";  // 10 lines in the stand-in
  logo.color_override = ColorRgb{1, 2, 3};
  logo.position = LogoSide::Right;
  for (const auto& c : cases) {
    FetchLayout l = layout_with(c.info);
    l.logo_padding = kept;
    EXPECT_FALSE(resolve_fetch_logo(l, logo));
    EXPECT_EQ(l.logo, design::sysinfo::FetchLogo(FetchLogoBuiltin{"Arch"}));
    EXPECT_EQ(l.logo_padding, c.padding) << c.info;
    EXPECT_EQ(l.logo_color, ColorRef(ColorRgb{1, 2, 3}));
    EXPECT_EQ(l.logo_position, LogoSide::Right);
  }
  // Line colours are set while the colour override from above is still there, so this also shows
  // that they take precedence over it.
  logo.line_colors = {ColorRgb{9, 9, 9}};
  logo.distro = "NotAListedLogo";
  FetchLayout l = layout_with(16);
  l.logo_padding = kept;
  resolve_fetch_logo(l, logo);
  EXPECT_EQ(l.logo_padding, kept) << "an unknown height leaves the padding";
  EXPECT_EQ(l.logo_color, std::nullopt) << "line colours leave the logo colour unset";

  // Without a distro there is no logo to place, so the layout keeps both its logo and its padding.
  logo.distro.reset();
  FetchLayout unset = layout_with(16);
  unset.logo_padding = kept;
  resolve_fetch_logo(unset, logo);
  EXPECT_TRUE(design::sysinfo::is_keep(unset.logo));
  EXPECT_EQ(unset.logo_padding, kept);
}

TEST_F(ResolveFetchLogoTest, CustomAndGeneratedAreCentredAlways) {
  LogoModel logo;
  logo.mode = LogoMode::Custom;
  // Eighteen lines of art beside 14 info lines: the logo is the taller side, so nothing is left to
  // centre and the pad is 0.
  logo.custom_art = std::vector<std::string>(18, "##");
  logo.color_override = ColorRgb{1, 1, 1};
  logo.gradient_to = ColorRgb{2, 2, 2};
  logo.line_colors = {ColorRgb{3, 3, 3}};  // not one per line: dropped
  FetchLayout l = layout_with(14);
  EXPECT_FALSE(resolve_fetch_logo(l, logo));
  EXPECT_EQ(l.logo_padding, (LogoPadding{0, 3, 0})) << "set, not unset, when the pad is 0";
  // The colour and gradient travel inside the custom logo, which is why the layout's own logo
  // colour has to be empty afterwards.
  EXPECT_EQ(l.logo, design::sysinfo::FetchLogo(FetchLogoCustom{logo.custom_art, ColorRef(ColorRgb{1, 1, 1}),
                                                               ColorRef(ColorRgb{2, 2, 2}), {}}));
  EXPECT_EQ(l.logo_color, std::nullopt);

  // Now there is one colour for each line, so the line colours are carried over. The pad is (10 -
  // 2) / 2 = 4.
  logo.custom_art = {"a", "b"};
  logo.line_colors = {ColorRgb{3, 3, 3}, ColorRgb{4, 4, 4}};
  FetchLayout two = layout_with(10);
  resolve_fetch_logo(two, logo);
  EXPECT_EQ(std::get<FetchLogoCustom>(two.logo).line_colors,
            (std::vector<ColorRef>{ColorRgb{3, 3, 3}, ColorRgb{4, 4, 4}}));
  EXPECT_EQ(two.logo_padding, (LogoPadding{0, 3, 4}));

  // Art without lines does not count as a logo: the layout keeps the one it has and gets no
  // padding.
  logo.custom_art.clear();
  FetchLayout empty = layout_with(10);
  resolve_fetch_logo(empty, logo);
  EXPECT_TRUE(design::sysinfo::is_keep(empty.logo));
  EXPECT_EQ(empty.logo_padding, std::nullopt);

  LogoModel generated;
  generated.mode = LogoMode::Generated;
  generated.text = "Zw";
  FetchLayout g = layout_with(40);
  auto rendered = resolve_fetch_logo(g, generated);
  ASSERT_TRUE(rendered);
  ASSERT_FALSE(rendered->lines.empty());
  EXPECT_EQ(std::get<FetchLogoCustom>(g.logo).lines, rendered->lines);
  // The height of the drawn text is not fixed here, so the expected pad is worked out from the
  // returned lines. The cap at 16 comes before the narrowing cast, and the unsigned subtraction
  // relies on the drawing having at most 40 lines.
  EXPECT_EQ(g.logo_padding,
            (LogoPadding{0, 3, static_cast<std::uint8_t>(std::min<std::size_t>((40 - rendered->lines.size()) / 2, 16))}));

  generated.text = "";
  FetchLayout nothing = layout_with(40);
  auto none = resolve_fetch_logo(nothing, generated);
  ASSERT_TRUE(none) << "the generated mode returns its rendering, also an empty one";
  EXPECT_TRUE(none->lines.empty());
  EXPECT_TRUE(design::sysinfo::is_keep(nothing.logo));
  EXPECT_EQ(nothing.logo_padding, std::nullopt);
}

TEST_F(ResolveFetchLogoTest, ManualAlignAndOff) {
  const LogoPadding before{5, 6, 7};
  // Every mode gets the same model, with a source filled in for each, so only the mode decides
  // which one is used.
  for (LogoMode mode : {LogoMode::Distro, LogoMode::Custom, LogoMode::Generated}) {
    LogoModel logo;
    logo.mode = mode;
    logo.manual_align = true;
    logo.distro = "Arch";
    logo.text = "Zw";
    logo.custom_art = {"x"};
    FetchLayout l = layout_with(30);
    l.logo_padding = before;
    resolve_fetch_logo(l, logo);
    EXPECT_EQ(l.logo_padding, before) << "unset design padding keeps the layout's";
    // The second call works on the layout left by the first, now with a padding in the model,
    // which must replace the layout's own in full.
    logo.padding = LogoPadding{1, 2, 3};
    resolve_fetch_logo(l, logo);
    EXPECT_EQ(l.logo_padding, (LogoPadding{1, 2, 3}));
  }
  EXPECT_EQ(home.read_fake_log(), "") << "manual alignment measures nothing";

  // The mode is left at its default, which has to behave as off. Distro, position and padding are
  // filled in to show that none of them reaches the layout.
  LogoModel off;
  off.distro = "Arch";
  off.position = LogoSide::Top;
  off.padding = LogoPadding{1, 1, 1};
  FetchLayout l = layout_with(3);
  l.logo_padding = before;
  // Copied before the call and then changed in the one field that may differ, so comparing whole
  // layouts catches any other change.
  FetchLayout expected = l;
  expected.logo_color.reset();
  EXPECT_FALSE(resolve_fetch_logo(l, off));
  EXPECT_EQ(l, expected) << "off clears the logo colour and nothing else";
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
