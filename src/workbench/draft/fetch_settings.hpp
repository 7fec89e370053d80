#pragma once
// Rebuilding the draft's fetch layout and logo from the fetch zone's state. Lines the workbench
// does not manage (unknown modules, lines kept native, "custom" lines) survive a rebuild, and a
// built-in or spinning logo is kept where the style allows it.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/document/document.hpp"
#include "design/model/color.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "workbench/draft/edit.hpp"
#include "workbench/draft/fetch_args.hpp"

namespace zarnwick::workbench::draft {

using design::sysinfo::FetchItem;
using design::sysinfo::FetchLayout;

// Trimmed and lower-cased, the form every word the zone sends is compared in.
std::string folded_name(std::string_view text);
// A marker holding an object of texts; anything else reads as empty.
std::map<std::string, std::string> read_text_map_marker(const DesignModel& draft, std::string_view key);

// Trimmed and lower-cased; one of the eight logo styles / three detail levels.
Checked<std::string> parse_logo_style(std::string_view text);
Checked<std::string> parse_sysinfo_style(std::string_view text);
// Known module ids in order, disk names kept with their path; repeats dropped except "break"
// and as many as `listed` (the lines the page was shown) holds of a module.
Checked<std::vector<std::string>> normalize_fetch_modules(const std::vector<std::string>& modules,
                                                          const std::vector<FetchItem>& listed = {});
// A line the page lists and edits: enabled, not kept in the user's form, of a known module.
bool is_listed_fetch_item(const FetchItem& item);
// The detail level's lines; any name but "kompakt" and "ausführlich" counts as "standard".
std::vector<std::string> default_fetch_modules(std::string_view level);
// The custom logo's lines without trailing white space (at most 64 of at most 120 characters).
Checked<std::vector<std::string>> split_custom_logo_lines(std::string_view text);
// One item per id: the base layout's first listed line of that module not taken by an earlier
// id, else a new one.
std::vector<FetchItem> build_fetch_items(const std::vector<std::string>& ids, const std::optional<FetchLayout>& base);
// The `kept` base lines put back after the nearest earlier base line the new list holds (at
// the front when none), so that an unchanged list gives the base's order back.
std::vector<FetchItem> reinsert_kept_items(std::vector<FetchItem> items, const std::vector<FetchItem>& base_items,
                                           const std::vector<bool>& kept);
// The detail level the page shows: the stored one, else the one the number of lines suggests.
std::string shown_sysinfo_level(const DesignModel& draft, const std::optional<FetchLayout>& base);

// Rebuilds the layout, the logo's main fields and the style and colour markers from the zone
// state (logoColor as adjusted by the automatic-colour rule). A refusal leaves the draft
// partly changed: the caller then drops it unsaved.
Checked<void> build_fetch_settings(DesignModel& draft, const V2SaveFastfetchArgs& zone,
                                   const std::optional<FetchLayout>& live_layout);

}  // namespace zarnwick::workbench::draft
