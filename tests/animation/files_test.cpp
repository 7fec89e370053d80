// The manifest and frames texts: exact files for a computed and a custom-frames design, every
// message of the player's checks in both languages, and the builder passing its own checks
// for random logos within the limits.
#include <gtest/gtest.h>
#include <fmt/format.h>

#include <functional>
#include <random>

#include "animation/animation.hpp"
#include "animation_support.hpp"
#include "lib/lang_guard.hpp"
#include "lib/utf8.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::animation {
namespace {

AnimationFiles built(const DesignModel& d, bool show_sysinfo) {
  auto r = generate_animation_frames(d, kAll);
  if (!std::holds_alternative<AnimationFrames>(r)) {
    ADD_FAILURE() << notice_view_text(std::get<AnimationNotice>(r));
    return {};
  }
  auto files = build_animation_files(std::get<AnimationFrames>(r), show_sysinfo);
  if (!files) {
    ADD_FAILURE() << files.error();
    return {};
  }
  return *files;
}

TEST(BuildAnimationFiles, ComputedDesign) {
  DesignModel d = design::document::new_empty_design("d", "D");
  d.global.animation.animation_type = AnimationType::Reveal;
  d.global.animation.transition = AnimationTransition::Hold;
  d.global.logo.mode = LogoMode::Custom;
  d.global.logo.custom_art = {"ab"};
  d.global.logo.color_override = ColorRgb{255, 0, 7};
  d.global.logo.manual_align = true;
  d.global.logo.padding = design::sysinfo::LogoPadding{1, 0, 1};
  const auto files = built(d, true);
  // Two pictures: the rest picture and one loop picture.
  EXPECT_EQ(files.manifest,
            "version=1\nframe_ms=60\nrepetitions=1\nloop_frames=1\ntotal_frames=2\nhold_ms=500\nwidth=3\nheight=2\n"
            "show_sysinfo=1\n");
  EXPECT_EQ(files.frames,
            "   \n \x1b[38;2;255;0;7mab\x1b[0m\n"
            "   \n \x1b[38;2;255;0;7ma \x1b[0m\n");
  EXPECT_EQ(files.player, player_script());
  EXPECT_TRUE(files.player.starts_with("#!/bin/sh\n# Zarnwick startup animation player (written by Zarnwick - do not edit).\n"));
}

TEST(BuildAnimationFiles, CustomFramesDesign) {
  DesignModel d = design::document::new_empty_design("d", "D");
  d.global.animation.animation_type = AnimationType::CustomFrames;
  d.global.animation.custom_frames = {{"\x1b[32mo\x1b[0m-", "x"}, {"\x1b[38;2;1;2;3mOO"}};
  d.global.animation.frame_delay_ms = 100;
  d.global.animation.repetitions = 3;
  const auto files = built(d, false);
  EXPECT_EQ(files.manifest,
            "version=1\nframe_ms=100\nrepetitions=3\nloop_frames=2\ntotal_frames=3\nhold_ms=0\nwidth=2\nheight=2\n"
            "show_sysinfo=0\n");
  const std::string first = "\x1b[38;2;0;205;0mo\x1b[0m-\nx \n";
  EXPECT_EQ(files.frames, first + first + "\x1b[38;2;1;2;3mOO\x1b[0m\n  \n");
}

std::string numbered_manifest(std::string_view replace_from = {}, std::string_view replace_to = {}) {
  std::string m =
      "version=1\nframe_ms=60\nrepetitions=1\nloop_frames=1\ntotal_frames=2\nhold_ms=0\nwidth=2\nheight=1\n"
      "show_sysinfo=0\n";
  if (!replace_from.empty()) m.replace(m.find(replace_from), replace_from.size(), replace_to);
  return m;
}

TEST(CheckManifest, EveryMessageInBothLanguages) {
  struct Case {
    std::string text;
    const char* english;
    const char* german;
  };
  const std::vector<Case> cases = {
      {numbered_manifest().substr(0, numbered_manifest().size() - 1), "manifest: missing final newline",
       "Manifest: letzter Zeilenumbruch fehlt"},
      {numbered_manifest() + "x=1\n", "manifest: wrong number of lines", "Manifest: falsche Zeilenzahl"},
      {numbered_manifest("frame_ms=", "framems="), "manifest: expected `frame_ms=`", "Manifest: `frame_ms=` erwartet"},
      {numbered_manifest("version=1", "versions=1"), "manifest: expected `version=`", "Manifest: `version=` erwartet"},
      {numbered_manifest("width=2", "width=2a"), "manifest: `width` is not a number", "Manifest: `width` ist keine Zahl"},
      {numbered_manifest("width=2", "width="), "manifest: `width` is not a number", "Manifest: `width` ist keine Zahl"},
      {numbered_manifest("width=2", "width=1000000"), "manifest: `width` is not a number",
       "Manifest: `width` ist keine Zahl"},
      {numbered_manifest("frame_ms=60", "frame_ms=08"), "manifest: `frame_ms` has a leading zero",
       "Manifest: `frame_ms` beginnt mit einer Null"},
      {numbered_manifest("hold_ms=0", "hold_ms=2001"), "manifest: a value is out of range",
       "Manifest: ein Wert liegt außerhalb des erlaubten Bereichs"},
      {numbered_manifest("total_frames=2", "total_frames=3"), "manifest: a value is out of range",
       "Manifest: ein Wert liegt außerhalb des erlaubten Bereichs"},
      {numbered_manifest("frame_ms=60\nrepetitions=1", "frame_ms=1000\nrepetitions=9"), "manifest: a value is out of range",
       "Manifest: ein Wert liegt außerhalb des erlaubten Bereichs"},  // 9000 ms
  };
  for (bool english : {true, false}) {
    test::LanguageScope language(english);
    for (const auto& c : cases) {
      auto r = check_manifest(c.text);
      ASSERT_FALSE(r) << c.english;
      EXPECT_EQ(r.error(), english ? c.english : c.german);
    }
  }
  auto ok = check_manifest(numbered_manifest("hold_ms=0", "hold_ms=2000"));
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->total_frames, 2u);
}

TEST(CheckFrames, EveryMessageInBothLanguages) {
  struct Case {
    std::string text;
    const char* english;
    const char* german;
  };
  const std::string red = "\x1b[38;2;255;0;0m";
  const std::string reset = "\x1b[0m";
  // Two lines of width 2 (one picture of height 1 twice).
  const std::vector<Case> cases = {
      {"ab\ncd", "frames: missing final newline", "Bilder: letzter Zeilenumbruch fehlt"},
      {"ab\n", "frames: 1 lines, expected 2", "Bilder: 1 Zeilen, erwartet 2"},
      {"ab\n" + red + red + "cd" + reset + "\n", "frames: nested color on line 1", "Bilder: verschachtelte Farbe in Zeile 1"},
      {"ab\n\x1b[38;2;1;2;3cd\n", "frames: unterminated color on line 1", "Bilder: nicht abgeschlossene Farbe in Zeile 1"},
      {"\x1b[38;2;1;2;256mab" + reset + "\ncd\n", "frames: malformed color on line 0", "Bilder: fehlerhafte Farbe in Zeile 0"},
      {"\x1b[38;2;1;2mab" + reset + "\ncd\n", "frames: malformed color on line 0", "Bilder: fehlerhafte Farbe in Zeile 0"},
      {"\x1b[38;2;1;2;3;4mab" + reset + "\ncd\n", "frames: malformed color on line 0", "Bilder: fehlerhafte Farbe in Zeile 0"},
      {"\x1b[38;2;0001;2;3mab" + reset + "\ncd\n", "frames: malformed color on line 0", "Bilder: fehlerhafte Farbe in Zeile 0"},
      {"ab" + reset + "\ncd\n", "frames: stray reset on line 0", "Bilder: überzähliges Zurücksetzen in Zeile 0"},
      {"a\t\ncd\n", "frames: character '\\t' is not allowed (line 0)", "Bilder: Zeichen '\\t' ist nicht erlaubt (Zeile 0)"},
      {"ab\nce\xCC\x81\n", "frames: character '\\u{301}' is not allowed (line 1)",
       "Bilder: Zeichen '\\u{301}' ist nicht erlaubt (Zeile 1)"},
      {"a\r\ncd\n", "frames: character '\\r' is not allowed (line 0)", "Bilder: Zeichen '\\r' ist nicht erlaubt (Zeile 0)"},
      {"a\x1b[1m\ncd\n", "frames: character '\\u{1b}' is not allowed (line 0)",
       "Bilder: Zeichen '\\u{1b}' ist nicht erlaubt (Zeile 0)"},
      {"a\xE4\ncd\n", "frames: character '\uFFFD' is not allowed (line 0)",  // a byte that is not UTF-8
       "Bilder: Zeichen '\uFFFD' ist nicht erlaubt (Zeile 0)"},
      {"a\xE7\x8C\xAB\ncd\n", "frames: character '猫' is not allowed (line 0)",
       "Bilder: Zeichen '猫' ist nicht erlaubt (Zeile 0)"},
      {"ab\n" + red + "cd\n", "frames: color not reset on line 1", "Bilder: Farbe in Zeile 1 nicht zurückgesetzt"},
      {"ab\ncde\n", "frames: line 1 is 3 columns, expected 2", "Bilder: Zeile 1 ist 3 Spalten breit, erwartet 2"},
  };
  for (bool english : {true, false}) {
    test::LanguageScope language(english);
    for (const auto& c : cases) {
      auto r = check_frames(c.text, 2, 2, 1);
      ASSERT_FALSE(r) << c.english;
      EXPECT_EQ(r.error(), english ? c.english : c.german);
    }
  }
  EXPECT_TRUE(check_frames(red + "a" + reset + "ä\n \x1b[38;2;0;0;0m" + reset + "b\n", 2, 2, 1));
}

// Lines long enough to be told eight bytes at a time: every byte the player refuses is found at
// every place of a word, and a printable line counts its columns exactly.
TEST(CheckFrames, LongLinesJudgedAtEveryPlace) {
  test::LanguageScope english(true);
  const std::string printable = " !09AZaz~}|{`_^]\\[@?>=<;:/.-,+*)('&%$#\"";
  for (std::size_t width : {8u, 9u, 16u, 23u, 40u}) {
    std::string line;
    for (std::size_t i = 0; i < width; ++i) line += printable[(i * 7) % printable.size()];
    EXPECT_TRUE(check_frames(line + "\n" + line + "\n", 2, width, 1)) << width;
    EXPECT_EQ(check_frames(line + "x\n" + line + "\n", 2, width, 1).error(),
              fmt::format("frames: line 0 is {} columns, expected {}", width + 1, width));
    const std::pair<char, const char*> refused[] = {
        {'\x1F', "'\\u{1f}'"}, {'\x7F', "'\\u{7f}'"}, {'\t', "'\\t'"}, {'\x80', "'\uFFFD'"}, {'\xFF', "'\uFFFD'"}};
    for (std::size_t at = 0; at < width; ++at)
      for (const auto& [byte, shown] : refused) {
        std::string bad = line;
        bad[at] = byte;
        auto r = check_frames(line + "\n" + bad + "\n", 2, width, 1);
        ASSERT_FALSE(r) << width << " " << at;
        EXPECT_EQ(r.error(), fmt::format("frames: character {} is not allowed (line 1)", shown)) << width << " " << at;
      }
  }
}

TEST(BuildAnimationFiles, RefusesFramesItsPlayerWouldRefuse) {
  test::LanguageScope english(true);
  AnimationFrames f;
  f.width = 2;
  f.height = 1;
  f.frame_ms = 60;
  f.frames = {{{{{"a\t", std::nullopt}}}}, {{{{"ab", std::nullopt}}}}};
  auto r = build_animation_files(f, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "frames: character '\\t' is not allowed (line 0)");
  f.frames[0].lines[0][0].text = "ab";
  f.frame_ms = 8;
  EXPECT_EQ(build_animation_files(f, false).error(), "manifest: a value is out of range");
}

// Any logo within the limits that the generator animates gives files its own checks accept.
TEST(BuildAnimationFiles, PassesItsOwnChecksForRandomLogos) {
  std::mt19937 rng(46);
  const std::u32string alphabet = U" #*/\\|_-=+.:'`~^()[]{}<>@$%&abcXYZ019äöüßéñøΩλЖ─│┌┐└┘█▓▒░";
  const std::vector<AnimationType> kinds = {AnimationType::Waves, AnimationType::Reveal, AnimationType::Slide,
                                            AnimationType::Fade,  AnimationType::Typewriter, AnimationType::Pulse,
                                            AnimationType::CustomFrames};
  std::size_t animated = 0;
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  auto text_of = [&](std::size_t width) {
    std::string out;
    for (std::size_t i = 0; i < width; ++i) lib::append_utf8(out, alphabet[pick(alphabet.size())]);
    return out;
  };
  for (int round = 0; round < 200; ++round) {
    DesignModel d = design::document::new_empty_design("d", "D");
    d.global.animation.animation_type = kinds[pick(kinds.size())];
    d.global.animation.speed = 0.1f + static_cast<float>(pick(100)) / 10.0f;
    d.global.animation.repetitions = 1 + static_cast<std::uint32_t>(pick(3));
    d.global.animation.transition = pick(2) ? AnimationTransition::Hold : AnimationTransition::Direct;
    d.global.logo.mode = LogoMode::Custom;
    d.global.logo.manual_align = true;
    const std::size_t left = pick(8), top = pick(4);
    d.global.logo.padding = design::sysinfo::LogoPadding{static_cast<std::uint8_t>(left), 0, static_cast<std::uint8_t>(top)};
    const std::size_t height = 1 + pick(kMaxHeight - top);
    const std::size_t width = 1 + pick(kMaxWidth - left);
    for (std::size_t i = 0; i < height; ++i) d.global.logo.custom_art.push_back(text_of(1 + pick(width)));
    if (pick(2)) d.global.logo.color_override = ColorRgb{static_cast<std::uint8_t>(pick(256)), 7, 250};
    if (pick(2)) d.global.logo.gradient_to = ColorRgb{0, static_cast<std::uint8_t>(pick(256)), 0};
    if (d.global.animation.animation_type == AnimationType::CustomFrames) {
      for (std::size_t k = 1 + pick(20); k > 0; --k) {
        std::vector<std::string> frame;
        for (std::size_t i = 1 + pick(height); i > 0; --i)
          frame.push_back("\x1b[" + std::to_string(30 + pick(8)) + "m" + text_of(pick(width)) + "\x1b[0m" +
                          text_of(pick(2)));
        d.global.animation.custom_frames.push_back(std::move(frame));
      }
      d.global.animation.frame_delay_ms = static_cast<std::uint32_t>(pick(200));
    }
    auto r = generate_animation_frames(d, kAll);
    if (!std::holds_alternative<AnimationFrames>(r)) continue;
    const auto& frames = std::get<AnimationFrames>(r);
    ASSERT_LE(frames.width, kMaxWidth);
    ASSERT_LE(frames.height, kMaxHeight);
    auto files = build_animation_files(frames, pick(2) == 1);
    ASSERT_TRUE(files) << "round " << round << ": " << files.error();
    ++animated;
  }
  EXPECT_GT(animated, 50u);
}

}  // namespace
}  // namespace zarnwick::animation

namespace zarnwick::animation {
namespace {
namespace fs = std::filesystem;

// The program's builder keeps its last pictures and files: every input that changes them
// changes what it hands out, as a fresh generation does.
TEST(ProgramAnimationBuilder, GivesWhatAFreshGenerationGivesAsTheInputsChange) {
  test::TempHome home;
  const AnimationBuilder& builder = program_animation_builder();
  DesignModel d = design::document::new_empty_design("d", "D");
  d.global.animation.animation_type = AnimationType::Fade;
  d.global.logo.mode = LogoMode::Custom;
  d.global.logo.custom_art = {"ab"};
  d.global.logo.manual_align = true;
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"first", [] {}},
      {"again", [] {}},
      {"logo", [&] { d.global.logo.custom_art = {"abc", "de"}; }},
      {"palette", [&] { d.global.palette.roles[design::model::PaletteRole::Accent] = ColorRgb{1, 2, 3}; }},
      {"kind", [&] { d.global.animation.animation_type = AnimationType::Reveal; }},
      {"fetch config",
       [&] { home.write(".config/fastfetch/config.jsonc", R"({"logo": {"padding": {"left": 3}}})"); }},
      {"language", [] { lib::ui_language_english = !lib::ui_language_english.load(); }},
      {"off", [&] { d.global.logo.mode = LogoMode::Off; }},
  };
  const test::LanguageScope language(true);
  std::optional<AnimationFrames> previous;
  AnimationBuilder::SharedFrames previous_shared;
  for (const auto& [name, change] : steps) {
    change();
    const auto fresh = generate_animation_frames(d, kAll);
    EXPECT_EQ(builder.generate_animation_frames(d, kAll), fresh) << name;
    if (const auto* frames = std::get_if<AnimationFrames>(&fresh))
      for (bool sysinfo : {false, true})
        EXPECT_EQ(builder.build_animation_files(*frames, sysinfo), build_animation_files(*frames, sysinfo)) << name;
    // Pictures other than the last ones made get files of their own.
    if (previous) EXPECT_EQ(builder.build_animation_files(*previous, true), build_animation_files(*previous, true)) << name;
    // Handed out and back shared, as the planner does.
    const auto shared = builder.shared_animation_frames(d, kAll);
    EXPECT_EQ(*shared, fresh) << name;
    if (const auto* frames = std::get_if<AnimationFrames>(&fresh))
      for (bool sysinfo : {false, true})
        EXPECT_EQ(builder.build_shared_animation_files(shared, sysinfo), build_animation_files(*frames, sysinfo)) << name;
    if (previous_shared)
      EXPECT_EQ(builder.build_shared_animation_files(previous_shared, true), build_animation_files(*previous, true))
          << name;
    if (const auto* frames = std::get_if<AnimationFrames>(&fresh)) {
      previous = *frames;
      previous_shared = shared;
    }
  }
}

// What an apply would change: nothing when the files on disk are exactly a fresh build.
TEST(AnimationGenerationState, DirtyByByteComparison) {
  test::TempHome home;
  const auto folder = home.config() / "mirevane/animation";
  DesignModel d = design::document::new_empty_design("d", "D");
  d.global.animation.animation_type = AnimationType::Fade;
  d.global.animation.play_at_start = true;
  d.global.logo.mode = LogoMode::Custom;
  d.global.logo.custom_art = {"ab"};
  d.global.fastfetch.run_at_start = true;  // the files then show the system information

  auto state = animation_generation_state(d, folder, kAll);
  EXPECT_EQ(state.notice, std::nullopt);
  EXPECT_TRUE(state.dirty) << "no files yet";
  EXPECT_FALSE(any_animation_file(folder));

  const auto files = build_animation_files(std::get<AnimationFrames>(generate_animation_frames(d, kAll)), true);
  ASSERT_TRUE(files);
  const auto names = animation_file_names(folder);
  home.write(fs::relative(names[0], home.home()), files->player);
  home.write(fs::relative(names[1], home.home()), files->manifest);
  home.write(fs::relative(names[2], home.home()), files->frames);
  EXPECT_FALSE(animation_generation_state(d, folder, kAll).dirty);

  d.global.fastfetch.run_at_start = false;  // the manifest would now say show_sysinfo=0
  EXPECT_TRUE(animation_generation_state(d, folder, kAll).dirty);
  d.global.animation.show_sysinfo = true;
  EXPECT_FALSE(animation_generation_state(d, folder, kAll).dirty);

  home.write(fs::relative(names[2], home.home()), files->frames + "\n");  // one byte longer
  EXPECT_TRUE(animation_generation_state(d, folder, kAll).dirty);
  home.write(fs::relative(names[2], home.home()), files->frames);

  d.global.animation.play_at_start = false;  // an apply would remove the files
  EXPECT_TRUE(animation_generation_state(d, folder, kAll).dirty);
  d.global.animation.play_at_start = true;
  d.global.logo.mode = LogoMode::Off;
  state = animation_generation_state(d, folder, kAll);
  EXPECT_EQ(state.notice, AnimationNotice{LogoNotAnimatable{}});
  EXPECT_TRUE(state.dirty);

  d.global.logo.mode = LogoMode::Custom;
  EXPECT_FALSE(animation_generation_state(d, folder, kAll).dirty);
  // The user's fastfetch configuration gives the padding the design leaves unset (aligned by
  // hand, without offsets): a change of that file alone changes the generation.
  d.global.logo.manual_align = true;
  EXPECT_FALSE(animation_generation_state(d, folder, kAll).dirty);
  home.write(".config/fastfetch/config.jsonc", R"({"logo": {"padding": {"left": 2}}})");
  EXPECT_TRUE(animation_generation_state(d, folder, kAll).dirty);
  home.write(".config/fastfetch/config.jsonc", R"({"logo": {"padding": {"right": 2}}})");
  EXPECT_FALSE(animation_generation_state(d, folder, kAll).dirty) << "the right padding is not used";
  fs::remove(home.config() / "fastfetch/config.jsonc");
  EXPECT_FALSE(animation_generation_state(d, folder, kAll).dirty);
  d.global.logo.manual_align = false;
  d.global.logo.mode = LogoMode::Off;

  fs::remove(names[0]);
  fs::remove(names[1]);
  EXPECT_TRUE(any_animation_file(folder));
  fs::remove(names[2]);
  EXPECT_FALSE(animation_generation_state(d, folder, kAll).dirty) << "nothing to remove";
}

}  // namespace
}  // namespace zarnwick::animation
