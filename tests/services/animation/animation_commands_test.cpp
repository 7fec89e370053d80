// The animation commands through the dispatcher with their real arguments: the `change`
// reader, the save's checks and refusals, and the preview reply.
#include "services/animation/animation_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "animation/animation.hpp"
#include "commands/spec.hpp"
#include "lib/lang_guard.hpp"
#include "workbench/draft/draft_support.hpp"

namespace zarnwick::services::animation {
namespace {

using design::logo::AnimationTransition;
using design::logo::AnimationType;
using design::logo::LogoMode;
using zarnwick::test::LanguageScope;
namespace fs = std::filesystem;

DesignModel animated_draft(AnimationType kind) {
  DesignModel d = design::document::new_empty_design("d", "D");
  d.global.animation.animation_type = kind;
  d.global.logo.mode = LogoMode::Custom;
  d.global.logo.custom_art = {"/\\/\\", "\\/\\/", "/\\/\\"};
  d.global.logo.manual_align = true;
  return d;
}

// Fixes the language to English, since the refusals are compared word for word; a test that wants
// German opens a scope of its own.
class AnimationCommands : public workbench::test::DraftCommandTest {
 protected:
  LanguageScope english_{true};
};

// A change may come as an object with named keys or as an array with fixed places. Comparing the
// whole struct also catches a field that was filled although it should have stayed unset.
TEST(ReadAnimationChange, ObjectAndArrayForms) {
  struct Case {
    Json value;
    V2AnimationChange expected;
  };
  // Unknown keys are passed over, and the snake_case "show_sysinfo" is one of them, as only
  // "showSysinfo" is read. A null means the same as a missing key. The array needs all six places,
  // in the order kind, speed, repetitions, transition, show_sysinfo, play_at_start.
  const std::vector<Case> cases = {
      {Json::parse(R"({"speed": 2})"), {.speed = 2.0f}},
      {Json::parse(R"({"kind": "waves", "colour": 1})"), {.kind = "waves"}},
      {Json::parse(R"({"show_sysinfo": true})"), {}},
      {Json::parse(R"({"kind": null, "speed": null, "repetitions": 3, "transition": "hold", "showSysinfo": false,
                       "playAtStart": true})"),
       {.repetitions = 3, .transition = "hold", .show_sysinfo = false, .play_at_start = true}},
      {Json::parse(R"([null, 1.5, null, null, null, null])"), {.speed = 1.5f}},
      {Json::parse(R"(["fade", 1, 2, "direct", true, false])"),
       {"fade", 1.0f, 2, "direct", true, false}},
  };
  for (const auto& c : cases) {
    auto r = read_animation_change(c.value);
    ASSERT_TRUE(r) << c.value.dump() << ": " << r.error();
    EXPECT_EQ(*r, c.expected) << c.value.dump();
  }
}

// No draft is stored here, yet the replies speak only of the argument, so it must be read before
// the draft is looked for. A leading "!" marks an error reply.
TEST_F(AnimationCommands, ChangeArgumentIsReadBeforeAnyWork) {
  struct Case {
    std::string change;
    std::string reply;
  };
  const std::string prefix = "!invalid args `change` for command `v2_save_draft_animation`: ";
  // The wording tells a wrong type from a wrong value: 2.5 is no integer at all, while -1 is one
  // that does not fit a u32. A short array is refused by its length and not filled up with unset
  // fields.
  const std::vector<Case> cases = {
      {R"({"repetitions": 2.5})", prefix + "invalid type: floating point `2.5`, expected u32"},
      {R"({"repetitions": -1})", prefix + "invalid value: integer `-1`, expected u32"},
      {R"({"kind": 3})", prefix + "invalid type: integer `3`, expected a string"},
      {R"({"playAtStart": "yes"})", prefix + "invalid type: string \"yes\", expected a boolean"},
      {R"("waves")", prefix + "invalid type: string \"waves\", expected struct V2AnimationChange"},
      {R"(7)", prefix + "invalid type: integer `7`, expected struct V2AnimationChange"},
      {R"([null, 1.5])", prefix + "invalid length 2, expected struct V2AnimationChange with 6 elements"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run("v2_save_draft_animation", Json{{"terminalId", "kitty"}, {"change", Json::parse(c.change)}}),
              Json(c.reply))
        << c.change;
  // A missing key has its own text behind the same prefix, and differs from an empty change, which
  // is allowed.
  EXPECT_EQ(run("v2_save_draft_animation", Json{{"terminalId", "kitty"}}),
            Json("!invalid args `change` for command `v2_save_draft_animation`: command v2_save_draft_animation "
                 "missing required key change"));
}

TEST_F(AnimationCommands, SaveAppliesAndChecksTheChange) {
  store(animated_draft(AnimationType::Fade));
  auto reply = [](const DesignModel& d) { return design::logo::to_json(d.global.animation); };
  // Folds both outcomes into one Json, an object on success and "!" plus the text on refusal. The
  // capital and the trailing space in "Kitty " are deliberate: the id must be stored as "kitty".
  auto save = [&](const V2AnimationChange& c) -> Json {
    auto r = save_draft_animation("Kitty ", c, reply);
    if (!r) return Json("!" + *r.error().text());
    return *r;
  };
  struct Case {
    const char* what;
    V2AnimationChange change;
    std::optional<std::string> refusal;  // nothing: accepted
  };
  // Speed 3 is still accepted, 0.49 and 3.01 are not. NaN needs its own row because comparisons
  // such as NaN < 0.5 and NaN > 3 are both false, so a plain test for "outside" would let it
  // through. Kinds are matched with their case, so "Waves" is unknown. The last two rows differ
  // only in the kind: waves comes to 10100 ms, while none produces no frames and passes with the
  // same values.
  const std::vector<Case> cases = {
      {"nothing", {}, std::nullopt},
      {"speed 1.234", {.speed = 1.234f}, std::nullopt},
      {"speed 3", {.speed = 3.0f}, std::nullopt},
      {"speed 0.49", {.speed = 0.49f}, "The speed must be between 0.5 and 3."},
      {"speed 3.01", {.speed = 3.01f}, "The speed must be between 0.5 and 3."},
      {"speed NaN", {.speed = std::nanf("")}, "The speed must be between 0.5 and 3."},
      {"custom frames", {.kind = "custom_frames"}, "Unbekannte Animation „custom_frames“"},
      {"unknown kind", {.kind = "Waves"}, "Unbekannte Animation „Waves“"},
      {"repetitions 6", {.repetitions = 6}, "Repetitions: 1 to 5 are possible."},
      {"repetitions 0", {.repetitions = 0}, "Repetitions: 1 to 5 are possible."},
      {"transition", {.transition = "fade"}, "Unknown transition 'fade'"},
      {"too long",
       {.kind = "waves", .speed = 0.5f, .repetitions = 5, .transition = "hold"},
       "This animation would be too long or too large for the terminal start (TooLong { ms: 10100 }). Choose fewer "
       "repetitions or a higher speed."},
      {"none is not generated", {.kind = "none", .speed = 0.5f, .repetitions = 5, .transition = "hold"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh draft, so that an accepted change does not leak into the next
    // one.
    store(animated_draft(AnimationType::Fade));
    const std::string before = autosave_text();
    const Json got = save(c.change);
    if (c.refusal) {
      EXPECT_EQ(got, Json("!" + *c.refusal)) << c.what;
      EXPECT_EQ(autosave_text(), before) << c.what << ": a refused save changed the draft";
    } else {
      ASSERT_TRUE(got.is_object()) << c.what << ": " << got.dump();
      // The reply is read back and compared with the stored draft, so it must show what was
      // written and not what was asked for. For a speed of 1.234 the two differ.
      EXPECT_EQ(stored().global.animation, *design::logo::read_animation_model(got)) << c.what;
      EXPECT_EQ(stored().extra.at("v2_target_terminal"), Json("kitty")) << c.what;
    }
  }
  store(animated_draft(AnimationType::Fade));
  save({.speed = 1.234f, .show_sysinfo = true, .play_at_start = true});
  const auto a = stored().global.animation;
  // The speed is rounded to two decimals before it is stored, and exactly enough to give the same
  // float as the literal 1.23f.
  EXPECT_EQ(a.speed, 1.23f);
  EXPECT_TRUE(a.show_sysinfo);
  EXPECT_TRUE(a.play_at_start);
  // The change named no kind, so the draft keeps its own.
  EXPECT_EQ(a.animation_type, AnimationType::Fade);

  // The German texts; the kind's refusal is German in either language.
  LanguageScope german(false);
  // The German text writes the limit with a decimal comma.
  EXPECT_EQ(save({.speed = 4.0f}), Json("!Die Geschwindigkeit muss zwischen 0,5 und 3 liegen."));
  EXPECT_EQ(save({.repetitions = 9}), Json("!Wiederholungen: 1 bis 5 sind möglich."));
  EXPECT_EQ(save({.transition = "x"}), Json("!Unbekannter Übergang „x“"));
  EXPECT_THAT(save({.kind = "waves", .speed = 0.5f, .repetitions = 5, .transition = "hold"}).get<std::string>(),
              ::testing::StartsWith("!Diese Animation wäre zu lang oder zu groß für den Terminal-Start (TooLong { ms: "
                                    "10100 })."));
}

TEST_F(AnimationCommands, SaveRefusesStoredSettingsThatDoNotValidate) {
  DesignModel d = animated_draft(AnimationType::Fade);
  // Below the minimum of 15 ms. The change itself is valid, so the refusal shows that the merged
  // animation is checked as a whole, including fields the change does not touch.
  d.global.animation.frame_delay_ms = 5;
  store(d);
  const std::string before = autosave_text();
  auto r = save_draft_animation("kitty", {.speed = 2.0f}, [](const DesignModel&) { return Json(); });
  ASSERT_FALSE(r);
  EXPECT_EQ(*r.error().text(),
            "Invalid animation: [ValidationIssue { field: \"animation.frame_delay_ms\", message: \"Animation frame "
            "delay must be between 15 and 1000 ms\", severity: Error, code: None }]");
  // The new speed must not be kept either: a refused save writes nothing.
  EXPECT_EQ(autosave_text(), before);
}

TEST_F(AnimationCommands, SaveNeedsAKnownTerminalAndADraft) {
  auto none = [](const DesignModel&) { return Json(); };
  // There is no draft yet, but the terminal is named as the problem, so it is checked first. The
  // next call has a known terminal and gets as far as the missing draft.
  EXPECT_EQ(*save_draft_animation("nope", {}, none).error().text(), "Unknown terminal: nope");
  EXPECT_THAT(*save_draft_animation("kitty", {}, none).error().text(), ::testing::StartsWith("No saved draft found."));
  // Neither refusal may leave a new, empty draft behind.
  EXPECT_EQ(autosave_text(), "");
}

// Goes through three outcomes: a kind that produces nothing, an animation that plays, and one that
// is too long. The first and the last are answered with a notice inside a normal reply, not with
// an error.
TEST_F(AnimationCommands, PreviewReply) {
  DesignModel none = animated_draft(AnimationType::None);
  store(none);
  Json reply = run("v2_preview_animation", Json{{"terminalId", "kitty"}});
  ASSERT_TRUE(reply.is_object()) << reply.dump();
  const std::string folder = reply["target_dir"].get<std::string>();
  EXPECT_EQ(folder, (home_.config() / "mirevane/animation").string());
  ASSERT_TRUE(reply["shells"].is_array());
  EXPECT_THAT(reply["shells"].dump(), ::testing::HasSubstr("\"bash\""));
  // The list of shells and the target folder are checked on their own above, then copied into the
  // expected reply so that the remaining fields can be compared in one go.
  const Json shells = reply["shells"];
  auto expected_empty = Json::parse(R"({"notice":{"kind":"disabled"},"rest":null,"frames":[],"frame_ms":0,
      "repetitions":0,"hold_ms":0,"duration_ms":0,"width":0,"height":0})");
  expected_empty["shells"] = shells;
  expected_empty["target_dir"] = folder;
  // Comparing the written text is stricter than comparing values, as 0 and 0.0 would count as
  // different here.
  EXPECT_EQ(platform::json::write_compact(reply), platform::json::write_compact(expected_empty));

  DesignModel fade = animated_draft(AnimationType::Fade);
  fade.global.animation.repetitions = 2;
  fade.global.animation.transition = AnimationTransition::Hold;
  store(fade);
  reply = run("v2_preview_animation", Json{{"terminalId", "kitty"}});
  EXPECT_EQ(reply["notice"], Json(nullptr));
  // Each line is a list of pieces with a text and a colour; art without colours gives one piece
  // with the colour null.
  EXPECT_EQ(reply["rest"]["lines"][0], Json::parse(R"([{"text":"/\\/\\","color":null}])"));
  EXPECT_EQ(reply["frames"].size(), 9u);
  EXPECT_EQ(reply["frame_ms"], 60);
  // Nine frames of 60 ms played twice are 1080 ms, and the 500 ms on top are counted once and not
  // per repetition, which makes 1580.
  EXPECT_EQ(reply["duration_ms"], 9 * 60 * 2 + 500);
  EXPECT_EQ(reply["width"], 4);
  EXPECT_EQ(reply["height"], 3);

  fade.global.animation.animation_type = AnimationType::Waves;
  fade.global.animation.speed = 0.5f;
  fade.global.animation.repetitions = 5;
  store(fade);
  reply = run("v2_preview_animation", Json{{"terminalId", "kitty"}});
  // The save refuses these same settings, but the preview still answers and puts the computed
  // length into the notice, with no resting picture.
  EXPECT_EQ(platform::json::write_compact(reply["notice"]), R"({"kind":"invalid","detail":{"TooLong":{"ms":10100}}})");
  EXPECT_EQ(reply["rest"], Json(nullptr));

  // An unknown terminal is a real error and not a notice.
  EXPECT_EQ(run("v2_preview_animation", Json{{"terminalId", "nope"}}), Json("!Unknown terminal: nope"));
  const auto* row = commands::find_command("v2_preview_animation");
  EXPECT_EQ(row->join_prefix.english, "Preview failed: ");
  EXPECT_EQ(row->join_prefix.german, "Vorschau fehlgeschlagen: ");
  const auto* save_row = commands::find_command("v2_save_draft_animation");
  EXPECT_EQ(save_row->join_prefix.english, "Saving failed: ");
  EXPECT_EQ(save_row->join_prefix.german, "Speichern fehlgeschlagen: ");
}

// The save answers the animation part of the view for the stored draft.
TEST_F(AnimationCommands, SaveRepliesWithTheViewState) {
  store(animated_draft(AnimationType::None));
  Json reply = run("v2_save_draft_animation",
                   Json{{"terminalId", "kitty"}, {"change", Json{{"kind", "fade"}, {"playAtStart", true}}}});
  ASSERT_TRUE(reply.is_object()) << reply.dump();
  // Fields the change left out keep the draft's values, here speed 1.0 and one repetition. The
  // draft is dirty because an animation is now wanted while nothing is live.
  EXPECT_EQ(platform::json::write_compact(reply),
            R"({"kind":"fade","speed":1.0,"repetitions":1,"transition":"direct","show_sysinfo":false,)"
            R"("play_at_start":true,"sysinfo_runs_at_start":false,"live_on":false,"dirty":true,"notice":null})");

  // Kind none generates nothing: no notice, and nothing to change while the folder is empty.
  reply = run("v2_save_draft_animation", Json{{"terminalId", "kitty"}, {"change", Json{{"kind", "none"}}}});
  EXPECT_EQ(reply["kind"], "none");
  EXPECT_EQ(reply["notice"], Json(nullptr));
  EXPECT_EQ(reply["dirty"], false);

  // Taken after the two accepted saves, so the comparison below shows that the refused one left
  // their result alone.
  const std::string before = autosave_text();
  reply = run("v2_save_draft_animation",
              Json{{"terminalId", "kitty"},
                   {"change", Json{{"kind", "waves"}, {"speed", 0.5}, {"repetitions", 5}, {"transition", "hold"}}}});
  EXPECT_THAT(reply.get<std::string>(), ::testing::StartsWith("!This animation would be too long or too large"));
  EXPECT_EQ(autosave_text(), before);
  // An empty change is valid, so the terminal is the only thing left to refuse.
  EXPECT_EQ(run("v2_save_draft_animation", Json{{"terminalId", "nope"}, {"change", Json::object()}}),
            Json("!Unknown terminal: nope"));
}

// The save killed at each durable step of its writes leaves each draft file old or new, whole.
TEST_F(AnimationCommands, SaveKilledAtEachDurableStep) {
  // The kills are made by strace, which is not present on each machine; without it the test is
  // skipped and does not fail.
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  DesignModel old = animated_draft(AnimationType::None);
  old.description = std::string(200'000, 'o');  // large enough that a kill can land inside a write
  old.extra["v2_target_terminal"] = "kitty";
  store(old);
  // A kill may fall between the two writes, so one file may be new while the other is still old.
  // The promise is about each file by itself.
  const std::vector<fs::path> files = {autosave(), parked("kitty")};
  const std::string old_text = autosave_text();
  // One run without a kill gives the text a finished save leaves, which the loop below compares
  // against.
  ASSERT_EQ(std::system(ZW_SAVE_CHILD), 0);
  const std::string new_text = autosave_text();
  // If both texts were equal, the check in the loop could not tell a finished save from one that
  // never began.
  ASSERT_NE(new_text, old_text);
  int kills = 0;
  // Which of these calls the C++ library makes depends on the platform, so the related ones are
  // tried too. One the child never makes ends after its first round without a kill.
  for (std::string syscall : {"write", "fsync", "fdatasync", "rename", "renameat", "renameat2"}) {
    // Kills at the first call, then at the second, and so on, until the child makes fewer than n
    // of them and runs through. The limit of 100 only keeps the loop finite.
    for (int n = 1; n < 100; ++n) {
      // Back to the old draft, or the new text from an earlier round would pass for a finished
      // save.
      store(old);
      // LeakSanitizer cannot run under ptrace.
      const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=" + syscall +
                              " -e inject=" + syscall + ":signal=KILL:when=" + std::to_string(n) + " " ZW_SAVE_CHILD
                              " >/dev/null 2>&1";
      // strace passes on the end of its child, so the status is 0 only when the save ran to its
      // end without being killed.
      const int status = std::system(cmd.c_str());
      for (const fs::path& f : files) {
        const std::string bytes = zarnwick::test::read_file(f);
        // Stops at the first file that is neither text, such as one cut short, and names the call
        // that broke it.
        ASSERT_TRUE(bytes == old_text || bytes == new_text) << f << " after " << syscall << " #" << n;
      }
      if (status == 0) {
        // A run that was not killed must have saved, not merely left the old text whole.
        EXPECT_EQ(autosave_text(), new_text);
        break;
      }
      ++kills;
    }
  }
  // Without a lower bound the test would also pass if no kill ever took place and the loops ended
  // at once.
  EXPECT_GE(kills, 4);
  std::cout << "[ info ] animation save killed at " << kills << " durable steps\n";
}

}  // namespace
}  // namespace zarnwick::services::animation
