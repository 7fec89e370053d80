#pragma once
// The fetch zone's one save: the whole state of the logo and system-information zones checked
// and rebuilt into the draft, with the explicit-choice markers, under the draft lock.
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/document/document.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "workbench/draft/edit.hpp"
#include "workbench/draft/fetch_args.hpp"

namespace zarnwick::workbench::draft {

inline constexpr std::size_t kMaxItemMapEntries = 96;

// What the zone shows after the save.
struct FetchSettingsReply {
  bool show_logo = false;
  std::string logo_style;
  std::optional<std::string> logo_text;
  std::optional<std::string> logo_color;
  bool show_sysinfo = false;
  std::string sysinfo_style;
  std::vector<std::string> sysinfo_modules;
  std::optional<std::string> sysinfo_color;
  bool run_at_start = false;
  bool operator==(const FetchSettingsReply&) const = default;
};

// 1 to 32 bytes of a-z, 0-9 and "_", or a "disk:" name with an absolute path.
bool is_valid_item_key(std::string_view key);
// At most 96 entries whose keys (in sorted order) pass is_valid_item_key; `name` is the
// argument's name in the refusal.
Checked<void> check_item_color_map(const std::optional<ColorMap>& map, std::string_view name);
// Trimmed: unset when empty, else exactly one safe character.
Checked<std::optional<std::string>> parse_bar_char(const std::optional<std::string>& text, std::string_view label);
Checked<std::optional<std::string>> parse_bar_color(const std::optional<std::string>& text, std::string_view label);
Checked<std::optional<std::string>> parse_image_logo_type(const std::optional<std::string>& text);
// Trimmed and lower-cased: a frame-style name as the page writes it ("shadow_3d") or as the
// design stores it ("shadow3d").
Checked<std::optional<design::sysinfo::GroupBoxStyle>> parse_group_box_name(const std::optional<std::string>& text);
// The map's colours (trimmed, valid, as "#rrggbb") as the marker's object; removed when none.
void write_item_color_marker(DesignModel& draft, std::string_view key, const ColorMap& colors);

// Runs the whole save on the calling thread; the reply, or the refusal text (save failures as
// the error's English display text).
std::expected<FetchSettingsReply, std::string> save_draft_fastfetch(V2SaveFastfetchArgs args);

}  // namespace zarnwick::workbench::draft
