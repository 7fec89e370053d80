#pragma once
// The colour set the terminal readers fall back on.
#include "adapters/adapter.hpp"

namespace zarnwick::adapters {

// "Default Dark": the Tango palette on a near-black background. Readers start from it and
// override only the colours a configuration sets.
TerminalColors default_dark_terminal_colors();

}  // namespace zarnwick::adapters
