/*
 * Works out what each cleanup mode would do to which path and turns that into the plan shown
 * before anything is changed. collect_managed_removals is the common base: it gathers the
 * program's own traces, takes out files the program did not write and puts the user's earlier
 * version in place of a plain removal. The factory reset adds the detected components' files,
 * leaving out what lies behind links. In the managed records, the state is what the path should
 * hold afterwards, with SavedMissing meaning that it goes.
 */
#include "backup/cleanup_plan.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "adapters/capabilities/capabilities.hpp"
#include "adapters/managed/managed_block.hpp"
#include "adapters/registry/registry.hpp"
#include "adapters/terminal_rules.hpp"
#include "animation/animation.hpp"
#include "backup/capture_scope.hpp"
#include "backup/cleanup_archive.hpp"
#include "backup/disable_area.hpp"
#include "backup/original_state.hpp"
#include "backup/preview.hpp"
#include "backup/restore.hpp"
#include "design/model/record_json.hpp"
#include "lib/files.hpp"
#include "lib/local_time.hpp"
#include "lib/paths.hpp"
#include "logging/logging.hpp"
#include "logging/sanitize.hpp"
#include "packages/package_lock.hpp"
#include "system/scan.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
namespace json = platform::json;
using lib::SavedPath;
using platform::json::Json;

// Indexed by the enum value when writing and cast back to it when reading, so the order here must
// match the order of CleanupMode.
constexpr std::string_view kModeNames[] = {"keep_design", "restore_original", "remove_managed_only", "factory_reset"};

// A start file whose managed block (or a stray marker of one) goes; unreadable files stay out.
void add_block_removal(const fs::path& path, std::vector<SavedPath>& out) {
  std::error_code ec;
  // The error_code overload answers false for a missing or unreachable path instead of throwing.
  if (!fs::is_regular_file(path, ec)) return;
  auto text = lib::read_config_text(path);
  if (!text) return;
  // Unbalanced markers are looked for separately, so a start file with only half a block is still
  // cleaned. A file with neither gets no record and so does not show up in the plan.
  if (!adapters::managed::has_managed_block(*text, "#") && !adapters::managed::managed_markers_unbalanced(*text, "#"))
    return;
  out.push_back(adapters::saved_regular_file(path, adapters::managed::remove_managed_block(*text, "#"),
                                             adapters::file_mode_or_default(path)));
}

void add_if_present(const fs::path& path, std::vector<SavedPath>& out) {
  // Without this check the plan would announce the removal of files that were never there.
  if (lib::entry_exists(path)) out.push_back(SavedPath{path, lib::SavedMissing{}});
}

bool is_folder(const fs::path& p) { return lib::lstat_kind(p, S_IFDIR); }

std::string left_in_place_details() {
  return lib::lang_text("Diese Datei hat Zarnwick nicht geschrieben; sie bleibt an ihrem Platz.",
                        "Zarnwick did not write this file; it stays where it is.");
}

std::string given_back_details() {
  return lib::lang_text("Deine eigene Datei von vor dem ersten Anwenden kommt zurück (aus dem Ursprungszustand).",
                        "Your own file from before the first apply comes back (from the original state).");
}

void add_left_in_place(std::vector<CleanupPlanEntry>& out, const std::vector<fs::path>& kept) {
  for (const auto& p : kept) {
    std::string shown = logging::tilde_path(p);
    // Entries keep only the displayed text, so that is what gets compared. A path already listed
    // with another action keeps that entry.
    if (std::ranges::none_of(out, [&](const CleanupPlanEntry& e) { return e.path == shown; }))
      out.push_back({std::move(shown), CleanupFileAction::KeepIntact, left_in_place_details()});
  }
}

// `state` matters only for MoveToArchive, where a link gets its own text; null there gives the
// text for a file.
std::string details_text(CleanupFileAction action, CleanupMode mode, const lib::SavedFileState* state) {
  switch (action) {
    case CleanupFileAction::KeepIntact:
      return lib::lang_text("Konfiguration bleibt unberührt, Terminal-Design bleibt erhalten.",
                            "The configuration stays untouched, the terminal design is kept.");
    case CleanupFileAction::RevertToOriginal:
      return lib::lang_text("Wird auf den Ursprungszustand zurückgesetzt.", "Will be reset to the original state.");
    case CleanupFileAction::RemoveManagedBlock:
      if (mode == CleanupMode::factory_reset) return "Nur die Zarnwick-Zeilen werden entfernt; alles andere in dieser Datei bleibt.";
      return lib::lang_text("Die Zarnwick-Zeilen und -Dateien werden vollständig entfernt.",
                            "Zarnwick's lines and files are removed completely.");
    case CleanupFileAction::MoveToArchive: break;
  }
  if (state && std::holds_alternative<lib::SavedSymlink>(*state))
    return "Die Verknüpfung wird entfernt; die Datei dahinter bleibt unberührt. Das Programm startet danach mit seinen "
           "Standardwerten.";
  return "Die Datei kommt in den Archivordner (geprüfte Kopie), das Programm startet danach mit seinen Standardwerten.";
}

void add_entries(std::vector<CleanupPlanEntry>& out, const std::vector<SavedPath>& records, CleanupFileAction action,
                 CleanupMode mode) {
  for (const auto& r : records)
    out.push_back({logging::tilde_path(r.path), action, details_text(action, mode, &r.state)});
}

// A collection that fails adds no entries of its own, and the entries gathered up to then are
// still returned.
std::vector<CleanupPlanEntry> plan_entries(const system::SystemInfo& snapshot, CleanupMode mode,
                                           const CleanupPaths& paths, bool has_ist_state) {
  std::vector<CleanupPlanEntry> out;
  switch (mode) {
    case CleanupMode::keep_design:
    case CleanupMode::remove_managed_only: {
      // Both modes list the same paths: keep_design shows what stays, remove_managed_only shows
      // what goes.
      const auto action = mode == CleanupMode::keep_design ? CleanupFileAction::KeepIntact
                                                           : CleanupFileAction::RemoveManagedBlock;
      std::vector<fs::path> kept, given_back;
      if (auto removals = collect_managed_removals(adapters::build_adapter_registry(), &kept, &given_back))
        for (const auto& r : *removals) {
          // Under keep_design nothing is given back, so even a path with an earlier version of the
          // user's is shown as KeepIntact.
          const bool users = mode == CleanupMode::remove_managed_only && std::ranges::find(given_back, r.path) != given_back.end();
          if (users)
            out.push_back({logging::tilde_path(r.path), CleanupFileAction::RevertToOriginal, given_back_details()});
          else
            add_entries(out, {r}, action, mode);
        }
      add_left_in_place(out, kept);
      break;
    }
    case CleanupMode::restore_original: {
      std::vector<fs::path> kept;
      if (has_ist_state)
        if (auto state = load_original_state_for_this_home(paths.ist_state))
          for (const auto& f : state->files) {
            // The original state may lack a file that exists now. If the program did not write its
            // present content, restoring must not delete it, so it is listed as staying.
            if (is_foreign_file(f)) kept.push_back(f.path);
            else add_entries(out, {f}, CleanupFileAction::RevertToOriginal, mode);
          }
      // Second pass for paths the original state does not cover. A start file that is in the
      // original state and also carries a managed block appears once, as RevertToOriginal.
      if (auto removals = collect_managed_removals(&kept)) {
        for (const auto& r : *removals) {
          std::string shown = logging::tilde_path(r.path);
          const bool listed = std::ranges::any_of(out, [&](const CleanupPlanEntry& e) { return e.path == shown; });
          if (!listed)
            out.push_back({std::move(shown), CleanupFileAction::RemoveManagedBlock,
                           details_text(CleanupFileAction::RemoveManagedBlock, mode, &r.state)});
        }
      }
      add_left_in_place(out, kept);
      break;
    }
    case CleanupMode::factory_reset:
      if (auto targets = collect_factory_reset_targets(snapshot)) {
        add_entries(out, targets->archive, CleanupFileAction::MoveToArchive, mode);
        add_entries(out, targets->managed, CleanupFileAction::RemoveManagedBlock, mode);
        add_left_in_place(out, foreign_files_outside_archive(*targets));
      }
      break;
  }
  return out;
}

// Component packages on the system that the program did not install; failed queries count as
// not installed.
std::uint64_t count_preexisting_packages(const std::vector<packages::PackageMetadataRecord>& records,
                                         const packages::PackageBackend& backend) {
  auto ids = collect_component_ids(adapters::build_adapter_registry());
  // The backend is not asked about "animation", but it is asked about "matugen".
  std::erase(ids, std::string("animation"));
  ids.push_back("matugen");
  std::uint64_t count = 0;
  for (const auto& id : ids) {
    auto status = backend.query_installed(id);
    // Three installed components of which one is recorded as installed by the program give a count
    // of 2.
    if (status && status->installed && !packages::is_package_recorded_verified(records, id)) ++count;
  }
  return count;
}

bool is_link(const fs::path& p) {
  struct stat st {};
  // lstat looks at the entry itself, so a link whose target is gone still counts as a link. A path
  // that cannot be examined counts as none.
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A file that lies behind one of the user's links (the target of a collected link, a file in a
// linked folder such as stow's, or anything outside the home folder) is the link's: a factory
// reset removes the link and never what it points to. The link itself stays in the list.
bool reached_through_a_link(const fs::path& path, const std::vector<fs::path>& collected) {
  // Must come first: the checks below would otherwise also drop a link that sits outside home or
  // inside a linked folder.
  if (is_link(path)) return false;
  const auto home = lib::user_home_dir();
  const fs::path normal = path.lexically_normal();
  // With no known home folder every path that is not itself a link counts as reached through one,
  // so a factory reset then archives links only.
  if (!home || !plain_path_below(normal, *home)) return true;
  // Climbs the parent folders as long as they lie below home. If ~/.config/fish is a link,
  // ~/.config/fish/config.fish is caught here.
  for (fs::path at = normal.parent_path(); plain_path_below(at, *home); at = at.parent_path())
    if (is_link(at)) return true;
  std::error_code ec;
  // weakly_canonical resolves links but tolerates a path whose last parts do not exist. If it
  // fails, the path stays in the list.
  const fs::path real = fs::weakly_canonical(normal, ec);
  if (ec) return false;
  // If ~/.zshrc links to ~/dots/zshrc and both were collected, the second equals the target of the
  // first and is left out. This needs the full list of collected paths, not just those seen so
  // far.
  return std::ranges::any_of(collected, [&](const fs::path& other) {
    if (!is_link(other)) return false;
    std::error_code e;
    const fs::path target = fs::weakly_canonical(other, e);
    return !e && same_path(target, real);
  });
}

}  // namespace

bool is_foreign_file(const SavedPath& removal) {
  // Only a removal of an existing regular file can hit foreign content. A record that rewrites a
  // file, or one whose path is a link, is not foreign.
  if (!std::holds_alternative<lib::SavedMissing>(removal.state) || !lib::lstat_kind(removal.path, S_IFREG)) return false;
  // A file that cannot be read counts as foreign too: keeping it loses nothing.
  auto ours = file_unchanged_since_apply(removal.path);
  return !ours || !*ours;
}

std::string_view serialize_cleanup_mode(CleanupMode mode) { return kModeNames[static_cast<std::size_t>(mode)]; }

std::expected<CleanupMode, std::string> deserialize_cleanup_mode(const Json& value) {
  auto index = json::read_variant(value, kModeNames);
  if (!index) return std::unexpected(std::move(index.error()));
  // {"keep_design": null} is accepted as a mode and {"keep_design": 1} is refused. begin() needs
  // an object with at least one member at this point.
  if (value.is_object() && !value.begin().value().is_null())
    return std::unexpected(json::invalid_type(value.begin().value(), "unit variant"));
  return static_cast<CleanupMode>(*index);
}

std::string_view cleanup_file_action_name(CleanupFileAction action) {
  switch (action) {
    case CleanupFileAction::KeepIntact: return "KeepIntact";
    case CleanupFileAction::RevertToOriginal: return "RevertToOriginal";
    case CleanupFileAction::RemoveManagedBlock: return "RemoveManagedBlock";
    case CleanupFileAction::MoveToArchive: break;
  }
  return "MoveToArchive";
}

// The first folder that cannot be determined ends the call, so a caller gets all the paths or an
// error, not a half-filled set.
lib::Result<CleanupPaths> cleanup_paths() {
  CleanupPaths paths;
  auto ist = lib::ist_state_dir();
  if (!ist) return std::unexpected(ist.error());
  auto snapshots = lib::snapshots_dir();
  if (!snapshots) return std::unexpected(snapshots.error());
  auto journal = lib::journal_dir();
  if (!journal) return std::unexpected(journal.error());
  auto data = lib::app_data_dir();
  if (!data) return std::unexpected(data.error());
  paths.ist_state = std::move(*ist);
  paths.snapshots = std::move(*snapshots);
  paths.journal = std::move(*journal);
  paths.app_data = std::move(*data);
  paths.installed_packages = paths.app_data / "installed_packages.json";
  return paths;
}

lib::Result<std::vector<SavedPath>> collect_managed_removals(std::vector<fs::path>* left_in_place) {
  return collect_managed_removals(adapters::build_adapter_registry(), left_in_place);
}

// Both output lists are optional and are appended to, not cleared. `left_in_place` gets the paths
// dropped as foreign; `given_back` gets those whose removal became a return of the user's file,
// and these stay in the result as well.
lib::Result<std::vector<SavedPath>> collect_managed_removals(const adapters::AdapterRegistry& registry,
                                                             std::vector<fs::path>* left_in_place,
                                                             std::vector<fs::path>* given_back) {
  std::vector<SavedPath> records;
  // An unknown config or home folder only skips its own start files; the adapters and generated
  // artefacts are still collected.
  if (auto config = lib::user_config_dir()) {
    const fs::path fish = *config / "fish";
    add_block_removal(fish / "config.fish", records);
    add_if_present(fish / "conf.d" / "zarnwick.fish", records);
    add_if_present(fish / "conf.d" / "mirevane.fish", records);
  }
  if (auto home = lib::user_home_dir()) {
    add_block_removal(*home / ".bashrc", records);
    add_block_removal(*home / ".zshrc", records);
  }
  const auto context = terminal_removal_context(true, true);
  for (const auto& adapter : registry.terminals) {
    if (!adapter) continue;
    auto changes = adapter->adapter_check_main_config(context);
    // One adapter that cannot tell its changes is logged and passed over, so it does not hold up
    // the cleanup of the others. The result can therefore be incomplete without being an error.
    if (!changes) {
      ZW_LOG_WARN(kDisableLogTarget, "Skipping {} during managed-layer cleanup: {}", adapter->adapter_display_name(),
                  lib::describe_app_error(changes.error()));
      continue;
    }
    for (auto& c : *changes) records.push_back(std::move(c));
  }
  for (auto& artefact : list_generated_artefacts()) records.push_back(std::move(artefact));
  auto finished = finalize_area_targets(std::move(records));
  if (!finished) return finished;
  // Has to run before the loop below. is_foreign_file looks only at records in state SavedMissing,
  // so once an earlier version had been filled in, a file the user wrote since would no longer be
  // recognised and would be overwritten.
  std::erase_if(*finished, [&](const SavedPath& r) {
    if (!is_foreign_file(r)) return false;
    if (left_in_place) left_in_place->push_back(r.path);
    return true;
  });
  for (auto& r : *finished) {
    if (!std::holds_alternative<lib::SavedMissing>(r.state)) continue;
    auto users = original_state_entry_for(r.path);
    // No entry, or one saying the file did not exist before, leaves the removal as it is.
    // Otherwise the record now writes the user's earlier content instead of deleting the path.
    if (!users || std::holds_alternative<lib::SavedMissing>(users->state)) continue;
    r.state = std::move(users->state);
    if (given_back) given_back->push_back(r.path);
  }
  return finished;
}

lib::Result<FactoryResetTargets> collect_factory_reset_targets(const system::SystemInfo& snapshot) {
  const auto registry = adapters::build_adapter_registry();
  std::vector<fs::path> paths;
  // Only detected components contribute files, so the configuration of a program that the scan did
  // not find is not archived through these lists.
  for (const auto& t : adapters::registry::collect_detected_adapters(registry.terminals, snapshot))
    for (auto& p : t->adapter_files()) paths.push_back(std::move(p));
  for (const auto& p : adapters::registry::collect_detected_adapters(registry.prompts, snapshot))
    for (auto& f : p->prompt_files()) paths.push_back(std::move(f));
  for (const auto& s : adapters::registry::collect_detected_adapters(registry.sysinfo, snapshot))
    for (auto& f : s->sysinfo_files()) paths.push_back(std::move(f));
  const bool shell_detected = std::ranges::any_of(std::array{"bash", "zsh", "fish"}, [&](const char* id) {
    return adapters::capabilities::is_component_detected(snapshot.shells, id);
  });
  // The legacy animation files belong to no adapter list; they are taken once any of the three
  // shells is detected.
  if (shell_detected && registry.legacy_animation_dir)
    for (const auto& f : animation::animation_file_names(*registry.legacy_animation_dir)) paths.push_back(f);

  FactoryResetTargets targets;
  for (const auto& p : paths) {
    // The check gets all of `paths`, since the link that leads to a file may come later in the
    // list than the file.
    if (reached_through_a_link(p, paths)) continue;
    auto state = lib::read_path_state(p);
    // One unreadable path ends the whole collection, unlike a failing adapter in
    // collect_managed_removals, which is only skipped.
    if (!state) return std::unexpected(state.error());
    // Adapters name the files they could have; those that do not exist need neither a copy nor a
    // removal.
    if (std::holds_alternative<lib::SavedMissing>(state->state)) continue;
    targets.archive.push_back(std::move(*state));
  }
  std::vector<fs::path> given_back;
  auto removals = collect_managed_removals(registry, nullptr, &given_back);
  if (!removals) return std::unexpected(removals.error());
  for (auto& r : *removals) {
    // A path must not be in both lists. For an archived file the managed change is dropped,
    // because the whole file goes anyway.
    auto archived = std::ranges::find_if(targets.archive, [&](const SavedPath& a) { return a.path == r.path; });
    if (archived == targets.archive.end()) {
      targets.managed.push_back(std::move(r));
    } else if (std::ranges::find(given_back, r.path) != given_back.end()) {
      // The exception: the user had an own version before the first apply. The entry stays in the
      // archive list but now carries that version, and `users_versions` records the path so that
      // it can be told apart from a plain removal.
      archived->state = std::move(r.state);
      targets.users_versions.push_back(r.path);
    }
  }
  return targets;
}

std::vector<fs::path> foreign_files_outside_archive(const FactoryResetTargets& targets) {
  // Only the side list is wanted here, so the result is ignored; if the call fails early, `kept`
  // is simply empty.
  std::vector<fs::path> kept;
  (void)collect_managed_removals(&kept);
  // A foreign file that is in the archive list gets moved there, so announcing it as staying in
  // place would be wrong.
  std::erase_if(kept, [&](const fs::path& p) {
    return std::ranges::any_of(targets.archive, [&](const SavedPath& a) { return a.path == p; });
  });
  return kept;
}

// Counts hidden entries and subfolders too, without descending. A folder that cannot be opened
// counts as 0.
std::uint64_t count_dir_entries(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  std::uint64_t n = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") ++n;
  }
  ::closedir(dir);
  return n;
}

// An unreadable package store fails the whole plan, while an original state that is present but
// cannot be loaded only leaves its file count and capture time unset.
lib::Result<CleanupPlan> build_cleanup_plan(const system::SystemInfo& snapshot, CleanupMode mode,
                                            const CleanupPaths& paths, const packages::PackageBackend& backend) {
  CleanupPlan plan;
  plan.mode = mode;
  plan.has_ist_state = ist_state_present(paths.ist_state);
  plan.files_affected = plan_entries(snapshot, mode, paths, plan.has_ist_state);
  auto store = packages::load_package_store(paths.installed_packages);
  if (!store) return std::unexpected(store.error());
  plan.packages_installed_by_mrv = store->packages;
  plan.preexisting_packages_protected = count_preexisting_packages(store->packages, backend);
  const fs::path designs = paths.app_data / "designs";
  // is_folder does not follow links, so a link to a folder counts as 0 entries here.
  plan.designs_count = is_folder(designs) ? count_dir_entries(designs) : 0;
  plan.snapshots_count = is_folder(paths.snapshots) ? count_dir_entries(paths.snapshots) : 0;
  if (plan.has_ist_state) {
    if (auto state = load_original_state(paths.ist_state)) {
      plan.ist_file_count = state->files.size();
      plan.ist_captured_at = lib::format_rfc3339_z(state->captured_at);
    }
  }
  if (mode == CleanupMode::factory_reset)
    if (auto home = lib::user_home_dir())
      plan.archive_dir_preview = logging::tilde_path(*home / archive_folder_name(lib::local_now()));
  plan.app_data_path = logging::tilde_path(paths.app_data);
  if (plan.has_ist_state) plan.ist_state_path = logging::tilde_path(paths.ist_state);
  return plan;
}

// The keys are set whether or not an optional value is present, so a reader can rely on finding
// them. Mode names are the ones deserialize_cleanup_mode reads.
Json cleanup_plan_to_json(const CleanupPlan& plan) {
  Json j = Json::object();
  j["mode"] = serialize_cleanup_mode(plan.mode);
  Json files = Json::array();
  for (const auto& e : plan.files_affected) {
    Json entry = Json::object();
    entry["path"] = e.path;
    entry["action"] = cleanup_file_action_name(e.action);
    entry["details"] = e.details;
    files.push_back(std::move(entry));
  }
  j["files_affected"] = std::move(files);
  Json records = Json::array();
  for (const auto& r : plan.packages_installed_by_mrv) records.push_back(packages::package_record_to_json(r));
  j["packages_installed_by_mrv"] = std::move(records);
  j["preexisting_packages_protected"] = plan.preexisting_packages_protected;
  j["designs_count"] = plan.designs_count;
  j["snapshots_count"] = plan.snapshots_count;
  j["has_ist_state"] = plan.has_ist_state;
  j["app_data_path"] = plan.app_data_path;
  j["archive_dir_preview"] = design::model::optional_to_json(plan.archive_dir_preview);
  j["ist_captured_at"] = design::model::optional_to_json(plan.ist_captured_at);
  j["ist_file_count"] = plan.ist_file_count;
  j["ist_state_path"] = design::model::optional_to_json(plan.ist_state_path);
  return j;
}

commands::Outcome get_cleanup_plan_cmd(const commands::Args& args) {
  // The mode is checked before the system scan, so a bad argument is answered without that work.
  auto mode = deserialize_cleanup_mode(args.structured("mode"));
  if (!mode) return commands::fail(lib::AppError::invalid_input(std::move(mode.error())));
  const auto snapshot = system::scan_system();
  auto paths = cleanup_paths();
  if (!paths) return commands::fail(std::move(paths.error()));
  // Kept in a local so that the backend it holds stays available for the whole build_cleanup_plan
  // call, which takes it by reference.
  const auto handle = packages::select_package_backend(snapshot);
  return commands::from_result(build_cleanup_plan(snapshot, *mode, *paths, *handle.backend), cleanup_plan_to_json);
}

}  // namespace zarnwick::backup
