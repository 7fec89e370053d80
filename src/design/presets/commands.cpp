/*
 * Answers a page command with the built-in palettes, listed and converted to JSON; arguments are
 * ignored.
 */
#include "design/presets/commands.hpp"

#include "design/presets/palettes.hpp"

namespace zarnwick::design::presets {

commands::Outcome v2_list_palette_presets(const commands::Args&) {
  return commands::ok(palette_presets_to_json(list_palette_presets()));
}

}  // namespace zarnwick::design::presets
