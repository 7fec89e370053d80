/*
 * Turns a capability report into JSON values and compact text. The functions build on each other:
 * one status becomes an object, the report object collects these, and the serializers append its
 * text to the caller's string, leaving what is already there.
 */
#include "adapters/capabilities/capability_report_json.hpp"

namespace zarnwick::adapters::capabilities {
using platform::json::Json;

Json capability_status_to_json(const CapabilityStatus& status) {
  Json out = Json::object();
  out["status"] = status.status;
  out["reason"] = status.reason ? Json(*status.reason) : Json(nullptr);
  return out;
}

Json terminal_capabilities_to_json(const TerminalCapabilityReport& report) {
  Json out = Json::object();
  out["terminal_id"] = report.terminal_id;
  // The table supplies both name and field pointer, so a new row there appears here without a
  // change.
  for (const auto& member : report_members())
    out[std::string(member.member)] = capability_status_to_json(report.*(member.field));
  return out;
}

void serialize_terminal_capabilities(const TerminalCapabilityReport& report, std::string& out) {
  out += platform::json::write_compact(terminal_capabilities_to_json(report));
}

void serialize_capabilities_field(const TerminalCapabilityReport& report, std::string& out) {
  out += "\"capabilities\":";
  serialize_terminal_capabilities(report, out);
}

}  // namespace zarnwick::adapters::capabilities
