/*
 * Flattens a design, or a fastfetch layout taken from a live configuration, into one DesignSummary
 * whose unset fields mean that nothing was chosen or found. summarize_design starts from an empty
 * record and lets four helpers fill the window, prompt, logo and system-information fields from
 * the model and its marker keys. summarize_live_fetch_layout fills logo and system-information
 * fields from the layout alone, sharing the label, icon, bar and extras helpers with the first
 * path. Inside the logo step order counts, because the distribution name depends on the style
 * found before it. to_json then turns a finished record into an object.
 */
#include "workbench/live/summary.hpp"

#include <algorithm>
#include <variant>

#include "design/model/record_json.hpp"
#include "design/sysinfo/fetch_catalog.hpp"
#include "lib/unicode.hpp"
#include "logo_gen/text_logo.hpp"
#include "system/text/text.hpp"
#include "workbench/live/markers.hpp"
#include "workbench/live/prompt_blocks.hpp"
#include "workbench/live/view_values.hpp"

namespace zarnwick::workbench::live {
namespace {

namespace json = platform::json;
using design::logo::LogoMode;
using design::logo::LogoSize;
using design::logo::LogoStyle;
using design::model::ColorRef;
using design::model::ColorRgb;
using design::model::enum_name;
using design::model::PaletteRole;
using design::sysinfo::FetchLogoBuiltin;
using design::sysinfo::FetchLogoCustom;
using design::sysinfo::FetchLogoImage;
using design::sysinfo::FetchLogoKeep;
using design::sysinfo::FetchLogoNone;
using design::sysinfo::FetchLogoSpin;
using design::sysinfo::GroupBoxStyle;
using json::Json;

// Only a reference that holds a ColorRgb gives text. An unset colour and any other kind of
// reference both give nothing, so callers treat the two alike.
std::optional<std::string> rgb_hex(const std::optional<ColorRef>& color) {
  if (!color) return std::nullopt;
  if (const auto* rgb = std::get_if<ColorRgb>(&*color)) return design::model::format_hex(*rgb);
  return std::nullopt;
}

// Puts the line break between lines and not after the last: "a", "", "b" become "a\n\nb", and an
// empty list becomes an empty string.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

// Only the name is lowered, so the suffix has to be passed in lower case to match at all.
bool ends_with_lower(std::string_view name, std::string_view suffix) {
  return system::text::ascii_lower(name).ends_with(suffix);
}

// Without its marker only the value that differs from the tool's default counts.
std::optional<bool> tri_state(bool marked, std::optional<bool> stored, bool non_default) {
  // The marker says the user chose the value, so it is passed on even when it equals the default.
  if (marked) return stored;
  // An empty optional never equals a bool, so an unset value ends up as nothing. With add_newline,
  // where non_default is false, a stored false is kept and a stored true dropped; with transient,
  // where it is true, the reverse holds.
  if (stored == non_default) return stored;
  return std::nullopt;
}

// A text marker whose trimmed text is not empty, as stored.
std::optional<std::string> non_blank_marker(const design::document::ExtraMap& extra, std::string_view key) {
  auto text = markers::text(extra, key);
  if (!text || lib::trim_unicode(*text).empty()) return std::nullopt;
  return text;
}

// A missing key, a value that does not read as a string map and an empty map all come out as
// nothing, so a caller that gets a map can count on at least one entry.
std::optional<TextMap> string_map_marker(const design::document::ExtraMap& extra, std::string_view key) {
  const Json* value = markers::find(extra, key);
  if (value == nullptr) return std::nullopt;
  auto map = markers::read_string_map_value(*value);
  if (!map || map->empty()) return std::nullopt;
  return std::move(*map);
}

// The result is set on every path, even when no item matches. collect_item_labels and
// collect_item_icons rely on this and dereference it without a test.
std::optional<TextMap> collect_item_texts(const std::vector<FetchItem>& items,
                                          std::optional<std::string> FetchItem::*member) {
  // Inserting in item order with replacement gives the map of the pairs sorted stably by module.
  TextMap out;
  // An item without the text is skipped and does not erase an earlier one: cpu "A" followed by cpu
  // without a label keeps "A", while a later cpu "B" replaces it. Disabled items take part, since
  // enabled is not looked at here.
  for (const FetchItem& item : items) {
    if (item.module == "break" || item.keep_native || !(item.*member)) continue;
    out[item.module] = *(item.*member);
  }
  return out;
}

void summarize_window(const design::document::DesignModel& d, DesignSummary& s) {
  const auto& g = d.global;
  s.bg = design::document::palette_role_hex(d, PaletteRole::Background);
  s.fg = design::document::palette_role_hex(d, PaletteRole::Foreground);
  s.accent = design::document::palette_role_hex(d, PaletteRole::Accent);
  // An empty list leaves the field unset, so JSON shows null and not an empty array.
  if (auto ansi = draft_ansi_hex_list(g.palette.roles); !ansi.empty()) s.ansi = std::move(ansi);
  s.font_family = g.font.family;
  s.font_size = g.font.size;
  s.line_height_percent = g.font.line_height_percent;
  s.letter_spacing_px = g.font.letter_spacing_px;
  if (g.cursor.shape) s.cursor_style = std::string(enum_name(*g.cursor.shape));
  s.cursor_blink = g.cursor.blink;
  s.cursor_trail = g.cursor.trail_enabled;
  if (g.cursor.color_override) s.cursor_color = design::model::format_hex(*g.cursor.color_override);
  // Kept apart from cursor_color, which is set only by an explicit override, so a reader can tell
  // a chosen cursor colour from the one the palette supplies.
  s.palette_cursor = design::document::palette_role_hex(d, PaletteRole::Cursor);
  s.opacity = g.transparency.opacity;
  s.blur = g.transparency.blur;
  s.hide_decorations = g.hide_decorations;
}

void summarize_prompt(const design::document::DesignModel& d, DesignSummary& s) {
  const auto& prompt = d.global.prompt;
  // One marker covers both options. They are read before the layout test below, so they are
  // reported even for a design that has no prompt layout.
  const bool options_set = markers::flag(d.extra, markers::kPromptOptionsSet);
  s.add_newline = tri_state(options_set, prompt.add_newline, false);
  s.transient = tri_state(options_set, prompt.transient, true);
  if (!prompt.layout) return;
  const StarshipLayout& layout = *prompt.layout;
  s.segments = prompt_blocks_from_modules(layout.lines).block_ids;
  if (auto colors = prompt_segment_colors(layout); !colors.empty()) s.seg_colors = std::move(colors);
  // None is also what a layout holds when no separator was picked, so it is reported only when the
  // marker shows it was a choice. Any other separator speaks for itself.
  if (layout.separator != design::model::PromptSeparator::None ||
      markers::flag(d.extra, markers::kSeparatorSet))
    s.separator = std::string(enum_name(layout.separator));
  s.short_dir = layout.short_dir;
  // With a layout present this is set in any case, an absent right prompt becoming an empty
  // string; the field stays unset only when there is no layout.
  s.right_prompt = layout.right_prompt.value_or(std::string());
  s.prompt_details = prompt_details_view(d);
}

void summarize_logo(const design::document::DesignModel& d, DesignSummary& s) {
  const auto& logo = d.global.logo;
  const auto& fetch = d.global.fastfetch.layout;
  // Points into the design, so nothing is copied, and is null without a fastfetch layout. As the
  // layout holds one alternative at a time, at most one of the three pointers below is not null.
  const design::sysinfo::FetchLogo* fetch_logo = fetch ? &fetch->logo : nullptr;
  const auto* custom = fetch_logo ? std::get_if<FetchLogoCustom>(fetch_logo) : nullptr;
  const auto* builtin = fetch_logo ? std::get_if<FetchLogoBuiltin>(fetch_logo) : nullptr;
  const auto* image = fetch_logo ? std::get_if<FetchLogoImage>(fetch_logo) : nullptr;
  const bool generated = logo.mode == LogoMode::Generated;

  // Any mode but Off means a logo is shown. With Off, only an explicit FetchLogoNone says it is
  // hidden; otherwise the field stays unset, because the design does not decide it.
  if (logo.mode != LogoMode::Off)
    s.show_logo = true;
  else if (fetch_logo && std::holds_alternative<FetchLogoNone>(*fetch_logo))
    s.show_logo = false;

  s.logo_style = markers::text(d.extra, markers::kLogoStyle);
  // The marker wins; the mode supplies a style only when no marker text exists. This has to be
  // settled before the distribution name is worked out further down, which tests logo_style.
  if (!s.logo_style && generated) s.logo_style = "generated";

  // The first matching source decides alone. A generated logo without text leaves the field unset
  // and does not fall through to the custom art stored beside it.
  if (generated)
    s.logo_text = logo.text;
  else if (custom)
    s.logo_text = join_lines(custom->lines);
  else if (!logo.custom_art.empty())
    s.logo_text = join_lines(logo.custom_art);

  if (generated) {
    // Size and style fold into one name: Emblem gives "emblem-small" or "emblem", and every other
    // style gives "minimal" when small and "block" otherwise.
    const bool small = logo.size == LogoSize::Small;
    if (logo.style == LogoStyle::Emblem)
      s.logo_letter_style = small ? "emblem-small" : "emblem";
    else
      s.logo_letter_style = small ? "minimal" : "block";
    // A missing text is rendered as an empty string. If the renderer returns no lines, the preview
    // stays unset.
    auto rendered = logo_gen::render_text_logo(logo.text.value_or(std::string()), logo.style, logo.size);
    if (!rendered.lines.empty()) s.logo_preview = join_lines(rendered.lines);
  }

  // The fastfetch layout outranks logo.distro: Keep counts as not small, a built-in logo is judged
  // by its name, and only then does the design's own name count. "arch_small" gives true, "arch"
  // gives false, and with none of the three sources the field stays unset.
  if (fetch_logo && std::holds_alternative<FetchLogoKeep>(*fetch_logo))
    s.logo_small = false;
  else if (builtin)
    s.logo_small = ends_with_lower(builtin->name, "_small");
  else if (logo.distro)
    s.logo_small = ends_with_lower(*logo.distro, "_small");

  // With the automatic marker set, the name stays unset whatever the other sources hold.
  if (!markers::flag(d.extra, markers::kLogoDistroAuto)) {
    auto picked = markers::text(d.extra, markers::kLogoDistro);
    // This view refers to the text held by picked, so picked has to stay alive and unchanged until
    // the name has been copied into the summary.
    const std::string_view trimmed_pick = picked ? lib::trim_unicode(*picked) : std::string_view();
    const std::string_view own = logo.distro ? lib::trim_unicode(*logo.distro) : std::string_view();
    // A picked name is taken trimmed but with its size suffix intact, while the two fallbacks pass
    // through distro_logo_base_name. The design's own name counts only for the "distro" and
    // "minimal" styles, so a name left over under another style is not reported.
    if (!trimmed_pick.empty())
      s.logo_distro = std::string(trimmed_pick);
    else if (builtin)
      s.logo_distro = distro_logo_base_name(builtin->name);
    else if ((s.logo_style == "distro" || s.logo_style == "minimal") && !own.empty())
      s.logo_distro = distro_logo_base_name(own);
  }

  s.logo_color = markers::text(d.extra, markers::kLogoColor);
  // Only a custom logo offers a fallback colour here, and only if that colour is RGB.
  if (!s.logo_color && custom) s.logo_color = rgb_hex(custom->color);

  // Colours set per line rule out a gradient, so none is reported beside them.
  if (logo.line_colors.empty()) {
    auto gradient = markers::text(d.extra, markers::kLogoGradientTo);
    const std::string_view trimmed = gradient ? lib::trim_unicode(*gradient) : std::string_view();
    // A gradient marker with text comes first. If there is none but the logo colour marker exists,
    // whatever its type, the colour was chosen without a gradient, and the end colours stored in
    // the logo and the custom layout are ignored. Only without both markers are those stored
    // colours used, the logo's before the layout's.
    if (!trimmed.empty())
      s.logo_gradient_to = std::string(trimmed);
    else if (markers::find(d.extra, markers::kLogoColor) != nullptr)
      s.logo_gradient_to.reset();
    else if (logo.gradient_to)
      s.logo_gradient_to = design::model::format_hex(*logo.gradient_to);
    else if (custom)
      s.logo_gradient_to = rgb_hex(custom->gradient_to);
  }

  if (image) {
    s.logo_width = image->width;
    s.logo_type = image->logo_type;
  }
}

// The name of Shadow3d is fixed here and does not come from enum_name; all other styles use their
// enum name.
std::string group_box_name(GroupBoxStyle style) {
  if (style == GroupBoxStyle::Shadow3d) return "shadow_3d";
  return std::string(enum_name(style));
}

void summarize_sysinfo(const design::document::DesignModel& d, DesignSummary& s) {
  const auto& extra = d.extra;
  const auto& fetch = d.global.fastfetch;
  const FetchLayout* layout = fetch.layout ? &*fetch.layout : nullptr;

  // The fields down to item_labels do not need a layout, so they are filled before the early
  // return below.
  s.sysinfo_style = markers::text(extra, markers::kSysinfoStyle);
  s.sysinfo_color = markers::text(extra, markers::kSysinfoColor);
  s.sysinfo_value_color = non_blank_marker(extra, markers::kSysinfoValueColor);
  s.item_key_colors = string_map_marker(extra, markers::kItemKeyColors);
  s.item_value_colors = string_map_marker(extra, markers::kItemValueColors);
  s.item_icons = string_map_marker(extra, markers::kItemIcons);
  s.show_sysinfo_icons = markers::boolean(extra, markers::kSysinfoIcons);
  s.run_at_start = tri_state(markers::flag(extra, markers::kRunAtStartSet), fetch.run_at_start, true);
  s.item_labels = collect_item_labels(fetch.layout);

  const bool tree_set = markers::flag(extra, markers::kTreePrefixesSet);
  // Without a layout there is no stored value to report, so a set marker is read as tree prefixes
  // switched off.
  if (!layout) {
    if (tree_set) s.tree_prefixes = false;
    return;
  }
  // Counts every item, so a layout holding just breaks or disabled modules still has the block
  // shown, while sysinfo_modules may list less.
  s.show_sysinfo = !layout->items.empty();
  if (auto ids = visible_fetch_module_ids(layout->items); !ids.empty()) s.sysinfo_modules = std::move(ids);
  // Without a marker colour, the first item in layout order with an RGB key colour stands for the
  // whole block. Items before it without one are passed over.
  if (!s.sysinfo_color)
    for (const FetchItem& item : layout->items)
      if (auto hex = rgb_hex(item.key_color)) {
        s.sysinfo_color = std::move(hex);
        break;
      }
  // Separate from item_icons, which holds the marker's choices; this map holds what the layout
  // itself carries, and is set even when empty.
  s.layout_item_icons = collect_item_icons(layout->items);
  s.sysinfo_separator = layout->separator;
  if (layout->default_bar) s.bar_mode = std::string(enum_name(*layout->default_bar));
  s.bar_style = summarize_bar_style(layout->bar_style);
  s.tree_prefixes = tri_state(tree_set, layout->tree_prefixes, true);
  // A box style of None is reported only if the marker shows it was chosen, as with the prompt
  // separator.
  if (layout->group_box != GroupBoxStyle::None || markers::flag(extra, markers::kGroupBoxSet))
    s.group_box = group_box_name(layout->group_box);
  if (!layout->group_titles.empty()) s.group_titles = layout->group_titles;
  if (!layout->group_colors.empty()) s.group_colors = layout->group_colors;
  // The marker covers both alignment fields. A gap of 0 is reported only when it is set, whereas a
  // gap of 2 is reported without it.
  const bool align_set = markers::flag(extra, markers::kAlignValuesSet);
  s.align_values = tri_state(align_set, layout->align_values, true);
  if (align_set || layout->align_gap != 0) s.align_gap = layout->align_gap;
  s.show_temps = tri_state(markers::flag(extra, markers::kShowTempsSet), layout->show_temps, true);
  s.bar_traffic_light =
      tri_state(markers::flag(extra, markers::kBarTrafficLightSet), layout->bar_traffic_light, true);
  FetchExtrasView extras = fetch_extras_view(*layout);
  // Without the marker, a view equal to a freshly built one means no extra option is in use and
  // the field stays unset. With it, even an empty view is stored, which JSON shows as {} and not
  // null.
  if (markers::flag(extra, markers::kFetchExtrasSet) || extras != FetchExtrasView{})
    s.ff_extras = std::move(extras);
}

// The colour most lines share (only when every line has an RGB one; the earliest wins a tie)
// and, per module, the RGB colours that differ from it.
void common_line_colour(const std::vector<const FetchItem*>& lines,
                        std::optional<ColorRef> FetchItem::*member, std::optional<std::string>& common,
                        std::optional<TextMap>& exceptions) {
  // Kept index for index with lines, unset entries included, because the second loop uses the same
  // index to find the module of a colour.
  std::vector<std::optional<std::string>> texts;
  for (const FetchItem* item : lines) texts.push_back(rgb_hex(item->*member));
  // The emptiness test matters: all_of is true for an empty range, and texts[best] would then read
  // past the end.
  const bool all_rgb =
      !texts.empty() && std::all_of(texts.begin(), texts.end(), [](const auto& t) { return t; });
  if (all_rgb) {
    std::size_t best = 0, best_count = 0;
    // Counts, for each line, how many lines share its colour in lower case. For #ff0000, #00ff00,
    // #ff0000 the counts are 2, 1, 2, so index 0 is kept. The work grows with the square of the
    // number of lines, which suits a short list.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string key = system::text::ascii_lower(*texts[i]);
      const auto n = static_cast<std::size_t>(std::count_if(
          texts.begin(), texts.end(), [&](const auto& t) { return system::text::ascii_lower(*t) == key; }));
      // A strict comparison keeps the earliest of equal counts; with >= the last one would win.
      if (n > best_count) {
        best = i;
        best_count = n;
      }
    }
    // Taken from the winning line as formatted there, since the lowered text serves only for
    // comparing.
    common = texts[best];
  }
  // When no common colour was found, every RGB colour counts as an exception. If a module appears
  // on several lines, the last differing one stays in the map.
  TextMap out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!texts[i]) continue;
    if (common && system::text::ascii_lower(*texts[i]) == system::text::ascii_lower(*common)) continue;
    out[lines[i]->module] = *texts[i];
  }
  if (!out.empty()) exceptions = std::move(out);
}

// Keeps an unset map (null) apart from a set but empty one ({}), a difference layout_item_icons
// makes use of.
Json opt_map(const std::optional<TextMap>& v) {
  if (!v) return nullptr;
  Json out = Json::object();
  for (const auto& [k, text] : *v) out[k] = text;
  return out;
}

}  // namespace

// The comparison with the list is case-sensitive. Because "break" and "separator" are rows of the
// table too, they count as known and stay in visible_fetch_module_ids, although labels and icons
// leave breaks out.
bool is_known_fetch_module(std::string_view id) {
  return std::find(FASTFETCH_MODULE_IDS.begin(), FASTFETCH_MODULE_IDS.end(), id) !=
             FASTFETCH_MODULE_IDS.end() ||
         design::sysinfo::fetch_catalog_match_disk_prefix(id).has_value();
}

std::vector<std::string> visible_fetch_module_ids(const std::vector<FetchItem>& items) {
  std::vector<std::string> out;
  for (const FetchItem& item : items)
    if (item.enabled && !item.keep_native && is_known_fetch_module(item.module)) out.push_back(item.module);
  return out;
}

std::string distro_logo_base_name(std::string_view name) {
  std::string_view trimmed = lib::trim_unicode(name);
  // The longer suffix has to be tried first, since "arch_old_small" also ends in "_small" and
  // would otherwise become "arch_old" instead of "arch". The numbers 10 and 6 are the suffix
  // lengths and must change with them. One suffix at most is removed, and the case of the rest is
  // kept.
  if (ends_with_lower(trimmed, "_old_small"))
    trimmed.remove_suffix(10);
  else if (ends_with_lower(trimmed, "_small"))
    trimmed.remove_suffix(6);
  return std::string(trimmed);
}

std::optional<BarStyle> summarize_bar_style(const BarStyle& style) {
  // One set member is enough to keep the whole style. A member added to BarStyle needs a test here
  // too, or a style that sets only that member would be dropped.
  if (!style.elapsed && !style.total && !style.width && !style.border_left && !style.border_right &&
      !style.color_elapsed && !style.color_total && !style.color_border)
    return std::nullopt;
  return style;
}

std::optional<TextMap> collect_item_labels(const std::optional<FetchLayout>& layout) {
  if (!layout) return std::nullopt;
  auto labels = collect_item_texts(layout->items, &FetchItem::label);
  // An empty map becomes nothing, so a layout without labels compares equal to a missing layout.
  if (labels->empty()) return std::nullopt;
  return labels;
}

TextMap collect_item_icons(const std::vector<FetchItem>& items) {
  return std::move(*collect_item_texts(items, &FetchItem::icon));
}

// The flags are either true or unset, and the rest is copied as found, so a layout that uses none
// of these options yields a view equal to FetchExtrasView{}. summarize_sysinfo depends on that to
// leave the extras out.
FetchExtrasView fetch_extras_view(const FetchLayout& layout) {
  FetchExtrasView v;
  const auto* spin = std::get_if<FetchLogoSpin>(&layout.logo);
  if (layout.logo_position) v.logo_position = std::string(enum_name(*layout.logo_position));
  if (layout.logo_preserve_aspect_ratio) v.logo_preserve_aspect_ratio = true;
  // Spinning can come from the logo alternative itself or from the layout's own option; either one
  // is enough.
  if (spin || layout.logo_spin) v.logo_spin = true;
  v.logo_spin_speed = layout.logo_spin_speed;
  // The layout's own speed wins and the spin logo only fills the gap, as with the tilt below. The
  // test is for presence, so a speed of 0 set in the layout is kept.
  if (!v.logo_spin_speed && spin) v.logo_spin_speed = spin->speed_per_frame;
  v.logo_spin_tilt = layout.logo_spin_tilt;
  if (!v.logo_spin_tilt && spin) v.logo_spin_tilt = spin->tilt;
  v.key_language = layout.key_language;
  v.size_binary_prefix = layout.size_binary_prefix;
  v.size_ndigits = layout.size_ndigits;
  v.space_before_unit = layout.space_before_unit;
  v.trailing_zeros = layout.trailing_zeros;
  if (layout.disk_health) v.disk_health = true;
  if (layout.show_empty_ram_slots) v.show_empty_ram_slots = true;
  if (layout.show_all_ips) v.show_all_ips = true;
  return v;
}

platform::json::Json write_fetch_extras_view(const FetchExtrasView& v) {
  Json out = Json::object();
  // Tests whether the optional is set, not what it holds, so a false or a 0 would still be
  // written. A view with only logo_spin set gives {"logo_spin": true}.
  auto put = [&](const char* key, const auto& value) {
    if (value) out[key] = *value;
  };
  put("logo_position", v.logo_position);
  put("logo_preserve_aspect_ratio", v.logo_preserve_aspect_ratio);
  put("logo_spin", v.logo_spin);
  put("logo_spin_speed", v.logo_spin_speed);
  put("logo_spin_tilt", v.logo_spin_tilt);
  put("key_language", v.key_language);
  put("size_binary_prefix", v.size_binary_prefix);
  put("size_ndigits", v.size_ndigits);
  put("space_before_unit", v.space_before_unit);
  put("trailing_zeros", v.trailing_zeros);
  put("disk_health", v.disk_health);
  put("show_empty_ram_slots", v.show_empty_ram_slots);
  put("show_all_ips", v.show_all_ips);
  return out;
}

// Each helper writes its own group of fields and reads back none from another group, so the four
// calls do not depend on their order.
DesignSummary summarize_design(const design::document::DesignModel& design) {
  DesignSummary s;
  summarize_window(design, s);
  summarize_prompt(design, s);
  summarize_logo(design, s);
  summarize_sysinfo(design, s);
  return s;
}

DesignSummary summarize_live_fetch_layout(const FetchLayout& layout) {
  DesignSummary s;
  const auto& logo = layout.logo;
  if (std::holds_alternative<FetchLogoKeep>(logo)) {
    s.logo_small = false;
    // Fastfetch's own logo is the distribution's; a configuration that colours it shows it so.
    if (layout.logo_color) {
      s.show_logo = true;
      s.logo_style = "distro";
      // Stays unset for a colour that is not RGB, though the logo is still reported as shown.
      s.logo_color = rgb_hex(layout.logo_color);
    }
  } else if (std::holds_alternative<FetchLogoNone>(logo)) {
    s.show_logo = false;
  } else {
    s.show_logo = true;
    if (const auto* builtin = std::get_if<FetchLogoBuiltin>(&logo)) {
      // A named built-in logo is reported as "minimal", one of the two styles for which
      // summarize_logo also derives a distribution name.
      s.logo_style = "minimal";
      s.logo_small = ends_with_lower(builtin->name, "_small");
      s.logo_distro = distro_logo_base_name(builtin->name);
    } else if (const auto* custom = std::get_if<FetchLogoCustom>(&logo)) {
      s.logo_style = "custom";
      s.logo_text = join_lines(custom->lines);
      s.logo_color = rgb_hex(custom->color);
      s.logo_gradient_to = rgb_hex(custom->gradient_to);
    } else if (const auto* image = std::get_if<FetchLogoImage>(&logo)) {
      s.logo_style = "image";
      s.logo_type = image->logo_type;
      s.logo_width = image->width;
    } else {
      // Takes whichever alternative is left after the tests above. Its speed and tilt reach the
      // summary through ff_extras.
      s.logo_style = "spin";
    }
  }

  const std::size_t count = layout.items.size();
  s.show_sysinfo = count > 0;
  // The three size classes are identifiers, the same in both languages.
  if (count > 0) s.sysinfo_style = count < 5 ? "kompakt" : count >= 10 ? "ausführlich" : "standard";
  if (auto ids = visible_fetch_module_ids(layout.items); !ids.empty()) s.sysinfo_modules = std::move(ids);

  // Pointers into layout.items, valid because the layout outlives this call and is not changed.
  // Breaks and native items are left out, as one without an RGB colour would prevent any common
  // colour.
  std::vector<const FetchItem*> lines;
  for (const FetchItem& item : layout.items)
    if (item.module != "break" && !item.keep_native) lines.push_back(&item);
  // The shared colour goes to the block's field and the deviating modules to the map, so a
  // uniformly coloured configuration yields one colour and no map.
  common_line_colour(lines, &FetchItem::key_color, s.sysinfo_color, s.item_key_colors);
  common_line_colour(lines, &FetchItem::value_color, s.sysinfo_value_color, s.item_value_colors);

  s.item_labels = collect_item_labels(layout);
  s.layout_item_icons = collect_item_icons(layout.items);
  // Looks at every item, breaks and native ones included, so it can be true while
  // layout_item_icons is empty.
  s.show_sysinfo_icons = std::any_of(layout.items.begin(), layout.items.end(),
                                     [](const FetchItem& item) { return item.icon.has_value(); });
  s.sysinfo_separator = layout.separator;
  // Copied without tri_state, since there is no marker to consult here; a default value is
  // therefore reported as well.
  s.tree_prefixes = layout.tree_prefixes;
  s.align_values = layout.align_values;
  s.align_gap = layout.align_gap;
  s.show_temps = layout.show_temps;
  s.bar_traffic_light = layout.bar_traffic_light;
  if (layout.default_bar) s.bar_mode = std::string(enum_name(*layout.default_bar));
  s.bar_style = summarize_bar_style(layout.bar_style);
  // Set even when no option is in use, so JSON shows {} where a design without extras shows null.
  s.ff_extras = fetch_extras_view(layout);
  return s;
}

// A field added to DesignSummary has to be given its key here by hand. Text maps go through
// opt_map, and nested records are tested for presence before their own writer is called.
platform::json::Json to_json(const DesignSummary& s) {
  Json o = Json::object();
  o["bg"] = design::model::optional_to_json(s.bg);
  o["fg"] = design::model::optional_to_json(s.fg);
  o["accent"] = design::model::optional_to_json(s.accent);
  o["ansi"] = design::model::optional_to_json(s.ansi);
  o["font_family"] = design::model::optional_to_json(s.font_family);
  // The two float fields, this and opacity, use optional_f32 and not the general helper.
  o["font_size"] = design::model::optional_f32(s.font_size);
  o["line_height_percent"] = design::model::optional_to_json(s.line_height_percent);
  o["letter_spacing_px"] = design::model::optional_to_json(s.letter_spacing_px);
  o["cursor_style"] = design::model::optional_to_json(s.cursor_style);
  o["cursor_blink"] = design::model::optional_to_json(s.cursor_blink);
  o["cursor_trail"] = design::model::optional_to_json(s.cursor_trail);
  o["cursor_color"] = design::model::optional_to_json(s.cursor_color);
  o["opacity"] = design::model::optional_f32(s.opacity);
  o["blur"] = design::model::optional_to_json(s.blur);
  o["hide_decorations"] = design::model::optional_to_json(s.hide_decorations);
  o["segments"] = design::model::optional_to_json(s.segments);
  o["seg_colors"] = opt_map(s.seg_colors);
  o["separator"] = design::model::optional_to_json(s.separator);
  o["add_newline"] = design::model::optional_to_json(s.add_newline);
  o["transient"] = design::model::optional_to_json(s.transient);
  o["short_dir"] = design::model::optional_to_json(s.short_dir);
  o["right_prompt"] = design::model::optional_to_json(s.right_prompt);
  o["prompt_details"] = s.prompt_details ? to_json(*s.prompt_details) : Json(nullptr);
  o["show_logo"] = design::model::optional_to_json(s.show_logo);
  o["logo_style"] = design::model::optional_to_json(s.logo_style);
  o["logo_text"] = design::model::optional_to_json(s.logo_text);
  o["logo_letter_style"] = design::model::optional_to_json(s.logo_letter_style);
  o["logo_preview"] = design::model::optional_to_json(s.logo_preview);
  o["logo_small"] = design::model::optional_to_json(s.logo_small);
  o["logo_distro"] = design::model::optional_to_json(s.logo_distro);
  o["logo_color"] = design::model::optional_to_json(s.logo_color);
  o["logo_gradient_to"] = design::model::optional_to_json(s.logo_gradient_to);
  o["logo_width"] = design::model::optional_to_json(s.logo_width);
  o["logo_type"] = design::model::optional_to_json(s.logo_type);
  o["show_sysinfo"] = design::model::optional_to_json(s.show_sysinfo);
  o["sysinfo_style"] = design::model::optional_to_json(s.sysinfo_style);
  o["sysinfo_modules"] = design::model::optional_to_json(s.sysinfo_modules);
  o["sysinfo_color"] = design::model::optional_to_json(s.sysinfo_color);
  o["sysinfo_value_color"] = design::model::optional_to_json(s.sysinfo_value_color);
  o["item_key_colors"] = opt_map(s.item_key_colors);
  o["item_value_colors"] = opt_map(s.item_value_colors);
  o["item_labels"] = opt_map(s.item_labels);
  o["item_icons"] = opt_map(s.item_icons);
  o["layout_item_icons"] = opt_map(s.layout_item_icons);
  o["show_sysinfo_icons"] = design::model::optional_to_json(s.show_sysinfo_icons);
  o["sysinfo_separator"] = design::model::optional_to_json(s.sysinfo_separator);
  o["run_at_start"] = design::model::optional_to_json(s.run_at_start);
  o["bar_mode"] = design::model::optional_to_json(s.bar_mode);
  // The explicit Json(nullptr) gives both branches of the conditional the same type.
  o["bar_style"] = s.bar_style ? design::sysinfo::to_json(*s.bar_style) : Json(nullptr);
  o["tree_prefixes"] = design::model::optional_to_json(s.tree_prefixes);
  o["group_box"] = design::model::optional_to_json(s.group_box);
  o["group_titles"] = design::model::optional_to_json(s.group_titles);
  o["group_colors"] = design::model::optional_to_json(s.group_colors);
  o["align_values"] = design::model::optional_to_json(s.align_values);
  o["align_gap"] = design::model::optional_to_json(s.align_gap);
  o["show_temps"] = design::model::optional_to_json(s.show_temps);
  o["bar_traffic_light"] = design::model::optional_to_json(s.bar_traffic_light);
  o["ff_extras"] = s.ff_extras ? write_fetch_extras_view(*s.ff_extras) : Json(nullptr);
  return o;
}

}  // namespace zarnwick::workbench::live
