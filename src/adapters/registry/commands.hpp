#pragma once
// Page commands of the adapter registry.
#include "commands/handler.hpp"

namespace zarnwick::adapters::registry {

// terminalId -> the terminal's capability report, or the terminal-id resolution's message.
commands::Outcome v2_get_terminal_capabilities(const commands::Args& args);

}  // namespace zarnwick::adapters::registry
