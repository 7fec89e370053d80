/*
 * Builds the report a user sees about a backup text before deciding to restore it. The text is
 * checked against the paths managed on this machine, the profile in it is compared with a fresh
 * system scan to list what is missing here, and a preview is built from the files that passed. The
 * result is then turned into JSON for the reply. The comparison depends on the profile, so a
 * backup without one still yields files and preview but no list of missing components.
 */
#include "backup/ist_inspect.hpp"

#include <algorithm>

#include "adapters/capabilities/capabilities.hpp"
#include "adapters/registry/registry.hpp"
#include "backup/ist_adopt.hpp"
#include "lib/utf8.hpp"
#include "packages/font_hints.hpp"
#include "packages/install_hint.hpp"
#include "system/package_names.hpp"
#include "system/scan.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;

// Empty both when the scan has no package manager information and when it names no primary one.
std::optional<system::PackageManagerKind> primary_manager(const system::SystemInfo& s) {
  return s.package_manager ? s.package_manager->primary : std::nullopt;
}

// The family before its first " Mono", else before its first " Propo", else whole.
std::string shortened_family(const std::string& family) {
  // The leading space matters: "JetBrainsMono Nerd Font Mono" is cut to "JetBrainsMono Nerd Font",
  // not at the Mono inside the first word.
  for (std::string_view cut : {" Mono", " Propo"})
    if (auto at = family.find(cut); at != std::string::npos) return family.substr(0, at);
  return family;
}


}  // namespace

// Works in one direction only: what was available before and is not detected here. Components that
// are new on this machine are not reported.
std::vector<MissingComponent> find_missing_components(const system::SystemInfo& before,
                                                      const system::SystemInfo& here) {
  const auto manager = primary_manager(here);
  const system::DistributionInfo* distribution = here.distribution ? &*here.distribution : nullptr;
  // False as well when no manager is known, since an empty optional never equals a value.
  const bool tested = manager == system::PackageManagerKind::Pacman;
  std::vector<MissingComponent> out;

  struct Group {
    const char* kind;
    packages::LookupKind lookup;
    const std::vector<system::DetectedComponent>& before;
    const std::vector<system::DetectedComponent>& here;
  };
  // The groups hold references to the caller's lists and fix the order of the result: terminals,
  // shells, programs, then fonts.
  const Group groups[] = {
      {"terminal", packages::LookupKind::Terminal, before.terminals, here.terminals},
      {"shell", packages::LookupKind::Shell, before.shells, here.shells},
      {"program", packages::LookupKind::Tool, before.optional_programs, here.optional_programs},
  };
  for (const auto& g : groups) {
    for (const auto& c : g.before) {
      // A component the old machine knew of but did not have available is not missing.
      if (!c.available || adapters::capabilities::is_component_detected(g.here, c.id)) continue;
      MissingComponent m;
      m.kind = g.kind;
      m.id = c.id;
      m.name = c.name;
      m.version_before = c.version;
      // Without a known manager, or without a package name for it, the entry is still listed, just
      // with no install command.
      if (manager) {
        m.package = packages::package_name_for_tool(g.lookup, c.id, *manager, distribution);
        if (m.package) m.command = packages::format_install_command(manager, *m.package);
      }
      m.tested = tested;
      out.push_back(std::move(m));
    }
  }

  // Fonts are compared by base name, so a font counts as present if any family here shares its
  // base.
  std::vector<std::string> bases_here;
  for (const auto& family : here.nerd_fonts) bases_here.push_back(system::nerd_font_base_name(family));
  std::vector<std::string> listed;
  for (const auto& family : before.nerd_fonts) {
    const std::string base = system::nerd_font_base_name(family);
    // Several missing families with the same base give one entry, named after the first of them.
    // Families without a base name are left out.
    if (base.empty() || std::find(bases_here.begin(), bases_here.end(), base) != bases_here.end() ||
        std::find(listed.begin(), listed.end(), base) != listed.end())
      continue;
    listed.push_back(base);
    MissingComponent m;
    m.kind = "nerd_font";
    m.id = base;
    m.name = shortened_family(family);
    // Font packages are looked up for pacman only; with another manager the font is listed without
    // package or command.
    if (tested) m.package = packages::nerd_font_pacman_package(base);
    if (m.package) m.command = packages::format_install_command(manager, *m.package);
    m.tested = tested;
    out.push_back(std::move(m));
  }
  return out;
}

lib::Result<IstBackupInspection> build_ist_backup_inspection(std::string_view text, const system::SystemInfo& here,
                                                             const fs::path& home) {
  const auto registry = adapters::build_adapter_registry();
  // The managed paths come from the adapters on this machine, so the same backup can keep
  // different files elsewhere.
  auto parsed = parse_ist_backup(text, home, collect_managed_paths(registry));
  if (!parsed) return lib::Unexpected(parsed.error());
  IstBackupInspection out;
  out.created_at = parsed->created_at;
  out.captured_at = parsed->captured_at;
  out.source_home = parsed->source_home;
  out.file_count = parsed->files.size();
  out.skipped = parsed->skipped;
  out.package_manager = primary_manager(here);
  // Without a profile nothing is compared, so an empty missing list alone does not show that this
  // machine has everything.
  if (parsed->profile) {
    out.has_profile = true;
    out.profile_late = parsed->profile->late;
    out.profile = parsed->profile->system;
    out.missing = find_missing_components(parsed->profile->system, here);
  }
  // Uses the files after the check, with paths already moved to this home; skipped entries do not
  // appear in the preview.
  auto preview = build_restore_preview(std::string(kBackupPreviewSourceId), std::string(kBackupPreviewSourceLabel),
                                       parsed->captured_at, parsed->files);
  if (!preview) return lib::Unexpected(preview.error());
  out.preview = std::move(*preview);
  return out;
}

std::expected<Json, std::string> serialize_ist_backup_inspection(const IstBackupInspection& i) {
  // The source home goes into the JSON unconverted, so invalid UTF-8 is an error here, whereas
  // skipped paths are converted with loss. The command reports it as a reply that cannot be
  // written.
  if (!lib::is_valid_utf8(i.source_home.native())) return std::unexpected("path contains invalid UTF-8 characters");
  Json j = Json::object();
  j["created_at"] = lib::format_rfc3339_z(i.created_at);
  j["captured_at"] = lib::format_rfc3339_z(i.captured_at);
  j["source_home"] = i.source_home.native();
  j["file_count"] = i.file_count;
  j["skipped"] = serialize_skipped_entries(i.skipped);
  j["has_profile"] = i.has_profile;
  j["profile_late"] = i.profile_late;
  j["profile"] = i.profile ? system::to_json(*i.profile) : Json(nullptr);
  j["package_manager"] = i.package_manager ? Json(std::string(system::enum_name(*i.package_manager))) : Json(nullptr);
  Json missing = Json::array();
  for (const auto& m : i.missing) {
    Json e = Json::object();
    e["kind"] = m.kind;
    e["id"] = m.id;
    e["name"] = m.name;
    e["version_before"] = platform::json::optional_to_json(m.version_before);
    e["package"] = platform::json::optional_to_json(m.package);
    e["command"] = platform::json::optional_to_json(m.command);
    e["tested"] = m.tested;
    missing.push_back(std::move(e));
  }
  j["missing"] = std::move(missing);
  j["preview"] = serialize_restore_preview(i.preview);
  return j;
}

// Takes the backup's text itself, not a file name, and scans the system anew on each call so that
// the comparison reflects its present state.
commands::Outcome inspect_ist_backup_cmd(const commands::Args& args) {
  const auto snapshot = system::scan_system();
  auto folders = default_ist_folders();
  if (!folders) return commands::fail(folders.error());
  auto inspection = build_ist_backup_inspection(args.text("text"), snapshot, folders->home);
  if (!inspection) return commands::fail(std::move(inspection.error()));
  auto json = serialize_ist_backup_inspection(*inspection);
  if (!json) return std::unexpected(commands::Failure::reply_unwritable(std::move(json.error())));
  return commands::ok(std::move(*json));
}

}  // namespace zarnwick::backup
