#pragma once
// The start-up animation: the pictures computed from a design's logo (or carried as custom
// frames), the three files of the animation folder with the checks its player applies, the
// capability test, and the interface through which the apply planner reaches both builders.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "adapters/capabilities/capabilities.hpp"
#include "design/document/document.hpp"
#include "design/model/color.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::animation {

using adapters::capabilities::FeatureSupport;
using design::document::DesignModel;
using design::model::ColorRgb;
using platform::json::Json;

// Limits of every animation, inclusive.
inline constexpr std::size_t kMaxLoopFrames = 160;
inline constexpr std::size_t kMaxWidth = 100;
inline constexpr std::size_t kMaxHeight = 60;
inline constexpr std::uint32_t kMaxPlayMs = 8000;
inline constexpr std::uint32_t kMinFrameMs = 15;
inline constexpr std::uint32_t kMaxRepetitions = 20;

// folder/"play.sh", folder/"manifest", folder/"frames.ansi", in this order.
std::array<std::filesystem::path, 3> animation_file_names(const std::filesystem::path& folder);

// True when some entry has exactly this id and is supported; other states do not count.
bool has_capability(const std::vector<FeatureSupport>& capabilities, std::string_view id);

// Why the frame builders refuse.
struct NothingToAnimate {
  bool operator==(const NothingToAnimate&) const = default;
};
struct TooLarge {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool operator==(const TooLarge&) const = default;
};
struct TooManyFrames {
  std::uint64_t frames = 0;
  bool operator==(const TooManyFrames&) const = default;
};
struct TooLong {
  std::uint32_t ms = 0;
  bool operator==(const TooLong&) const = default;
};
struct InvalidParameters {
  std::string text;
  bool operator==(const InvalidParameters&) const = default;
};
using AnimationError = std::variant<NothingToAnimate, TooLarge, TooManyFrames, TooLong, InvalidParameters>;

// `TooLong { ms: 10100 }`, `InvalidParameters("…")`, `NothingToAnimate`.
std::string debug_form(const AnimationError& error);
// Externally tagged: "NothingToAnimate", {"TooLong": {"ms": 10100}}, {"InvalidParameters": "…"}.
Json to_json(const AnimationError& error);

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

// {"kind": "disabled"}, {"kind": "capability_missing", "detail": id}, {"kind": "invalid", "detail": error}.
Json to_json(const AnimationNotice& notice);
// The view's text: "disabled", "logo_not_animatable", "capability_missing:<id>", "invalid".
std::string notice_view_text(const AnimationNotice& notice);

// A run of text in one colour; no colour is the terminal's own foreground.
struct FrameSpan {
  std::string text;
  std::optional<ColorRgb> color;
  bool operator==(const FrameSpan&) const = default;
};
using FrameLine = std::vector<FrameSpan>;
struct AnimationFrame {
  std::vector<FrameLine> lines;
  bool operator==(const AnimationFrame&) const = default;
};

// {"lines": [[{"text": …, "color": null | {"r","g","b"}}, …], …]}
Json to_json(const AnimationFrame& frame);

struct AnimationFrames {
  std::vector<AnimationFrame> frames;  // the rest picture first, then the loop pictures
  std::size_t width = 0;
  std::size_t height = 0;
  std::uint32_t frame_ms = 0;
  std::uint32_t repetitions = 1;
  std::uint32_t hold_ms = 0;
  bool operator==(const AnimationFrames&) const = default;
};

// Loop pictures × frame_ms × repetitions + hold_ms, saturating at the 32-bit maximum.
std::uint32_t playing_time_ms(std::size_t loop_frames, std::uint32_t frame_ms, std::uint32_t repetitions,
                              std::uint32_t hold_ms);

// The texts of play.sh, manifest and frames.ansi.
struct AnimationFiles {
  std::string player;
  std::string manifest;
  std::string frames;
  bool operator==(const AnimationFiles&) const = default;
};

// The pictures of the design's animation, or why there are none. Never fails otherwise: a
// missing fastfetch, a time-out and an empty logo all end as a notice.
std::variant<AnimationFrames, AnimationNotice> generate_animation_frames(
    const DesignModel& design, const std::vector<FeatureSupport>& capabilities);
// The same with the text of the user's fastfetch configuration already read (nothing when it is
// missing or unreadable): its logo padding stands in when the design's layout sets none.
std::variant<AnimationFrames, AnimationNotice> generate_animation_frames(
    const DesignModel& design, const std::vector<FeatureSupport>& capabilities,
    const std::optional<std::string>& user_fetch_config);
// The user's config.jsonc as the generator reads it: nothing when it is missing or unreadable.
std::optional<std::string> read_user_fetch_config();

// The three file texts, checked by the player's own rules; a failed check is its message.
std::expected<AnimationFiles, std::string> build_animation_files(const AnimationFrames& frames, bool show_sysinfo);

// The player's checks, as build_animation_files applies them to its own texts.
struct ManifestValues {
  std::uint32_t total_frames = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
std::expected<ManifestValues, std::string> check_manifest(std::string_view text);
std::expected<void, std::string> check_frames(std::string_view text, std::size_t total_frames, std::size_t width,
                                              std::size_t height);

// The fixed player script, the same text for every design.
std::string_view player_script();

// What the animation files on disk mean for the view of a draft whose kind is not none: the
// generator's notice (none with frames) and whether an apply would change the files. `folder`
// is the animation folder.
struct AnimationGeneration {
  std::optional<AnimationNotice> notice;
  bool dirty = false;
};
AnimationGeneration animation_generation_state(const DesignModel& draft, const std::filesystem::path& folder,
                                               const std::vector<FeatureSupport>& capabilities);
// Whether at least one of the three files exists in the folder.
bool any_animation_file(const std::filesystem::path& folder);

class AnimationBuilder {
 public:
  virtual ~AnimationBuilder() = default;
  virtual std::variant<AnimationFrames, AnimationNotice> generate_animation_frames(
      const DesignModel& design, const std::vector<FeatureSupport>& capabilities) const = 0;
  virtual std::expected<AnimationFiles, std::string> build_animation_files(const AnimationFrames& frames,
                                                                           bool show_sysinfo) const = 0;
  // The same two, with the pictures handed out and back shared instead of copied (a copy of
  // 160 pictures costs as much as telling it apart from the ones held).
  using SharedFrames = std::shared_ptr<const std::variant<AnimationFrames, AnimationNotice>>;
  virtual SharedFrames shared_animation_frames(const DesignModel& design,
                                               const std::vector<FeatureSupport>& capabilities) const {
    return std::make_shared<const std::variant<AnimationFrames, AnimationNotice>>(
        generate_animation_frames(design, capabilities));
  }
  // `frames` holds pictures, not a notice.
  virtual std::expected<AnimationFiles, std::string> build_shared_animation_files(const SharedFrames& frames,
                                                                                  bool show_sysinfo) const {
    return build_animation_files(std::get<AnimationFrames>(*frames), show_sysinfo);
  }
};

// The program's binding: the two functions above.
const AnimationBuilder& program_animation_builder();

}  // namespace zarnwick::animation
