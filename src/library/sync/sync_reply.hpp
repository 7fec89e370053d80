#pragma once
// v2_get_sync_state and its reply document.
#include <string>

#include "commands/handler.hpp"
#include "library/sync/sync.hpp"

namespace zarnwick::library::sync {

// Members in the document's order; every zone with all six members.
commands::Json sync_state_json(const SyncState& state);
// Its compact JSON text.
std::string encode_sync_state(const SyncState& state);

// {terminalId}: rejects only when the terminal id is refused.
commands::Outcome v2_get_sync_state(const commands::Args& args);

}  // namespace zarnwick::library::sync
