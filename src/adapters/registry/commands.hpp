#pragma once
// Page commands of the adapter registry.
#include "lib/commands/handler.hpp"

namespace zarnwick::adapters::registry {

// terminalId -> the terminal's capability report, or the terminal-id resolution's message.
lib::commands::Outcome v2_get_terminal_capabilities(const lib::commands::Args& args);

}  // namespace zarnwick::adapters::registry
