/*
 * Translates between terminal settings and foot's configuration, and plans the file changes that
 * put them in place or take them out again. Generated settings go into zarnwick.ini, and the
 * user's foot.ini gains only a [main] section with an include line for it. Rendering validates the
 * request, reads foot.ini and returns planned files; reading joins both files into one text and
 * parses it back into a request. Removal undoes the include by the same path text that was
 * written. The adapter class at the end passes its calls to these functions.
 */
#include "adapters/foot/foot.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <fmt/format.h>

#include "adapters/default_colors.hpp"
#include "adapters/ghostty/ghostty.hpp"
#include "adapters/last_parse.hpp"
#include "adapters/managed/edits.hpp"
#include "adapters/terminal_rules.hpp"
#include "design/model/color.hpp"
#include "design/validation/issue.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::adapters::foot {
namespace {

namespace dv = design::validation;
using ghostty::parse_hex_rgb;
using ghostty::parse_u16;
using ghostty::ascii_lower;
using ghostty::metadata_readable;
using ghostty::parse_number;
using ghostty::split_at_first_equals;
using managed::split_text_lines;
using managed::text_line_ending;

// Six lower-case digits; every colour of every render passes here.
std::string hex6(const ColorRgb& c) {
  // The three channels are laid out as raw bytes so that the general hex routine can print them:
  // 255, 128, 0 becomes "ff8000".
  const char bytes[3] = {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
  return lib::to_hex(std::string_view(bytes, sizeof bytes));
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The pieces are views into text, which must outlive them. Runs of white space count as one
// separator, so no piece is empty.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const auto start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// Empty pieces are kept: "a::b" gives "a", "" and "b". Even empty text gives one piece, so callers
// may use element 0 without a check.
std::vector<std::string_view> split_on(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(sep, start);
    out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// Reads at most nine digits, so the value stays at or below 999999999 and cannot overflow
// unsigned. Anything after them is ignored: "12px" gives 12.
std::optional<unsigned> leading_digits(std::string_view text) {
  std::size_t n = 0;
  unsigned value = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9' && n < 9) value = value * 10 + (text[n++] - '0');
  if (n == 0) return std::nullopt;
  return value;
}

// The colour index of "regular<n>" / "bright<n>": decimal digits only, at most 7.
std::optional<std::size_t> colour_index(std::string_view digits) {
  if (digits.empty() || digits.size() > 3 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // Safe to dereference: the test above made sure of one to three digits. Leading zeros are
  // accepted, so "007" gives 7, while "8" fails the next test.
  const auto n = *leading_digits(digits);
  if (n > 7) return std::nullopt;
  return n;
}

}  // namespace

// Decides between two spellings in foot_managed_text: the name of the colour section and the place
// of the cursor colours.
bool foot_is_older_than_1_24(const std::optional<std::string>& version) {
  return version_older_than(version, 1, 24);
}

// Spaces around the key and the value do not matter, so "include = /x" matches "/x". Only the
// first equals sign splits the line, which lets the path contain more of them. A commented line
// does not match, because its key starts with the comment sign.
bool is_include_line(std::string_view line, std::string_view path_text) {
  const auto parts = split_at_first_equals(lib::trim_unicode(line));
  return parts && lib::trim_unicode(parts->first) == "include" && lib::trim_unicode(parts->second) == path_text;
}

std::string foot_main_with_include(std::string_view text, std::string_view path_text) {
  const auto lines = split_text_lines(text);
  // An include that is already there returns the text unchanged, so applying again neither adds a
  // second one nor plans a change to foot.ini.
  if (std::any_of(lines.begin(), lines.end(), [&](std::string_view l) { return is_include_line(l, path_text); }))
    return std::string(text);
  const std::string eol(text_line_ending(text));
  std::string out(text);
  if (!out.empty()) {
    // A last line without a line break is ended first; otherwise the new section would be glued to
    // it. The second break leaves an empty line in between.
    if (!out.ends_with('\n')) out += eol;
    out += eol;
  }
  // The line gets a [main] header of its own because the text may end inside any other section.
  // With line feeds, "a=1" becomes "a=1", an empty line, "[main]" and "include=" with the path.
  return out + "[main]" + eol + "include=" + std::string(path_text) + eol;
}

// Marks lines first and builds the text afterwards, so the tests on neighbouring lines always see
// the original ones. It reverses foot_main_with_include: of "a=1", "", "[main]" and the include
// line, only "a=1" stays.
std::string foot_main_without_include(std::string_view text, std::string_view path_text) {
  const auto lines = split_text_lines(text);
  std::vector<bool> drop(lines.size(), false);
  const auto blank = [&](std::size_t i) { return lib::trim_unicode(lines[i]).empty(); };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!is_include_line(lines[i], path_text)) continue;
    drop[i] = true;
    // The header is a candidate only when it stands directly above the include; otherwise just the
    // include line goes.
    if (i == 0 || lib::trim_unicode(lines[i - 1]) != "[main]") continue;
    std::size_t next = i + 1;
    while (next < lines.size() && blank(next)) ++next;
    // Something other than a new section follows, a setting or a comment, so the header still has
    // content and must stay. Without it those lines would fall into the section before.
    if (next < lines.size() && !lib::trim_unicode(lines[next]).starts_with('[')) continue;
    drop[i - 1] = true;
    // Also takes the empty line that was put in front of the header, so repeated adding and
    // removing does not pile up empty lines.
    if (i >= 2 && blank(i - 2)) drop[i - 2] = true;
  }
  const auto eol = text_line_ending(text);
  std::string out;
  bool any = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (drop[i]) continue;
    // Breaks go between kept lines and not after each, so the end of the text can follow the
    // input: a final break is added only if there was one, and a result without lines stays empty.
    if (any) out += eol;
    out += lines[i];
    any = true;
  }
  if (any && text.ends_with('\n')) out += eol;
  return out;
}

// Runs the rules common to all terminals, then adds an issue for what foot cannot do. A cursor
// trail or blur that is explicitly false asks for nothing and passes.
Issues foot_validate_request(const TerminalApplyRequest& r) {
  auto issues = validate_terminal_request(r);
  if (r.cursor_trail.value_or(false))
    dv::push_issue(issues, "cursor_trail", "Foot unterstützt keine animierte Cursor-Spur",
                   "Foot does not support animated cursor trails");
  if (r.custom_shaders)
    dv::push_issue(issues, "custom_shaders", "Foot unterstützt keine eigenen Kitty-GLSL-Shader",
                   "Foot does not support custom Kitty GLSL shaders");
  if (r.background_image)
    dv::push_issue(issues, "background_image", "Foot unterstützt keine Hintergrundbilder",
                   "Foot does not support background images");
  if (r.background_blur.value_or(false))
    dv::push_issue(issues, "background_blur", "Foot unterstützt kein Hintergrund-Weichzeichnen",
                   "Foot does not support background blur");
  if (r.line_height_percent)
    dv::push_issue(issues, "line_height_percent", "Foot kennt nur eine absolute Zeilenhöhe, keine prozentuale",
                   "Foot only knows an absolute line height, not a percentage");
  // In a font line ':' starts an attribute and '=' gives its value, so a name with either would be
  // read as something else.
  if (r.font_family && r.font_family->find_first_of(":=") != std::string::npos)
    dv::push_issue(issues, "font_family",
                   "Die Schriftart darf für Foot kein ':' oder '=' enthalten (Schreibweise der Schriftmuster)",
                   "Font family cannot contain ':' or '=' for Foot (font pattern syntax)");
  return issues;
}

// Builds the whole of zarnwick.ini from the request alone. Settings that are not set produce no
// line, so foot.ini or foot's defaults keep deciding them.
std::string foot_managed_text(const TerminalApplyRequest& r, bool older) {
  std::string out(kManagedHeader);
  out += "\n";
  const auto section = [&](std::string_view header, const std::vector<std::string>& lines) {
    // A section without settings is left out together with its header.
    if (lines.empty()) return;
    out += "\n";
    out += header;
    out += "\n";
    for (const auto& l : lines) out += l + "\n";
  };
  std::vector<std::string> main;
  // The size is an attribute of the font line and cannot stand alone, so a size without a family
  // is attached to monospace: 12 gives "font=monospace:size=12.0".
  if (r.font_family && r.font_size) main.push_back(fmt::format("font={}:size={:.1f}", *r.font_family, *r.font_size));
  else if (r.font_family) main.push_back("font=" + *r.font_family);
  else if (r.font_size) main.push_back(fmt::format("font=monospace:size={:.1f}", *r.font_size));
  if (r.padding) main.push_back(fmt::format("pad={}x{}", (*r.padding)[0], (*r.padding)[1]));
  if (r.letter_spacing_px) main.push_back(fmt::format("letter-spacing={}px", static_cast<int>(*r.letter_spacing_px)));
  section("[main]", main);

  std::optional<std::string> cursor_pair;
  // The pair is written text colour first, then cursor colour. Without a text colour the
  // background is used, so a character under the cursor appears in the background colour.
  // read_pair in the parser relies on the same order.
  if (r.colors && r.colors->cursor)
    cursor_pair = hex6(r.colors->cursor_text.value_or(r.colors->background)) + " " + hex6(*r.colors->cursor);
  std::vector<std::string> cursor;
  if (r.cursor_shape) {
    const auto shape = ascii_lower(*r.cursor_shape);
    // Three names mean the beam; every name that is not known here becomes a block.
    const char* style = (shape == "bar" || shape == "beam" || shape == "ibeam") ? "beam"
                        : shape == "underline"                                  ? "underline"
                                                                                : "block";
    cursor.push_back(fmt::format("style={}", style));
  }
  if (r.cursor_blink) cursor.push_back(fmt::format("blink={}", *r.cursor_blink ? "yes" : "no"));
  if (older && cursor_pair) cursor.push_back("color=" + *cursor_pair);
  section("[cursor]", cursor);

  std::vector<std::string> colors;
  if (r.background_opacity) {
    // clamp would let NaN through, since all its comparisons are false, and "alpha=nan" would
    // reach the file. NaN becomes 0.00 instead, and 1.5 becomes 1.00.
    float alpha = std::isnan(*r.background_opacity) ? 0.0f : std::clamp(*r.background_opacity, 0.0f, 1.0f);
    colors.push_back(fmt::format("alpha={:.2f}", alpha));
  }
  if (r.colors) {
    const auto& c = *r.colors;
    colors.push_back("background=" + hex6(c.background));
    colors.push_back("foreground=" + hex6(c.foreground));
    if (c.selection_background) colors.push_back("selection-background=" + hex6(*c.selection_background));
    if (c.selection_foreground) colors.push_back("selection-foreground=" + hex6(*c.selection_foreground));
    if (!older && cursor_pair) colors.push_back("cursor=" + *cursor_pair);
    // The sixteen colours are split into two groups of eight: ansi[1] is regular1 and ansi[9] is
    // bright1. The parser adds the same 8 back.
    for (std::size_t n = 0; n < 8; ++n) colors.push_back(fmt::format("regular{}={}", n, hex6(c.ansi[n])));
    for (std::size_t n = 0; n < 8; ++n) colors.push_back(fmt::format("bright{}={}", n, hex6(c.ansi[n + 8])));
  }
  // Opacity shares this section with the colours, so the section can appear even when the request
  // has no colours.
  section(older ? "[colors]" : "[colors-dark]", colors);

  if (r.hide_decorations) section("[csd]", {*r.hide_decorations ? "preferred=none" : "preferred=server"});
  return out;
}

// Returns a plan for one or two files. The checks come before foot.ini is read, so a refused
// request touches no file.
Result<PlannedComponent> foot_render_managed(const FootAdapterData& data, const TerminalApplyRequest& request) {
  if (auto dir = lib::require_absolute_dir(data.folder); !dir) return std::unexpected(dir.error());
  const auto issues = foot_validate_request(request);
  if (dv::has_errors(issues))
    return std::unexpected(lib::AppError::validation_failed(dv::localized(
        "Prüfung für Foot fehlgeschlagen: {}", "Foot validation failed: {}", dv::errors_debug_list(issues))));
  const Path managed_path = data.folder / "zarnwick.ini";
  const std::string path_text = managed_path.string();
  const Path main_path = data.folder / "foot.ini";
  // An "include=" line holds the path up to the end of its line: a line break in it would leave
  // a broken line behind in the user's foot.ini.
  if (path_text.find_first_of("\n\r") != std::string::npos)
    return std::unexpected(lib::AppError::validation_failed(dv::localized(
        "{} kann {} nicht einbinden: der Pfad enthält einen Zeilenumbruch, den eine Zeile von foot.ini nicht fassen "
        "kann. foot.ini bleibt unverändert.",
        "{} cannot include {}: the path holds a line break, which a line of foot.ini cannot hold. foot.ini stays "
        "unchanged.",
        main_path.string(), path_text)));
  SharedText current_text{nullptr};
  std::error_code ec;
  // Three outcomes are kept apart. A failure to look must not count as a missing file, because the
  // plan would then replace the user's foot.ini with one that holds only the include.
  if (std::filesystem::exists(main_path, ec)) {
    auto text = lib::read_text_file_shared(main_path, lib::kTextFileCap);
    if (!text) return std::unexpected(text.error());
    current_text.bytes = std::move(*text);
  } else if (ec) {
    return std::unexpected(lib::AppError::from_error_code(ec));
  } else {
    current_text.bytes = std::make_shared<const std::string>();
  }
  // Refers into current_text, which is therefore copied into the tuple below and not moved: the
  // comparison at the end still needs it.
  const std::string& current = current_text.text();
  // Made again only for another text or request than ones made before.
  using Texts = std::pair<std::string, std::string>;  // foot.ini with the include, zarnwick.ini
  // The tuple must hold everything the two texts depend on. The lambda captures nothing and works
  // from the tuple alone, so a new input has to be added there too, or an old result would be
  // returned. Each thread keeps its own store, so no lock is needed.
  static thread_local LastParse<std::tuple<SharedText, std::string, TerminalApplyRequest, bool>, Texts> last;
  const auto [next, managed_text] =
      last.get(std::tuple{current_text, path_text, request, foot_is_older_than_1_24(data.version)}, [](const auto& in) {
        const auto& [main_text, include_path, settings, older] = in;
        return std::pair{
            Texts{foot_main_with_include(main_text.text(), include_path), foot_managed_text(settings, older)}, true};
      });
  PlannedComponent out;
  out.files.push_back(new_planned_file(
      managed_path, lib::lang_text("Verwaltete Foot-Konfiguration schreiben", "Write managed Foot configuration"),
      managed_text));
  // foot.ini joins the plan only if the include is missing from it; the managed file is planned
  // each time and comes first.
  if (next != current)
    out.files.push_back(new_planned_file(main_path,
                                         lib::lang_text("Verwaltete Foot-Konfiguration in foot.ini einbinden",
                                                        "Include managed Foot configuration in foot.ini"),
                                         next));
  return out;
}

// Goes through the lines once with the current section as state. Later lines override earlier
// ones, and values that do not parse leave what was set before. Unknown sections and keys are
// passed over without an error.
TerminalApplyRequest foot_parse_settings(std::string_view text) {
  TerminalApplyRequest s;
  s.terminal_id = "foot";
  // Starts from the default dark colours, so a file that sets only some of them still gives a full
  // set. touched records whether the file set any at all; if not, the defaults are not reported as
  // its colours.
  auto colors = adapters::default_dark_terminal_colors();
  bool touched = false;
  std::optional<std::pair<ColorRgb, ColorRgb>> cursor_pair;  // text, cursor
  const auto read_pair = [&](std::string_view value) {
    const auto w = words_of(value);
    // Both words must be valid colours or the earlier pair stays; words after the second are
    // ignored.
    if (w.size() < 2) return;
    auto text_colour = parse_hex_rgb(w[0]);
    auto cursor_colour = parse_hex_rgb(w[1]);
    if (text_colour && cursor_colour) cursor_pair = std::pair{*text_colour, *cursor_colour};
  };
  // Settings above the first header belong to [main].
  std::string section = "main";
  for (const auto raw : split_text_lines(text)) {
    const auto line = lib::trim_unicode(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = std::string(lib::trim_unicode(line.substr(1, line.size() - 2)));
      // The old and the new section names are read as one, so files for either foot version parse
      // alike. If several are present, the later line wins.
      if (section == "colors-dark" || section == "colors-light") section = "colors";
      continue;
    }
    const auto parts = split_at_first_equals(line);
    if (!parts) continue;
    const auto key = lib::trim_unicode(parts->first);
    const auto value = lib::trim_unicode(parts->second);
    if (section == "main") {
      if (key == "font") {
        // Only the first font of a comma-separated list counts. "Mono:size=11, Other" gives the
        // family Mono and the size 11; the rest of the list is dropped.
        const auto first = lib::trim_unicode(split_on(value, ',')[0]);
        const auto attrs = split_on(first, ':');
        // The family may be empty, as in ":size=12"; then only the size is taken.
        if (const auto family = lib::trim_unicode(attrs[0]); !family.empty()) s.font_family = std::string(family);
        for (std::size_t i = 1; i < attrs.size(); ++i) {
          const auto attr = lib::trim_unicode(attrs[i]);
          if (attr.starts_with("size="))
            if (auto size = parse_number(attr.substr(5))) s.font_size = *size;
        }
      } else if (key == "letter-spacing") {
        auto number = value;
        // The unit is optional: "1px" and "1" both give 1. Values outside -2 to 6 are ignored and
        // not clamped, and the range also makes the cast to eight bits safe.
        if (number.ends_with("px")) number.remove_suffix(2);
        if (auto n = ghostty::parse_signed_whole(lib::trim_unicode(number)); n && *n >= -2 && *n <= 6)
          s.letter_spacing_px = static_cast<std::int8_t>(*n);
      } else if (key == "pad") {
        // Only the first word is read, so "8x4 center" gives 8 and 4. Both numbers must parse, or
        // the padding stays as it was.
        const auto w = words_of(value);
        if (!w.empty())
          if (const auto x_at = w[0].find('x'); x_at != std::string_view::npos) {
            auto x = parse_u16(w[0].substr(0, x_at));
            auto y = parse_u16(w[0].substr(x_at + 1));
            if (x && y) s.padding = design::model::WindowPadding{*x, *y};
          }
      }
    } else if (section == "cursor") {
      if (key == "style") {
        const auto v = ascii_lower(value);
        s.cursor_shape = v == "underline" ? "underline" : v == "beam" ? "beam" : "block";
      } else if (key == "blink") {
        // Every other value, even an unknown one, counts as off.
        s.cursor_blink = value == "1" || value == "on" || value == "yes" || value == "true";
      } else if (key == "color") {
        read_pair(value);
      }
    } else if (section == "colors") {
      // Stores a colour and sets touched only after the value has parsed, so a malformed colour
      // alone does not make the file count as having colours.
      const auto colour = [&](auto&& place) {
        if (auto c = parse_hex_rgb(value)) {
          place(*c);
          touched = true;
        }
      };
      if (key == "cursor") read_pair(value);
      else if (key == "alpha") {
        // Opacity is a setting of its own and does not set touched: a file with only "alpha"
        // yields no colours.
        if (auto v = parse_number(value)) s.background_opacity = *v;
      } else if (key == "background") colour([&](ColorRgb c) { colors.background = c; });
      else if (key == "foreground") colour([&](ColorRgb c) { colors.foreground = c; });
      else if (key == "selection-background") colour([&](ColorRgb c) { colors.selection_background = c; });
      else if (key == "selection-foreground") colour([&](ColorRgb c) { colors.selection_foreground = c; });
      else if (key.starts_with("regular")) {
        // The number after the seven letters of "regular" must be 0 to 7, which keeps the index
        // inside the array; "regular8" is ignored.
        if (auto n = colour_index(key.substr(7))) colour([&](ColorRgb c) { colors.ansi[*n] = c; });
      } else if (key.starts_with("bright")) {
        if (auto n = colour_index(key.substr(6))) colour([&](ColorRgb c) { colors.ansi[*n + 8] = c; });
      }
    } else if (section == "csd" && key == "preferred") {
      // Other values leave the setting unset, which is different from false.
      if (value == "server" || value == "client") s.hide_decorations = false;
      else if (value == "none") s.hide_decorations = true;
    }
  }
  // Applied after the loop because the pair can come from "color" in [cursor] or from "cursor" in
  // a colour section; the last valid one in the text wins.
  if (cursor_pair) {
    colors.cursor_text = cursor_pair->first;
    colors.cursor = cursor_pair->second;
    touched = true;
  }
  if (touched) s.colors = colors;
  return s;
}

// Tells three results apart: an error, no configuration at all (an empty optional), and settings,
// which may still be partly unset. One of the two files is enough.
Result<std::optional<TerminalApplyRequest>> foot_read_current(const Path& folder) {
  if (auto dir = lib::require_absolute_dir(folder); !dir) return std::unexpected(dir.error());
  const Path main = folder / "foot.ini";
  const Path managed = folder / "zarnwick.ini";
  const bool has_main = metadata_readable(main);
  const bool has_managed = metadata_readable(managed);
  if (!has_main && !has_managed) return std::optional<TerminalApplyRequest>{};
  auto text = ghostty::read_main_then_managed(has_main ? std::optional(main) : std::nullopt,
                                              has_managed ? std::optional(managed) : std::nullopt);
  if (!text) return std::unexpected(text.error());
  // Read each time; parsed again only when the bytes differ from ones parsed before.
  static thread_local LastParse<std::string, TerminalApplyRequest> last;
  return std::optional<TerminalApplyRequest>{
      last.get(std::move(*text), [](const std::string& in) { return std::pair{foot_parse_settings(in), true}; })};
}

// Lists changes and leaves carrying them out to the caller. No user configuration folder means
// there is nothing to undo.
Result<std::vector<lib::SavedPath>> foot_removal_changes(const RemovalContext& ctx) {
  std::vector<lib::SavedPath> out;
  auto config = lib::user_config_dir();
  if (!config) return out;
  const Path folder = *config / "foot";
  const Path main = folder / "foot.ini";
  const std::string path_text = (folder / "zarnwick.ini").string();
  std::error_code ec;
  if (std::filesystem::is_regular_file(main, ec)) {
    if (auto text = lib::read_config_text(main)) {
      const auto next = foot_main_without_include(*text, path_text);
      // A foot.ini that comes out the same is not listed. A changed one keeps its file mode.
      if (next != *text) out.push_back(saved_regular_file(main, next, file_mode_or_default(main)));
    }
  }
  if (ctx.remove_managed_files) {
    auto gone = plan_managed_file_removal({folder / "zarnwick.ini"});
    out.insert(out.end(), gone.begin(), gone.end());
  }
  return out;
}

namespace {

// Binds the functions above to one configuration folder. It has no state besides that data and all
// its methods are const.
class FootAdapter final : public TerminalAdapter {
 public:
  explicit FootAdapter(FootAdapterData data) : data_(std::move(data)) {}

  std::string adapter_id() const override { return "foot"; }
  std::string adapter_display_name() const override { return "Foot"; }
  IntegrationTarget adapter_config_paths() const override {
    // The directive must have the form that foot_main_with_include writes, since it describes that
    // very line.
    return IncludeDirective{data_.folder / "foot.ini", "include=" + managed_path().string(), managed_path()};
  }
  Result<std::optional<TerminalApplyRequest>> adapter_read_current() const override {
    return foot_read_current(data_.folder);
  }
  Result<std::vector<lib::SavedPath>> adapter_removal_changes(const RemovalContext& ctx) const override {
    return foot_removal_changes(ctx);
  }
  std::optional<PreviewLaunch> adapter_preview_launch(const Path& temp_folder) const override {
    // The explicit --config makes foot read the copy in the temporary folder and not the user's
    // own foot.ini.
    return PreviewLaunch{"foot.ini", {"--config", (temp_folder / "foot.ini").string()}};
  }
  Issues adapter_validate_request(const TerminalApplyRequest& request) const override {
    return foot_validate_request(request);
  }
  Result<PlannedComponent> adapter_generate(const TerminalApplyRequest& request) const override {
    return foot_render_managed(data_, request);
  }
  Result<void> adapter_write_managed_file(std::string_view content) const override {
    return write_managed_file(managed_path(), content);
  }
  std::vector<Path> adapter_files() const override { return {data_.folder / "foot.ini", managed_path()}; }

 private:
  Path managed_path() const { return data_.folder / "zarnwick.ini"; }
  FootAdapterData data_;
};

}  // namespace
}  // namespace zarnwick::adapters::foot

namespace zarnwick::adapters {
// The adapter keeps its own copy of data, so the caller's object may go away.
std::shared_ptr<const TerminalAdapter> make_foot_adapter(const FootAdapterData& data) {
  return std::make_shared<const foot::FootAdapter>(data);
}
}  // namespace zarnwick::adapters
