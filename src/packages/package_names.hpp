#pragma once
// Package names and install advice for the programs and fonts the system knows.
#include <string_view>

namespace zarnwick::packages {

// A Nerd Font family: "nerd font" or "nerdfont" in any case, or a name ending in "NF"
// (directly or after a space), " NFM" or " NFP" (case matters for these endings).
bool is_nerd_font_name(std::string_view family);

}  // namespace zarnwick::packages
