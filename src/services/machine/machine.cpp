/*
 * Builds the replies about this machine from what the identity, status and font services deliver.
 * Two builders turn a report struct into a JSON object, and both the text encoders and the command
 * handlers go through them, so the two forms carry the same members. The identity and status
 * handlers pass a service's error on as a failed outcome. The two font handlers swallow an
 * exception from the lookup instead and still answer ok, with fallback names or null. No state is
 * kept here between calls.
 */
#include "services/machine/machine.hpp"

#include <exception>

#include "services/fonts/fonts.hpp"

namespace zarnwick::services::machine {
using commands::Args;
using commands::fail;
using commands::fail_message;
using commands::Json;
using commands::ok;
using commands::Outcome;
namespace {

// An absent value becomes an explicit null rather than a missing member, so a reader finds the
// same keys in every reply.
Json text_or_null(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

// The nested lists and maps are built first as locals and moved into the object at their place.
// The assignments follow the member order promised in the header, so a new member has to go where
// the document wants it.
Json preview_identity_json(const services::identity::PreviewIdentity& id) {
  Json disks = Json::array();
  for (const auto& d : id.disks)
    disks.push_back(Json{{"mountpoint", d.mountpoint}, {"label", d.label}, {"usage", d.usage}, {"pct", d.pct}});
  Json values = Json::object();
  for (const auto& [k, v] : id.fastfetch_values) values[k] = v;
  Json rows = Json::object();
  for (const auto& [k, list] : id.fastfetch_rows) {
    Json items = Json::array();
    for (const auto& r : list) items.push_back(Json{{"name", r.name}, {"value", r.value}});
    // A key whose list is empty still gets its empty array, so keys are not lost on the way.
    rows[k] = std::move(items);
  }
  Json out = Json::object();
  out["user"] = text_or_null(id.user);
  out["host"] = text_or_null(id.host);
  out["os_pretty"] = text_or_null(id.os_pretty);
  out["kernel"] = text_or_null(id.kernel);
  out["shell"] = text_or_null(id.shell);
  out["terminal"] = text_or_null(id.terminal);
  out["de_wm"] = text_or_null(id.de_wm);
  out["cpu"] = text_or_null(id.cpu);
  out["gpu"] = text_or_null(id.gpu);
  out["memory"] = text_or_null(id.memory);
  out["disk"] = text_or_null(id.disk);
  out["disks"] = std::move(disks);
  out["uptime"] = text_or_null(id.uptime);
  out["packages"] = text_or_null(id.packages);
  out["fastfetch_values"] = std::move(values);
  out["fastfetch_rows"] = std::move(rows);
  return out;
}

// Only the optional fields can turn into null here. When no terminal was found, terminal_version
// is null while terminal_name still carries the report's placeholder word.
Json system_status_json(const services::status::SystemStatusReport& r) {
  Json terminals = Json::array();
  for (const auto& t : r.installed_terminals) terminals.push_back(t);
  Json out = Json::object();
  out["app_version"] = r.app_version;
  out["terminal_name"] = r.terminal_name;
  out["terminal_version"] = text_or_null(r.terminal_version);
  out["terminal_found"] = r.terminal_found;
  out["installed_terminals"] = std::move(terminals);
  out["shell_name"] = text_or_null(r.shell_name);
  out["shell_version"] = text_or_null(r.shell_version);
  out["starship_init_hint"] = r.starship_init_hint;
  out["starship_installed"] = r.starship_installed;
  out["starship_version"] = text_or_null(r.starship_version);
  out["fastfetch_installed"] = r.fastfetch_installed;
  out["fastfetch_version"] = text_or_null(r.fastfetch_version);
  out["ist_captured"] = r.ist_captured;
  out["ist_captured_at"] = text_or_null(r.ist_captured_at);
  out["ist_file_count"] = r.ist_file_count;
  out["timeline_count"] = r.timeline_count;
  out["my_designs_count"] = r.my_designs_count;
  return out;
}

std::string encode_preview_identity(const services::identity::PreviewIdentity& identity) {
  return platform::json::write_compact(preview_identity_json(identity));
}

std::string encode_system_status(const services::status::SystemStatusReport& report) {
  return platform::json::write_compact(system_status_json(report));
}

// The work fails only as a whole: its own failure is answered like a failed task.
Outcome v2_get_preview_identity(const Args&) {
  try {
    auto identity = services::identity::probe_preview_identity();
    if (!identity) return fail_message(std::move(identity.error()));
    return ok(preview_identity_json(*identity));
  } catch (const std::exception& e) {
    // Reached when the probe or the building of the JSON throws; the exception's text is worded by
    // the identity service, so the caller sees an ordinary failed reply.
    return fail_message(services::identity::system_values_failure(e.what()));
  }
}

Outcome v2_get_system_status(const Args&) {
  auto report = services::status::build_system_status();
  if (!report) return fail_message(std::move(report.error()));
  return ok(system_status_json(*report));
}

Outcome v2_list_monospace_fonts(const Args&) {
  std::vector<std::string> names;
  try {
    names = services::fonts::list_monospace_fonts();
  } catch (...) {
    // The reply stays a list even when the lookup throws; the caller is not told that these are
    // the fallback families.
    names = services::fonts::fallback_monospace_families();
  }
  Json out = Json::array();
  for (auto& name : names) out.push_back(std::move(name));
  return ok(std::move(out));
}

Outcome v2_symbol_font(const Args&) {
  std::optional<std::string> family;
  try {
    family = services::fonts::find_symbol_font();
  } catch (...) {
    // A lookup that throws counts as finding nothing, so null covers both cases.
    family.reset();
  }
  return ok(family ? Json(*family) : Json(nullptr));
}

}  // namespace zarnwick::services::machine
