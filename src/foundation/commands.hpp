#pragma once
// Page commands over the text machinery of this module.
#include "commands/handler.hpp"

namespace zarnwick::foundation {

// Pasted art into normalised logo lines: {lines, width, height, notes}.
commands::Outcome import_ascii_art_cmd(const commands::Args& args);

}  // namespace zarnwick::foundation
