#pragma once
// Installed font families through fontconfig's fc-list, with a font-folder fallback.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"

namespace zarnwick::system {

struct FontLists {
  std::vector<std::string> fonts;
  std::vector<std::string> nerd_fonts;
  bool operator==(const FontLists&) const = default;
};

struct FontFamilyEntry {
  std::string family;
  bool is_nerd_font = false;
  bool is_monospace = false;
  bool operator==(const FontFamilyEntry&) const = default;
};

struct MonospaceFontScan {
  std::vector<FontFamilyEntry> families;
  bool fc_list_available = false;
};

inline constexpr std::size_t kFcListCap = 2 * 1024 * 1024;

// Names of fc-list's "family" output: one line per font, all its names separated by commas.
FontLists parse_fc_list_families(std::string_view output);
bool is_font_family_name(std::string_view name);
// Family names from font file names (ttf, otf, woff2) in the folder and depth - 1 levels below.
void scan_font_dir(const std::filesystem::path& folder, std::set<std::string>& fonts,
                   std::set<std::string>& nerd_fonts, int depth);
std::vector<std::filesystem::path> font_folders();

// Monospace families first, then the others; the fallback scan when fc-list is missing or fails.
FontLists detect_installed_fonts();
// Kept after the first success until the snapshot is invalidated.
MonospaceFontScan list_monospace_font_families();
// fc-list's family output for the families with a glyph for `codepoint`.
std::optional<std::string> list_font_families(std::uint32_t codepoint);
// Drops the kept monospace list (after fonts were installed or removed).
void clear_monospace_font_cache();

lib::Result<void> check_font_family_length(std::string_view family);
bool is_safe_font_family(std::string_view family);
// 0 (best) to 4 (not a Nerd Font).
int symbol_font_priority(std::string_view family);

}  // namespace zarnwick::system
