/*
 * Gathers the values shown for a machine by reading files below a given root, asking statvfs for
 * disk sizes and, for one package count, running rpm. collect_system_identity calls one reader per
 * value, and a reader gives none when its source is missing or unusable, so one failure leaves the
 * other values intact. The readers build their texts through filter_identity_value, which cleans a
 * text and refuses it as a whole when one word looks like an address or a serial number. Nothing
 * is kept between calls.
 */
#include "services/identity/identity.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "adapters/fastfetch/keytext.hpp"
#include "lib/app_error.hpp"
#include "lib/files.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "system/process/process.hpp"
#include "system/text/text.hpp"

namespace zarnwick::services::identity {
namespace fs = std::filesystem;
namespace text = system::text;

namespace {

// Counted in decoded characters, not bytes. A longer value is cut here, not refused.
constexpr std::size_t kValueLimit = 120;

// Covers the C0 range, DEL and the C1 range, so U+0085 and U+009B count as well.
bool is_control(char32_t cp) { return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F); }

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// True for an empty text as well, so the callers test the length first.
bool all_hex(std::string_view s) { return std::ranges::all_of(s, is_hex); }

bool is_ipv4(std::string_view s) {
  std::string z(s);
  in_addr a{};
  return ::inet_pton(AF_INET, z.c_str(), &a) == 1;
}
bool is_ipv6(std::string_view s) {
  std::string z(s);
  in6_addr a{};
  return ::inet_pton(AF_INET6, z.c_str(), &a) == 1;
}

// Every part of `word` split at `sep` has exactly the given hexadecimal length.
bool hex_groups(std::string_view word, char sep, std::initializer_list<std::size_t> lengths) {
  auto parts = text::split_all(word, sep);
  // The counts must match before parts[i] is indexed below.
  if (parts.size() != lengths.size()) return false;
  std::size_t i = 0;
  for (std::size_t len : lengths) {
    if (parts[i].size() != len || !all_hex(parts[i])) return false;
    ++i;
  }
  return true;
}

// Judges one word, cut out by filter_identity_value, by its shape alone. The last test takes ten
// or more ASCII letters and digits with at least four digits and one capital: "PF3ABC1234" is
// refused, while "i9-14900KF" passes because of its hyphen.
bool word_reveals(std::string_view w) {
  // An IP address, optionally with a zone ("fe80::1%eth0").
  std::string_view addr = w.substr(0, w.find('%'));
  // Without a '%' find gives npos, and substr then keeps the whole word.
  if (is_ipv4(addr) || is_ipv6(addr)) return true;
  // An IPv4 address with a port.
  if (auto colon = w.rfind(':'); colon != std::string_view::npos) {
    std::string_view port = w.substr(colon + 1);
    if (!port.empty() && port.size() <= 5 && std::ranges::all_of(port, is_digit) && colon <= 15 &&
        is_ipv4(w.substr(0, colon)))
      return true;
  }
  // Hardware addresses.
  if (hex_groups(w, ':', {2, 2, 2, 2, 2, 2}) || hex_groups(w, '-', {2, 2, 2, 2, 2, 2})) return true;
  if (hex_groups(w, '.', {4, 4, 4})) return true;
  // A bare hardware address must mix digits and letters, so a plain number of twelve digits is not
  // taken for one.
  if (w.size() == 12 && all_hex(w) && std::ranges::any_of(w, is_digit) &&
      std::ranges::any_of(w, [](char c) { return !is_digit(c); }))
    return true;
  if (hex_groups(w, '-', {8, 4, 4, 4, 12})) return true;  // a UUID
  // A serial number.
  if (w.size() >= 10 && std::ranges::all_of(w, [](char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }) &&
      std::ranges::count_if(w, is_digit) >= 4 && std::ranges::any_of(w, [](char c) { return c >= 'A' && c <= 'Z'; }))
    return true;
  return false;
}

bool is_word_break(char32_t cp) {
  if (lib::is_unicode_white_space(cp)) return true;
  switch (cp) {
    case '"': case '\'': case '(': case ')': case ',': case '/': case ';': case '[': case ']': return true;
    default: return false;
  }
}

std::string_view first_line(std::string_view s) {
  auto nl = s.find('\n');
  std::string_view line = s.substr(0, nl);
  // A carriage return belongs to the line end only where a newline followed. A lone one stays and
  // is dropped later as a control character.
  if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The second file is tried only when the first cannot be read. A host name that the filter refuses
// gives none, not the other file's name.
std::optional<std::string> read_host(const fs::path& root) {
  auto t = read_root_file(root, "proc/sys/kernel/hostname");
  if (!t) t = read_root_file(root, "etc/hostname");
  if (!t) return std::nullopt;
  return filter_identity_value(first_line(*t));
}

std::optional<std::string> read_cpu(const fs::path& root) {
  auto t = read_root_file(root, "proc/cpuinfo");
  if (!t) return std::nullopt;
  for (auto line : text::split_lines(*t)) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (text::trim(line.substr(0, colon)) != "model name") continue;
    // The first "model name" line decides, even when the filter refuses its value; the blocks of
    // further processors are not looked at.
    return filter_identity_value(text::trim(line.substr(colon + 1)));
  }
  return std::nullopt;
}

// Gives the name of the kernel driver of the first card that has a usable one, such as "amdgpu",
// not the product name.
std::optional<std::string> read_gpu(const fs::path& root) {
  std::error_code ec;
  fs::directory_iterator it(root / "sys/class/drm", ec), end;
  if (ec) return std::nullopt;
  std::vector<fs::path> cards;
  for (; it != end; it.increment(ec)) {
    if (ec) return std::nullopt;
    const std::string name = it->path().filename().string();
    // "card0" is a device, while "card0-HDMI-A-1" is one of its connectors and is passed over.
    if (!lib::is_valid_utf8(name) || !name.starts_with("card") || name.find('-') != std::string::npos) continue;
    cards.push_back(it->path());
  }
  // Directory order is not defined, so sorting keeps the choice stable. The names compare as text:
  // card10 comes before card2.
  std::ranges::sort(cards);
  for (const auto& card : cards) {
    auto uevent = read_root_file(card, "device/uevent");
    if (!uevent) continue;
    for (auto line : text::split_lines(*uevent)) {
      if (!line.starts_with("DRIVER=")) continue;
      // 7 is the length of "DRIVER=". A refused value ends the search in this card, and the next
      // card gets its turn.
      if (auto v = filter_identity_value(line.substr(7))) return v;
      break;
    }
  }
  return std::nullopt;
}

std::optional<std::string> read_memory(const fs::path& root) {
  auto t = read_root_file(root, "proc/meminfo");
  if (!t) return std::nullopt;
  auto total = meminfo_kib(*t, "MemTotal");
  auto available = meminfo_kib(*t, "MemAvailable");
  if (!total || !available) return std::nullopt;
  // The numbers are unsigned: without this test an available amount above the total would wrap to
  // a huge value.
  const std::uint64_t used = *available > *total ? 0 : *total - *available;
  // The inputs are KiB and 1048576 KiB make one GiB. A total of 16777216 with 12582912 available
  // leaves 4194304 used and gives "4.0 GiB / 16.0 GiB".
  return filter_identity_value(fmt::format("{:.1f} GiB / {:.1f} GiB", static_cast<double>(used) / 1048576.0,
                                           static_cast<double>(*total) / 1048576.0));
}

std::optional<std::string> read_uptime(const fs::path& root) {
  auto t = read_root_file(root, "proc/uptime");
  if (!t) return std::nullopt;
  auto words = text::split_white(*t);
  if (words.empty()) return std::nullopt;
  std::string word(words.front());
  char* endp = nullptr;
  const double seconds = std::strtod(word.c_str(), &endp);
  // The number must fill the whole first word; a word with anything after the digits gives none.
  if (endp != word.c_str() + word.size()) return std::nullopt;
  // Cut to whole seconds; negative and NaN count as 0, too large as the largest.
  const std::uint64_t s = !(seconds > 0)       ? 0
                          : seconds >= 1.8e19 ? UINT64_MAX
                                              : static_cast<std::uint64_t>(seconds);
  // 93784 seconds give 1 day, 2 hours and 3 minutes, shown as "1d 2h 3m". Below 86400 seconds the
  // day part is left out.
  const std::uint64_t days = s / 86400, hours = (s % 86400) / 3600, minutes = (s % 3600) / 60;
  return filter_identity_value(s >= 86400 ? fmt::format("{}d {}h {}m", days, hours, minutes)
                                          : fmt::format("{}h {}m", hours, minutes));
}

// An error, such as a missing path or a refused access, counts as no folder.
bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Asks pacman, dpkg and rpm in this order, and the first database with a count above 0 gives the
// answer. The counts are not added up.
std::optional<std::string> read_packages(const fs::path& root) {
  // The outer optional tells whether this database counts at all, the inner one is the filtered
  // text. A count of 0 gives an empty outer value, and the search goes on with the next database.
  auto counted = [](std::uint64_t n, std::string_view db) -> std::optional<std::optional<std::string>> {
    if (n == 0) return std::nullopt;
    return filter_identity_value(fmt::format("{} ({})", n, db));
  };
  std::uint64_t pacman = 0;
  std::error_code ec;
  fs::directory_iterator it(root / "var/lib/pacman/local", ec), end;
  // Each installed package has a folder of its own, so plain files beside them are not counted. If
  // the folder cannot be opened, ec is set, the loop does not run and the count stays 0.
  for (; !ec && it != end; it.increment(ec))
    if (is_folder(it->path())) ++pacman;
  if (auto r = counted(pacman, "pacman")) return *r;

  std::uint64_t dpkg = 0;
  if (auto status = read_root_file(root, "var/lib/dpkg/status")) {
    std::string_view rest = *status;
    while (true) {
      // An empty line separates the packages. The last one may have none after it: cut is then
      // npos, substr takes the rest, and the loop ends after counting it. Removed packages whose
      // settings remain carry another status and are not counted.
      auto cut = rest.find("\n\n");
      if (rest.substr(0, cut).find("Status: install ok installed") != std::string_view::npos) ++dpkg;
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 2);
    }
  }
  if (auto r = counted(dpkg, "dpkg")) return *r;

  // rpm reports on the running system and knows nothing of another root, so it is asked only when
  // the root is "/".
  if (root == fs::path("/") && is_folder(root / "var/lib/rpm")) {
    if (auto rpm = system::process::find_executable("rpm")) {
      // The format prints one dot and a newline per package, so the number of lines is the number
      // of packages.
      auto out = system::process::run_probe(*rpm, {"-qa", "--qf", ".\n"}, 65536, {});
      if (out && out->success)
        if (auto r = counted(text::split_lines(out->stdout_text).size(), "rpm")) return *r;
    }
  }
  return std::nullopt;
}

struct Mount {
  std::string device, mountpoint;
};

// Expects device and mount point already unescaped and the type in lower case, as the list of
// types is compared exactly.
bool skipped_mount(const std::string& device, const std::string& mp, const std::string& type) {
  static constexpr std::array<std::string_view, 21> kExcluded = {
      "squashfs", "tmpfs",    "devtmpfs", "overlay",  "autofs",  "efivarfs",   "proc",
      "sysfs",    "devpts",   "cgroup",   "cgroup2",  "pstore",  "tracefs",    "debugfs",
      "securityfs", "fusectl", "configfs", "hugetlbfs", "mqueue", "ramfs",     "iso9660"};
  // A source outside /dev/, such as the network share "server:/export", is left out as well.
  if (!device.starts_with("/dev/") || device.starts_with("/dev/loop") || device.starts_with("/dev/ram") ||
      device.starts_with("/dev/zram"))
    return true;
  if (std::ranges::find(kExcluded, type) != kExcluded.end()) return true;
  for (std::size_t i = 0; i < mp.size();) {
    std::size_t at = i;
    auto cp = lib::decode_utf8_at(mp, i);
    if (!cp) {
      // Goes on one byte after the start of the failed sequence, so the loop always advances.
      i = at + 1;
      continue;
    }
    if (is_control(*cp)) return true;
  }
  if (mp.size() > 256) return true;
  // The exact names are tested here and the folders below them by prefixes ending in '/', so
  // "/bootstrap" is kept.
  if (mp == "/boot" || mp == "/efi") return true;
  for (std::string_view prefix : {"/boot/", "/efi/", "/snap/", "/var/lib/docker/", "/var/lib/containers/"})
    if (mp.starts_with(prefix)) return true;
  return false;
}

bool mount_entry_before(const Mount& a, const Mount& b) {
  // The root comes first. For two roots the result is false, because a sort needs an order in
  // which no entry stands before itself.
  if (a.mountpoint == "/" || b.mountpoint == "/") return a.mountpoint == "/" && b.mountpoint != "/";
  return a.mountpoint < b.mountpoint;
}

// Works in three steps: one mount point is chosen per device, the pairs are sorted with "/" in
// front, and then size, label and type are added. A disk whose size cannot be read is left out.
std::vector<IdentityDisk> read_disks(const fs::path& root) {
  std::vector<IdentityDisk> disks;
  auto mounts = read_root_file(root, "proc/mounts");
  if (!mounts) return disks;
  std::map<std::string, std::string> kept;  // device -> mount point
  for (auto line : text::split_lines(*mounts)) {
    auto fields = text::split_white(line);
    if (fields.size() < 3) continue;
    std::string device = unescape_mount_field(fields[0]);
    std::string mp = unescape_mount_field(fields[1]);
    if (skipped_mount(device, mp, text::ascii_lower(fields[2]))) continue;
    auto [it, fresh] = kept.try_emplace(device, mp);
    if (fresh) continue;
    // "/" wins over everything, otherwise the shorter path, and the earlier line on equal length.
    // A device mounted at /srv/data and then at /home is listed as /home.
    if (mp == "/" || (it->second != "/" && mp.size() < it->second.size())) it->second = mp;
  }
  std::vector<Mount> pairs;
  for (auto& [device, mp] : kept) pairs.push_back({device, mp});
  std::ranges::stable_sort(pairs, mount_entry_before);
  std::size_t number = 0;
  for (const auto& m : pairs) {
    // Counted before the size is read, so a skipped disk still uses up its number in the fallback
    // names.
    ++number;
    auto usage = disk_usage(m.mountpoint);
    if (!usage) continue;
    std::optional<std::string> label;
    if (auto l = adapters::fastfetch::folder_display_label(m.mountpoint)) label = filter_identity_value(*l);
    if (!label) label = filter_identity_value(m.device);
    if (!label) label = fallback_drive_name(number);
    std::string text_out = usage->text;
    // The map kept no file system type, so the lines are searched again for the chosen mount
    // point. Without a match the text stays as it is; with one it ends like "(13%) - ext4".
    for (auto line : text::split_lines(*mounts)) {
      auto fields = text::split_white(line);
      if (fields.size() < 3) continue;
      std::string second(fields[1]);
      for (std::size_t pos; (pos = second.find("\\040")) != std::string::npos;) second.replace(pos, 4, " ");
      if (second != m.mountpoint) continue;
      if (auto type = filter_identity_value(fields[2])) {
        text_out = fmt::format("{} - {}", text_out, *type);
        break;
      }
    }
    disks.push_back({m.mountpoint, *label, std::move(text_out), usage->pct});
  }
  return disks;
}

// Joins both names as "GNOME (Mutter / GNOME Shell)" and shows equal ones once: Hyprland as
// desktop and compositor gives just "Hyprland".
std::optional<std::string> read_de_wm(const system::SystemInfo& info) {
  std::optional<std::string> de, wm;
  if (info.desktop_environment) {
    std::string d = desktop_display_name(*info.desktop_environment);
    if (!d.empty() && d != "Unknown") de = std::move(d);
  }
  if (info.compositor) wm = compositor_display_name(info.compositor->name);
  if (!de && !wm) return std::nullopt;
  if (!de) return filter_identity_value(*wm);
  if (!wm || *de == *wm) return filter_identity_value(*de);
  return filter_identity_value(fmt::format("{} ({})", *de, *wm));
}

}  // namespace

std::optional<std::string> filter_identity_value(std::string_view input) {
  // Decoded first, bytes that are no UTF-8 becoming U+FFFD: dropping a control character
  // afterwards can then never join the bytes around it into a new character.
  std::string cleaned;
  cleaned.reserve(input.size());
  for (std::size_t i = 0; i < input.size();) {
    std::size_t at = i;
    auto cp = lib::decode_utf8_at(input, i);
    if (!cp) {
      cleaned.append("\xEF\xBF\xBD");
      i = at + 1;
      continue;
    }
    if (!is_control(*cp)) cleaned.append(input.substr(at, i - at));
  }
  std::string_view trimmed = lib::trim_unicode(cleaned);
  if (trimmed.empty()) return std::nullopt;

  std::size_t word_start = 0;
  std::size_t chars = 0, cut = trimmed.size();
  // Runs one round past the last byte. That round counts as a word break, so the last word is
  // checked too. Words behind the cut are also checked and can still refuse the value.
  for (std::size_t i = 0; i <= trimmed.size();) {
    std::size_t at = i;
    bool brk = true;
    if (i < trimmed.size()) {
      auto cp = lib::decode_utf8_at(trimmed, i);
      if (!cp) i = at + 1;
      brk = cp && is_word_break(*cp);
      // The start byte of character 121, so the cut cannot split a UTF-8 sequence.
      if (++chars == kValueLimit + 1) cut = at;
    } else {
      ++i;
    }
    if (brk) {
      // Two breaks in a row leave an empty word, which is not tested.
      if (at > word_start && word_reveals(trimmed.substr(word_start, at - word_start))) return std::nullopt;
      word_start = i;
    }
  }
  // The cut can end on white space: trimmed again after it.
  return std::string(lib::trim_unicode(trimmed.substr(0, cut)));
}

// Leading slashes must go: joining a path with an absolute one would drop the root and read from
// the real "/".
std::optional<std::string> read_root_file(const fs::path& root, std::string_view relative) {
  while (relative.starts_with('/')) relative.remove_prefix(1);
  auto bytes = lib::read_file_capped(root / fs::path(relative), UINT64_MAX);
  // One invalid sequence refuses the whole file, so callers can work on the text without further
  // checks of its encoding.
  if (!bytes || !lib::is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

// /proc/mounts writes a space, tab, newline or backslash as a backslash and three octal digits.
// Bytes are collected first and converted at the end, as one character can be made of several
// bytes.
std::string unescape_mount_field(std::string_view f) {
  std::string bytes;
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] == '\\' && i + 3 < f.size() && octal(f[i + 1]) && octal(f[i + 2]) && octal(f[i + 3])) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. The mask keeps values above "\377" within
      // one byte.
      bytes.push_back(static_cast<char>(((f[i + 1] - '0') * 64 + (f[i + 2] - '0') * 8 + (f[i + 3] - '0')) & 0xFF));
      i += 3;
    } else {
      bytes.push_back(f[i]);
    }
  }
  return lib::lossy_utf8(bytes);
}

std::optional<std::uint64_t> meminfo_kib(std::string_view meminfo, std::string_view key) {
  for (auto line : text::split_lines(meminfo)) {
    // The colon must follow the key at once, so "Active" does not match the line "Active(anon):".
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':') continue;
    auto words = text::split_white(line.substr(key.size() + 1));
    if (words.empty()) continue;
    std::string_view w = words.front();
    if (w.starts_with('+')) w.remove_prefix(1);
    if (w.empty() || !std::ranges::all_of(w, is_digit)) continue;
    std::uint64_t v = 0;
    bool overflow = false;
    for (char c : w) {
      // Tests before multiplying whether v * 10 plus the digit still fits. A number that is too
      // large makes the line count as unusable, and the search goes on.
      if (v > (UINT64_MAX - static_cast<std::uint64_t>(c - '0')) / 10) overflow = true;
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (!overflow) return v;
  }
  return std::nullopt;
}

// Takes KiB. 1073741824 KiB are 1024 GiB and therefore shown as "1.00 TiB".
std::string format_gib(std::uint64_t kib) {
  const double gib = static_cast<double>(kib) / 1048576.0;
  if (gib < 1024.0) return fmt::format("{:.2f} GiB", gib);
  return fmt::format("{:.2f} TiB", gib / 1024.0);
}

std::optional<DiskUsage> disk_usage(const fs::path& folder) {
  const std::string& name = folder.native();
  // c_str() would end at an embedded zero byte, and statvfs would be asked about another folder.
  if (name.find('\0') != std::string::npos) return std::nullopt;
  struct statvfs st {};
  if (::statvfs(name.c_str(), &st) != 0) return std::nullopt;
  // 128 bits hold the product of block size and block count without overflow.
  const unsigned __int128 frsize = st.f_frsize;
  const unsigned __int128 total_bytes = frsize * st.f_blocks;
  const unsigned __int128 total_kib = total_bytes / 1024;
  // Pseudo file systems can report no blocks; this also protects the division below.
  if (total_kib == 0) return std::nullopt;
  const unsigned __int128 free_kib = frsize * st.f_bfree / 1024;
  const unsigned __int128 used_kib = free_kib > total_kib ? 0 : total_kib - free_kib;
  // total_bytes / 2048 is half of total_kib, which rounds to the nearest percent. With 1000 KiB in
  // total and 126 used, (12600 + 500) / 1000 gives 13.
  unsigned __int128 pct = (used_kib * 100 + total_bytes / 2048) / total_kib;
  if (pct > 100) pct = 100;
  auto text_out = filter_identity_value(fmt::format("{} / {} ({}%)", format_gib(static_cast<std::uint64_t>(used_kib)),
                                                    format_gib(static_cast<std::uint64_t>(total_kib)),
                                                    static_cast<unsigned>(pct)));
  if (!text_out) return std::nullopt;
  return DiskUsage{std::move(*text_out), static_cast<std::uint8_t>(pct)};
}

// The text "Unknown" is also a signal: read_de_wm treats it as no desktop at all.
std::string desktop_display_name(const system::DesktopEnvironment& de) {
  using K = system::DesktopEnvironment::Kind;
  switch (de.kind) {
    case K::Kde: return "KDE Plasma";
    case K::Gnome: return "GNOME";
    case K::Hyprland: return "Hyprland";
    case K::Sway: return "Sway";
    case K::Xfce: return "XFCE";
    case K::Lxqt: return "LXQt";
    case K::Cinnamon: return "Cinnamon";
    case K::Mate: return "MATE";
    case K::Cosmic: return "COSMIC";
    case K::Other: return de.other;
    case K::Unknown: break;
  }
  return "Unknown";
}

// read_de_wm compares these names with those of desktop_display_name, so Hyprland and Sway must be
// spelled alike in both.
std::string compositor_display_name(const system::CompositorKind& kind) {
  using K = system::CompositorKind::Kind;
  switch (kind.kind) {
    case K::KWinWayland: return "KWin (Wayland)";
    case K::KWinX11: return "KWin (X11)";
    case K::Mutter: return "Mutter / GNOME Shell";
    case K::Hyprland: return "Hyprland";
    case K::Sway: return "Sway";
    case K::Wayfire: return "Wayfire";
    case K::Niri: return "Niri";
    case K::Labwc: return "Labwc";
    case K::CosmicComp: return "COSMIC Comp";
    case K::Xfwm4: return "Xfwm4";
    case K::Other: return kind.other;
    case K::Unknown: break;
  }
  return "Unknown";
}

std::string fallback_drive_name(std::size_t number) {
  // The format is chosen at run time, so fmt cannot check it while compiling; both texts need
  // exactly one placeholder.
  return fmt::format(fmt::runtime(lib::english() ? "Drive {}" : "Laufwerk {}"), number);
}

PreviewIdentity collect_system_identity(const IdentityProbeInput& input, const system::SystemInfo& info) {
  PreviewIdentity id;
  if (input.user) id.user = filter_identity_value(*input.user);
  id.host = read_host(input.root);
  if (info.distribution) id.os_pretty = filter_identity_value(info.distribution->pretty_name);
  if (auto release = read_root_file(input.root, "proc/sys/kernel/osrelease"))
    id.kernel = filter_identity_value(fmt::format("Linux {}", text::trim(*release)));
  if (const auto& sh = info.active_shell)
    id.shell = filter_identity_value(sh->version ? fmt::format("{} {}", sh->name, *sh->version) : sh->name);
  if (info.active_terminal) id.terminal = filter_identity_value(info.active_terminal->name);
  id.de_wm = read_de_wm(info);
  id.cpu = read_cpu(input.root);
  id.gpu = read_gpu(input.root);
  id.memory = read_memory(input.root);
  id.disks = read_disks(input.root);
  // The list is sorted with "/" in front, so the root disk gives the single value when it is
  // listed. The home folder's file system is asked only when the list is empty.
  if (!id.disks.empty()) {
    id.disk = id.disks.front().usage;
  } else if (input.home) {
    if (auto u = disk_usage(*input.home)) id.disk = u->text;
  }
  id.uptime = read_uptime(input.root);
  id.packages = read_packages(input.root);
  return id;
}

}  // namespace zarnwick::services::identity
