#pragma once
// The JSON form of a terminal's capability report: "terminal_id", then the 19 capability
// members in report order, each {"status": text, "reason": text or null}. The page command, the
// design catalogue and the design-loading reply all write it this way.
#include <string>

#include "adapters/capabilities/capabilities.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::adapters::capabilities {

platform::json::Json capability_status_to_json(const CapabilityStatus& status);
platform::json::Json terminal_capabilities_to_json(const TerminalCapabilityReport& report);
// Appends the compact text of the report.
void serialize_terminal_capabilities(const TerminalCapabilityReport& report, std::string& out);
// Appends `"capabilities":` followed by the report (a member of an object being written).
void serialize_capabilities_field(const TerminalCapabilityReport& report, std::string& out);

}  // namespace zarnwick::adapters::capabilities
