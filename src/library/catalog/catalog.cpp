/*
 * Gathers the design catalogue from the program's fixed tables and a fresh scan of the system, and
 * turns it into JSON. The terminals come from the adapter registry, judged against one snapshot;
 * the prompt and fetch modules come from their module tables, enriched with samples and icons
 * looked up by id. Gaps are filled rather than reported: a failed capability report is
 * substituted, and a module without a sample or icon is still listed. Building and serialising are
 * separate steps, joined by the command handler at the end.
 */
#include "library/catalog/catalog.hpp"

#include <array>

#include "adapters/capabilities/capability_report_json.hpp"
#include "design/model/prompt.hpp"
#include "design/model/record_json.hpp"
#include "design/sysinfo/fetch_catalog.hpp"
#include "lib/app_error.hpp"
#include "system/scan.hpp"
#include "workbench/live/prompt_blocks.hpp"
#include "workbench/live/sysinfo_table.hpp"

namespace zarnwick::library::catalog {
namespace {

using platform::json::Json;

// The views point at string literals, which live as long as the program, so the table owns
// nothing.
struct PromptSample {
  std::string_view id, label, icon, text;
};
// What the prompt editor and the preview show of each module; the same in every language.
constexpr std::array<PromptSample, 17> kPromptSamples = {{
    {"os", "OS", "\U000F08C7", "Linux"},
    {"username", "Benutzer", "\u25C6", "nutzer"},
    {"hostname", "Hostname", "\U000F048B", "rechner"},
    {"directory", "Verzeichnis", "\u25B8", "~/projekte/zarnwick"},
    {"git_branch", "Git-Zweig", "\u2387", "main"},
    {"git_status", "Git-Status", "\u25CF", "[*+]"},
    {"cmd_duration", "Dauer", "\u23F1", "0s"},
    {"time", "Uhrzeit", "\u25F7", "23:25:00"},
    {"nodejs", "Node.js", "\u2B22", "v22.11"},
    {"python", "Python", "\U0001F40D", "3.13"},
    {"rust", "Rust", "\u2699", "1.84.0"},
    {"golang", "Go", "\U0001F439", "1.23"},
    {"docker_context", "Docker", "\U0001F433", "default"},
    {"package", "Paket", "\U0001F4E6", "v2.0.0"},
    {"jobs", "Jobs", "\u2726", "1"},
    {"status", "Status", "\u2713", "0"},
    {"character", "Prompt-Zeichen", "", "\u276F"},
}};

// Null for an id without a sample; the caller then leaves the texts empty. A linear search is
// enough for a table this small.
const PromptSample* prompt_sample(std::string_view id) {
  for (const auto& s : kPromptSamples)
    if (s.id == id) return &s;
  return nullptr;
}

using design::model::optional_to_json;

}  // namespace

// Walks the member pointers of report_members instead of naming the capabilities, so one added to
// that table is covered here without a change.
adapters::capabilities::TerminalCapabilityReport substitute_capability_report(std::string_view terminal_id) {
  adapters::capabilities::TerminalCapabilityReport report;
  report.terminal_id = std::string(terminal_id);
  const std::string reason = lib::lang_text("Fähigkeit nicht ermittelbar", "Capability could not be determined");
  for (const auto& m : adapters::capabilities::report_members()) report.*(m.field) = {"partial", reason};
  return report;
}

// Takes the report as an argument instead of fetching it, so success and failure go through the
// same path. The error text of a failed report is dropped; the entry still carries the adapter's
// id, name and installation state.
CatalogTerminal catalog_terminal_entry_with_report(
    const adapters::TerminalAdapter& adapter, const adapters::SystemInfo& snapshot,
    std::expected<adapters::capabilities::TerminalCapabilityReport, std::string> report) {
  CatalogTerminal entry;
  entry.id = adapter.adapter_id();
  entry.installed = adapter.adapter_detected(snapshot);
  entry.name = adapter.adapter_display_name();
  // The page cannot act on the failure; it shows every capability as undetermined.
  entry.capabilities = report ? std::move(*report) : substitute_capability_report(entry.id);
  return entry;
}

std::optional<CatalogTerminal> catalog_terminal_entry(std::string_view id, const adapters::AdapterRegistry& registry,
                                                      const adapters::SystemInfo& snapshot) {
  // The adapter is looked up before the report is asked for, so an unknown id gives nothing rather
  // than an entry with a substitute report.
  const auto adapter = adapters::find_terminal_adapter(registry.terminals, id);
  if (!adapter) return std::nullopt;
  return catalog_terminal_entry_with_report(*adapter, snapshot,
                                            adapters::registry::terminal_capability_report(registry, snapshot, id));
}

// The module table decides which modules appear and in what order; the samples only decorate them.
// A sample whose id is missing from that table is never shown, and a module without a sample keeps
// an empty label, icon and text.
std::vector<CatalogStarshipModule> catalog_starship_modules() {
  std::vector<CatalogStarshipModule> out;
  for (const auto& spec : design::model::prompt_module_table()) {
    CatalogStarshipModule m;
    m.id = std::string(spec.id);
    if (const PromptSample* s = prompt_sample(spec.id)) {
      m.label = std::string(s->label);
      m.icon = std::string(s->icon);
      m.text = std::string(s->text);
    }
    if (auto block = workbench::live::prompt_block_for_module(spec.id)) m.ui_id = std::string(*block);
    // Derived from ui_id so that the two cannot disagree: a module is a chip exactly when the
    // prompt editor has a block for it.
    m.is_chip = m.ui_id.has_value();
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<CatalogFetchModule> catalog_fetch_modules() {
  std::vector<CatalogFetchModule> out;
  out.reserve(workbench::live::SYSINFO_MODULE_TABLE.size());
  for (const auto& row : workbench::live::SYSINFO_MODULE_TABLE) {
    // Filled by position, so the order must match the fields of CatalogFetchModule. Several
    // neighbours are strings, and swapping two of them would still compile.
    CatalogFetchModule m{std::string(row.id), std::string(row.label), std::string(row.ff_key), row.has_key,
                         std::string(workbench::live::sysinfo_sample_value(row)), row.pct, std::nullopt};
    // The icon comes from a second table; a module not found there keeps the nullopt set above.
    if (const auto* entry = design::sysinfo::fetch_catalog_find_module(row.id)) m.icon = entry->icon;
    out.push_back(std::move(m));
  }
  return out;
}

DesignCatalog build_design_catalog() {
  DesignCatalog catalog;
  catalog.presets = design::presets::catalog_gallery_presets();
  {
    // Scanned once and shared by the whole loop, so every terminal is judged against the same
    // state of the system. The inner block frees the snapshot and the registry before the
    // remaining parts are built.
    const adapters::SystemInfo snapshot = system::scan_system();
    const adapters::AdapterRegistry registry = adapters::build_adapter_registry();
    for (const auto& adapter : registry.terminals) {
      // A registry slot may hold no adapter; it must be skipped before its id is asked for.
      if (!adapter) continue;
      if (auto entry = catalog_terminal_entry(adapter->adapter_id(), registry, snapshot))
        catalog.terminals.push_back(std::move(*entry));
    }
  }
  catalog.starship_modules = catalog_starship_modules();
  catalog.fastfetch_modules = catalog_fetch_modules();
  catalog.palette_presets = design::presets::list_palette_presets();
  return catalog;
}

// Writes the catalogue under the keys the page reads, keeping the order of each list. Optional
// values still get their key, so every entry of a list has the same set of keys.
Json design_catalog_to_json(const DesignCatalog& c) {
  Json presets = Json::array();
  for (const auto& p : c.presets) presets.push_back(design::presets::catalog_preset_to_json(p));
  Json terminals = Json::array();
  for (const auto& t : c.terminals) {
    Json o = Json::object();
    o["id"] = t.id;
    o["name"] = t.name;
    o["installed"] = t.installed;
    o["capabilities"] = adapters::capabilities::terminal_capabilities_to_json(t.capabilities);
    terminals.push_back(std::move(o));
  }
  Json prompt = Json::array();
  for (const auto& m : c.starship_modules) {
    Json o = Json::object();
    o["id"] = m.id;
    o["ui_id"] = optional_to_json(m.ui_id);
    o["label"] = m.label;
    o["icon"] = m.icon;
    o["text"] = m.text;
    o["is_chip"] = m.is_chip;
    prompt.push_back(std::move(o));
  }
  Json fetch = Json::array();
  for (const auto& m : c.fastfetch_modules) {
    Json o = Json::object();
    o["id"] = m.id;
    o["label"] = m.label;
    o["ff_key"] = m.ff_key;
    o["has_key"] = m.has_key;
    o["val"] = m.val;
    o["pct"] = optional_to_json(m.pct);
    o["icon"] = optional_to_json(m.icon);
    fetch.push_back(std::move(o));
  }
  Json out = Json::object();
  // The finished arrays are moved in, which spares a deep copy of each tree.
  out["presets"] = std::move(presets);
  out["terminals"] = std::move(terminals);
  out["starship_modules"] = std::move(prompt);
  out["fastfetch_modules"] = std::move(fetch);
  out["palette_presets"] = design::presets::palette_presets_to_json(c.palette_presets);
  return out;
}

std::string encode_design_catalog(const DesignCatalog& catalog) { return design_catalog_to_json(catalog).dump(); }

// Takes no arguments and has no failure path of its own; each call scans the system again.
commands::Outcome v2_get_catalog(const commands::Args&) {
  return commands::ok(design_catalog_to_json(build_design_catalog()));
}

}  // namespace zarnwick::library::catalog
