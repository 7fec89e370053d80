/*
 * Works out what an existing entry of a fastfetch modules array is. Type, format and folders
 * decide the kind, the kind decides which members may stand beside the common ones, and a
 * fingerprint over the printed entry lets callers recognise it later. The functions only read the
 * parsed tree and keep no state between calls except a text buffer for each thread.
 */
#include "adapters/fastfetch/zarnwick_lines.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "adapters/fastfetch/keytext.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

constexpr std::array<std::string_view, 9> kCommonMembers = {
    "type", "key", "keyColor", "outputColor", "percent", "temp", "health", "showEmptySlots", "showAllIps"};
// Disk folder entries have no "format" among their extras because having none is what defines that
// kind.
constexpr std::array<std::string_view, 1> kGpuDriverExtras = {"format"};
constexpr std::array<std::string_view, 2> kOsAgeExtras = {"format", "folders"};
constexpr std::array<std::string_view, 1> kDiskFolderExtras = {"folders"};

}  // namespace

std::uint64_t fetch_fingerprint_number(const jsonc::Node& array, std::size_t index) {
  // A large array asks this for every entry: one buffer serves them all.
  thread_local std::string text;
  text.clear();
  // An index without an element leaves the text empty, so the result is the number for empty text
  // and not an error.
  if (const jsonc::Node* entry = array.element(index)) entry->append_text(text);
  return design::sysinfo::fetch_fingerprint_number(text);
}

std::string fetch_fingerprint(const jsonc::Node& array, std::size_t index) {
  return design::sysinfo::fetch_fingerprint_digits(fetch_fingerprint_number(array, index));
}

namespace {

// The folders of a disk entry without a format: a path from the root, of no more than 256 bytes
// and no control characters.
std::optional<std::string> disk_folder_of(const jsonc::Node& entry) {
  // The root "/" passes too: one byte, and it starts with a slash.
  auto folders = jsonc_as_string(entry.get("folders"));
  if (!folders || folders->empty() || folders->size() > 256 || !folders->starts_with('/') ||
      has_control_char(*folders))
    return std::nullopt;
  return folders;
}

}  // namespace

std::optional<ModuleKind> entry_module_kind(const jsonc::Node& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto type = module_type_lowercase(entry);
  // Only these two types have kinds of their own.
  if (type != "gpu" && type != "disk") return std::nullopt;
  const jsonc::Node* format_node = entry.get("format");
  const auto format = jsonc_as_string(format_node);
  // The match is exact: "{driver}" gives gpudriver, while "{driver} x" gives no kind.
  if (type == "gpu") return format == "{driver}" ? std::optional(ModuleKind::gpudriver) : std::nullopt;
  // The closing brace is left out of the search, so a placeholder with options after the name
  // matches as well.
  if (jsonc_as_string(entry.get("folders")) == "/" && format && format->find("{create-time") != std::string::npos)
    return ModuleKind::osage;
  // Tests the node and not the decoded string: a "format" that is present but not a string must
  // also rule out a plain folder entry.
  if (!format_node && disk_folder_of(entry)) return ModuleKind::disk_folder;
  return std::nullopt;
}

std::optional<std::string> entry_disk_folder(const jsonc::Node& entry) {
  if (!entry.is_object() || module_type_lowercase(entry) != "disk" || entry.get("format")) return std::nullopt;
  return disk_folder_of(entry);
}

// The spans point into constants of static lifetime, so callers may keep them. No kind means no
// extras.
std::span<const std::string_view> kind_extra_keys(std::optional<ModuleKind> kind) {
  if (!kind) return {};
  switch (*kind) {
    case ModuleKind::gpudriver:
      return kGpuDriverExtras;
    case ModuleKind::osage:
      return kOsAgeExtras;
    case ModuleKind::disk_folder:
      return kDiskFolderExtras;
  }
  return {};
}

bool has_foreign_keys(const jsonc::Node& entry, std::span<const std::string_view> extra) {
  return !entry.keys_within(kCommonMembers, extra);
}

// An absent member fits any module; a present one must be a boolean and belong to localip.
bool show_all_ips_fits(const jsonc::Node& entry, std::string_view module_id) {
  const jsonc::Node* member = entry.is_object() ? entry.get("showAllIps") : nullptr;
  if (!member) return true;
  return member->bool_value().has_value() && module_id == "localip";
}

bool first_entry_with_flag(const jsonc::Node& root, const std::vector<design::sysinfo::FetchItem>& items,
                           std::string_view member) {
  const jsonc::Node* modules = root.get("modules");
  if (!modules || !modules->is_array()) return false;
  for (std::size_t i = 0; i < modules->size(); ++i) {
    const jsonc::Node* entry = modules->element(i);
    if (!entry->is_object()) continue;
    // origin is compared with the index in the modules array, so i must count the skipped entries
    // too.
    auto item = std::find_if(items.begin(), items.end(),
                             [&](const design::sysinfo::FetchItem& it) { return it.origin == i && !it.keep_native; });
    if (item == items.end()) continue;
    const jsonc::Node* value = entry->get(member);
    // A value that is not a boolean compares unequal to true and the search goes on, as it does
    // after false.
    if (value && value->bool_value() == true) return true;
  }
  return false;
}

}  // namespace zarnwick::adapters::fastfetch
