#pragma once
// Page command of the built-in palettes.
#include "commands/handler.hpp"

namespace zarnwick::design::presets {

// Replies with the palette preset list.
commands::Outcome v2_list_palette_presets(const commands::Args& args);

}  // namespace zarnwick::design::presets
