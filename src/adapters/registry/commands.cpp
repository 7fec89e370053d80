/*
 * Answers the page's capability query: terminalId goes to the registry lookup, whose error becomes
 * the failure message and whose report is returned as JSON.
 */
#include "adapters/registry/commands.hpp"

#include "adapters/capabilities/capability_report_json.hpp"
#include "adapters/registry/registry.hpp"

namespace zarnwick::adapters::registry {

commands::Outcome v2_get_terminal_capabilities(const commands::Args& args) {
  auto report = terminal_capability_report(args.text("terminalId"));
  if (!report) return commands::fail_message(std::move(report.error()));
  return commands::ok(adapters::capabilities::terminal_capabilities_to_json(*report));
}

}  // namespace zarnwick::adapters::registry
