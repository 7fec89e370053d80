// The animation folder's file names, the capability test and the program's binding.
#include "animation/animation.hpp"

#include <gtest/gtest.h>

namespace zarnwick::animation {
namespace {
using adapters::capabilities::FeatureSupport;
using adapters::capabilities::Partial;
using adapters::capabilities::Supported;

TEST(AnimationFiles, NamesInPlayerManifestFramesOrder) {
  const auto names = animation_file_names("/c/mirevane/animation");
  EXPECT_EQ(names[0], "/c/mirevane/animation/play.sh");
  EXPECT_EQ(names[1], "/c/mirevane/animation/manifest");
  EXPECT_EQ(names[2], "/c/mirevane/animation/frames.ansi");
}

TEST(HasCapability, OnlySupportedWithTheExactIdCounts) {
  const std::vector<FeatureSupport> caps = {{Partial{"maybe"}, "animation.startup", "", 0},
                                            {Supported{}, "Logo.ascii_generator", "", 0},
                                            {Supported{}, "animation.startup", "", 0}};
  EXPECT_TRUE(has_capability(caps, "animation.startup"));  // the search goes past the partial entry
  EXPECT_FALSE(has_capability(caps, "logo.ascii_generator"));
  EXPECT_FALSE(has_capability({}, "animation.startup"));
}

TEST(ProgramAnimationBuilder, ReportsTheMissingStartupCapability) {
  const auto frames = program_animation_builder().generate_animation_frames(
      design::document::new_empty_design("d", "D"), {{Supported{}, "animation.startup", "", 0}});
  ASSERT_TRUE(std::holds_alternative<AnimationNotice>(frames));
  EXPECT_EQ(std::get<AnimationNotice>(frames), AnimationNotice{CapabilityMissing{"animation.startup"}});
}

}  // namespace
}  // namespace zarnwick::animation
