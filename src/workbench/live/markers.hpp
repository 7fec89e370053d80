#pragma once
// The draft's marker keys: the user's explicit choices, kept in the design's top-level map of
// unrecognised keys. Every key the draft commands, the summary and the apply read is named
// here once. A flag marker counts only as JSON true, a text marker only as a JSON string, a
// map marker only as an object of strings; any other value counts as absent.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "design/document/document.hpp"
#include "design/store/draft.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::workbench::live::markers {

inline constexpr std::string_view kTargetTerminal = design::store::kTargetTerminalKey;
// Logo zone.
inline constexpr std::string_view kLogoStyle = "v2_logo_style";
inline constexpr std::string_view kLogoColor = "v2_logo_color";
inline constexpr std::string_view kLogoColorAuto = "v2_logo_color_auto";
inline constexpr std::string_view kLogoGradientTo = "v2_logo_gradient_to";
inline constexpr std::string_view kLogoDistro = "v2_logo_distro";
inline constexpr std::string_view kLogoDistroAuto = "v2_logo_distro_auto";
// System-information zone.
inline constexpr std::string_view kSysinfoStyle = "v2_sysinfo_style";
inline constexpr std::string_view kSysinfoColor = "v2_sysinfo_color";
inline constexpr std::string_view kSysinfoValueColor = "v2_sysinfo_value_color";
inline constexpr std::string_view kItemKeyColors = "v2_item_key_colors";
inline constexpr std::string_view kItemValueColors = "v2_item_value_colors";
inline constexpr std::string_view kItemIcons = "v2_item_icons";
inline constexpr std::string_view kSysinfoIcons = "v2_sysinfo_icons";
inline constexpr std::string_view kRunAtStartSet = "v2_run_at_start_set";
inline constexpr std::string_view kTreePrefixesSet = "v2_tree_prefixes_set";
inline constexpr std::string_view kGroupBoxSet = "v2_group_box_set";
inline constexpr std::string_view kAlignValuesSet = "v2_align_values_set";
inline constexpr std::string_view kShowTempsSet = "v2_show_temps_set";
inline constexpr std::string_view kBarTrafficLightSet = "v2_bar_traffic_light_set";
inline constexpr std::string_view kFetchExtrasSet = "v2_ff_extras_set";
// Prompt zone.
inline constexpr std::string_view kPromptOptionsSet = "v2_prompt_options_set";
inline constexpr std::string_view kSeparatorSet = "v2_separator_set";
inline constexpr std::string_view kPromptSymbolEdited = "v2_prompt_symbol_edited";
inline constexpr std::string_view kPromptAccentEdited = "v2_prompt_accent_edited";
inline constexpr std::string_view kPromptAccentBefore = "v2_prompt_accent_before";
// Window, apply and colours.
inline constexpr std::string_view kBackgroundImageCleared = "v2_background_image_cleared";
inline constexpr std::string_view kApplyAll = "v2_apply_all";
inline constexpr std::string_view kKonsoleSetDefaultProfile = "v2_konsole_set_default_profile";
inline constexpr std::string_view kAnsiManual = "zarnwick_ansi_manual";
inline constexpr std::string_view kAutoAnsi = "zarnwick_auto_ansi";

using design::document::ExtraMap;
using platform::json::Json;

// The marker's value; nullptr when the key is absent.
const Json* find(const ExtraMap& extra, std::string_view key);
// True only for JSON true.
bool flag(const ExtraMap& extra, std::string_view key);
// The text of a JSON string marker.
std::optional<std::string> text(const ExtraMap& extra, std::string_view key);
// The JSON boolean of the marker, whichever value.
std::optional<bool> boolean(const ExtraMap& extra, std::string_view key);

// A JSON object of strings as a map (a later repeated key replaces the earlier); anything else
// is the JSON reader's invalid-type error.
platform::json::Read<std::map<std::string, std::string>> read_string_map_value(const Json& value);

}  // namespace zarnwick::workbench::live::markers
