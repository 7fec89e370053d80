/*
 * Condenses a system snapshot, the original-state record and the designs listing into one flat
 * report. Gathering and condensing are kept apart: build_system_status fetches the three sources,
 * and system_status_from computes the report from its arguments alone, so it can be run on made-up
 * input. A source that is absent leaves its fields at their defaults.
 */
#include "services/status/status.hpp"

#include "adapters/capabilities/capabilities.hpp"
#include "backup/ist_overview.hpp"
#include "design/store/store.hpp"
#include "lib/app_error.hpp"
#include "system/scan.hpp"

namespace zarnwick::services::status {
namespace {

// The detected one when there is one (available or not), else the first available entry.
const system::DetectedComponent* current(const std::optional<system::DetectedComponent>& active,
                                         const std::vector<system::DetectedComponent>& all) {
  // The result points into one of the two arguments, so it is valid no longer than the snapshot
  // they belong to.
  if (active) return &*active;
  for (const auto& c : all)
    if (c.available) return &c;
  return nullptr;
}

// A program that is listed but not available counts the same as one that is not listed, so callers
// need just a null check.
const system::DetectedComponent* available_program(const system::SystemInfo& info, std::string_view id) {
  const auto* p = adapters::capabilities::find_detected_program(info.optional_programs, id);
  return p && p->available ? p : nullptr;
}

}  // namespace

std::string terminal_display_name(const system::DetectedComponent& terminal) {
  if (terminal.id == "alacritty") return "Alacritty";
  if (terminal.id == "ghostty") return "Ghostty";
  if (terminal.id == "konsole") return "Konsole";
  if (terminal.id == "kitty") return "Kitty";
  return terminal.name;
}

std::string ist_captured_at(lib::Timestamp t) { return lib::format_rfc3339_offset(t); }

SystemStatusReport system_status_from(const system::SystemInfo& info, const std::optional<CapturedState>& captured,
                                      const std::optional<std::vector<std::string>>& design_ids) {
  SystemStatusReport r;
  r.app_version = std::string(kAppVersion);
  // The name is taken as detected, while the list below uses the display spelling. An entry with
  // id "konsole" and name "KDE Konsole" shows up as "KDE Konsole" here and as "Konsole" there.
  if (const auto* t = current(info.active_terminal, info.terminals)) {
    r.terminal_name = t->name;
    r.terminal_version = t->version;
    r.terminal_found = true;
  } else {
    r.terminal_name = "Unbekannt";  // the same word in both languages
  }
  for (const auto& t : info.terminals)
    if (t.available) r.installed_terminals.push_back(terminal_display_name(t));
  // There is no placeholder word for the shell: without one, name and version both stay empty.
  if (const auto* s = current(info.active_shell, info.shells)) {
    r.shell_name = s->name;
    r.shell_version = s->version;
  }
  r.starship_init_hint = lib::lang_text("Voraussetzung: starship init in deiner Shell aktiv",
                                        "Requirement: starship init active in your shell");
  if (const auto* p = available_program(info, "starship")) {
    r.starship_installed = true;
    r.starship_version = p->version;
  }
  if (const auto* p = available_program(info, "fastfetch")) {
    r.fastfetch_installed = true;
    r.fastfetch_version = p->version;
  }
  // Without a captured state the flag stays false, the time empty and the file count 0.
  if (captured) {
    r.ist_captured = true;
    r.ist_captured_at = ist_captured_at(captured->captured_at);
    r.ist_file_count = captured->file_count;
  }
  if (design_ids) {
    // The two counts are independent. An id starting with "tl-" raises the timeline count, and
    // whether it also counts as a design is decided by is_reserved_design_id alone.
    for (const auto& id : *design_ids) {
      if (id.size() >= 3 && id.starts_with("tl-")) ++r.timeline_count;
      if (!design::store::is_reserved_design_id(id)) ++r.my_designs_count;
    }
  }
  return r;
}

std::expected<SystemStatusReport, std::string> build_system_status() {
  const system::SystemInfo info = system::scan_system();
  auto ist = backup::load_ist_state_info();
  // Two levels: the outer one says whether the record could be read, the inner one whether a state
  // was captured. Only the outer one ends the report.
  if (!ist) return std::unexpected(std::move(ist.error().message));
  std::optional<CapturedState> captured;
  if (*ist) captured = CapturedState{(*ist)->captured_at, (*ist)->files.size()};
  std::optional<std::vector<std::string>> ids;
  // The listing's error is dropped on purpose of the contract: ids stays empty and both design
  // counts remain 0.
  if (auto listed = design::store::list_design_files()) ids = std::move(*listed);
  return system_status_from(info, captured, ids);
}

}  // namespace zarnwick::services::status
