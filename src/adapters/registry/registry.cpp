/*
 * Gathers the construction data of the twelve adapters from the environment, calls their factories
 * and answers questions about the resulting lists. Data flows one way: build_adapter_data looks up
 * folders and, on request, program versions, then build_adapter_registry passes each part to its
 * factory, sorts the results by kind and notes in the places which factories gave an adapter. The
 * terminal id lookups, capability reports and strategy list read that registry. Nothing here keeps
 * a registry between calls, so a changed environment shows in the next one built.
 */
#include "adapters/registry/registry.hpp"

#include <fmt/format.h>

#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "system/detection.hpp"
#include "system/process/process.hpp"
#include "system/scan.hpp"
#include "system/text/text.hpp"

namespace zarnwick::adapters::registry {
namespace {

// The string views point at literals, so places copied out of this table stay valid after a
// registry is gone.
struct PlaceRow {
  std::string_view id;
  std::string_view display_name;
  AdapterKind kind;
};
// The row order is a contract with build_adapter_registry: row n reports available[n]. Foot is row
// 6 and is filled through available[6]; a row put in before it would shift the later indexes, and
// those calls would have to move along.
constexpr PlaceRow kPlaces[] = {
    {"kitty", "Kitty", AdapterKind::Terminal},
    {"konsole", "KDE Konsole", AdapterKind::Terminal},
    {"alacritty", "Alacritty", AdapterKind::Terminal},
    {"ghostty", "Ghostty", AdapterKind::Terminal},
    {"terminator", "Terminator", AdapterKind::Terminal},
    {"wezterm", "WezTerm", AdapterKind::Terminal},
    {"foot", "Foot", AdapterKind::Terminal},
    {"fish", "Fish Shell", AdapterKind::Shell},
    {"bash", "GNU Bash", AdapterKind::Shell},
    {"zsh", "Zsh", AdapterKind::Shell},
    {"starship", "Starship Cross-Shell Prompt", AdapterKind::Prompt},
    {"fastfetch", "Fastfetch", AdapterKind::Sysinfo},
};

// The animation's folder below a configuration folder (user_config_dir's answer).
Path animation_folder_in(const lib::Result<Path>& config) {
  return (config ? *config : Path("~/.config")) / "mirevane" / "animation";
}

// Two ways leave a place empty: no factory, or a factory that gives back a null handle. Neither
// pushes anything, so the lists of a registry built here hold no null handle, and
// collect_managed_strategies can dereference without a check.
template <class List, class Factory, class Data>
void add(List& list, bool& available, Factory factory, const Data& data) {
  if (!factory) return;
  if (auto adapter = factory(data)) {
    list.push_back(std::move(adapter));
    available = true;
  }
}

}  // namespace

// The answer points into places, so it is good only while that vector lives and is not changed.
const AdapterPlace* AdapterRegistry::place(std::string_view id) const {
  for (const auto& p : places)
    if (capabilities::ascii_equal_folded(p.id, id)) return &p;
  return nullptr;
}

AdapterData build_adapter_data() { return build_adapter_data(true); }

AdapterData build_adapter_data(bool probe_versions) {
  AdapterData d;
  // The folders come from the environment as it is now, each looked up once for all adapters.
  const auto config_dir = lib::user_config_dir();
  const Path config = config_dir ? *config_dir : Path(".config");
  const auto home = lib::user_home_dir();
  d.kitty.folder = config / "kitty";
  {
    auto data = lib::user_data_dir();
    d.konsole.profile_folder = (data ? *data : Path(".local/share")) / "konsole";
    d.konsole.config_folder = config;
  }
  d.alacritty.folder = config / "alacritty";
  // The kept answer while the program file is unchanged: every registry would otherwise start
  // both programs again, the catalogue's at every start among them.
  if (probe_versions)
    if (auto alacritty = system::process::find_executable("alacritty"))
      d.alacritty.version = system::program_version(*alacritty);
  d.ghostty.folder = config / "ghostty";
  d.terminator.folder = config / "terminator";
  d.wezterm.folder = config / "wezterm";
  if (home) d.wezterm.legacy_file = *home / ".wezterm.lua";
  d.foot.folder = config / "foot";
  if (probe_versions)
    if (auto foot = system::process::find_executable("foot"))
      d.foot.version = system::program_version(*foot);
  d.fish.folder = config / "fish";
  d.fish.conf_d_mode = false;
  {
    const Path base = home ? *home : Path("~");
    d.bash.start_file = base / ".bashrc";
    d.zsh.start_file = base / ".zshrc";
  }
  // Takes the lookup's result itself, not the path with the fallback above, so a failed lookup
  // stays visible to the callee.
  d.starship = starship_config_path_in(config_dir);
  d.legacy_animation_dir = animation_folder_in(config_dir);
  return d;
}

Path animation_folder() { return animation_folder_in(lib::user_config_dir()); }

AdapterRegistry build_adapter_registry(const AdapterData& data, const AdapterFactories& f) {
  AdapterRegistry r;
  bool available[std::size(kPlaces)] = {};
  add(r.terminals, available[0], f.kitty, data.kitty);
  add(r.terminals, available[1], f.konsole, data.konsole);
  add(r.terminals, available[2], f.alacritty, data.alacritty);
  add(r.terminals, available[3], f.ghostty, data.ghostty);
  add(r.terminals, available[4], f.terminator, data.terminator);
  add(r.terminals, available[5], f.wezterm, data.wezterm);
  add(r.terminals, available[6], f.foot, data.foot);
  add(r.shells, available[7], f.fish, data.fish);
  add(r.shells, available[8], f.bash, data.bash);
  add(r.shells, available[9], f.zsh, data.zsh);
  add(r.prompts, available[10], f.starship, data.starship);
  // This factory takes no data, so add cannot call it; the same two checks are written out here.
  if (f.fastfetch)
    if (auto adapter = f.fastfetch()) {
      r.sysinfo.push_back(std::move(adapter));
      available[11] = true;
    }
  // A shared copy, so whoever holds the pointer keeps the path after the registry is dropped.
  r.legacy_animation_dir = std::make_shared<const Path>(data.legacy_animation_dir);
  for (std::size_t i = 0; i < std::size(kPlaces); ++i)
    r.places.push_back(AdapterPlace{kPlaces[i].id, kPlaces[i].display_name, kPlaces[i].kind, available[i]});
  return r;
}

AdapterRegistry build_adapter_registry() { return build_adapter_registry(build_adapter_data(), adapter_factories()); }

AdapterRegistry build_reading_adapter_registry() {
  return build_adapter_registry(build_adapter_data(false), adapter_factories());
}

// The lowered spelling is both what is looked up and what comes back: "  Kitty " gives "kitty".
// Callers can use the answer as an adapter id without folding it again.
std::expected<std::string, std::string> resolve_terminal_id(const AdapterRegistry& registry, std::string_view id) {
  const std::string lowered = system::text::unicode_lower(lib::trim_unicode(id));
  if (find_terminal_adapter(registry.terminals, lowered)) return lowered;
  return std::unexpected(
      fmt::format(fmt::runtime(lib::lang_text("Unbekanntes Terminal: {}", "Unknown terminal: {}")), lowered));
}

std::expected<std::string, std::string> resolve_terminal_id(std::string_view id) {
  // The answer names a terminal adapter only: the programs' versions and the other kinds of
  // adapter (the fetch adapter reads its own context) play no part in it.
  const AdapterFactories& all = adapter_factories();
  // The factories not copied below stay nullptr, so the registry gets terminals only and its other
  // lists are empty. The temporary registry can go at once because the answer is a string of its
  // own.
  AdapterFactories terminals;
  terminals.kitty = all.kitty;
  terminals.konsole = all.konsole;
  terminals.alacritty = all.alacritty;
  terminals.ghostty = all.ghostty;
  terminals.terminator = all.terminator;
  terminals.wezterm = all.wezterm;
  terminals.foot = all.foot;
  return resolve_terminal_id(build_adapter_registry(build_adapter_data(false), terminals), id);
}

std::expected<capabilities::TerminalCapabilityReport, std::string> terminal_capability_report(
    const AdapterRegistry& registry, const SystemInfo& snapshot, std::string_view id) {
  auto resolved = resolve_terminal_id(registry, id);
  if (!resolved) return std::unexpected(resolved.error());
  auto list = capabilities::terminal_capabilities(snapshot, {*resolved, std::nullopt});
  return capabilities::build_capability_report(*resolved, list);
}

std::expected<capabilities::TerminalCapabilityReport, std::string> terminal_capability_report(std::string_view id) {
  // The id is resolved before the system is scanned, so an unknown one returns its error without
  // the cost of a scan.
  auto resolved = resolve_terminal_id(id);
  if (!resolved) return std::unexpected(resolved.error());
  auto list = capabilities::terminal_capabilities(system::scan_system(), {*resolved, std::nullopt});
  return capabilities::build_capability_report(*resolved, list);
}

// Null handles are skipped because the list may come from any caller. The first match decides: if
// it says no, later entries are not asked.
bool fastfetch_detected(const SystemInfo& snapshot, const std::vector<SysinfoAdapterHandle>& adapters) {
  for (const auto& a : adapters) {
    if (a && capabilities::ascii_equal_folded(a->adapter_id(), "fastfetch")) return a->sysinfo_installed(snapshot);
  }
  return false;
}

bool starship_detected(const SystemInfo& snapshot, const std::vector<PromptAdapterHandle>& adapters) {
  for (const auto& a : adapters) {
    if (a && capabilities::ascii_equal_folded(a->adapter_id(), "starship")) return a->adapter_detected(snapshot);
  }
  return false;
}

StrategyList collect_managed_strategies(const AdapterRegistry& registry) {
  StrategyList out;
  for (const auto& a : registry.terminals) out.emplace_back(a->adapter_id(), a->adapter_config_paths());
  for (const auto& a : registry.shells) out.emplace_back(a->adapter_id(), a->shell_block_target());
  for (const auto& a : registry.prompts) out.emplace_back(a->adapter_id(), a->prompt_config_target());
  for (const auto& a : registry.sysinfo) out.emplace_back(a->adapter_id(), a->sysinfo_config_target());
  return out;
}

}  // namespace zarnwick::adapters::registry
