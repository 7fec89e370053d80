/*
 * Declares plain value records that a caller fills through a read function, compares member by
 * member with == and writes back with to_json. Optional members keep the state of not being set
 * apart from a real value such as 0 or false. The enums come with an EnumNames specialisation that
 * lists their texts in enumerator order.
 */
#pragma once
// The terminal window's look: font, cursor, custom effect, transparency, per-situation window
// colours, background image, and the typing of the override padding.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "design/model/color.hpp"

namespace zarnwick::design::model {

struct FontModel {
  std::optional<std::string> family;
  std::optional<float> size;
  std::vector<std::string> fallbacks;
  std::optional<std::string> bold_family;
  std::optional<std::string> italic_family;
  std::optional<std::uint16_t> line_height_percent;  // left out when unset
  std::optional<std::int8_t> letter_spacing_px;      // left out when unset
  bool operator==(const FontModel&) const = default;
};

enum class CursorShape : std::uint8_t { Block, Beam, Underline };
template <>
struct EnumNames<CursorShape> {
  // Position pairs a text with its enumerator: Beam has the value 1 and names[1] is "beam". Insert
  // or reorder in both places together, and raise the array size for a new entry.
  static constexpr std::array<std::string_view, 3> names = {"block", "beam", "underline"};
};

struct CursorModel {
  std::optional<CursorShape> shape;
  std::optional<bool> blink;
  std::optional<ColorRgb> color_override;
  std::optional<bool> trail_enabled;
  bool operator==(const CursorModel&) const = default;
};

struct EffectModel {
  std::optional<std::string> kitty_shader;
  bool operator==(const EffectModel&) const = default;
};

struct TransparencyModel {
  std::optional<float> opacity;
  std::optional<bool> blur;
  bool operator==(const TransparencyModel&) const = default;
};

// Colour texts ("#rrggbb"), kept as text; unset ones are left out.
struct SituationWindowStyle {
  std::optional<std::string> background;
  std::optional<std::string> foreground;
  bool operator==(const SituationWindowStyle&) const = default;
};

// Unset situations are left out.
struct SituationStyles {
  // Two levels can be unset here: the situation itself, and within a set situation either colour.
  std::optional<SituationWindowStyle> root;
  std::optional<SituationWindowStyle> ssh;
  std::optional<SituationWindowStyle> git;
  std::optional<SituationWindowStyle> error;
  bool operator==(const SituationStyles&) const = default;
};

enum class ImageFit : std::uint8_t { Cover, Contain, Stretch, Center, Tile };
template <>
struct EnumNames<ImageFit> {
  static constexpr std::array<std::string_view, 5> names = {"cover", "contain", "stretch", "center", "tile"};
};

// Center comes first and so has the value 0; the rest run row by row from the top, left to right.
// The names below follow the same order, so index 4 is "center_left" for CenterLeft.
enum class ImageAnchor : std::uint8_t {
  Center,
  TopLeft,
  TopCenter,
  TopRight,
  CenterLeft,
  CenterRight,
  BottomLeft,
  BottomCenter,
  BottomRight,
};
template <>
struct EnumNames<ImageAnchor> {
  static constexpr std::array<std::string_view, 9> names = {
      "center",      "top_left",    "top_center",    "top_right",    "center_left",
      "center_right", "bottom_left", "bottom_center", "bottom_right",
  };
};

enum class ImageMirror : std::uint8_t { None, Horizontal, Vertical, Both };
template <>
struct EnumNames<ImageMirror> {
  static constexpr std::array<std::string_view, 4> names = {"none", "horizontal", "vertical", "both"};
};

// Only path can be unset. The other members start with a value, so a default-built record already
// describes a complete setting, with the image centred, covering and at visibility 0.25.
struct BackgroundImageModel {
  std::optional<std::string> path;
  ImageFit fit = ImageFit::Cover;
  float visibility = 0.25f;
  ImageAnchor position = ImageAnchor::Center;
  bool linear = true;
  bool tint_gaps = true;
  ImageMirror flip = ImageMirror::None;
  bool operator==(const BackgroundImageModel&) const = default;
};

// Inner window padding of a terminal override in pixels: horizontal, then vertical.
using WindowPadding = std::array<std::uint16_t, 2>;

// ---- JSON ------------------------------------------------------------------------------
Json to_json(const FontModel& font);
Json to_json(const CursorModel& cursor);
Json to_json(const EffectModel& effects);
Json to_json(const TransparencyModel& transparency);
Json to_json(const SituationWindowStyle& style);
Json to_json(const SituationStyles& styles);
Json to_json(const BackgroundImageModel& image);
// WindowPadding is just an alias, so a to_json overload for it would accept any std::array of two
// 16-bit unsigned values; the separate name avoids that.
Json padding_to_json(const WindowPadding& padding);

Read<FontModel> read_font_model(const Json& v);
Read<CursorModel> read_cursor_model(const Json& v);
Read<EffectModel> read_effect_model(const Json& v);
Read<TransparencyModel> read_transparency_model(const Json& v);
Read<SituationWindowStyle> read_situation_window_style(const Json& v);
Read<SituationStyles> read_situation_styles(const Json& v);
Read<BackgroundImageModel> read_background_image_model(const Json& v);
// An array of exactly two integers 0..65535.
Read<WindowPadding> read_window_padding(const Json& v);

}  // namespace zarnwick::design::model
