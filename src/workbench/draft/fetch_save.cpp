/*
 * Saves the whole state of the fetch zone into the design draft. Under the draft lock, the
 * arguments are checked first, then the draft is loaded and a picture is taken of what it and the
 * live configuration showed before. The changes follow in a fixed order: automatic logo colour,
 * general settings, logo sources, layout options, and finally the colours and icons of the lines.
 * Markers in the draft's extra map record what the user chose, as opposed to values the page
 * merely sent back, and the lines are coloured from those markers. The draft is stored only after
 * every step has succeeded.
 */
#include "workbench/draft/fetch_save.hpp"

#include <algorithm>
#include <tuple>

#include "adapters/fastfetch/frames_read.hpp"
#include "design/model/record_json.hpp"
#include "design/store/lock.hpp"
#include "design/sysinfo/fetch_catalog.hpp"
#include "design/validation/issue.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/unicode.hpp"
#include "system/text/text.hpp"
#include "workbench/draft/colors.hpp"
#include "workbench/draft/fetch_logo.hpp"
#include "workbench/draft/fetch_settings.hpp"
#include "workbench/live/live_fetch.hpp"
#include "workbench/live/markers.hpp"
#include "workbench/live/summary.hpp"

namespace zarnwick::workbench::draft {
namespace {

namespace dv = design::validation;
namespace markers = workbench::live::markers;
using design::model::ColorRef;
using design::model::ColorRgb;
using design::sysinfo::BarMode;
using design::sysinfo::BarStyle;
using design::sysinfo::ClearedFetchOption;
using design::sysinfo::FetchLogo;
using design::sysinfo::FetchLogoCustom;
using design::sysinfo::GroupBoxStyle;

// The entry limit of 48 applies to group titles and group colours separately, not to their sum. A
// list of exactly the maximum size passes.
constexpr std::size_t kMaxModules = 96;
constexpr std::size_t kMaxGroupEntries = 48;
constexpr std::size_t kMaxLineColors = 64;
constexpr std::uint8_t kMaxAlignGap = 8;
constexpr std::uint8_t kMaxBarWidth = 40;
constexpr std::size_t kMaxBorderChars = 4;
constexpr std::size_t kMaxGroupTitleChars = 32;
constexpr std::size_t kMaxSeparatorChars = 8;

// A colour of a colour list or map: blank passes, anything else must be exact as given.
Checked<void> check_untrimmed_colour(const std::string& text) {
  if (lib::trim_unicode(text).empty()) return {};
  if (auto colour = require_hex_color(text); !colour) return std::unexpected(std::move(colour.error()));
  return {};
}

// The checks made before the draft is read, in the order the user learns of them.
struct Checked_inputs {
  std::string logo_style;
  // Empty both when no gradient was sent and when it was sent blank; either way
  // apply_logo_gradient removes a stored one.
  std::optional<ColorRgb> gradient;
  // Also empty when the mode was sent as an empty text, so apply_layout_options looks at the
  // argument itself to tell a reset from a mode that was not sent.
  std::optional<BarMode> bar_mode;
  std::optional<BarStyle> bar_style;
  std::optional<std::string> logo_type;
  // Holds a style whenever a box name was sent and accepted, which apply_layout_options relies on.
  std::optional<GroupBoxStyle> group_box;
};

// Starts from an empty style, so a part that was not sent stays unset in the result instead of
// taking over the draft's earlier value.
Checked<BarStyle> check_bar_style(const V2BarStyleDto& dto) {
  using lib::lang_text;
  BarStyle out;
  // A missing width passes and stays unset; 1 and 40 are accepted, 0 and 41 are refused.
  if (dto.width && (*dto.width < 1 || *dto.width > kMaxBarWidth))
    return std::unexpected(dv::localized("Balkenlänge muss zwischen 1 und {} liegen.",
                                         "The bar length must be between 1 and {}.", kMaxBarWidth));
  out.width = dto.width;
  auto elapsed = parse_bar_char(dto.elapsed, lang_text("Balkenzeichen (voll)", "Bar character (filled)"));
  if (!elapsed) return std::unexpected(std::move(elapsed.error()));
  auto total = parse_bar_char(dto.total, lang_text("Balkenzeichen (leer)", "Bar character (empty)"));
  if (!total) return std::unexpected(std::move(total.error()));
  out.elapsed = std::move(*elapsed);
  out.total = std::move(*total);
  // The targets are pointers into `out`, so one loop fills both borders while each error names the
  // border it concerns. Borders are not trimmed: spaces count towards the four characters.
  for (auto [text, german, english, target] :
       {std::tuple{&dto.border_left, "Linker Balken-Rahmen", "Left bar border", &out.border_left},
        std::tuple{&dto.border_right, "Rechter Balken-Rahmen", "Right bar border", &out.border_right}}) {
    if (!*text) continue;
    if (!dv::is_plain_text_within(**text, kMaxBorderChars))
      return std::unexpected(dv::localized("{}: höchstens {} sichere Zeichen erlaubt.",
                                           "{}: at most {} safe characters allowed.", lang_text(german, english),
                                           kMaxBorderChars));
    *target = **text;
  }
  // Same scheme as the borders, but a missing or blank colour clears the target through
  // parse_bar_color instead of being skipped.
  for (auto [text, german, english, target] :
       {std::tuple{&dto.color_elapsed, "Balkenfarbe (voll)", "Bar color (filled)", &out.color_elapsed},
        std::tuple{&dto.color_total, "Balkenfarbe (leer)", "Bar color (empty)", &out.color_total},
        std::tuple{&dto.color_border, "Balkenfarbe (Rahmen)", "Bar color (border)", &out.color_border}}) {
    auto colour = parse_bar_color(*text, lang_text(german, english));
    if (!colour) return std::unexpected(std::move(colour.error()));
    *target = std::move(*colour);
  }
  return out;
}

// The first failing check decides the message. It neither reads nor changes the draft, and later
// steps dereference its results without asking again, so a check removed here would also remove
// what they depend on.
Checked<Checked_inputs> check_arguments(const V2SaveFastfetchArgs& a) {
  Checked_inputs in;
  const auto count = [](const auto& list) { return list ? list->size() : 0; };
  if (count(a.sysinfo_modules) > kMaxModules || count(a.group_titles) > kMaxGroupEntries ||
      count(a.group_colors) > kMaxGroupEntries || count(a.logo_line_colors) > kMaxLineColors)
    return std::unexpected(lib::lang_text("Zu viele Einträge in der Systeminfo.", "Too many entries in the system info."));
  // Only the number of entries and the module ids are checked at this point; the colours in the
  // maps are checked further down.
  if (auto ok = check_item_color_map(a.item_key_colors, "item_key_colors"); !ok) return std::unexpected(ok.error());
  if (auto ok = check_item_color_map(a.item_value_colors, "item_value_colors"); !ok) return std::unexpected(ok.error());
  auto style = parse_logo_style(a.logo_style);
  if (!style) return std::unexpected(std::move(style.error()));
  in.logo_style = std::move(*style);
  if (a.align_gap && *a.align_gap > kMaxAlignGap)
    return std::unexpected(dv::localized("Der Abstand für bündige Werte muss zwischen 0 und {} liegen.",
                                         "The spacing for aligned values must be between 0 and {}.", kMaxAlignGap));
  // The parsed value is dropped, but settings_reply dereferences the same parse later and needs
  // this refusal to have come first.
  if (auto level = parse_sysinfo_style(a.sysinfo_style); !level) return std::unexpected(std::move(level.error()));
  if (a.logo_gradient_to) {
    const std::string_view trimmed = lib::trim_unicode(*a.logo_gradient_to);
    if (!trimmed.empty()) {
      auto colour = require_hex_color(trimmed);
      if (!colour) return std::unexpected(std::move(colour.error()));
      in.gradient = *colour;
    }
  }
  // An empty mode is accepted as the request to remove the default bar mode.
  if (a.bar_mode && !a.bar_mode->empty()) {
    const std::string mode = folded_name(*a.bar_mode);
    // The position in this list is cast to BarMode, so the order has to match the enumerators:
    // "bar" is at index 2 and becomes the value 2. Reordering either side alone would store the
    // wrong mode without an error.
    constexpr std::array<std::string_view, 4> modes = {"off", "number", "bar", "bar_and_number"};
    const auto found = std::ranges::find(modes, mode);
    if (found == modes.end())
      return std::unexpected(dv::localized("Unbekannter Balken-Stil „{}“", "Unknown bar style '{}'", mode));
    in.bar_mode = static_cast<BarMode>(found - modes.begin());
  }
  if (a.bar_style) {
    auto bar = check_bar_style(*a.bar_style);
    if (!bar) return std::unexpected(std::move(bar.error()));
    in.bar_style = std::move(*bar);
  }
  auto logo_type = parse_image_logo_type(a.logo_type);
  if (!logo_type) return std::unexpected(std::move(logo_type.error()));
  in.logo_type = std::move(*logo_type);
  auto box = parse_group_box_name(a.group_box);
  if (!box) return std::unexpected(std::move(box.error()));
  in.group_box = *box;
  if (a.group_titles)
    for (const auto& title : *a.group_titles)
      if (!dv::is_plain_text_within(title, kMaxGroupTitleChars))
        return std::unexpected(lib::lang_text(
            "Ungültige Gruppen-Überschrift (keine Steuerzeichen, Anführungszeichen oder geschweiften Klammern).",
            "Invalid group heading (no control characters, quotes or curly braces)."));
  // A group colour may be in fastfetch's own spelling ("blue", "31"): the view reports the
  // frame rows' colours as the file holds them, and the page sends them back.
  if (a.group_colors)
    for (const auto& colour : *a.group_colors)
      if (!dv::is_native_fetch_color(colour))
        if (auto ok = check_untrimmed_colour(colour); !ok) return std::unexpected(ok.error());
  if (a.sysinfo_value_color)
    if (auto ok = check_untrimmed_colour(*a.sysinfo_value_color); !ok) return std::unexpected(ok.error());
  // Blank entries pass because they mean that a line has no colour of its own;
  // write_item_color_marker leaves them out.
  for (const auto* map : {&a.item_key_colors, &a.item_value_colors})
    if (*map)
      for (const auto& [id, colour] : **map)
        if (auto ok = check_untrimmed_colour(colour); !ok) return std::unexpected(ok.error());
  if (a.sysinfo_separator && !dv::is_plain_text_within(*a.sysinfo_separator, kMaxSeparatorChars))
    return std::unexpected(lib::lang_text("Ungültiges Trennzeichen (zu lang oder unsichere Zeichen).",
                                          "Invalid separator (too long or unsafe characters)."));
  // Both bounds are allowed. The width is checked whenever it is sent, even if the logo style is
  // not "image".
  if (a.logo_width && (*a.logo_width < 12 || *a.logo_width > 60))
    return std::unexpected(dv::localized("Ungültige Bildlogo-Breite {} (erlaubt 12–60)",
                                         "Invalid image logo width {} (allowed 12–60)", *a.logo_width));
  return in;
}

// The sizes are compared first because std::equal is given no end for the second text. Only A to Z
// are folded, which is enough for hex digits.
bool ascii_iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The automatic logo colour: a colour the page derived is remembered, and once the page sends
// it back unmarked for a distribution logo it is dropped instead of kept as a choice.
Checked<void> apply_auto_logo_color(DesignModel& draft, V2SaveFastfetchArgs& a, std::string_view style) {
  if (!a.logo_color) return {};
  const std::string key(markers::kLogoColorAuto);
  // A colour marked as derived is remembered but also left in the arguments, so the general
  // settings still receive it.
  if (a.logo_color_auto.value_or(false)) {
    auto colour = require_hex_color(*a.logo_color);
    if (!colour) return std::unexpected(std::move(colour.error()));
    draft.extra[key] = design::model::format_hex(*colour);
    return {};
  }
  const auto remembered = markers::text(draft.extra, markers::kLogoColorAuto);
  // For example, a remembered "#a0b0c0" sent back as "#A0B0C0" without the mark is still the
  // derived colour. With "distro" or "minimal" it is forgotten and blanked; with other styles it
  // stays both remembered and sent.
  if (remembered && ascii_iequal(*remembered, lib::trim_unicode(*a.logo_color))) {
    if (style == "minimal" || style == "distro") {
      draft.extra.erase(key);
      // Changes the arguments themselves, which is why this function has to run before
      // build_fetch_settings reads them.
      a.logo_color = std::string();
    }
    return {};
  }
  // A different colour is a choice of the user's, so the derived one no longer applies.
  draft.extra.erase(key);
  return {};
}

// Step order of the logo sources: distribution logo, cleared rule, lettering or image, line
// colours, gradient.
Checked<void> apply_logo_sources(DesignModel& draft, const V2SaveFastfetchArgs& a, const Checked_inputs& in,
                                 bool had_own_logo, const std::optional<FetchLogo>& previous_logo,
                                 const std::optional<FetchLogo>& shown_logo) {
  // Dereferenced without a test, so the draft must hold a layout by the time this runs.
  auto& layout = *draft.global.fastfetch.layout;
  const bool shown = a.show_logo;
  const bool distro_style = in.logo_style == "distro" || in.logo_style == "minimal";
  if (shown && distro_style) {
    if (auto ok = apply_distro_logo(draft, a.logo_distro, a.logo_small, shown_logo); !ok) return ok;
  } else {
    // With the logo hidden or of another kind, the name goes together with both markers, so no
    // later save can read an old distribution choice from them.
    draft.extra.erase(std::string(markers::kLogoDistro));
    draft.extra.erase(std::string(markers::kLogoDistroAuto));
    draft.global.logo.distro.reset();
  }
  const bool small = a.logo_small.value_or(false);
  // The Logo entry is added in one case only: an own logo gives way to the plain distribution
  // logo, with no name and no small variant. A hidden logo, another style, a given name or the
  // small variant removes it. Without an own logo before, and with neither name nor small variant,
  // the list is not touched.
  if (!shown || !distro_style) {
    update_cleared_option(layout.cleared, ClearedFetchOption::Logo, had_own_logo, true);
  } else if (a.logo_distro && !lib::trim_unicode(*a.logo_distro).empty()) {
    update_cleared_option(layout.cleared, ClearedFetchOption::Logo, had_own_logo, true);
  } else if (had_own_logo && !small) {
    layout.logo = design::sysinfo::FetchLogoKeep{};
    // The padding placed the logo that gives way (an earlier design's centring included).
    layout.logo_padding.reset();
    layout.logo_padding_bottom.reset();
    update_cleared_option(layout.cleared, ClearedFetchOption::Logo, had_own_logo, false);
  } else if (small) {
    update_cleared_option(layout.cleared, ClearedFetchOption::Logo, had_own_logo, true);
  }
  if (shown) {
    if (in.logo_style == "block" || in.logo_style == "emblem" || in.logo_style == "generated") {
      if (auto ok = apply_lettered_logo(draft, in.logo_style, a.logo_letters, a.logo_letter_style); !ok) return ok;
    } else if (in.logo_style == "image") {
      // Takes the draft's own earlier logo, not the live one, so a draft without a layout does not
      // inherit a picture from the live configuration.
      auto image = build_image_logo(previous_logo, a.logo_image_path, a.logo_width, in.logo_type);
      if (!image) return std::unexpected(std::move(image.error()));
      layout.logo = std::move(*image);
    }
  }
  if (a.logo_line_colors) {
    auto colours = parse_line_colors(*a.logo_line_colors);
    if (!colours) return std::unexpected(std::move(colours.error()));
    // Colours belong to lines by position, so the list is used only if its length fits: six
    // colours for a six-line custom logo are stored, five are passed over without an error. The
    // check needs the final logo and therefore follows the steps that may replace it.
    if (auto* custom = std::get_if<FetchLogoCustom>(&layout.logo); custom && custom->lines.size() == colours->size()) {
      custom->line_colors.assign(colours->begin(), colours->end());
      draft.global.logo.line_colors = *colours;
    }
  }
  // Comes last because it reads the line colours and the custom logo settled above.
  apply_logo_gradient(draft, shown, in.logo_style, in.gradient);
  return {};
}

// An option that was not sent keeps its stored value. For some options a marker is set as well,
// recording that the value was sent and is not merely the layout's default.
void apply_layout_options(DesignModel& draft, const V2SaveFastfetchArgs& a, const Checked_inputs& in) {
  auto& layout = *draft.global.fastfetch.layout;
  auto mark = [&](std::string_view key, Json value = true) { draft.extra[std::string(key)] = std::move(value); };
  // Three outcomes: not sent keeps the mode, an empty text removes it, and a name stores the
  // checked mode.
  if (a.bar_mode) layout.default_bar = a.bar_mode->empty() ? std::nullopt : in.bar_mode;
  if (a.tree_prefixes) {
    layout.tree_prefixes = *a.tree_prefixes;
    mark(markers::kTreePrefixesSet);
  }
  if (a.group_box) {
    layout.group_box = *in.group_box;
    mark(markers::kGroupBoxSet);
  }
  if (a.group_titles) layout.group_titles = *a.group_titles;
  // The list is replaced as a whole. Blank entries stay in it as empty texts, so the colours after
  // them keep their positions.
  if (a.group_colors) {
    layout.group_colors.clear();
    for (const auto& colour : *a.group_colors) layout.group_colors.emplace_back(lib::trim_unicode(colour));
  }
  if (a.sysinfo_separator)
    layout.separator = a.sysinfo_separator->empty() ? std::nullopt : std::optional<std::string>(*a.sysinfo_separator);
  if (a.align_values) layout.align_values = *a.align_values;
  if (a.align_gap) layout.align_gap = *a.align_gap;
  // Either of the two options sets the shared marker, even if the other was not sent.
  if (a.align_values || a.align_gap) mark(markers::kAlignValuesSet);
  if (a.show_temps) {
    layout.show_temps = *a.show_temps;
    mark(markers::kShowTempsSet);
  }
  if (a.bar_traffic_light) {
    layout.bar_traffic_light = *a.bar_traffic_light;
    mark(markers::kBarTrafficLightSet);
  }
  // Replaces the whole bar style: sending only a width also unsets stored characters, borders and
  // colours.
  if (a.bar_style) layout.bar_style = *in.bar_style;
  // The marker stores the value and not just its presence, because a stored "off" removes icons
  // from the lines while a missing marker leaves them alone.
  if (a.show_sysinfo_icons) mark(markers::kSysinfoIcons, *a.show_sysinfo_icons);
  if (a.sysinfo_value_color) {
    const std::string_view trimmed = lib::trim_unicode(*a.sysinfo_value_color);
    if (trimmed.empty()) draft.extra.erase(std::string(markers::kSysinfoValueColor));
    else if (auto colour = require_hex_color(trimmed)) mark(markers::kSysinfoValueColor, design::model::format_hex(*colour));
  }
  if (a.item_key_colors) write_item_color_marker(draft, markers::kItemKeyColors, *a.item_key_colors);
  if (a.item_value_colors) write_item_color_marker(draft, markers::kItemValueColors, *a.item_value_colors);
}

// Missing and unreadable text both give no colour, so a marker with an unusable value acts as if
// it were not there.
std::optional<ColorRgb> colour_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  if (auto colour = require_hex_color(*text)) return *colour;
  return std::nullopt;
}

// What the page showed of the lines' colours and icons before this save: the draft's own
// values, else those of the live configuration, as the page reads them.
struct ShownLines {
  std::optional<std::string> key_color, value_color;
  std::map<std::string, std::string> key_colors, value_colors;
  bool icons = false;
  // The draft's lines before the save; a line not found among them is treated as newly added.
  std::vector<design::sysinfo::FetchItem> items;
  std::vector<design::sysinfo::FetchItem> file_items;  // the live file's lines
  std::optional<std::string> file_key_color;           // the key colour the live file shows
  std::optional<std::string> file_value_color;         // and the value colour
  // The choices the draft held: a line that followed one that is taken back loses it.
  std::map<std::string, std::string> chosen_key_colors, chosen_value_colors;
  // Tell whether the general colour markers existed, which the colours shown cannot tell, since
  // those may come from the file.
  bool chosen_key_color = false, chosen_value_color = false;
};

// Must run before any step changes the draft, since later steps compare the arguments with this
// state. The draft's summary is preferred value by value, with the live one filling the gaps.
ShownLines shown_lines(const DesignModel& draft, const std::optional<design::sysinfo::FetchLayout>& live_layout) {
  const auto own = workbench::live::summarize_design(draft);
  workbench::live::DesignSummary live;
  if (live_layout) live = workbench::live::summarize_live_fetch_layout(*live_layout);
  auto either = [](const auto& a, const auto& b) { return a ? a : b; };
  auto map_of = [](const std::optional<workbench::live::TextMap>& a, const std::optional<workbench::live::TextMap>& b) {
    std::map<std::string, std::string> out;
    // A map is taken from one side as a whole: one entry in the draft's map hides the live map
    // completely, while an empty map does not.
    const auto& chosen = a && !a->empty() ? a : b;
    if (chosen)
      for (const auto& [id, text] : *chosen) out[id] = text;
    return out;
  };
  ShownLines out;
  out.key_color = either(own.sysinfo_color, live.sysinfo_color);
  out.value_color = either(own.sysinfo_value_color, live.sysinfo_value_color);
  out.key_colors = map_of(own.item_key_colors, live.item_key_colors);
  out.value_colors = map_of(own.item_value_colors, live.item_value_colors);
  out.icons = either(own.show_sysinfo_icons, live.show_sysinfo_icons).value_or(false);
  if (draft.global.fastfetch.layout) out.items = draft.global.fastfetch.layout->items;
  if (live_layout) out.file_items = live_layout->items;
  // Taken over into a draft, the file's lines show the first line's colour as the key colour.
  out.file_key_color = live.sysinfo_color;
  out.file_value_color = live.sysinfo_value_color;
  if (!out.file_key_color && live_layout) {
    // A temporary design holding only the file's layout is summarized to find that colour, which
    // leaves the real draft untouched.
    DesignModel taken;
    taken.global.fastfetch.layout = live_layout;
    out.file_key_color = workbench::live::summarize_design(taken).sysinfo_color;
  }
  // Read from the markers alone, so these hold choices, not colours that merely come from the
  // file.
  out.chosen_key_colors = read_text_map_marker(draft, markers::kItemKeyColors);
  out.chosen_value_colors = read_text_map_marker(draft, markers::kItemValueColors);
  out.chosen_key_color = markers::text(draft.extra, markers::kSysinfoColor).has_value();
  out.chosen_value_color = markers::text(draft.extra, markers::kSysinfoValueColor).has_value();
  return out;
}

// Compares colours rather than spelling, so case and surrounding spaces make no difference.
// Missing, blank and unreadable text all count as no colour and equal one another.
bool same_colour_text(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  const auto colour = [](const std::optional<std::string>& t) -> std::optional<ColorRgb> {
    if (!t || lib::trim_unicode(*t).empty()) return std::nullopt;
    if (auto c = require_hex_color(lib::trim_unicode(*t))) return *c;
    return std::nullopt;
  };
  return colour(a) == colour(b);
}

// Blank text is excluded explicitly, because same_colour_text would otherwise treat it as equal to
// a file colour it cannot read.
bool sent_as_file_shows(const std::optional<std::string>& sent, const std::optional<std::string>& file) {
  return sent && !lib::trim_unicode(*sent).empty() && file && same_colour_text(sent, file);
}

// The module alone is not enough: two lines of one module with different origins are different
// lines.
bool same_line(const design::sysinfo::FetchItem& a, const design::sysinfo::FetchItem& b) {
  return a.module == b.module && a.origin == b.origin;
}

// A line without an origin has no counterpart in the file. The pointer leads into `shown`, so it
// is valid only as long as that object lives unchanged.
const design::sysinfo::FetchItem* file_line(const ShownLines& shown, const design::sysinfo::FetchItem& item) {
  if (!item.origin) return nullptr;
  const auto it = std::ranges::find_if(shown.file_items, [&](const auto& line) { return same_line(line, item); });
  return it == shown.file_items.end() ? nullptr : &*it;
}

// A colour sent as the user's file shows it, over another the draft holds (as the undo sends
// the design before a colour was chosen or cleared), gives the lines back to the file.
bool key_colour_back_to_file(const V2SaveFastfetchArgs& a, const ShownLines& shown) {
  // With "#102030" in the file and "#405060" shown by the draft, sending "#102030" gives the lines
  // back. If the draft already showed "#102030", nothing is being taken back and the result is
  // false.
  return sent_as_file_shows(a.sysinfo_color, shown.file_key_color) &&
         !same_colour_text(a.sysinfo_color, shown.key_color);
}

// The value colour the page shows falls back to the file's while the draft's lines have none,
// so it is the lines that tell whether the draft holds another.
bool value_colour_back_to_file(const DesignModel& draft, const V2SaveFastfetchArgs& a, const ShownLines& shown) {
  if (!sent_as_file_shows(a.sysinfo_value_color, shown.file_value_color) || !draft.global.fastfetch.layout)
    return false;
  // One line whose value colour differs from its file line is enough. Breaks and native lines are
  // skipped, as they are when colours are applied.
  return std::ranges::any_of(draft.global.fastfetch.layout->items, [&](const design::sysinfo::FetchItem& item) {
    const auto* file = item.module == "break" || item.keep_native ? nullptr : file_line(shown, item);
    return file && file->value_color && item.value_color != file->value_color;
  });
}

std::optional<std::string> entry_of(const std::map<std::string, std::string>& map, const std::string& id) {
  if (auto it = map.find(id); it != map.end()) return it->second;
  return std::nullopt;
}

// Blank entries are dropped before comparing, so a sent map with "cpu" as "#102030" and "memory"
// blank equals a shown map holding only "cpu". Equal sizes together with a match for every sent id
// mean that no shown id was left out.
bool same_colour_map(const std::optional<ColorMap>& sent, const std::map<std::string, std::string>& shown) {
  std::map<std::string, std::string> given;
  if (sent)
    for (const auto& [id, text] : *sent)
      if (!lib::trim_unicode(text).empty()) given[id] = text;
  if (given.size() != shown.size()) return false;
  for (const auto& [id, text] : given)
    if (!same_colour_text(text, entry_of(shown, id))) return false;
  return true;
}

// The page sends every value it shows; one it sends back as it showed it, unless the draft
// already holds it as a choice, is no choice of the user's and leaves no marker: the lines keep
// what the user's file gave them.
void drop_unchosen_line_markers(DesignModel& draft, const design::document::ExtraMap& before,
                                const V2SaveFastfetchArgs& a, const ShownLines& shown) {
  // `before` is the marker map from before the save. A marker that already existed there is an
  // earlier choice and survives being sent unchanged; one that this save has just added is
  // removed.
  auto drop_if = [&](std::string_view key, bool unchanged) {
    if (unchanged && !before.contains(std::string(key))) draft.extra.erase(std::string(key));
  };
  drop_if(markers::kSysinfoColor, a.sysinfo_color && same_colour_text(a.sysinfo_color, shown.key_color));
  // Unlike drop_if, this also removes a marker from an earlier save, because the user is going
  // back to the file's colour.
  if (key_colour_back_to_file(a, shown)) draft.extra.erase(std::string(markers::kSysinfoColor));
  if (value_colour_back_to_file(draft, a, shown)) draft.extra.erase(std::string(markers::kSysinfoValueColor));
  drop_if(markers::kSysinfoValueColor,
          a.sysinfo_value_color && same_colour_text(a.sysinfo_value_color, shown.value_color));
  drop_if(markers::kItemKeyColors, a.item_key_colors && same_colour_map(a.item_key_colors, shown.key_colors));
  drop_if(markers::kItemValueColors, a.item_value_colors && same_colour_map(a.item_value_colors, shown.value_colors));
  drop_if(markers::kSysinfoIcons, a.show_sysinfo_icons && *a.show_sysinfo_icons == shown.icons);
}

// Every line's icon and colours follow the markers, so a choice made in an earlier save
// survives saves that do not send it; where no marker speaks for a line, it keeps its own.
void apply_line_colors_and_icons(DesignModel& draft, const V2SaveFastfetchArgs& a, const ShownLines& shown) {
  // The markers are read after drop_unchosen_line_markers has run; read earlier, values the page
  // only echoed would be applied to the lines as choices.
  const auto key_colors = read_text_map_marker(draft, markers::kItemKeyColors);
  const auto value_colors = read_text_map_marker(draft, markers::kItemValueColors);
  const auto icons = read_text_map_marker(draft, markers::kItemIcons);
  const auto default_key = colour_of(markers::text(draft.extra, markers::kSysinfoColor));
  const auto default_value = colour_of(markers::text(draft.extra, markers::kSysinfoValueColor));
  const std::optional<bool> icons_on = markers::boolean(draft.extra, markers::kSysinfoIcons);
  // A key or value colour the page showed and now clears leaves every line without a choice of
  // its own; one it never showed takes nothing from the lines the user's file coloured.
  const auto cleared = [](const std::optional<std::string>& sent, const std::optional<std::string>& was) {
    return sent && lib::trim_unicode(*sent).empty() && was;
  };
  // Going back to the file's key colour is treated as clearing: the line first loses the chosen
  // colour and then receives the file's below.
  const bool key_cleared = cleared(a.sysinfo_color, shown.key_color) || key_colour_back_to_file(a, shown);
  // Has to be worked out before the loop, since it compares the very value colours the loop
  // changes.
  const bool value_back = value_colour_back_to_file(draft, a, shown);
  const bool value_cleared = cleared(a.sysinfo_value_color, shown.value_color) || value_back;
  // Order of precedence: the line's own colour, then the general one. If neither exists, the
  // colour is removed only when the line had followed a choice; otherwise it stays. With "cpu"
  // mapped to "#102030" and a general "#405060", "cpu" gets the first and "memory" the second.
  const auto follow = [](std::optional<ColorRef>& colour, const std::map<std::string, std::string>& map,
                         const std::optional<ColorRgb>& fallback, const std::map<std::string, std::string>& chosen,
                         bool chosen_default, const std::string& id) {
    if (auto it = map.find(id); it != map.end())
      if (auto own = colour_of(it->second)) return void(colour = ColorRef(*own));
    if (fallback) colour = ColorRef(*fallback);
    else if (chosen.contains(id) || chosen_default) colour.reset();
  };
  for (auto& item : draft.global.fastfetch.layout->items) {
    // Breaks and lines kept in native form keep whatever they hold.
    if (item.module == "break" || item.keep_native) continue;
    const bool known = std::ranges::any_of(shown.items, [&](const auto& old) { return same_line(old, item); });
    // Without a marker, only lines new to the draft get an icon, and only if icons were shown
    // before; existing lines are left as they are. A module not in the catalogue keeps its current
    // icon.
    if (icons_on == true || (!icons_on && !known && shown.icons)) {
      if (const auto* entry = design::sysinfo::fetch_catalog_find_module(item.module)) item.icon = entry->icon;
    } else if (icons_on == false) {
      item.icon.reset();
    }
    // An icon chosen for a single module comes last and so overrides the general switch, even when
    // that is off.
    if (auto it = icons.find(item.module); it != icons.end()) item.icon = it->second;
    follow(item.key_color, key_colors, default_key, shown.chosen_key_colors, shown.chosen_key_color || key_cleared,
           item.module);
    follow(item.value_color, value_colors, default_value, shown.chosen_value_colors,
           shown.chosen_value_color || value_cleared, item.module);
    // A key colour taken back returns a line without a colour of its own to the one the user's
    // file gives it (a colour name included), as it was before the colour was chosen; a value
    // colour only when sent back as the file shows it (cleared, it makes way for the text colour).
    // So does a line's own colour taken back (as an undo takes back one set to the colour the
    // line already showed).
    const bool own_key_back = shown.chosen_key_colors.contains(item.module) && !key_colors.contains(item.module);
    // True when the marker held a colour for this module before the save and no longer does.
    const bool own_value_back =
        shown.chosen_value_colors.contains(item.module) && !value_colors.contains(item.module);
    // The file is searched only if one of the four reasons applies. A colour that is still set
    // after the markers were followed is not replaced, so an existing choice wins over the file.
    if (const auto* file = key_cleared || value_back || own_key_back || own_value_back ? file_line(shown, item) : nullptr) {
      if ((key_cleared || own_key_back) && !item.key_color) item.key_color = file->key_color;
      if ((value_back || own_value_back) && !item.value_color) item.value_color = file->value_color;
    }
  }
}

// Combines two sources: visibility, logo style and system-info style repeat the request, while
// texts, colours, modules and the start setting are read from the saved draft.
FetchSettingsReply settings_reply(const DesignModel& saved, const V2SaveFastfetchArgs& a, const Checked_inputs& in) {
  const auto summary = workbench::live::summarize_design(saved);
  FetchSettingsReply r;
  r.show_logo = a.show_logo;
  r.logo_style = in.logo_style;
  r.logo_text = summary.logo_text;
  r.logo_color = summary.logo_color;
  r.show_sysinfo = a.show_sysinfo;
  // Dereferenced without a test because check_arguments has already refused an unknown style.
  r.sysinfo_style = *parse_sysinfo_style(a.sysinfo_style);
  if (const auto& layout = saved.global.fastfetch.layout) r.sysinfo_modules = workbench::live::visible_fetch_module_ids(layout->items);
  r.sysinfo_color = summary.sysinfo_color;
  r.run_at_start = saved.global.fastfetch.run_at_start;
  return r;
}

}  // namespace

// Two forms are accepted: ids the catalogue recognizes by a disk prefix, in whatever form it
// allows, and plain ids of 1 to 32 lower-case letters, digits or underscores, such as "cpu_2". An
// empty id fails unless the catalogue accepts it.
bool is_valid_item_key(std::string_view key) {
  if (design::sysinfo::fetch_catalog_match_disk_prefix(key)) return true;
  if (key.empty() || key.size() > 32) return false;
  return std::ranges::all_of(key, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// Checks the ids but not the colours. `name` appears in the message so that the user can tell the
// key map from the value map.
Checked<void> check_item_color_map(const std::optional<ColorMap>& map, std::string_view name) {
  if (!map) return {};
  if (map->size() > kMaxItemMapEntries)
    return std::unexpected(dv::localized("{}: zu viele Einträge (höchstens {})", "{}: too many entries (at most {})",
                                         name, kMaxItemMapEntries));
  for (const auto& [key, value] : *map)
    if (!is_valid_item_key(key))
      return std::unexpected(dv::localized("{}: ungültige Modul-Kennung „{}“", "{}: invalid module id '{}'", name, key));
  return {};
}

// Missing and blank both mean that no character is set, so a space cannot be chosen as a bar
// character. Two characters are refused rather than cut to one.
Checked<std::optional<std::string>> parse_bar_char(const std::optional<std::string>& text, std::string_view label) {
  if (!text) return std::optional<std::string>();
  const std::string_view trimmed = lib::trim_unicode(*text);
  if (trimmed.empty()) return std::optional<std::string>();
  if (dv::char_count(trimmed) != 1 || !dv::is_plain_text_within(trimmed, 1))
    return std::unexpected(dv::localized("{}: muss genau ein sichtbares Zeichen sein.",
                                         "{}: must be exactly one visible character.", label));
  return std::optional<std::string>(trimmed);
}

// The label is put in front of the error because three bar colours are checked in a row and the
// bare message would not say which one failed.
Checked<std::optional<std::string>> parse_bar_color(const std::optional<std::string>& text, std::string_view label) {
  if (!text) return std::optional<std::string>();
  const std::string_view trimmed = lib::trim_unicode(*text);
  if (trimmed.empty()) return std::optional<std::string>();
  // fastfetch's own colour names and codes ("default", "blue", "38;5;208") pass as written; a
  // "#" colour must be a whole one.
  if (trimmed[0] != '#' && dv::is_native_fetch_color(trimmed)) return std::optional<std::string>(trimmed);
  auto colour = require_hex_color(trimmed);
  if (!colour) return std::unexpected(fmt::format("{}: {}", label, colour.error()));
  // Hex colours are stored in one uniform spelling, while native names stay as they were written.
  return std::optional<std::string>(design::model::format_hex(*colour));
}

// An empty result means the protocol was not sent, and build_image_logo then keeps the earlier
// protocol or uses "auto". An empty text is not the same: it matches no known name and is refused.
Checked<std::optional<std::string>> parse_image_logo_type(const std::optional<std::string>& text) {
  if (!text) return std::optional<std::string>();
  const std::string name = folded_name(*text);
  for (std::string_view known : {"auto", "kitty", "sixel", "chafa"})
    if (name == known) return std::optional<std::string>(name);
  return std::unexpected(
      dv::localized("Unbekanntes Bildlogo-Protokoll „{}“", "Unknown image logo protocol '{}'", name));
}

// Two sets of names are tried in turn, first those of the frame styles and then those used in
// stored documents; if both know a name, the first decides.
Checked<std::optional<GroupBoxStyle>> parse_group_box_name(const std::optional<std::string>& text) {
  if (!text) return std::optional<GroupBoxStyle>();
  const std::string name = folded_name(*text);
  if (auto style = adapters::fastfetch::parse_frame_style_name(name)) return std::optional<GroupBoxStyle>(*style);
  if (auto stored = design::sysinfo::read_group_box_style(Json(name))) return std::optional<GroupBoxStyle>(*stored);
  return std::unexpected(dv::localized("Unbekannter Kasten-Stil „{}“", "Unknown box style '{}'", name));
}

// Replaces the marker as a whole, so an id not in `colors` loses its earlier colour.
void write_item_color_marker(DesignModel& draft, std::string_view key, const ColorMap& colors) {
  Json object = Json::object();
  for (const auto& [id, text] : colors) {
    const std::string_view trimmed = lib::trim_unicode(text);
    if (trimmed.empty()) continue;
    if (auto colour = require_hex_color(trimmed)) object[id] = design::model::format_hex(*colour);
  }
  // An empty map removes the marker instead of storing an empty object, because
  // drop_unchosen_line_markers treats the mere presence of the key as an earlier choice.
  if (object.empty()) draft.extra.erase(std::string(key));
  else draft.extra[std::string(key)] = std::move(object);
}

namespace {

// A padding kept for one drawing (the user's own logo taken over) says nothing of another: a
// logo the save draws anew is centred by the apply again.
void align_a_new_logo_anew(design::logo::LogoModel& logo, const design::logo::LogoModel& before) {
  // The tuple holds references to the members that make up the drawing. Colours and gradient are
  // left out on purpose of the comparison: recolouring a logo does not move it, so its padding
  // stays.
  const auto drawing = [](const design::logo::LogoModel& l) {
    return std::tie(l.mode, l.custom_art, l.text, l.style, l.size, l.distro);
  };
  if (!logo.manual_align || drawing(logo) == drawing(before)) return;
  logo.manual_align = false;
  logo.padding.reset();
}

}  // namespace

// Takes the arguments by value because the automatic logo colour step may blank one of them. Every
// error before save_draft returns without storing the changed copy.
std::expected<FetchSettingsReply, std::string> save_draft_fastfetch(V2SaveFastfetchArgs args) {
  // Taken before the draft is read and held until after it is written, so another holder of this
  // lock cannot change the draft in between.
  design::store::DraftLockGuard guard = design::store::acquire_draft_lock();
  auto in = check_arguments(args);
  if (!in) return std::unexpected(std::move(in.error()));

  auto draft = load_draft_or_default();
  if (!draft) return std::unexpected(std::move(draft.error()));
  // A draft without its own layout (a new design) starts from the user's file, not from what an
  // earlier design wrote there; what it sends is taken as chosen against that file.
  const std::optional<design::sysinfo::FetchLayout> live_layout = draft->global.fastfetch.layout
                                                                      ? workbench::live::read_live_fetch_layout()
                                                                      : workbench::live::read_user_fetch_layout();
  // This and the following snapshots describe the state before the save; moved below the first
  // change, they would compare the new state with itself.
  const bool had_own_logo = draft_has_own_logo(*draft, live_layout);
  std::optional<FetchLogo> previous_logo;
  if (draft->global.fastfetch.layout) previous_logo = draft->global.fastfetch.layout->logo;
  const std::optional<FetchLogo> shown_logo =
      previous_logo ? previous_logo : live_layout ? std::optional<FetchLogo>(live_layout->logo) : std::nullopt;
  const ShownLines shown = shown_lines(*draft, live_layout);
  // A full copy, since the steps below add and erase markers in the original.
  const auto before_markers = draft->extra;

  const design::logo::LogoModel logo_before = draft->global.logo;
  // Comes before build_fetch_settings, which must already see a logo colour blanked here.
  if (auto ok = apply_auto_logo_color(*draft, args, in->logo_style); !ok) return std::unexpected(ok.error());
  if (auto ok = build_fetch_settings(*draft, args, live_layout); !ok) return std::unexpected(ok.error());
  if (auto ok = apply_logo_sources(*draft, args, *in, had_own_logo, previous_logo, shown_logo); !ok)
    return std::unexpected(ok.error());
  // Needs the final text, style and distribution name, so it follows the logo sources.
  align_a_new_logo_anew(draft->global.logo, logo_before);
  apply_layout_options(*draft, args, *in);
  // Has to stand between the step that writes the markers and the one that colours the lines from
  // them.
  drop_unchosen_line_markers(*draft, before_markers, args, shown);
  apply_line_colors_and_icons(*draft, args, shown);
  if (args.run_at_start) {
    draft->global.fastfetch.run_at_start = *args.run_at_start;
    draft->extra[std::string(markers::kRunAtStartSet)] = true;
  }
  // The first write of the save.
  if (auto saved = design::store::save_draft(*draft); !saved)
    return std::unexpected(lib::describe_app_error(saved.error()));
  FetchSettingsReply reply = settings_reply(*draft, args, *in);
  design::store::release_draft_lock(std::move(guard));
  return reply;
}

}  // namespace zarnwick::workbench::draft
