// Loading the default preset into a terminal's draft through the dispatcher.
#include "library/gallery/preset_load.hpp"

#include <gtest/gtest.h>

#include "design/model/color.hpp"
#include "design/presets/builtin.hpp"
#include "design/presets/palettes.hpp"
#include "lib/lang_guard.hpp"
#include "workbench/draft/draft_support.hpp"
#include "workbench/live/prompt_blocks.hpp"

namespace zarnwick::library::gallery {
namespace {

using design::document::DesignModel;
using design::model::ColorRgb;
using design::model::PaletteRole;
using commands::Json;

// Baseline request that the load accepts; the tests copy it and overwrite single members. The
// mixed case in "#0A0B0c" is deliberate input: the stored background must come out as {0x0a, 0x0b,
// 0x0c}, so hex digits are read in either case.
Json preset_args() {
  return {{"name", "Mein Preset"}, {"terminalId", "kitty"},        {"bgHex", "#0A0B0c"},
          {"fgHex", "#f0f0f0"},    {"fontFamily", "Fira Code"},    {"fontSize", 14},
          {"cursorStyle", "block"}, {"segments", Json::array({"dir", "git"})}};
}

// Each test starts from a stored draft that differs from the preset in name and colours, so a load
// that changes nothing, or merges instead of replacing, shows up in the comparison.
class LoadPreset : public workbench::test::DraftCommandTest {
 protected:
  void SetUp() override {
    DraftCommandTest::SetUp();
    initial_ = design::document::new_empty_design("draft", "Vorher");
    // Background is overwritten by the request's bgHex. Accent {4, 5, 6} is not given in the
    // request and must vanish, because the expected roles further down contain no Accent at all.
    initial_.global.palette.roles[PaletteRole::Background] = ColorRgb{1, 2, 3};
    initial_.global.palette.roles[PaletteRole::Accent] = ColorRgb{4, 5, 6};
    initial_.extra["v2_target_terminal"] = "kitty";
    store(initial_);
  }
  DesignModel initial_;
  // The refusal texts in the table are English, so the language is held for the lifetime of the
  // fixture object.
  zarnwick::test::LanguageScope english_{true};
};

// Every row sends the baseline request with one member replaced, so a refusal can be traced to
// that member. Limits are probed from both sides: 80 characters pass and 81 fail, sizes 8 and 72
// pass while 7.9 and 72.5 fail.
TEST_F(LoadPreset, RefusalsLeaveTheDraftAsItWas) {
  struct Case {
    const char* key;
    Json value;
    std::string reply;  // "!message", or "" for accepted
  };
  const std::string long_name(81, 'n');
  // Blank input is trimmed before it is judged: a font of two spaces is quoted as '' in its
  // message, and a name of three spaces counts as empty. A colour needs the '#' and six hex
  // digits, so "#abc" is refused as well.
  const std::vector<Case> cases = {
      {"terminalId", "nope", "!Unknown terminal: nope"},
      {"name", "   ", "!Invalid Name (1 to 80 characters, no control characters)"},
      {"name", long_name, "!Invalid Name (1 to 80 characters, no control characters)"},
      {"name", std::string(80, 'n'), ""},
      {"name", "  Abend  ", ""},
      {"bgHex", "0a0b0c", "!Invalid color '0a0b0c' (expected #rrggbb)"},
      {"bgHex", "#abc", "!Invalid color '#abc' (expected #rrggbb)"},
      {"fgHex", "#abcdeg", "!Invalid color '#abcdeg' (expected #rrggbb)"},
      {"fgHex", "#ABCDEF", ""},
      {"fontFamily", "  ", "!Invalid font name ''"},
      {"fontSize", 8, ""},
      {"fontSize", 72, ""},
      {"fontSize", 13.5, ""},
      {"fontSize", 7.9, "!Invalid font size 7.9 (allowed 8–72)"},
      {"fontSize", 72.5, "!Invalid font size 72.5 (allowed 8–72)"},
      {"cursorStyle", "Block", "!Invalid cursor shape 'Block' (block, beam or underline)"},
      {"segments", Json::array({"time"}), ""},
      {"segments", Json::array(), "!Give at least one prompt block"},
      {"segments", Json::array({"bogus"}), "!Unknown prompt block 'bogus'"},
      {"segments", Json::array({"dir", "dir"}), "!Prompt block 'dir' appears twice"},
  };
  for (const Case& c : cases) {
    // Taken anew for each row, because accepted rows rewrite the draft; a text read once before
    // the loop would no longer match after the first accepted row.
    const std::string before = autosave_text();
    Json args = preset_args();
    args[c.key] = c.value;
    const Json reply = run("v2_load_preset", args);
    if (c.reply.empty()) {
      // An accepted load answers with an object and a refused one with a string, so this must hold
      // before the reply's members are looked up.
      ASSERT_TRUE(reply.is_object()) << c.key << " " << c.value.dump() << ": " << reply.dump();
      EXPECT_EQ(reply["id"], Json("preset-zarnwick-default"));
      EXPECT_EQ(stored().id, "preset-zarnwick-default");
      EXPECT_EQ(reply["name"], Json(stored().name));
    } else {
      EXPECT_EQ(reply, Json(c.reply)) << c.key << " " << c.value.dump();
      // Comparing the whole saved text, not single fields, also catches a draft that was partly
      // changed before the refusal.
      EXPECT_EQ(autosave_text(), before) << c.key << " " << c.value.dump();
    }
  }
  Json args = preset_args();
  // A number sent as a string is a type error rather than a range error. Its wording is left open
  // here; the message just has to name the offending member.
  args["fontSize"] = "13";
  const Json refused = run("v2_load_preset", args);
  ASSERT_TRUE(refused.is_string());
  EXPECT_NE(refused.get<std::string>().find("fontSize"), std::string::npos) << refused.dump();
  args.erase("fontFamily");
  EXPECT_TRUE(run("v2_load_preset", args).is_string());
}

// Expected values are taken from the preset functions and the request, so a changed built-in
// palette does not break the test, while a value taken from the wrong source does.
TEST_F(LoadPreset, TheStoredDraftIsTheDefaultPresetWithTheGivenValues) {
  Json args = preset_args();
  // The surrounding spaces must be gone in the reply, which says "Abend".
  args["name"] = "  Abend  ";
  const Json reply = run("v2_load_preset", args);
  ASSERT_TRUE(reply.is_object()) << reply.dump();
  EXPECT_EQ(reply["name"], Json("Abend"));
  ASSERT_TRUE(reply.contains("colors") && reply.contains("capabilities"));

  const DesignModel d = stored();
  const DesignModel preset = design::presets::builtin_presets().front().design;
  // Default palette minus Accent, with the two requested colours put over it. The maps are
  // compared whole, so a role left over from the earlier draft fails too.
  auto roles = design::presets::default_preset_palette().roles;
  roles.erase(PaletteRole::Accent);
  roles[PaletteRole::Background] = ColorRgb{0x0a, 0x0b, 0x0c};
  roles[PaletteRole::Foreground] = ColorRgb{0xf0, 0xf0, 0xf0};
  EXPECT_EQ(d.global.palette.roles, roles);
  EXPECT_EQ(d.global.palette.name, "Zarnwick Slate");
  // Logo and fastfetch must equal those of a new empty design. The empty id and name passed here
  // do not matter, since just these two parts are compared.
  EXPECT_EQ(d.global.logo, design::document::new_empty_design("", "").global.logo);
  EXPECT_EQ(d.global.fastfetch, design::document::new_empty_design("", "").global.fastfetch);
  EXPECT_FALSE(d.global.transparency.opacity);
  EXPECT_FALSE(d.global.transparency.blur);
  EXPECT_EQ(d.global.cursor.shape, design::model::CursorShape::Block);
  EXPECT_FALSE(d.global.cursor.blink);
  EXPECT_FALSE(d.global.cursor.trail_enabled);
  EXPECT_FALSE(d.global.cursor.color_override);
  EXPECT_EQ(d.global.font.family, "Fira Code");
  // Exact comparison of floats is fine here because 14 has an exact float representation.
  EXPECT_EQ(d.global.font.size, 14.0f);
  // The requested segments do not touch the module list, which stays the preset's; they go into
  // the layout, checked below.
  EXPECT_EQ(d.global.prompt.modules, preset.global.prompt.modules);
  EXPECT_EQ(d.description, preset.description);
  EXPECT_EQ(d.global.animation, preset.global.animation);
  ASSERT_TRUE(d.global.prompt.layout);
  // The layout lines are translated back into block ids, so the request's order, dir before git,
  // is checked without spelling out the generated lines.
  EXPECT_EQ(workbench::live::prompt_blocks_from_modules(d.global.prompt.layout->lines).block_ids, (std::vector<std::string>{"dir", "git"}));
  EXPECT_EQ(d.extra.at("v2_target_terminal"), Json("kitty"));
  // One load has to write both files: the autosaved draft and the copy parked for kitty must agree
  // byte for byte.
  EXPECT_EQ(autosave_text(), zarnwick::test::read_file(parked("kitty")));
}

// Both commands change the same draft, so a lost or half-applied update would give a text that
// neither order produces. The two valid texts are computed first by running the commands one after
// the other.
TEST_F(LoadPreset, RacingADraftColourEditEndsInOneOfTheSerialOutcomes) {
  const Json colour = {{"terminalId", "kitty"}, {"bgHex", "#334455"}};
  auto serial = [&](bool preset_first) {
    store(initial_);
    for (int step = 0; step < 2; ++step) {
      // Picks the command for this step. With preset_first true, step 0 gives true == true, the
      // preset, and step 1 gives false == true, the colour edit; with false the order is reversed.
      const bool preset = (step == 0) == preset_first;
      EXPECT_TRUE(run(preset ? "v2_load_preset" : "v2_save_draft_colors", preset ? preset_args() : colour).is_object());
    }
    return autosave_text();
  };
  const std::string preset_then_colour = serial(true);
  const std::string colour_then_preset = serial(false);
  // If both orders gave the same text, the comparison in the loop could not tell them apart and
  // the counts would mean nothing.
  ASSERT_NE(preset_then_colour, colour_then_preset);

  int each[2] = {0, 0};
  for (int round = 0; round < 100; ++round) {
    // The reference texts were made from initial_, so each round has to start there again.
    store(initial_);
    // The channel is moved into the command, while the answer half stays here to be read once the
    // reply is in.
    auto [preset_channel, preset_answer] = commands::test::fake_reply();
    auto [colour_channel, colour_answer] = commands::test::fake_reply();
    commands::dispatch_command({"v2_load_preset", preset_args(), std::move(preset_channel), false});
    commands::dispatch_command({"v2_save_draft_colors", colour, std::move(colour_channel), false});
    // Both commands are under way at this point; neither the answers nor the saved text may be
    // read before both replies have arrived.
    pump_until({preset_answer, colour_answer});
    ASSERT_TRUE(preset_answer->ok && colour_answer->ok) << preset_answer->value.dump() << colour_answer->value.dump();
    const std::string text = autosave_text();
    ASSERT_TRUE(text == preset_then_colour || text == colour_then_preset) << "round " << round << ":\n" << text;
    // Slot 0 counts rounds where the colour edit came last, slot 1 the others. The split depends
    // on scheduling, so it is recorded as a test property and not asserted.
    ++each[text == preset_then_colour ? 0 : 1];
  }
  RecordProperty("preset_then_colour", each[0]);
  RecordProperty("colour_then_preset", each[1]);
}

}  // namespace
}  // namespace zarnwick::library::gallery
