/*
 * Runs the same checks over eight enumerations: their names, the two accepted JSON forms and the
 * error messages. A template takes the names from EnumNames, so a new name is covered once the
 * table has it, but the list in the error message is typed out per call and has to be kept in
 * step. Palette roles are checked more briefly.
 */
#include <gtest/gtest.h>

#include "design/model/color.hpp"
#include "design/model/json_check.hpp"
#include "design/model/prompt.hpp"
#include "design/model/terminal_look.hpp"

namespace zarnwick::design::model {
namespace {

// Every name of an enumeration reads from "name" and from {"name": null} and is written back
// as the name; a capitalised name is an unknown variant listing all names in order.
template <class E>
void expect_enum_forms(std::string_view expected_list) {
  const auto& names = EnumNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name(names[i]);
    for (const Json& form : {Json(name), Json::object({{name, nullptr}})}) {
      auto r = read_enum<E>(form);
      ASSERT_TRUE(r.has_value()) << r.error();
      // The enumerator's value is its index in names, so both must be in the same order, starting
      // at 0 without gaps.
      EXPECT_EQ(static_cast<std::size_t>(*r), i);
      EXPECT_EQ(enum_to_json(*r), Json(name));
    }
  }
  std::string upper(names[0]);
  // Shifts a lower-case ASCII letter, so the first name must start with one: "block" becomes
  // "Block".
  upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
  auto bad = read_enum<E>(Json(upper));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "unknown variant `" + upper + "`, expected " + std::string(expected_list));
  EXPECT_EQ(read_enum<E>(Json::object({{std::string(names[0]), 1}})).error(), "invalid type: integer `1`, expected unit");
  EXPECT_EQ(read_enum<E>(Json::object()).error(), "invalid value: map, expected map with a single key");
  EXPECT_EQ(read_enum<E>(Json(true)).error(), "invalid type: boolean `true`, expected string or map");
}

TEST(Enumerations, AllNamesBothFormsAndUnknownOnes) {
  expect_enum_forms<CursorShape>("one of `block`, `beam`, `underline`");
  expect_enum_forms<ImageFit>("one of `cover`, `contain`, `stretch`, `center`, `tile`");
  expect_enum_forms<ImageAnchor>(
      "one of `center`, `top_left`, `top_center`, `top_right`, `center_left`, `center_right`, `bottom_left`, "
      "`bottom_center`, `bottom_right`");
  expect_enum_forms<ImageMirror>("one of `none`, `horizontal`, `vertical`, `both`");
  expect_enum_forms<PromptType>("`starship` or `native`");
  expect_enum_forms<PromptSeparator>(
      "one of `none`, `powerline_arrow`, `powerline_arrow_spaced`, `rounded`, `slant`, `slant_spaced`");
  expect_enum_forms<SegmentShow>("`auto` or `always`");
  expect_enum_forms<MergePolicy>("`preserve` or `replace`");
  // Stops the build when the name table and the role count disagree.
  static_assert(EnumNames<PaletteRole>::names.size() == kPaletteRoleCount);
  EXPECT_EQ(enum_name(PaletteRole::Ansi15BrightWhite), "ansi15_bright_white");
  EXPECT_EQ(ansi_role(8), PaletteRole::Ansi8BrightBlack);
}

}  // namespace
}  // namespace zarnwick::design::model
