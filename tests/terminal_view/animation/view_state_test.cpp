// The animation part of the live/draft view: the draft's settings and the animation folder.
#include "terminal_view/animation/view_state.hpp"

#include <gtest/gtest.h>

#include "design/logo/logo.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::terminal_view::animation {
namespace {

namespace fs = std::filesystem;
using design::document::DesignModel;
using design::logo::AnimationTransition;
using design::logo::AnimationType;

// Sets only the kind and the start flag; speed, repetitions and transition keep what a new design
// has, which the JSON test below relies on.
DesignModel draft_with(AnimationType type, bool play_at_start) {
  DesignModel d = design::document::new_empty_design("draft", "Entwurf");
  d.global.animation.animation_type = type;
  d.global.animation.play_at_start = play_at_start;
  // A logo of its own, so the frames never depend on a fastfetch on this machine.
  d.global.logo.mode = design::logo::LogoMode::Custom;
  // With the escapes resolved these are two rows of four characters.
  d.global.logo.custom_art = {"/\\/\\", "\\/\\/"};
  d.global.logo.manual_align = true;
  return d;
}

// The cases separate two answers. live_on says that play.sh, manifest or frames.ansi is in the
// folder, and any one of them is enough. dirty says that an apply would change the folder: it
// would write files for Pulse at start, and remove a leftover play.sh for kind none.
TEST(AnimationViewState, FolderAndDraftCases) {
  struct Case {
    std::string name;
    std::optional<DesignModel> draft;
    std::vector<std::string> files;  // present in the animation folder
    bool live_on;
    bool dirty;
    std::string kind;
    // The default lets a case leave the notice out, which then means that none is expected.
    std::optional<std::string> notice = std::nullopt;
  };
  const Case cases[] = {
      {"no draft, empty folder", std::nullopt, {}, false, false, "none"},
      {"no draft, a manifest left over", std::nullopt, {"manifest"}, true, true, "none"},
      {"no draft, only frames", std::nullopt, {"frames.ansi"}, true, true, "none"},
      {"kind none, nothing on disk", draft_with(AnimationType::None, true), {}, false, false, "none"},
      {"kind none, files an apply would remove", draft_with(AnimationType::None, true), {"play.sh"}, true, true, "none"},
      {"play at start off, files on disk", draft_with(AnimationType::Waves, false), {"play.sh", "manifest", "frames.ansi"},
       true, true, "waves"},
      {"an animation, nothing on disk, an apply would write it", draft_with(AnimationType::Pulse, true), {}, false, true,
       "pulse"},
      // Files that are not what an apply would write.
      {"an animation playing at start, other files on disk", draft_with(AnimationType::Reveal, true),
       {"play.sh", "manifest", "frames.ansi"}, true, true, "reveal"},
      {"own frames are \"custom\"; none given", draft_with(AnimationType::CustomFrames, false), {}, false, false, "custom",
       "logo_not_animatable"},
      {"other files do not count", std::nullopt, {"play.sh.tmp", "notes"}, false, false, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new home for each case, so files written for one do not count as live in the next.
    test::TempHome home;
    const fs::path folder = home.home() / "animation";
    fs::create_directories(folder);
    // The content "x" is enough for live_on, which goes by file names, and it differs from real
    // frames, so the Reveal case stays dirty although all three files exist.
    for (const auto& f : c.files) home.write("animation/" + f, "x");
    const V2AnimationState s = animation_view_state(c.draft, folder);
    EXPECT_EQ(s.live_on, c.live_on);
    EXPECT_EQ(s.dirty, c.dirty);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.notice, c.notice);
    // Without a draft the right side stops at false and the empty optional is not dereferenced.
    EXPECT_EQ(s.play_at_start, c.draft && c.draft->global.animation.play_at_start);
  }
}

// A folder that does not exist gives the same state as a default-constructed one, not an error.
TEST(AnimationViewState, MissingFolderIsNoAnimation) {
  test::TempHome home;
  const V2AnimationState s = animation_view_state(std::nullopt, home.root() / "nowhere");
  EXPECT_EQ(s, V2AnimationState{});
}

TEST(AnimationViewState, ReportsTheDraftSettingsAndItsJsonForm) {
  test::TempHome home;
  DesignModel d = draft_with(AnimationType::Typewriter, true);
  // 2.5 has an exact float value, so it is written as 2.5 without stray digits.
  d.global.animation.speed = 2.5f;
  d.global.animation.repetitions = 3;
  d.global.animation.transition = AnimationTransition::Hold;
  d.global.animation.show_sysinfo = true;
  // Comes out as sysinfo_runs_at_start, which is separate from show_sysinfo, a setting of the
  // animation itself.
  d.global.fastfetch.run_at_start = true;
  // The root holds none of the animation files, so live_on is false, and playing at start makes
  // the state dirty.
  const auto s = animation_view_state(d, home.root());
  EXPECT_EQ(platform::json::write_compact(to_json(s)),
            R"({"kind":"typewriter","speed":2.5,"repetitions":3,"transition":"hold","show_sysinfo":true,)"
            R"("play_at_start":true,"sysinfo_runs_at_start":true,"live_on":false,"dirty":true,"notice":null})");

  // Unset speed and repetitions read as 1; without a draft everything is off.
  EXPECT_EQ(platform::json::write_compact(to_json(animation_view_state(draft_with(AnimationType::Slide, false), home.root()))),
            R"({"kind":"slide","speed":1.0,"repetitions":1,"transition":"direct","show_sysinfo":false,)"
            R"("play_at_start":false,"sysinfo_runs_at_start":false,"live_on":false,"dirty":false,"notice":null})");
}

// Without a folder argument the function finds the folder itself, so the TempHome must exist
// before the first call.
TEST(AnimationViewState, LooksInTheUsersAnimationFolder) {
  test::TempHome home;
  EXPECT_FALSE(animation_view_state(std::nullopt).live_on);
  home.write(".config/mirevane/animation/play.sh", "#!/bin/sh\n");
  const auto s = animation_view_state(std::nullopt);
  EXPECT_TRUE(s.live_on);
  EXPECT_TRUE(s.dirty);
}

}  // namespace
}  // namespace zarnwick::terminal_view::animation
