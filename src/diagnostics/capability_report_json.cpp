/*
 * Writes a terminal capability report as compact JSON, one object with status and reason per
 * capability. The serializers append to the caller's string and keep what it already holds.
 */
#include "diagnostics/capability_report_json.hpp"

namespace zarnwick::diagnostics {
using platform::json::Json;

Json capability_status_to_json(const adapters::capabilities::CapabilityStatus& status) {
  Json out = Json::object();
  out["status"] = status.status;
  // The key is present even without a reason, with null as its value.
  out["reason"] = status.reason ? Json(*status.reason) : Json(nullptr);
  return out;
}

Json terminal_capabilities_to_json(const adapters::capabilities::TerminalCapabilityReport& report) {
  Json out = Json::object();
  out["terminal_id"] = report.terminal_id;
  // A capability added to report_members appears in the output without a change here.
  for (const auto& member : adapters::capabilities::report_members())
    out[std::string(member.member)] = capability_status_to_json(report.*(member.field));
  return out;
}

void serialize_terminal_capabilities(const adapters::capabilities::TerminalCapabilityReport& report, std::string& out) {
  out += platform::json::write_compact(terminal_capabilities_to_json(report));
}

void serialize_capabilities_field(const adapters::capabilities::TerminalCapabilityReport& report, std::string& out) {
  // Yields a bare member without braces or comma, which the caller must supply.
  out += "\"capabilities\":";
  serialize_terminal_capabilities(report, out);
}

}  // namespace zarnwick::diagnostics
