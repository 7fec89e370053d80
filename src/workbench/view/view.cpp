/*
 * Turns a terminal id into the folder of that terminal's own settings, and scans the live system
 * to tell whether the shell in use starts fastfetch.
 */
#include "workbench/view/view.hpp"

#include <algorithm>
#include <string>

#include "adapters/capabilities/capabilities.hpp"
#include "adapters/paths.hpp"
#include "adapters/registry/registry.hpp"
#include "system/scan.hpp"

namespace zarnwick::workbench::view {

lib::Result<std::filesystem::path> terminal_config_folder(std::string_view terminal_id) {
  // The id becomes a path component below, so it must pass the slug check before it is appended.
  if (auto checked = lib::check_slug_id(terminal_id); !checked) return std::unexpected(checked.error());
  auto folder = adapters::terminal_overrides_dir();
  if (!folder) return std::unexpected(folder.error());
  return *folder / std::string(terminal_id);
}

std::optional<bool> detect_current_shell() {
  const system::SystemInfo snapshot = system::scan_system();
  // The scan's active shell wins, then the first available one, then "bash"; the id is matched to
  // an adapter without regard to ASCII case.
  std::string shell = "bash";
  if (snapshot.active_shell) {
    shell = snapshot.active_shell->id;
  } else if (auto it = std::ranges::find_if(snapshot.shells, &system::DetectedComponent::available);
             it != snapshot.shells.end()) {
    shell = it->id;
  }
  const auto registry = adapters::build_adapter_registry();
  const auto adapter = std::ranges::find_if(registry.shells, [&](const auto& a) {
    return adapters::capabilities::ascii_equal_folded(a->adapter_id(), shell);
  });
  if (adapter == registry.shells.end()) return std::nullopt;
  auto read = (*adapter)->shell_read_current();
  if (!read || !*read) return std::nullopt;
  return std::ranges::find((*read)->tool_integrations, "fastfetch") != (*read)->tool_integrations.end();
}

}  // namespace zarnwick::workbench::view
