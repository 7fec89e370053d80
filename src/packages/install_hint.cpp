/*
 * Works out how a user gets a missing program: the package that provides it, the command that
 * installs it, or manual instructions when no package is known. build_install_hint drives this. It
 * looks the id up through package_name_for_tool, passes a hit to format_install_command, and on a
 * miss asks manual_install_instructions. Cells that depend on the apt release go through
 * apt_package_available, which compares the distribution's version with the minimums in
 * kAptReleases. The functions keep no state between calls; the constant tables carry the
 * knowledge.
 */
#include "packages/install_hint.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "packages/manual_install.hpp"
#include "system/text/text.hpp"

namespace zarnwick::packages {
namespace {
using system::DistributionInfo;
using system::PackageManagerKind;

// Cells in PackageManagerKind order (Pacman, Dnf, Apt, Zypper, Apk, Xbps, Nix, Guix):
// 'i' the id is the package, '-' none, 'g' the id when the apt release ships it,
// 'n' the row's own package name.
struct PackageRow {
  // Part of the key together with the id: a lookup under the wrong kind finds nothing, even if the
  // id is listed under another.
  LookupKind kind;
  std::string_view id;
  // One character per package manager, indexed by the numeric value of the enum. A new or
  // reordered PackageManagerKind means changing every row, and a string shorter than the enum
  // would be read past its cells.
  std::string_view cells;
  // Read only for 'n' cells, so rows without such a cell leave it empty.
  std::string_view own_name = {};
};

// Example: "starship" has "i--iii--", so Pacman, Zypper, Apk and Xbps have a package of that name,
// while Dnf, Apt, Nix and Guix have none.
constexpr PackageRow kPackageRows[] = {
    {LookupKind::Shell, "zsh", "iiiiiiii"},
    {LookupKind::Shell, "bash", "iiiiiiii"},
    {LookupKind::Shell, "fish", "iiiiiiii"},
    {LookupKind::Shell, "nushell", "i-------"},
    {LookupKind::Tool, "fzf", "iiiiiiii"},
    {LookupKind::Tool, "zoxide", "iiiiiiii"},
    {LookupKind::Tool, "bat", "iiiiii--"},
    {LookupKind::Tool, "eza", "iigiii--"},
    {LookupKind::Tool, "fastfetch", "iigiii--"},
    {LookupKind::Tool, "hyfetch", "i-------"},
    {LookupKind::Tool, "starship", "i--iii--"},
    {LookupKind::Tool, "onefetch", "ii-iii--"},
    {LookupKind::Font, "hack-nerd", "n-------", "ttf-hack-nerd"},
    {LookupKind::Font, "firacode-nerd", "n-------", "ttf-firacode-nerd"},
    {LookupKind::Terminal, "foot", "iiiiiiii"},
    {LookupKind::Terminal, "kitty", "iiiiiiii"},
    {LookupKind::Terminal, "konsole", "iiiiiiii"},
    {LookupKind::Terminal, "terminator", "iiiiiiii"},
    {LookupKind::Terminal, "ghostty", "i-------"},
    {LookupKind::Terminal, "wezterm", "ii------"},
    {LookupKind::Terminal, "alacritty", "iigiii--"},
};

// Red Hat rebuilds and their relatives package only the two standard shells.
bool is_rhel_like(const DistributionInfo& d) {
  static constexpr std::string_view kIds[] = {"ol", "rhel", "amzn", "rocky", "centos", "almalinux"};
  if (std::ranges::find(kIds, d.id) != std::end(kIds)) return true;
  // Tested before the ID_LIKE words, so Fedora itself keeps the full Dnf column even if its
  // id_like list names a relative.
  if (d.id == "fedora") return false;
  // Catches derivatives whose own id is not in the list above but which declare "rhel" or "centos"
  // as a parent.
  return std::ranges::any_of(d.id_like, [](const std::string& w) { return w == "rhel" || w == "centos"; });
}

// The earliest releases that ship the program. Ubuntu needs only the minor number within 24,
// because apt_package_available refuses every major below 24 and accepts every major from 25 on.
struct AptRelease {
  std::string_view id;
  std::uint32_t debian_major;
  std::uint32_t ubuntu_minor_of_24;
};
// For example, fastfetch needs Debian 13 or Ubuntu 24.10, while eza is already there in Ubuntu
// 24.04.
constexpr AptRelease kAptReleases[] = {{"eza", 13, 4}, {"alacritty", 12, 4}, {"fastfetch", 13, 10}};

std::optional<std::uint32_t> parse_number(std::string_view piece) {
  // std::from_chars accepts no leading plus, so one is removed by hand. A lone "+" then becomes
  // empty and fails, and "++1" fails in the parser.
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // Both checks are needed: ec catches text without digits and values too large for 32 bits, and
  // the end pointer catches trailing characters such as in "12a".
  if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> format_install_command(std::optional<PackageManagerKind> manager,
                                                  std::string_view package) {
  if (!manager) return std::nullopt;
  std::string_view prefix;
  switch (*manager) {
    case PackageManagerKind::Pacman: prefix = "sudo pacman -S --needed "; break;
    case PackageManagerKind::Dnf: prefix = "sudo dnf install "; break;
    case PackageManagerKind::Apt: prefix = "sudo apt install "; break;
    case PackageManagerKind::Zypper: prefix = "sudo zypper install "; break;
    case PackageManagerKind::Apk: prefix = "sudo apk add "; break;
    case PackageManagerKind::Xbps: prefix = "sudo xbps-install -S "; break;
    // The table does have packages for these two, so a block for zsh under Nix carries a package
    // name but no command.
    case PackageManagerKind::Nix:
    case PackageManagerKind::Guix: return std::nullopt;
  }
  return std::string(prefix) + std::string(package);
}

std::optional<std::string> package_name_for_tool(std::optional<LookupKind> kind, std::string_view id,
                                                 PackageManagerKind manager, const DistributionInfo* distribution) {
  // This gate comes before the table because the Dnf column describes Fedora. On Rocky, fzf gives
  // no package although its Dnf cell is 'i'. With an unknown distribution the gate is skipped and
  // the column applies as it stands.
  if (manager == PackageManagerKind::Dnf && distribution && is_rhel_like(*distribution)) {
    if (kind == LookupKind::Shell && (id == "zsh" || id == "bash")) return std::string(id);
    return std::nullopt;
  }
  const LookupKind wanted = kind.value_or(LookupKind::Terminal);
  for (const PackageRow& row : kPackageRows) {
    if (row.kind != wanted || row.id != id) continue;
    // The cast is the link between the enum order and the cell strings: Apt is the third member,
    // so it reads index 2.
    switch (row.cells[static_cast<std::size_t>(manager)]) {
      case 'i': return std::string(id);
      case 'n': return std::string(row.own_name);
      // In the table 'g' stands only in the Apt column, so the release check never runs for
      // another manager.
      case 'g': return apt_package_available(id, distribution) ? std::optional(std::string(id)) : std::nullopt;
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

bool apt_package_available(std::string_view id, const DistributionInfo* distribution) {
  // Without a known distribution the package is not promised, which lets the caller fall back to
  // manual instructions.
  if (!distribution) return false;
  const auto* release = std::ranges::find(kAptReleases, id, &AptRelease::id);
  if (release == std::end(kAptReleases)) return false;
  // Ids are matched exactly, without looking at id_like. A derivative with its own id reaches the
  // final false, because its version numbers need not follow those of Debian or Ubuntu.
  if (distribution->id == "debian") {
    if (!distribution->version_id) return true;  // testing and unstable carry no version
    auto version = parse_major_minor(*distribution->version_id);
    return version && version->first >= release->debian_major;
  }
  if (distribution->id == "ubuntu") {
    if (!distribution->version_id) return false;
    auto version = parse_major_minor(*distribution->version_id);
    if (!version) return false;
    // Only major 24 needs the minor number. For fastfetch, 24.04 gives 4 >= 10 and fails, 24.10
    // passes, 22.04 fails the test below and 25.04 passes it.
    if (version->first == 24) return version->second >= release->ubuntu_minor_of_24;
    return version->first >= 25;
  }
  return false;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_major_minor(std::string_view text) {
  auto pieces = system::text::split_all(text, '.');
  // Reads the first piece without a size check, so it relies on split_all returning at least one
  // piece even for empty text.
  auto major = parse_number(pieces[0]);
  if (!major) return std::nullopt;
  std::uint32_t minor = 0;
  // Pieces after the second are ignored, so "24.04.1" also gives {24, 4}.
  if (pieces.size() > 1) {
    auto parsed = parse_number(pieces[1]);
    if (!parsed) return std::nullopt;
    minor = *parsed;
  }
  return std::pair{*major, minor};
}

std::string_view enum_name(BuildingBlockKind kind) {
  switch (kind) {
    case BuildingBlockKind::Program: return "program";
    case BuildingBlockKind::NerdFont: return "nerd_font";
    case BuildingBlockKind::Font: return "font";
    case BuildingBlockKind::Script: return "script";
    case BuildingBlockKind::Override: return "override";
    case BuildingBlockKind::Animation: return "animation";
  }
  // Reached only if the value is none of the named enumerators; it keeps the function from ending
  // without a result.
  return "program";
}

platform::json::Json missing_building_block_to_json(const MissingBuildingBlock& b) {
  using platform::json::Json;
  using platform::json::optional_to_json;
  Json j = Json::object();
  j["id"] = b.id;
  j["kind"] = std::string(enum_name(b.kind));
  j["name"] = b.name;
  j["effect"] = b.effect;
  j["installed"] = b.installed;
  j["package"] = optional_to_json(b.package);
  j["command"] = optional_to_json(b.command);
  j["tested"] = b.tested;
  j["installable_by_zarnwick"] = b.installable_by_zarnwick;
  j["guidance"] = optional_to_json(b.guidance);
  j["target_section"] = optional_to_json(b.target_section);
  return j;
}

MissingBuildingBlock build_install_hint(const InstallHintRequest& request) {
  MissingBuildingBlock block;
  block.id = request.id;
  block.kind = request.block_kind;
  block.name = request.name;
  block.effect = request.effect;
  block.target_section = request.target_section;
  // Set first as the default. It stays when a package is found, when no manager is known and when
  // there are no manual instructions.
  block.guidance = request.reason;
  const auto manager = request.package_manager;
  if (manager) {
    // Points into the request, which outlives this call, so the distribution is not copied.
    const DistributionInfo* distribution =
        request.system && request.system->distribution ? &*request.system->distribution : nullptr;
    // Without a lookup kind the table is skipped here; the terminal default of
    // package_name_for_tool would otherwise be applied to things that are not terminals.
    if (request.lookup_kind)
      block.package = package_name_for_tool(request.lookup_kind, request.id, *manager, distribution);
    if (block.package) {
      block.command = format_install_command(manager, *block.package);
    } else if (request.system) {
      // Replaces command and guidance together, so the text always fits the command. For eza on
      // Debian 12 there is neither a package nor a manual row, so the command stays empty and the
      // reason remains as guidance.
      if (auto manual = manual_install_instructions(request.id, *request.system)) {
        block.command = std::move(manual->fallback_command);
        block.guidance = std::move(manual->fallback_guidance);
      }
    }
  }
  // Comparing an empty optional with a value gives false, so an unknown manager counts as
  // untested.
  block.tested = manager == PackageManagerKind::Pacman;
  block.installable_by_zarnwick =
      block.package && (manager == PackageManagerKind::Pacman || manager == PackageManagerKind::Dnf ||
                        manager == PackageManagerKind::Apt);
  return block;
}

}  // namespace zarnwick::packages
