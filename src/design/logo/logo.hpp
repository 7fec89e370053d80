#pragma once
// The logo and start-up animation sections of a design (`logo` and `animation` of the global
// values), with their JSON form.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/model/color.hpp"
#include "design/model/record_json.hpp"
#include "design/sysinfo/sysinfo.hpp"

namespace zarnwick::design::logo {

using model::ColorRgb;
using model::Json;
using model::Read;
using sysinfo::LogoPadding;
using sysinfo::LogoSide;

// Lettering style; the older names ascii, block, rounded, shadow and thin read as Soft.
enum class LogoStyle : std::uint8_t { Soft, DistroBranding, Emblem };
enum class LogoMode : std::uint8_t { Off, Generated, Distro, Custom };
enum class LogoSize : std::uint8_t { Small, Medium, Large };
enum class AnimationType : std::uint8_t { None, Waves, Reveal, Slide, Fade, Typewriter, Pulse, CustomFrames };
enum class AnimationTransition : std::uint8_t { Direct, Hold };

// Default-constructed it is the logo of a new empty design.
struct LogoModel {
  std::optional<std::string> text;
  std::optional<LogoStyle> style;
  std::optional<ColorRgb> color_override;
  LogoMode mode = LogoMode::Off;
  LogoSize size = LogoSize::Medium;
  std::optional<char32_t> ascii_char;
  std::vector<std::string> custom_art;
  std::vector<ColorRgb> line_colors;
  std::optional<std::string> distro;
  std::optional<ColorRgb> gradient_to;
  std::optional<LogoSide> position;
  std::optional<LogoPadding> padding;
  bool manual_align = false;
  bool operator==(const LogoModel&) const = default;
};

// Default-constructed it is the animation of a new empty design.
struct AnimationModel {
  AnimationType animation_type = AnimationType::None;
  std::optional<float> speed;
  std::optional<std::uint32_t> repetitions;
  std::optional<bool> animate_logo;  // unset counts as true
  AnimationTransition transition = AnimationTransition::Direct;
  bool show_sysinfo = false;
  bool play_at_start = false;
  std::vector<std::vector<std::string>> custom_frames;
  std::optional<std::uint32_t> frame_delay_ms;  // takes precedence over speed
  // Compares speeds by value, so a NaN speed never equals itself.
  bool operator==(const AnimationModel&) const = default;
};

// ---- JSON --------------------------------------------------------------------------------
Json to_json(LogoStyle v);
Json to_json(LogoMode v);
Json to_json(LogoSize v);
Json to_json(AnimationType v);
Json to_json(AnimationTransition v);
Json to_json(const LogoModel& v);
Json to_json(const AnimationModel& v);

// The names command replies use for the same values.
inline Json logo_model_to_value(const LogoModel& v) { return to_json(v); }
inline Json animation_model_to_value(const AnimationModel& v) { return to_json(v); }
inline Json logo_size_to_value(LogoSize v) { return to_json(v); }
inline Json logo_style_to_value(LogoStyle v) { return to_json(v); }

Read<LogoStyle> read_logo_style(const Json& v);
Read<LogoMode> read_logo_mode(const Json& v);
Read<LogoSize> read_logo_size(const Json& v);
Read<AnimationType> read_animation_type(const Json& v);
Read<AnimationTransition> read_animation_transition(const Json& v);
Read<LogoModel> read_logo_model(const Json& v);
Read<AnimationModel> read_animation_model(const Json& v);

}  // namespace zarnwick::design::logo

namespace zarnwick::design::model {
template <>
struct EnumNames<logo::LogoStyle> {
  static constexpr std::array<std::string_view, 3> names = {"soft", "distro_branding", "emblem"};
};
template <>
struct EnumNames<logo::LogoMode> {
  static constexpr std::array<std::string_view, 4> names = {"off", "generated", "distro", "custom"};
};
template <>
struct EnumNames<logo::LogoSize> {
  static constexpr std::array<std::string_view, 3> names = {"small", "medium", "large"};
};
template <>
struct EnumNames<logo::AnimationType> {
  static constexpr std::array<std::string_view, 8> names = {"none", "waves",      "reveal", "slide",
                                                            "fade", "typewriter", "pulse",  "custom_frames"};
};
template <>
struct EnumNames<logo::AnimationTransition> {
  static constexpr std::array<std::string_view, 2> names = {"direct", "hold"};
};
}  // namespace zarnwick::design::model
