// The animation's pictures: every refusal and every kind, the built-in logo through the
// fastfetch stand-in, and the error and notice forms.
#include "animation/animation.hpp"

#include <gtest/gtest.h>

#include <set>

#include "animation_support.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::animation {
namespace {
using adapters::capabilities::Partial;

// Checks how a design becomes the pictures of a startup animation, or a notice saying why not.
// design_with builds a small valid design with custom art, run hands it with a capability list to
// generate_animation_frames, and frames_of unwraps the pictures and reports a notice as a failure.
// The tests rely on one layout: picture 0 is the rest picture and the loop pictures follow from
// index 1. Some tests need a temporary home, because padding can come from the user's fastfetch
// configuration and the built-in logo from the fastfetch program found on PATH.
DesignModel design_with(AnimationType kind, std::vector<std::string> art) {
  DesignModel d = design::document::new_empty_design("d", "D");
  d.global.animation.animation_type = kind;
  d.global.logo.mode = LogoMode::Custom;
  d.global.logo.custom_art = std::move(art);
  d.global.logo.manual_align = true;  // no centring against the information lines
  return d;
}

std::vector<std::string> block(std::size_t width, std::size_t height, char c = '#') {
  return std::vector<std::string>(height, std::string(width, c));
}

// The full capability list is the default, so a test names capabilities just where they are the
// point.
std::variant<AnimationFrames, AnimationNotice> run(const DesignModel& d,
                                                   const std::vector<FeatureSupport>& caps = kAll) {
  return generate_animation_frames(d, caps);
}

// A notice is recorded with its text, so a failing test shows why the pictures were refused.
AnimationFrames frames_of(const DesignModel& d) {
  auto r = run(d);
  if (auto* n = std::get_if<AnimationNotice>(&r)) {
    ADD_FAILURE() << "notice " << notice_view_text(*n);
    return {};
  }
  return std::get<AnimationFrames>(r);
}

// Joins the spans, so that a comparison does not depend on where colours split the line.
std::string plain(const FrameLine& line) {
  std::string out;
  for (const auto& s : line) out += s.text;
  return out;
}

TEST(AnimationFiles, NamesInPlayerManifestFramesOrder) {
  // Callers pick the names by index, so the order player, manifest, frames is part of the
  // contract.
  const auto names = animation_file_names("/c/mirevane/animation");
  EXPECT_EQ(names[0], "/c/mirevane/animation/play.sh");
  EXPECT_EQ(names[1], "/c/mirevane/animation/manifest");
  EXPECT_EQ(names[2], "/c/mirevane/animation/frames.ansi");
}

TEST(HasCapability, OnlySupportedWithTheExactIdCounts) {
  // The second entry differs from the wanted id just in its capital L, which shows that the
  // comparison respects case.
  const std::vector<FeatureSupport> caps = {{Partial{"maybe"}, "animation.startup", "", 0},
                                            {Supported{}, "Logo.ascii_generator", "", 0},
                                            {Supported{}, "animation.startup", "", 0}};
  EXPECT_TRUE(has_capability(caps, "animation.startup"));  // the search goes past the partial entry
  EXPECT_FALSE(has_capability(caps, "logo.ascii_generator"));
  EXPECT_FALSE(has_capability({}, "animation.startup"));
}

TEST(GenerateAnimationFrames, NoticesAndRefusals) {
  test::LanguageScope english(true);
  // Each case takes a valid waves design, lets edit break it and compares the complete notice,
  // numbers included. The field what names the case in a failure message.
  struct Case {
    const char* what;
    std::function<void(DesignModel&)> edit;
    std::vector<FeatureSupport> caps;
    AnimationNotice expected;
  };
  // A partial capability counts as missing, although the entry with the right id is there.
  const std::vector<FeatureSupport> partial = {{Partial{"x"}, "animation.startup", "", 0},
                                               {Supported{}, "logo.ascii_generator", "", 0}};
  // Startup is supported here, so the check gets as far as the second capability, which a
  // generated logo needs as well.
  const std::vector<FeatureSupport> no_generator = {{Supported{}, "animation.startup", "", 0}};
  auto set = [](auto f) { return std::function<void(DesignModel&)>(f); };
  const std::vector<Case> cases = {
      {"kind none", set([](DesignModel& d) { d.global.animation.animation_type = AnimationType::None; }), kAll,
       AnimationDisabled{}},
      {"animate_logo off", set([](DesignModel& d) { d.global.animation.animate_logo = false; }), kAll,
       AnimationDisabled{}},
      {"startup only partial", set([](DesignModel&) {}), partial, CapabilityMissing{"animation.startup"}},
      {"generated without the generator",
       set([](DesignModel& d) {
         // Custom art passes without the generator capability; this mode is what makes it
         // necessary.
         d.global.logo.mode = LogoMode::Generated;
         d.global.logo.text = "Hi";
       }),
       no_generator, CapabilityMissing{"logo.ascii_generator"}},
      {"logo off", set([](DesignModel& d) { d.global.logo.mode = LogoMode::Off; }), kAll, LogoNotAnimatable{}},
      {"blank logo", set([](DesignModel& d) { d.global.logo.custom_art = {"   ", "\t", ""}; }), kAll,
       LogoNotAnimatable{}},
      {"no art: the layout keeps fastfetch's logo", set([](DesignModel& d) { d.global.logo.custom_art.clear(); }),
       kAll, LogoNotAnimatable{}},
      {"speed 0.05", set([](DesignModel& d) { d.global.animation.speed = 0.05f; }), kAll,
       AnimationInvalid{InvalidParameters{"speed must be between 0.1 and 10.0"}}},
      {"speed NaN", set([](DesignModel& d) { d.global.animation.speed = std::nanf(""); }), kAll,
       AnimationInvalid{InvalidParameters{"speed must be between 0.1 and 10.0"}}},
      {"repetitions 0", set([](DesignModel& d) { d.global.animation.repetitions = 0; }), kAll,
       AnimationInvalid{InvalidParameters{"repetitions must be between 1 and 20"}}},
      {"repetitions 21", set([](DesignModel& d) { d.global.animation.repetitions = 21; }), kAll,
       AnimationInvalid{InvalidParameters{"repetitions must be between 1 and 20"}}},
      {"95 columns with left padding 6",
       set([](DesignModel& d) {
         // The left padding counts towards the width: 95 + 6 = 101 columns. Art of exactly 100
         // columns gets past the size check, as a case further down shows.
         d.global.logo.custom_art = block(95, 3);
         d.global.logo.padding = design::sysinfo::LogoPadding{6, 0, 0};
       }),
       kAll, AnimationInvalid{TooLarge{101, 3}}},
      {"61 lines with top padding", set([](DesignModel& d) {
         d.global.logo.custom_art = block(4, 58);
         // The values are left, right and top. The top padding gives 58 + 3 = 61 lines, while the
         // 9 on the right does not count, so the reported width stays 4.
         d.global.logo.padding = design::sysinfo::LogoPadding{0, 9, 3};
       }),
       kAll, AnimationInvalid{TooLarge{4, 61}}},
      {"waves 0.5 x 5 with hold", set([](DesignModel& d) {
         // Speed 0.5 doubles the 60 ms per picture to 120. The 16 loop pictures of the wave,
         // played 5 times, take 16 × 120 × 5 = 9600 ms, and the hold adds 500 ms once, not per
         // repetition: 10100.
         d.global.animation.speed = 0.5f;
         d.global.animation.repetitions = 5;
         d.global.animation.transition = AnimationTransition::Hold;
       }),
       kAll, AnimationInvalid{TooLong{10100}}},
      {"custom frames: none", set([](DesignModel& d) { d.global.animation.animation_type = AnimationType::CustomFrames; }),
       kAll, LogoNotAnimatable{}},
      {"custom frames: 161", set([](DesignModel& d) {
         d.global.animation.animation_type = AnimationType::CustomFrames;
         // The reported number covers the custom frames alone; the rest picture made from the art
         // is not added to it.
         d.global.animation.custom_frames.assign(161, {"x"});
       }),
       kAll, AnimationInvalid{TooManyFrames{161}}},
      {"custom frames: 101 columns", set([](DesignModel& d) {
         d.global.animation.animation_type = AnimationType::CustomFrames;
         // Colour codes take no room: just the 101 visible characters between them are measured.
         d.global.animation.custom_frames = {{"\x1b[31m" + std::string(101, 'x') + "\x1b[0m"}};
       }),
       kAll, AnimationInvalid{TooLarge{101, 3}}},  // the art counts towards the height
      {"custom frames: art wider than the frames", set([](DesignModel& d) {
         d.global.animation.animation_type = AnimationType::CustomFrames;
         d.global.animation.custom_frames = {{"x"}};
         // The art is 100 columns wide, which is still allowed, so the size check passes and the
         // duration is what fails: one frame × 1000 ms × 20 = 20000.
         d.global.logo.custom_art = {std::string(100, 'a'), "b"};
         d.global.animation.frame_delay_ms = 1000;
         d.global.animation.repetitions = 20;
       }),
       kAll, AnimationInvalid{TooLong{20000}}},
      {"custom frames: only empty lines", set([](DesignModel& d) {
         d.global.animation.animation_type = AnimationType::CustomFrames;
         d.global.animation.custom_frames = {{"", "\x1b[31m\x1b[0m"}};
         // A switched-off logo is no obstacle for custom frames. The refusal comes from the
         // frames, where nothing visible is left once the colour codes are taken away.
         d.global.logo.mode = LogoMode::Off;
       }),
       kAll, LogoNotAnimatable{}},
  };
  for (const auto& c : cases) {
    // The design is built anew for each case, so no edit reaches the next one.
    DesignModel d = design_with(AnimationType::Waves, {"/\\/\\", "\\/\\/", "/\\/\\"});
    c.edit(d);
    auto r = run(d, c.caps);
    // ASSERT and not EXPECT, because std::get below would throw if pictures came back.
    ASSERT_TRUE(std::holds_alternative<AnimationNotice>(r)) << c.what;
    const auto& got = std::get<AnimationNotice>(r);
    EXPECT_EQ(got, c.expected) << c.what << ": " << notice_view_text(got) << " "
                               << (std::holds_alternative<AnimationInvalid>(got)
                                       ? debug_form(std::get<AnimationInvalid>(got).error)
                                       : std::string());
  }
  // From here on the same refusals must come in German, with a decimal comma in the numbers.
  test::LanguageScope german(false);
  DesignModel d = design_with(AnimationType::Fade, {"x"});
  d.global.animation.speed = 11.0f;
  EXPECT_EQ(std::get<AnimationNotice>(run(d)),
            AnimationNotice{AnimationInvalid{InvalidParameters{"die Geschwindigkeit muss zwischen 0,1 und 10,0 liegen"}}});
  // The speed goes back to unset; with two bad values the message would depend on which one is
  // checked first.
  d.global.animation.speed.reset();
  d.global.animation.repetitions = 21;
  EXPECT_EQ(std::get<AnimationNotice>(run(d)),
            AnimationNotice{AnimationInvalid{InvalidParameters{"die Wiederholungen müssen zwischen 1 und 20 liegen"}}});
}

TEST(GenerateAnimationFrames, KindsGiveTheirPictures) {
  // The field loops counts the pictures without the rest picture, so the result holds loops + 1.
  struct Case {
    AnimationType kind;
    std::vector<std::string> art;
    std::size_t loops;
  };
  // Split into two lines of 60 below. With steps of 2 the typewriter shows 2, 4, … 118 characters,
  // which makes 59 pictures; the full 120 would be the rest picture again. The short "ab" goes in
  // steps of 1 and has a single picture, with one character.
  std::string typed(120, 'x');
  const std::vector<Case> cases = {
      {AnimationType::Waves, {"a", "b", "c", "d"}, 16},
      {AnimationType::Waves, {"one line"}, 15},  // the picture at full colour equals the rest picture
      {AnimationType::Reveal, {"#"}, 1},          // s = 2
      {AnimationType::Reveal, {std::string(30, '#')}, 23},
      {AnimationType::Slide, {std::string(40, '#')}, 14},  // the last offsets round to 1 and 0
      {AnimationType::Fade, {"ab", "cd"}, 9},
      {AnimationType::Typewriter, {typed.substr(0, 60), typed.substr(60)}, 59},
      {AnimationType::Typewriter, {"ab"}, 1},
      {AnimationType::Pulse, {"ab"}, 11},
  };
  for (const auto& c : cases) {
    DesignModel d = design_with(c.kind, c.art);
    // The override gives the rest picture a colour of its own, so a picture at full strength can
    // be equal to it and drop out. Without a colour setting the rest picture has none, as the fade
    // below shows.
    d.global.logo.color_override = ColorRgb{200, 100, 50};
    const auto f = frames_of(d);
    EXPECT_EQ(f.frames.size(), c.loops + 1) << static_cast<int>(c.kind) << " " << c.art.front();
    for (std::size_t k = 1; k < f.frames.size(); ++k) {
      // A loop picture equal to the rest picture would look like a pause in the animation, so none
      // may remain.
      EXPECT_NE(f.frames[k], f.frames[0]);
      // Removing the picture equal to the rest picture comes after the reduction of neighbours, so
      // the two pictures around the one-line wave's peak end up side by side.
      if (c.art.size() > 1 || c.kind != AnimationType::Waves)
        EXPECT_NE(f.frames[k], f.frames[k - 1]) << static_cast<int>(c.kind) << " picture " << k;
    }
  }

  // Reveal on one column: the loop picture shows no column.
  auto reveal = frames_of(design_with(AnimationType::Reveal, {"#"}));
  EXPECT_EQ(plain(reveal.frames[1].lines[0]), " ");

  // Fade changes colours only; the text stays the rest picture's.
  DesignModel fade = design_with(AnimationType::Fade, {"ab", "cd"});
  // The fade mixes from the background to the foreground. With black as the background, a
  // picture's colour is simply the foreground times f: 0.1 gives 10, 20, 25 and 0.9 gives 90, 180,
  // 225.
  fade.global.palette.roles[design::model::PaletteRole::Background] = ColorRgb{0, 0, 0};
  fade.global.palette.roles[design::model::PaletteRole::Foreground] = ColorRgb{100, 200, 250};
  auto faded = frames_of(fade);
  EXPECT_EQ(faded.frames[0].lines[0][0].color, std::nullopt);  // the rest picture keeps the terminal's colour
  EXPECT_EQ(faded.frames[1].lines[0][0], (FrameSpan{"ab", ColorRgb{10, 20, 25}}));  // f = 0.1
  EXPECT_EQ(faded.frames[9].lines[1][0], (FrameSpan{"cd", ColorRgb{90, 180, 225}}));

  // Typewriter 120 characters: steps of 2, the first picture shows two.
  auto tw = frames_of(design_with(AnimationType::Typewriter, {typed.substr(0, 60), typed.substr(60)}));
  EXPECT_EQ(plain(tw.frames[1].lines[0]), "xx" + std::string(58, ' '));
  // The last picture shows 118 characters: the first line is full with 60, the second has 58 and
  // two blanks, so the width stays at 60.
  EXPECT_EQ(plain(tw.frames[59].lines[1]), std::string(58, 'x') + "  ");

  // Slide: the logo comes in from the left edge; a later picture shows more of the line start.
  auto slide = frames_of(design_with(AnimationType::Slide, {"abcdefghij"}));
  // Offset 7 cuts the first seven characters off, and the three that remain are filled up with
  // seven blanks to the full width of 10.
  EXPECT_EQ(plain(slide.frames[1].lines[0]), "hij       ");  // o = round(0.9³ × 10) = 7
}

TEST(GenerateAnimationFrames, TimingPaddingAndLayout) {
  struct Case {
    std::optional<float> speed;
    std::uint32_t frame_ms;
  };
  // The time per picture is 60 ms divided by the speed, rounded and at least 15 ms. Speed 10 would
  // give 6 and is raised to 15, 0.7 gives 85.7 and so 86, and no speed counts as 1.
  for (const auto& c : std::vector<Case>{{10.0f, 15}, {0.1f, 600}, {std::nullopt, 60}, {1.5f, 40}, {0.7f, 86}}) {
    DesignModel d = design_with(AnimationType::Fade, {"ab"});
    d.global.animation.speed = c.speed;
    EXPECT_EQ(frames_of(d).frame_ms, c.frame_ms) << c.speed.value_or(-1);
  }
  DesignModel d = design_with(AnimationType::Fade, {"ab", "c"});
  // Left 2 and top 1 enlarge the 2 × 2 art to 4 columns and 3 lines.
  d.global.logo.padding = design::sysinfo::LogoPadding{2, 7, 1};
  d.global.animation.transition = AnimationTransition::Hold;
  d.global.animation.repetitions = 3;
  const auto f = frames_of(d);
  EXPECT_EQ(f.width, 4u);  // right padding is ignored
  EXPECT_EQ(f.height, 3u);
  EXPECT_EQ(f.hold_ms, 500u);
  EXPECT_EQ(f.repetitions, 3u);
  ASSERT_EQ(f.frames[0].lines.size(), 3u);
  // The line from the top padding is as wide as the picture and has no colour.
  EXPECT_EQ(f.frames[0].lines[0], (FrameLine{{"    ", std::nullopt}}));
  // The left padding is a span of its own. The short line "c" is filled up to the art's width
  // inside its text span.
  EXPECT_EQ(f.frames[0].lines[2], (FrameLine{{"  ", std::nullopt}, {"c ", std::nullopt}}));
}

TEST(GenerateAnimationFrames, PaddingFallsBackToTheUsersFastfetchConfiguration) {
  test::TempHome home;
  struct Case {
    const char* name;
    std::optional<std::string> config;
    std::optional<design::sysinfo::LogoPadding> own;
    std::uint32_t width, height;
  };
  // The layout's own padding comes first, then the file, then none. Own padding replaces the
  // file's completely: with {1, 0, 0} the top 2 from the file is gone and the height is 1. The
  // second case also has trailing commas, which the reader must accept. Its size is 3 + 2 columns
  // and 2 + 1 lines, without the right padding.
  const Case cases[] = {
      {"no configuration: none", std::nullopt, std::nullopt, 2, 1},
      {"the configuration's left and top", R"({"logo": {"source": "debian", "padding": {"left": 3, "right": 9, "top": 2},},})",
       std::nullopt, 5, 3},
      {"the layout's own padding wins", R"({"logo": {"padding": {"left": 3, "top": 2}}})",
       design::sysinfo::LogoPadding{1, 0, 0}, 3, 1},
      {"a configuration without padding", R"({"logo": "debian"})", std::nullopt, 2, 1},
      {"a broken configuration only loses the padding", R"({"logo": {"padding": {"left": 3)", std::nullopt, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one home, so the file of the previous case has to go first. Removing a
    // missing file is no error here.
    std::filesystem::remove(home.config() / "fastfetch/config.jsonc");
    if (c.config) home.write(".config/fastfetch/config.jsonc", *c.config);
    DesignModel d = design_with(AnimationType::Fade, {"ab"});
    if (c.own) {
      // The layout is optional and must exist before its padding can be set. This is another field
      // than the logo.padding used in the tests above.
      d.global.fastfetch.layout.emplace();
      d.global.fastfetch.layout->logo_padding = c.own;
    }
    const auto f = frames_of(d);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
  }
  // An unreadable file counts like a missing one.
  std::filesystem::remove(home.config() / "fastfetch/config.jsonc");
  // A directory under the file's name exists but cannot be read as a file, and this works whatever
  // rights the test runs with.
  std::filesystem::create_directories(home.config() / "fastfetch/config.jsonc");
  EXPECT_EQ(frames_of(design_with(AnimationType::Fade, {"ab"})).width, 2u);
}

TEST(GenerateAnimationFrames, GradientHasAtMostNineSteps) {
  DesignModel d = design_with(AnimationType::Fade, std::vector<std::string>(20, "#"));
  d.global.logo.color_override = ColorRgb{0, 0, 0};
  // Nine steps have eight intervals, and these end values divide evenly by 8: each step adds 30,
  // 20 and 10, so no two steps become equal by rounding.
  d.global.logo.gradient_to = ColorRgb{240, 160, 80};
  const auto f = frames_of(d);
  std::set<std::tuple<int, int, int>> steps;
  for (const auto& line : f.frames[0].lines) steps.insert({line[0].color->r, line[0].color->g, line[0].color->b});
  EXPECT_EQ(steps.size(), 9u);
  for (int i : {0, 1, 2}) EXPECT_EQ(f.frames[0].lines[i][0].color, (ColorRgb{0, 0, 0})) << i;
  EXPECT_NE(f.frames[0].lines[3][0].color, (ColorRgb{0, 0, 0}));
  for (int i : {18, 19}) EXPECT_EQ(f.frames[0].lines[i][0].color, (ColorRgb{240, 160, 80})) << i;
  EXPECT_NE(f.frames[0].lines[17][0].color, (ColorRgb{240, 160, 80}));
}

TEST(GenerateAnimationFrames, CustomFrames) {
  DesignModel d = design_with(AnimationType::CustomFrames, {"AB", "C"});
  // Just the first line has its own colour, so the second one shows the fallback to
  // color_override.
  d.global.logo.line_colors = {ColorRgb{1, 2, 3}};
  d.global.logo.color_override = ColorRgb{9, 9, 9};
  d.global.animation.custom_frames = {{"\x1b[31mx\x1b[38;2;5;6;7my\x1b[0m"}, {"z", "\x1b[91mw"}, {"z", "\x1b[91mw"}};
  // For custom frames, a delay or repetition count out of range is moved to the nearest limit: 5
  // ms become 15 and 50 repetitions become 20. The drawn kinds refuse such a repetition count
  // instead.
  d.global.animation.frame_delay_ms = 5;
  d.global.animation.repetitions = 50;
  auto f = frames_of(d);
  EXPECT_EQ(f.frame_ms, 15u);
  EXPECT_EQ(f.repetitions, 20u);
  EXPECT_EQ(f.width, 2u);
  EXPECT_EQ(f.height, 2u);
  // The rest picture from the art plus three custom frames. The last two are identical and must
  // both stay, unlike equal neighbours in a drawn animation.
  ASSERT_EQ(f.frames.size(), 4u);  // duplicates stay
  // The rest picture is the art: its own colours, then the override.
  EXPECT_EQ(f.frames[0].lines[0], (FrameLine{{"AB", ColorRgb{1, 2, 3}}}));
  EXPECT_EQ(f.frames[0].lines[1], (FrameLine{{"C", ColorRgb{9, 9, 9}}, {" ", std::nullopt}}));
  // The colour changes inside the line split it into two spans, and the codes themselves are gone
  // from the text.
  EXPECT_EQ(f.frames[1].lines[0].size(), 2u);
  EXPECT_EQ(f.frames[1].lines[0][1], (FrameSpan{"y", ColorRgb{5, 6, 7}}));
  // The first custom frame has one line, so it is filled up with a blank line to the common height
  // of 2.
  EXPECT_EQ(f.frames[1].lines[1], (FrameLine{{"  ", std::nullopt}}));
  // The missing column is added as a span of its own and does not take on the colour of the text
  // before it.
  EXPECT_EQ(f.frames[2].lines[0], (FrameLine{{"z", std::nullopt}, {" ", std::nullopt}}));
  // The bright red of code 91 must give some colour; its exact value is left open here.
  EXPECT_TRUE(f.frames[2].lines[1][0].color.has_value());

  // The upper limit for the delay is 1000 ms, and 0 repetitions are raised to 1.
  d.global.animation.frame_delay_ms = 2000;
  d.global.animation.repetitions = 0;
  d.global.logo.mode = LogoMode::Off;  // the first custom frame is the rest picture
  f = frames_of(d);
  EXPECT_EQ(f.frame_ms, 1000u);
  EXPECT_EQ(f.repetitions, 1u);
  // The rest picture and the first loop picture are equal here and both stay; for a drawn kind the
  // loop picture would be removed.
  EXPECT_EQ(f.frames[0], f.frames[1]);
  // Without a delay the speed decides, as for the drawn kinds: 60 / 2 = 30 ms.
  d.global.animation.frame_delay_ms.reset();
  d.global.animation.speed = 2.0f;
  EXPECT_EQ(frames_of(d).frame_ms, 30u);
  d.global.animation.speed = std::nanf("");
  EXPECT_EQ(frames_of(d).frame_ms, 15u);  // not finite: no conversion of NaN, raised to the floor
}

TEST(GenerateAnimationFrames, BuiltInLogoComesFromFastfetch) {
  test::TempHome home;
  DesignModel d = design::document::new_empty_design("d", "D");
  d.global.animation.animation_type = AnimationType::Fade;
  d.global.logo.mode = LogoMode::Distro;
  d.global.logo.distro = "debian";
  d.global.logo.manual_align = true;
  // The accent colour of the palette is what colours the built-in logo when the design sets no
  // other.
  d.global.palette.roles[design::model::PaletteRole::Accent] = ColorRgb{1, 2, 3};
  const auto f = frames_of(d);
  ASSERT_EQ(f.height, 8u);
  EXPECT_EQ(f.width, 13u);
  // The last line, with 13 characters, is the widest; this one is filled up with blanks to the
  // same width inside its coloured span.
  EXPECT_EQ(f.frames[0].lines[0], (FrameLine{{"   _____     ", ColorRgb{1, 2, 3}}}));
  EXPECT_EQ(f.frames[0].lines[7], (FrameLine{{"  debian test", ColorRgb{1, 2, 3}}}));

  // Without fastfetch on PATH the logo cannot be animated.
  home.set_env("PATH", (home.root() / "empty-bin").string());
  EXPECT_EQ(std::get<AnimationNotice>(run(d)), AnimationNotice{LogoNotAnimatable{}});
}

TEST(AnimationRecords, DebugAndJsonForms) {
  // An error without data is a bare name in both forms. One with named fields becomes an object
  // under its name, and InvalidParameters carries its text directly. Quotes inside the text must
  // be escaped in the debug form as well as in JSON.
  struct Case {
    AnimationError error;
    std::string debug;
    std::string json;
  };
  for (const auto& c : std::vector<Case>{
           {NothingToAnimate{}, "NothingToAnimate", R"("NothingToAnimate")"},
           {TooLong{10100}, "TooLong { ms: 10100 }", R"({"TooLong":{"ms":10100}})"},
           {TooLarge{101, 3}, "TooLarge { width: 101, height: 3 }", R"({"TooLarge":{"width":101,"height":3}})"},
           {TooManyFrames{161}, "TooManyFrames { frames: 161 }", R"({"TooManyFrames":{"frames":161}})"},
           {InvalidParameters{"say \"x\""}, R"(InvalidParameters("say \"x\""))", R"({"InvalidParameters":"say \"x\""})"},
       }) {
    EXPECT_EQ(debug_form(c.error), c.debug);
    EXPECT_EQ(platform::json::write_compact(to_json(c.error)), c.json);
  }
  // A notice is an object with kind, and detail appears just where there is something to tell. For
  // an invalid design the detail is the complete JSON form of the error.
  EXPECT_EQ(platform::json::write_compact(to_json(AnimationNotice{AnimationDisabled{}})), R"({"kind":"disabled"})");
  EXPECT_EQ(platform::json::write_compact(to_json(AnimationNotice{CapabilityMissing{"animation.startup"}})),
            R"({"kind":"capability_missing","detail":"animation.startup"})");
  EXPECT_EQ(platform::json::write_compact(to_json(AnimationNotice{AnimationInvalid{TooLong{9000}}})),
            R"({"kind":"invalid","detail":{"TooLong":{"ms":9000}}})");
  // The short text adds the capability's id after a colon, while an invalid design gives the kind
  // alone, without the error.
  EXPECT_EQ(notice_view_text(CapabilityMissing{"logo.ascii_generator"}), "capability_missing:logo.ascii_generator");
  EXPECT_EQ(notice_view_text(AnimationInvalid{NothingToAnimate{}}), "invalid");
  // A span without a colour keeps the key with null, so readers find the same keys in both spans.
  EXPECT_EQ(platform::json::write_compact(to_json(AnimationFrame{{{{"a", ColorRgb{1, 2, 3}}, {"b", std::nullopt}}}})),
            R"({"lines":[[{"text":"a","color":{"r":1,"g":2,"b":3}},{"text":"b","color":null}]]})");
  // The product 160 × 4294967295 × 20 does not fit into 32 bits. The time must stop at the largest
  // value, because a wrapped result could look short enough to pass the duration check.
  EXPECT_EQ(playing_time_ms(160, 4294967295u, 20, 500), 4294967295u);
}

}  // namespace
}  // namespace zarnwick::animation
