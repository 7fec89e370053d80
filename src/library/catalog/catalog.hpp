#pragma once
// The design catalogue the page fetches once at start: the gallery presets, the terminals with
// their installation state and capabilities, the prompt and system-information modules with
// their preview samples, and the palette presets. Built afresh at every call; changes nothing.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/capabilities/capabilities.hpp"
#include "adapters/registry/registry.hpp"
#include "design/presets/gallery.hpp"
#include "design/presets/palettes.hpp"
#include "commands/handler.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::library::catalog {

struct CatalogTerminal {
  std::string id;
  std::string name;
  bool installed = false;
  adapters::capabilities::TerminalCapabilityReport capabilities;
  bool operator==(const CatalogTerminal&) const = default;
};

struct CatalogStarshipModule {
  std::string id;
  std::optional<std::string> ui_id;  // the prompt editor's block; only these are chips
  std::string label;
  std::string icon;
  std::string text;
  bool is_chip = false;
  bool operator==(const CatalogStarshipModule&) const = default;
};

struct CatalogFetchModule {
  std::string id;
  std::string label;
  std::string ff_key;
  bool has_key = true;
  std::string val;
  std::optional<std::uint8_t> pct;
  std::optional<std::string> icon;
  bool operator==(const CatalogFetchModule&) const = default;
};

struct DesignCatalog {
  std::vector<design::presets::CatalogPreset> presets;
  std::vector<CatalogTerminal> terminals;
  std::vector<CatalogStarshipModule> starship_modules;
  std::vector<CatalogFetchModule> fastfetch_modules;
  std::vector<design::presets::PalettePresetSummary> palette_presets;
  bool operator==(const DesignCatalog&) const = default;
};

// Cannot fail: a terminal whose capabilities cannot be determined gets the substitute report.
DesignCatalog build_design_catalog();

// Nothing when the registry has no terminal adapter of that id.
std::optional<CatalogTerminal> catalog_terminal_entry(std::string_view id, const adapters::AdapterRegistry& registry,
                                                      const adapters::SystemInfo& snapshot);
// The entry of an adapter with the given report result; a failed report is replaced.
CatalogTerminal catalog_terminal_entry_with_report(
    const adapters::TerminalAdapter& adapter, const adapters::SystemInfo& snapshot,
    std::expected<adapters::capabilities::TerminalCapabilityReport, std::string> report);
// Every member "partial", with the reason that the capability could not be determined.
adapters::capabilities::TerminalCapabilityReport substitute_capability_report(std::string_view terminal_id);

std::vector<CatalogStarshipModule> catalog_starship_modules();
std::vector<CatalogFetchModule> catalog_fetch_modules();

platform::json::Json design_catalog_to_json(const DesignCatalog& catalog);
// The compact text of the catalogue.
std::string encode_design_catalog(const DesignCatalog& catalog);

commands::Outcome v2_get_catalog(const commands::Args& args);

}  // namespace zarnwick::library::catalog
