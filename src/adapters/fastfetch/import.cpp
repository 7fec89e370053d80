/*
 * Reads a fastfetch configuration into a FetchLayout, with a report of what the layout could not
 * hold. import_fetch_config reads the logo, the display settings and the modules array in turn and
 * then runs passes over the collected items, whose order matters: tree marks, key padding, default
 * keys, native items, frames, flags and labels. A custom logo or an entry is taken over as
 * editable only when the generator's own builders give the same text or value back. An entry that
 * fails stays native: its item keeps just its type, origin and fingerprint.
 */
#include "adapters/fastfetch/import.hpp"

#include <algorithm>
#include <array>
#include <variant>

#include <fmt/format.h>

#include "adapters/fastfetch/frames_read.hpp"
#include "adapters/fastfetch/generate.hpp"
#include "adapters/fastfetch/generate_config.hpp"
#include "adapters/fastfetch/generate_modules.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "adapters/fastfetch/runner.hpp"
#include "adapters/fastfetch/zarnwick_lines.hpp"
#include "design/sysinfo/fetch_catalog.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/unicode.hpp"
#include "system/text/text.hpp"

namespace zarnwick::adapters::fastfetch {

using design::model::ColorRef;
using design::sysinfo::BarMode;
using design::sysinfo::FetchItem;
using design::sysinfo::FetchLayout;
using design::sysinfo::LogoPadding;
using design::validation::is_plain_text_within;
using platform::json::Json;
using system::text::ascii_lower;

namespace {

constexpr std::string_view kMarkMiddle = "\u251c";  // ├
constexpr std::string_view kMarkLast = "\u2514";    // └

std::optional<std::string_view> leading_tree_mark(std::string_view text) {
  // The result points to the constant and not into text, so it stays valid when the caller edits
  // the label it was read from.
  for (std::string_view mark : {kMarkMiddle, kMarkLast})
    if (text.starts_with(mark)) return mark;
  return std::nullopt;
}

// 2 (the bar in several colours with its numbers) has no mode of its own: it stays as written.
std::optional<BarMode> percent_mode(std::uint64_t type) {
  switch (type) {
    case 0:
      return BarMode::Off;
    case 1:
      return BarMode::Number;
    case 6:
      return BarMode::Bar;
    case 3:
      return BarMode::BarAndNumber;
    default:
      return std::nullopt;
  }
}

template <std::size_t N>
std::optional<std::string> one_of(const std::optional<std::string>& text, const std::array<std::string_view, N>& words) {
  if (!text || std::find(words.begin(), words.end(), *text) == words.end()) return std::nullopt;
  return text;
}

// Both bounds are included. A number outside them is dropped and not moved to the nearest bound:
// with 12 to 60, 61 gives nothing.
std::optional<std::uint64_t> u64_within(const jsonc::Node* value, std::uint64_t low, std::uint64_t high) {
  auto v = jsonc_as_u64(value);
  if (!v || *v < low || *v > high) return std::nullopt;
  return v;
}

std::uint8_t clamped_u8(std::optional<std::uint64_t> v) {
  // An absent number becomes 0 and 300 becomes 255; callers that must tell absent from 0 test for
  // it first.
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(v.value_or(0), 255));
}

// ---- the temporary label form ---------------------------------------------------------------
// While the items are read, a key with a tree mark keeps the mark in front of its label,
// separated by a NUL, until the tree detection has seen the whole group.

std::string marked_label(std::string_view mark, std::string_view label) {
  std::string out(mark);
  // Added as a character, since the literal "\0" would append an empty text. With "├" and "CPU"
  // the label has 3 + 1 + 3 bytes.
  out += '\0';
  out += label;
  return out;
}

// The mark of a label in the temporary form; only our own separator counts, so a NUL the
// user's key holds stays where it is (and makes the item native later).
std::optional<std::string_view> temporary_mark(const std::optional<std::string>& label) {
  if (!label) return std::nullopt;
  auto mark = leading_tree_mark(*label);
  // The size is compared first, so the index that follows is within the label. "├" alone or "├CPU"
  // without the separator has no temporary mark.
  if (!mark || label->size() <= mark->size() || (*label)[mark->size()] != '\0') return std::nullopt;
  return mark;
}

// The icon of a key: the leading run of characters that are neither ASCII, letters, digits,
// white space nor tree marks.
std::string_view leading_icon(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    // A byte sequence that does not decode ends the icon. pos moves on only after a character is
    // accepted, so the view ends right before the first one refused.
    auto cp = lib::decode_utf8_at(text, next);
    if (!cp || *cp < 0x80 || *cp == U'\u251c' || *cp == U'\u2514' || lib::is_unicode_alphanumeric(*cp) ||
        lib::is_unicode_white_space(*cp))
      break;
    pos = next;
  }
  return text.substr(0, pos);
}

bool has_white_space(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t before = pos;
    auto cp = lib::decode_utf8_at(text, pos);
    if (!cp) {
      // A byte that does not decode is stepped over alone, counted from its start, so the loop
      // moves on whatever the decoder did to pos.
      pos = before + 1;
      continue;
    }
    if (lib::is_unicode_white_space(*cp)) return true;
  }
  return false;
}

// ---- logo ----------------------------------------------------------------------------------

bool image_source_fits(const std::optional<std::string>& source) {
  // The slash tells a path from a bare logo name: import_logo_section reads type auto without one
  // as a built-in logo.
  return source && source->find('/') != std::string::npos && design::validation::is_safe_path_text(*source);
}

// Every line read for its "$N" marker and doubled dollars; nothing when a "$" says something
// the builder never writes.
std::optional<std::vector<LogoLine>> read_marked_lines(const std::vector<std::string>& lines) {
  std::vector<LogoLine> out;
  for (const std::string& line : lines) {
    LogoLine piece;
    // "$2a$$b" gives marker 2 and the text "a$b". A marker counts only at the start of the line,
    // so a "$2" further on gives nothing for the whole logo, as does a single "$" at the end.
    std::string_view rest = line;
    if (rest.size() >= 2 && rest[0] == '$' && rest[1] >= '1' && rest[1] <= '9') {
      piece.marker = static_cast<std::uint8_t>(rest[1] - '0');
      rest.remove_prefix(2);
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] != '$') {
        piece.text += rest[i];
        continue;
      }
      if (i + 1 < rest.size() && rest[i + 1] == '$') {
        piece.text += '$';
        ++i;
        continue;
      }
      return std::nullopt;
    }
    out.push_back(std::move(piece));
  }
  return out;
}

std::vector<std::string> split_logo_lines(std::string_view source) {
  // There is one line more than line feeds: "a" with a line feed behind it gives "a" and an empty
  // line, and an empty source gives one empty line. Callers can rely on at least one line.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = source.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.emplace_back(source.substr(start));
      return lines;
    }
    lines.emplace_back(source.substr(start, lf - start));
    start = lf + 1;
  }
}

}  // namespace

// ---- reading coloured logos back -----------------------------------------------------------

std::optional<std::pair<std::string, std::string>> logo_color_entry(const jsonc::Node* color_object, unsigned n) {
  const jsonc::Node* object = jsonc_as_object(color_object);
  if (!object) return std::nullopt;
  const std::string key = std::to_string(n);
  auto text = jsonc_as_string(object->get(key));
  if (!text) return std::nullopt;
  return std::pair{key, std::move(*text)};
}

std::optional<ColorRef> find_color_entry(const LogoColorMap& colors, unsigned n) {
  const std::string key = std::to_string(n);
  // The first entry with the number decides; a text that parse_fetch_color_text refuses gives
  // nothing, as a missing number does.
  for (const auto& [k, text] : colors)
    if (k == key) return parse_fetch_color_text(text);
  return std::nullopt;
}

std::optional<std::vector<ColorRef>> marker_colors(std::span<const LogoLine> lines, const LogoColorMap& colors) {
  std::vector<ColorRef> out;
  for (const LogoLine& line : lines) {
    // One line without a marker or without a readable colour spoils the whole result, so a caller
    // gets either one colour for each line or nothing.
    if (!line.marker) return std::nullopt;
    auto color = find_color_entry(colors, *line.marker);
    if (!color) return std::nullopt;
    out.push_back(std::move(*color));
  }
  return out;
}

void add_logo_remark(FetchImportReport& report, std::string detail) {
  report.unmapped.push_back({"logo", std::move(detail)});
}

// ---- logo section --------------------------------------------------------------------------

void import_logo_name(std::string_view name, FetchLayout& layout, FetchImportReport& report) {
  if (equals_ignoring_ascii_case(name, "none")) {
    layout.logo = design::sysinfo::FetchLogoNone{};
  } else if (design::validation::is_builtin_logo_name(name)) {
    layout.logo = design::sysinfo::FetchLogoBuiltin{std::string(name)};
  } else {
    add_logo_remark(report, std::string(name));
  }
}

void import_custom_logo(const jsonc::Node& logo, bool raw, FetchLayout& layout, FetchImportReport& report) {
  const auto source = jsonc_as_string(logo.get("source"));
  if (!source) {
    add_logo_remark(report, "logo without source");
    return;
  }
  LogoColorMap entries;
  // Read in rising order, with missing numbers left out, so front and back of entries are the
  // lowest and the highest number present.
  for (unsigned n = 1; n <= 9; ++n)
    if (auto entry = logo_color_entry(logo.get("color"), n)) entries.push_back(std::move(*entry));

  // Filled apart from the layout and moved in by the last statement: a return on the way leaves
  // layout.logo as it was.
  design::sysinfo::FetchLogoCustom candidate;
  if (raw) {
    candidate.lines = split_logo_lines(*source);
  } else {
    auto pieces = read_marked_lines(split_logo_lines(*source));
    if (!pieces) {
      add_logo_remark(report, "logo with its own color codes");
      return;
    }
    for (const LogoLine& p : *pieces) candidate.lines.push_back(p.text);
    const bool any_marker = std::any_of(pieces->begin(), pieces->end(), [](const LogoLine& p) { return p.marker; });
    // split_logo_lines gives at least one line, so this is not true merely because the list is
    // empty. A line without a marker differs from 1.
    const bool all_first =
        std::all_of(pieces->begin(), pieces->end(), [](const LogoLine& p) { return p.marker == 1; });
    if (all_first) {
      candidate.color = find_color_entry(entries, 1);
      if (!candidate.color) {
        add_logo_remark(report, "logo color");
        return;
      }
    } else if (any_marker) {
      bool gradient = false;
      if (!entries.empty()) {
        // A gradient is not marked as such in the file, so it is guessed from its two ends: the
        // colours are built again from the lowest and the highest entry, and the guess stands only
        // when source and colours come out the same.
        auto first = parse_fetch_color_text(entries.front().second);
        auto last = parse_fetch_color_text(entries.back().second);
        if (first && last) {
          auto built = build_logo_color_text(candidate.lines, first, last, {});
          if (built && built->source == *source && built->colors == entries) {
            candidate.color = first;
            candidate.gradient_to = last;
            gradient = true;
          }
        }
      }
      if (!gradient) {
        // No gradient, so each line keeps the colour its marker names; a mix of marked and
        // unmarked lines ends here with a remark.
        auto colors = marker_colors(*pieces, entries);
        if (!colors) {
          add_logo_remark(report, "logo colors");
          return;
        }
        candidate.line_colors = std::move(*colors);
      }
    }
  }
  if (auto problem = design::validation::check_custom_logo_lines(candidate.lines)) {
    add_logo_remark(report, "logo text: " + *problem);
    return;
  }
  auto built = build_logo_color_text(candidate.lines, candidate.color, candidate.gradient_to, candidate.line_colors);
  if (!built) {
    add_logo_remark(report, "logo colors");
    return;
  }
  // The last test for raw and marked logos alike: one that the builder would write differently is
  // refused, since writing it back would change the file.
  if (built->source != *source || built->colors != entries) {
    add_logo_remark(report, "logo colors the builder would change");
    return;
  }
  layout.logo = std::move(candidate);
}

void import_logo_extras(const jsonc::Node& logo, FetchLayout& layout) {
  using namespace design::sysinfo;
  // Call this only after layout.logo is set, because the kind of logo decides about the colour.
  // Custom and image logos get no common colour here.
  if (std::holds_alternative<FetchLogoKeep>(layout.logo) || std::holds_alternative<FetchLogoBuiltin>(layout.logo) ||
      std::holds_alternative<FetchLogoSpin>(layout.logo)) {
    const jsonc::Node* color = jsonc_as_object(logo.get("color"));
    std::optional<std::string> common;
    bool uniform = color != nullptr;
    // One colour for the whole logo is taken over only when all of "1" to "9" hold the same text;
    // the first gap or difference ends the loop with uniform false.
    for (unsigned n = 1; uniform && n <= 9; ++n) {
      auto text = jsonc_as_string(color->get(std::to_string(n)));
      uniform = text && (!common || *common == *text);
      if (uniform) common = std::move(text);
    }
    if (uniform && common) layout.logo_color = parse_fetch_color_text(*common);
  }
  if (auto position = jsonc_as_string(logo.get("position"))) {
    const auto& names = design::model::EnumNames<LogoSide>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
      if (equals_ignoring_ascii_case(*position, names[i])) layout.logo_position = static_cast<LogoSide>(i);
  }
  if (const jsonc::Node* keep = logo.get("preserveAspectRatio"); keep && keep->bool_value() == true)
    layout.logo_preserve_aspect_ratio = true;
  if (const jsonc::Node* padding = jsonc_as_object(logo.get("padding"))) {
    // One of the three sides is enough to set the padding, and the others become 0: a "left" of 4
    // alone gives 4, 0, 0.
    if (padding->get("left") || padding->get("right") || padding->get("top"))
      layout.logo_padding = LogoPadding{clamped_u8(jsonc_as_u64(padding->get("left"))),
                                        clamped_u8(jsonc_as_u64(padding->get("right"))),
                                        clamped_u8(jsonc_as_u64(padding->get("top")))};
    if (auto bottom = u64_within(padding->get("bottom"), 1, 16)) layout.logo_padding_bottom = static_cast<std::uint8_t>(*bottom);
  }
}

void import_logo_section(const jsonc::Node& logo, FetchLayout& layout, FetchImportReport& report) {
  using namespace design::sysinfo;
  if (auto name = logo.string_value()) {
    import_logo_name(*name, layout, report);
    return;
  }
  if (!logo.is_object()) {
    add_logo_remark(report, "logo is neither a string nor an object");
    return;
  }
  const auto type = jsonc_as_string(logo.get("type"));
  const std::string lower = type ? ascii_lower(*type) : std::string();
  const auto source = jsonc_as_string(logo.get("source"));

  // Type auto falls through to the built-in names when the image does not fit, for example because
  // its source is no path. The other three types then end in the remark at the bottom.
  if (type && (lower == "kitty" || lower == "sixel" || lower == "chafa" || lower == "auto")) {
    const jsonc::Node* width = logo.get("width");
    const auto width_value = u64_within(width, 12, 60);
    // A missing width is fine, while one outside 12 to 60 refuses the image instead of being
    // clamped.
    if (image_source_fits(source) && (!width || width_value)) {
      FetchLogoImage image{*source, std::nullopt, lower};
      if (width_value) image.width = static_cast<std::uint8_t>(*width_value);
      layout.logo = std::move(image);
      import_logo_extras(logo, layout);
      return;
    }
  }
  if (!type || lower == "auto" || lower == "builtin") {
    if (source) import_logo_name(*source, layout, report);
    import_logo_extras(logo, layout);
    return;
  }
  // The generator writes a hidden logo that carries other settings with this type.
  if (lower == "none") {
    layout.logo = FetchLogoNone{};
    import_logo_extras(logo, layout);
    return;
  }
  if (lower == "data" || lower == "data-raw") {
    import_custom_logo(logo, lower == "data-raw", layout, report);
    import_logo_extras(logo, layout);
    return;
  }
  if (lower == "spin") {
    layout.logo_spin = true;
    // Unset unless the file gives a number, so that a missing setting is not stored as 0, which
    // clamped_u8 alone would make of it.
    std::optional<std::uint8_t> speed;
    std::optional<std::int16_t> tilt, angle;
    if (const jsonc::Node* spin = jsonc_as_object(logo.get("spin"))) {
      if (const jsonc::Node* per = jsonc_as_object(spin->get("speed")))
        if (auto v = jsonc_as_u64(per->get("perFrame"))) speed = clamped_u8(v);
      tilt = jsonc_get_i16(*spin, "tilt");
      angle = jsonc_get_i16(*spin, "angle");
    }
    layout.logo_spin_speed = speed;
    layout.logo_spin_tilt = tilt;
    // Three cases: no source is the spinning logo itself, a built-in name becomes that logo with
    // the spin settings beside it, and with another source the layout is told to keep the logo.
    if (!source) layout.logo = FetchLogoSpin{speed, tilt, angle};
    else if (design::validation::is_builtin_logo_name(*source)) import_logo_name(*source, layout, report);
    else layout.logo = FetchLogoKeep{};
    import_logo_extras(logo, layout);
    return;
  }
  // type holds a value here, since the branch for built-in logos has returned for a missing one.
  add_logo_remark(report, "logo type " + *type);
}

// ---- display section -----------------------------------------------------------------------

void import_display_section(const jsonc::Node& display, FetchLayout& layout) {
  if (auto separator = jsonc_as_string(display.get("separator")); separator && is_plain_text_within(*separator, 8))
    layout.separator = std::move(separator);

  if (const jsonc::Node* percent = jsonc_as_object(display.get("percent"))) {
    if (auto type = jsonc_as_u64(percent->get("type"))) layout.default_bar = percent_mode(*type);
    layout.bar_traffic_light = is_traffic_light(*percent);
  }

  if (const jsonc::Node* bar = jsonc_as_object(display.get("bar"))) {
    // Each member is judged alone: one that does not fit stays unset and the others are kept. The
    // style is set even when the object holds nothing usable.
    design::sysinfo::BarStyle style;
    if (const jsonc::Node* chars = jsonc_as_object(bar->get("char"))) {
      style.elapsed = jsonc_get_single_char(*chars, "elapsed");
      style.total = jsonc_get_single_char(*chars, "total");
    }
    if (auto width = u64_within(bar->get("width"), 1, 40)) style.width = static_cast<std::uint8_t>(*width);
    auto text_if = [](const jsonc::Node& object, std::string_view key, auto&& fits) -> std::optional<std::string> {
      auto text = jsonc_as_string(object.get(key));
      if (!text || !fits(*text)) return std::nullopt;
      return text;
    };
    if (const jsonc::Node* border = jsonc_as_object(bar->get("border"))) {
      auto plain4 = [](const std::string& t) { return is_plain_text_within(t, 4); };
      style.border_left = text_if(*border, "left", plain4);
      style.border_right = text_if(*border, "right", plain4);
    }
    if (const jsonc::Node* color = jsonc_as_object(bar->get("color"))) {
      auto native = [](const std::string& t) { return design::validation::is_native_fetch_color(t); };
      style.color_elapsed = text_if(*color, "elapsed", native);
      style.color_total = text_if(*color, "total", native);
      style.color_border = text_if(*color, "border", native);
    }
    layout.bar_style = std::move(style);
  }

  if (const jsonc::Node* key = jsonc_as_object(display.get("key"))) {
    static constexpr std::array<std::string_view, 21> kLanguages = {
        "en", "ar", "cs", "de", "es", "fi", "fr", "gl", "he", "id", "it",
        "ja", "ko", "pl", "pt", "ru", "tr", "uk", "vi", "zh_CN", "zh_TW"};
    layout.key_language = one_of(jsonc_as_string(key->get("language")), kLanguages);
  }
  static constexpr std::array<std::string_view, 3> kWhen = {"never", "always", "default"};
  if (const jsonc::Node* size = jsonc_as_object(display.get("size"))) {
    static constexpr std::array<std::string_view, 3> kPrefixes = {"SI", "JEDEC", "IEC"};
    layout.size_binary_prefix = one_of(jsonc_as_string(size->get("binaryPrefix")), kPrefixes);
    if (auto digits = u64_within(size->get("ndigits"), 0, 3)) layout.size_ndigits = static_cast<std::uint8_t>(*digits);
    layout.space_before_unit = one_of(jsonc_as_string(size->get("spaceBeforeUnit")), kWhen);
  }
  if (const jsonc::Node* fraction = jsonc_as_object(display.get("fraction")))
    layout.trailing_zeros = one_of(jsonc_as_string(fraction->get("trailingZeros")), kWhen);
}

// ---- one modules entry ---------------------------------------------------------------------

FetchItem import_module_item(std::string_view name, std::size_t index, FetchImportReport& report) {
  const std::string lower = ascii_lower(name);
  FetchItem item = design::sysinfo::new_fetch_item(lower);
  item.origin = static_cast<std::uint32_t>(index);
  // Returned before the catalogue is asked, so a break gets no finding and is not native.
  if (lower == "break") return item;
  // The design's names for a disk or gpu entry of a certain shape are no types of fastfetch's.
  const bool pseudo = module_kind_of(lower) == ModuleKind::gpudriver || module_kind_of(lower) == ModuleKind::osage;
  if (is_command_or_network_module(lower)) {
    report.unmapped.push_back({"forbidden_module", lower});
  } else if (design::sysinfo::fetch_catalog_find_module(lower) && !pseudo) {
    return item;
  } else {
    report.unmapped.push_back({"unknown_module", lower});
  }
  item.keep_native = true;
  // A name that is no valid id gives way to one made from the position, such as "entry3"; the
  // finding keeps the name in lower case.
  if (!design::sysinfo::is_valid_fetch_module_id(lower)) item.module = fmt::format("entry{}", index);
  return item;
}

bool import_module_keytext(const jsonc::Node& module, FetchItem& item) {
  // A missing member is left unset; a member the item cannot hold ends the reading with false.
  // Fields filled by then stay behind until settle_native_items clears them, after
  // import_object_entry has made the item native.
  if (const jsonc::Node* key = module.get("key")) {
    auto text = key->string_value();
    if (!text) return false;
    const std::string_view k = *text;
    const auto mark = leading_tree_mark(k);
    const std::string_view rest = mark ? k.substr(mark->size()) : k;
    const std::string_view icon = leading_icon(rest);
    std::string_view label = rest;
    if (!icon.empty()) {
      label.remove_prefix(icon.size());
      // A mark after the icon is the label's own (a user's key that began with one).
      if (label.starts_with(' ')) label.remove_prefix(1);
    }
    const std::optional<std::string_view> icon_or_none =
        icon.empty() ? std::nullopt : std::optional<std::string_view>(icon);
    // The split is kept only when the generator's builder joins it to the same key. A key it would
    // spell differently becomes a label as a whole, without an icon, or makes the entry native
    // when it does not pass the text check.
    if (build_key_text(mark, icon_or_none, label) == k) {
      item.icon = icon_or_none ? std::optional<std::string>(std::string(icon)) : std::nullopt;
      // Trailing spaces stay part of the label unless they turn out to be the alignment's.
      item.label = mark ? marked_label(*mark, label) : std::string(label);
    } else if (is_plain_text_within(k, 32)) {
      item.label = std::string(k);
      item.icon.reset();
    } else {
      return false;
    }
  }
  for (auto [name, target] : {std::pair{"keyColor", &item.key_color}, std::pair{"outputColor", &item.value_color}}) {
    const jsonc::Node* value = module.get(name);
    if (!value) continue;
    auto text = value->string_value();
    auto color = text ? parse_fetch_color_text(*text) : std::nullopt;
    if (!color) return false;
    *target = std::move(color);
  }
  if (const jsonc::Node* percent = module.get("percent")) {
    // A percent object with a member besides type has more than item.bar can hold.
    if (!percent->is_object() || percent->keys() != std::vector<std::string>{"type"}) return false;
    auto type = jsonc_as_u64(percent->get("type"));
    auto mode = type ? percent_mode(*type) : std::nullopt;
    if (!mode) return false;
    item.bar = mode;
  }
  return true;
}

// ---- the whole configuration ---------------------------------------------------------------

namespace {

// Keys outside these lists go into report.other_keys; $schema is listed just to keep it out of
// there, as its value is not read here.
constexpr std::array<std::string_view, 4> kModelledRootKeys = {"logo", "modules", "display", "$schema"};
constexpr std::array<std::string_view, 6> kModelledDisplayKeys = {"bar",      "key",      "size",
                                                                  "percent",  "fraction", "separator"};

bool is_break_item(const FetchItem& item) { return item.module == "break"; }

// An object entry of the modules array: an item, or the detail of an invalid entry.
std::variant<FetchItem, std::string> import_object_entry(const jsonc::Node& modules, std::size_t j,
                                                         FetchImportReport& report) {
  const jsonc::Node& entry = *modules.element(j);
  const auto type = jsonc_as_string(entry.get("type"));
  if (!type) return fmt::format("entry {} has no string `type`", j);
  const auto kind = entry_module_kind(entry);
  FetchItem item;
  if (kind == ModuleKind::disk_folder) {
    // These items bypass import_module_item, so their origin has to be set here; a folder "/"
    // gives the module "disk:/".
    item = design::sysinfo::new_fetch_item("disk:" + *entry_disk_folder(entry));
    item.origin = static_cast<std::uint32_t>(j);
  } else if (kind == ModuleKind::gpudriver || kind == ModuleKind::osage) {
    item = design::sysinfo::new_fetch_item(kind == ModuleKind::gpudriver ? "gpudriver" : "osage");
    item.origin = static_cast<std::uint32_t>(j);
  } else {
    item = import_module_item(*type, j, report);
  }
  // Stands before the checks, so other members do not make a break native.
  if (is_break_item(item)) return item;

  const std::string& m = item.module;
  // A missing member fits any module. One that is there must be a boolean on a module that has the
  // option: a "temp" on "memory" makes that entry native.
  auto flag_fits = [&](std::string_view member, bool module_fits) {
    const jsonc::Node* value = entry.get(member);
    return !value || (value->bool_value().has_value() && module_fits);
  };
  // import_module_keytext stands last because it writes into the item; the tests before it only
  // read.
  const bool fits = flag_fits("temp", m == "cpu" || m == "gpu") && flag_fits("health", m == "physicaldisk") &&
                    flag_fits("showEmptySlots", m == "physicalmemory") && show_all_ips_fits(entry, m) &&
                    !item.keep_native && !has_foreign_keys(entry, kind_extra_keys(kind)) &&
                    import_module_keytext(entry, item);
  if (!fits) {
    item.keep_native = true;
    item.fingerprint = fetch_fingerprint(modules, j);
  }
  return item;
}

// The modules array into items (at most 48) and findings; false when it was not well formed or
// over the limits.
bool import_modules_array(const jsonc::Node& root, std::vector<FetchItem>& items, FetchImportReport& report) {
  const jsonc::Node* modules = root.get("modules");
  // A configuration without modules counts as fully read, and modules_present tells this case from
  // an empty array.
  if (!modules) return true;
  if (!modules->is_array()) {
    report.unmapped.push_back({"invalid_entry", "`modules` is not an array"});
    return false;
  }
  report.modules_present = true;
  bool fully = true;
  std::size_t counted = 0;
  const std::size_t walked = std::min(modules->size(), kImportEntryLimit);
  const std::vector<bool> ours = our_group_rows(*modules);
  for (std::size_t j = 0; j < walked; ++j) {
    const jsonc::Node& entry = *modules->element(j);
    std::variant<FetchItem, std::string> got;
    if (auto name = entry.string_value()) {
      FetchItem item = import_module_item(*name, j, report);
      if (item.keep_native) item.fingerprint = fetch_fingerprint(*modules, j);
      got = std::move(item);
    } else if (!entry.is_object()) {
      got = fmt::format("entry {} is neither a string nor an object", j);
    } else {
      const GeneratedRowKind row = ours[j] ? classify_generated_entry(entry, j > 0 ? modules->element(j - 1) : nullptr)
                                        : GeneratedRowKind::not_generated;
      // Skipped before the count, so frame and title lines do not use up the item limit.
      if (row == GeneratedRowKind::frame_line || row == GeneratedRowKind::title_line) continue;
      // The connector replaced a break when the box was drawn, so a break must come back, or the
      // two groups would run together.
      if (row == GeneratedRowKind::connector_line) got = import_module_item("break", j, report);
      else got = import_object_entry(*modules, j, report);
    }
    // Entries beyond the limit are still counted, which is what the test after the loop needs to
    // report them.
    if (++counted > kImportItemLimit) continue;
    if (auto* item = std::get_if<FetchItem>(&got)) {
      items.push_back(std::move(*item));
    } else {
      report.unmapped.push_back({"invalid_entry", std::get<std::string>(got)});
      fully = false;
    }
  }
  if (counted > kImportItemLimit || modules->size() > kImportEntryLimit) {
    report.unmapped.push_back({"too_many_entries", std::to_string(std::max(counted, modules->size()))});
    fully = false;
  }
  return fully;
}

// Tree marks: taken over as the layout's tree only when every group reads exactly as the
// generator draws one; otherwise each mark stays part of its label.
void resolve_tree_marks(FetchLayout& layout) {
  auto& items = layout.items;
  // A layout whose groups have one unmarked item each breaks no rule, yet has no tree; seen keeps
  // the option off there.
  bool seen = false, acceptable = true;
  for (std::size_t begin = 0; begin < items.size();) {
    if (is_break_item(items[begin])) {
      ++begin;
      continue;
    }
    std::size_t end = begin;
    while (end < items.size() && !is_break_item(items[end])) ++end;
    // Breaks are not part of n. A group of four is drawn with no mark, "├", "├" and "└", and a
    // group of one with none.
    const std::size_t n = end - begin;
    for (std::size_t k = 0; k < n; ++k) {
      const FetchItem& item = items[begin + k];
      // A native item keeps its place in the count, so its neighbours are still judged by their
      // true position.
      if (item.keep_native) continue;
      const bool plain = k == 0 || n < 2;
      if (!item.label) {
        // A module that never has a key (title, separator) says nothing about the tree.
        const auto* entry = design::sysinfo::fetch_catalog_find_module(item.module);
        if (!plain && !(entry && !entry->has_key)) acceptable = false;
        continue;
      }
      const auto mark = temporary_mark(item.label);
      if (mark) seen = true;
      const std::optional<std::string_view> expected =
          plain ? std::nullopt : std::optional<std::string_view>(k + 1 == n ? kMarkLast : kMarkMiddle);
      if (mark != expected) acceptable = false;
    }
    begin = end;
  }
  layout.tree_prefixes = seen && acceptable;
  for (FetchItem& item : items) {
    const auto mark = temporary_mark(item.label);
    if (!mark) continue;
    // For a tree the 3 bytes of the mark and the separator go, since the option stands for the
    // mark now. Otherwise just the separator goes, so the label reads as the key was written:
    // "├CPU". No label keeps the temporary form after this loop.
    if (layout.tree_prefixes) item.label->erase(0, mark->size() + 1);
    else item.label->erase(mark->size(), 1);
  }
}

// Labels that only spell the default key of a disk-like module.
void drop_default_disk_keys(std::vector<FetchItem>& items) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kAligned = {{
      {" {name<14}", " ({name})"}, {" {mountpoint<14}", " ({mountpoint})"}, {" {mount-from<14}", " ({mount-from})"}}};
  for (FetchItem& item : items) {
    if (!item.label) continue;
    // The work is done on a trimmed copy; the label stays untouched unless it is found to be the
    // default.
    std::string t(lib::trim_unicode_end(*item.label));
    for (const auto& [ending, plain] : kAligned)
      if (t.ends_with(ending)) {
        // "Disk {name<14}" becomes "Disk ({name})", the form the default is compared in.
        t.resize(t.size() - ending.size());
        t += plain;
        break;
      }
    if (auto placeholder = module_key_placeholder(item.module)) {
      const auto* entry = design::sysinfo::fetch_catalog_find_module(item.module);
      if (entry && t == entry->label + " (" + std::string(*placeholder) + ")") item.label.reset();
    } else if (auto default_key = disk_mount_default_key(item.module)) {
      if (t == *default_key) item.label.reset();
    }
  }
}

// A native item carries nothing of its own but where it came from. It is found again by its
// type and fingerprint, so the design's name of a disk folder ("disk:/"), which is no module id
// the apply lets through, gives way to the type.
void clear_own_settings(FetchItem& item) {
  if (!design::sysinfo::is_valid_fetch_module_id(item.module)) {
    item.module = module_type_of(item.module);
    if (!design::sysinfo::is_valid_fetch_module_id(item.module))
      item.module = fmt::format("entry{}", item.origin.value_or(0));
  }
  item.label.reset();
  item.icon.reset();
  item.key_color.reset();
  item.value_color.reset();
  item.bar.reset();
}

void make_native(FetchItem& item, const jsonc::Node& modules) {
  item.keep_native = true;
  if (item.origin) item.fingerprint = fetch_fingerprint(modules, *item.origin);
  clear_own_settings(item);
}

// Items whose key texts the design could not hold stay native.
void settle_native_items(std::vector<FetchItem>& items, const jsonc::Node& root) {
  const jsonc::Node* modules = root.get("modules");
  for (FetchItem& item : items) {
    const bool bad_label = item.label && !is_plain_text_within(*item.label, 32);
    const bool bad_icon = item.icon && (!is_plain_text_within(*item.icon, 8) || has_white_space(*item.icon));
    // A key accepted because it could be rebuilt exactly has not been measured yet, so label and
    // icon are checked here; white space inside an icon is refused as well.
    if ((bad_label || bad_icon) && !item.keep_native && modules) make_native(item, *modules);
    // Also empties items that were native before this pass, among them those import_module_keytext
    // left half filled.
    if (item.keep_native) clear_own_settings(item);
  }
}

void import_framed_layout(std::string_view text, FetchLayout& layout) {
  // Read from the text itself, because the frame and title lines were left out of the items.
  take_framed_layout(read_framed_layout(text, !layout.items.empty()), layout);
}

void detect_key_alignment(const jsonc::Node& root, FetchLayout& layout) {
  const jsonc::Node* modules = root.get("modules");
  if (!modules || !modules->is_array()) return;
  // The user's own entries that stay as written (a title with a format of its own) are not
  // padded by the alignment, and say nothing about it.
  std::vector<bool> native(modules->size(), false);
  for (const FetchItem& item : layout.items)
    if (item.keep_native && item.origin && *item.origin < native.size()) native[*item.origin] = true;
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < modules->size(); ++i) {
    const jsonc::Node* entry = modules->element(i);
    if (!entry->is_object() || native[i]) continue;
    if (auto key = module_key_text(*entry)) keys.push_back(std::move(*key));
  }
  if (keys.size() < 2) return;
  if (std::none_of(keys.begin(), keys.end(), [](const std::string& k) { return k.ends_with(' '); })) return;
  const std::size_t w = key_text_display_width(keys.front());
  // All keys must be equally wide with their padding; the first one that differs rules the
  // alignment out.
  if (!std::all_of(keys.begin(), keys.end(), [&](const std::string& k) { return key_text_display_width(k) == w; }))
    return;
  const std::size_t m = max_key_text_width(keys, 0);
  // m > w comes first, as w - m is unsigned. With w = 7 and m = 6 the gap is 1; a gap of more than
  // 8 is not taken for alignment.
  if (m > w || w - m > 8) return;
  // Spaces that pad keys of one width alike align nothing: they are the keys' own, and a longer
  // label later would pad every other key to it.
  const bool one_width = std::all_of(keys.begin(), keys.end(), [&](const std::string& k) {
    return key_text_display_width(lib::trim_unicode_end(k)) == m;
  });
  if (one_width) return;
  layout.align_values = true;
  layout.align_gap = static_cast<std::uint8_t>(w - m);
  // These spaces are the padding, which align_values and align_gap now stand for.
  for (FetchItem& item : layout.items)
    if (item.label) item.label = std::string(lib::trim_unicode_end(*item.label));
}

// Labels that say what the generator would write anyway.
void drop_catalogue_labels(FetchLayout& layout) {
  for (FetchItem& item : layout.items) {
    if (item.keep_native || !item.label) continue;
    // In these cases a key is written even without a label. Elsewhere the label is the only sign
    // that the user's entry has a key, so it stays although it equals the catalogue's.
    const bool keyed_anyway =
        layout.align_values || layout.tree_prefixes || item.icon || is_always_keyed_module(item.module);
    if (!keyed_anyway || module_key_placeholder(item.module)) continue;
    const auto* entry = design::sysinfo::fetch_catalog_find_module(item.module);
    if (entry && *item.label == entry->label) item.label.reset();
  }
}

void read_option_flags(const jsonc::Node& root, FetchLayout& layout) {
  // Each is one value for the whole layout. It can depend on which items are native, so
  // keep_entries_the_writer_would_change asks again after it has changed some.
  layout.show_temps = first_entry_with_flag(root, layout.items, "temp");
  layout.disk_health = first_entry_with_flag(root, layout.items, "health");
  layout.show_empty_ram_slots = first_entry_with_flag(root, layout.items, "showEmptySlots");
  layout.show_all_ips = first_entry_with_flag(root, layout.items, "showAllIps");
}

// Whether the writer, given the item's row, leaves its entry as it stands.
bool entry_written_back_unchanged(const jsonc::Node& modules, std::size_t origin, const FetchItem& item,
                                  const ModuleRow& row) {
  // The writer works on a parsed copy of this one element, so the user's document stays as it is.
  // In the copy the element has index 0, whatever its origin.
  auto copy = jsonc::parse("[" + modules.element_text(origin) + "]");
  if (!copy || !copy->root() || !copy->root()->is_array() || copy->root()->size() != 1) return false;
  write_entry_settings(*copy->root(), 0, item, row);
  // Compared as values, so comments and spacing play no part.
  return copy->root()->element(0)->to_json() == modules.element(origin)->to_json();
}

// The title's value colour is written as the display's title colour too.
bool title_color_already_there(const jsonc::Node& root, const FetchItem& item) {
  // Other modules and a title without a colour pass. A coloured title stays editable only when
  // display.color.title already holds exactly the text that fetch_color_text gives.
  if (item.module != "title" || !item.value_color) return true;
  auto text = fetch_color_text(*item.value_color);
  const jsonc::Node* display = jsonc_as_object(root.get("display"));
  const jsonc::Node* color = display ? jsonc_as_object(display->get("color")) : nullptr;
  return text && color && jsonc_as_string(color->get("title")) == *text;
}

// An entry stays editable only where the writer gives it back exactly as the user wrote it; the
// rest stay the user's own. Each entry kept so can change the key column and the option flags
// the others are written with, so this runs until nothing changes.
void keep_entries_the_writer_would_change(const jsonc::Node& root, FetchLayout& layout) {
  const jsonc::Node* modules = root.get("modules");
  if (!modules || !modules->is_array()) return;
  auto& items = layout.items;
  // This ends: each further round needs an item newly made native, and native items are skipped,
  // so there are at most as many repeats as items.
  for (bool again = true; again;) {
    again = false;
    const auto positions = group_positions(items);
    const std::size_t width =
        layout.align_values ? aligned_key_width(layout, items, positions, [&](std::size_t i) -> const jsonc::Node* {
          return items[i].origin && *items[i].origin < modules->size() ? modules->element(*items[i].origin) : nullptr;
        })
                            : 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      FetchItem& item = items[i];
      if (item.keep_native || is_break_item(item) || !item.origin || *item.origin >= modules->size()) continue;
      // A row that cannot be built counts as a change, so the item becomes native.
      auto row = build_module_row(item, layout, positions[i], layout.align_values, width);
      if (row && entry_written_back_unchanged(*modules, *item.origin, item, *row) &&
          title_color_already_there(root, item))
        continue;
      make_native(item, *modules);
      again = true;
    }
    if (again) read_option_flags(root, layout);
  }
}

}  // namespace

lib::Result<FetchImportResult> import_fetch_config(std::string_view text) {
  // Only a refusal by parse_fetch_config_root is an error. Whatever else does not fit goes into
  // the report or stays native, and the import carries on.
  auto doc = parse_fetch_config_root(text);
  if (!doc) return std::unexpected(doc.error());
  const jsonc::Node& root = *doc->root();
  FetchImportResult out;
  FetchLayout& layout = out.layout;
  FetchImportReport& report = out.report;

  for (const std::string& key : jsonc_object_keys(root))
    if (std::find(kModelledRootKeys.begin(), kModelledRootKeys.end(), key) == kModelledRootKeys.end())
      report.other_keys.push_back(key);
  if (const jsonc::Node* logo = root.get("logo")) import_logo_section(*logo, layout, report);
  if (const jsonc::Node* display = jsonc_as_object(root.get("display"))) {
    for (const std::string& key : jsonc_object_keys(*display))
      if (std::find(kModelledDisplayKeys.begin(), kModelledDisplayKeys.end(), key) == kModelledDisplayKeys.end())
        report.other_keys.push_back("display." + key);
    import_display_section(*display, layout);
  }

  bool fully = import_modules_array(root, layout.items, report);

  // Marks come first, because the later passes compare and measure labels without the separator.
  // The alignment comes before settle_native_items, so that padding does not count towards the
  // label limit, and so does drop_default_disk_keys, so that a default key is not measured at all.
  resolve_tree_marks(layout);
  detect_key_alignment(root, layout);
  drop_default_disk_keys(layout.items);
  settle_native_items(layout.items, root);
  import_framed_layout(text, layout);
  read_option_flags(root, layout);
  // Needs align_values and tree_prefixes, so it follows the passes that set them.
  drop_catalogue_labels(layout);
  keep_entries_the_writer_would_change(root, layout);

  for (const FetchItem& item : layout.items) {
    if (is_break_item(item)) continue;
    (item.keep_native ? report.kept_native : report.imported_modules).push_back(item.module);
  }
  // An entry kept native does not count against full mapping unless its module was unknown or
  // forbidden; logo findings do not count either.
  if (std::any_of(report.unmapped.begin(), report.unmapped.end(), [](const UnmappedFetchEntry& e) {
        return e.kind == "unknown_module" || e.kind == "forbidden_module";
      }))
    fully = false;
  report.modules_fully_mapped = fully;
  // Preserve is the choice whenever the array was malformed or over the limits, or an entry was
  // invalid, unknown or forbidden.
  layout.modules_policy = fully ? design::sysinfo::MergePolicy::Replace : design::sysinfo::MergePolicy::Preserve;
  return out;
}

Json to_json(const UnmappedFetchEntry& entry) {
  Json out = Json::object();
  out["kind"] = entry.kind;
  out["detail"] = entry.detail;
  return out;
}

Json to_json(const FetchImportReport& report) {
  // Findings keep the order in which they were added: the logo's before those of the modules.
  Json unmapped = Json::array();
  for (const auto& entry : report.unmapped) unmapped.push_back(to_json(entry));
  Json out = Json::object();
  out["modules_present"] = report.modules_present;
  out["modules_fully_mapped"] = report.modules_fully_mapped;
  out["imported_modules"] = report.imported_modules;
  out["kept_native"] = report.kept_native;
  out["unmapped"] = std::move(unmapped);
  out["other_keys"] = report.other_keys;
  return out;
}

}  // namespace zarnwick::adapters::fastfetch
