// The colour the live/draft view reports for the input symbol.
#include <gtest/gtest.h>

#include "workbench/draft/colors.hpp"

namespace zarnwick::workbench::draft {
namespace {

using design::model::ColorValue;
using design::model::LayoutItem;

LayoutItem character(bool keep_native, std::optional<ColorValue> fg = std::nullopt) {
  LayoutItem i;
  i.module = "character";
  i.keep_native = keep_native;
  i.fg = fg;
  return i;
}

TEST(PromptSymbolColor, FirstOwnCharacterItemAfterTheAccent) {
  DesignModel d = design::document::new_empty_design("d", "D");
  EXPECT_EQ(prompt_symbol_color(d), std::nullopt) << "no layout";
  d.global.prompt.layout.emplace();
  d.global.prompt.layout->lines = {{character(false)}};
  EXPECT_EQ(prompt_symbol_color(d), std::nullopt) << "no accent and no colour of its own";
  d.global.palette.roles[PaletteRole::Accent] = ColorRgb{0x38, 0x8b, 0xfd};
  EXPECT_EQ(prompt_symbol_color(d), "#388bfd");
  EXPECT_EQ(d.global.prompt.layout->lines[0][0].fg, std::nullopt) << "the design itself is not changed";

  // A native item is passed over for a later one, whose role colour is resolved.
  d.global.palette.roles[PaletteRole::Success] = ColorRgb{1, 2, 3};
  d.global.prompt.layout->lines = {{character(true, ColorRgb{9, 9, 9})},
                                   {character(false, PaletteRole::Success)}};
  EXPECT_EQ(prompt_symbol_color(d), "#010203");
  d.global.prompt.layout->lines = {{character(true)}};
  EXPECT_EQ(prompt_symbol_color(d), std::nullopt);
}

}  // namespace
}  // namespace zarnwick::workbench::draft
