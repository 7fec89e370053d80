#pragma once
// Entry-level helpers that the module writer and the configuration import share: what an
// existing modules-array entry is, and whether it may stand for a design item.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design/sysinfo/sysinfo.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace zarnwick::adapters::fastfetch {

namespace jsonc = platform::jsonc;

// The module ids that become entries with extra members.
enum class ModuleKind { gpudriver, osage, disk_folder };

// The fingerprint of element `index` of a modules array, over its printed text with its own
// comments; white space does not count.
std::string fetch_fingerprint(const jsonc::Node& array, std::size_t index);
std::uint64_t fetch_fingerprint_number(const jsonc::Node& array, std::size_t index);

std::optional<ModuleKind> entry_module_kind(const jsonc::Node& entry);
// The "folders" path of a plain disk entry (no "format"), or nothing.
std::optional<std::string> entry_disk_folder(const jsonc::Node& entry);
std::span<const std::string_view> kind_extra_keys(std::optional<ModuleKind> kind);
// A member beyond the nine the writer manages and the kind's extras.
bool has_foreign_keys(const jsonc::Node& entry, std::span<const std::string_view> extra);
bool show_all_ips_fits(const jsonc::Node& entry, std::string_view module_id);
// Whether the first entry imported from the file that carries `member` as true exists.
bool first_entry_with_flag(const jsonc::Node& root, const std::vector<design::sysinfo::FetchItem>& items,
                           std::string_view member);

}  // namespace zarnwick::adapters::fastfetch
