/*
 * Reports, for one terminal, how the draft, the files on disk and the record of the last apply
 * relate, as five zones: window, font, logo, sysinfo and prompt. compute_sync_state resolves the
 * terminal, scans the system, loads the record and draft, and plans an apply. Each zone then picks
 * its components from that plan or from a separate render, resolves them to the wanted file
 * states, and passes these to compare_zone_files. The plan and the record are shared by the zones,
 * so both must be ready before the first zone is built.
 */
#include "library/sync/sync.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "adapters/capabilities/capabilities.hpp"
#include "adapters/managed/edits.hpp"
#include "backup/restore.hpp"
#include "adapters/registry/registry.hpp"
#include "apply/planner.hpp"
#include "apply/scope.hpp"
#include "design/store/draft.hpp"
#include "diagnostics/drift/drift.hpp"
#include "lib/files.hpp"
#include "lib/utf8.hpp"
#include "platform/json/json.hpp"
#include "persistence/applied_state.hpp"
#include "system/scan.hpp"
#include "workbench/view/view.hpp"

namespace zarnwick::library::sync {
namespace {

namespace fs = std::filesystem;
namespace managed = adapters::managed;
using adapters::capabilities::ascii_equal_folded;
using design::document::DesignModel;
using managed::PlannedComponent;
using persistence::AppliedState;
using platform::json::Json;

using Components = std::vector<PlannedComponent>;
using Record = std::optional<AppliedState>;

ZoneSyncState plain_zone_state(std::string zone, ZoneSyncStatus state, std::vector<std::string> files = {}) {
  ZoneSyncState z;
  z.zone = std::move(zone);
  z.state = state;
  z.files = std::move(files);
  return z;
}

// Drops the resolver's error: callers only need to know that the wanted contents could not be
// worked out, which they mostly turn into Unknown.
std::optional<std::vector<lib::SavedPath>> resolve_component_files(const Components& components) {
  auto resolved = managed::resolve_managed_edits(components);
  if (!resolved) return std::nullopt;
  return std::move(*resolved);
}

bool any_files(const Components& components) {
  return std::ranges::any_of(components, [](const PlannedComponent& c) { return !c.files.empty(); });
}

// Three-way comparison per file: disk against wanted, then disk against recorded. With wanted B, a
// disk state A recorded as A means only the draft moved (DraftChanged); A recorded as C means the
// file was altered since (Drifted). An empty list yields InSync with drift_known true.
ZoneSyncState compare_zone_files(std::string zone, const std::vector<lib::SavedPath>& desired, const Record& record) {
  ZoneSyncState z;
  z.zone = std::move(zone);
  z.drift_known = true;
  bool changed = false;
  for (const auto& file : desired) {
    std::string key = lib::path_to_lossy_text(file.path);
    z.files.push_back(key);
    auto current = lib::read_path_state(file.path);
    // One unreadable file makes the whole zone Unknown. The files listed so far, including this
    // one, are kept, while drift already found is dropped.
    if (!current) return plain_zone_state(std::move(z.zone), ZoneSyncStatus::Unknown, std::move(z.files));
    const std::string now = persistence::applied_entry_fingerprint_text(current->state);
    // The text comparison runs only when the fingerprints differ, so a file that differs from the
    // wanted one in whitespace alone counts as unchanged.
    const bool file_changed = now != persistence::applied_entry_fingerprint_text(file.state) &&
                              !diagnostics::drift::texts_equal_ignoring_whitespace(*current, file);
    changed = changed || file_changed;
    const std::string* recorded = nullptr;
    if (record)
      recorded = persistence::find_applied_entry(*record, file.path);
    // Without a recorded entry a difference cannot be blamed on an outside edit, so it can only
    // count as DraftChanged. A file that already matches the wanted state is not drifted, even if
    // its record says otherwise.
    if (recorded == nullptr)
      z.drift_known = false;
    else if (file_changed && now != *recorded)
      z.drifted_files.push_back(std::move(key));
  }
  // Drift outranks a changed draft: one drifted file among several merely changed ones marks the
  // whole zone Drifted.
  z.state = !z.drifted_files.empty() ? ZoneSyncStatus::Drifted
            : changed                ? ZoneSyncStatus::DraftChanged
                                     : ZoneSyncStatus::InSync;
  return z;
}

Components components_named(const Components& plan, std::string_view name) {
  Components out;
  for (const auto& c : plan)
    if (c.component == name) out.push_back(c);
  return out;
}

// The installed check comes first, so a missing terminal reads NotInstalled even when planning
// failed as well.
ZoneSyncState terminal_zone_state(std::string zone, bool installed, const std::optional<Components>& plan,
                                  const std::string& terminal, const Record& record) {
  if (!installed) return plain_zone_state(std::move(zone), ZoneSyncStatus::NotInstalled);
  if (!plan) return plain_zone_state(std::move(zone), ZoneSyncStatus::Unknown);
  auto resolved = resolve_component_files(components_named(*plan, terminal));
  if (!resolved) return plain_zone_state(std::move(zone), ZoneSyncStatus::Unknown);
  return compare_zone_files(std::move(zone), *resolved, record);
}

// The terminal's own override file when it has one, else the draft rendered for the tool alone.
ZoneSyncState tool_zone_state(std::string zone, std::string_view tool, std::string_view override_name,
                              const Components& plan, const std::string& terminal, const DesignModel& draft,
                              const adapters::AdapterRegistry& registry, const system::SystemInfo& snapshot,
                              const Record& record) {
  Components zone_components;
  struct stat st {};
  auto folder = workbench::view::terminal_config_folder(terminal);
  if (folder && ::stat((*folder / override_name).c_str(), &st) == 0) {
    for (const auto& c : plan) {
      if (c.component != "terminal_override") continue;
      PlannedComponent kept = c;
      // The override component can carry files for several tools; keeping only the matching file
      // name stops one tool's override from affecting the other's zone.
      std::erase_if(kept.files, [&](const managed::PlannedFile& f) { return f.target.filename() != override_name; });
      zone_components.push_back(std::move(kept));
    }
  } else {
    // Works on a copy, because the target terminal and apply-all keys must not steer a render
    // meant for the tool alone, and the caller still needs the draft intact.
    DesignModel alone = draft;
    alone.extra.erase(std::string(design::store::kTargetTerminalKey));
    alone.extra.erase("v2_apply_all");
    auto rendered = apply::render_managed_files(registry, alone, snapshot, std::vector<std::string>{std::string(tool)});
    if (!rendered) return plain_zone_state(std::move(zone), ZoneSyncStatus::Unknown);
    for (auto& c : *rendered)
      if (ascii_equal_folded(c.component, tool)) zone_components.push_back(std::move(c));
  }
  // Components may remain with their file lists emptied by the filter above, so the files are
  // checked rather than the components. Nothing to write counts as InSync.
  if (!any_files(zone_components)) return plain_zone_state(std::move(zone), ZoneSyncStatus::InSync);
  auto resolved = resolve_component_files(zone_components);
  if (!resolved) return plain_zone_state(std::move(zone), ZoneSyncStatus::Unknown);
  return compare_zone_files(std::move(zone), *resolved, record);
}

// Drifted on either side wins; otherwise the animation's DraftChanged replaces the logo's state,
// so InSync plus DraftChanged gives DraftChanged. Drift is known only if it is known for both.
void merge_animation(ZoneSyncState& logo, const ZoneSyncState& animation) {
  logo.files.insert(logo.files.end(), animation.files.begin(), animation.files.end());
  logo.drifted_files.insert(logo.drifted_files.end(), animation.drifted_files.begin(), animation.drifted_files.end());
  logo.drift_known = logo.drift_known && animation.drift_known;
  if (logo.state == ZoneSyncStatus::Drifted || animation.state == ZoneSyncStatus::Drifted)
    logo.state = ZoneSyncStatus::Drifted;
  else if (animation.state == ZoneSyncStatus::DraftChanged)
    logo.state = ZoneSyncStatus::DraftChanged;
}

// Matches on the file name alone, whatever the folder; no record means false.
bool records_konsolerc(const Record& record) {
  if (!record) return false;
  return std::ranges::any_of(record->files, [](const auto& entry) {
    return fs::path(entry.first).filename() == "konsolerc";
  });
}

}  // namespace

std::string_view zone_sync_status_name(ZoneSyncStatus status) {
  switch (status) {
    case ZoneSyncStatus::InSync: return "in_sync";
    case ZoneSyncStatus::DraftChanged: return "draft_changed";
    case ZoneSyncStatus::Drifted: return "drifted";
    case ZoneSyncStatus::NotInstalled: return "not_installed";
    case ZoneSyncStatus::Unknown: break;
  }
  // Reached by Unknown and by any value outside the enumerators.
  return "unknown";
}

// Only an unresolvable terminal id is returned as an error; a missing draft or a failed plan shows
// up in the zone states instead.
std::expected<SyncState, std::string> compute_sync_state(std::string_view terminal_id) {
  const auto registry = adapters::build_adapter_registry();
  auto terminal = adapters::registry::resolve_terminal_id(registry, terminal_id);
  if (!terminal) return std::unexpected(std::move(terminal.error()));
  const auto snapshot = system::scan_system();
  const Record record = backup::load_applied_state_for_this_home();

  const auto detected = apply::collect_detected_adapters(registry.terminals, snapshot);
  const bool terminal_installed =
      std::ranges::any_of(detected, [&](const auto& a) { return a->adapter_id() == *terminal; });
  const bool fastfetch_installed = adapters::registry::fastfetch_detected(snapshot, registry.sysinfo);
  const bool starship_installed = adapters::registry::starship_detected(snapshot, registry.prompts);
  const auto judged = [](bool installed) { return installed ? ZoneSyncStatus::Unknown : ZoneSyncStatus::NotInstalled; };

  SyncState state;
  state.terminal_id = *terminal;
  auto draft = design::store::load_draft_for_target_terminal(*terminal);
  if (!draft) {
    // Without a draft there is nothing to compare, so installed programs read Unknown. The zone
    // order matches the one returned at the end.
    state.zones = {plain_zone_state("window", judged(terminal_installed)),
                   plain_zone_state("font", judged(terminal_installed)),
                   plain_zone_state("logo", judged(fastfetch_installed)),
                   plain_zone_state("sysinfo", judged(fastfetch_installed)),
                   plain_zone_state("prompt", judged(starship_installed))};
    return state;
  }

  // The markers go into a copy, since the tool zones below render from the unmodified draft.
  DesignModel prepared = *draft;
  prepared.extra[std::string(design::store::kTargetTerminalKey)] = Json(*terminal);
  prepared.extra["v2_apply_all"] = Json(false);
  // A konsolerc in the record means an earlier apply covered that file, so the plan is made with
  // the default-profile marker set.
  if (*terminal == "konsole" && records_konsolerc(record)) prepared.extra["v2_konsole_set_default_profile"] = Json(true);
  // Stays empty when planning fails, which turns the zones of installed programs Unknown.
  std::optional<Components> plan;
  if (auto planned = apply::plan_draft_apply(registry, snapshot, *terminal, prepared, false))
    plan = std::move(planned->components);

  // Window and font are judged from the same terminal files, so one comparison serves both and
  // only the name differs.
  ZoneSyncState window = terminal_zone_state("window", terminal_installed, plan, *terminal, record);
  ZoneSyncState font = window;
  font.zone = "font";

  const auto tool_zone = [&](std::string zone, bool installed, std::string_view tool, std::string_view file) {
    if (!installed) return plain_zone_state(std::move(zone), ZoneSyncStatus::NotInstalled);
    if (!plan) return plain_zone_state(std::move(zone), ZoneSyncStatus::Unknown);
    return tool_zone_state(std::move(zone), tool, file, *plan, *terminal, *draft, registry, snapshot, record);
  };
  ZoneSyncState sysinfo = tool_zone("sysinfo", fastfetch_installed, "fastfetch", "fastfetch.jsonc");
  // Copied before the merge, so animation files affect the logo zone but not sysinfo.
  ZoneSyncState logo = sysinfo;
  logo.zone = "logo";
  if (plan) {
    const Components animation = components_named(*plan, "animation");
    if (any_files(animation))
      if (auto resolved = resolve_component_files(animation))
        merge_animation(logo, compare_zone_files("logo", *resolved, record));
  }
  ZoneSyncState prompt = tool_zone("prompt", starship_installed, "starship", "starship.toml");

  state.zones = {std::move(window), std::move(font), std::move(logo), std::move(sysinfo), std::move(prompt)};
  return state;
}

}  // namespace zarnwick::library::sync
