/*
 * Pins the JSON form of the fastfetch model types: what their readers accept, what is written back
 * and which message a refused input gives. Most tests are tables that pair an input with the text
 * expected after reading and writing, or with a text that begins with `ERROR: `. Longer inputs go
 * through `round_trip` and are compared in full or in part. The last two tests cover the
 * fingerprint, from text to number to sixteen digits and back.
 */
#include "design/sysinfo/sysinfo.hpp"

#include <string>

#include <gtest/gtest.h>

#include "design/record_cases.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::design::sysinfo {
namespace {

namespace pj = platform::json;

using testing::check_record_cases;
// The reader is a generic parameter, so a reader function can be passed by name without its type
// being spelled out here.
constexpr auto round_trip = [](auto reader, std::string_view input) { return testing::read_and_write(reader, input); };

// The members of a layout that are written even when null, empty or false. The later ones, such as
// `align_gap`, are left out at their default, so a new member of that kind does not change this
// text. The order is the order of writing.
constexpr const char* kEmptyLayout =
    R"({"items":[],"logo":"keep","logo_position":null,"logo_padding":null,"logo_color":null,"separator":null,)"
    R"("default_bar":null,"bar_style":{"elapsed":null,"total":null,"width":null},"tree_prefixes":false,)"
    R"("group_box":"none","group_titles":[],"group_colors":[],"modules_policy":"preserve"})";

// The array form takes members by position: logo, logo_color, modules, layout, run_at_start.
// Trailing members may be absent, but `modules` is third and required, so `[null,null]` is too
// short, while six elements are too many. A null layout and a false `run_at_start` are dropped on
// writing. An explicit null for `run_at_start` is refused, although leaving it out gives false.
TEST(FastfetchModel, ObjectAndArrayForms) {
  // Expected text for the row with `"layout":[[]]`: the outer array is the layout in array form,
  // the inner one its empty `items`. The string needs a name of its own because the table keeps a
  // pointer from `c_str()`, which must stay valid until the check has run.
  const std::string empty_layout_model =
      std::string(R"({"logo":null,"logo_color":null,"modules":[],"layout":)") + kEmptyLayout + "}";
  check_record_cases(read_fastfetch_model, {
      {R"({"modules":[]})", R"({"logo":null,"logo_color":null,"modules":[]})"},
      {R"([null,null,[]])", R"({"logo":null,"logo_color":null,"modules":[]})"},
      {R"({"modules":[],"layout":null,"run_at_start":false})", R"({"logo":null,"logo_color":null,"modules":[]})"},
      {R"({"modules":["os"],"run_at_start":true,"logo":"arch","logo_color":"#112233","other":1})",
       R"({"logo":"arch","logo_color":"#112233","modules":["os"],"run_at_start":true})"},
      {R"({"modules":[],"layout":[[]]})", empty_layout_model.c_str()},
      {R"({"logo":null})", "ERROR: missing field `modules`"},
      {R"([null,null])", "ERROR: invalid length 2, expected struct FastfetchModel with 5 elements"},
      {R"([null,null,[],null,false,1])", "ERROR: invalid length 6, expected fewer elements in array"},
      {R"({"modules":[],"run_at_start":null})", "ERROR: invalid type: null, expected a boolean"},
      {R"("x")", "ERROR: invalid type: string \"x\", expected struct FastfetchModel"},
  });
}

// Values equal to their default vanish on writing, so a plain `align_gap` of 0 gives the same text
// as no `align_gap`. Unknown members are ignored. `bar_style` may be absent but not null, unlike
// the optional members. The integer row goes below the lowest i16, -32768.
TEST(FetchLayout, DefaultsAndOmissions) {
  check_record_cases(read_fetch_layout, {
      {R"({"items":[]})", kEmptyLayout},
      {R"({"items":[],"unknown":5,"align_gap":0,"show_temps":false,"cleared":[]})", kEmptyLayout},
      {R"({})", "ERROR: missing field `items`"},
      {R"({"items":[],"bar_style":null})", "ERROR: invalid type: null, expected struct BarStyle"},
      {R"({"items":[],"logo":"builtin"})", "ERROR: invalid type: unit variant"},
      {R"({"items":[],"group_box":"Rounded"})", "ERROR: unknown variant `Rounded`, expected one of `none`, `square`"},
      {R"({"items":[],"logo_spin_tilt":-40000})", "ERROR: invalid value: integer `-40000`, expected i16"},
      {R"({"items":[],"align_gap":1.5})", "ERROR: invalid type: floating point `1.5`, expected u8"},
  });
  // Set values after member 13, a zero optional number included, in declaration order.
  const std::string set = round_trip(read_fetch_layout, R"({"items":[],"cleared":["logo_position"],
      "logo_spin_tilt":-30,"logo_padding_bottom":0,"align_gap":2,"align_values":true,"size_ndigits":0,
      "group_box":{"rounded":null},"bar_style":{"color_border":"red","width":10},"key_language":"de"})");
  // The input gives its members out of order: `logo_spin_tilt` is third there and next to last
  // here, so order comes from the type and not from the input. `logo_padding_bottom` and
  // `size_ndigits` are optional, so a zero counts as set and is kept. The variant given as
  // `{"rounded":null}` is written as a bare string.
  const std::string tail = R"("group_box":"rounded","group_titles":[],"group_colors":[],"modules_policy":"preserve",)"
                           R"("align_values":true,"align_gap":2,"logo_padding_bottom":0,"key_language":"de",)"
                           R"("size_ndigits":0,"logo_spin_tilt":-30,"cleared":["logo_position"]})";
  EXPECT_TRUE(set.ends_with(tail)) << set;
  // `bar_style` stands before the compared tail, so it is looked up on its own. `elapsed` and
  // `total` are written as null although unset, while unset borders and colours are left out.
  EXPECT_NE(set.find(R"("bar_style":{"elapsed":null,"total":null,"width":10,"color_border":"red"})"),
            std::string::npos)
      << set;
}

// The optional and defaulted members of the layout are set to values that are not dropped on
// writing. A member added to the layout needs such a value here too, or its loss in reading or
// writing would go unnoticed.
TEST(FetchLayout, EveryMemberSurvivesRoundTrip) {
  // The text must be compact and in declaration order, since it is also the expected output.
  // Reading does not judge values: `iec` in lower case survives here, though
  // `validate_fetch_layout` reports it.
  const char* text =
      R"({"items":[{"module":"cpu","enabled":false,"label":"C","icon":"i","key_color":{"role":"accent"},)"
      R"("value_color":{"rgb":{"r":1,"g":2,"b":3}},"bar":"bar_and_number","keep_native":true,"origin":7,)"
      R"("fingerprint":"00ff00ff00ff00ff"},{"module":"break","enabled":true,"label":null,"icon":null,)"
      R"("key_color":null,"value_color":{"native":"red"},"bar":null,"keep_native":false,"origin":null,)"
      R"("fingerprint":null}],"logo":{"custom":{"lines":["a","b"],"color":{"native":"blue"},"gradient_to":null,)"
      R"("line_colors":[{"role":"git"}]}},"logo_position":"top","logo_padding":{"left":1,"right":2,"top":3},)"
      R"("logo_color":{"role":"foreground"},"separator":": ","default_bar":"number","bar_style":{"elapsed":"#",)"
      R"("total":"-","width":9,"border_left":"[","border_right":"]","color_elapsed":"green","color_total":"gray",)"
      R"("color_border":"white"},"tree_prefixes":true,"group_box":"connected_double","group_titles":["A"],)"
      R"("group_colors":["#aabbcc"],"modules_policy":"replace","align_values":true,"align_gap":3,)"
      R"("show_temps":true,"bar_traffic_light":true,"logo_preserve_aspect_ratio":true,"logo_padding_bottom":4,)"
      R"("key_language":"en","size_binary_prefix":"iec","size_ndigits":2,"space_before_unit":"always",)"
      R"("trailing_zeros":"never","disk_health":true,"show_empty_ram_slots":true,"show_all_ips":true,)"
      R"("logo_spin":true,"logo_spin_speed":5,"logo_spin_tilt":-7,"cleared":["logo","trailing_zeros"]})";
  EXPECT_EQ(round_trip(read_fetch_layout, text), text);
}

// `module` is the one required member, so `["os"]` is a complete array form. An absent `enabled`
// reads as true, so a short entry is switched on. All ten members are written, nulls included,
// unlike the later members of the layout. A colour needs its tagged form, such as
// `{"role":"accent"}`; the bare string `accent` is refused.
TEST(FetchItem, FreshItemAndForms) {
  const char* fresh = R"({"module":"os","enabled":true,"label":null,"icon":null,"key_color":null,)"
                      R"("value_color":null,"bar":null,"keep_native":false,"origin":null,"fingerprint":null})";
  // Ties the two ways to a fresh item together: `new_fetch_item` must give the same text as
  // reading an object that has just the module.
  EXPECT_EQ(pj::write_compact(to_json(new_fetch_item("os"))), fresh);
  check_record_cases(read_fetch_item, {
      {R"({"module":"os"})", fresh},
      {R"(["os"])", fresh},
      {R"({"module":"os","extra":[1]})", fresh},
      {R"({"enabled":true})", "ERROR: missing field `module`"},
      {R"({"module":"os","origin":-1})", "ERROR: invalid value: integer `-1`, expected u32"},
      {R"({"module":"os","key_color":"accent"})", "ERROR: "},
      {R"({"module":"os","bar":"bars"})", "ERROR: unknown variant `bars`"},
      {R"([])", "ERROR: invalid length 0, expected struct FetchItem with 10 elements"},
  });
}

// A variant without data may be a bare string or a single key with null, and is written as the
// string. Variants with data need the object form with exactly one key. Unset members differ by
// variant: `image` writes nulls for width and type, `spin` leaves its members out, and `custom`
// writes both colours but omits empty line colours. Names are case-sensitive, so `Keep` is
// unknown.
TEST(FetchLogo, Variants) {
  check_record_cases(read_fetch_logo, {
      {R"("keep")", R"("keep")"},
      {R"({"keep":null})", R"("keep")"},
      {R"("none")", R"("none")"},
      {R"({"builtin":"arch"})", R"({"builtin":"arch"})"},
      {R"({"spin":{}})", R"({"spin":{}})"},
      {R"({"spin":{"tilt":-5,"angle":90,"speed_per_frame":3,"x":1}})",
       R"({"spin":{"speed_per_frame":3,"tilt":-5,"angle":90}})"},
      {R"({"image":{"path":"/a.png"}})", R"({"image":{"path":"/a.png","width":null,"logo_type":null}})"},
      {R"({"custom":{"lines":[]}})", R"({"custom":{"lines":[],"color":null,"gradient_to":null}})"},
      {R"("builtin")", "ERROR: invalid type: unit variant, expected newtype variant"},
      {R"("custom")", "ERROR: invalid type: unit variant, expected struct variant"},
      {R"("Keep")", "ERROR: unknown variant `Keep`, expected one of `keep`, `none`, `builtin`, `custom`, `image`, `spin`"},
      {R"({})", "ERROR: invalid value: map, expected map with a single key"},
      {R"({"keep":null,"none":null})", "ERROR: invalid value: map, expected map with a single key"},
      {R"({"keep":1})", "ERROR: invalid type: integer `1`"},
      {R"({"custom":{"color":null}})", "ERROR: missing field `lines`"},
      {R"({"custom":[[]]})", "ERROR: invalid type: sequence, expected struct variant FetchLogo::Custom"},
      {R"({"image":{}})", "ERROR: missing field `path`"},
      {R"({"image":{"path":"p","width":300}})", "ERROR: invalid value: integer `300`, expected u8"},
      {R"({"spin":{"tilt":40000}})", "ERROR: invalid value: integer `40000`, expected i16"},
      {R"(null)", "ERROR: invalid type: null"},
  });
}

// `left` and `right` are required, while `top` falls back to 0 and is still written.
TEST(LogoPaddingAndBarStyle, RequiredAndArrayForms) {
  check_record_cases(read_logo_padding, {
      {R"({"left":1,"right":2})", R"({"left":1,"right":2,"top":0})"},
      {R"([1,2])", R"({"left":1,"right":2,"top":0})"},
      {R"({"left":1})", "ERROR: missing field `right`"},
      {R"([1])", "ERROR: invalid length 1, expected struct LogoPadding with 3 elements"},
      {R"([1,2,3,4])", "ERROR: invalid length 4, expected fewer elements in array"},
  });
  // No member of the bar style is required, so an empty array is valid here, unlike for the
  // padding. In the array form a null holds the place of an unset member: in the last row it
  // leaves `total` unset, so that 4 still lands on `width`.
  check_record_cases(read_bar_style, {
      {R"({})", R"({"elapsed":null,"total":null,"width":null})"},
      {R"([])", R"({"elapsed":null,"total":null,"width":null})"},
      {R"(["=",null,4,"<"])", R"({"elapsed":"=","total":null,"width":4,"border_left":"<"})"},
  });
}

TEST(Fingerprint, Fnv1aWithoutWhiteSpace) {
  // FNV-1a 64 of the empty input is its offset basis; of "a" the published test value.
  EXPECT_EQ(fetch_fingerprint_text(""), "cbf29ce484222325");
  // One step by hand: the offset basis ends in 25, xor with 0x61 makes that 44, and multiplying by
  // the 64-bit FNV prime gives this value.
  EXPECT_EQ(fetch_fingerprint_text("a"), "af63dc4c8601ec8c");
  // Stored fingerprints keep their leading zeros: always sixteen digits.
  EXPECT_EQ(fetch_fingerprint_text("k25620"), "000d2869e3e11ee9");
  // Spaces, tabs and line breaks between the tokens do not enter the hash, so reformatting an
  // entry keeps its fingerprint.
  EXPECT_EQ(fetch_fingerprint_text("{ \"type\": \"custom\",\n\t\"format\": \"x\" }"),
            fetch_fingerprint_text("{\"type\":\"custom\",\"format\":\"x\"}"));
  EXPECT_NE(fetch_fingerprint_text("{\"format\":\"x\"}"), fetch_fingerprint_text("{\"format\":\"y\"}"));
}

// Number and digits must convert into each other without loss, since a fingerprint is stored as
// text and compared as a number.
TEST(Fingerprint, DigitsReadBackOnlyAsWritten) {
  // The empty text has a fingerprint like any other; the empty string further down is different,
  // because there it stands for the digits themselves and is refused.
  for (std::string_view text : {"", "k25620", "{\"type\":\"custom\"}"}) {
    const std::string digits = fetch_fingerprint_text(text);
    EXPECT_EQ(read_fetch_fingerprint(digits), fetch_fingerprint_number(text)) << text;
    EXPECT_EQ(fetch_fingerprint_digits(fetch_fingerprint_number(text)), digits) << text;
  }
  // Anything else names no entry: upper case, another length, other characters.
  for (std::string_view text : {"CBF29CE484222325", "cbf29ce48422232", "cbf29ce4842223250", "cbf29ce48422232g", ""})
    EXPECT_EQ(read_fetch_fingerprint(text), std::nullopt) << text;
}

}  // namespace
}  // namespace zarnwick::design::sysinfo
