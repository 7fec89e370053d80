/*
 * Keeps a fixed table of fastfetch modules and answers lookups on module names from it. On first
 * use the table is turned into entries that own their strings, and later calls share that one
 * list. A name lookup first reduces a disk name with a path to plain "disk", then folds the case
 * and searches an index of row numbers sorted by id. A row number therefore has to mean the same
 * position in the table and in the list. The syntax check for ids stands apart and does not
 * consult the table.
 */
#include "design/sysinfo/fetch_catalog.hpp"

#include "lib/utf8.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace zarnwick::design::sysinfo {
namespace {

// The compile-time form of an entry. It holds views of string literals, so the table needs no
// allocation and the compiler can measure the ids; build_catalog copies the texts into owned
// strings.
struct Row {
  char32_t icon;  // 0: none
  std::string_view id;
  std::string_view label;
  std::string_view color;
  bool shows_percent;
  bool has_key;
};

// The row order is the order callers see. Ids have to be lower case: the lookup folds the name it
// is asked for but not the id, so an id with a capital would not be found.
constexpr Row kRows[] = {
    {0xF17C, "os", "OS", "light_cyan", false, true},
    {0xF0322, "host", "Host", "light_cyan", false, true},
    {0xF013, "kernel", "Kernel", "light_cyan", false, true},
    {0xF0150, "uptime", "Uptime", "light_cyan", false, true},
    {0xF03D6, "packages", "Packages", "light_cyan", false, true},
    {0xF489, "shell", "Shell", "light_cyan", false, true},
    {0xF09E8, "de", "Desktop", "cyan", false, true},
    {0xF488, "wm", "Window Manager", "cyan", false, true},
    {0xF027C, "wmtheme", "WM Theme", "cyan", false, true},
    {0xF027C, "theme", "Theme", "cyan", false, true},
    {0xF003B, "icons", "Icons", "cyan", false, true},
    {0xF031, "font", "Font", "cyan", false, true},
    {0xF0245, "cursor", "Cursor", "cyan", false, true},
    {0xE795, "terminal", "Terminal", "cyan", false, true},
    {0xF031, "terminalfont", "Terminal Font", "cyan", false, true},
    {0xF0EE0, "cpu", "CPU", "blue", false, true},
    {0xF0EE0, "cpuusage", "CPU Usage", "blue", true, true},
    {0xF08AE, "gpu", "GPU", "blue", false, true},
    {0xF08AE, "gpudriver", "GPU Driver", "blue", false, true},
    {0xF046D, "memory", "Memory", "blue", true, true},
    {0xF046D, "swap", "Swap", "blue", true, true},
    {0xF0A0, "disk", "Disk", "blue", true, true},
    {0xF0379, "display", "Display", "blue", false, true},
    {0xF240, "battery", "Battery", "blue", true, true},
    {0xF1E6, "poweradapter", "Power Adapter", "blue", false, true},
    {0xF06F3, "localip", "Local IP", "blue", false, true},
    {0xF1AB, "locale", "Locale", "cyan", false, true},
    {0xF073, "datetime", "Date & Time", "cyan", false, true},
    {0x0, "loadavg", "Load Average", "cyan", false, true},
    {0x0, "processes", "Processes", "cyan", false, true},
    {0x0, "initsystem", "Init System", "cyan", false, true},
    {0x0, "bootmgr", "Boot Manager", "cyan", false, true},
    {0x0, "bios", "BIOS", "blue", false, true},
    {0xF035B, "board", "Board", "blue", false, true},
    {0xF08AE, "vulkan", "Vulkan", "blue", false, true},
    {0xF0954, "osage", "OS Age", "light_cyan", false, true},
    {0x0, "chassis", "Chassis", "blue", false, true},
    {0xF185, "brightness", "Brightness", "blue", true, true},
    {0xF028, "sound", "Sound", "blue", true, true},
    {0xF001, "media", "Media", "blue", false, true},
    {0xF03E, "wallpaper", "Wallpaper", "cyan", false, true},
    {0x0, "editor", "Editor", "cyan", false, true},
    {0x0, "users", "Users", "cyan", false, true},
    {0xF02CA, "physicaldisk", "Physical Disk", "blue", false, true},
    {0xF04C5, "top", "Top", "blue", false, true},
    {0xF035B, "physicalmemory", "Physical Memory", "blue", false, true},
    {0xF0EE0, "cpucache", "CPU Cache", "blue", false, true},
    {0xF02CA, "diskio", "Disk I/O", "blue", false, true},
    {0xF01BC, "btrfs", "Btrfs", "blue", false, true},
    {0xF01BC, "zpool", "Zpool", "blue", true, true},
    {0xF08AE, "opengl", "OpenGL", "blue", false, true},
    {0xF08AE, "opencl", "OpenCL", "blue", false, true},
    {0xF0567, "codec", "Codec", "blue", false, true},
    {0xF033E, "tpm", "TPM", "blue", false, true},
    {0xF05A9, "wifi", "Wifi", "blue", false, true},
    {0xF06F3, "netio", "Net I/O", "blue", false, true},
    {0xF01D6, "dns", "DNS", "blue", false, true},
    {0xF00AF, "bluetooth", "Bluetooth", "blue", false, true},
    {0xF00AF, "bluetoothradio", "Bluetooth Radio", "blue", false, true},
    {0xF030C, "keyboard", "Keyboard", "cyan", false, true},
    {0xF037D, "mouse", "Mouse", "cyan", false, true},
    {0xF0297, "gamepad", "Gamepad", "cyan", false, true},
    {0xF0100, "camera", "Camera", "cyan", false, true},
    {0xF0379, "monitor", "Monitor", "blue", false, true},
    {0xF0342, "lm", "LM", "cyan", false, true},
    {0xF03D8, "terminaltheme", "Terminal Theme", "cyan", false, true},
    {0xF018D, "terminalsize", "Terminal Size", "cyan", false, true},
    {0xF0386, "player", "Media Player", "blue", false, true},
    {0x0, "separator", "Separator", "light_cyan", false, false},
    {0x0, "title", "Title", "light_cyan", false, false},
    {0x0, "colors", "Colors", "light_cyan", false, false},
};
static_assert(std::size(kRows) == 71);

// Comes to 14, from "physicalmemory" and "bluetoothradio". It sizes the fold buffer of
// fetch_catalog_find_module and follows the table by itself when a longer id is added.
constexpr std::size_t kLongestId = [] {
  std::size_t longest = 0;
  for (const Row& r : kRows) longest = std::max(longest, r.id.size());
  return longest;
}();

// Adds one entry per row, in row order and without skipping, so entry i describes kRows[i];
// fetch_catalog_find_module relies on that. in_builder is not set here and keeps its default,
// true.
std::vector<FetchModuleEntry> build_catalog() {
  std::vector<FetchModuleEntry> out;
  out.reserve(std::size(kRows));
  for (const Row& r : kRows) {
    FetchModuleEntry e;
    // A row without a glyph leaves the optional unset, which callers can tell from a set text.
    if (r.icon != 0) e.icon = lib::encode_utf8(r.icon);
    e.id = r.id;
    e.label = r.label;
    e.default_color = r.color;
    e.shows_percent = r.shows_percent;
    e.has_key = r.has_key;
    out.push_back(std::move(e));
  }
  return out;
}

// Independent of the locale: bytes outside A to Z, including those of multi-byte UTF-8 characters,
// come back unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The size test comes first because the loop uses the positions of a to index b as well.
bool equals_ascii_fold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace

std::span<const FetchModuleEntry> fetch_module_catalog() {
  // The language runs this initialisation once, even if several threads make the first call. The
  // vector is const, so spans and entry pointers handed out stay valid until static objects are
  // destroyed at exit.
  static const std::vector<FetchModuleEntry> catalog = build_catalog();
  return catalog;
}

// The prefix matches in either case but the path is returned as written: "DISK:/Home" gives
// "/Home". The result is a view into name and lives no longer than the caller's text. The 256
// limit counts bytes, not characters.
std::optional<std::string_view> fetch_catalog_match_disk_prefix(std::string_view name) {
  if (name.size() < 5 || !equals_ascii_fold(name.substr(0, 5), "disk:")) return std::nullopt;
  std::string_view path = name.substr(5);
  if (path.empty() || path.size() > 256 || path.front() != '/') return std::nullopt;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the test against 0x20,
    // which would refuse every non-ASCII path.
    const auto b = static_cast<unsigned char>(path[i]);
    if (b < 0x20 || b == 0x7F) return std::nullopt;
    // U+0080..U+009F are the two-byte sequences C2 80 .. C2 9F.
    if (b == 0xC2 && i + 1 < path.size()) {
      // For example C2 85 (U+0085) is refused, while C2 A0 (U+00A0) passes.
      const auto next = static_cast<unsigned char>(path[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return std::nullopt;
    }
  }
  return path;
}

const FetchModuleEntry* fetch_catalog_find_module(std::string_view name) {
  // Has to precede the length test: "disk:/home/user/data" has 20 bytes and would be turned away
  // there. A disk name whose path is refused stays as it is and finds nothing, since no id
  // contains a colon.
  if (fetch_catalog_match_disk_prefix(name)) name = "disk";
  // The ids are lower case and short: a name no longer than the longest is folded once and
  // looked up among the ids in sorted order (the first row of an id where it were listed twice).
  if (name.size() > kLongestId) return nullptr;
  std::array<char, kLongestId> folded{};
  for (std::size_t i = 0; i < name.size(); ++i) folded[i] = ascii_lower(name[i]);
  const std::string_view key(folded.data(), name.size());
  // Sorts row numbers instead of rows, so the table keeps its display order and a hit leads
  // straight to the catalogue entry. "CPU" folds to "cpu" and ends at row 15, counted from 0.
  static const std::array<std::size_t, std::size(kRows)> by_id = [] {
    std::array<std::size_t, std::size(kRows)> order{};
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) { return kRows[a].id < kRows[b].id; });
    return order;
  }();
  const auto at = std::lower_bound(by_id.begin(), by_id.end(), key,
                                   [](std::size_t row, std::string_view id) { return kRows[row].id < id; });
  // lower_bound yields the first id not less than the key, which may be another id: "cp" lands on
  // "cpu". The comparison rejects that, and the empty name too.
  if (at == by_id.end() || kRows[*at].id != key) return nullptr;
  return &fetch_module_catalog()[*at];
}

// Checks the spelling, not whether the module exists: "foo_1" passes, while "disk:/home" fails on
// its colon and slash although the lookup accepts it.
bool is_valid_fetch_module_id(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace zarnwick::design::sysinfo
