/*
 * Feeds small Alacritty TOML files to alacritty_read_current and checks which values come back,
 * which are left unset and which file is chosen. A value of the wrong type or out of range is
 * skipped rather than failing the read, while broken TOML is an error. The last tests cover the
 * arithmetic that turns a line height in percent into a pixel offset and back.
 */
#include <gtest/gtest.h>

#include <functional>

#include "adapters/alacritty/alacritty.hpp"
#include "adapters/default_colors.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::alacritty {
namespace {

using test::TempHome;

TerminalApplyRequest read_toml(const std::string& text) {
  TempHome home;
  home.write(".config/alacritty/alacritty.toml", text);
  auto r = alacritty_read_current(home.config() / "alacritty");
  // A read without a result is recorded as a failure, and an empty request goes back so that the
  // caller's checks still run.
  EXPECT_TRUE(r && *r) << (r ? "none" : r.error().text());
  return r && *r ? **r : TerminalApplyRequest{};
}

TEST(AlacrittyReader, Values) {
  struct Case {
    const char* toml;
    std::function<void(const TerminalApplyRequest&)> check;
  };
  // For padding, one usable side fills the other: x = -1 is dropped, so y = 5 gives {5, 5}. 70000
  // does not fit 16 bits and leaves padding unset.
  const std::vector<Case> cases = {
      {"[font]\nsize = 12\n", [](auto& r) { EXPECT_EQ(r.font_size, 12.0f); }},
      {"[font]\nsize = \"12\"\n", [](auto& r) { EXPECT_FALSE(r.font_size); }},
      {"font = { size = 12, offset = { x = 1, y = 4 } }\n",
       [](auto& r) {
         EXPECT_EQ(r.letter_spacing_px, 1);
         EXPECT_EQ(r.line_height_percent, 120);
       }},
      {"font.size = 12\nfont.offset.y = 40\n", [](auto& r) { EXPECT_FALSE(r.line_height_percent); }},
      {"[font.offset]\ny = 4\nx = 7\n",
       [](auto& r) {
         // Without a size the cell counts as 20 px, so y = 4 gives 24 / 20 = 120 percent. A
         // spacing of 7 is left unset, where 1 above is taken.
         EXPECT_EQ(r.line_height_percent, 120);
         EXPECT_FALSE(r.letter_spacing_px);
       }},
      {"[window.padding]\nx = 12\n", [](auto& r) { EXPECT_EQ(r.padding, (design::model::WindowPadding{12, 12})); }},
      {"[window.padding]\nx = -1\ny = 5\n", [](auto& r) { EXPECT_EQ(r.padding, (design::model::WindowPadding{5, 5})); }},
      {"[window.padding]\nx = 70000\n", [](auto& r) { EXPECT_FALSE(r.padding); }},
      {"[window.padding]\nx = 3\ny = 9\n", [](auto& r) { EXPECT_EQ(r.padding, (design::model::WindowPadding{3, 9})); }},
      {"[window]\ndecorations = \"nOnE\"\nopacity = 2\n",
       [](auto& r) {
         // The reader does not clamp: an opacity of 2 comes back as 2.
         EXPECT_EQ(r.hide_decorations, true);
         EXPECT_EQ(r.background_opacity, 2.0f);
       }},
      {"[window]\ndecorations = \"Transparent\"\n", [](auto& r) { EXPECT_FALSE(r.hide_decorations); }},
      {"[cursor]\nstyle = \"Beam\"\n",
       [](auto& r) {
         EXPECT_FALSE(r.cursor_shape);
         EXPECT_FALSE(r.cursor_blink);
       }},
      {"[cursor.style]\nshape = \"Beam\"\nblinking = \"Never\"\n",
       [](auto& r) {
         EXPECT_EQ(r.cursor_shape, "beam");
         EXPECT_EQ(r.cursor_blink, false);
       }},
      {"cursor.style.blinking = \"On\"\n", [](auto& r) { EXPECT_EQ(r.cursor_blink, true); }},
      {"[colors.normal]\nred = \"0xcc241d\"\n",
       [](auto& r) {
         // One colour found is enough to return a full set: the rest comes from the default dark
         // colours, and red is slot 1.
         auto expected = adapters::default_dark_terminal_colors();
         expected.ansi[1] = {0xcc, 0x24, 0x1d};
         EXPECT_EQ(r.colors, expected);
       }},
      {"[colors.bright]\nwhite = \" #FFFFFF \"\n[colors.selection]\ntext = \"#010203\"\n[colors.primary]\nbackground = 5\n",
       [](auto& r) {
         ASSERT_TRUE(r.colors);
         EXPECT_EQ(r.colors->ansi[15], (ColorRgb{0xff, 0xff, 0xff}));
         EXPECT_EQ(r.colors->selection_foreground, (ColorRgb{1, 2, 3}));
         EXPECT_EQ(r.colors->background, adapters::default_dark_terminal_colors().background);
       }},
      {"[font]\nsize = 10\n", [](auto& r) {
         EXPECT_FALSE(r.colors);
         EXPECT_EQ(r.terminal_id, "alacritty");
         EXPECT_EQ(r.unmanaged_text, "");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toml);
    c.check(read_toml(c.toml));
  }
}

TEST(AlacrittyReader, FileChoiceAndErrors) {
  TempHome home;
  const auto folder = home.config() / "alacritty";
  auto none = alacritty_read_current(folder);
  // A missing file is a successful read with nothing in it, not an error.
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  home.write(".config/alacritty/zarnwick.toml", "[font]\nsize = 9\n");
  auto legacy = alacritty_read_current(folder);
  ASSERT_TRUE(legacy && *legacy);
  EXPECT_EQ((*legacy)->font_size, 9.0f);
  home.write(".config/alacritty/zarnwick.toml", "a = \"unterminated\n");
  auto bad = alacritty_read_current(folder);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_NE(bad.error().text().find((folder / "zarnwick.toml").string()), std::string::npos);
  // alacritty.toml is read even when it sets nothing.
  home.write(".config/alacritty/alacritty.toml", "");
  // The broken legacy file is still on disk, so this read succeeds only because alacritty.toml is
  // chosen before it.
  auto main = alacritty_read_current(folder);
  ASSERT_TRUE(main && *main);
  EXPECT_EQ(**main, (TerminalApplyRequest{.terminal_id = "alacritty"}));
  EXPECT_FALSE(alacritty_read_current("alacritty"));
}

TEST(AlacrittyLineHeight, OffsetsAndEffectiveHeights) {
  struct Row {
    std::uint16_t percent;
    std::optional<float> size;
    std::int64_t offset;
    std::uint16_t effective;
  };
  // The offset is the cell height times the percentage above 100, rounded to whole pixels, and the
  // effective height is what that offset really gives. At size 11 the cell is 18.33 px: 120
  // percent wants 3.67, becomes 4, and 22.33 / 18.33 is 122 percent. Sizes of zero or below count
  // as 20 px cells, like an unset one.
  const Row rows[] = {
      {120, 11.0f, 4, 122}, {100, 11.0f, 0, 100}, {120, 12.0f, 4, 120}, {120, std::nullopt, 4, 120},
      {90, std::nullopt, -2, 90},  {160, 100.0f, 100, 160}, {125, 0.0f, 5, 125}, {110, -3.0f, 2, 110},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.percent);
    EXPECT_EQ(line_height_offset(r.percent, r.size), r.offset);
    EXPECT_EQ(alacritty_effective_line_height(r.percent, r.size), r.effective);
  }
  EXPECT_NEAR(cell_height_px(11.0f), 18.3333, 1e-3);
  EXPECT_EQ(cell_height_px(std::nullopt), 20.0);
  EXPECT_EQ(cell_height_px(std::numeric_limits<float>::infinity()), 20.0);

  // Reading an offset back: taken only when the percentage gives the same offset again.
  const std::tuple<std::int64_t, std::optional<float>, std::optional<std::uint16_t>> back[] = {
      {4, 12.0f, 120}, {40, 12.0f, std::nullopt}, {4, std::nullopt, 120}, {-2, std::nullopt, 90},
      {-3, std::nullopt, std::nullopt}, {0, 11.0f, 100}, {128, std::nullopt, std::nullopt}};
  // An offset of 40 over a 20 px cell would be 300 percent and -3 would be 85; both are refused,
  // as is 128.
  for (const auto& [y, size, expected] : back) EXPECT_EQ(line_height_from_offset(y, size), expected) << y;
}

TEST(AlacrittyLineHeight, RoundsHalvesAwayFromZero) {
  // 2.5 goes to 3 and -2.5 to -3, unlike rounding to even.
  const std::pair<double, double> rows[] = {{0.5, 1.0}, {-0.5, -1.0}, {1.5, 2.0}, {2.5, 3.0}, {-2.5, -3.0},
                                            {2.4999, 2.0}, {112.5, 113.0}, {12.5, 13.0}};
  for (const auto& [in, out] : rows) EXPECT_EQ(round_half_away(in), out) << in;
  EXPECT_EQ(round_half_away(std::nan("")), 0.0);
}

}  // namespace
}  // namespace zarnwick::adapters::alacritty
