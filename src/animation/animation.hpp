#pragma once
// The start-up animation as the apply planner sees it: the three files of the animation folder,
// the capability test, and one interface through which frames are generated and turned into
// file texts. The program's binding lives here; tests hand the planner their own.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "adapters/capabilities/capabilities.hpp"
#include "design/document/document.hpp"

namespace zarnwick::animation {

using adapters::capabilities::FeatureSupport;
using design::document::DesignModel;

// folder/"play.sh", folder/"manifest", folder/"frames.ansi", in this order.
std::array<std::filesystem::path, 3> animation_file_names(const std::filesystem::path& folder);

// True when some entry has exactly this id and is supported; other states do not count.
bool has_capability(const std::vector<FeatureSupport>& capabilities, std::string_view id);

// Why the frame builders refuse.
struct NothingToAnimate {
  bool operator==(const NothingToAnimate&) const = default;
};
struct TooLarge {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const TooLarge&) const = default;
};
struct TooManyFrames {
  std::uint32_t frames = 0;
  bool operator==(const TooManyFrames&) const = default;
};
struct TooLong {
  std::uint32_t milliseconds = 0;
  bool operator==(const TooLong&) const = default;
};
struct InvalidParameters {
  std::string text;
  bool operator==(const InvalidParameters&) const = default;
};
using AnimationError = std::variant<NothingToAnimate, TooLarge, TooManyFrames, TooLong, InvalidParameters>;

// Why no frames were generated.
struct AnimationDisabled {
  bool operator==(const AnimationDisabled&) const = default;
};
struct LogoNotAnimatable {
  bool operator==(const LogoNotAnimatable&) const = default;
};
struct CapabilityMissing {
  std::string capability;
  bool operator==(const CapabilityMissing&) const = default;
};
struct AnimationInvalid {
  AnimationError error;
  bool operator==(const AnimationInvalid&) const = default;
};
using AnimationNotice = std::variant<AnimationDisabled, LogoNotAnimatable, CapabilityMissing, AnimationInvalid>;

// The pictures of an animation: each picture is `height` lines of coloured text.
struct AnimationFrames {
  std::uint32_t frame_ms = 0;
  std::uint32_t repetitions = 1;
  std::uint32_t hold_ms = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::vector<std::string>> pictures;  // rest picture first
  bool operator==(const AnimationFrames&) const = default;
};

// The texts of play.sh, manifest and frames.ansi.
struct AnimationFiles {
  std::string player;
  std::string manifest;
  std::string frames;
  bool operator==(const AnimationFiles&) const = default;
};

class AnimationBuilder {
 public:
  virtual ~AnimationBuilder() = default;
  virtual std::variant<AnimationFrames, AnimationNotice> generate_animation_frames(
      const DesignModel& design, const std::vector<FeatureSupport>& capabilities) const = 0;
  virtual std::expected<AnimationFiles, AnimationError> build_animation_files(const AnimationFrames& frames,
                                                                              bool show_sysinfo) const = 0;
};

// The program's binding. This build generates no frames: every design gets the notice that
// "animation.startup" is missing, which is true of it.
const AnimationBuilder& program_animation_builder();

}  // namespace zarnwick::animation
