#pragma once
// KDE Konsole: two files the system owns whole (Zarnwick.profile and Zarnwick.colorscheme in
// Konsole's data folder), the DefaultProfile key of the user's konsolerc, and their readers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/adapter.hpp"
#include "adapters/factories.hpp"

namespace zarnwick::adapters::konsole {

inline constexpr std::string_view kProfileName = "Zarnwick.profile";
inline constexpr std::string_view kLegacyProfileName = "Mirevane.profile";
inline constexpr std::string_view kSchemeName = "Zarnwick.colorscheme";

// ---- values --------------------------------------------------------------------------------
// "r,g,b": exactly three parts, each 0-255 (optional "+", trimmed).
std::optional<ColorRgb> parse_rgb_triple(std::string_view text);
// Every comma-separated part that reads as 0-255.
std::vector<std::uint8_t> parse_u8_list(std::string_view text);
// Qt's font description: "<family>,<size>,-1,5,50,0,0,0,0,0".
std::string qt_font_string(std::string_view family, float size);
// Whole pixels of spacing below each line for a line height (never negative).
int line_spacing_pixels(std::uint16_t percent, std::optional<float> font_size);
// The percent that a whole pixel count really shows, 90-160.
std::uint16_t effective_line_height(std::uint16_t percent, std::optional<float> font_size);

// ---- files ---------------------------------------------------------------------------------
Issues konsole_validate_request(const TerminalApplyRequest& request);
std::string konsole_profile_text(const TerminalApplyRequest& request);
std::string konsole_colorscheme_text(const TerminalApplyRequest& request);
Result<PlannedComponent> konsole_render_profile(const KonsoleAdapterData& data, const TerminalApplyRequest& request);

// Fills settings from a profile text (without the colour scheme).
TerminalApplyRequest konsole_parse_profile(std::string_view text);
void konsole_parse_colorscheme(TerminalApplyRequest& settings, std::string_view text);
Result<std::optional<TerminalApplyRequest>> konsole_read_current(const KonsoleAdapterData& data);

// ---- konsolerc -----------------------------------------------------------------------------
// The text with DefaultProfile=<name> in its "[Desktop Entry]" group (other lines unchanged).
std::string set_konsolerc_default_profile(std::string_view text, std::string_view profile);
std::optional<std::string> konsolerc_default_profile(std::string_view text);
// The text without the DefaultProfile lines of its "[Desktop Entry]" group.
std::string remove_konsolerc_default_profile(std::string_view text);

Result<std::vector<lib::SavedPath>> konsole_removal_changes(const RemovalContext& ctx);

}  // namespace zarnwick::adapters::konsole
