#pragma once
// The gallery's ready-made looks: flat records of what a gallery card shows. They are no
// designs; the page loads one through the default preset and the draft commands.
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/json.hpp"

namespace zarnwick::design::presets {

struct CatalogPreset {
  std::string id;
  std::string name;
  std::string terminal;  // the display name of the card's terminal ("Kitty")
  std::string bg;
  std::string fg;
  std::string accent;
  std::string logo_color;
  std::string sysinfo_color;
  std::map<std::string, std::string> seg_colors;  // all six prompt segments
  std::vector<std::string> segments;
  std::string font;  // CSS family list, first family quoted
  float font_size = 0.0f;
  std::string cursor_style;
  bool show_logo = true;
  std::string logo_style;  // "custom" or "distro"
  bool show_sysinfo = true;
  std::string sysinfo_style;  // "standard", "kompakt" or "ausführlich", in every language
  std::string demo_cmd;
  bool operator==(const CatalogPreset&) const = default;
};

// The nine gallery presets, "nordic-ember" first; the same in every language.
std::vector<CatalogPreset> catalog_gallery_presets();

// The pairs as a map ordered by segment id.
std::map<std::string, std::string> segment_color_map(std::span<const std::pair<std::string_view, std::string_view>> pairs);

// The members in declaration order.
platform::json::Json catalog_preset_to_json(const CatalogPreset& preset);

}  // namespace zarnwick::design::presets
