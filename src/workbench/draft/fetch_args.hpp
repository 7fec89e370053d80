#pragma once
// The records the logo and system-information zones send: the whole zone state of
// v2_save_draft_fastfetch, its bar style, and the extra fastfetch options. The readers only
// turn JSON into typed values (types, required keys, byte ranges); what the values mean is
// checked by the commands.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/sysinfo/sysinfo.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::workbench::draft {

using ColorMap = std::map<std::string, std::string>;

// The page's bar style has the stored style's members; only the command checks its values.
using V2BarStyleDto = design::sysinfo::BarStyle;

// Members in the page's declaration order (the array form follows it).
struct V2SaveFastfetchArgs {
  bool show_logo = false;
  std::string logo_style;
  std::optional<std::string> logo_text;
  std::optional<std::string> logo_color;
  std::optional<std::string> logo_gradient_to;
  std::optional<std::vector<std::string>> logo_line_colors;
  std::optional<std::string> logo_image_path;
  bool show_sysinfo = false;
  std::string sysinfo_style;
  std::optional<std::vector<std::string>> sysinfo_modules;
  std::optional<std::string> sysinfo_color;
  std::optional<bool> run_at_start;
  std::optional<std::string> bar_mode;
  std::optional<V2BarStyleDto> bar_style;
  std::optional<bool> tree_prefixes;
  std::optional<std::uint8_t> logo_width;
  std::optional<std::string> logo_type;
  std::optional<std::string> group_box;
  std::optional<std::vector<std::string>> group_titles;
  std::optional<std::vector<std::string>> group_colors;
  std::optional<std::string> sysinfo_value_color;
  std::optional<ColorMap> item_key_colors;
  std::optional<ColorMap> item_value_colors;
  std::optional<bool> show_sysinfo_icons;
  std::optional<std::string> sysinfo_separator;
  std::optional<std::string> logo_letters;
  std::optional<std::string> logo_letter_style;
  std::optional<bool> logo_small;
  std::optional<std::string> logo_distro;
  std::optional<bool> align_values;
  std::optional<std::uint8_t> align_gap;
  std::optional<bool> show_temps;
  std::optional<bool> bar_traffic_light;
  std::optional<bool> logo_color_auto;
  bool operator==(const V2SaveFastfetchArgs&) const = default;
};

inline constexpr std::size_t kSaveFastfetchArgsFields = 34;
inline constexpr std::size_t kBarStyleFields = 8;
inline constexpr std::size_t kFetchExtrasFields = 13;
// The zone record's keys in declaration order (the order of its array form).
inline constexpr std::array<std::string_view, kSaveFastfetchArgsFields> kSaveFastfetchArgsKeys = {
    "showLogo",        "logoStyle",         "logoText",        "logoColor",      "logoGradientTo",
    "logoLineColors",  "logoImagePath",     "showSysinfo",     "sysinfoStyle",   "sysinfoModules",
    "sysinfoColor",    "runAtStart",        "barMode",         "barStyle",       "treePrefixes",
    "logoWidth",       "logoType",          "groupBox",        "groupTitles",    "groupColors",
    "sysinfoValueColor", "itemKeyColors",   "itemValueColors", "showSysinfoIcons", "sysinfoSeparator",
    "logoLetters",     "logoLetterStyle",   "logoSmall",       "logoDistro",     "alignValues",
    "alignGap",        "showTemps",         "barTrafficLight", "logoColorAuto",
};

// The field number of a key (exact, case-sensitive); the field count for a key that is ignored.
std::size_t save_fastfetch_args_field_id(std::string_view key);
std::size_t bar_style_field_id(std::string_view key);

// An object (keys in the object's order, unknown ones skipped unread, null as not given) or an
// array of all fields in declaration order; the error is the JSON reader's text.
platform::json::Read<V2SaveFastfetchArgs> deserialize_save_fastfetch_args(const platform::json::Json& value);
platform::json::Read<V2BarStyleDto> deserialize_bar_style_dto(const platform::json::Json& value);

// The extra fastfetch options; every member optional, null as not given.
struct V2FastfetchExtrasDto {
  std::optional<std::string> logo_position;
  std::optional<bool> logo_preserve_aspect_ratio;
  std::optional<bool> logo_spin;
  std::optional<std::uint8_t> logo_spin_speed;
  std::optional<std::int16_t> logo_spin_tilt;
  std::optional<std::string> key_language;
  std::optional<std::string> size_binary_prefix;
  std::optional<std::int8_t> size_ndigits;
  std::optional<std::string> space_before_unit;
  std::optional<std::string> trailing_zeros;
  std::optional<bool> disk_health;
  std::optional<bool> show_empty_ram_slots;
  std::optional<bool> show_all_ips;
  bool operator==(const V2FastfetchExtrasDto&) const = default;
};

platform::json::Read<V2FastfetchExtrasDto> deserialize_fetch_extras(const platform::json::Json& value);

}  // namespace zarnwick::workbench::draft
