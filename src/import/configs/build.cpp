/*
 * Turns the located tool configurations into one design and a list of import reports. Paths are
 * filled in first, then terminal, fish, starship and fastfetch are read on their own and their
 * results moved into the design's global values. The logo is settled next, since the animation may
 * build its frames on the logo's art and the fetch layout may take that logo over. The reports are
 * moved out last, in a fixed order.
 */
#include "import/configs/configs.hpp"

namespace zarnwick::import::configs {

ConfigImportResult build_design_from_configs(const system::SystemInfo& snapshot,
                                             const std::optional<ImportSourcePaths>& source,
                                             std::optional<CurrentTerminalSettings> chosen) {
  const ImportSourcePaths given = source.value_or(ImportSourcePaths{});
  const ImportSourcePaths located = import_tool_locations(given);
  const bool from_package = located.package_root.has_value();

  // Settings passed in `chosen` replace the search for kitty or alacritty files; the other tools
  // are still read from the located paths.
  TerminalPhase terminal =
      chosen ? chosen_terminal_phase(std::move(*chosen)) : import_terminal(snapshot, located);
  ImportComponent fish = import_fish(located);
  StarshipPhase starship = import_starship(located);
  FastfetchPhase fastfetch = import_fastfetch(located);

  // The name and description are the design's own, the same in every interface language.
  design::document::DesignModel design = design::document::new_empty_design("system-import", "Systemkonfiguration");
  design.description = "Automatisch aus bestehenden Konfigurationen importiert";
  auto& global = design.global;
  apply_terminal_settings(global, terminal.settings, from_package);
  global.prompt = std::move(starship.prompt);

  const auto override_script = find_override_script(located);
  // import_logo still reads the fastfetch model here, so it may be moved into the design only
  // after this call.
  LogoPhase logo = import_logo(located, override_script, fastfetch.fastfetch, global.logo);
  if (logo.logo) global.logo = std::move(*logo.logo);
  AnimationPhase animation = import_animation(located, override_script, global.logo);
  if (animation.animation) global.animation = std::move(*animation.animation);

  global.fastfetch = std::move(fastfetch.fastfetch);
  hand_logo_to_fetch_layout(global.fastfetch, global.logo);

  if (auto assignment = imported_terminal_assignment(terminal.settings))
    design.terminal_assignments.push_back(std::move(*assignment));

  ConfigImportResult result{std::move(design), {}};
  auto& components = result.components;
  components.push_back(std::move(terminal.component));
  components.push_back(std::move(fish));
  components.push_back(std::move(starship.component));
  components.push_back(std::move(fastfetch.component));
  if (logo.component) components.push_back(std::move(*logo.component));
  if (animation.component) components.push_back(std::move(*animation.component));
  return result;
}

}  // namespace zarnwick::import::configs
