#pragma once
// The built-in palettes, the palette of the default design preset, and the palette preset list
// the interface shows.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/model/color.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::design::presets {

struct PalettePreset {
  std::string id;
  std::string name;
  model::RoleMap roles;
  bool operator==(const PalettePreset&) const = default;
};

struct PalettePresetSummary {
  std::string id;
  std::string name;
  std::string bg_hex;  // "#rrggbb"
  std::string fg_hex;
  bool operator==(const PalettePresetSummary&) const = default;
};

// The eight built-in palettes in table order, built anew on every call.
std::vector<PalettePreset> builtin_palettes();

// A built-in "#rrggbb" constant; an invalid one is a fault of the program and ends it.
model::ColorRgb preset_color(std::string_view hex);

// The eleven named colours of a preset palette, in this order.
struct PresetNamedColors {
  std::string_view background, foreground, cursor, selection, accent, muted_text, error, success, warning, git,
      directory;
};
// A palette with the eleven named roles and the sixteen ANSI roles set, nothing generated.
model::SemanticColorPalette preset_palette(std::string_view name, const PresetNamedColors& named,
                                           const std::array<std::string_view, 16>& ansi);

// "Zarnwick Slate", the palette of the default design preset (the first built-in preset).
model::SemanticColorPalette default_preset_palette();

// The colour of a role of the palette's own role map as "#rrggbb", or nothing.
std::optional<std::string> palette_role_hex(const model::SemanticColorPalette& palette, model::PaletteRole role);

// One summary per built-in palette; a palette without background or foreground takes them
// from `fallback` (the first design preset's palette), and is left out when that has none.
std::vector<PalettePresetSummary> list_palette_presets(const model::SemanticColorPalette* fallback);
// With the default design preset's palette as the fallback.
std::vector<PalettePresetSummary> list_palette_presets();

// [{"id":…,"name":…,"bg_hex":…,"fg_hex":…}, …]
platform::json::Json palette_presets_to_json(const std::vector<PalettePresetSummary>& presets);
// The compact text of the list, as the reply and the interface catalogue carry it.
std::string serialize_palette_preset(const std::vector<PalettePresetSummary>& presets);

}  // namespace zarnwick::design::presets
