/*
 * Turns the computed zone states of one terminal into the JSON reply: the handler computes them,
 * the document builder lays them out in order, and the text encoder serialises that same document,
 * so both forms agree.
 */
#include "library/sync/sync_reply.hpp"

namespace zarnwick::library::sync {
using commands::Args;
using commands::fail;
using commands::fail_message;
using commands::Json;
using commands::ok;
using commands::Outcome;

Json sync_state_json(const SyncState& state) {
  Json zones = Json::array();
  for (const auto& z : state.zones) {
    Json zone = Json::object();
    zone["zone"] = z.zone;
    // Sent by name, so the reply does not depend on the numbering of the enum.
    zone["state"] = std::string(zone_sync_status_name(z.state));
    zone["files"] = Json(z.files);
    zone["drifted_files"] = Json(z.drifted_files);
    zone["drift_known"] = z.drift_known;
    zone["granularity"] = z.granularity;
    zones.push_back(std::move(zone));
  }
  Json out = Json::object();
  out["terminal_id"] = state.terminal_id;
  out["zones"] = std::move(zones);
  return out;
}

std::string encode_sync_state(const SyncState& state) {
  return platform::json::write_compact(sync_state_json(state));
}

Outcome v2_get_sync_state(const Args& args) {
  auto state = compute_sync_state(args.text("terminalId"));
  if (!state) return fail_message(std::move(state.error()));
  return ok(sync_state_json(*state));
}

}  // namespace zarnwick::library::sync
