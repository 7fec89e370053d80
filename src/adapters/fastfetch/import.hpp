#pragma once
// A fastfetch configuration read back into the design's terms: a fetch layout and a report of
// what was taken over, what stays in fastfetch's own form, what was refused and which settings
// the design does not model. Conservative: an entry becomes an editable item only when every
// option it carries can be written back the same way; the rest is kept exactly as the user had
// it. A pure function of the text: nothing is read, written or started.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design/model/color.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "lib/app_error.hpp"
#include "platform/json/json.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace zarnwick::adapters::fastfetch {

namespace jsonc = platform::jsonc;

// Of the modules array only this many entries are looked at, and only this many items kept.
inline constexpr std::size_t kImportEntryLimit = 144;
inline constexpr std::size_t kImportItemLimit = 48;

// kind: logo, invalid_entry, forbidden_module, unknown_module, too_many_entries.
struct UnmappedFetchEntry {
  std::string kind;
  std::string detail;
  bool operator==(const UnmappedFetchEntry&) const = default;
};

struct FetchImportReport {
  bool modules_present = false;
  bool modules_fully_mapped = true;
  std::vector<std::string> imported_modules;
  std::vector<std::string> kept_native;
  std::vector<UnmappedFetchEntry> unmapped;  // in finding order
  std::vector<std::string> other_keys;       // root keys first, then "display." keys
  bool operator==(const FetchImportReport&) const = default;
};

struct FetchImportResult {
  design::sysinfo::FetchLayout layout;
  FetchImportReport report;
  bool operator==(const FetchImportResult&) const = default;
};

// Fails only when the text is not a JSONC object (the errors of parse_fetch_config_root).
lib::Result<FetchImportResult> import_fetch_config(std::string_view text);

platform::json::Json to_json(const UnmappedFetchEntry& entry);
platform::json::Json to_json(const FetchImportReport& report);

// ---- one modules entry ---------------------------------------------------------------------
// The item for a module name at array position `index`: lower-cased; a forbidden or unknown
// module is kept native (and named "entry<index>" when its name is no module id) and reported.
design::sysinfo::FetchItem import_module_item(std::string_view name, std::size_t index, FetchImportReport& report);
// "key", "keyColor", "outputColor" and "percent" of a module object into the item. False when
// one of them cannot be expressed; the item may then be partly filled.
bool import_module_keytext(const jsonc::Node& module, design::sysinfo::FetchItem& item);

// ---- the logo and display sections ----------------------------------------------------------
// The root's "logo" value: a name, an object, or a report entry.
void import_logo_section(const jsonc::Node& logo, design::sysinfo::FetchLayout& layout, FetchImportReport& report);
// "none" or a built-in logo name; anything else is reported.
void import_logo_name(std::string_view name, design::sysinfo::FetchLayout& layout, FetchImportReport& report);
// A "data" (raw false) or "data-raw" logo; taken over only when the coloured-logo builder
// reproduces its text and colours exactly.
void import_custom_logo(const jsonc::Node& logo, bool raw, design::sysinfo::FetchLayout& layout,
                        FetchImportReport& report);
// "color", "position", "preserveAspectRatio" and "padding" of a logo object.
void import_logo_extras(const jsonc::Node& logo, design::sysinfo::FetchLayout& layout);
// The modelled options of a "display" object; what does not fit is dropped silently.
void import_display_section(const jsonc::Node& display, design::sysinfo::FetchLayout& layout);

// ---- reading coloured logos back -----------------------------------------------------------
// Keys "1" to "9" with their colour texts, in order.
using LogoColorMap = std::vector<std::pair<std::string, std::string>>;
// One line of a data logo: its "$N" colour marker, if any, and its text with "$$" read as "$".
struct LogoLine {
  std::optional<std::uint8_t> marker;
  std::string text;
  bool operator==(const LogoLine&) const = default;
};

// (key "n", text) when the logo's colour object holds a string under the decimal key n.
std::optional<std::pair<std::string, std::string>> logo_color_entry(const jsonc::Node* color_object, unsigned n);
// The colour under the decimal key n, when it reads as a colour.
std::optional<design::model::ColorRef> find_color_entry(const LogoColorMap& colors, unsigned n);
// The colour of every line's marker, or nothing at the first line without a usable marker.
std::optional<std::vector<design::model::ColorRef>> marker_colors(std::span<const LogoLine> lines,
                                                                  const LogoColorMap& colors);
void add_logo_remark(FetchImportReport& report, std::string detail);

}  // namespace zarnwick::adapters::fastfetch
