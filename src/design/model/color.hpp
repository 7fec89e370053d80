#pragma once
// Colours of a design: the plain colour, the 31 palette roles, the palette with its optional
// image-derived record, and the tagged colour references other records use.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "design/model/record_json.hpp"

namespace zarnwick::design::model {

struct ColorRgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const ColorRgb&) const = default;
};

// "#rrggbb" with lower-case digits.
std::string format_hex(const ColorRgb& color);

enum class PaletteRole : std::uint8_t {
  Background,
  Foreground,
  MutedText,
  Accent,
  Error,
  Success,
  Warning,
  PromptBackground,
  PromptForeground,
  Directory,
  Git,
  Cursor,
  CursorText,
  Selection,
  SelectionForeground,
  Ansi0Black,
  Ansi1Red,
  Ansi2Green,
  Ansi3Yellow,
  Ansi4Blue,
  Ansi5Magenta,
  Ansi6Cyan,
  Ansi7White,
  Ansi8BrightBlack,
  Ansi9BrightRed,
  Ansi10BrightGreen,
  Ansi11BrightYellow,
  Ansi12BrightBlue,
  Ansi13BrightMagenta,
  Ansi14BrightCyan,
  Ansi15BrightWhite,
};
inline constexpr std::size_t kPaletteRoleCount = 31;

template <>
struct EnumNames<PaletteRole> {
  static constexpr std::array<std::string_view, kPaletteRoleCount> names = {
      "background",          "foreground",           "muted_text",          "accent",
      "error",               "success",              "warning",             "prompt_background",
      "prompt_foreground",   "directory",            "git",                 "cursor",
      "cursor_text",         "selection",            "selection_foreground", "ansi0_black",
      "ansi1_red",           "ansi2_green",          "ansi3_yellow",        "ansi4_blue",
      "ansi5_magenta",       "ansi6_cyan",           "ansi7_white",         "ansi8_bright_black",
      "ansi9_bright_red",    "ansi10_bright_green",  "ansi11_bright_yellow", "ansi12_bright_blue",
      "ansi13_bright_magenta", "ansi14_bright_cyan", "ansi15_bright_white",
  };
};

// The ANSI role of colour index 0..15.
constexpr PaletteRole ansi_role(std::size_t index) {
  return static_cast<PaletteRole>(static_cast<std::size_t>(PaletteRole::Ansi0Black) + index);
}

// Each role at most once; written in role order (any order is valid for readers).
using RoleMap = std::map<PaletteRole, ColorRgb>;

// "#rrggbb" of a role of the map, or nothing when the map lacks it.
std::optional<std::string> role_hex(const RoleMap& roles, PaletteRole role);

struct GeneratedPalette {
  std::string generator;
  std::string mode;
  std::string source_image;
  RoleMap roles;
  bool operator==(const GeneratedPalette&) const = default;
};

struct SemanticColorPalette {
  std::string name;
  RoleMap roles;
  std::optional<GeneratedPalette> generated;  // left out of the JSON when unset
  bool operator==(const SemanticColorPalette&) const = default;
};

// A colour given as text and passed to fastfetch unchanged.
struct NativeColor {
  std::string text;
  bool operator==(const NativeColor&) const = default;
};

// {"role": name} or {"rgb": colour}.
using ColorValue = std::variant<PaletteRole, ColorRgb>;
// The same plus {"native": text}.
using ColorRef = std::variant<PaletteRole, ColorRgb, NativeColor>;

// ---- JSON ------------------------------------------------------------------------------
Json to_json(const ColorRgb& color);
Json to_json(const RoleMap& roles);
Json to_json(const GeneratedPalette& palette);
Json to_json(const SemanticColorPalette& palette);
Json to_json(const ColorValue& color);
Json to_json(const ColorRef& color);
Json to_json(const std::optional<ColorValue>& color);  // null when unset
Json to_json(const std::optional<ColorRef>& color);    // null when unset
Json to_json(const std::optional<ColorRgb>& color);    // null when unset

Read<ColorRgb> read_color_rgb(const Json& v);
Read<PaletteRole> read_palette_role(const Json& v);
Read<RoleMap> read_role_map(const Json& v);
Read<GeneratedPalette> read_generated_palette(const Json& v);
Read<SemanticColorPalette> read_semantic_color_palette(const Json& v);
Read<ColorValue> read_color_value(const Json& v);
Read<ColorRef> read_color_ref(const Json& v);
// null reads as unset.
Read<std::optional<ColorValue>> read_optional_color_value(const Json& v);
Read<std::optional<ColorRef>> read_optional_color_ref(const Json& v);
Read<std::optional<ColorRgb>> read_optional_color_rgb(const Json& v);

}  // namespace zarnwick::design::model
