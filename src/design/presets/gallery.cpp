/*
 * Holds the gallery looks as a table of rows and turns them into records. catalog_gallery_presets
 * builds the rows from string literals, copies each into a CatalogPreset that owns its strings,
 * and routes the segment colours through segment_color_map and the font name through family.
 * catalog_preset_to_json writes one such record as a JSON object. Colours stay text throughout.
 */
#include "design/presets/gallery.hpp"

#include <array>

namespace zarnwick::design::presets {
namespace {

using Pairs = std::array<std::pair<std::string_view, std::string_view>, 6>;

// Segment colours in the order user, dir, git, time, status, rust.
Pairs seg(std::string_view user, std::string_view dir, std::string_view git, std::string_view time,
          std::string_view status, std::string_view rust) {
  return {{{"user", user}, {"dir", dir}, {"git", git}, {"time", time}, {"status", status}, {"rust", rust}}};
}

// The first family is quoted so that a name with spaces stays one name in the CSS list: "Fira
// Code" gives 'Fira Code', ui-monospace, monospace.
std::string family(std::string_view first) { return "'" + std::string(first) + "', ui-monospace, monospace"; }

// The views point at string literals, which live for the whole program. Rows are filled by
// position and most members share one type, so two swapped columns would still compile; keep the
// table in the order declared here.
struct Row {
  std::string_view id, name, terminal, bg, fg, accent, logo_color, sysinfo_color;
  Pairs seg_colors;
  std::vector<std::string> segments;
  std::string_view font;
  float font_size;
  std::string_view cursor_style, logo_style, sysinfo_style, demo_cmd;
};

}  // namespace

std::map<std::string, std::string> segment_color_map(std::span<const std::pair<std::string_view, std::string_view>> pairs) {
  std::map<std::string, std::string> out;
  // emplace keeps the first colour if an id occurs twice. The map sorts by id, so the six segments
  // come out as dir, git, rust, status, time, user.
  for (const auto& [id, colour] : pairs) out.emplace(id, colour);
  return out;
}

std::vector<CatalogPreset> catalog_gallery_presets() {
  // A row's segments are a selection from the six ids that seg fills in, while colours are given
  // for all six.
  const std::vector<Row> rows = {
      {"nordic-ember", "Nordic Ember", "Kitty", "#11141a", "#e5e9f0", "#d97736", "#d97736", "#7aa2f7",
       seg("#7ec699", "#5ea4e6", "#c678dd", "#8b93a5", "#7ec699", "#d97736"), {"user", "dir", "git"},
       "JetBrains Mono", 14.0f, "block", "custom", "standard", "cargo build --release"},
      {"tokyo-slate", "Tokyo Slate", "Ghostty", "#131621", "#c0caf5", "#7aa2f7", "#7aa2f7", "#bb9af7",
       seg("#7aa2f7", "#7dcfff", "#bb9af7", "#9ece6a", "#9ece6a", "#f7768e"), {"dir", "git", "rust"},
       "Fira Code", 14.0f, "beam", "distro", "kompakt", "fastfetch --logo small"},
      {"gruv-amber", "Gruv Amber", "Alacritty", "#181614", "#ebdbb2", "#fe8019", "#fe8019", "#fabd2f",
       seg("#b8bb26", "#fabd2f", "#fe8019", "#d3869b", "#8ec07c", "#fb4934"), {"user", "dir", "git", "time"},
       "DejaVu Sans Mono", 15.0f, "underline", "custom", "ausführlich", "git log --oneline -n 5"},
      {"mint-void", "Mint Void", "Konsole", "#0e1414", "#d8ece8", "#56b6c2", "#7ec699", "#56b6c2",
       seg("#7ec699", "#56b6c2", "#e5c07b", "#8b93a5", "#7ec699", "#e06c75"), {"user", "dir", "status"},
       "IBM Plex Mono", 14.0f, "block", "custom", "standard", "zarnwick doctor --check"},
      {"catppuccin-mocha", "Catppuccin Mocha", "Kitty", "#1e1e2e", "#cdd6f4", "#cba6f7", "#cba6f7", "#b4befe",
       seg("#a6e3a1", "#b4befe", "#cba6f7", "#94e2d5", "#fab387", "#f38ba8"), {"dir", "git", "status"},
       "JetBrains Mono", 13.5f, "beam", "distro", "standard", "fastfetch --logo CachyOS"},
      {"catppuccin-latte", "Catppuccin Latte (Hell)", "Kitty", "#eff1f5", "#4c4f69", "#fe640b", "#1e66f5", "#1e66f5",
       seg("#40a02b", "#1e66f5", "#8839ef", "#5c5f77", "#40a02b", "#fe640b"), {"user", "dir", "git"},
       "JetBrains Mono", 14.0f, "block", "custom", "standard", "fastfetch --logo small"},
      {"solarized-light", "Solarized Light (Hell)", "Alacritty", "#fdf6e3", "#586e75", "#b58900", "#268bd2", "#b58900",
       seg("#859900", "#268bd2", "#6c71c4", "#657b83", "#859900", "#cb4b16"), {"user", "dir", "git"},
       "Fira Code", 14.0f, "beam", "distro", "kompakt", "git status -sb"},
      {"warm-paper", "Warm Paper (Hell)", "Konsole", "#f7f3eb", "#2d2a24", "#b45309", "#b45309", "#b45309",
       seg("#15803d", "#1d4ed8", "#7e22ce", "#57534e", "#15803d", "#b45309"), {"user", "dir", "status"},
       "IBM Plex Mono", 14.0f, "block", "custom", "standard", "ls -la"},
      {"retro-crt-amber", "Retro CRT (Amber)", "Kitty", "#120e06", "#ffb000", "#ff9500", "#ffb000", "#ffb000",
       seg("#ffb000", "#ff9500", "#ffd27d", "#d97706", "#ffb000", "#ff9500"), {"user", "dir", "git"},
       "IBM Plex Mono", 14.0f, "block", "custom", "standard", "fastfetch --logo small"},
  };
  std::vector<CatalogPreset> out;
  out.reserve(rows.size());
  // The record is also filled by position. The two literal true values land in show_logo and
  // show_sysinfo, which have no column in Row, so each gallery look has both switched on.
  for (const Row& r : rows)
    out.push_back(CatalogPreset{std::string(r.id), std::string(r.name), std::string(r.terminal), std::string(r.bg),
                                std::string(r.fg), std::string(r.accent), std::string(r.logo_color),
                                std::string(r.sysinfo_color), segment_color_map(r.seg_colors), r.segments,
                                family(r.font), r.font_size, std::string(r.cursor_style), true,
                                std::string(r.logo_style), true, std::string(r.sysinfo_style),
                                std::string(r.demo_cmd)});
  return out;
}

platform::json::Json catalog_preset_to_json(const CatalogPreset& p) {
  using platform::json::Json;
  Json o = Json::object();
  o["id"] = p.id;
  o["name"] = p.name;
  o["terminal"] = p.terminal;
  o["bg"] = p.bg;
  o["fg"] = p.fg;
  o["accent"] = p.accent;
  o["logo_color"] = p.logo_color;
  o["sysinfo_color"] = p.sysinfo_color;
  Json colors = Json::object();
  // Walks the map, so keys are added in sorted order and not in the order of the segments list.
  for (const auto& [id, colour] : p.seg_colors) colors[id] = colour;
  o["seg_colors"] = std::move(colors);
  o["segments"] = p.segments;
  o["font"] = p.font;
  o["font_size"] = platform::json::f32(p.font_size);
  o["cursor_style"] = p.cursor_style;
  o["show_logo"] = p.show_logo;
  o["logo_style"] = p.logo_style;
  o["show_sysinfo"] = p.show_sysinfo;
  o["sysinfo_style"] = p.sysinfo_style;
  o["demo_cmd"] = p.demo_cmd;
  return o;
}

}  // namespace zarnwick::design::presets
