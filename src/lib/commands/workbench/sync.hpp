#pragma once
// v2_get_sync_state and its reply document.
#include <string>

#include "lib/commands/handler.hpp"
#include "v2/sync/sync.hpp"

namespace zarnwick::lib::commands::workbench {

// Members in the document's order; every zone with all six members.
Json sync_state_json(const v2::sync::SyncState& state);
// Its compact JSON text.
std::string encode_sync_state(const v2::sync::SyncState& state);

// {terminalId}: rejects only when the terminal id is refused.
Outcome v2_get_sync_state(const Args& args);

}  // namespace zarnwick::lib::commands::workbench
