#pragma once
// What the gallery presets' colours are checked against: the page's golden log of the calls that
// load each preset, the light test of a background and the ANSI colours of the light built-in
// palettes.
#include <fstream>
#include <string>
#include <vector>

#include "design/model/color.hpp"
#include "design/presets/palettes.hpp"
#include "lib/text_safety.hpp"
#include "platform/json/json.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::test {

// The page's calls per preset id ("no-such-look" is a look the catalogue does not have).
inline platform::json::Json golden_preset_calls() {
  std::ifstream in(source_dir() / "ui/src/gallery/golden/presetLoad.json");
  return platform::json::Json::parse(in, nullptr, false);
}

inline design::model::ColorRgb hex_colour(const std::string& hex) {
  const auto c = lib::parse_hex_color(hex);
  return c ? design::model::ColorRgb{c->r, c->g, c->b} : design::model::ColorRgb{};
}

// The draft's own rule for a light background.
inline bool light_background(design::model::ColorRgb c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b > 140; }

// The sixteen ANSI colours ("#rrggbb") of every built-in palette with a light background.
inline std::vector<std::vector<std::string>> light_palette_ansi() {
  std::vector<std::vector<std::string>> out;
  for (const auto& p : design::presets::builtin_palettes()) {
    auto bg = p.roles.find(design::model::PaletteRole::Background);
    if (bg == p.roles.end() || !light_background(bg->second)) continue;
    std::vector<std::string> ansi;
    for (std::size_t i = 0; i < 16; ++i) ansi.push_back(design::model::format_hex(p.roles.at(design::model::ansi_role(i))));
    out.push_back(std::move(ansi));
  }
  return out;
}

}  // namespace zarnwick::test
