/*
 * Completes the caller's set of tool paths, filling only the absent ones from a config root and a
 * home root that both depend on the package root.
 */
#include "adapters/fastfetch/override_check/override_check.hpp"
#include "import/configs/configs.hpp"
#include "import/configs/phase_text.hpp"

namespace zarnwick::import::configs {

using detail::link_status_exists;

ImportSourcePaths import_tool_locations(const ImportSourcePaths& source) {
  ImportSourcePaths out = source;
  const auto config = adapters::fastfetch::import_config_root(source.package_root);
  if (config) {
    if (!out.kitty_folder) out.kitty_folder = *config / "kitty";
    if (!out.alacritty_folder) out.alacritty_folder = *config / "alacritty";
    if (!out.fish_folder) out.fish_folder = *config / "fish";
    if (!out.starship_file) out.starship_file = *config / "starship.toml";
    if (!out.fastfetch_file) {
      const Path folder = *config / "fastfetch";
      // config.json is chosen only when it stands alone; with both files or neither the path is
      // config.jsonc. A dangling link counts as present.
      const bool only_json = !link_status_exists(folder / "config.jsonc") && link_status_exists(folder / "config.json");
      out.fastfetch_file = folder / (only_json ? "config.json" : "config.jsonc");
    }
  }
  if (!out.home_root) out.home_root = adapters::fastfetch::import_home_root(source.package_root);
  return out;
}

}  // namespace zarnwick::import::configs
