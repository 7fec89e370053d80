/*
 * Turns the text of an os-release file into a DistributionInfo and works out which package manager
 * is the main one. Text passes through line parsing and unquoting into a key map. The fields are
 * filled from that map, and the family is looked up last because it needs both ID and ID_LIKE.
 * Package managers are found separately by searching for known programs; the family only decides
 * which of those found comes first. Nothing is cached here, so each call reads or searches again.
 */
#include "system/distribution.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "lib/files.hpp"
#include "system/process/process.hpp"
#include "system/text/text.hpp"

namespace zarnwick::system {
namespace {

// Strips one pair of matching quotes and resolves the backslash escapes inside them. Text without
// such a pair is returned unchanged, escapes included: "Arch Linux" in double quotes loses them,
// while a lone quote character is too short to be a pair and stays.
std::string unquote(std::string_view v) {
  if (v.size() < 2) return std::string(v);
  char q = v.front();
  if ((q != '"' && q != '\'') || v.back() != q) return std::string(v);
  std::string s(v.substr(1, v.size() - 2));
  auto replace_all = [&s](std::string_view from, std::string_view to) {
    std::string out;
    std::size_t pos = 0;
    while (true) {
      auto hit = s.find(from, pos);
      if (hit == std::string::npos) break;
      out.append(s, pos, hit - pos);
      out.append(to);
      // Continues behind the hit in the source text, so a replacement is not searched again within
      // the same pass.
      pos = hit + from.size();
    }
    out.append(s, pos);
    s = std::move(out);
  };
  replace_all("\\\"", "\"");
  replace_all("\\'", "'");
  replace_all("\\\\", "\\");
  replace_all("\\$", "$");
  return s;
}

struct FamilyRow {
  DistributionFamily family;
  std::array<std::string_view, 6> names;
};
// Names must be lower case, since they are compared with lowered input. Empty strings only pad the
// rows to six entries.
constexpr std::array<FamilyRow, 6> kFamilies = {{
    {DistributionFamily::Arch, {"arch", "artix", "cachyos", "manjaro", "endeavouros", ""}},
    {DistributionFamily::Debian, {"debian", "ubuntu", "pop", "kali", "linuxmint", "elementary"}},
    {DistributionFamily::Fedora, {"fedora", "rhel", "centos", "rocky", "almalinux", "nobara"}},
    {DistributionFamily::Suse, {"suse", "sle", "opensuse", "opensuse-leap", "opensuse-tumbleweed", ""}},
    {DistributionFamily::Void, {"void", "", "", "", "", ""}},
    {DistributionFamily::Alpine, {"alpine", "", "", "", "", ""}},
}};

std::optional<DistributionFamily> family_of_name(const std::string& lowered) {
  if (lowered.empty()) return std::nullopt;
  for (const auto& row : kFamilies)
    for (auto n : row.names)
      if (!n.empty() && n == lowered) return row.family;
  return std::nullopt;
}

// The order matters twice: the first kind found is the fallback for the primary manager, and the
// list of available kinds follows it. Both apt and apt-get stand for Apt.
constexpr std::array<PackageManagerProgram, 9> kPrograms = {{
    {"pacman", PackageManagerKind::Pacman},
    {"dnf", PackageManagerKind::Dnf},
    {"apt", PackageManagerKind::Apt},
    {"apt-get", PackageManagerKind::Apt},
    {"zypper", PackageManagerKind::Zypper},
    {"apk", PackageManagerKind::Apk},
    {"xbps-install", PackageManagerKind::Xbps},
    {"nix-env", PackageManagerKind::Nix},
    {"guix", PackageManagerKind::Guix},
}};

}  // namespace

// The array is static so that the returned span stays valid after the call.
std::span<const std::filesystem::path> os_release_files() {
  static const std::array<std::filesystem::path, 2> files = {"/etc/os-release", "/usr/lib/os-release"};
  return files;
}

// The distribution's own ID wins over ID_LIKE, whose words are tried in the order given. For
// example, an ID missing from the table with ID_LIKE "ubuntu debian" gives Debian through
// "ubuntu". Without a match, a non-empty ID gives GenericLinux and an empty one Unknown.
DistributionFamily distribution_family(std::string_view id, const std::vector<std::string>& id_like) {
  if (auto f = family_of_name(text::unicode_lower(id))) return *f;
  for (const auto& word : id_like)
    if (auto f = family_of_name(text::unicode_lower(word))) return *f;
  return id.empty() ? DistributionFamily::Unknown : DistributionFamily::GenericLinux;
}

std::optional<DistributionInfo> parse_os_release(std::string_view content) {
  std::map<std::string, std::string, std::less<>> values;
  for (auto raw : text::split_lines(content)) {
    auto line = text::trim(raw);
    if (line.empty() || line.front() == '#') continue;
    // Splits at the first equals sign, so a value may contain more of them.
    auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    auto key = text::trim(line.substr(0, eq));
    auto value = text::trim(line.substr(eq + 1));
    // A key that appears twice keeps its last value.
    values[std::string(key)] = unquote(value);
  }
  if (values.empty()) return std::nullopt;
  auto get = [&](std::string_view k) -> std::optional<std::string> {
    auto it = values.find(k);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
  DistributionInfo d;
  d.id = get("ID").value_or("");
  if (auto like = get("ID_LIKE"))
    for (auto w : text::split_white(*like)) d.id_like.emplace_back(w);
  auto name = get("NAME");
  auto pretty = get("PRETTY_NAME");
  // NAME falls back to PRETTY_NAME and then to "Linux"; PRETTY_NAME in turn falls back to the name
  // chosen here, so this line has to come first.
  d.name = name ? *name : pretty ? *pretty : "Linux";
  d.pretty_name = pretty ? *pretty : d.name;
  d.version_id = get("VERSION_ID");
  d.build_id = get("BUILD_ID");
  d.family = distribution_family(d.id, d.id_like);
  return d;
}

std::optional<DistributionInfo> read_os_release_from(std::span<const std::filesystem::path> files) {
  for (const auto& f : files) {
    auto content = lib::read_text_file(f);  // missing, unreadable, not a regular file or not UTF-8: skipped
    if (!content) continue;
    // A file that can be read but yields no pairs does not end the search; the next one is tried.
    if (auto d = parse_os_release(*content)) return d;
  }
  return std::nullopt;
}

std::optional<DistributionInfo> read_os_release() { return read_os_release_from(os_release_files()); }

std::span<const PackageManagerProgram> package_manager_programs() { return kPrograms; }

std::optional<PackageManagerKind> primary_package_manager(std::optional<DistributionFamily> family,
                                                          const std::vector<PackageManagerKind>& available) {
  if (available.empty()) return std::nullopt;
  std::optional<PackageManagerKind> preferred;
  if (family) {
    switch (*family) {
      case DistributionFamily::Arch:
        preferred = PackageManagerKind::Pacman;
        break;
      case DistributionFamily::Debian:
        preferred = PackageManagerKind::Apt;
        break;
      case DistributionFamily::Fedora:
        preferred = PackageManagerKind::Dnf;
        break;
      case DistributionFamily::Suse:
        preferred = PackageManagerKind::Zypper;
        break;
      case DistributionFamily::Void:
        preferred = PackageManagerKind::Xbps;
        break;
      case DistributionFamily::Alpine:
        preferred = PackageManagerKind::Apk;
        break;
      case DistributionFamily::GenericLinux:
      case DistributionFamily::Unknown:
        break;
    }
  }
  // A family's preference counts only if that manager was found. Debian with Pacman and Apt
  // available gives Apt; Debian with only Dnf gives Dnf.
  if (preferred && std::find(available.begin(), available.end(), *preferred) != available.end())
    return preferred;
  return available.front();
}

PackageManagerInfo detect_package_managers(std::optional<DistributionFamily> family) {
  PackageManagerInfo info;
  for (const auto& row : kPrograms) {
    // Skips a kind already listed before searching for its program, so apt-get is looked up only
    // when apt was not found, and Apt appears once at most.
    if (std::find(info.available.begin(), info.available.end(), row.kind) != info.available.end()) continue;
    if (process::find_executable(row.program)) info.available.push_back(row.kind);
  }
  info.primary = primary_package_manager(family, info.available);
  return info;
}

}  // namespace zarnwick::system
