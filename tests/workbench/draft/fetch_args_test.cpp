// The fetch zone's records as the readers see them, and their refusal as the argument error
// before any draft work.
#include "workbench/draft/fetch_args.hpp"

#include <gtest/gtest.h>

#include "draft_support.hpp"
#include "fetch_support.hpp"

namespace zarnwick::workbench::draft {
namespace {

using platform::json::Json;
using workbench::test::page_record;

// The smallest record the reader accepts; the tests add to it or take from it, so a result can be
// traced to one key.
Json required_only() {
  return {{"showLogo", true}, {"logoStyle", "Distro"}, {"showSysinfo", false}, {"sysinfoStyle", "kompakt"}};
}

// Separates three inputs: a missing key and a null both read as not given, while an empty string
// or list is a value that was given.
TEST(FetchZoneArgs, RequiredKeysAloneAndNullAsMissing) {
  auto only = deserialize_save_fastfetch_args(required_only());
  ASSERT_TRUE(only) << only.error();
  // Only three of the four required fields are set, since showSysinfo is false in the record and
  // the default-built struct has to agree with that.
  V2SaveFastfetchArgs expected;
  expected.show_logo = true;
  expected.logo_style = "Distro";
  expected.sysinfo_style = "kompakt";
  EXPECT_EQ(*only, expected) << "every optional field is not given";

  auto nulls = deserialize_save_fastfetch_args(page_record());
  ASSERT_TRUE(nulls) << nulls.error();
  EXPECT_FALSE(nulls->logo_color);
  EXPECT_FALSE(nulls->bar_style);

  // Empty values must arrive as filled optionals; if they collapsed to nullopt, later code could
  // not tell an emptied field from one the page left out.
  Json empty = required_only();
  empty["logoColor"] = "";
  empty["sysinfoModules"] = Json::array();
  auto given = deserialize_save_fastfetch_args(empty);
  ASSERT_TRUE(given);
  EXPECT_EQ(given->logo_color, std::optional<std::string>(""));
  EXPECT_EQ(given->sysinfo_modules, std::optional<std::vector<std::string>>(std::vector<std::string>{}));

  // Unknown keys are skipped on both levels, whatever their type. In barStyle even a well-formed
  // colorElapsed is ignored, so only width is set. The colour maps differ: their keys are data,
  // and an empty colour stays in as an entry.
  Json unknown = required_only();
  unknown["colorElapsed"] = Json::array({1, 2});
  unknown["barStyle"] = {{"width", 10}, {"colorElapsed", "#ffffff"}, {"made_up", {{"x", 1}}}};
  unknown["itemKeyColors"] = {{"cpu", "#ff0000"}, {"memory", ""}};
  auto bar = deserialize_save_fastfetch_args(unknown);
  ASSERT_TRUE(bar) << bar.error();
  EXPECT_EQ(bar->bar_style, (V2BarStyleDto{.width = 10}));
  EXPECT_EQ(bar->item_key_colors, (ColorMap{{"cpu", "#ff0000"}, {"memory", ""}}));
}

// Each case overlays one key on an otherwise valid record, so the message can only stem from that
// key.
TEST(FetchZoneArgs, RefusalsNameWhatIsWrong) {
  struct Case {
    Json changes;
    std::string error;
  };
  // The u8 fields refuse 300 and -1 as values out of range but 12.5 as a wrong type, so nothing is
  // rounded or wrapped. A null is refused for showLogo, which is required, though optional keys
  // accept it. In maps, lists and barStyle the message names the inner value, not the key that
  // holds it.
  const std::vector<Case> cases = {
      {{{"logoWidth", 300}}, "invalid value: integer `300`, expected u8"},
      {{{"alignGap", -1}}, "invalid value: integer `-1`, expected u8"},
      {{{"logoWidth", 12.5}}, "invalid type: floating point `12.5`, expected u8"},
      {{{"showLogo", nullptr}}, "invalid type: null, expected a boolean"},
      {{{"logoStyle", 3}}, "invalid type: integer `3`, expected a string"},
      {{{"itemKeyColors", {{"cpu", 5}}}}, "invalid type: integer `5`, expected a string"},
      {{{"itemValueColors", Json::array()}}, "invalid type: sequence, expected a map"},
      {{{"groupTitles", Json::array({"a", true})}}, "invalid type: boolean `true`, expected a string"},
      {{{"barStyle", {{"width", 256}}}}, "invalid value: integer `256`, expected u8"},
      {{{"barStyle", "wide"}}, "invalid type: string \"wide\", expected struct V2BarStyleDto"},
      {{{"logoSmall", "yes"}}, "invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& c : cases) {
    auto read = deserialize_save_fastfetch_args(page_record(c.changes));
    ASSERT_FALSE(read) << c.changes.dump();
    EXPECT_EQ(read.error(), c.error) << c.changes.dump();
  }
  // Without a required key the message names that key, unlike the type errors above.
  Json missing = required_only();
  missing.erase("sysinfoStyle");
  EXPECT_EQ(deserialize_save_fastfetch_args(missing).error(), "missing field `sysinfoStyle`");
  EXPECT_EQ(deserialize_save_fastfetch_args(Json("x")).error(),
            "invalid type: string \"x\", expected struct V2SaveFastfetchArgs");
  // 70 is a byte: the reader passes it, the command refuses it.
  EXPECT_TRUE(deserialize_save_fastfetch_args(page_record({{"logoWidth", 70}})));
}

// A record may also come as a plain array, with each value taken by its position; this form has to
// be complete.
TEST(FetchZoneArgs, ArrayFormsInDeclarationOrder) {
  Json values = Json::array();
  // Two values are set at different places, so a shifted position would show up in the fields
  // checked below.
  const Json record = page_record({{"logoColor", "#112233"}, {"alignGap", 3}});
  // Copies the values in the record's iteration order, so this test depends on page_record listing
  // its keys as the struct declares them.
  for (auto it = record.begin(); it != record.end(); ++it) values.push_back(it.value());
  values.push_back(true);  // logoColorAuto
  // 33 values from the record and the one appended make 34; a new field in the struct has to
  // change this number and the message below.
  ASSERT_EQ(values.size(), 34u);
  auto read = deserialize_save_fastfetch_args(values);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->logo_color, std::optional<std::string>("#112233"));
  EXPECT_EQ(read->align_gap, std::optional<std::uint8_t>(3));
  EXPECT_EQ(read->logo_color_auto, std::optional<bool>(true));
  // One value short is an error, not a missing option: the array form does not fill up the end
  // with nulls.
  values.erase(values.size() - 1);
  EXPECT_EQ(deserialize_save_fastfetch_args(values).error(),
            "invalid length 33, expected struct V2SaveFastfetchArgs with 34 elements");

  // The two nulls hold the sixth and seventh places open, so the last string lands in
  // color_border; leaving them out would make the array too short.
  auto bar = deserialize_bar_style_dto(Json::array({"#", "-", 20, "[", "]", nullptr, nullptr, "#00ff00"}));
  ASSERT_TRUE(bar) << bar.error();
  EXPECT_EQ(*bar, (V2BarStyleDto{.elapsed = "#", .total = "-", .width = 20, .border_left = "[", .border_right = "]",
                                  .color_border = "#00ff00"}));
  EXPECT_EQ(deserialize_bar_style_dto(Json::array({"#"})).error(),
            "invalid length 1, expected struct V2BarStyleDto with 8 elements");
}

// The reader checks types and integer ranges only. " Top " keeps its spaces and -90 passes as an
// i16; trimming and clamping are the command's work.
TEST(FetchZoneArgs, ExtrasObjectOrArray) {
  auto object = deserialize_fetch_extras({{"logo_position", " Top "}, {"logo_spin_tilt", -90}, {"size_ndigits", -1},
                                          {"unknown", 1}, {"show_all_ips", nullptr}});
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(*object, (V2FastfetchExtrasDto{.logo_position = " Top ", .logo_spin_tilt = -90, .size_ndigits = -1}));
  // Thirteen places, null where nothing is given: the 2nd is the aspect ratio, the 4th the spin
  // speed, the 6th the key language, the 8th the digits, the 13th show_all_ips. The closing false
  // must arrive as a given value, not as unset.
  Json values = Json::array({nullptr, true, nullptr, 46, nullptr, "de", nullptr, 9, nullptr, nullptr, nullptr, nullptr, false});
  auto array = deserialize_fetch_extras(values);
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(*array, (V2FastfetchExtrasDto{.logo_preserve_aspect_ratio = true, .logo_spin_speed = 46,
                                          .key_language = "de", .size_ndigits = 9, .show_all_ips = false}));
  // The width of each field sets its limit: 128 is one past i8, 256 one past u8, and 40000 lies
  // beyond the 32767 of i16.
  EXPECT_EQ(deserialize_fetch_extras({{"size_ndigits", 128}}).error(), "invalid value: integer `128`, expected i8");
  EXPECT_EQ(deserialize_fetch_extras({{"logo_spin_speed", 256}}).error(), "invalid value: integer `256`, expected u8");
  EXPECT_EQ(deserialize_fetch_extras({{"logo_spin_tilt", 40000}}).error(), "invalid value: integer `40000`, expected i16");
  EXPECT_EQ(deserialize_fetch_extras({{"disk_health", "yes"}}).error(), "invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(deserialize_fetch_extras(Json(1)).error(), "invalid type: integer `1`, expected struct V2FastfetchExtrasDto");
}

class FetchZoneArgumentError : public workbench::test::DraftCommandTest {};

TEST_F(FetchZoneArgumentError, NothingIsLockedOrRead) {
  // A damaged draft would be renamed by any load: it staying put shows nothing was read.
  home_.write(".local/share/zarnwick/autosave_draft.json", "{ damaged");
  const std::string before = autosave_text();
  struct Case {
    std::string command;
    Json args;
    std::string error;
  };
  // Covers all three commands with an argument that is absent, one of the wrong shape and one with
  // a bad value inside. The error is a fragment of the full reply, which puts its own prefix in
  // front.
  const std::vector<Case> cases = {
      {"v2_save_draft_fastfetch", Json::object(), "invalid args `args` for command `v2_save_draft_fastfetch`"},
      {"v2_save_draft_fastfetch", {{"args", page_record({{"logoWidth", 300}})}},
       "invalid value: integer `300`, expected u8"},
      {"v2_save_draft_fastfetch", {{"args", page_record({{"alignGap", -1}})}},
       "invalid value: integer `-1`, expected u8"},
      {"v2_save_draft_fastfetch", {{"args", Json::array({true, "distro"})}},
       "invalid length 2, expected struct V2SaveFastfetchArgs with 34 elements"},
      {"v2_save_draft_fastfetch_extras", {{"extras", {{"logo_spin", 1}}}}, "invalid type: integer `1`, expected a boolean"},
      {"v2_save_draft_fastfetch_extras", {{"extras", "x"}}, "expected struct V2FastfetchExtrasDto"},
      {"v2_save_draft_sysinfo_items", {{"itemLabels", Json::array()}}, "invalid args `itemLabels`"},
  };
  for (const auto& c : cases) {
    const Json reply = run(c.command, c.args);
    ASSERT_TRUE(reply.is_string()) << reply.dump();
    EXPECT_NE(reply.get<std::string>().find(c.error), std::string::npos) << reply.dump();
    // rfind with position 0 tests for the start of the text; the "!" comes from run and marks a
    // rejection.
    EXPECT_EQ(reply.get<std::string>().rfind("!invalid args `", 0), 0u) << reply.dump();
    EXPECT_EQ(autosave_text(), before) << c.args.dump();
    // Asked after every case, so a lock left behind is charged to the command that took it.
    EXPECT_TRUE(workbench::test::lock_is_free());
  }
}

}  // namespace
}  // namespace zarnwick::workbench::draft
