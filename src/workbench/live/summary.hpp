#pragma once
// The flat record of a design's editable values, read with the marker keys that tell the
// user's explicit choices from defaults: the draft side of the live/draft view, the dirty test,
// several replies and the library's summaries all come from it. Also the helpers the live
// fetch projection shares with it.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/document/document.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "platform/json/json.hpp"
#include "workbench/live/prompt_details_view.hpp"
#include "workbench/live/sysinfo_table.hpp"

namespace zarnwick::workbench::live {

using design::sysinfo::BarStyle;
using design::sysinfo::FetchItem;
using design::sysinfo::FetchLayout;
using TextMap = std::map<std::string, std::string>;

// The fastfetch module ids the system knows: the id column of SYSINFO_MODULE_TABLE.
inline constexpr std::array<std::string_view, SYSINFO_MODULE_TABLE.size()> FASTFETCH_MODULE_IDS = [] {
  std::array<std::string_view, SYSINFO_MODULE_TABLE.size()> ids{};
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = SYSINFO_MODULE_TABLE[i].id;
  return ids;
}();

// Exact match against the list, or a "disk:<path>" name.
bool is_known_fetch_module(std::string_view id);
// The modules of the items that are shown, not kept native and known, in order (repeats kept).
std::vector<std::string> visible_fetch_module_ids(const std::vector<FetchItem>& items);
// The trimmed name without a trailing "_old_small" or "_small" (compared in lower case).
std::string distro_logo_base_name(std::string_view name);
// Nothing when neither a text part nor the width is set; else the bar style as it is.
std::optional<BarStyle> summarize_bar_style(const BarStyle& style);
// Module → label / icon of the items other than "break" and native ones, the later item of a
// module winning. Labels: nothing without a layout or without any entry; icons: always a map.
std::optional<TextMap> collect_item_labels(const std::optional<FetchLayout>& layout);
TextMap collect_item_icons(const std::vector<FetchItem>& items);

// The thirteen extra fastfetch options, each set only when the layout sets it.
struct FetchExtrasView {
  std::optional<std::string> logo_position;
  std::optional<bool> logo_preserve_aspect_ratio;
  std::optional<bool> logo_spin;
  std::optional<std::uint8_t> logo_spin_speed;
  std::optional<std::int16_t> logo_spin_tilt;
  std::optional<std::string> key_language;
  std::optional<std::string> size_binary_prefix;
  std::optional<std::uint8_t> size_ndigits;
  std::optional<std::string> space_before_unit;
  std::optional<std::string> trailing_zeros;
  std::optional<bool> disk_health;
  std::optional<bool> show_empty_ram_slots;
  std::optional<bool> show_all_ips;
  bool operator==(const FetchExtrasView&) const = default;
};
FetchExtrasView fetch_extras_view(const FetchLayout& layout);
// Only the set members, in field order; nothing set is {}.
platform::json::Json write_fetch_extras_view(const FetchExtrasView& view);

struct DesignSummary {
  // Window and font.
  std::optional<std::string> bg;
  std::optional<std::string> fg;
  std::optional<std::string> accent;
  std::optional<std::vector<std::string>> ansi;
  std::optional<std::string> font_family;
  std::optional<float> font_size;
  std::optional<std::uint16_t> line_height_percent;
  std::optional<std::int8_t> letter_spacing_px;
  std::optional<std::string> cursor_style;
  std::optional<bool> cursor_blink;
  std::optional<bool> cursor_trail;
  std::optional<std::string> cursor_color;
  std::optional<std::string> palette_cursor;  // the cursor the terminal gets without a colour of its own
  std::optional<float> opacity;
  std::optional<bool> blur;
  std::optional<bool> hide_decorations;
  // Prompt.
  std::optional<std::vector<std::string>> segments;
  std::optional<TextMap> seg_colors;
  std::optional<std::string> separator;
  std::optional<bool> add_newline;
  std::optional<bool> transient;
  std::optional<bool> short_dir;
  std::optional<std::string> right_prompt;
  std::optional<PromptDetailsView> prompt_details;
  // Logo.
  std::optional<bool> show_logo;
  std::optional<std::string> logo_style;
  std::optional<std::string> logo_text;
  std::optional<std::string> logo_letter_style;
  std::optional<std::string> logo_preview;
  std::optional<bool> logo_small;
  std::optional<std::string> logo_distro;
  std::optional<std::string> logo_color;
  std::optional<std::string> logo_gradient_to;
  std::optional<std::uint8_t> logo_width;
  std::optional<std::string> logo_type;
  // System information.
  std::optional<bool> show_sysinfo;
  std::optional<std::string> sysinfo_style;
  std::optional<std::vector<std::string>> sysinfo_modules;
  std::optional<std::string> sysinfo_color;
  std::optional<std::string> sysinfo_value_color;
  std::optional<TextMap> item_key_colors;
  std::optional<TextMap> item_value_colors;
  std::optional<TextMap> item_labels;
  std::optional<TextMap> item_icons;
  std::optional<TextMap> layout_item_icons;
  std::optional<bool> show_sysinfo_icons;
  std::optional<std::string> sysinfo_separator;
  std::optional<bool> run_at_start;
  std::optional<std::string> bar_mode;
  std::optional<BarStyle> bar_style;
  std::optional<bool> tree_prefixes;
  std::optional<std::string> group_box;
  std::optional<std::vector<std::string>> group_titles;
  std::optional<std::vector<std::string>> group_colors;
  std::optional<bool> align_values;
  std::optional<std::uint8_t> align_gap;
  std::optional<bool> show_temps;
  std::optional<bool> bar_traffic_light;
  std::optional<FetchExtrasView> ff_extras;
  bool operator==(const DesignSummary&) const = default;
};

// Reads the design and its markers; cannot fail (a marker of the wrong type counts as absent).
DesignSummary summarize_design(const design::document::DesignModel& design);

// The live side of the system-information zone from a layout imported from the user's fastfetch
// configuration, in DesignSummary form: only the logo and system-information fields the live
// view compares are set, taken from the layout alone (a live configuration has no markers).
DesignSummary summarize_live_fetch_layout(const FetchLayout& imported);

// Every field by its name in declaration order, unset ones null; maps in key order.
platform::json::Json to_json(const DesignSummary& summary);

}  // namespace zarnwick::workbench::live
