/*
 * Checks the id before joining it to the overrides folder, so a rejected id never becomes a path;
 * either step's error is passed on.
 */
#include "v2/view/view.hpp"

#include "adapters/paths.hpp"

namespace zarnwick::v2::view {

lib::Result<std::filesystem::path> terminal_config_folder(std::string_view terminal_id) {
  if (auto checked = lib::check_slug_id(terminal_id); !checked) return std::unexpected(checked.error());
  auto folder = adapters::terminal_overrides_dir();
  if (!folder) return std::unexpected(folder.error());
  return *folder / std::string(terminal_id);
}

}  // namespace zarnwick::v2::view
