/*
 * Names the three files of the animation folder, tests a capability list for a supported entry,
 * and hands out a builder that makes no pictures. Whatever the design, that builder answers a
 * request for frames with a notice naming "animation.startup", and a request for file texts with
 * NothingToAnimate. It holds no state, and each call returns the same static instance.
 */
#include "animation/animation.hpp"

#include <algorithm>

namespace zarnwick::animation {

std::array<std::filesystem::path, 3> animation_file_names(const std::filesystem::path& folder) {
  return {folder / "play.sh", folder / "manifest", folder / "frames.ansi"};
}

bool has_capability(const std::vector<FeatureSupport>& capabilities, std::string_view id) {
  return std::ranges::any_of(capabilities, [&](const FeatureSupport& f) {
    return f.id == id && std::holds_alternative<adapters::capabilities::Supported>(f.state);
  });
}

namespace {

class ProgramAnimationBuilder final : public AnimationBuilder {
 public:
  std::variant<AnimationFrames, AnimationNotice> generate_animation_frames(
      const DesignModel&, const std::vector<FeatureSupport>&) const override {
    return AnimationNotice{CapabilityMissing{"animation.startup"}};
  }
  std::expected<AnimationFiles, AnimationError> build_animation_files(const AnimationFrames&, bool) const override {
    return std::unexpected(AnimationError{NothingToAnimate{}});
  }
};

}  // namespace

const AnimationBuilder& program_animation_builder() {
  static const ProgramAnimationBuilder builder;
  return builder;
}

}  // namespace zarnwick::animation
