#pragma once
// The one place that knows which tools the system can configure. Every operation that needs an
// adapter builds a fresh registry, uses it and drops it; nothing caches one.
//
// The twelve places are fixed (terminals kitty, konsole, alacritty, ghostty, terminator, wezterm,
// foot; shells fish, bash, zsh; prompt starship; system information fastfetch). An adapter whose
// module is not part of this program leaves its place empty: it is absent from the lists (which
// keep the fixed order of the others) and its place reports it as not available.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/adapter.hpp"
#include "adapters/capabilities/capabilities.hpp"
#include "adapters/factories.hpp"

namespace zarnwick::adapters::registry {

enum class AdapterKind { Terminal, Shell, Prompt, Sysinfo };

struct AdapterPlace {
  std::string_view id;
  std::string_view display_name;
  AdapterKind kind;
  bool available = false;  // an adapter is built into this program for the place
};

// The construction data the registry hands each adapter, looked up afresh.
struct AdapterData {
  KittyAdapterData kitty;
  KonsoleAdapterData konsole;
  AlacrittyAdapterData alacritty;
  FolderAdapterData ghostty;
  FolderAdapterData terminator;
  WeztermAdapterData wezterm;
  FootAdapterData foot;
  FishAdapterData fish;
  StartFileAdapterData bash;
  StartFileAdapterData zsh;
  StarshipContext starship;
  Path legacy_animation_dir;
};

struct AdapterRegistry {
  std::vector<TerminalAdapterHandle> terminals;
  std::vector<ShellAdapterHandle> shells;
  std::vector<PromptAdapterHandle> prompts;
  std::vector<SysinfoAdapterHandle> sysinfo;
  std::shared_ptr<const Path> legacy_animation_dir;
  // All twelve places in their fixed order.
  std::vector<AdapterPlace> places;

  // The place of an id (ASCII case folded), or nullptr for an id no place has.
  const AdapterPlace* place(std::string_view id) const;
};

// The factory of each place; nullptr while the adapter is not part of this program. The one
// table of them is in factories.cpp.
struct AdapterFactories {
  std::shared_ptr<const TerminalAdapter> (*kitty)(const KittyAdapterData&) = nullptr;
  std::shared_ptr<const TerminalAdapter> (*konsole)(const KonsoleAdapterData&) = nullptr;
  std::shared_ptr<const TerminalAdapter> (*alacritty)(const AlacrittyAdapterData&) = nullptr;
  std::shared_ptr<const TerminalAdapter> (*ghostty)(const FolderAdapterData&) = nullptr;
  std::shared_ptr<const TerminalAdapter> (*terminator)(const FolderAdapterData&) = nullptr;
  std::shared_ptr<const TerminalAdapter> (*wezterm)(const WeztermAdapterData&) = nullptr;
  std::shared_ptr<const TerminalAdapter> (*foot)(const FootAdapterData&) = nullptr;
  std::shared_ptr<const ShellAdapter> (*fish)(const FishAdapterData&) = nullptr;
  std::shared_ptr<const ShellAdapter> (*bash)(const StartFileAdapterData&) = nullptr;
  std::shared_ptr<const ShellAdapter> (*zsh)(const StartFileAdapterData&) = nullptr;
  std::shared_ptr<const PromptAdapter> (*starship)(const StarshipContext&) = nullptr;
  std::shared_ptr<const SysinfoAdapter> (*fastfetch)() = nullptr;
};
const AdapterFactories& adapter_factories();

// Folders with their fallbacks (".config", ".local/share", "~"), and foot's and alacritty's
// versions when they are on PATH (probed under a throw-away home; nothing is started when a
// program is absent).
AdapterData build_adapter_data();
// The same; the versions only when asked for (they shape the configuration written and which
// file alacritty reads).
AdapterData build_adapter_data(bool probe_versions);
// The start-up animation's folder: the user configuration folder (else "~/.config") +
// "mirevane/animation"; what build_adapter_data hands the registry.
Path animation_folder();
// Never fails.
AdapterRegistry build_adapter_registry();
AdapterRegistry build_adapter_registry(const AdapterData& data, const AdapterFactories& factories);
// For readers of the tools' files and managed blocks that write no configuration: starts no
// program (foot's version is left out).
AdapterRegistry build_reading_adapter_registry();

// The id trimmed (Unicode white space) and lower-cased (full Unicode case mapping) when a
// terminal adapter of a fresh registry has it, else
// "Unknown terminal: {}" / "Unbekanntes Terminal: {}" with the lower-cased id.
std::expected<std::string, std::string> resolve_terminal_id(std::string_view id);
std::expected<std::string, std::string> resolve_terminal_id(const AdapterRegistry& registry, std::string_view id);

// The page's capability report of a terminal, from a fresh snapshot.
std::expected<capabilities::TerminalCapabilityReport, std::string> terminal_capability_report(std::string_view id);
std::expected<capabilities::TerminalCapabilityReport, std::string> terminal_capability_report(
    const AdapterRegistry& registry, const SystemInfo& snapshot, std::string_view id);

// The detection answer of the first adapter with the id "fastfetch" / "starship" (ASCII case
// folded) in the list; false when the list has none.
bool fastfetch_detected(const SystemInfo& snapshot, const std::vector<SysinfoAdapterHandle>& adapters);
bool starship_detected(const SystemInfo& snapshot, const std::vector<PromptAdapterHandle>& adapters);

inline bool reports_detected(const TerminalAdapter& a, const SystemInfo& s) {
  return a.adapter_detected(s);
}
inline bool reports_detected(const ShellAdapter& a, const SystemInfo& s) {
  return a.adapter_detected(s);
}
inline bool reports_detected(const PromptAdapter& a, const SystemInfo& s) {
  return a.adapter_detected(s);
}
inline bool reports_detected(const SysinfoAdapter& a, const SystemInfo& s) {
  return a.sysinfo_installed(s);
}

// From `pos` on, the next adapter reported as detected (pos moves past it); nullptr at the end.
template <class Handle>
Handle next_detected_adapter(const std::vector<Handle>& adapters, std::size_t& pos, const SystemInfo& snapshot) {
  while (pos < adapters.size()) {
    const Handle& candidate = adapters[pos++];
    if (candidate && reports_detected(*candidate, snapshot)) return candidate;
  }
  return nullptr;
}

// Each adapter's id and managed strategy in registry order: terminals, shells, prompts, system
// information.
using StrategyList = std::vector<std::pair<std::string, ManagedStrategy>>;
StrategyList collect_managed_strategies(const AdapterRegistry& registry);

// Every adapter of the list reported as detected, in list order.
template <class Handle>
std::vector<Handle> collect_detected_adapters(const std::vector<Handle>& adapters, const SystemInfo& snapshot) {
  std::vector<Handle> out;
  std::size_t pos = 0;
  while (Handle next = next_detected_adapter(adapters, pos, snapshot)) out.push_back(std::move(next));
  return out;
}

}  // namespace zarnwick::adapters::registry

namespace zarnwick::adapters {
using registry::AdapterRegistry;
using registry::build_adapter_registry;
}  // namespace zarnwick::adapters
