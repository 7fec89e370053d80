/*
 * Translates terminal settings to and from Ghostty's key = value config text. Writing goes from a
 * request through validation into the text of zarnwick.conf, which is planned together with a hook
 * line in the user's config. Reading joins config and the managed file in that order and parses
 * them line by line, so a later valid value replaces an earlier one. Removal plans the way back:
 * hook lines out of config and, on request, the managed files gone. The adapter class at the end
 * ties these free functions to one folder, and the functions themselves keep no state between
 * calls.
 */
#include "adapters/ghostty/ghostty.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "adapters/decimal_text.hpp"
#include "adapters/default_colors.hpp"
#include "adapters/managed/edits.hpp"
#include "adapters/terminal_rules.hpp"
#include "design/model/color.hpp"
#include "design/validation/issue.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/text_safety.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::adapters::ghostty {
namespace {

namespace dv = design::validation;
using design::model::format_hex;
using design::model::ImageAnchor;
using design::model::ImageFit;

// Read in both directions: position_word looks up the word to write and parse_image_position looks
// up the anchor for a word, so one entry here keeps writing and reading in step.
constexpr std::pair<ImageAnchor, std::string_view> kPositions[] = {
    {ImageAnchor::Center, "center"},           {ImageAnchor::TopLeft, "top-left"},
    {ImageAnchor::TopCenter, "top-center"},     {ImageAnchor::TopRight, "top-right"},
    {ImageAnchor::CenterLeft, "center-left"},   {ImageAnchor::CenterRight, "center-right"},
    {ImageAnchor::BottomLeft, "bottom-left"},   {ImageAnchor::BottomCenter, "bottom-center"},
    {ImageAnchor::BottomRight, "bottom-right"},
};

// An anchor without an entry in the table falls back to "center", so the written line is never
// left without a value.
std::string_view position_word(ImageAnchor anchor) {
  for (const auto& [a, word] : kPositions)
    if (a == anchor) return word;
  return "center";
}

// Center and Tile share the word "none" because the fit key alone does not tell them apart. The
// background-image-repeat line written next to it carries the difference, and
// ghostty_parse_settings needs both keys to get Tile back.
std::string_view fit_word(ImageFit fit) {
  switch (fit) {
    case ImageFit::Cover: return "cover";
    case ImageFit::Contain: return "contain";
    case ImageFit::Stretch: return "stretch";
    case ImageFit::Center:
    case ImageFit::Tile: return "none";
  }
  return "cover";
}

// Parses a whole unsigned number that must fit T. For std::uint8_t, " +12 " gives 12, while "256"
// is out of range and "12px" leaves text over, so both give nullopt.
template <class T>
std::optional<T> parse_unsigned_max(std::string_view text) {
  text = lib::trim_unicode(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  // Requires a digit right after the one optional plus, so "++5", "-5" and empty text end here.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  T value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Every leading and trailing double quote, then every leading and trailing apostrophe.
std::string_view unquote(std::string_view value) {
  // The order of the two quote characters matters: "'x'" in outer double quotes comes out as x,
  // but with the apostrophes outside the inner double quotes stay, because that pass is already
  // over.
  for (char q : {'"', '\''}) {
    while (!value.empty() && value.front() == q) value.remove_prefix(1);
    while (!value.empty() && value.back() == q) value.remove_suffix(1);
  }
  return value;
}

// An exact, case-sensitive match: any other text, such as "TRUE" or "yes", reads as off.
bool is_on(std::string_view value) { return value == "1" || value == "true"; }

}  // namespace

// Changes the bytes A to Z and leaves the rest alone, so multi-byte UTF-8 characters pass through
// intact and the result does not depend on the locale.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return out;
}

// Narrows the parsed double to float. Text that is no number gives nullopt; a value such as 1e300
// becomes infinity with its sign kept. NaN can pass through, so callers that clamp have to check
// for it.
std::optional<float> parse_number(std::string_view text) {
  auto value = parse_decimal_text(text);
  if (!value) return std::nullopt;
  // A finite double beyond float's range has no float value; the cast alone would be undefined.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (std::isfinite(*value) && std::fabs(*value) > kMax)
    return *value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  return static_cast<float>(*value);
}

// Uses the error_code overload, so a failed lookup does not throw but counts as "not there", the
// same as a missing file.
bool metadata_readable(const Path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Joins the texts so that the managed file comes last and its values win in a parser where later
// lines replace earlier ones. Either path may be absent, but a given file that fails to read fails
// the whole call.
Result<std::string> read_main_then_managed(const std::optional<Path>& main, const std::optional<Path>& managed) {
  std::string text;
  if (main) {
    auto t = lib::read_config_text(*main);
    if (!t) return std::unexpected(t.error());
    // The added newline keeps the last line of the main file from running into the first managed
    // line when the main file does not end with one.
    text = std::move(*t) + "\n";
  }
  if (managed) {
    auto t = lib::read_config_text(*managed);
    if (!t) return std::unexpected(t.error());
    text += *t;
  }
  return text;
}

std::optional<std::uint8_t> parse_u8(std::string_view text) { return parse_unsigned_max<std::uint8_t>(text); }
std::optional<std::uint16_t> parse_u16(std::string_view text) { return parse_unsigned_max<std::uint16_t>(text); }

// Unlike the unsigned parser this one does not trim, so surrounding spaces give nullopt. The sign
// is taken off first because std::from_chars does not accept a plus; the digit check then rejects
// a second sign such as "+-5".
std::optional<std::int64_t> parse_signed_whole(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

// Later equals signs stay in the second part, which the palette key relies on: "palette =
// 1=#ff0000" splits into the key and " 1=#ff0000", and that value is split once more. Both parts
// are views into the given text and must not outlive it.
std::optional<std::pair<std::string_view, std::string_view>> split_at_first_equals(std::string_view text) {
  const auto eq = text.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, eq), text.substr(eq + 1)};
}

std::optional<ImageAnchor> parse_image_position(std::string_view text) {
  for (const auto& [anchor, word] : kPositions)
    if (word == text) return anchor;
  return std::nullopt;
}

// An index past the end of the palette is ignored instead of written out of bounds.
void set_ansi(TerminalColors& colors, std::size_t index, const ColorRgb& color) {
  if (index < colors.ansi.size()) colors.ansi[index] = color;
}

std::optional<ColorRgb> parse_hex_rgb(std::string_view text) {
  auto rgb = lib::parse_hex_color(text);
  if (!rgb) return std::nullopt;
  return ColorRgb{rgb->r, rgb->g, rgb->b};
}

// Adds Ghostty's own limits to the checks shared by all terminals. Issues are collected rather
// than stopping at the first, so the caller sees them together.
Issues ghostty_validate_request(const TerminalApplyRequest& r) {
  auto issues = validate_terminal_request(r);
  if (r.cursor_trail.value_or(false))
    dv::push_issue(issues, "cursor_trail", "Ghostty unterstützt keine animierte Cursor-Spur",
                   "Ghostty does not support animated cursor trails");
  if (r.custom_shaders)
    dv::push_issue(issues, "custom_shaders", "Ghostty unterstützt keine eigenen Kitty-GLSL-Shader",
                   "Ghostty does not support custom Kitty GLSL shaders");
  // ghostty_managed_text puts the path between double quotes without escaping, so a quote inside
  // it would end the value early.
  if (r.background_image && r.background_image->path &&
      r.background_image->path->find('"') != std::string::npos)
    dv::push_issue(issues, "background_image.path",
                   "Der Pfad zum Hintergrundbild darf für Ghostty keine doppelten Anführungszeichen enthalten",
                   "Background image path cannot contain double quotes for Ghostty");
  return issues;
}

// Writes a line just for the settings that are set, so whatever the request leaves open keeps the
// value from the user's own config. The text is built without checks; ghostty_render_managed
// validates first.
std::string ghostty_managed_text(const TerminalApplyRequest& r) {
  std::string out = "# Zarnwick Managed Ghostty Config\n\n";
  const auto line = [&](const std::string& text) { out += text + "\n"; };
  if (r.font_family) line(fmt::format("font-family = \"{}\"", *r.font_family));
  if (r.font_size) line(fmt::format("font-size = {:.1f}", *r.font_size));
  // The key takes a change relative to the normal height, so 100 is subtracted: 120 is written as
  // "20%" and 90 as "-10%". The reader adds the 100 back.
  if (r.line_height_percent)
    line(fmt::format("adjust-cell-height = {}%", static_cast<int>(*r.line_height_percent) - 100));
  if (r.letter_spacing_px) line(fmt::format("adjust-cell-width = {}", static_cast<int>(*r.letter_spacing_px)));
  if (r.background_opacity) line(fmt::format("background-opacity = {:.2f}", *r.background_opacity));
  if (r.background_blur) {
    // Blur is written as true only together with an opacity below 1. With opacity 1.0, or none in
    // the request, the line says false even if blur was asked for.
    const bool blur = *r.background_blur && r.background_opacity && *r.background_opacity < 1.0f;
    line(fmt::format("background-blur = {}", blur));
  }
  if (r.background_image && r.background_image->path) {
    const auto& image = *r.background_image;
    // NaN is handled on its own because std::clamp would hand it back unchanged and "nan" would
    // land in the file.
    float visibility = std::isnan(image.visibility) ? 0.0f : std::clamp(image.visibility, 0.0f, 1.0f);
    line(fmt::format("background-image = \"{}\"", *image.path));
    line(fmt::format("background-image-opacity = {:.2f}", visibility));
    line(fmt::format("background-image-fit = {}", fit_word(image.fit)));
    line(fmt::format("background-image-position = {}", position_word(image.position)));
    // True for Tile alone; this is what separates it from Center, since both have "none" as their
    // fit.
    line(fmt::format("background-image-repeat = {}", image.fit == ImageFit::Tile));
  }
  if (r.cursor_shape) {
    const auto shape = ascii_lower(*r.cursor_shape);
    // Three names for the thin cursor become "bar", and a shape not known here becomes "block".
    // The reader turns "bar" back into "beam", so "ibeam" comes back under a different name.
    const char* style = (shape == "bar" || shape == "beam" || shape == "ibeam") ? "bar"
                        : shape == "underline"                                  ? "underline"
                                                                                : "block";
    line(fmt::format("cursor-style = {}", style));
  }
  if (r.cursor_blink) line(fmt::format("cursor-style-blink = {}", *r.cursor_blink));
  // The request says "hide" while the key says "show", hence the negation; the reader inverts it
  // again.
  if (r.hide_decorations) line(fmt::format("window-decoration = {}", !*r.hide_decorations));
  if (r.padding) {
    line(fmt::format("window-padding-x = {}", (*r.padding)[0]));
    line(fmt::format("window-padding-y = {}", (*r.padding)[1]));
  }
  if (r.colors) {
    const auto& c = *r.colors;
    line("");
    line("background = " + format_hex(c.background));
    line("foreground = " + format_hex(c.foreground));
    if (c.cursor) line("cursor-color = " + format_hex(*c.cursor));
    if (c.cursor_text) line("cursor-text = " + format_hex(*c.cursor_text));
    if (c.selection_background) line("selection-background = " + format_hex(*c.selection_background));
    if (c.selection_foreground) line("selection-foreground = " + format_hex(*c.selection_foreground));
    for (std::size_t n = 0; n < c.ansi.size(); ++n) line(fmt::format("palette = {}={}", n, format_hex(c.ansi[n])));
  }
  return out;
}

// Plans the change and hands it back as a PlannedComponent. The folder and the request are checked
// first, so a bad one yields an error and no partial plan.
Result<PlannedComponent> ghostty_render_managed(const Path& folder, const TerminalApplyRequest& request) {
  if (auto dir = lib::require_absolute_dir(folder); !dir) return std::unexpected(dir.error());
  const auto issues = ghostty_validate_request(request);
  // Issues below error level do not stop the plan here and are not passed on in the result.
  if (dv::has_errors(issues))
    return std::unexpected(lib::AppError::validation_failed(dv::localized(
        "Prüfung für Ghostty fehlgeschlagen: {}", "Ghostty validation failed: {}", dv::errors_debug_list(issues))));
  PlannedComponent out;
  out.files.push_back(new_hook_planned_file(folder / "config", std::string(kHookLine), folder / "zarnwick.conf",
                                            lib::lang_text("Verwaltete Ghostty-Konfiguration einbinden",
                                                           "Include managed Ghostty configuration"),
                                            ghostty_managed_text(request)));
  return out;
}

// Never fails: unknown keys and lines without an equals sign are skipped, and most values that do
// not parse leave the earlier value in place. Fit, repeat and colours are gathered beside the
// result and merged after the loop, because their meaning depends on more than one line.
TerminalApplyRequest ghostty_parse_settings(std::string_view text) {
  TerminalApplyRequest s;
  s.terminal_id = "ghostty";
  // Starts from the default dark set so that a file naming just a background still yields a full
  // set of colours. The flag touched records whether a colour was really read.
  auto colors = adapters::default_dark_terminal_colors();
  bool touched = false;
  std::optional<ImageFit> fit;
  std::optional<bool> repeat;
  // Creates the image model on first use, since opacity or position may come before the path. A
  // model that still has no path at the end is dropped.
  const auto image = [&]() -> design::model::BackgroundImageModel& {
    if (!s.background_image) s.background_image = design::model::BackgroundImageModel{};
    return *s.background_image;
  };
  const auto colour = [&](std::string_view value, auto&& place) {
    if (auto c = parse_hex_rgb(value)) {
      place(*c);
      touched = true;
    }
  };
  for (const auto raw : managed::split_text_lines(text)) {
    const auto line = lib::trim_unicode(raw);
    // Only a # at the start of a line marks a comment; one further along must stay, because colour
    // values such as #1e1e2e begin with it.
    if (line.empty() || line.front() == '#') continue;
    const auto parts = split_at_first_equals(line);
    if (!parts) continue;
    const auto key = lib::trim_unicode(parts->first);
    const auto value = unquote(lib::trim_unicode(parts->second));
    if (key == "font-family") {
      s.font_family = std::string(value);
    } else if (key == "font-size") {
      if (auto v = parse_number(value)) s.font_size = *v;
    } else if (key == "adjust-cell-height") {
      // Takes percentages alone and keeps results from 90 to 160: "20%" gives 120, while "70%"
      // would give 170 and is ignored, as is a plain "20".
      if (value.ends_with('%'))
        if (auto n = parse_signed_whole(value.substr(0, value.size() - 1)); n && *n + 100 >= 90 && *n + 100 <= 160)
          s.line_height_percent = static_cast<std::uint16_t>(*n + 100);
    } else if (key == "adjust-cell-width") {
      // The range check comes before the cast, so the value is known to fit std::int8_t.
      if (auto n = parse_signed_whole(value); n && *n >= -2 && *n <= 6) s.letter_spacing_px = static_cast<std::int8_t>(*n);
    } else if (key == "background-opacity") {
      if (auto v = parse_number(value)) s.background_opacity = *v;
    } else if (key == "background-blur") {
      s.background_blur = is_on(value);
    } else if (key == "background") {
      colour(value, [&](ColorRgb c) { colors.background = c; });
    } else if (key == "foreground") {
      colour(value, [&](ColorRgb c) { colors.foreground = c; });
    } else if (key == "cursor-color") {
      colour(value, [&](ColorRgb c) { colors.cursor = c; });
    } else if (key == "cursor-text") {
      colour(value, [&](ColorRgb c) { colors.cursor_text = c; });
    } else if (key == "selection-background") {
      colour(value, [&](ColorRgb c) { colors.selection_background = c; });
    } else if (key == "selection-foreground") {
      colour(value, [&](ColorRgb c) { colors.selection_foreground = c; });
    } else if (key == "palette") {
      if (auto entry = split_at_first_equals(value)) {
        auto n = parse_u8(entry->first);
        auto c = parse_hex_rgb(entry->second);
        // Checks the range before setting touched; otherwise an entry such as 200=#ffffff would
        // change no colour and yet make the defaults count as the user's.
        if (n && c && *n <= 15) {
          set_ansi(colors, *n, *c);
          touched = true;
        }
      }
    } else if (key == "cursor-style") {
      const auto v = ascii_lower(value);
      s.cursor_shape = v == "underline" ? "underline" : (v == "beam" || v == "bar") ? "beam" : "block";
    } else if (key == "cursor-style-blink") {
      s.cursor_blink = is_on(value);
    } else if (key == "window-decoration") {
      // A word outside both lists leaves the setting as it was, so it stays unset if no earlier
      // line decided it.
      if (value == "none" || value == "false") s.hide_decorations = true;
      else if (value == "true" || value == "auto" || value == "client" || value == "server") s.hide_decorations = false;
    } else if (key == "window-padding-x" || key == "window-padding-y") {
      if (auto n = parse_u16(value)) {
        // Each key sets one side and keeps the other. With "window-padding-x = 8" alone the result
        // is 8 and 0.
        auto padding = s.padding.value_or(design::model::WindowPadding{0, 0});
        padding[key == "window-padding-x" ? 0 : 1] = *n;
        s.padding = padding;
      }
    } else if (key == "background-image") {
      // An empty value or "none" discards the whole model, including an opacity or position read
      // before it. A path is taken when check_background_image_path reports nothing; a rejected
      // one leaves the earlier path standing.
      if (value.empty() || value == "none") s.background_image.reset();
      else if (!check_background_image_path(value)) image().path = std::string(value);
    } else if (key == "background-image-opacity") {
      // NaN is filtered out before the clamp, which would let it through.
      if (auto v = parse_number(value); v && !std::isnan(*v)) image().visibility = std::clamp(*v, 0.0f, 1.0f);
    } else if (key == "background-image-position") {
      if (auto p = parse_image_position(value)) image().position = *p;
    } else if (key == "background-image-fit") {
      if (value == "cover") fit = ImageFit::Cover;
      else if (value == "contain") fit = ImageFit::Contain;
      else if (value == "stretch") fit = ImageFit::Stretch;
      else if (value == "none") fit = ImageFit::Center;
    } else if (key == "background-image-repeat") {
      repeat = is_on(value);
    }
  }
  // Without a colour in the text, colors stays unset, so the built-in defaults are not reported as
  // the user's choice.
  if (touched) s.colors = colors;
  if (s.background_image) {
    // Decided after the loop so that the order of the two keys does not matter. Repeat wins over
    // fit: "none" with repeat on gives Tile, "none" with repeat off gives Center.
    if (repeat.value_or(false)) s.background_image->fit = ImageFit::Tile;
    else if (fit) s.background_image->fit = *fit;
    if (!s.background_image->path) s.background_image.reset();
  }
  return s;
}

// Tells "nothing configured" from failure: with neither file present it returns success holding an
// empty optional, while a file that exists but cannot be read returns an error.
Result<std::optional<TerminalApplyRequest>> ghostty_read_current(const Path& folder) {
  if (auto dir = lib::require_absolute_dir(folder); !dir) return std::unexpected(dir.error());
  std::optional<Path> managed;
  if (metadata_readable(folder / "zarnwick.conf")) managed = folder / "zarnwick.conf";
  else if (metadata_readable(folder / "mirevane.conf")) managed = folder / "mirevane.conf";
  std::optional<Path> main;
  if (metadata_readable(folder / "config")) main = folder / "config";
  if (!main && !managed) return std::optional<TerminalApplyRequest>{};
  auto text = read_main_then_managed(main, managed);
  if (!text) return std::unexpected(text.error());
  return std::optional<TerminalApplyRequest>{ghostty_parse_settings(*text)};
}

// Collects the planned changes without writing any itself. Without a user config folder there is
// nothing to plan, and a main file that cannot be read is left out rather than reported as an
// error.
Result<std::vector<lib::SavedPath>> ghostty_removal_changes(const RemovalContext& ctx) {
  std::vector<lib::SavedPath> out;
  auto config = lib::user_config_dir();
  if (!config) return out;
  const Path folder = *config / "ghostty";
  const Path main = folder / "config";
  std::error_code ec;
  if (std::filesystem::is_regular_file(main, ec)) {
    if (auto text = lib::read_config_text(main)) {
      std::string current = *text;
      bool removed = false;
      // Both hook lines are looked for, as config may hold either one or both. The second pass
      // works on the text left by the first.
      for (std::string_view hook : {kHookLine, kLegacyHookLine}) {
        // Split afresh in each pass, because the lines are views into current and assigning to it
        // makes them invalid.
        const auto lines = managed::split_text_lines(current);
        if (std::any_of(lines.begin(), lines.end(), [&](std::string_view l) { return lib::trim_unicode(l) == hook; })) {
          current = remove_lines_equal_to(current, hook);
          removed = true;
        }
      }
      // A config without a hook line is not listed, so it is not rewritten for nothing. The file's
      // mode goes along with the new text.
      if (removed) out.push_back(saved_regular_file(main, current, file_mode_or_default(main)));
    }
  }
  // Hook lines are planned for removal whether or not this is set, so keeping the managed files on
  // disk does not keep them included.
  if (ctx.remove_managed_files) {
    auto gone = plan_managed_file_removal({folder / "zarnwick.conf", folder / "mirevane.conf"});
    out.insert(out.end(), gone.begin(), gone.end());
  }
  return out;
}

namespace {

// Binds the free functions above to the folder in data_. It has no other state and its overrides
// are const, so calls do not affect one another through the object.
class GhosttyAdapter final : public TerminalAdapter {
 public:
  explicit GhosttyAdapter(FolderAdapterData data) : data_(std::move(data)) {}

  std::string adapter_id() const override { return "ghostty"; }
  std::string adapter_display_name() const override { return "Ghostty"; }
  IntegrationTarget adapter_config_paths() const override {
    return IncludeDirective{data_.folder / "config", std::string(kHookLine), managed_path()};
  }
  Result<std::optional<TerminalApplyRequest>> adapter_read_current() const override {
    return ghostty_read_current(data_.folder);
  }
  Result<std::vector<lib::SavedPath>> adapter_removal_changes(const RemovalContext& ctx) const override {
    return ghostty_removal_changes(ctx);
  }
  // The file name is given twice, once as the name of the preview file and once inside the launch
  // argument. Both must stay the same, or Ghostty would be pointed at a file other than the one
  // named here.
  std::optional<PreviewLaunch> adapter_preview_launch(const Path& temp_folder) const override {
    return PreviewLaunch{"ghostty.conf", {"--config-file=" + (temp_folder / "ghostty.conf").string()}};
  }
  Issues adapter_validate_request(const TerminalApplyRequest& request) const override {
    return ghostty_validate_request(request);
  }
  Result<PlannedComponent> adapter_generate(const TerminalApplyRequest& request) const override {
    return ghostty_render_managed(data_.folder, request);
  }
  Result<void> adapter_write_managed_file(std::string_view content) const override {
    return write_managed_file(managed_path(), content);
  }
  std::vector<Path> adapter_files() const override { return {data_.folder / "config", managed_path()}; }

 private:
  // The name zarnwick.conf is also spelled out in ghostty_render_managed, ghostty_read_current and
  // ghostty_removal_changes; a change here has to be made there too, or writing, reading and
  // removal would use different files.
  Path managed_path() const { return data_.folder / "zarnwick.conf"; }
  FolderAdapterData data_;
};

}  // namespace
}  // namespace zarnwick::adapters::ghostty

namespace zarnwick::adapters {
// The adapter keeps its own copy of data and is handed out as a pointer to const through the
// TerminalAdapter interface, so callers need not know the concrete class.
std::shared_ptr<const TerminalAdapter> make_ghostty_adapter(const FolderAdapterData& data) {
  return std::make_shared<const ghostty::GhosttyAdapter>(data);
}
}  // namespace zarnwick::adapters
