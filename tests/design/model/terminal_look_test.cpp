/*
 * Pins the JSON form of the look settings: fonts, cursor, effects, transparency, situation styles,
 * background image and window padding. Golden checks hand expect_golden a record, its pretty text,
 * its compact text and the reader for that record. The reading tables pair an input text with one
 * expected string, which is either the record written back compactly or the reader's error
 * message, so a single comparison covers success and failure. Window padding takes its own path,
 * because it is written by padding_to_json and not by to_json.
 */
#include "design/model/terminal_look.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "design/model/json_check.hpp"

namespace zarnwick::design::model {
namespace {

using test::expect_golden;
using test::read_back;

TEST(FontModel, GoldenUnsetAndFull) {
  // Five members appear even when unset, as null or an empty list. The line height and letter
  // spacing are left out completely when unset, so the empty record shows neither key.
  expect_golden(FontModel{},
                "{\n"
                "  \"family\": null,\n"
                "  \"size\": null,\n"
                "  \"fallbacks\": [],\n"
                "  \"bold_family\": null,\n"
                "  \"italic_family\": null\n"
                "}",
                R"({"family":null,"size":null,"fallbacks":[],"bold_family":null,"italic_family":null})",
                read_font_model);
  // The values are given in member order, which is also the order of the written keys and of the
  // array form read further down. Swapping two members of the same type would still compile, and
  // only the texts below would show it.
  FontModel f{"JetBrainsMono Nerd Font", 13.5f, {"monospace", "Noto"}, "B", "I", 120, -3};
  expect_golden(f,
                "{\n"
                "  \"family\": \"JetBrainsMono Nerd Font\",\n"
                "  \"size\": 13.5,\n"
                "  \"fallbacks\": [\n"
                "    \"monospace\",\n"
                "    \"Noto\"\n"
                "  ],\n"
                "  \"bold_family\": \"B\",\n"
                "  \"italic_family\": \"I\",\n"
                "  \"line_height_percent\": 120,\n"
                "  \"letter_spacing_px\": -3\n"
                "}",
                R"({"family":"JetBrainsMono Nerd Font","size":13.5,"fallbacks":["monospace","Noto"],"bold_family":"B","italic_family":"I","line_height_percent":120,"letter_spacing_px":-3})",
                read_font_model);
}

// A font can be read from an object or from an array. Errors are compared in full, so changing the
// wording of a reader message breaks rows here.
TEST(FontModel, Reading) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // In an object only "fallbacks" is required, and it may not be null. Numbers are held to their
  // types: a spacing of -128 is read but -129 and 200 are refused as i8, and a line height of
  // 65535 is read but 70000 is refused as u16. A fraction is refused for both, even 100.0. In an
  // array the last two members may be missing: five elements are read, four are too few, seven
  // fill the record and eight are too many. A size of 12 comes back as 12.0, and 0.1 comes back as
  // 0.1 without the extra digits of a widened float.
  const Case cases[] = {
      {R"({"family": null, "size": 12, "fallbacks": [], "bold_family": null, "italic_family": null})",
       R"({"family":null,"size":12.0,"fallbacks":[],"bold_family":null,"italic_family":null})"},
      {R"({"fallbacks": [], "size": 0.1})",
       R"({"family":null,"size":0.1,"fallbacks":[],"bold_family":null,"italic_family":null})"},
      {R"({"family": "A"})", "missing field `fallbacks`"},
      {R"({"fallbacks": null})", "invalid type: null, expected a sequence"},
      {R"({"fallbacks": [1]})", "invalid type: integer `1`, expected a string"},
      {R"({"fallbacks": [], "letter_spacing_px": -3})",
       R"({"family":null,"size":null,"fallbacks":[],"bold_family":null,"italic_family":null,"letter_spacing_px":-3})"},
      {R"({"fallbacks": [], "letter_spacing_px": -128, "line_height_percent": 65535})",
       R"({"family":null,"size":null,"fallbacks":[],"bold_family":null,"italic_family":null,"line_height_percent":65535,"letter_spacing_px":-128})"},
      {R"({"fallbacks": [], "letter_spacing_px": null})",
       R"({"family":null,"size":null,"fallbacks":[],"bold_family":null,"italic_family":null})"},
      {R"({"fallbacks": [], "letter_spacing_px": 200})", "invalid value: integer `200`, expected i8"},
      {R"({"fallbacks": [], "letter_spacing_px": -129})", "invalid value: integer `-129`, expected i8"},
      {R"({"fallbacks": [], "letter_spacing_px": 1.5})", "invalid type: floating point `1.5`, expected i8"},
      {R"({"fallbacks": [], "line_height_percent": 70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"fallbacks": [], "line_height_percent": 100.0})", "invalid type: floating point `100.0`, expected u16"},
      {R"({"fallbacks": [], "size": "12"})", "invalid type: string \"12\", expected f32"},
      {R"([null, 12, [], null, null])",
       R"({"family":null,"size":12.0,"fallbacks":[],"bold_family":null,"italic_family":null})"},
      {R"([null, 12, [], null, null, 90, 2])",
       R"({"family":null,"size":12.0,"fallbacks":[],"bold_family":null,"italic_family":null,"line_height_percent":90,"letter_spacing_px":2})"},
      {R"([null, 12, [], null])", "invalid length 4, expected struct FontModel with 7 elements"},
      {R"([null, 12, [], null, null, 90, 2, 0])", "invalid length 8, expected fewer elements in array"},
  };
  // The input is streamed into the failure message because all rows share this one line, and the
  // line number alone would not tell which row failed.
  for (const auto& c : cases) EXPECT_EQ(read_back(c.text, read_font_model), c.expected) << c.text;
}

TEST(CursorEffectTransparency, Golden) {
  // Unlike the two optional font numbers, each unset cursor member is written as null, so a cursor
  // object has the same four keys whatever is set.
  expect_golden(CursorModel{},
                "{\n  \"shape\": null,\n  \"blink\": null,\n  \"color_override\": null,\n  \"trail_enabled\": null\n}",
                R"({"shape":null,"blink":null,"color_override":null,"trail_enabled":null})", read_cursor_model);
  // Blink is set to false here to show that false and unset stay apart: one is written as false,
  // the other as null.
  expect_golden(CursorModel{CursorShape::Underline, false, ColorRgb{1, 2, 3}, true},
                "{\n"
                "  \"shape\": \"underline\",\n"
                "  \"blink\": false,\n"
                "  \"color_override\": {\n"
                "    \"r\": 1,\n"
                "    \"g\": 2,\n"
                "    \"b\": 3\n"
                "  },\n"
                "  \"trail_enabled\": true\n"
                "}",
                R"({"shape":"underline","blink":false,"color_override":{"r":1,"g":2,"b":3},"trail_enabled":true})",
                read_cursor_model);
  expect_golden(EffectModel{}, "{\n  \"kitty_shader\": null\n}", R"({"kitty_shader":null})", read_effect_model);
  expect_golden(EffectModel{"crt"}, "{\n  \"kitty_shader\": \"crt\"\n}", R"({"kitty_shader":"crt"})",
                read_effect_model);
  // 0.85 has no exact 32-bit form, and the stored float widened to a double would print as about
  // 0.8500000238. The expected text therefore holds only if the writer picks the shortest digits
  // that give the same float.
  expect_golden(TransparencyModel{0.85f, true}, "{\n  \"opacity\": 0.85,\n  \"blur\": true\n}",
                R"({"opacity":0.85,"blur":true})", read_transparency_model);
  // A whole number keeps its ".0", so opacity stays a floating point value in the text.
  expect_golden(TransparencyModel{1.0f, std::nullopt}, "{\n  \"opacity\": 1.0,\n  \"blur\": null\n}",
                R"({"opacity":1.0,"blur":null})", read_transparency_model);
  expect_golden(TransparencyModel{}, "{\n  \"opacity\": null,\n  \"blur\": null\n}", R"({"opacity":null,"blur":null})",
                read_transparency_model);
}

TEST(CursorEffectTransparency, Reading) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // A shape is read from a plain name or from an object with that name as its single key and null
  // as its value, so {"beam": null} equals "beam". Names are case-sensitive, and an object with
  // two keys is refused. The array form needs exactly four elements, though each may be null; the
  // font reader, by contrast, lets its last two be missing.
  const Case cursor_cases[] = {
      {"{}", R"({"shape":null,"blink":null,"color_override":null,"trail_enabled":null})"},
      {R"({"shape": "block"})", R"({"shape":"block","blink":null,"color_override":null,"trail_enabled":null})"},
      {R"({"shape": {"beam": null}})", R"({"shape":"beam","blink":null,"color_override":null,"trail_enabled":null})"},
      {R"({"shape": "Block"})", "unknown variant `Block`, expected one of `block`, `beam`, `underline`"},
      {R"({"shape": {"beam": null, "block": null}})", "invalid value: map, expected map with a single key"},
      {R"({"shape": 1})", "invalid type: integer `1`, expected string or map"},
      {R"({"blink": "yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"([null, null, null, null])", R"({"shape":null,"blink":null,"color_override":null,"trail_enabled":null})"},
      {R"([null, null, null])", "invalid length 3, expected struct CursorModel with 4 elements"},
      {R"([null, null, null, null, null])", "invalid length 5, expected fewer elements in array"},
  };
  for (const auto& c : cursor_cases) EXPECT_EQ(read_back(c.text, read_cursor_model), c.expected) << c.text;

  // The one-member record is tried with zero, one and two elements. Too few names the struct and
  // the count it wants, with "element" in the singular; too many gives the general array message.
  EXPECT_EQ(read_back("[]", read_effect_model), "invalid length 0, expected struct EffectModel with 1 element");
  EXPECT_EQ(read_back(R"(["s"])", read_effect_model), R"({"kitty_shader":"s"})");
  EXPECT_EQ(read_back(R"(["s", 1])", read_effect_model), "invalid length 2, expected fewer elements in array");
  EXPECT_EQ(read_back("[0.5]", read_transparency_model),
            "invalid length 1, expected struct TransparencyModel with 2 elements");
  // An integer is accepted for opacity and becomes 1.0 when written, while the string "1" in the
  // next check is refused and not converted.
  EXPECT_EQ(read_back("[1, false]", read_transparency_model), R"({"opacity":1.0,"blur":false})");
  EXPECT_EQ(read_back(R"({"opacity": "1"})", read_transparency_model),
            "invalid type: string \"1\", expected f32");
}

TEST(TransparencyModel, NonFiniteOpacityIsWrittenAsNull) {
  // JSON has no way to write infinity, so the writer puts null. That is the same text as for an
  // unset opacity, which means the difference between the two is lost once the record is written.
  TransparencyModel t{std::numeric_limits<float>::infinity(), std::nullopt};
  EXPECT_EQ(platform::json::write_compact(to_json(t)), R"({"opacity":null,"blur":null})");
}

TEST(SituationStyles, GoldenAndOmissions) {
  // With no situation set, the object is empty. Members of this record are left out when unset,
  // not written as null.
  expect_golden(SituationStyles{}, "{}", "{}", read_situation_styles);
  SituationStyles only_ssh;
  // The omission works on both levels: the three other situations leave no key, and neither does
  // the unset foreground inside "ssh".
  only_ssh.ssh = SituationWindowStyle{"#282a36", std::nullopt};
  expect_golden(only_ssh, "{\n  \"ssh\": {\n    \"background\": \"#282a36\"\n  }\n}",
                R"({"ssh":{"background":"#282a36"}})", read_situation_styles);
  // The members stand in the order root, ssh, git, error. The second is a style with no colours
  // and is written as "ssh": {}, while the third is no style at all and leaves no key. A reader
  // must keep these two apart for the record to survive a round trip.
  SituationStyles all{SituationWindowStyle{"#110000", "#ffffff"}, SituationWindowStyle{}, std::nullopt,
                      SituationWindowStyle{std::nullopt, "#ff0000"}};
  expect_golden(all,
                "{\n"
                "  \"root\": {\n"
                "    \"background\": \"#110000\",\n"
                "    \"foreground\": \"#ffffff\"\n"
                "  },\n"
                "  \"ssh\": {},\n"
                "  \"error\": {\n"
                "    \"foreground\": \"#ff0000\"\n"
                "  }\n"
                "}",
                R"({"root":{"background":"#110000","foreground":"#ffffff"},"ssh":{},"error":{"foreground":"#ff0000"}})",
                read_situation_styles);
}

TEST(SituationStyles, Reading) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // A null situation counts as unset and disappears, but an object whose colours are null is still
  // a style and comes back as {}. All members are optional, so an array may stop early, even at
  // zero elements. Too many elements are refused on both levels: a third one inside a style, which
  // holds two colours, and a fifth one in the outer list, which holds four situations.
  const Case cases[] = {
      {R"({"ssh": null, "git": {"background": null}})", R"({"git":{}})"},
      {R"({"root": {"background": 5}})", "invalid type: integer `5`, expected a string"},
      {"[]", "{}"},
      {R"([null, ["#000000"]])", R"({"ssh":{"background":"#000000"}})"},
      {R"([null, ["#000000", "#ffffff", 1]])", "invalid length 3, expected fewer elements in array"},
      {"[null, null, null, null, null]", "invalid length 5, expected fewer elements in array"},
      {R"("root")", "invalid type: string \"root\", expected struct SituationStyles"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_back(c.text, read_situation_styles), c.expected) << c.text;
}

TEST(BackgroundImageModel, GoldenDefaultsAndFull) {
  // A new record is not blank: only the path is null, and the other six members start with real
  // values that are always part of the written text.
  expect_golden(BackgroundImageModel{},
                "{\n"
                "  \"path\": null,\n"
                "  \"fit\": \"cover\",\n"
                "  \"visibility\": 0.25,\n"
                "  \"position\": \"center\",\n"
                "  \"linear\": true,\n"
                "  \"tint_gaps\": true,\n"
                "  \"flip\": \"none\"\n"
                "}",
                R"({"path":null,"fit":"cover","visibility":0.25,"position":"center","linear":true,"tint_gaps":true,"flip":"none"})",
                read_background_image_model);
  // Each member differs from its default here, so a reader that dropped one and kept the default
  // would not give this text back.
  BackgroundImageModel m{"/img/a.png", ImageFit::Tile, 1.0f, ImageAnchor::BottomRight, false, false, ImageMirror::Both};
  expect_golden(m,
                "{\n"
                "  \"path\": \"/img/a.png\",\n"
                "  \"fit\": \"tile\",\n"
                "  \"visibility\": 1.0,\n"
                "  \"position\": \"bottom_right\",\n"
                "  \"linear\": false,\n"
                "  \"tint_gaps\": false,\n"
                "  \"flip\": \"both\"\n"
                "}",
                R"({"path":"/img/a.png","fit":"tile","visibility":1.0,"position":"bottom_right","linear":false,"tint_gaps":false,"flip":"both"})",
                read_background_image_model);
}

TEST(BackgroundImageModel, Reading) {
  // Shared by three rows, so an empty object, an empty array and an explicit null path must all
  // end in the same record. A changed default has to be changed here and in the golden text above.
  constexpr std::string_view kDefaults =
      R"({"path":null,"fit":"cover","visibility":0.25,"position":"center","linear":true,"tint_gaps":true,"flip":"none"})";
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // A missing member takes its default, in an object as well as at the end of an array: ["/a",
  // "stretch", 0.5] sets three and keeps four. Null does not mean "use the default" except for the
  // path, which is itself optional; for "fit", "visibility" and "linear" it is a type error. The
  // unknown-name messages list the accepted names in a fixed order, which is part of the
  // comparison.
  const Case cases[] = {
      {"{}", kDefaults},
      {"[]", kDefaults},
      {R"({"path": null})", kDefaults},
      {R"({"fit": {"contain": null}, "visibility": 1})",
       R"({"path":null,"fit":"contain","visibility":1.0,"position":"center","linear":true,"tint_gaps":true,"flip":"none"})"},
      {R"(["/a", "stretch", 0.5])",
       R"({"path":"/a","fit":"stretch","visibility":0.5,"position":"center","linear":true,"tint_gaps":true,"flip":"none"})"},
      {R"({"visibility": null})", "invalid type: null, expected f32"},
      {R"({"fit": null})", "invalid type: null, expected string or map"},
      {R"({"linear": null})", "invalid type: null, expected a boolean"},
      {R"({"fit": "fill"})", "unknown variant `fill`, expected one of `cover`, `contain`, `stretch`, `center`, `tile`"},
      {R"({"position": "middle"})",
       "unknown variant `middle`, expected one of `center`, `top_left`, `top_center`, `top_right`, `center_left`, "
       "`center_right`, `bottom_left`, `bottom_center`, `bottom_right`"},
      {R"({"flip": "x"})", "unknown variant `x`, expected one of `none`, `horizontal`, `vertical`, `both`"},
      {R"([null, "cover", 0.25, "center", true, true, "none", 1])", "invalid length 8, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_back(c.text, read_background_image_model), c.expected) << c.text;
}

TEST(WindowPadding, ReadingAndWriting) {
  // The pretty form puts each of the two numbers on its own line, even though the pair is short.
  EXPECT_EQ(platform::json::write_pretty(padding_to_json({12, 8})), "[\n  12,\n  8\n]");
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // Both numbers are required and the count must be exact, so nothing is filled in for [8]. The
  // range is that of u16: 0 and 65535 are read, -1 and 70000 are refused. A whole number written
  // as 8.0 is still a floating point value and is refused, and so is an object.
  const Case cases[] = {
      {"[8, 4]", "[8,4]"},
      {"[0, 65535]", "[0,65535]"},
      {"[8]", "invalid length 1, expected a tuple of size 2"},
      {"[8, 4, 2]", "invalid length 3, expected fewer elements in array"},
      {"[8, 70000]", "invalid value: integer `70000`, expected u16"},
      {"[-1, 4]", "invalid value: integer `-1`, expected u16"},
      {"[8.0, 4]", "invalid type: floating point `8.0`, expected u16"},
      {R"({"x": 8})", "invalid type: map, expected a tuple of size 2"},
  };
  // This loop does by hand what read_back does for the other tables: the compact text on success,
  // the reader's message on failure. Both branches give a string, so one expected column serves
  // both.
  for (const auto& c : cases) {
    auto r = read_window_padding(test::parsed(c.text));
    EXPECT_EQ(r ? platform::json::write_compact(padding_to_json(*r)) : r.error(), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace zarnwick::design::model
