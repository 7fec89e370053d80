/*
 * Decides which components an apply touches and has render_managed_files plan them. The short
 * plan_draft_apply supplies a scan and a registry to the long one, which grows a single scope
 * list: terminals first, then tools, animation and shells. That list goes to the planner and is
 * also returned, next to the names of wanted tools that are not installed.
 */
#include "apply/scope.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "system/scan.hpp"
#include "system/text/text.hpp"

namespace zarnwick::apply {

namespace fs = std::filesystem;

namespace {

// Keeps the position of the first entry, so the scope's order follows the order of the calls.
void append_once(std::vector<std::string>& list, const std::string& name) {
  if (std::ranges::find(list, name) == list.end()) list.push_back(name);
}

// Does not follow links, so a dangling symlink counts as present; any lstat error counts as
// absent.
bool lstat_exists(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

std::vector<std::string> list_apply_all_terminals(const adapters::AdapterRegistry& registry,
                                                  const system::SystemInfo& snapshot) {
  std::vector<std::string> ids;
  for (const auto& terminal : snapshot.terminals) {
    if (!terminal.available) continue;
    const std::string id = system::text::unicode_lower(lib::trim_unicode(terminal.id));
    if (adapters::find_terminal_adapter(registry.terminals, id)) ids.push_back(id);
  }
  // std::unique drops only neighbouring duplicates, so the sort must come first. Ids such as "
  // Kitty" and "kitty" are already equal here because they were trimmed and lower-cased above.
  std::ranges::sort(ids);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::vector<fs::path> collect_planned_paths(const std::vector<PlannedFile>& files) {
  std::vector<fs::path> paths;
  auto add = [&](const fs::path& p) {
    if (std::ranges::find(paths, p) == paths.end()) paths.push_back(p);
  };
  for (const auto& file : files) {
    add(file.target);
    if (const auto* include = std::get_if<adapters::managed::IncludeManaged>(&file.desired)) add(include->managed_file);
  }
  return paths;
}

std::expected<DraftApplyPlan, std::string> plan_draft_apply(std::string_view terminal_id,
                                                            const design::document::DesignModel& draft, bool apply_all) {
  // snapshot refers into what scanned holds, so scanned must live until the planning call has
  // returned.
  const auto scanned = system::scan_system_shared();
  const system::SystemInfo& snapshot = *scanned;
  const auto registry = adapters::build_adapter_registry();
  return plan_draft_apply(registry, snapshot, terminal_id, draft, apply_all);
}

std::expected<DraftApplyPlan, std::string> plan_draft_apply(const adapters::AdapterRegistry& registry,
                                                            const system::SystemInfo& snapshot,
                                                            std::string_view terminal_id,
                                                            const design::document::DesignModel& draft, bool apply_all,
                                                            const PlannerServices& services) {
  const auto& g = draft.global;
  const bool fastfetch_installed = adapters::registry::fastfetch_detected(snapshot, registry.sysinfo);
  const bool starship_installed = adapters::registry::starship_detected(snapshot, registry.prompts);
  const bool prompt_needed = g.prompt.layout && starship_installed;
  const bool display_needed = fastfetch_installed && (g.fastfetch.layout || g.logo.mode != design::logo::LogoMode::Off);

  // Filled whether or not apply_all is set, so an apply to one terminal reports missing tools too.
  std::vector<std::string> skipped;
  if (g.prompt.layout && !starship_installed) skipped.emplace_back("starship");
  if ((g.fastfetch.layout || g.logo.mode != design::logo::LogoMode::Off) && !fastfetch_installed)
    skipped.emplace_back("fastfetch");

  std::vector<std::string> scope;
  const std::string given(terminal_id);
  if (apply_all) {
    scope = list_apply_all_terminals(registry, snapshot);
    // The terminal named by the caller is planned even if the scan does not list it as available.
    append_once(scope, given);
    if (prompt_needed) append_once(scope, "starship");
    if (display_needed) append_once(scope, "fastfetch");
  } else {
    scope.push_back(given);
  }

  // An existing fish file brings the active shell into scope even when the draft no longer asks
  // for anything there. With the error code, a path that cannot be checked counts as absent
  // instead of throwing.
  bool fish_file = false;
  if (auto config = lib::user_config_dir()) {
    std::error_code ec;
    fish_file = fs::exists(*config / "fish" / "conf.d" / "zarnwick.fish", ec);
  }

  const fs::path folder = registry.legacy_animation_dir ? *registry.legacy_animation_dir : fs::path();
  const auto names = animation::animation_file_names(folder);
  const bool animation_present = std::ranges::any_of(names, lstat_exists);
  // Animation files already on disk keep the component in scope after play_at_start is switched
  // off.
  if (g.animation.play_at_start || animation_present) append_once(scope, "animation");

  // Looks at every detected shell, not just the active one, for a configuration that holds the
  // animation player. Shells whose configuration cannot be read or is empty are passed over.
  for (const auto& shell : collect_detected_adapters(registry.shells, snapshot)) {
    auto current = shell->shell_read_current();
    if (!current || !*current) continue;
    if ((*current)->animation_player) append_once(scope, shell->adapter_id());
  }

  const bool group_box_layout =
      g.fastfetch.layout && g.fastfetch.layout->group_box != design::sysinfo::GroupBoxStyle::None;
  // Fastfetch enters the scope itself only with apply_all. With one terminal, fastfetch installed
  // and only a logo set, the scope becomes the terminal and the active shell; with apply_all the
  // same draft adds "fastfetch", and the logo alone no longer brings in the shell.
  const bool wants_shell = prompt_needed || fish_file || g.animation.play_at_start || animation_present ||
                           (!apply_all && display_needed) ||
                           (fastfetch_installed && (g.fastfetch.run_at_start || group_box_layout));
  if (wants_shell && snapshot.active_shell) append_once(scope, snapshot.active_shell->id);

  // One planner error discards the whole plan. The scope is read here before it is moved into the
  // result.
  auto components = render_managed_files(registry, draft, snapshot, scope, services);
  if (!components) return std::unexpected(lib::describe_app_error(components.error()));
  return DraftApplyPlan{std::move(*components), std::move(scope), std::move(skipped)};
}

}  // namespace zarnwick::apply
