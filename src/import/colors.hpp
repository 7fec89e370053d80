#pragma once
// Colour sets the configuration readers fall back on.
#include "adapters/adapter.hpp"

namespace zarnwick::import {

// "Default Dark": the Tango palette on a near-black background. Readers start from it and
// override only the colours a configuration sets.
adapters::TerminalColors default_dark_terminal_colors();

}  // namespace zarnwick::import
