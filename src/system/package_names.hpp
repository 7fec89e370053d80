#pragma once
// Package names and install advice for the programs and fonts the system knows.
#include <string>
#include <string_view>

namespace zarnwick::system {

// A Nerd Font family: "nerd font" or "nerdfont" in any case, or a name ending in "NF"
// (directly or after a space), " NFM" or " NFP" (case matters for these endings).
bool is_nerd_font_name(std::string_view family);

// The family in lower case, cut before its Nerd Font suffix, without spaces: makes a Nerd Font
// family comparable with its base font ("JetBrainsMono Nerd Font" and "JetBrains Mono").
std::string nerd_font_base_name(std::string_view family);

}  // namespace zarnwick::system
