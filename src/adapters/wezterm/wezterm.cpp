/*
 * Connects a generated Lua file to the user's wezterm.lua and reads settings back from both. The
 * generated zarnwick.lua returns a table of overrides, and a marked block placed before the final
 * return of wezterm.lua loads that table into the configuration variable. Generating therefore
 * plans up to two files: the overrides each time, the main file only when its text changes.
 * Reading goes through the main file first and the overrides second, in the order in which they
 * take effect. Removal cuts the block out again and, on request, plans the removal of the
 * generated file.
 */
#include "adapters/wezterm/wezterm.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "adapters/decimal_text.hpp"
#include "adapters/default_colors.hpp"
#include "adapters/managed/edits.hpp"
#include "adapters/managed/managed_block.hpp"
#include "adapters/terminal_rules.hpp"
#include "design/validation/issue.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/text_safety.hpp"
#include "lib/unicode.hpp"
#include "system/text/text.hpp"

namespace zarnwick::adapters::wezterm {
namespace {

namespace dv = design::validation;
using managed::split_text_lines;

// Lua's comment sign, which makes the block markers plain comments to WezTerm.
constexpr std::string_view kPrefix = "--";

std::string_view trim(std::string_view s) { return lib::trim_unicode(s); }

std::string colour_value(const ColorRgb& c) { return lua_quote_string(design::model::format_hex(c)); }

// The accepted name is placed unquoted into the Lua code of the loader, so anything but ASCII
// letters, digits and "_" must be refused, as must a leading digit.
bool is_identifier(std::string_view s) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (s.empty() || !letter(s.front())) return false;
  return std::all_of(s.begin() + 1, s.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view strip_trailing(std::string_view s, char c) {
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

// Both steps must succeed: a value without quotes is no Lua string here, and a string that is no
// hex colour gives nothing either.
std::optional<ColorRgb> colour_from_lua(std::string_view value) {
  auto text = lua_parse_string(value);
  if (!text) return std::nullopt;
  auto c = lib::parse_hex_color(*text);
  if (!c) return std::nullopt;
  return ColorRgb{c->r, c->g, c->b};
}

lib::AppError no_final_return_error() {
  return lib::AppError::validation_failed(lib::lang_text(
      "wezterm.lua endet nicht mit „return <Variable>“ (zum Beispiel „return config“). Zarnwick bindet seine Datei "
      "nur dort sicher ein und ändert die Datei deshalb nicht.",
      "wezterm.lua does not end with 'return <variable>' (for example 'return config'). Zarnwick only includes its "
      "file safely there and therefore does not change the file."));
}

}  // namespace

// Builds the Lua code that copies the overrides into `var`, which must already be a valid variable
// name. The pcall and the type check keep a missing or broken overrides file from stopping the
// user's configuration. If both sides have a colors table, it is merged entry by entry, so colours
// the overrides do not name survive; any other key is replaced whole. The do block keeps the
// helper locals out of the user's script.
std::string wezterm_loader_body(std::string_view var, std::string_view managed_path) {
  return fmt::format(
      "do\n"
      "  local ok, overrides = pcall(dofile, {0})\n"
      "  if ok and type(overrides) == \"table\" then\n"
      "    for k, v in pairs(overrides) do\n"
      "      if k == \"colors\" and type(v) == \"table\" and type({1}.colors) == \"table\" then\n"
      "        for ck, cv in pairs(v) do {1}.colors[ck] = cv end\n"
      "      else\n"
      "        {1}[k] = v\n"
      "      end\n"
      "    end\n"
      "  end\n"
      "end",
      lua_quote_string(managed_path), var);
}

// Searches from the end, passing blank and comment lines, and judges the first other line it
// meets. That line must return a plain variable, since the loader needs a name to assign to and
// has to run before the return. "return config; -- done" gives "config"; "return { }" gives
// nothing. The index refers to `lines`, so the caller must keep using the same split.
std::optional<std::pair<std::size_t, std::string>> wezterm_find_final_return(const std::vector<std::string_view>& lines) {
  for (std::size_t i = lines.size(); i-- > 0;) {
    const auto t = trim(lines[i]);
    if (t.empty() || t.starts_with("--")) continue;
    // The character after the word is checked so that a name such as "returned" does not count;
    // the size test first keeps t[6] in range.
    if (!t.starts_with("return") || t.size() <= 6 || !is_space(t[6])) return std::nullopt;
    std::string_view rest = t.substr(6);
    if (const auto comment = rest.find("--"); comment != std::string_view::npos) rest = rest.substr(0, comment);
    rest = trim(strip_trailing(trim(rest), ';'));
    if (!is_identifier(rest)) return std::nullopt;
    return std::pair{i, std::string(rest)};
  }
  return std::nullopt;
}

// Writes one line for each setting the request has. A setting left out is missing from the
// returned table, so the loader leaves the user's own value alone. wezterm_parse_settings reads
// this text line by line, so the layout and the value forms must match what it expects.
std::string wezterm_managed_text(const TerminalApplyRequest& r) {
  std::string out =
      "-- Managed by Zarnwick. wezterm.lua loads this file; your own settings stay there.\n"
      "local wezterm = require 'wezterm'\n"
      "\n"
      "return {\n";
  if (r.font_family) out += fmt::format("  font = wezterm.font({}),\n", lua_quote_string(*r.font_family));
  if (r.font_size) out += fmt::format("  font_size = {:.1f},\n", *r.font_size);
  if (r.line_height_percent)
    out += fmt::format("  line_height = {:.2f},\n", static_cast<float>(*r.line_height_percent) / 100.0f);
  // WezTerm takes a factor, not pixels, so the cell width is estimated as 0.8 of the font size, or
  // 9.6 without one. At size 12, 2 pixels give 2 / 9.6 + 1 = 1.208. The lower limit of 0.1 keeps
  // the factor positive, and zero spacing needs no line.
  if (r.letter_spacing_px && *r.letter_spacing_px != 0) {
    const float cell = r.font_size ? *r.font_size * 0.8f : 9.6f;
    out += fmt::format("  cell_width = {:.3f},\n", std::max(static_cast<float>(*r.letter_spacing_px) / cell + 1.0f, 0.1f));
  }
  // Shape and blinking share one value in WezTerm: "beam" with blinking on becomes BlinkingBar.
  if (r.cursor_shape) {
    const auto shape = system::text::unicode_lower(*r.cursor_shape);
    const std::string_view form = (shape == "bar" || shape == "beam" || shape == "ibeam") ? "Bar"
                                  : shape == "underline"                                 ? "Underline"
                                                                                         : "Block";
    out += fmt::format("  default_cursor_style = '{}{}',\n", r.cursor_blink.value_or(false) ? "Blinking" : "Steady",
                       form);
  }
  if (r.background_opacity)
    out += fmt::format("  window_background_opacity = {:.2f},\n", std::clamp(*r.background_opacity, 0.0f, 1.0f));
  // The request has two values, the first for left and right and the second for top and bottom.
  // Reading back therefore needs left and top only.
  if (r.padding)
    out += fmt::format("  window_padding = {{ left = {0}, right = {0}, top = {1}, bottom = {1} }},\n", (*r.padding)[0],
                       (*r.padding)[1]);
  // "RESIZE" alone drops the title bar but keeps a border for resizing the window.
  if (r.hide_decorations)
    out += fmt::format("  window_decorations = \"{}\",\n", *r.hide_decorations ? "RESIZE" : "TITLE | RESIZE");
  if (r.colors) {
    const auto& c = *r.colors;
    out += "  colors = {\n";
    out += fmt::format("    foreground = {},\n", colour_value(c.foreground));
    out += fmt::format("    background = {},\n", colour_value(c.background));
    if (c.cursor) {
      out += fmt::format("    cursor_bg = {},\n", colour_value(*c.cursor));
      out += fmt::format("    cursor_border = {},\n", colour_value(*c.cursor));
    }
    if (c.cursor_text) out += fmt::format("    cursor_fg = {},\n", colour_value(*c.cursor_text));
    if (c.selection_background) out += fmt::format("    selection_bg = {},\n", colour_value(*c.selection_background));
    if (c.selection_foreground) out += fmt::format("    selection_fg = {},\n", colour_value(*c.selection_foreground));
    out += fmt::format("    ansi = {{ {} }},\n", lua_color_list(c.ansi.data()));
    // Entries 8 to 15 are the bright colours; lua_color_list reads eight from the pointer it gets.
    out += fmt::format("    brights = {{ {} }},\n", lua_color_list(c.ansi.data() + 8));
    out += "  },\n";
  }
  out += "}\n";
  return out;
}

// The variable name is fixed here because this text declares `config` itself. The block must stand
// between that declaration and the return.
lib::Result<std::string> wezterm_new_main_text(std::string_view managed_path) {
  auto block = managed::upsert_managed_block("", kPrefix, wezterm_loader_body("config", managed_path));
  if (!block) return std::unexpected(block.error());
  return "local wezterm = require 'wezterm'\n"
         "local config = {}\n"
         "if wezterm.config_builder then\n"
         "  config = wezterm.config_builder()\n"
         "end\n"
         "\n" +
         *block + "\nreturn config\n";
}

// Returns the full new text of wezterm.lua. Blank text gets a fresh script, an existing block is
// renewed, and otherwise the block goes in before the final return. Unpaired markers are refused
// first, because the extent of the old block would be unknown. A text with neither a block nor a
// usable final return gives an error instead of a guess.
lib::Result<std::string> wezterm_main_text(std::string_view existing, std::string_view managed_path) {
  if (trim(existing).empty()) return wezterm_new_main_text(managed_path);
  if (managed::managed_markers_unbalanced(existing, kPrefix))
    return std::unexpected(lib::AppError::validation_failed(lib::lang_text(
        "In wezterm.lua ist der Zarnwick-Block unvollständig (Anfangs- oder Ende-Marker fehlt). Bitte den Marker "
        "manuell entfernen.",
        "In wezterm.lua the Zarnwick block is incomplete (start or end marker missing). Please remove the marker by "
        "hand.")));
  const auto lines = split_text_lines(existing);
  const auto final_return = wezterm_find_final_return(lines);
  // A block already in place is updated even if the final return is no longer recognised; the
  // variable is then taken to be "config".
  if (managed::has_managed_block(existing, kPrefix))
    return managed::upsert_managed_block(existing, kPrefix,
                                         wezterm_loader_body(final_return ? final_return->second : "config", managed_path));
  if (!final_return) return std::unexpected(no_final_return_error());

  // A single "\r\n" is enough to choose CRLF for the lines joined below.
  const bool crlf = existing.find("\r\n") != std::string_view::npos;
  const std::string_view nl = crlf ? "\r\n" : "\n";
  auto block = managed::upsert_managed_block("", kPrefix, wezterm_loader_body(final_return->second, managed_path));
  if (!block) return std::unexpected(block.error());
  std::string out;
  for (std::size_t i = 0; i < final_return->first; ++i) {
    out += lines[i];
    out += nl;
  }
  if (crlf) {
    std::string converted;
    // An existing "\r" is dropped and one is added before each "\n", so no line ending gets it
    // twice.
    for (char c : *block) {
      if (c == '\n') converted += '\r';
      if (c != '\r') converted += c;
    }
    out += converted;
  } else {
    out += *block;
  }
  // The return line and everything after it follow the block unchanged, with breaks only between
  // lines; the last break is added below if the old text ended with one.
  for (std::size_t i = final_return->first; i < lines.size(); ++i) {
    if (i > final_return->first) out += nl;
    out += lines[i];
  }
  if (existing.ends_with('\n')) out += nl;
  return out;
}

// Reads simple one-line assignments and skips what it does not recognise; it does not run Lua.
// Results are added to `settings` and `colors`, so a second call overrides only what its text
// sets. Line height, cell width and cursor style are collected first and converted after the loop.
void wezterm_parse_settings(std::string_view text, WeztermFileKind kind, TerminalApplyRequest& settings,
                            std::optional<TerminalColors>& colors) {
  bool in_colors = false;
  std::optional<double> line_height, cell_width;
  std::optional<std::string> cursor_style;
  for (auto raw : split_text_lines(text)) {
    std::string_view line = trim(raw);
    if (line.empty() || line.starts_with("--")) continue;
    // In the main file only lines on the variable name "config" count, and its colors table is not
    // read: `in_colors` can become true for the managed file alone.
    if (kind == WeztermFileKind::Main) {
      if (!line.starts_with("config.")) continue;
      line.remove_prefix(7);
    } else if (!in_colors && line.starts_with("colors")) {
      // From here to the line starting with "}", keys are colour names. The lists for ansi and
      // brights close on their own line and so do not end the table.
      in_colors = true;
      if (line.ends_with('{')) continue;
    } else if (in_colors && line.starts_with('}')) {
      in_colors = false;
      continue;
    }
    // The first "=" separates key and value, so a table such as "{ left = 8, top = 4 }" stays
    // whole in the value.
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view value = trim(strip_trailing(strip_trailing(trim(line.substr(eq + 1)), ','), ';'));

    if (in_colors) {
      // The first colour entry starts from the default dark colours, so keys missing from the
      // table still have a value.
      if (!colors) colors = adapters::default_dark_terminal_colors();
      auto& c = *colors;
      const auto set = [&](auto& target) {
        if (auto v = colour_from_lua(value)) target = *v;
      };
      if (key == "foreground") set(c.foreground);
      else if (key == "background") set(c.background);
      else if (key == "cursor_bg") set(c.cursor);
      else if (key == "cursor_fg") set(c.cursor_text);
      else if (key == "selection_bg") set(c.selection_background);
      else if (key == "selection_fg") set(c.selection_foreground);
      else if (key == "ansi" || key == "brights") {
        std::string_view list = trim(strip_trailing(value, ','));
        while (list.starts_with('{')) list.remove_prefix(1);
        while (list.ends_with('}')) list.remove_suffix(1);
        std::vector<ColorRgb> kept;
        for (auto part : system::text::split_all(list, ','))
          if (auto v = colour_from_lua(part)) kept.push_back(*v);
        // Only a complete set of eight is taken; with one unreadable entry the eight colours
        // already there stay.
        if (kept.size() == 8) std::copy(kept.begin(), kept.end(), c.ansi.begin() + (key == "ansi" ? 0 : 8));
      }
      continue;
    }

    if (key == "font") {
      // Thirteen characters are the length of the prefix. The string reader stops at the closing
      // quote, so the ")" does not matter.
      if (value.starts_with("wezterm.font(")) {
        std::string_view rest = value.substr(13);
        while (rest.starts_with(' ')) rest.remove_prefix(1);
        if (auto family = lua_parse_string(rest)) settings.font_family = std::move(*family);
      }
    } else if (key == "font_size") {
      if (auto v = parse_decimal_text(value)) settings.font_size = static_cast<float>(*v);
    } else if (key == "line_height") {
      if (auto v = parse_decimal_text(value)) line_height = v;
    } else if (key == "cell_width") {
      if (auto v = parse_decimal_text(value)) cell_width = v;
    } else if (key == "window_padding") {
      const auto left = lua_table_number(value, "left"), top = lua_table_number(value, "top");
      if (left && top) settings.padding = design::model::WindowPadding{*left, *top};
    } else if (key == "window_decorations") {
      if (auto v = lua_parse_string(value)) {
        // Hidden means a resize border and no title in any form: "RESIZE" gives true, while "TITLE
        // | RESIZE" and "NONE" give false.
        settings.hide_decorations = v->find("TITLE") == std::string::npos &&
                                    v->find("INTEGRATED") == std::string::npos &&
                                    v->find("RESIZE") != std::string::npos;
      }
    } else if (key == "default_cursor_style") {
      if (auto v = lua_parse_string(value)) cursor_style = std::move(*v);
    } else if (key == "window_background_opacity") {
      if (auto v = parse_decimal_text(value)) settings.background_opacity = static_cast<float>(*v);
    }
  }

  if (line_height) {
    // Rounding removes the error of the decimal text: 1.20 gives 120. Values outside 90 to 160 are
    // left out, not clamped.
    const double pct = std::round(*line_height * 100.0);
    if (pct >= 90 && pct <= 160) settings.line_height_percent = static_cast<std::uint16_t>(pct);
  }
  // Reverses the cell width formula of wezterm_managed_text. It waits for the end of the loop
  // because the font size may stand on a later line. At size 12, 1.208 gives 0.208 * 9.6 = 1.997,
  // rounded to 2 pixels.
  if (cell_width) {
    const double s = settings.font_size ? static_cast<double>(*settings.font_size) * 0.8 : 9.6;
    const double px = std::round((*cell_width - 1.0) * s);
    if (px >= -2 && px <= 6) settings.letter_spacing_px = static_cast<std::int8_t>(px);
  }
  if (cursor_style) {
    std::string_view style = *cursor_style;
    // "BlinkingBar" is split into blinking on and "beam"; a remainder other than Bar or Underline
    // counts as "block".
    settings.cursor_blink = style.starts_with("Blinking");
    if (style.starts_with("Blinking")) style.remove_prefix(8);
    if (style.starts_with("Steady")) style.remove_prefix(6);
    settings.cursor_shape = style == "Underline" ? "underline" : style == "Bar" ? "beam" : "block";
  }
}

// Gives nothing when neither file exists, but an error when one exists and cannot be read, so a
// partial result is not mistaken for the current state.
Result<std::optional<TerminalApplyRequest>> wezterm_read_current(const Path& folder) {
  if (auto dir = lib::require_absolute_dir(folder); !dir) return std::unexpected(dir.error());
  const Path main = folder / "wezterm.lua", managed_file = folder / "zarnwick.lua";
  std::error_code ec1, ec2;
  const bool main_exists = std::filesystem::exists(main, ec1);
  const bool managed_exists = std::filesystem::exists(managed_file, ec2);
  if (!main_exists && !managed_exists) return std::optional<TerminalApplyRequest>{};

  TerminalApplyRequest settings;
  settings.terminal_id = "wezterm";
  std::optional<TerminalColors> colors;
  // The order matters: both files fill the same settings, and the managed file must come second
  // because the loader also lets its values win.
  for (const auto& [path, exists, kind] : {std::tuple{main, main_exists, WeztermFileKind::Main},
                                           std::tuple{managed_file, managed_exists, WeztermFileKind::Managed}}) {
    if (!exists) continue;
    auto text = lib::read_config_text(path);
    if (!text) return std::unexpected(text.error());
    wezterm_parse_settings(*text, kind, settings, colors);
  }
  settings.colors = std::move(colors);
  return std::optional<TerminalApplyRequest>{std::move(settings)};
}

namespace {

class WeztermAdapter final : public TerminalAdapter {
 public:
  explicit WeztermAdapter(WeztermAdapterData data) : data_(std::move(data)) {}

  std::string adapter_id() const override { return "wezterm"; }
  std::string adapter_display_name() const override { return "WezTerm"; }
  IntegrationTarget adapter_config_paths() const override {
    return ManagedBlockTarget{main_file(), std::string(kPrefix)};
  }
  Result<std::optional<TerminalApplyRequest>> adapter_read_current() const override {
    return wezterm_read_current(data_.folder);
  }
  Result<std::vector<lib::SavedPath>> adapter_removal_changes(const RemovalContext& ctx) const override;
  // The file name and the path in the argument must stay the same, as WezTerm opens the path given
  // there.
  std::optional<PreviewLaunch> adapter_preview_launch(const Path& temp_folder) const override {
    return PreviewLaunch{"wezterm.lua", {"--config-file", (temp_folder / "wezterm.lua").string()}};
  }
  Issues adapter_validate_request(const TerminalApplyRequest& request) const override;
  Result<PlannedComponent> adapter_generate(const TerminalApplyRequest& request) const override;
  Result<void> adapter_write_managed_file(std::string_view content) const override {
    return write_managed_file(managed_file(), content);
  }
  std::vector<Path> adapter_files() const override { return {main_file(), managed_file()}; }

 private:
  Path main_file() const { return data_.folder / "wezterm.lua"; }
  Path managed_file() const { return data_.folder / "zarnwick.lua"; }
  WeztermAdapterData data_;
};

Issues WeztermAdapter::adapter_validate_request(const TerminalApplyRequest& r) const {
  Issues issues = validate_terminal_request(r);
  if (r.cursor_trail.value_or(false))
    dv::push_issue(issues, "cursor_trail", "WezTerm unterstützt keine animierte Cursor-Spur",
                   "WezTerm does not support animated cursor trails");
  if (r.custom_shaders)
    dv::push_issue(issues, "custom_shaders", "WezTerm unterstützt keine eigenen Kitty-GLSL-Shader",
                   "WezTerm does not support custom Kitty GLSL shaders");
  if (r.background_image)
    dv::push_issue(issues, "background_image", "Hintergrundbilder für WezTerm richtet Zarnwick nicht ein",
                   "Zarnwick does not configure background images for WezTerm");
  if (r.background_blur.value_or(false))
    dv::push_issue(issues, "background_blur", "Hintergrund-Weichzeichnen für WezTerm richtet Zarnwick nicht ein",
                   "Zarnwick does not configure background blur for WezTerm");
  return issues;
}

Result<PlannedComponent> WeztermAdapter::adapter_generate(const TerminalApplyRequest& request) const {
  if (auto dir = lib::require_absolute_dir(data_.folder); !dir) return std::unexpected(dir.error());
  if (const auto issues = adapter_validate_request(request); dv::has_errors(issues))
    return std::unexpected(lib::AppError::validation_failed(
        lib::lang_text("Prüfung für WezTerm fehlgeschlagen: ", "WezTerm validation failed: ") +
        dv::errors_debug_list(issues)));

  std::string existing;
  if (auto text = lib::read_config_text(main_file())) {
    existing = std::move(*text);
  } else if (text.error().is_io(lib::IoKind::NotFound)) {
    // A missing main file leaves `existing` empty, which leads to a fresh script. That is refused
    // when the older file in the home folder exists, since the new one would take its place. Other
    // read errors end the call.
    std::error_code ec;
    if (data_.legacy_file && std::filesystem::exists(*data_.legacy_file, ec))
      return std::unexpected(lib::AppError::validation_failed(lib::lang_text(
          "Es gibt eine ~/.wezterm.lua. Eine neue Datei in ~/.config/wezterm würde sie überdecken. Verschiebe sie "
          "zuerst nach ~/.config/wezterm/wezterm.lua.",
          "There is a ~/.wezterm.lua. A new file in ~/.config/wezterm would hide it. Move it to "
          "~/.config/wezterm/wezterm.lua first.")));
  } else {
    return std::unexpected(text.error());
  }

  auto main_text = wezterm_main_text(existing, managed_file().string());
  if (!main_text) return std::unexpected(main_text.error());

  PlannedComponent component;
  component.files.push_back(new_planned_file(
      managed_file(),
      lib::lang_text("Verwaltete WezTerm-Konfiguration schreiben", "Write managed WezTerm configuration"),
      wezterm_managed_text(request)));
  // Once the loader is in place and up to date, later applies change only the managed file.
  if (*main_text != existing)
    component.files.push_back(new_planned_file(main_file(),
                                               lib::lang_text("Verwaltete WezTerm-Konfiguration aus wezterm.lua laden",
                                                              "Load managed WezTerm configuration from wezterm.lua"),
                                               std::move(*main_text)));
  return component;
}

// Takes out the marked block and leaves the rest of the main file as it is now, so no recorded
// original is needed. A main file that cannot be read is passed over without an error. The managed
// file is planned for removal only if the context asks for it.
Result<std::vector<lib::SavedPath>> WeztermAdapter::adapter_removal_changes(const RemovalContext& ctx) const {
  std::vector<lib::SavedPath> out;
  auto config_dir = lib::user_config_dir();
  if (!config_dir) return out;
  const Path folder = *config_dir / "wezterm";
  const Path main = folder / "wezterm.lua";
  std::error_code ec;
  if (std::filesystem::is_regular_file(main, ec)) {
    if (auto text = lib::read_config_text(main)) {
      std::string stripped = managed::remove_managed_block(*text, kPrefix);
      if (stripped != *text) out.push_back(saved_regular_file(main, stripped, file_mode_or_default(main)));
    }
  }
  if (ctx.remove_managed_files)
    for (auto& removal : plan_managed_file_removal({folder / "zarnwick.lua"})) out.push_back(std::move(removal));
  return out;
}

}  // namespace
}  // namespace zarnwick::adapters::wezterm

namespace zarnwick::adapters {
std::shared_ptr<const TerminalAdapter> make_wezterm_adapter(const WeztermAdapterData& data) {
  return std::make_shared<wezterm::WeztermAdapter>(data);
}
}  // namespace zarnwick::adapters
