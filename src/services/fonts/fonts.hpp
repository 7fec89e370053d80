#pragma once
// The font chooser's family list and the live preview's symbol font.
#include <optional>
#include <string>
#include <vector>

#include "system/fonts.hpp"

namespace zarnwick::services::fonts {

// What the chooser offers when fontconfig names no monospace family.
const std::vector<std::string>& fallback_monospace_families();

// At most twelve monospace-looking names, sorted by their lower-case forms, near-duplicates
// (ASCII case only) dropped; the fallback families when none is left. Never fails.
std::vector<std::string> build_monospace_font_list(const std::vector<system::FontFamilyEntry>& entries);

// The two operations behind the page commands; neither fails.
std::vector<std::string> list_monospace_fonts();
// An installed family with glyphs for both symbol probe code points, best Nerd Font name first.
std::optional<std::string> find_symbol_font();

}  // namespace zarnwick::services::fonts
