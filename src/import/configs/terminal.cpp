// The terminal phase: exactly one terminal configuration, the chosen terminal's, else kitty's
// before alacritty's.
#include <fmt/format.h>

#include <array>

#include "adapters/alacritty/alacritty.hpp"
#include "adapters/capabilities/capabilities.hpp"
#include "adapters/kitty/kitty.hpp"
#include "adapters/registry/registry.hpp"
#include "import/colors.hpp"
#include "import/configs/configs.hpp"
#include "import/configs/phase_text.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "system/text/text.hpp"

namespace zarnwick::import::configs {

namespace {

using design::model::PaletteRole;

using detail::link_status_exists;
using detail::tr;
using detail::trf;

// The setting is a fraction: 0.85 is shown as 85%, without decimals.
std::string opacity_feature(float opacity) {
  return trf("Deckkraft: {:.0f}%", "Opacity: {:.0f}%", static_cast<double>(opacity) * 100.0);
}

// Counts lines that are neither blank nor comments, so a text of one comment, one empty line and
// two directives gives 2.
std::size_t count_directives(std::string_view unmodelled) {
  std::size_t n = 0;
  for (std::string_view line : system::text::split_lines(unmodelled)) {
    const auto t = lib::trim_unicode(line);
    if (!t.empty() && !t.starts_with('#')) ++n;
  }
  return n;
}

// Lists only what was read; an absent setting leaves no entry. The component must already have its
// status, because leftover directives lower it to partial and a status set afterwards would undo
// that.
void kitty_features(const CurrentTerminalSettings& s, ImportComponent& c) {
  auto& f = c.extracted_features;
  if (s.colors)
    f.push_back(tr("Farbpalette (16 ANSI-Farben, Hintergrund, Vordergrund)",
                   "Color palette (16 ANSI colors, background, foreground)"));
  if (s.font_family) {
    // The size is added only when it is known, as in `Font: Mono (11 pt)`, and is not listed
    // without a family.
    const std::string size = s.font_size ? fmt::format(" ({} pt)", *s.font_size) : std::string();
    f.push_back(trf("Schriftart: {}{}", "Font: {}{}", *s.font_family, size));
  }
  if (s.cursor_shape) f.push_back(trf("Cursor-Form: {}", "Cursor shape: {}", *s.cursor_shape));
  // Absent and switched off read the same here: neither adds an entry.
  if (s.cursor_trail.value_or(false)) f.push_back(tr("Cursor Trail aktiv", "Cursor trail on"));
  if (s.background_opacity) f.push_back(opacity_feature(*s.background_opacity));
  if (s.background_blur.value_or(false)) f.push_back(tr("Hintergrund-Blur aktiv", "Background blur on"));
  if (s.custom_shaders) f.push_back(trf("Custom Shader: {}", "Custom shader: {}", *s.custom_shaders));
  if (const std::size_t n = count_directives(s.unmanaged_text); n > 0) {
    c.unmapped_features.push_back(trf("{} unmodellierte Kitty-Direktiven (bleibt in deiner Datei unverändert erhalten)",
                                      "{} Kitty directives Zarnwick does not model (they stay unchanged in your file)",
                                      n));
    c.status = ComponentStatus::partial;
  }
}

// Reports palette, font and opacity only, and leaves the status as it was, unlike kitty_features.
void alacritty_features(const CurrentTerminalSettings& s, ImportComponent& c) {
  auto& f = c.extracted_features;
  if (s.colors) f.push_back(tr("Farbpalette (Alacritty)", "Color palette (Alacritty)"));
  if (s.font_family) f.push_back(trf("Schriftart: {}", "Font: {}", *s.font_family));
  if (s.background_opacity) f.push_back(opacity_feature(*s.background_opacity));
}

ImportComponent entry(std::string_view name, const Path& file, ComponentStatus status) {
  ImportComponent c;
  c.component = std::string(name);
  c.file_path = lib::path_to_lossy_text(file);
  c.status = status;
  return c;
}

TerminalPhase import_kitty(const ImportSourcePaths& located, const Path& folder) {
  const Path main = folder / "kitty.conf";
  const std::array<Path, 2> candidates{main, folder / "zarnwick.conf"};
  // Both files are checked before the reader runs; if either fails the import root check, nothing
  // is read and the report is the blocked entry.
  if (!all_inside_import_root(located, candidates)) return {blocked_import_component("kitty", main), std::nullopt};
  auto read = adapters::kitty::kitty_read_current(folder, located.package_root);
  // The reader has three outcomes: an error gives status failed with a warning, an empty result
  // gives not_found, and settings give found.
  if (!read) {
    ImportComponent c = entry("kitty", main, ComponentStatus::failed);
    c.warnings.push_back(trf("Lesefehler in kitty.conf: {}", "Read error in kitty.conf: {}",
                             lib::describe_app_error(read.error())));
    return {std::move(c), std::nullopt};
  }
  if (!*read) return {entry("kitty", main, ComponentStatus::not_found), std::nullopt};
  ImportComponent c = entry("kitty", main, ComponentStatus::found);
  // The features are taken from the settings before the return moves them out.
  kitty_features(**read, c);
  return {std::move(c), std::move(**read)};
}

TerminalPhase import_alacritty(const ImportSourcePaths& located, const Path& folder) {
  const Path main = folder / "alacritty.toml";
  const std::array<Path, 2> candidates{main, folder / "zarnwick.toml"};
  if (!all_inside_import_root(located, candidates)) return {blocked_import_component("alacritty", main), std::nullopt};
  auto read = adapters::alacritty::alacritty_read_current(folder);
  // The reader's error is not worth a warning here: alacritty is only the second choice.
  if (!read || !*read) return {entry("alacritty", main, ComponentStatus::not_found), std::nullopt};
  ImportComponent c = entry("alacritty", main, ComponentStatus::found);
  alacritty_features(**read, c);
  return {std::move(c), std::move(**read)};
}

}  // namespace

std::expected<CurrentTerminalSettings, std::string> read_terminal_settings(const std::string& terminal) {
  const auto registry = adapters::build_adapter_registry();
  const auto adapter = adapters::find_terminal_adapter(registry.terminals, terminal);
  // German only, in both interface languages.
  if (!adapter) return std::unexpected(fmt::format("Unbekanntes Terminal: {}", terminal));
  auto current = adapter->adapter_read_current();
  // Two layers are checked in turn: the expected holds a read error, and the optional inside it is
  // empty when there is no configuration. Both checks must pass before the double dereference at
  // the end.
  if (!current) return std::unexpected(lib::describe_app_error(current.error()));
  if (!*current)
    return std::unexpected(tr("Für dieses Terminal gibt es noch keine Konfiguration.",
                              "There is no configuration for this terminal yet."));
  return std::move(**current);
}

TerminalPhase chosen_terminal_phase(CurrentTerminalSettings settings) {
  ImportComponent c;
  // The id is copied here since `settings` is moved away in the return.
  c.component = settings.terminal_id;
  c.status = ComponentStatus::found;
  // Any terminal other than kitty gets the shorter alacritty list, and kitty settings with
  // unmodelled directives turn the status to partial.
  if (settings.terminal_id == "kitty") kitty_features(settings, c);
  else alacritty_features(settings, c);
  return {std::move(c), std::move(settings)};
}

TerminalPhase import_terminal(const system::SystemInfo& snapshot, const ImportSourcePaths& located) {
  // The mere presence of kitty.conf decides: if reading it then fails or is blocked, that report
  // stands and alacritty is not tried.
  if (located.kitty_folder && link_status_exists(*located.kitty_folder / "kitty.conf"))
    return import_kitty(located, *located.kitty_folder);
  if (located.alacritty_folder && link_status_exists(*located.alacritty_folder / "alacritty.toml"))
    return import_alacritty(located, *located.alacritty_folder);
  ImportComponent c;
  // Detection only picks the name in the report: kitty before alacritty, and `terminal` when
  // neither is detected. No settings are returned either way.
  if (adapters::capabilities::is_component_detected(snapshot.terminals, "kitty")) c.component = "kitty";
  else if (adapters::capabilities::is_component_detected(snapshot.terminals, "alacritty")) c.component = "alacritty";
  else c.component = "terminal";
  c.status = ComponentStatus::not_found;
  c.warnings.push_back(tr("Keine lesbare Terminalkonfiguration gefunden", "No readable terminal configuration found"));
  return {std::move(c), std::nullopt};
}

void apply_terminal_settings(design::document::GlobalDesignValues& global,
                             const std::optional<CurrentTerminalSettings>& settings, bool from_package) {
  // Without settings only the palette is changed; font, cursor, transparency and the rest keep
  // what the design already had.
  if (!settings) {
    // The same name in both languages: it names the palette, not the interface.
    global.palette.name = "Standardpalette";
    global.palette.roles = {
        {PaletteRole::Foreground, {0xdc, 0xdc, 0xdc}}, {PaletteRole::Background, {0x12, 0x12, 0x12}},
        {PaletteRole::Accent, {0x34, 0x65, 0xa4}},     {PaletteRole::Error, {0xcc, 0x00, 0x00}},
        {PaletteRole::Success, {0x4e, 0x9a, 0x06}},    {PaletteRole::Warning, {0xc4, 0xa0, 0x00}},
    };
    return;
  }
  const auto& s = *settings;
  global.palette = imported_colors_to_roles(s);
  // Resets the group first, so a value the struct holds beyond the ones copied next falls back to
  // its default. Absent settings stay absent rather than being filled in.
  global.font = {};
  global.font.family = s.font_family;
  global.font.size = s.font_size;
  global.font.line_height_percent = s.line_height_percent;
  global.font.letter_spacing_px = s.letter_spacing_px;
  global.cursor = {};
  global.cursor.shape = parse_cursor_shape_name(s.cursor_shape);
  global.cursor.blink = s.cursor_blink;
  global.cursor.trail_enabled = s.cursor_trail;
  // The cursor colour is part of the colour set, so it can be read only when that set exists.
  if (s.colors) global.cursor.color_override = s.colors->cursor;
  global.transparency.opacity = s.background_opacity;
  global.transparency.blur = s.background_blur;
  global.effects.kitty_shader = s.custom_shaders;
  // An image path out of a package names nothing on this machine.
  if (!from_package) global.background_image = s.background_image;
  global.hide_decorations = s.hide_decorations;
}

std::optional<design::document::TerminalAssignment> imported_terminal_assignment(
    const std::optional<CurrentTerminalSettings>& settings) {
  // No settings means no assignment, so build_design_from_configs adds none to the design.
  if (!settings) return std::nullopt;
  design::document::TerminalAssignment a;
  a.terminal_id = settings->terminal_id;
  // Padding is the only override set; the other imported values go into the global design through
  // apply_terminal_settings.
  a.overrides.padding = settings->padding;
  return a;
}

}  // namespace zarnwick::import::configs
