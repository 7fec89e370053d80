#pragma once
// Page command of the built-in palettes.
#include "lib/commands/handler.hpp"

namespace zarnwick::design::presets {

// Replies with the palette preset list.
lib::commands::Outcome v2_list_palette_presets(const lib::commands::Args& args);

}  // namespace zarnwick::design::presets
