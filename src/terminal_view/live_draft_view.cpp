/*
 * Puts a terminal's live settings and the current draft side by side in one view, decides whether
 * they differ, and writes the view as JSON. build_live_draft_view collects the live side first,
 * from the terminal's adapter, the prompt and the fastfetch configuration, then summarises the
 * draft, and only then compares the two. The comparison runs on an adjusted copy of the live
 * summary, so the values shown stay as they were read. Writer turns the paired summary fields into
 * live_ and draft_ keys. The commands get their reply through reply_live_draft_view, which also
 * carries the failures.
 */
#include "terminal_view/live_draft_view.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "adapters/capabilities/capability_report_json.hpp"
#include "adapters/registry/registry.hpp"
#include "design/store/draft.hpp"
#include "lib/app_error.hpp"
#include "lib/files.hpp"
#include "lib/unicode.hpp"
#include "system/scan.hpp"
#include "system/text/text.hpp"
#include "workbench/draft/colors.hpp"
#include "workbench/draft/dirty.hpp"
#include "workbench/live/live_fetch.hpp"
#include "workbench/live/live_prompt.hpp"
#include "workbench/live/markers.hpp"
#include "workbench/live/prompt_blocks.hpp"
#include "workbench/view/view.hpp"

namespace zarnwick::terminal_view {

using platform::json::Json;

// The overloads for optional values write null for an unset one, so a key stays in the object
// whatever the summary holds.
Json summary_value(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json summary_value(const std::optional<bool>& v) { return v ? Json(*v) : Json(nullptr); }
// JSON has no form for NaN or infinity, so such a number goes out as null, like an unset one.
Json summary_value(const std::optional<float>& v) {
  return v && std::isfinite(*v) ? platform::json::f32(*v) : Json(nullptr);
}
Json summary_value(const std::optional<std::vector<std::string>>& v) { return v ? Json(*v) : Json(nullptr); }
Json summary_object(const workbench::live::TextMap& map) {
  Json out = Json::object();
  for (const auto& [k, text] : map) out[k] = text;
  return out;
}
Json summary_value(const std::optional<workbench::live::TextMap>& v) { return v ? summary_object(*v) : Json(nullptr); }
Json summary_value(const std::optional<design::sysinfo::BarStyle>& v) { return v ? serialize_bar_style(*v) : Json(nullptr); }

namespace {

using workbench::live::DesignSummary;
using workbench::live::TextMap;
using platform::json::Json;

Json object_of(const TextMap& map) { return summary_object(map); }
// Forwards to the summary_value overloads. The two plain overloads below are preferred over this
// template for their own types, which have writers of their own.
template <class T>
Json value(const std::optional<T>& v) {
  return summary_value(v);
}
Json value(const std::optional<workbench::live::FetchExtrasView>& v) {
  return v ? workbench::live::write_fetch_extras_view(*v) : Json(nullptr);
}
Json value(const std::optional<workbench::live::BackgroundImageView>& v) { return v ? workbench::live::to_json(*v) : Json(nullptr); }

// Collects the JSON object of one view. A field is named by a pointer to a DesignSummary member,
// so both sides read the same member: both("bg", &S::bg) writes live_bg and draft_bg. The view is
// held by reference and must outlive the writer.
class Writer {
 public:
  explicit Writer(const LiveDraftView& view) : v_(view) {}

  template <class T>
  void live(std::string_view key, std::optional<T> DesignSummary::*field) {
    o_[fmt::format("live_{}", key)] = value(v_.live.*field);
  }
  template <class T>
  void draft(std::string_view key, std::optional<T> DesignSummary::*field) {
    o_[fmt::format("draft_{}", key)] = value(v_.draft.*field);
  }
  template <class T>
  void both(std::string_view key, std::optional<T> DesignSummary::*field) {
    live(key, field);
    draft(key, field);
  }
  // For keys that stand alone or need a special value; no prefix is added, so the caller gives the
  // whole key.
  Json& operator[](std::string_view key) { return o_[std::string(key)]; }
  // Moves the object out, so it is the last call on a writer.
  Json take() { return std::move(o_); }

 private:
  const LiveDraftView& v_;
  Json o_ = Json::object();
};

}  // namespace

Json serialize_bar_style(const design::sysinfo::BarStyle& s) {
  // The stored form in the same member order, but it writes unset elapsed, total and width as null.
  Json out = design::sysinfo::to_json(s);
  // erase returns the member after the removed one, so the loop steps forward itself only when it
  // keeps a member.
  for (auto it = out.begin(); it != out.end();) it = it->is_null() ? out.erase(it) : std::next(it);
  return out;
}

// Each key is written unconditionally, so a reader meets null, an empty list or an empty object,
// but no missing key. A new summary field shows up only once it is added here.
Json serialize_live_draft_view(const LiveDraftView& v) {
  using S = DesignSummary;
  Writer w(v);
  w["terminal_id"] = v.terminal_id;
  w["config_found"] = v.config_found;
  w.both("bg", &S::bg);
  w.both("fg", &S::fg);
  w.live("font_family", &S::font_family);
  w.live("font_size", &S::font_size);
  w.live("cursor_style", &S::cursor_style);
  w.draft("font_family", &S::font_family);
  w.draft("font_size", &S::font_size);
  w.draft("cursor_style", &S::cursor_style);
  w.both("segments", &S::segments);
  w["protected_modules"] = v.protected_modules;
  w["prompt_order"] = v.prompt_order;
  w.both("accent", &S::accent);
  w["symbol_color"] = value(v.symbol_color);
  w["seg_backgrounds"] = object_of(v.seg_backgrounds);
  // Unset segment colours become an empty object on both sides, unlike most summary fields, which
  // become null.
  w["live_seg_colors"] = object_of(v.live.seg_colors.value_or(TextMap{}));
  w["draft_seg_colors"] = object_of(v.draft.seg_colors.value_or(TextMap{}));
  w.both("show_logo", &S::show_logo);
  w.both("logo_style", &S::logo_style);
  w.both("logo_text", &S::logo_text);
  w.draft("logo_letter_style", &S::logo_letter_style);
  w.both("logo_small", &S::logo_small);
  w.both("logo_distro", &S::logo_distro);
  w.draft("logo_preview", &S::logo_preview);
  w["draft_logo_line_colors"] = v.draft_logo_line_colors;
  w["draft_logo_image_path"] = value(v.draft_logo_image_path);
  w.both("logo_color", &S::logo_color);
  w.both("logo_gradient_to", &S::logo_gradient_to);
  w.both("show_sysinfo", &S::show_sysinfo);
  w.both("sysinfo_style", &S::sysinfo_style);
  w.both("sysinfo_modules", &S::sysinfo_modules);
  w.both("sysinfo_color", &S::sysinfo_color);
  w.both("run_at_start", &S::run_at_start);
  w.both("opacity", &S::opacity);
  w.both("blur", &S::blur);
  w.both("cursor_blink", &S::cursor_blink);
  w.both("hide_decorations", &S::hide_decorations);
  w.both("line_height_percent", &S::line_height_percent);
  w.both("letter_spacing_px", &S::letter_spacing_px);
  w.both("short_dir", &S::short_dir);
  // An empty live right prompt is written as null, as if there were none. The draft side below
  // keeps a set but empty value as it is.
  const auto& live_right = v.live.right_prompt;
  w["live_right_prompt"] = live_right && !live_right->empty() ? Json(*live_right) : Json(nullptr);
  w.draft("right_prompt", &S::right_prompt);
  w.both("cursor_trail", &S::cursor_trail);
  w.both("add_newline", &S::add_newline);
  w.both("transient", &S::transient);
  w["live_prompt_own_format"] = v.live_prompt_own_format;
  w["live_fetch_entries_over_limit"] =
      v.live_fetch_entries_over_limit ? Json(*v.live_fetch_entries_over_limit) : Json(nullptr);
  w.both("separator", &S::separator);
  w.both("bar_mode", &S::bar_mode);
  w.both("bar_style", &S::bar_style);
  w.both("tree_prefixes", &S::tree_prefixes);
  w.both("logo_width", &S::logo_width);
  w.both("logo_type", &S::logo_type);
  w.both("group_box", &S::group_box);
  w.both("group_titles", &S::group_titles);
  w.both("group_colors", &S::group_colors);
  w.both("sysinfo_value_color", &S::sysinfo_value_color);
  w.both("item_key_colors", &S::item_key_colors);
  w.both("item_value_colors", &S::item_value_colors);
  w.both("item_labels", &S::item_labels);
  w.draft("item_icons", &S::item_icons);
  w.both("show_sysinfo_icons", &S::show_sysinfo_icons);
  w.both("sysinfo_separator", &S::sysinfo_separator);
  w.both("align_values", &S::align_values);
  w.both("align_gap", &S::align_gap);
  w.both("show_temps", &S::show_temps);
  w.both("bar_traffic_light", &S::bar_traffic_light);
  w.both("ff_extras", &S::ff_extras);
  w["draft_prompt"] = workbench::live::to_json(v.draft_prompt);
  w["draft_animation"] = animation::to_json(v.draft_animation);
  w.draft("cursor_color", &S::cursor_color);
  w.draft("palette_cursor", &S::palette_cursor);
  w.live("ansi", &S::ansi);
  w["draft_ansi"] = v.draft_ansi;
  w["draft_padding"] = value(v.draft_padding);
  w["live_background_image"] = value(v.live_background_image);
  w["draft_background_image"] = value(v.draft_background_image);
  w["draft_background_image_cleared"] = v.draft_background_image_cleared;
  w["draft_dirty"] = v.draft_dirty;
  return w.take();
}

Json serialize_design_load_reply(const DesignLoadReply& reply) {
  Json o = Json::object();
  o["id"] = reply.id;
  o["name"] = reply.name;
  o["colors"] = serialize_live_draft_view(reply.colors);
  o["capabilities"] = adapters::capabilities::terminal_capabilities_to_json(reply.capabilities);
  return o;
}

namespace {

using design::document::DesignModel;
using design::model::StarshipLayout;
using design::sysinfo::FetchLayout;
using design::sysinfo::FetchLogo;
using design::sysinfo::FetchLogoCustom;
using design::sysinfo::FetchLogoImage;

// The terminal's own starship.toml when it has one, else the user's; what cannot be read or
// converted is the empty prompt.
workbench::live::LivePromptSettings live_prompt_of(const lib::Result<std::filesystem::path>& folder) {
  std::error_code ec;
  // A folder that could not be determined is treated like one without the file, and the user's
  // prompt is read. The error code form of exists answers false on failure instead of throwing.
  if (folder && std::filesystem::exists(*folder / "starship.toml", ec)) {
    auto text = lib::read_config_text(*folder / "starship.toml");
    if (!text) return {};
    return workbench::live::live_prompt_from_toml(*text).value_or(workbench::live::LivePromptSettings{});
  }
  return workbench::live::read_live_starship_prompt().value_or(workbench::live::LivePromptSettings{});
}

// Runs after the terminal's own summary is in place and fills only the prompt's fields. Colours
// are left unset when the prompt has none, so that an empty map does not count as a value.
void copy_live_prompt(const workbench::live::LivePromptSettings& prompt, DesignSummary& live) {
  live.segments = prompt.segments;
  if (!prompt.segment_colors.empty()) live.seg_colors = prompt.segment_colors;
  live.separator = prompt.separator;
  live.add_newline = prompt.add_newline;
  // Without a layout the three fields below keep what they had. With one, prompt_details is set
  // here, and build_live_draft_view relies on that when it dereferences the field for the draft's
  // prompt.
  if (!prompt.layout) return;
  live.short_dir = prompt.layout->short_dir;
  live.right_prompt = prompt.layout->right_prompt;
  live.prompt_details = workbench::live::prompt_details_view(prompt.layout);
}

// The terminal's own fastfetch.jsonc when it has one, else the user's configuration; a file
// that cannot be read counts as no configuration.
workbench::live::LiveFetchView live_fetch_of(const lib::Result<std::filesystem::path>& folder) {
  std::error_code ec;
  if (folder && std::filesystem::exists(*folder / "fastfetch.jsonc", ec)) {
    auto text = lib::read_config_text(*folder / "fastfetch.jsonc");
    if (!text) return {};
    return workbench::live::summarize_fetch_config(*text);
  }
  return workbench::live::read_live_fetch_view();
}

// Copies field by field because live already holds the terminal's and the prompt's values, which
// assigning the whole summary would wipe out. A new fastfetch field therefore has to be added here
// to reach the view.
void copy_live_fetch(const workbench::live::LiveFetchView& fetch, DesignSummary& live) {
  const DesignSummary& v = fetch.values;
  live.show_logo = v.show_logo;
  live.logo_small = v.logo_small;
  live.show_sysinfo = v.show_sysinfo;
  live.logo_style = v.logo_style;
  live.logo_distro = v.logo_distro;
  live.logo_text = v.logo_text;
  live.logo_color = v.logo_color;
  live.logo_gradient_to = v.logo_gradient_to;
  live.logo_width = v.logo_width;
  live.logo_type = v.logo_type;
  live.sysinfo_style = v.sysinfo_style;
  live.sysinfo_modules = v.sysinfo_modules;
  live.sysinfo_color = v.sysinfo_color;
  live.sysinfo_value_color = v.sysinfo_value_color;
  live.sysinfo_separator = v.sysinfo_separator;
  live.bar_mode = v.bar_mode;
  live.bar_style = v.bar_style;
  live.tree_prefixes = v.tree_prefixes;
  // The frame values come from the framed part of the reading, not from its summary.
  live.group_box = fetch.framed.style;
  live.group_titles = fetch.framed.titles;
  live.group_colors = fetch.framed.colours;
  live.item_key_colors = v.item_key_colors;
  live.item_value_colors = v.item_value_colors;
  live.item_labels = v.item_labels;
  // Both icon fields take the icons of the layout.
  live.item_icons = v.layout_item_icons;
  live.layout_item_icons = v.layout_item_icons;
  live.show_sysinfo_icons = v.show_sysinfo_icons;
  live.align_values = v.align_values;
  live.align_gap = v.align_gap;
  live.show_temps = v.show_temps;
  live.bar_traffic_light = v.bar_traffic_light;
  live.ff_extras = v.ff_extras;
}

// The result points into the draft, so it is valid only while that draft lives unchanged. Null
// stands for no draft as well as for a draft without a fastfetch layout.
const FetchLayout* fetch_layout_of(const std::optional<DesignModel>& draft) {
  return draft && draft->global.fastfetch.layout ? &*draft->global.fastfetch.layout : nullptr;
}

// An image or any other kind of logo gives nothing, just like a missing layout, so only a custom
// logo can take part in the render comparison.
std::optional<FetchLogoCustom> custom_logo_of(const FetchLayout* layout) {
  if (!layout) return std::nullopt;
  if (const auto* custom = std::get_if<FetchLogoCustom>(&layout->logo)) return *custom;
  return std::nullopt;
}

// The live summary the dirty test compares: a live logo that renders like the draft's own
// takes over the draft's logo values, so the draft's way of writing it does not count.
DesignSummary normalised_live(const DesignSummary& live, const DesignSummary& draft,
                              const std::optional<DesignModel>& current, const FetchLayout* live_fetch) {
  std::optional<FetchLogo> logo;
  // A generated logo is rebuilt from its preview text, because that is what would be drawn. The
  // preview "ab\n\ncd" gives three lines, the middle one empty. A colour that is not a valid hex
  // value stays unset.
  if (draft.logo_style == "generated" && draft.logo_preview) {
    FetchLogoCustom generated;
    for (std::string_view line : system::text::split_all(*draft.logo_preview, '\n')) generated.lines.emplace_back(line);
    if (draft.logo_color)
      if (auto rgb = workbench::draft::require_hex_color(*draft.logo_color)) generated.color = *rgb;
    if (draft.logo_gradient_to)
      if (auto rgb = workbench::draft::require_hex_color(*draft.logo_gradient_to)) generated.gradient_to = *rgb;
    logo = std::move(generated);
  } else if (const FetchLayout* own = fetch_layout_of(current)) {
    logo = own->logo;
  }
  // Only this copy is adjusted; the caller goes on showing the live summary as it was read.
  DesignSummary copy = live;
  const auto* custom = logo ? std::get_if<FetchLogoCustom>(&*logo) : nullptr;
  // All conditions must hold before the draft's logo values are taken over: the draft explicitly
  // shows a logo, both colours match, and the live logo renders the same. An unset show_logo is
  // not equal to true and fails the test, leaving any difference to be counted.
  if (custom && draft.show_logo == true && workbench::live::live_color_matches(draft.logo_color, custom->color) &&
      workbench::live::live_color_matches(draft.logo_gradient_to, custom->gradient_to) &&
      workbench::live::custom_logos_render_equal(custom_logo_of(live_fetch), *logo)) {
    copy.logo_style = draft.logo_style;
    copy.logo_text = draft.logo_text;
    copy.logo_color = draft.logo_color;
    copy.logo_gradient_to = draft.logo_gradient_to;
    copy.logo_small = draft.logo_small;
  }
  // A joined frame style around a single group draws no joint: it reads back as its plain twin.
  if (const FetchLayout* own = fetch_layout_of(current); own && draft.group_box && live.group_box) {
    // Counts runs of items between breaks. For os, break, break, cpu the result is 2; breaks at
    // the start, at the end or in a row add no group.
    std::size_t groups = 0;
    bool in_group = false;
    for (const auto& item : own->items) {
      const bool is_break = item.module == "break";
      if (!is_break && !in_group) ++groups;
      in_group = !is_break;
    }
    static constexpr std::pair<std::string_view, std::string_view> kJoined[] = {
        {"connected", "square"}, {"connected_rounded", "rounded"}, {"connected_double", "double"}, {"connected_heavy", "heavy"}};
    // With one group, a draft of "connected" over a live "square" takes the draft's style and
    // counts as equal. With two groups the joint is visible, so the same pair stays different.
    for (const auto& [joined, plain] : kJoined)
      if (groups <= 1 && *draft.group_box == joined && *live.group_box == plain) copy.group_box = draft.group_box;
  }
  return copy;
}

// Judges only an image logo and a custom logo with colours per line. A custom logo without line
// colours is dealt with in normalised_live, and without a fastfetch layout in the draft there is
// nothing to compare here.
bool fetch_logo_dirty(const FetchLayout* own, const FetchLayout* live_fetch) {
  if (!own) return false;
  if (const auto* image = std::get_if<FetchLogoImage>(&own->logo)) {
    // A live logo of another kind, or no live layout at all, leaves this null and makes the
    // draft's image count as a change.
    const auto* live_image = live_fetch ? std::get_if<FetchLogoImage>(&live_fetch->logo) : nullptr;
    return !live_image || live_image->path != image->path;
  }
  if (const auto* custom = std::get_if<FetchLogoCustom>(&own->logo); custom && !custom->line_colors.empty())
    return !workbench::live::custom_logos_render_equal(custom_logo_of(live_fetch), own->logo);
  return false;
}

// Flattens the prompt's lines into one list of block names. A module that belongs to no block
// keeps its own name; disabled items and the character module are left out.
std::vector<std::string> prompt_order_of(const workbench::live::Lines& lines) {
  std::vector<std::string> order;
  for (const auto& line : lines)
    for (const auto& item : line)
      if (item.enabled && item.module != workbench::live::kCharacterModule)
        order.emplace_back(workbench::live::prompt_block_for_module(item.module).value_or(item.module));
  return order;
}

std::map<std::string, std::string> seg_backgrounds_of(const StarshipLayout& layout) {
  std::map<std::string, std::string> out;
  // Backgrounds are reported only for a prompt without a separator style; any other gives an empty
  // map.
  if (layout.separator != design::model::PromptSeparator::None) return out;
  for (const auto& line : layout.lines)
    for (const auto& item : line) {
      const auto block = workbench::live::prompt_block_for_module(item.module);
      const auto* rgb = item.bg ? std::get_if<design::model::ColorRgb>(&*item.bg) : nullptr;
      // Only a plain RGB background counts. emplace keeps the first entry, so when two modules
      // belong to the same block, the earlier one's background is shown.
      if (item.enabled && block && rgb) out.emplace(std::string(*block), design::model::format_hex(*rgb));
    }
  return out;
}

// The colour the live prompt's symbol shows.
std::optional<std::string> live_symbol_color(const std::optional<StarshipLayout>& live_layout) {
  if (!live_layout) return std::nullopt;
  // prompt_symbol_color reads a whole design, so the live layout is put into an empty one.
  // Clearing keep_native touches this copy only, not the caller's layout.
  DesignModel live = design::document::new_empty_design("live", "live");
  live.global.prompt.layout = *live_layout;
  for (auto& line : live.global.prompt.layout->lines)
    for (auto& item : line) item.keep_native = false;
  return workbench::draft::prompt_symbol_color(live);
}

std::optional<std::string> symbol_color_of(const std::optional<DesignModel>& current,
                                           const std::optional<StarshipLayout>& live_layout) {
  // The draft's symbol colour comes first, and the live one steps in when the draft has no prompt
  // or its prompt yields no colour. The edit markers are applied to a copy because they change the
  // lines.
  if (current && current->global.prompt.layout) {
    DesignModel copy = *current;
    workbench::live::apply_prompt_edit_markers(copy.global.prompt.layout->lines, current->extra);
    if (auto colour = workbench::draft::prompt_symbol_color(copy)) return colour;
  }
  return live_symbol_color(live_layout);
}

}  // namespace

// Returns an error for an unknown terminal, unreadable terminal settings or an unreadable draft. A
// missing configuration or a missing draft is no error and leaves that side at its defaults.
std::expected<LiveDraftView, std::string> build_live_draft_view(std::string_view terminal_id) {
  LiveDraftView view;
  // The cleaned id is used from here on for the adapter, the folder and the draft's assignments,
  // so " Kitty " and "kitty" give the same view.
  view.terminal_id = system::text::unicode_lower(lib::trim_unicode(terminal_id));
  // Declared outside the block so that the settings outlast the registry and the adapter, which
  // are needed only for this one reading.
  std::optional<adapters::TerminalApplyRequest> settings;
  {
    const auto registry = adapters::build_adapter_registry();
    const auto adapter = adapters::find_terminal_adapter(registry.terminals, view.terminal_id);
    if (!adapter)
      return std::unexpected(fmt::format(
          fmt::runtime(lib::lang_text("Unbekanntes Terminal: {}", "Unknown terminal: {}")), view.terminal_id));
    auto read = adapter->adapter_read_current();
    if (!read) return std::unexpected(lib::describe_app_error(read.error()));
    settings = std::move(*read);
  }
  view.config_found = settings.has_value();
  view.live = workbench::draft::summarize_live_terminal(settings).value_or(DesignSummary{});
  std::optional<design::model::BackgroundImageModel> live_image;
  // A background without a path is not taken as a live image, so it is neither shown nor compared.
  if (settings && settings->background_image && settings->background_image->path) live_image = settings->background_image;

  const auto folder = workbench::view::terminal_config_folder(view.terminal_id);
  const workbench::live::LivePromptSettings prompt = live_prompt_of(folder);
  // The line that assigns view.live as a whole must stay ahead of this and the following copies,
  // or it would erase them.
  copy_live_prompt(prompt, view.live);
  view.live_prompt_own_format = prompt.own_format;
  view.live.run_at_start = workbench::view::detect_current_shell();
  const workbench::live::LiveFetchView fetch_view = live_fetch_of(folder);
  // A fastfetch configuration with an error leaves its summary fields unset, while the rest of the
  // view is still built.
  if (!fetch_view.error) copy_live_fetch(fetch_view, view.live);
  view.live_fetch_entries_over_limit = fetch_view.entries_over_limit;
  // Points into fetch_view, which lives until the function returns.
  const FetchLayout* live_fetch = fetch_view.layout ? &*fetch_view.layout : nullptr;

  auto read_draft = design::store::current_draft();
  if (!read_draft) return std::unexpected(lib::describe_app_error(read_draft.error()));
  const std::optional<DesignModel>& current = *read_draft;
  if (current) view.draft = workbench::live::summarize_design(*current);

  if (current) {
    // The view carries a single padding number, the first of the assignment's values.
    if (const auto* own = design::document::find_terminal_assignment(current->terminal_assignments, view.terminal_id);
        own && own->padding)
      view.draft_padding = (*own->padding)[0];
    if (current->global.background_image) view.draft_background_image = workbench::live::background_image_view(*current->global.background_image);
    view.draft_background_image_cleared = workbench::live::markers::flag(current->extra, workbench::live::markers::kBackgroundImageCleared);
  }
  // Asked even without a draft: animation files still in the folder then make the view dirty.
  view.draft_animation = terminal_view::animation::animation_view_state(current);
  if (live_image) view.live_background_image = workbench::live::background_image_view(*live_image);

  const FetchLayout* own_fetch = fetch_layout_of(current);
  // An applied accent shows as the colour of the prompt's symbol; no live file names it otherwise.
  DesignSummary live_for_test = normalised_live(view.live, view.draft, current, live_fetch);
  live_for_test.accent = live_symbol_color(prompt.layout);
  // A draft without a prompt of its own writes none: its accent shows nowhere (a look taken over
  // from a terminal holds one from the palette).
  if (!(current && current->global.prompt.layout)) live_for_test.accent = view.draft.accent;
  // One difference is enough. The summaries are compared through the adjusted copy, while logo
  // images, line colours, animation files and the background image have tests of their own. A
  // background marked as cleared counts only while a live image exists, because otherwise there is
  // nothing to remove.
  view.draft_dirty =
      workbench::draft::design_summaries_differ(live_for_test, view.draft) ||
      fetch_logo_dirty(own_fetch, live_fetch) || view.draft_animation.dirty ||
      (view.draft_background_image_cleared && live_image) ||
      workbench::live::background_images_differ(live_image, current ? current->global.background_image : std::nullopt);

  const StarshipLayout* draft_layout = current && current->global.prompt.layout ? &*current->global.prompt.layout : nullptr;
  // The draft's layout goes before the live one. If neither exists, the prompt order and the
  // segment backgrounds stay empty.
  const StarshipLayout* layout = draft_layout ? draft_layout : prompt.layout ? &*prompt.layout : nullptr;
  view.protected_modules =
      draft_layout ? workbench::live::prompt_blocks_from_modules(draft_layout->lines).protected_modules : prompt.protected_modules;
  if (layout) {
    view.prompt_order = prompt_order_of(layout->lines);
    view.seg_backgrounds = seg_backgrounds_of(*layout);
  }
  view.symbol_color = symbol_color_of(current, prompt.layout);
  // A draft without its own prompt shows the live prompt's details, so an editor starts from what
  // the terminal displays now.
  if (draft_layout) view.draft_prompt = workbench::live::prompt_details_view(*current);
  else if (prompt.layout) view.draft_prompt = *view.live.prompt_details;
  if (current) {
    view.draft_ansi = workbench::live::draft_ansi_hex_list(current->global.palette.roles);
    for (const auto& colour : current->global.logo.line_colors)
      view.draft_logo_line_colors.push_back(design::model::format_hex(colour));
  }
  // own_fetch points into the draft read above; the path is copied, so the returned view does not
  // depend on it.
  if (own_fetch)
    if (const auto* image = std::get_if<FetchLogoImage>(&own_fetch->logo)) view.draft_logo_image_path = image->path;
  return view;
}

// Shared by the read command and the draft switch, so both answer with the same object or with the
// plain error text.
commands::Outcome reply_live_draft_view(const std::expected<LiveDraftView, std::string>& view) {
  if (!view) return commands::fail_message(view.error());
  return commands::ok(serialize_live_draft_view(*view));
}

commands::Outcome v2_read_terminal_colors(const commands::Args& args) {
  return reply_live_draft_view(build_live_draft_view(args.text("terminalId")));
}

}  // namespace zarnwick::terminal_view
