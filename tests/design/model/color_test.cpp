/*
 * Checks colours, role maps, palettes and colour references against JSON texts and error messages.
 * The reading tests are tables: a row's text is parsed, given to a reader, and the result written
 * back in compact form or replaced by the error message, so one string comparison covers success
 * and failure. The golden tests start from a value instead and go through text back to an equal
 * value. Records accept objects and arrays but are written as objects. Palettes and references
 * build on the colour and role readers tested first, so a change there can break rows further
 * down.
 */
#include "design/model/color.hpp"

#include <gtest/gtest.h>

#include "design/model/json_check.hpp"

namespace zarnwick::design::model {
namespace {

using test::expect_golden;
using test::read_back;
using test::read_error;

// Tail of the unknown-role message, with all 31 names in the order the reader lists them. Adding,
// renaming or moving a role means changing this text too, as the RoleMap test compares the whole
// message.
constexpr std::string_view kRoleList =
    "expected one of `background`, `foreground`, `muted_text`, `accent`, `error`, `success`, `warning`, "
    "`prompt_background`, `prompt_foreground`, `directory`, `git`, `cursor`, `cursor_text`, `selection`, "
    "`selection_foreground`, `ansi0_black`, `ansi1_red`, `ansi2_green`, `ansi3_yellow`, `ansi4_blue`, "
    "`ansi5_magenta`, `ansi6_cyan`, `ansi7_white`, `ansi8_bright_black`, `ansi9_bright_red`, "
    "`ansi10_bright_green`, `ansi11_bright_yellow`, `ansi12_bright_blue`, `ansi13_bright_magenta`, "
    "`ansi14_bright_cyan`, `ansi15_bright_white`";

TEST(ColorRgb, FormatsAsLowerCaseHex) {
  // Each channel takes two lower-case digits: 184 is b8 and 108 is 6c. The second colour has
  // channels below 16, which need a leading zero; without it {0, 10, 1} would shrink to #0a1.
  EXPECT_EQ(format_hex({255, 184, 108}), "#ffb86c");
  EXPECT_EQ(format_hex({0, 10, 1}), "#000a01");
}

TEST(ColorRgb, Reading) {
  struct Case {
    std::string_view text;
    std::string_view expected;  // compact form read back, or the error
  };
  // Channels are integers from 0 to 255. A number out of range is an invalid value, while 255.0 is
  // an invalid type although it is whole. An unknown member such as a is skipped, but an array has
  // no room for extras, so four elements fail. In [1, 2, 300, 4] the bad 300 is reported and not
  // the surplus element, so the values are read before the array is checked for leftovers.
  const Case cases[] = {
      {R"({"r": 255, "g": 0, "b": 0})", R"({"r":255,"g":0,"b":0})"},
      {R"({"b": 3, "g": 2, "r": 1})", R"({"r":1,"g":2,"b":3})"},
      {R"({"r": 1, "g": 2, "b": 3, "a": 4})", R"({"r":1,"g":2,"b":3})"},
      {R"({"r": 1, "g": 2, "b": 3, "r": 9})", R"({"r":9,"g":2,"b":3})"},  // the last one wins
      {"[1, 2, 3]", R"({"r":1,"g":2,"b":3})"},
      {R"({"r": 256, "g": 0, "b": 0})", "invalid value: integer `256`, expected u8"},
      {R"({"r": -1, "g": 0, "b": 0})", "invalid value: integer `-1`, expected u8"},
      {R"({"r": 1.0, "g": 0, "b": 0})", "invalid type: floating point `1.0`, expected u8"},
      {R"({"r": 255.0, "g": 0, "b": 0})", "invalid type: floating point `255.0`, expected u8"},
      {R"({"r": "ff", "g": 0, "b": 0})", "invalid type: string \"ff\", expected u8"},
      {R"({"r": null, "g": 0, "b": 0})", "invalid type: null, expected u8"},
      {R"({"r": 1, "g": 2})", "missing field `b`"},
      {R"({})", "missing field `r`"},
      {"[1, 2]", "invalid length 2, expected struct ColorRgb with 3 elements"},
      {"[1, 2, 3, 4]", "invalid length 4, expected fewer elements in array"},
      {"[1, 2, 300, 4]", "invalid value: integer `300`, expected u8"},
      {R"("#ff0000")", "invalid type: string \"#ff0000\", expected struct ColorRgb"},
      {"null", "invalid type: null, expected struct ColorRgb"},
  };
  // The input text is added to a failure, since all rows share this one line.
  for (const auto& c : cases) EXPECT_EQ(read_back(c.text, read_color_rgb), c.expected) << c.text;
}

// Here g is missing as well, yet the message is about b: a bad value ends the read before an
// absent member is reported.
TEST(ColorRgb, MembersAreVisitedInNameOrder) {
  // Two faulty members: the one first by name is reported, whatever the text's order.
  EXPECT_EQ(read_error(R"({"r": "x", "b": 300})", read_color_rgb), "invalid value: integer `300`, expected u8");
}

TEST(RoleMap, Reading) {
  struct Case {
    std::string_view text;
    // An owning string, unlike in the other tables, because one row is built by concatenation. A
    // string_view of that temporary would dangle once the array is initialised.
    std::string expected;
  };
  // The map is written in role order: accent comes first in the text, but background first in the
  // result. Role names are case-sensitive. Colours may be arrays or objects but not hex strings,
  // even though format_hex produces such strings. Unlike a record, a map has no array form, so
  // even [] fails.
  const Case cases[] = {
      {"{}", "{}"},
      {R"({"accent": [1, 2, 3], "background": {"r": 40, "g": 42, "b": 54}})",
       R"({"background":{"r":40,"g":42,"b":54},"accent":{"r":1,"g":2,"b":3}})"},
      {R"({"Accent": [1, 2, 3]})", "unknown variant `Accent`, " + std::string(kRoleList)},
      {R"({"accent": "#010203"})", "invalid type: string \"#010203\", expected struct ColorRgb"},
      {"[]", "invalid type: sequence, expected a map"},
  };
  for (const auto& c : cases) {
    auto r = read_role_map(test::parsed(c.text));
    EXPECT_EQ(r ? platform::json::write_compact(to_json(*r)) : r.error(), c.expected) << c.text;
  }
}

TEST(RoleMap, MemberOrderDoesNotMatter) {
  auto a = read_role_map(test::parsed(R"({"git": [1, 1, 1], "ansi0_black": [2, 2, 2], "cursor": [3, 3, 3]})"));
  auto b = read_role_map(test::parsed(R"({"cursor": [3, 3, 3], "git": [1, 1, 1], "ansi0_black": [2, 2, 2]})"));
  // Both reads must have succeeded before the results are dereferenced.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  // Equality alone would also hold if both maps had lost the same entries, so the size is checked
  // too.
  EXPECT_EQ(a->size(), 3u);
}

// Fills two of the 31 roles and leaves generated unset, which gives the golden text below two role
// entries and no generated member.
SemanticColorPalette dracula_like() {
  SemanticColorPalette p;
  p.name = "Dracula";
  p.roles[PaletteRole::Background] = {40, 42, 54};
  p.roles[PaletteRole::Accent] = {189, 147, 249};
  return p;
}

// An unset generated is left out altogether instead of being written as null. The golden texts
// also serve as input, so this shows that absence reads back as unset.
TEST(SemanticColorPalette, GoldenWithoutGenerated) {
  expect_golden(dracula_like(),
                "{\n"
                "  \"name\": \"Dracula\",\n"
                "  \"roles\": {\n"
                "    \"background\": {\n"
                "      \"r\": 40,\n"
                "      \"g\": 42,\n"
                "      \"b\": 54\n"
                "    },\n"
                "    \"accent\": {\n"
                "      \"r\": 189,\n"
                "      \"g\": 147,\n"
                "      \"b\": 249\n"
                "    }\n"
                "  }\n"
                "}",
                R"({"name":"Dracula","roles":{"background":{"r":40,"g":42,"b":54},"accent":{"r":189,"g":147,"b":249}}})",
                read_semantic_color_palette);
}

TEST(SemanticColorPalette, GoldenWithGeneratedAndEmptyRoles) {
  SemanticColorPalette p;
  p.name = "Wall";
  // The generated palette has roles of its own, separate from the outer ones, which stay empty
  // here and are still written as {}.
  p.generated = GeneratedPalette{"matugen", "dark", "/home/u/w.png", {{PaletteRole::Ansi15BrightWhite, {1, 2, 3}}}};
  expect_golden(p,
                "{\n"
                "  \"name\": \"Wall\",\n"
                "  \"roles\": {},\n"
                "  \"generated\": {\n"
                "    \"generator\": \"matugen\",\n"
                "    \"mode\": \"dark\",\n"
                "    \"source_image\": \"/home/u/w.png\",\n"
                "    \"roles\": {\n"
                "      \"ansi15_bright_white\": {\n"
                "        \"r\": 1,\n"
                "        \"g\": 2,\n"
                "        \"b\": 3\n"
                "      }\n"
                "    }\n"
                "  }\n"
                "}",
                R"({"name":"Wall","roles":{},"generated":{"generator":"matugen","mode":"dark","source_image":"/home/u/w.png","roles":{"ansi15_bright_white":{"r":1,"g":2,"b":3}}}})",
                read_semantic_color_palette);
}

TEST(SemanticColorPalette, Reading) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // Both name and roles are required and may not be null, while generated may be null, absent or
  // left off the end of the array. So two of three elements are enough here, but the inner record
  // needs all four of its own. The array form can be nested, as in ["matugen", "dark", "/w", {}],
  // and still comes back as an object. An error inside generated is passed up without saying where
  // it arose.
  const Case cases[] = {
      {R"({"name": "x", "roles": {}, "generated": null})", R"({"name":"x","roles":{}})"},
      {R"({"name": "x", "roles": {}, "extra": 1})", R"({"name":"x","roles":{}})"},
      {R"({"roles": {}})", "missing field `name`"},
      {R"({"name": "x"})", "missing field `roles`"},
      {R"({"name": null, "roles": {}})", "invalid type: null, expected a string"},
      {R"({"name": "x", "roles": null})", "invalid type: null, expected a map"},
      {R"(["x", {}])", R"({"name":"x","roles":{}})"},
      {R"(["x", {}, null])", R"({"name":"x","roles":{}})"},
      {R"(["x"])", "invalid length 1, expected struct SemanticColorPalette with 3 elements"},
      {R"(["x", {}, null, 1])", "invalid length 4, expected fewer elements in array"},
      {R"({"name": "x", "roles": {}, "generated": {"generator": "matugen", "mode": "dark", "roles": {}}})",
       "missing field `source_image`"},
      {R"({"name": "x", "roles": {}, "generated": ["matugen", "dark", "/w", {}]})",
       R"({"name":"x","roles":{},"generated":{"generator":"matugen","mode":"dark","source_image":"/w","roles":{}}})"},
      {R"({"name": "x", "roles": {}, "generated": ["matugen", "dark", "/w"]})",
       "invalid length 3, expected struct GeneratedPalette with 4 elements"},
      {R"({"name": "x", "roles": {}, "generated": ["matugen", "dark", "/w", {}, 5]})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"name": "x", "roles": {}, "generated": {"generator": null, "mode": "dark", "source_image": "/w", "roles": {}}})",
       "invalid type: null, expected a string"},
      {R"("palette")", "invalid type: string \"palette\", expected struct SemanticColorPalette"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_back(c.text, read_semantic_color_palette), c.expected) << c.text;
}

TEST(ColorReferences, GoldenForms) {
  // A reference is an object with one key that names its kind. ColorValue knows role and rgb;
  // ColorRef adds native, whose string is written unchanged.
  expect_golden(ColorValue(PaletteRole::Accent), "{\n  \"role\": \"accent\"\n}", R"({"role":"accent"})",
                read_color_value);
  expect_golden(ColorValue(ColorRgb{255, 184, 108}),
                "{\n  \"rgb\": {\n    \"r\": 255,\n    \"g\": 184,\n    \"b\": 108\n  }\n}",
                R"({"rgb":{"r":255,"g":184,"b":108}})", read_color_value);
  expect_golden(ColorRef(NativeColor{"38;5;208"}), "{\n  \"native\": \"38;5;208\"\n}", R"({"native":"38;5;208"})",
                read_color_ref);
  expect_golden(ColorRef(PaletteRole::Git), "{\n  \"role\": \"git\"\n}", R"({"role":"git"})", read_color_ref);
  // An empty optional is written as null, which read_optional_color_value turns back into an empty
  // one at the end of the next test.
  EXPECT_EQ(platform::json::write_compact(to_json(std::optional<ColorValue>())), "null");
}

TEST(ColorReferences, Reading) {
  struct Case {
    std::string_view text;
    std::string_view value_expected;
    std::string_view ref_expected;
  };
  // Each text has two expected results because the readers differ over native. A bare "role" is a
  // known kind without its value, so it fails as a unit variant, whereas "accent" is no kind at
  // all. Within role, the name may be a string or an object such as {"accent": null}, but a
  // payload of 1 is refused. Two keys and no keys give the same error.
  const Case cases[] = {
      {R"({"role": "accent"})", R"({"role":"accent"})", R"({"role":"accent"})"},
      {R"({"role": {"accent": null}})", R"({"role":"accent"})", R"({"role":"accent"})"},
      {R"({"rgb": [1, 2, 3]})", R"({"rgb":{"r":1,"g":2,"b":3}})", R"({"rgb":{"r":1,"g":2,"b":3}})"},
      {R"({"native": "red"})", "unknown variant `native`, expected `role` or `rgb`", R"({"native":"red"})"},
      {R"("accent")", "unknown variant `accent`, expected `role` or `rgb`",
       "unknown variant `accent`, expected one of `role`, `rgb`, `native`"},
      {R"("role")", "invalid type: unit variant, expected newtype variant",
       "invalid type: unit variant, expected newtype variant"},
      {R"("native")", "unknown variant `native`, expected `role` or `rgb`",
       "invalid type: unit variant, expected newtype variant"},
      {R"({"role": "accent", "rgb": [1, 2, 3]})", "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key"},
      {"{}", "invalid value: map, expected map with a single key", "invalid value: map, expected map with a single key"},
      {R"({"role": "Accent"})", "unknown variant `Accent`", "unknown variant `Accent`"},
      {R"({"role": {"accent": 1}})", "invalid type: integer `1`, expected unit",
       "invalid type: integer `1`, expected unit"},
      {R"({"native": 5})", "unknown variant `native`, expected `role` or `rgb`",
       "invalid type: integer `5`, expected a string"},
      {"5", "invalid type: integer `5`, expected string or map", "invalid type: integer `5`, expected string or map"},
      {"[]", "invalid type: sequence, expected string or map", "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) {
    const std::string value = read_back(c.text, read_color_value);
    const std::string ref = read_back(c.text, read_color_ref);
    // Role-list errors are checked by their opening words only; the list is tested above.
    EXPECT_EQ(value.substr(0, c.value_expected.size()), c.value_expected) << c.text;
    // Taking the prefix cannot throw when the result is shorter than the expected text; the
    // comparison then simply fails and shows the input.
    EXPECT_EQ(ref.substr(0, c.ref_expected.size()), c.ref_expected) << c.text;
  }
  auto unset = read_optional_color_value(test::parsed("null"));
  // There are two layers: the outer result says that null was read without error, the inner
  // optional that no colour was set.
  ASSERT_TRUE(unset);
  EXPECT_FALSE(unset->has_value());
}

}  // namespace
}  // namespace zarnwick::design::model
