// The fish, starship and fastfetch phases, and the logo handed to the fastfetch layout.
#include <array>
#include <variant>

#include "adapters/fastfetch/import.hpp"
#include "adapters/shells/fish.hpp"
#include "adapters/starship/import.hpp"
#include "import/configs/configs.hpp"
#include "import/configs/phase_text.hpp"
#include "import/fetch_logo.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "system/text/text.hpp"

namespace zarnwick::import::configs {

namespace {

using design::model::ColorRef;
using design::model::ColorRgb;
using design::sysinfo::FetchLogo;
using design::sysinfo::FetchLogoBuiltin;
using design::sysinfo::FetchLogoCustom;
using detail::link_status_exists;
using detail::tr;
using detail::trf;

// Each phase starts out as not_found, so an early return that touches nothing else already reports
// a tool without a configuration here.
ImportComponent named(std::string_view name) {
  ImportComponent c;
  c.component = std::string(name);
  c.status = ComponentStatus::not_found;
  return c;
}

// A line counts when something is left after Unicode trimming, so "a", an empty line, a line of
// spaces and "b" give 2.
std::size_t count_non_blank(std::string_view text) {
  std::size_t n = 0;
  for (std::string_view line : system::text::split_lines(text))
    if (!lib::trim_unicode(line).empty()) ++n;
  return n;
}

// A template because the starship and fastfetch reports have entry types of their own; an entry
// only needs the members kind and detail. The pairs keep the order of the report.
template <class Entry>
std::vector<std::string> entry_texts(const std::vector<Entry>& entries) {
  std::vector<std::pair<std::string, std::string>> pairs;
  pairs.reserve(entries.size());
  for (const auto& e : entries) pairs.emplace_back(e.kind, e.detail);
  return pairs_to_key_value_texts(pairs);
}

}  // namespace

ImportComponent import_fish(const ImportSourcePaths& located) {
  ImportComponent c = named("fish");
  // A fish folder without config.fish counts as not found. Unlike the starship and fastfetch
  // phases, this one adds a warning when it finds nothing.
  if (!located.fish_folder || !link_status_exists(*located.fish_folder / "config.fish")) {
    c.warnings.push_back(tr("Keine config.fish Konfiguration gefunden", "No config.fish configuration found"));
    return c;
  }
  const Path& folder = *located.fish_folder;
  const Path config = folder / "config.fish";
  // The reader below gets the folder and not a single file, so the two conf.d files are checked
  // together with config.fish. One candidate that fails the check blocks the whole component, and
  // this has to happen before anything is read.
  const std::array<Path, 3> candidates{config, folder / "conf.d/zarnwick.fish", folder / "conf.d/mirevane.fish"};
  if (!all_inside_import_root(located, candidates)) return blocked_import_component("fish", config);
  c.file_path = lib::path_to_lossy_text(config);
  auto read = adapters::shells::fish_read_current(folder, true);
  if (!read) {
    c.status = ComponentStatus::failed;
    c.warnings.push_back(trf("Lesefehler in config.fish: {}", "Read error in config.fish: {}",
                             lib::describe_app_error(read.error())));
    return c;
  }
  // The result has two layers: an error above means failed, while an empty value here leaves the
  // status at not_found, though file_path is already set.
  if (!*read) return c;
  const auto& fish = **read;
  c.status = ComponentStatus::found;
  if (!fish.aliases.empty()) c.extracted_features.push_back(trf("{} Aliase erkannt", "{} aliases found", fish.aliases.size()));
  if (!fish.env_vars.empty())
    c.extracted_features.push_back(
        trf("{} Umgebungsvariablen erkannt", "{} environment variables found", fish.env_vars.size()));
  // Other shell text is listed as unmapped but does not lower the status: fish stays found where
  // starship and fastfetch would become partial.
  if (const std::size_t other = count_non_blank(fish.unmanaged_text); other > 0)
    c.unmapped_features.push_back(
        trf("{} Zeilen externe Shell-Skripte / Funktionen (bleibt in deiner Datei unverändert erhalten)",
            "{} lines of other shell scripts / functions (they stay unchanged in your file)", other));
  return c;
}

StarshipPhase import_starship(const ImportSourcePaths& located) {
  StarshipPhase out{named("starship"), {}};
  if (!located.starship_file || !link_status_exists(*located.starship_file)) return out;
  const Path& file = *located.starship_file;
  // A reference into out, so whatever is written to c reaches the caller on the early returns too.
  ImportComponent& c = out.component;
  c.file_path = lib::path_to_lossy_text(file);
  auto text = read_import_text_file(located, file);
  if (!text) {
    c.status = ComponentStatus::failed;
    c.warnings.push_back(trf("Dateilesefehler starship.toml: {}", "Read error in starship.toml: {}", text.error().text()));
    return out;
  }
  auto imported = adapters::starship::import_starship_toml(*text);
  if (!imported) {
    c.status = ComponentStatus::failed;
    c.warnings.push_back(trf("Starship-Syntaxfehler: {}", "Starship syntax error: {}",
                             lib::describe_app_error(imported.error())));
    return out;
  }
  const auto& report = imported->report;
  c.extracted_features.push_back(
      trf("{} aktive Prompt-Module erkannt", "{} active prompt modules found", report.imported_modules.size()));
  // A missing add_newline counts as off for this summary only; the prompt below receives the
  // optional itself, so "not set" stays distinct from false.
  if (imported->add_newline.value_or(false))
    c.extracted_features.push_back(tr("Leerzeile vor Prompt aktiv", "Blank line before the prompt on"));
  // This assignment replaces the whole list, so it has to come before the push_back for native
  // modules.
  c.unmapped_features = entry_texts(report.unmapped);
  if (!report.kept_native.empty())
    c.unmapped_features.push_back(trf("{} native Modulkonfigurationen unberührt erhalten",
                                      "{} native module settings kept untouched", report.kept_native.size()));
  // Decided only after both sources have filled unmapped_features; a single module kept native is
  // enough for partial.
  c.status = c.unmapped_features.empty() ? ComponentStatus::found : ComponentStatus::partial;

  auto& prompt = out.prompt;
  const auto& modules = report.imported_modules;
  // The design takes at most kDesignPromptModules, and the min keeps the end iterator within the
  // list. With two modules above the limit, the summary still counts them all while the prompt
  // leaves out the last two.
  prompt.modules.assign(modules.begin(), modules.begin() + std::min(modules.size(), kDesignPromptModules));
  prompt.add_newline = imported->add_newline;
  prompt.layout = std::move(imported->layout);
  return out;
}

FastfetchPhase import_fastfetch(const ImportSourcePaths& located) {
  FastfetchPhase out{named("fastfetch"), {}};
  if (!located.fastfetch_file || !link_status_exists(*located.fastfetch_file)) return out;
  const Path& file = *located.fastfetch_file;
  // Messages quote the real file name because the located file can have more than one, such as
  // config.jsonc or fastfetch.jsonc.
  const std::string file_name = lib::path_to_lossy_text(file.filename());
  ImportComponent& c = out.component;
  c.file_path = lib::path_to_lossy_text(file);
  auto text = read_import_text_file(located, file);
  if (!text) {
    c.status = ComponentStatus::failed;
    c.warnings.push_back(trf("Dateilesefehler {}: {}", "Read error in {}: {}", file_name, text.error().text()));
    return out;
  }
  auto imported = adapters::fastfetch::import_fetch_config(*text);
  if (!imported) {
    c.status = ComponentStatus::failed;
    c.warnings.push_back(trf("Fastfetch-Syntaxfehler: {}", "Fastfetch syntax error: {}",
                             lib::describe_app_error(imported.error())));
    return out;
  }
  const auto& report = imported->report;
  // Refers into imported->layout, so each use of logo has to come before the layout is moved out
  // at the end.
  const FetchLogo& logo = imported->layout.logo;
  c.extracted_features.push_back(
      trf("{} Fastfetch-Module erkannt", "{} Fastfetch modules found", report.imported_modules.size()));
  if (std::holds_alternative<FetchLogoCustom>(logo)) c.extracted_features.push_back("Logo: Custom-Logo");
  else if (const auto* builtin = std::get_if<FetchLogoBuiltin>(&logo))
    c.extracted_features.push_back(
        fmt::format("Logo: {}", trf("Builtin-Logo '{}'", "Built-in logo '{}'", builtin->name)));
  c.unmapped_features = entry_texts(report.unmapped);
  if (!report.kept_native.empty())
    c.unmapped_features.push_back(trf("{} native Moduleinstellungen erhalten", "{} native module settings kept",
                                      report.kept_native.size()));
  c.status = c.unmapped_features.empty() ? ComponentStatus::found : ComponentStatus::partial;

  auto& fetch = out.fastfetch;
  fetch.modules = report.imported_modules;
  // Only custom and builtin logos have a short form; for keep, none, image and spin the field
  // keeps its initial value and the layout alone carries the choice.
  if (std::holds_alternative<FetchLogoCustom>(logo)) fetch.logo = "custom";
  else if (const auto* builtin = std::get_if<FetchLogoBuiltin>(&logo)) fetch.logo = builtin->name;
  fetch.layout = std::move(imported->layout);
  return out;
}

// Puts the design's own logo art into the fastfetch layout, in place, when that layout names no
// logo itself. Without a layout nothing happens.
void hand_logo_to_fetch_layout(design::sysinfo::FastfetchModel& fastfetch, const design::logo::LogoModel& logo) {
  if (!fastfetch.layout) return;
  auto& layout = *fastfetch.layout;
  // Only keep and none get past this test. A builtin, custom, image or spin logo is an explicit
  // choice of the fastfetch configuration and stays.
  if (!logo_spec_equals(layout.logo, design::sysinfo::FetchLogoKeep{}) &&
      !logo_spec_equals(layout.logo, design::sysinfo::FetchLogoNone{}))
    return;
  if (logo.mode != design::logo::LogoMode::Custom || logo.custom_art.empty()) return;
  FetchLogoCustom custom;
  custom.lines = logo.custom_art;
  if (logo.color_override) custom.color = ColorRef(*logo.color_override);
  if (logo.gradient_to) custom.gradient_to = ColorRef(*logo.gradient_to);
  // Line colours belong to lines by index, so they are taken only when the counts match: 12 lines
  // with 12 colours pass them all on, 12 lines with 10 colours pass on none.
  if (logo.line_colors.size() == logo.custom_art.size())
    for (const ColorRgb& color : logo.line_colors) custom.line_colors.emplace_back(color);
  layout.logo = std::move(custom);
}

}  // namespace zarnwick::import::configs
