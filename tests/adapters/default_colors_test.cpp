/*
 * Pins the built-in dark terminal palette by turning its sixteen ANSI entries, foreground,
 * background and cursor pair into hex text, so a changed channel shows up as a readable string
 * difference.
 */
#include "adapters/default_colors.hpp"

#include <gtest/gtest.h>

#include "design/model/color.hpp"

namespace zarnwick::adapters {
namespace {

using design::model::format_hex;

TEST(DefaultDarkTerminalColors, IsTheTangoSetOnNearBlack) {
  const auto c = default_dark_terminal_colors();
  EXPECT_EQ(c.name, "Default Dark");
  const char* ansi[16] = {"#000000", "#cc0000", "#4e9a06", "#c4a000", "#3465a4", "#75507b", "#06989a", "#d3d7cf",
                          "#555753", "#ef2929", "#8ae234", "#fce94f", "#729fcf", "#ad7fa8", "#34e2e2", "#eeeeec"};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(format_hex(c.ansi[i]), ansi[i]) << i;
  EXPECT_EQ(format_hex(c.foreground), "#dcdcdc");
  EXPECT_EQ(format_hex(c.background), "#121212");
  // The optional colors are dereferenced below, so this fatal assert ends the test before an empty
  // one is read.
  ASSERT_TRUE(c.cursor && c.cursor_text && c.selection_background);
  EXPECT_EQ(format_hex(*c.cursor), "#dcdcdc");
  EXPECT_EQ(format_hex(*c.cursor_text), "#121212");
  EXPECT_EQ(format_hex(*c.selection_background), "#2d3c5a");
  EXPECT_FALSE(c.selection_foreground);
}

}  // namespace
}  // namespace zarnwick::adapters
