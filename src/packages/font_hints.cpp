/*
 * Matches the installed Nerd Font families against a fixed table of fonts and reports, for each
 * row, whether it is installed and how to install it. The command gathers the families and the
 * primary package manager from the system, lets font_install_hints do the matching and turns the
 * result into a JSON array.
 */
#include "packages/font_hints.hpp"

#include "packages/install_hint.hpp"
#include "system/distribution.hpp"
#include "system/fonts.hpp"
#include "system/text/text.hpp"

namespace zarnwick::packages {

using platform::json::Json;

// The prefix comparison is case-sensitive, so the caller must pass a lowercase name. The first
// matching row wins, which makes the table's order count when one prefix begins another.
std::optional<std::string> nerd_font_pacman_package(std::string_view lowered) {
  for (const auto& row : kNerdFontRows)
    if (lowered.starts_with(row.prefix)) return std::string(row.package);
  return std::nullopt;
}

std::vector<FontInstallHint> font_install_hints(const std::vector<std::string>& nerd_families,
                                                std::optional<system::PackageManagerKind> primary) {
  std::vector<FontInstallHint> out;
  for (const auto& row : kNerdFontRows) {
    FontInstallHint hint;
    hint.key = row.key;
    hint.name = row.name;
    for (const auto& family : nerd_families)
      if (system::text::ascii_lower(family).starts_with(row.prefix)) hint.installed = true;
    // An empty primary compares unequal to Pacman, so package and command are filled in only when
    // pacman is known to be the primary manager.
    if (primary == system::PackageManagerKind::Pacman) {
      hint.package = std::string(row.package);
      hint.command = format_install_command(primary, row.package);
    }
    out.push_back(std::move(hint));
  }
  return out;
}

commands::Outcome font_install_hints_cmd(const commands::Args&) {
  std::vector<std::string> nerd;
  for (const auto& entry : system::list_monospace_font_families().families)
    if (entry.is_nerd_font) nerd.push_back(entry.family);
  const auto distribution = system::read_os_release();
  // Without a readable os-release the detection still runs, just without a distribution family.
  const auto managers = system::detect_package_managers(
      distribution ? std::optional<system::DistributionFamily>(distribution->family) : std::nullopt);
  Json out = Json::array();
  for (const auto& h : font_install_hints(nerd, managers.primary)) {
    Json j = Json::object();
    j["key"] = h.key;
    j["name"] = h.name;
    j["installed"] = h.installed;
    j["package"] = platform::json::optional_to_json(h.package);
    j["command"] = platform::json::optional_to_json(h.command);
    out.push_back(std::move(j));
  }
  return commands::ok(std::move(out));
}

}  // namespace zarnwick::packages
