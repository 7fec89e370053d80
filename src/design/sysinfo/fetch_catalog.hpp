#pragma once
// The fastfetch modules the system-information builder offers, and lookups on module names.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zarnwick::design::sysinfo {

struct FetchModuleEntry {
  std::optional<std::string> icon;  // one Nerd Fonts glyph, UTF-8
  std::string id;                   // fastfetch's module id, lower case
  std::string label;                // default key text
  std::string default_color;        // a fastfetch colour name
  bool shows_percent = false;       // an item's bar setting applies
  bool has_key = true;              // false: no key text is generated
  bool in_builder = true;

  bool operator==(const FetchModuleEntry&) const = default;
};

// The 71 entries in their fixed order; built once, shared read-only.
std::span<const FetchModuleEntry> fetch_module_catalog();

// The entry for a module name ("CPU" finds `cpu`; "disk:/home" finds `disk`), or nullptr.
const FetchModuleEntry* fetch_catalog_find_module(std::string_view name);

// The mount path of a name of the form "disk:" + absolute path, or nothing.
std::optional<std::string_view> fetch_catalog_match_disk_prefix(std::string_view name);

// 1 to 32 ASCII letters, digits, "-" and "_".
bool is_valid_fetch_module_id(std::string_view text);

}  // namespace zarnwick::design::sysinfo
