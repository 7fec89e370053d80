/*
 * Translates between terminal settings and KDE Konsole's own files, in both directions. Rendering
 * checks the folders and the request, then plans a profile, a colour scheme and, on request, a
 * konsolerc that names the profile as default. Reading goes the other way: the profile is parsed
 * first and the colour scheme is laid over the result, so a cursor colour from the profile
 * survives. Pixel line spacing and percent line height are converted by one shared pair of
 * formulas, which writer and reader must keep in step. Removal takes the konsolerc entry back only
 * while it still names one of the managed profiles. The adapter class at the end holds just the
 * folders and forwards to these functions.
 */
#include "adapters/konsole/konsole.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "adapters/default_colors.hpp"
#include "adapters/ghostty/ghostty.hpp"
#include "adapters/last_parse.hpp"
#include "adapters/managed/edits.hpp"
#include "adapters/terminal_rules.hpp"
#include "design/validation/issue.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::adapters::konsole {
namespace {

namespace dv = design::validation;
using design::model::BackgroundImageModel;
using design::model::ImageFit;
using design::model::ImageMirror;
using ghostty::parse_u8;
using ghostty::ascii_lower;
using ghostty::metadata_readable;
using ghostty::parse_number;
using ghostty::split_at_first_equals;
using managed::split_text_lines;
using managed::text_line_ending;

constexpr std::string_view kDesktopEntry = "[Desktop Entry]";
constexpr std::string_view kDefaultProfileKey = "DefaultProfile";

// Estimated cell height in pixels: points times 4/3 gives pixels at 96 dpi, and 1.25 adds room for
// the line. A 12 point font gives 12 * 4/3 * 1.25 = 20, the same as the fallback for a missing,
// zero, negative or non-finite size. The result is therefore positive, which the division in
// percent_for_pixels relies on.
double cell_height(std::optional<float> font_size) {
  if (font_size && std::isfinite(*font_size) && *font_size > 0.0f) return static_cast<double>(*font_size) * 4.0 / 3.0 * 1.25;
  return 20.0;
}

// Extra pixels per line to a line height percentage: 5 pixels on a 20 pixel cell give 125. The
// clamp to 90..160 also keeps the cast to 16 bits in range, but it means a large spacing does not
// come back unchanged, so callers that need an exact value must check it.
std::uint16_t percent_for_pixels(double pixels, double cell) {
  return static_cast<std::uint16_t>(std::clamp(std::round(pixels * 100.0 / cell + 100.0), 90.0, 160.0));
}

// "r,g,b" in decimal; the colour scheme writes some sixty of them per render.
std::string rgb_text(const ColorRgb& c) {
  // The longest text, "255,255,255", fills the 11 bytes exactly. There is no terminator, so the
  // string has to be built from the two pointers.
  char text[11];
  char* end = text;
  for (const unsigned value : {c.r, c.g, c.b}) {
    if (end != text) *end++ = ',';
    end = std::to_chars(end, text + sizeof text, value).ptr;
  }
  return std::string(text, end);
}

std::string two_decimals_clamped(float value) {
  // NaN has to go before the clamp, because std::clamp compares and would hand NaN through into
  // the file.
  if (std::isnan(value)) value = 0.0f;
  return fmt::format("{:.2f}", std::clamp(value, 0.0f, 1.0f));
}

// Expects text that is already trimmed. The length test comes first because front and back are
// undefined on an empty view; "[]" passes as a group with an empty name.
bool is_group_line(std::string_view trimmed) {
  return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']';
}

// The trimmed key of a line with "=", or nothing.
std::optional<std::string_view> key_of(std::string_view line) {
  // The returned view points into the caller's line and must not outlive it.
  auto parts = split_at_first_equals(line);
  if (!parts) return std::nullopt;
  return lib::trim_unicode(parts->first);
}

// The default profile of the recorded original konsolerc, when it has one.
std::optional<std::string> original_default_profile(const RemovalContext& ctx, const Path& path) {
  // Each way of having no usable original ends in nullopt: no lookup function, no record, a record
  // that is not a regular file, no text, or no key. konsole_removal_changes then deletes the entry
  // instead of restoring one.
  if (!ctx.original_entry) return std::nullopt;
  const auto entry = ctx.original_entry(path);
  if (!entry) return std::nullopt;
  const auto* regular = std::get_if<lib::SavedRegular>(&entry->state);
  if (!regular) return std::nullopt;
  const auto text = recorded_text(*regular);
  if (!text) return std::nullopt;
  return konsolerc_default_profile(*text);
}

}  // namespace

// Strict: there must be exactly three parts and each must parse. Empty parts are counted, so
// "1,2,3," has four and is refused.
std::optional<ColorRgb> parse_rgb_triple(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    // With no comma left the length is npos and substr takes the rest; computing npos - start
    // would only work by accident of the arithmetic.
    parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 3) return std::nullopt;
  auto r = parse_u8(parts[0]), g = parse_u8(parts[1]), b = parse_u8(parts[2]);
  if (!r || !g || !b) return std::nullopt;
  return ColorRgb{*r, *g, *b};
}

// Lenient counterpart of parse_rgb_triple: parts that do not parse are dropped instead of failing
// the whole list. "1,x,2,3" yields 1, 2, 3, so a caller that wants a colour has to check the
// length itself.
std::vector<std::uint8_t> parse_u8_list(std::string_view text) {
  std::vector<std::uint8_t> out;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    if (auto n = parse_u8(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)))
      out.push_back(*n);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string qt_font_string(std::string_view family, float size) {
  // fmt's shortest form reads back as the same float and has no fraction when whole.
  return fmt::format("{},{},-1,5,50,0,0,0,0,0", family, size);
}

// Konsole's LineSpacing is a whole number of extra pixels, so the percentage is rounded against
// the estimated cell. At 12 points, 125 percent gives 0.25 * 20 = 5. Percentages below 100 would
// be negative and become 0.
int line_spacing_pixels(std::uint16_t percent, std::optional<float> font_size) {
  const double px = std::round((static_cast<double>(percent) - 100.0) / 100.0 * cell_height(font_size));
  return static_cast<int>(std::max(0.0, px));
}

std::uint16_t effective_line_height(std::uint16_t percent, std::optional<float> font_size) {
  return percent_for_pixels(line_spacing_pixels(percent, font_size), cell_height(font_size));
}

// Adds Konsole's limits to the general terminal checks. The two switches are reported only when
// true, so an explicit false passes, while letter spacing, padding and shaders are reported as
// soon as they are set. konsole_render_profile refuses the request if the list contains errors.
Issues konsole_validate_request(const TerminalApplyRequest& r) {
  auto issues = validate_terminal_request(r);
  if (r.cursor_trail.value_or(false))
    dv::push_issue(issues, "cursor_trail", "KDE Konsole unterstützt keine animierte Cursor-Spur",
                   "KDE Konsole does not support animated cursor trails");
  if (r.hide_decorations.value_or(false))
    dv::push_issue(issues, "hide_decorations",
                   "KDE Konsole steuert Fensterrahmen über KWin-Fensterregeln, nicht über das Profil",
                   "KDE Konsole controls window decorations through KWin window rules, not through the profile");
  if (r.letter_spacing_px)
    dv::push_issue(issues, "letter_spacing_px", "KDE Konsole kennt keinen einstellbaren Zeichenabstand im Profil",
                   "KDE Konsole has no configurable letter spacing in its profile");
  if (r.padding)
    dv::push_issue(issues, "padding", "KDE Konsole unterstützt keinen Innenabstand des Fensters",
                   "KDE Konsole does not support internal window padding");
  if (r.custom_shaders)
    dv::push_issue(issues, "custom_shaders", "KDE Konsole unterstützt keine eigenen Shader",
                   "KDE Konsole does not support custom shaders");
  return issues;
}

std::string konsole_profile_text(const TerminalApplyRequest& r) {
  // The text ends inside [Appearance] on purpose: the Font and LineSpacing lines that follow
  // belong to that group and have to be written before another header opens. The ColorScheme entry
  // ties the profile to the scheme rendered beside it.
  std::string out = "[General]\nName=Zarnwick\nParent=FALLBACK/\n\n[Appearance]\nColorScheme=Zarnwick\n";
  const auto line = [&](std::string_view text) {
    out += text;
    out += '\n';
  };
  if (r.font_family) line("Font=" + qt_font_string(*r.font_family, r.font_size.value_or(11.0f)));
  else if (r.font_size) line("Font=" + qt_font_string("Monospace", *r.font_size));
  if (r.line_height_percent) line(fmt::format("LineSpacing={}", line_spacing_pixels(*r.line_height_percent, r.font_size)));
  const auto cursor_colour = r.colors ? r.colors->cursor : std::nullopt;
  // The group header is written if either setting needs it, so a cursor colour without a shape
  // still lands under [Cursor Options].
  if (r.cursor_shape || cursor_colour) {
    line("");
    line("[Cursor Options]");
    if (r.cursor_shape) {
      const auto shape = ascii_lower(*r.cursor_shape);
      // 0 is block, 1 beam and 2 underline, the same numbers konsole_parse_profile reads. Names
      // other than these fall back to block.
      line(fmt::format("CursorShape={}", shape == "underline" ? 2 : (shape == "beam" || shape == "ibeam") ? 1 : 0));
    }
    if (cursor_colour) {
      // The reader takes the colour over only when this switch is true, so both lines have to be
      // written together.
      line("UseCustomCursorColor=true");
      line("CustomCursorColor=" + rgb_text(*cursor_colour));
    }
  }
  if (r.cursor_blink) {
    line("");
    line("[Terminal Features]");
    line(fmt::format("BlinkingCursorEnabled={}", *r.cursor_blink));
  }
  return out;
}

std::string konsole_colorscheme_text(const TerminalApplyRequest& r) {
  std::string out;
  const auto line = [&](std::string_view text) {
    out += text;
    out += '\n';
  };
  const float opacity = r.background_opacity.value_or(1.0f);
  const auto opacity_text = two_decimals_clamped(opacity);
  // Blur is written as true only for a background that is at least partly transparent; a request
  // for blur at opacity 1 or above comes out as Blur=false.
  const bool blur = std::clamp(opacity, 0.0f, 1.0f) < 1.0f && r.background_blur.value_or(false);
  line("[General]");
  line("Description=Zarnwick");
  line("Opacity=" + opacity_text);
  line(blur ? "Blur=true" : "Blur=false");
  // Leaves the new group open at the end of the text, so lines added straight afterwards belong to
  // it. The wallpaper lines depend on that.
  const auto group = [&](std::string_view name, const ColorRgb& colour) {
    out += "\n[";
    out += name;
    out += "]\nColor=";
    out += rgb_text(colour);
    out += '\n';
  };
  // Writes keys without a header, so it must run directly after [Background] is opened. An image
  // without a path writes nothing.
  const auto wallpaper = [&] {
    if (!r.background_image || !r.background_image->path) return;
    const auto& image = *r.background_image;
    // Both tables are indexed by the number of the enum value, so their order must follow the
    // declarations of ImageFit and ImageMirror; a new enumerator needs an entry here and a case in
    // konsole_parse_colorscheme. Two fits share "Scaled", which is read back as Contain, so that
    // distinction is lost on a round trip.
    static constexpr std::string_view kPositions[] = {"Cropped", "Scaled", "Scaled", "Centered", "Tiled"};
    static constexpr std::string_view kFlips[] = {"NoFlip", "Horizontal", "Vertical", "Both"};
    line("Wallpaper=" + *image.path);
    line("WallpaperOpacity=" + two_decimals_clamped(image.visibility));
    line(fmt::format("WallpaperPosition={}", kPositions[static_cast<std::size_t>(image.fit)]));
    line(fmt::format("WallpaperFlipType={}", kFlips[static_cast<std::size_t>(image.flip)]));
  };
  if (r.colors) {
    const auto& c = *r.colors;
    group("Background", c.background);
    wallpaper();
    group("BackgroundIntense", c.background);
    group("BackgroundFaint", c.background);
    group("Foreground", c.foreground);
    group("ForegroundIntense", c.foreground);
    group("ForegroundFaint", c.foreground);
    // Konsole groups the palette by base colour, not by index 0 to 15. For n = 1, Color1 takes
    // ansi[1], Color1Intense takes ansi[9], and Color1Faint repeats ansi[1].
    for (std::size_t n = 0; n < 8; ++n) {
      const std::string name = "Color" + std::string(1, static_cast<char>('0' + n));
      group(name, c.ansi[n]);
      group(name + "Intense", c.ansi[n + 8]);
      group(name + "Faint", c.ansi[n]);
    }
  } else if (r.background_image && r.background_image->path) {
    // Without colours the group still has to be opened for the wallpaper keys, but it gets no
    // Color entry.
    line("");
    line("[Background]");
    wallpaper();
  }
  return out;
}

// Plans the files in the order profile, scheme, konsolerc. Folder checks and validation come
// first, so a refused request returns before any plan is built.
Result<PlannedComponent> konsole_render_profile(const KonsoleAdapterData& data, const TerminalApplyRequest& request) {
  if (auto dir = lib::require_absolute_dir(data.profile_folder); !dir) return std::unexpected(dir.error());
  if (auto dir = lib::require_absolute_dir(data.config_folder); !dir) return std::unexpected(dir.error());
  const auto issues = konsole_validate_request(request);
  if (dv::has_errors(issues))
    return std::unexpected(lib::AppError::validation_failed(dv::localized(
        "Prüfung für Konsole fehlgeschlagen: {}", "Konsole validation failed: {}", dv::errors_debug_list(issues))));
  const auto profile = konsole_profile_text(request);
  const auto scheme = konsole_colorscheme_text(request);
  const auto option = request.extra.find("konsole_set_default_profile");
  // Only a JSON boolean true counts; a missing option, the string "true" or the number 1 leaves
  // konsolerc alone. The type test must precede get<bool>, which throws on other types.
  const bool set_default = option != request.extra.end() && option->second.is_boolean() && option->second.get<bool>();
  PlannedComponent out;
  out.files.push_back(new_planned_file(data.profile_folder / kProfileName,
                                       lib::lang_text("Zarnwick-Profil für Konsole schreiben",
                                                      "Write Konsole Zarnwick profile"),
                                       profile));
  out.files.push_back(new_planned_file(data.profile_folder / kSchemeName,
                                       lib::lang_text("Zarnwick-Farbschema für Konsole schreiben",
                                                      "Write Konsole Zarnwick color scheme"),
                                       scheme));
  if (set_default) {
    const Path rc = data.config_folder / "konsolerc";
    std::string current;
    // A konsolerc that is not there counts as empty, and a new one is planned. One that is there
    // but fails to read aborts the render, because going on with empty text would plan a file
    // without the user's other settings.
    if (metadata_readable(rc)) {
      auto text = lib::read_config_text(rc);
      if (!text) return std::unexpected(text.error());
      current = std::move(*text);
    }
    out.files.push_back(new_planned_file(rc,
                                         lib::lang_text("Zarnwick.profile in konsolerc als Standardprofil setzen",
                                                        "Set Zarnwick.profile as DefaultProfile in konsolerc"),
                                         set_konsolerc_default_profile(current, kProfileName)));
  }
  return out;
}

// Reads what konsole_profile_text writes, and tolerates hand edits: unknown keys and lines without
// "=" are skipped, and for a repeated key the later usable value wins. Line spacing and cursor
// colour depend on a second key that may come later in the file, so they are collected here and
// resolved after the loop.
TerminalApplyRequest konsole_parse_profile(std::string_view text) {
  TerminalApplyRequest s;
  s.terminal_id = "konsole";
  std::string group;
  std::optional<std::int64_t> spacing;
  std::optional<ColorRgb> cursor;
  bool custom_cursor = false;
  for (const auto raw : split_text_lines(text)) {
    const auto line = lib::trim_unicode(raw);
    if (line.starts_with('[') && line.ends_with(']') && line.size() >= 2) {
      group = std::string(line.substr(1, line.size() - 2));
      continue;
    }
    const auto parts = split_at_first_equals(line);
    if (!parts) continue;
    const auto key = lib::trim_unicode(parts->first);
    const auto value = lib::trim_unicode(parts->second);
    if (group == "Appearance" && key == "Font") {
      // With no comma, find returns npos and the whole value is the family, leaving the size
      // unset. For "Monospace,11,-1,5", the family is Monospace and the size is the text up to the
      // next comma, 11.
      const auto comma = value.find(',');
      s.font_family = std::string(lib::trim_unicode(value.substr(0, comma)));
      if (comma != std::string_view::npos) {
        auto rest = value.substr(comma + 1);
        if (auto size = parse_number(lib::trim_unicode(rest.substr(0, rest.find(','))))) s.font_size = *size;
      }
    } else if (group == "Appearance" && key == "LineSpacing") {
      if (auto n = ghostty::parse_signed_whole(value);
          n && *n >= std::numeric_limits<std::int32_t>::min() && *n <= std::numeric_limits<std::int32_t>::max())
        spacing = *n;
    } else if (group == "Cursor Options" && key == "CursorShape") {
      if (value == "0") s.cursor_shape = "block";
      else if (value == "1") s.cursor_shape = "beam";
      else if (value == "2") s.cursor_shape = "underline";
      else s.cursor_shape.reset();
    } else if (group == "Cursor Options" && key == "CustomCursorColor") {
      const auto numbers = parse_u8_list(value);
      if (numbers.size() == 3) cursor = ColorRgb{numbers[0], numbers[1], numbers[2]};
    } else if (group == "Cursor Options" && key == "UseCustomCursorColor") {
      custom_cursor = value == "true";
    } else if ((group == "Cursor Options" || group == "Terminal Features") && key == "BlinkingCursorEnabled") {
      // Accepted in both groups, although the writer uses [Terminal Features] only.
      if (value == "true") s.cursor_blink = true;
      else if (value == "false") s.cursor_blink = false;
      else s.cursor_blink.reset();
    }
  }
  if (spacing) {
    const double cell = cell_height(s.font_size);
    const auto percent = percent_for_pixels(static_cast<double>(*spacing), cell);
    // Keeps the percentage only if it converts back to the same pixel count. On a 20 pixel cell, 5
    // pixels give 125 percent and match; 15 pixels would be 175, are clamped to 160, convert back
    // to 12 and are dropped, leaving the line height unset rather than wrong.
    if (std::round((percent - 100.0) / 100.0 * cell) == static_cast<double>(*spacing)) s.line_height_percent = percent;
  }
  if (custom_cursor && cursor) {
    // The colour set cannot hold a cursor colour alone, so the default dark palette fills the
    // rest. konsole_parse_colorscheme later replaces the colours it finds and keeps this cursor.
    auto colors = adapters::default_dark_terminal_colors();
    colors.cursor = cursor;
    s.colors = colors;
  }
  return s;
}

// Overlays a colour scheme on settings that may already hold values from the profile. Entries that
// do not parse leave the earlier or default value standing, so a damaged line costs one colour and
// not the whole scheme.
void konsole_parse_colorscheme(TerminalApplyRequest& settings, std::string_view text) {
  const bool had_colors = settings.colors.has_value();
  auto colors = settings.colors.value_or(adapters::default_dark_terminal_colors());
  bool colour_read = false;
  std::optional<BackgroundImageModel> image;
  // Creates the image on the first wallpaper key, in whatever order the keys come. Until a path is
  // accepted it is only provisional and is dropped at the end.
  const auto wallpaper = [&]() -> BackgroundImageModel& {
    if (!image) image = BackgroundImageModel{};
    return *image;
  };
  std::string group;
  for (const auto raw : split_text_lines(text)) {
    const auto line = lib::trim_unicode(raw);
    if (line.empty() || line.front() == '#') continue;
    if (is_group_line(line)) {
      group = std::string(lib::trim_unicode(line.substr(1, line.size() - 2)));
      continue;
    }
    const auto parts = split_at_first_equals(line);
    if (!parts) continue;
    const auto key = lib::trim_unicode(parts->first);
    const auto value = lib::trim_unicode(parts->second);
    if (group == "Background") {
      if (key == "Color") {
        if (auto c = parse_rgb_triple(value)) {
          colors.background = *c;
          colour_read = true;
        }
      } else if (key == "Wallpaper") {
        // The check returns a problem or nothing, so the negation means the path was accepted.
        if (!check_background_image_path(value)) wallpaper().path = std::string(value);
      } else if (key == "WallpaperOpacity") {
        // NaN is refused before the clamp, which would let it through.
        if (auto v = parse_number(value); v && !std::isnan(*v)) wallpaper().visibility = std::clamp(*v, 0.0f, 1.0f);
      } else if (key == "WallpaperPosition") {
        if (value == "Cropped") wallpaper().fit = ImageFit::Cover;
        else if (value == "Scaled") wallpaper().fit = ImageFit::Contain;
        else if (value == "Centered") wallpaper().fit = ImageFit::Center;
        else if (value == "Tiled") wallpaper().fit = ImageFit::Tile;
      } else if (key == "WallpaperFlipType") {
        if (value == "NoFlip") wallpaper().flip = ImageMirror::None;
        else if (value == "Horizontal") wallpaper().flip = ImageMirror::Horizontal;
        else if (value == "Vertical") wallpaper().flip = ImageMirror::Vertical;
        else if (value == "Both") wallpaper().flip = ImageMirror::Both;
      }
    } else if (group == "Foreground" && key == "Color") {
      if (auto c = parse_rgb_triple(value)) {
        colors.foreground = *c;
        colour_read = true;
      }
    } else if (group == "General") {
      if (key == "Opacity") {
        if (auto v = parse_number(value)) settings.background_opacity = *v;
      } else if (key == "Blur") {
        if (value == "true") settings.background_blur = true;
        else if (value == "false") settings.background_blur = false;
      }
    } else if (key == "Color" && group.starts_with("Color")) {
      // In "Color3Intense" the rest is "3Intense"; removing the 7 letters of the suffix leaves "3"
      // and the offset makes it ansi[11]. Faint groups keep their suffix, so they do not name a
      // palette index and are passed over; the writer only fills them with copies of the normal
      // colours.
      std::string_view rest = std::string_view(group).substr(5);
      std::size_t offset = 0;
      if (rest.ends_with("Intense")) {
        rest.remove_suffix(7);
        offset = 8;
      }
      // parse_u8 would also take surrounding white space; a group name has none to give.
      if (rest.empty() || lib::trim_unicode(rest).size() != rest.size()) continue;
      auto n = parse_u8(rest);
      auto c = parse_rgb_triple(value);
      // The index limit keeps the sum with the offset within 0..15, the bounds of the palette.
      if (n && *n <= 7 && c) {
        colors.ansi[*n + offset] = *c;
        colour_read = true;
      }
    }
  }
  // Colours are set only if they were there before or at least one was read. Otherwise a scheme
  // with nothing but opacity would appear to define the default dark palette.
  if (had_colors || colour_read) settings.colors = colors;
  if (image && image->path) settings.background_image = image;
}

// A missing profile is a normal result, an empty optional, while one that exists but cannot be
// read is an error. The colour scheme is secondary: if it is missing or unreadable, the profile's
// settings are returned without it.
Result<std::optional<TerminalApplyRequest>> konsole_read_current(const KonsoleAdapterData& data) {
  if (auto dir = lib::require_absolute_dir(data.profile_folder); !dir) return std::unexpected(dir.error());
  if (auto dir = lib::require_absolute_dir(data.config_folder); !dir) return std::unexpected(dir.error());
  const Path profile = data.profile_folder / kProfileName;
  if (!metadata_readable(profile)) return std::optional<TerminalApplyRequest>{};
  auto text = lib::read_text_file_shared(profile, lib::kTextFileCap);
  if (!text) return std::unexpected(text.error());
  // The profile and the colour scheme when it can be read.
  std::pair<SharedText, std::optional<SharedText>> texts{SharedText{std::move(*text)}, std::nullopt};
  const Path scheme = data.profile_folder / kSchemeName;
  if (metadata_readable(scheme))
    if (auto scheme_text = lib::read_text_file_shared(scheme, lib::kTextFileCap))
      texts.second = SharedText{std::move(*scheme_text)};
  // Read each time; parsed again only when the bytes differ from ones parsed before.
  static thread_local LastParse<decltype(texts), TerminalApplyRequest> last;
  return std::optional<TerminalApplyRequest>{last.get(std::move(texts), [](const auto& in) {
    auto settings = konsole_parse_profile(in.first.text());
    // The profile must be parsed first, since the scheme is merged into its colours.
    if (in.second) konsole_parse_colorscheme(settings, in.second->text());
    return std::pair{std::move(settings), true};
  })};
}

// Sets the key in the first [Desktop Entry] group and keeps the other lines in order. An existing
// entry is replaced in place, a missing one goes directly under the header, and a missing group is
// appended at the end. konsole_removal_changes uses it as well, to put the original profile back.
std::string set_konsolerc_default_profile(std::string_view text, std::string_view profile) {
  const auto eol = text_line_ending(text);
  const std::string entry = fmt::format("{}={}", kDefaultProfileKey, profile);
  auto lines = split_text_lines(text);
  const auto header = std::find_if(lines.begin(), lines.end(),
                                   [](std::string_view l) { return lib::trim_unicode(l) == kDesktopEntry; });
  if (header == lines.end()) {
    std::string out(text);
    // Closes an unfinished last line and adds a blank one before the new group. "[A]" without a
    // line break becomes "[A]", an empty line, then the header; an empty text starts with the
    // header itself.
    if (!out.empty()) {
      if (!out.ends_with('\n')) out += eol;
      out += eol;
    }
    return out + std::string(kDesktopEntry) + std::string(eol) + entry + std::string(eol);
  }
  std::vector<std::string_view> result(lines.begin(), lines.end());
  const std::size_t start = static_cast<std::size_t>(header - lines.begin());
  // Zero can mean "not found" because the search starts after the header, at index 1 or later.
  std::size_t replace_at = 0;
  for (std::size_t i = start + 1; i < result.size(); ++i) {
    // Stops at the next group, so a DefaultProfile key elsewhere is not touched.
    if (is_group_line(lib::trim_unicode(result[i]))) break;
    if (key_of(result[i]) == kDefaultProfileKey) {
      replace_at = i;
      break;
    }
  }
  // The vector holds views, and this one points into the local string entry, which has to live
  // until the text is joined below.
  if (replace_at) result[replace_at] = entry;
  else result.insert(result.begin() + static_cast<std::ptrdiff_t>(start) + 1, entry);
  std::string out;
  for (const auto l : result) {
    out += l;
    // Each line gets the same ending, including the last, so a file that lacked a final line break
    // gains one.
    out += eol;
  }
  return out;
}

// Returns the first DefaultProfile inside [Desktop Entry]. A key with an empty value gives an
// empty string, which is different from nullopt for no key at all.
std::optional<std::string> konsolerc_default_profile(std::string_view text) {
  bool inside = false;
  for (const auto raw : split_text_lines(text)) {
    const auto line = lib::trim_unicode(raw);
    if (is_group_line(line)) {
      inside = line == kDesktopEntry;
      continue;
    }
    if (!inside) continue;
    if (auto parts = split_at_first_equals(line); parts && lib::trim_unicode(parts->first) == kDefaultProfileKey)
      return std::string(lib::trim_unicode(parts->second));
  }
  return std::nullopt;
}

// Drops all DefaultProfile lines inside [Desktop Entry], duplicates included, so that no second
// entry takes effect once the first is gone. The header stays even if its group is now empty.
std::string remove_konsolerc_default_profile(std::string_view text) {
  const auto eol = text_line_ending(text);
  std::string out;
  bool inside = false;
  for (const auto raw : split_text_lines(text)) {
    std::string_view bare = raw;
    // A byte order mark in front of a header on the first line would hide it from the comparison.
    // It is stripped from the copy only; the raw line is written back, so the mark stays in the
    // file.
    if (bare.starts_with("\xEF\xBB\xBF")) bare.remove_prefix(3);
    const auto trimmed = lib::trim_unicode(bare);
    if (trimmed == kDesktopEntry) inside = true;
    else if (is_group_line(lib::trim_unicode(raw))) inside = false;
    else if (inside && key_of(raw) == kDefaultProfileKey) continue;
    out += raw;
    out += eol;
  }
  return out;
}

// Collects the changes that undo the integration. A folder that cannot be determined or a
// konsolerc that cannot be read contributes nothing and is not reported as an error.
Result<std::vector<lib::SavedPath>> konsole_removal_changes(const RemovalContext& ctx) {
  std::vector<lib::SavedPath> out;
  if (auto config = lib::user_config_dir()) {
    const Path rc = *config / "konsolerc";
    std::error_code ec;
    if (std::filesystem::is_regular_file(rc, ec)) {
      if (auto text = lib::read_config_text(rc)) {
        const auto current = konsolerc_default_profile(*text);
        // If the default now names some other profile, that is the user's choice and konsolerc is
        // left as it is. An absent entry compares unequal to both names and ends here too.
        if (current == kProfileName || current == kLegacyProfileName) {
          const auto original = original_default_profile(ctx, rc);
          const auto next =
              original ? set_konsolerc_default_profile(*text, *original) : remove_konsolerc_default_profile(*text);
          // No change is recorded when the text comes out the same, for example when the original
          // default was already this profile.
          if (next != *text) out.push_back(saved_regular_file(rc, next, file_mode_or_default(rc)));
        }
      }
    }
  }
  if (ctx.remove_managed_files) {
    if (auto data = lib::user_data_dir()) {
      const Path folder = *data / "konsole";
      // The profile under its legacy name is included, so that remains of it go as well.
      auto gone = plan_managed_file_removal({folder / kProfileName, folder / kLegacyProfileName, folder / kSchemeName});
      out.insert(out.end(), gone.begin(), gone.end());
    }
  }
  return out;
}

namespace {

class KonsoleAdapter final : public TerminalAdapter {
 public:
  explicit KonsoleAdapter(KonsoleAdapterData data) : data_(std::move(data)) {}

  std::string adapter_id() const override { return "konsole"; }
  std::string adapter_display_name() const override { return "KDE Konsole"; }
  IntegrationTarget adapter_config_paths() const override { return DedicatedFile{profile_path()}; }
  Result<std::optional<TerminalApplyRequest>> adapter_read_current() const override {
    return konsole_read_current(data_);
  }
  Result<std::vector<lib::SavedPath>> adapter_removal_changes(const RemovalContext& ctx) const override {
    return konsole_removal_changes(ctx);
  }
  // No preview launch is offered, whatever path is passed.
  std::optional<PreviewLaunch> adapter_preview_launch(const Path&) const override { return std::nullopt; }
  std::uint16_t adapter_effective_line_height(std::uint16_t percent, std::optional<float> font_size) const override {
    return effective_line_height(percent, font_size);
  }
  Issues adapter_validate_request(const TerminalApplyRequest& request) const override {
    return konsole_validate_request(request);
  }
  Result<PlannedComponent> adapter_generate(const TerminalApplyRequest& request) const override {
    return konsole_render_profile(data_, request);
  }
  Result<void> adapter_write_managed_file(std::string_view content) const override {
    return write_managed_file(profile_path(), content);
  }
  std::vector<Path> adapter_files() const override {
    // The first three paths are listed whether or not the files exist; the legacy profile joins
    // them only when it is present.
    std::vector<Path> files{profile_path(), data_.profile_folder / kSchemeName, data_.config_folder / "konsolerc"};
    if (metadata_readable(data_.profile_folder / kLegacyProfileName))
      files.push_back(data_.profile_folder / kLegacyProfileName);
    return files;
  }

 private:
  Path profile_path() const { return data_.profile_folder / kProfileName; }
  KonsoleAdapterData data_;
};

}  // namespace
}  // namespace zarnwick::adapters::konsole

namespace zarnwick::adapters {
// The class is local to this source file, so this function is the way for other code to obtain the
// adapter. The adapter keeps its own copy of the folders, and later changes to data do not reach
// it.
std::shared_ptr<const TerminalAdapter> make_konsole_adapter(const KonsoleAdapterData& data) {
  return std::make_shared<const konsole::KonsoleAdapter>(data);
}
}  // namespace zarnwick::adapters
