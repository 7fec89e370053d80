/*
 * Supplies the built-in colour palettes and a short list of them for display. build turns a row of
 * hex texts into a role map, builtin_palettes collects these behind a first entry without colours,
 * and list_palette_presets reduces them to id, name, background and foreground, taking missing
 * colours from a fallback palette. preset_palette makes a palette from explicit colours and backs
 * the default design. Hex literals are parsed at run time, and one that does not parse ends the
 * program.
 */
#include "design/presets/palettes.hpp"

#include <cstdio>
#include <cstdlib>

#include "lib/text_safety.hpp"

namespace zarnwick::design::presets {

using model::ColorRgb;
using model::PaletteRole;

namespace {

// Six named roles and the sixteen ANSI colours are stored; build derives error, success, warning,
// git and directory from the ANSI ones. In ansi, indexes 0 to 7 are the normal colours and 8 to 15
// the bright ones.
struct PaletteSource {
  std::string_view id;
  std::string_view name;
  std::string_view background, foreground, cursor, selection, accent, muted_text;
  std::array<std::string_view, 16> ansi;
};

// The first palette, "mirevane-default", has no colours of its own.
constexpr std::array<PaletteSource, 7> kPalettes = {{
    {"catppuccin-mocha", "Catppuccin Mocha", "#1e1e2e", "#cdd6f4", "#f5e0dc", "#585b70", "#89b4fa", "#6c7086",
     {"#45475a", "#f38ba8", "#a6e3a1", "#f9e2af", "#89b4fa", "#f5c2e7", "#94e2d5", "#bac2de",
      "#585b70", "#f38ba8", "#a6e3a1", "#f9e2af", "#89b4fa", "#f5c2e7", "#94e2d5", "#a6adc8"}},
    {"nord", "Nord", "#2e3440", "#d8dee9", "#d8dee9", "#434c5e", "#88c0d0", "#4c566a",
     {"#3b4252", "#bf616a", "#a3be8c", "#ebcb8b", "#81a1c1", "#b48ead", "#88c0d0", "#e5e9f0",
      "#4c566a", "#bf616a", "#a3be8c", "#ebcb8b", "#81a1c1", "#b48ead", "#8fbcbb", "#eceff4"}},
    {"gruvbox-dark", "Gruvbox Dark", "#282828", "#ebdbb2", "#ebdbb2", "#504945", "#83a598", "#928374",
     {"#282828", "#cc241d", "#98971a", "#d79921", "#458588", "#b16286", "#689d6a", "#a89984",
      "#928374", "#fb4934", "#b8bb26", "#fabd2f", "#83a598", "#d3869b", "#8ec07c", "#ebdbb2"}},
    {"catppuccin-latte", "Catppuccin Latte (Hell)", "#eff1f5", "#4c4f69", "#dc8a78", "#acb0be", "#fe640b", "#6c6f85",
     {"#5c5f77", "#d20f39", "#40a02b", "#df8e1d", "#1e66f5", "#ea76cb", "#179299", "#acb0be",
      "#6c6f85", "#d20f39", "#40a02b", "#df8e1d", "#1e66f5", "#ea76cb", "#179299", "#bcc0cc"}},
    {"solarized-light", "Solarized Light (Hell)", "#fdf6e3", "#586e75", "#657b83", "#eee8d5", "#268bd2", "#93a1a1",
     {"#073642", "#dc322f", "#859900", "#b58900", "#268bd2", "#d33682", "#2aa198", "#eee8d5",
      "#002b36", "#cb4b16", "#586e75", "#657b83", "#839496", "#6c71c4", "#93a1a1", "#fdf6e3"}},
    {"gruvbox-light", "Gruvbox Light (Hell)", "#fbf1c7", "#3c3836", "#3c3836", "#ebdbb2", "#af3a03", "#7c6f64",
     {"#fbf1c7", "#cc241d", "#98971a", "#d79921", "#458588", "#b16286", "#689d6a", "#7c6f64",
      "#928374", "#9d0006", "#79740e", "#b57614", "#076678", "#8f3f71", "#427b58", "#3c3836"}},
    {"dracula", "Dracula", "#282a36", "#f8f8f2", "#f8f8f2", "#44475a", "#bd93f9", "#6272a4",
     {"#21222c", "#ff5555", "#50fa7b", "#f1fa8c", "#bd93f9", "#ff79c6", "#8be9fd", "#f8f8f2",
      "#6272a4", "#ff6e6e", "#69ff94", "#ffffa5", "#d6acff", "#ff92df", "#a4ffff", "#ffffff"}},
}};

[[noreturn]] void fatal(const char* message) {
  std::fputs(message, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

// Parses a hex literal or aborts with the fault text, so callers get a colour without an error
// path: "#ffb86c" gives 255, 184, 108. It suits texts compiled into the program, not user input,
// because a bad one ends the process.
ColorRgb builtin_color(std::string_view hex, const char* fault) {
  const auto rgb = lib::parse_hex_color(hex);
  if (!rgb) fatal(fault);
  // fatal does not return, so rgb is known to hold a value here.
  return ColorRgb{rgb->r, rgb->g, rgb->b};
}

void set_ansi(model::RoleMap& roles, const std::array<std::string_view, 16>& ansi, const char* fault) {
  for (std::size_t i = 0; i < ansi.size(); ++i) roles[model::ansi_role(i)] = builtin_color(ansi[i], fault);
}

PalettePreset build(const PaletteSource& s) {
  constexpr const char* kFault = "built-in palette color must be valid hex";
  PalettePreset p{std::string(s.id), std::string(s.name), {}};
  // Must run before the derived roles below, which copy their colours out of the ANSI roles set
  // here.
  set_ansi(p.roles, s.ansi, kFault);
  p.roles[PaletteRole::Background] = builtin_color(s.background, kFault);
  p.roles[PaletteRole::Foreground] = builtin_color(s.foreground, kFault);
  p.roles[PaletteRole::Cursor] = builtin_color(s.cursor, kFault);
  p.roles[PaletteRole::Selection] = builtin_color(s.selection, kFault);
  p.roles[PaletteRole::Accent] = builtin_color(s.accent, kFault);
  p.roles[PaletteRole::MutedText] = builtin_color(s.muted_text, kFault);
  // Copies by ANSI index: for "nord", error is ansi[1], #bf616a, git is ansi[5], #b48ead, and
  // directory is ansi[6], #88c0d0.
  p.roles[PaletteRole::Error] = p.roles[PaletteRole::Ansi1Red];
  p.roles[PaletteRole::Success] = p.roles[PaletteRole::Ansi2Green];
  p.roles[PaletteRole::Warning] = p.roles[PaletteRole::Ansi3Yellow];
  p.roles[PaletteRole::Git] = p.roles[PaletteRole::Ansi5Magenta];
  p.roles[PaletteRole::Directory] = p.roles[PaletteRole::Ansi6Cyan];
  return p;
}

}  // namespace

std::vector<PalettePreset> builtin_palettes() {
  std::vector<PalettePreset> out;
  out.reserve(kPalettes.size() + 1);
  // Its role map stays empty, so readers have to supply colours from elsewhere, as
  // list_palette_presets does with its fallback.
  out.push_back(PalettePreset{"mirevane-default", "Zarnwick Standard", {}});
  for (const auto& source : kPalettes) out.push_back(build(source));
  // Dracula departs from the derived warning: build sets it to ansi[3], #f1fa8c, and this replaces
  // it with an orange. It has to run after build, which sets the role itself.
  for (auto& p : out)
    if (p.id == "dracula") p.roles[PaletteRole::Warning] = builtin_color("#ffb86c", "built-in palette color must be valid hex");
  return out;
}

ColorRgb preset_color(std::string_view hex) { return builtin_color(hex, "built-in preset color must be valid hex"); }

model::SemanticColorPalette preset_palette(std::string_view name, const PresetNamedColors& named,
                                           const std::array<std::string_view, 16>& ansi) {
  model::SemanticColorPalette p;
  p.name = std::string(name);
  const std::pair<PaletteRole, std::string_view> roles[] = {
      {PaletteRole::Background, named.background}, {PaletteRole::Foreground, named.foreground},
      {PaletteRole::Cursor, named.cursor},         {PaletteRole::Selection, named.selection},
      {PaletteRole::Accent, named.accent},         {PaletteRole::MutedText, named.muted_text},
      {PaletteRole::Error, named.error},           {PaletteRole::Success, named.success},
      {PaletteRole::Warning, named.warning},       {PaletteRole::Git, named.git},
      {PaletteRole::Directory, named.directory},
  };
  // All eleven named roles are given by the caller and none is derived from the ANSI colours,
  // unlike in build.
  for (const auto& [role, hex] : roles) p.roles[role] = preset_color(hex);
  set_ansi(p.roles, ansi, "built-in preset color must be valid hex");
  return p;
}

// Error, success, warning, git and directory repeat ANSI colours 1, 2, 3, 5 and 6 as separate
// literals, and accent repeats colour 4. Nothing links them, so change both when a colour changes.
model::SemanticColorPalette default_preset_palette() {
  return preset_palette("Zarnwick Slate",
                        {.background = "#12161e",
                         .foreground = "#dce3ec",
                         .cursor = "#dce3ec",
                         .selection = "#2b3648",
                         .accent = "#6e98c8",
                         .muted_text = "#738096",
                         .error = "#d47a7a",
                         .success = "#8bb09e",
                         .warning = "#d6b47c",
                         .git = "#9f8ec9",
                         .directory = "#74adc4"},
                        {"#1b212c", "#d47a7a", "#8bb09e", "#d6b47c", "#6e98c8", "#9f8ec9", "#74adc4", "#cfd8e3",
                         "#4c586b", "#e08d8d", "#9ec2b0", "#e3c591", "#85add9", "#b3a3db", "#8bc0d4", "#eef3f8"});
}

std::optional<std::string> palette_role_hex(const model::SemanticColorPalette& palette, PaletteRole role) {
  return model::role_hex(palette.roles, role);
}

// fallback may be null. Then a palette lacking its own background or foreground is dropped from
// the list, which leaves out "mirevane-default" and returns seven entries; with a fallback that
// has both colours, all eight are returned.
std::vector<PalettePresetSummary> list_palette_presets(const model::SemanticColorPalette* fallback) {
  auto colour = [&](const PalettePreset& p, PaletteRole role) -> std::optional<std::string> {
    // The two colours are looked up one by one, so a palette with just one of them of its own
    // takes the other from the fallback.
    if (auto own = model::role_hex(p.roles, role)) return own;
    if (!fallback) return std::nullopt;
    return model::role_hex(fallback->roles, role);
  };
  std::vector<PalettePresetSummary> out;
  for (const auto& p : builtin_palettes()) {
    auto bg = colour(p, PaletteRole::Background);
    auto fg = colour(p, PaletteRole::Foreground);
    if (!bg || !fg) continue;
    out.push_back(PalettePresetSummary{p.id, p.name, std::move(*bg), std::move(*fg)});
  }
  return out;
}

std::vector<PalettePresetSummary> list_palette_presets() {
  const auto fallback = default_preset_palette();
  // The pointer is used just during the call, so a local palette will do.
  return list_palette_presets(&fallback);
}

platform::json::Json palette_presets_to_json(const std::vector<PalettePresetSummary>& presets) {
  auto out = platform::json::Json::array();
  for (const auto& p : presets) {
    platform::json::Json entry = platform::json::Json::object();
    entry["id"] = p.id;
    entry["name"] = p.name;
    entry["bg_hex"] = p.bg_hex;
    entry["fg_hex"] = p.fg_hex;
    out.push_back(std::move(entry));
  }
  return out;
}

std::string serialize_palette_preset(const std::vector<PalettePresetSummary>& presets) {
  return platform::json::write_compact(palette_presets_to_json(presets));
}

}  // namespace zarnwick::design::presets
