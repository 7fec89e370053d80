#pragma once
// One zone of a terminal's draft from outside material: a pasted or dropped configuration file
// (prompt or system information), or what the live system shows for the zone. Either way only
// that zone of the draft changes, under the draft lock, and no live configuration file is
// written. Refusals are ready message texts; nothing is stored before every check passed.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "design/document/document.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "commands/handler.hpp"

namespace zarnwick::import::zone {

// The reply of a zone-file import: module names now in the draft, those whose native styling
// was switched off, and what was not taken. Each text once, in order of first appearance.
struct ZoneImportResult {
  std::vector<std::string> taken;
  std::vector<std::string> simplified;
  std::vector<std::string> left_out;
  bool operator==(const ZoneImportResult&) const = default;
};
commands::Json to_json(const ZoneImportResult& result);

// Content longer than this is refused.
inline constexpr std::size_t kZoneFileCap = 512 * 1024;

// Appends the text unless an equal one is already listed.
void push_unique_string(std::vector<std::string>& list, std::string_view text);

// Keeps, in place and in order, "break" items and items of catalogue modules that neither run
// commands nor reach the network; the module name of every other item goes to `left_out`.
void retain_known_fetch_items(std::vector<design::sysinfo::FetchItem>& items, std::vector<std::string>& left_out);

// The whole zone-file import ("prompt": a starship.toml, "sysinfo": a fastfetch config).
std::expected<ZoneImportResult, std::string> import_zone_file(std::string_view terminal_id, std::string_view zone,
                                                              std::string_view content);

// {terminalId, zone, content}: the ZoneImportResult, or the refusal text.
commands::Outcome v2_import_zone_file(const commands::Args& args);

// A live starship or fastfetch file larger than this is not adopted.
inline constexpr std::uintmax_t kAdoptFileCap = 1024 * 1024;

// Replaces the target's nine logo settings with copies of the source's.
void copy_fetch_logo_settings(design::sysinfo::FetchLayout& target, const design::sysinfo::FetchLayout& source);

// One zone ("window", "font", "logo", "sysinfo" or "prompt") of the live system into the
// terminal's draft.
std::expected<void, std::string> adopt_system_zone(std::string_view terminal_id, std::string_view zone);

// {terminalId, zone}: null, or the refusal text.
commands::Outcome v2_adopt_system_zone(const commands::Args& args);

}  // namespace zarnwick::import::zone
