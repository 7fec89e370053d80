/*
 * Turns one terminal's live and draft settings into a flat JSON object, in which null stands for a
 * value that is not set. The value() overloads convert single optional fields, Writer picks a
 * field from the live or the draft summary and prefixes its key, and serialize_live_draft_view
 * lists the keys. serialize_design_load_reply nests that object in a larger reply. The shell
 * lookup at the end shares no state with the serializers.
 */
#include "v2/view/live_draft_view.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "adapters/registry/registry.hpp"
#include "diagnostics/capability_report_json.hpp"
#include "system/scan.hpp"

namespace zarnwick::v2::view {
namespace {

using mod::DesignSummary;
using mod::TextMap;
using platform::json::Json;

// Writer picks among these overloads by the field's type, so a new field type in DesignSummary
// needs a matching one here. A string that is set but empty stays a string; an unset one becomes
// null.
Json value(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json value(const std::optional<bool>& v) { return v ? Json(*v) : Json(nullptr); }
Json value(const std::optional<float>& v) {
  // JSON has no NaN or infinity, so such a number is written as null, just like an unset one.
  return v && std::isfinite(*v) ? platform::json::f32(*v) : Json(nullptr);
}
// std::optional<bool> satisfies this template too, but the plain bool overload wins overload
// resolution, so flags stay JSON booleans instead of turning into 0 and 1.
template <class Int>
  requires std::is_integral_v<Int>
Json value(const std::optional<Int>& v) {
  return v ? Json(static_cast<std::int64_t>(*v)) : Json(nullptr);
}
Json value(const std::optional<std::vector<std::string>>& v) { return v ? Json(*v) : Json(nullptr); }
// Starts from an object, so an empty map is written as {} rather than null; the optional overload
// below adds the null for an unset map.
Json object_of(const TextMap& map) {
  Json out = Json::object();
  for (const auto& [k, text] : map) out[k] = text;
  return out;
}
Json value(const std::optional<TextMap>& v) { return v ? object_of(*v) : Json(nullptr); }
Json value(const std::optional<design::sysinfo::BarStyle>& v) { return v ? serialize_bar_style(*v) : Json(nullptr); }
Json value(const std::optional<mod::FetchExtrasView>& v) {
  return v ? mod::write_fetch_extras_view(*v) : Json(nullptr);
}
Json value(const std::optional<mod::BackgroundImageView>& v) { return v ? mod::to_json(*v) : Json(nullptr); }

// Keeps a reference to the view, not a copy, so the view must outlive the writer. take() moves the
// result out and therefore comes last.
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
  // The member pointer names the field once for both sides: both("bg", &S::bg) writes live_bg from
  // the live summary and draft_bg from the draft one.
  template <class T>
  void both(std::string_view key, std::optional<T> DesignSummary::*field) {
    live(key, field);
    draft(key, field);
  }
  Json& operator[](std::string_view key) { return o_[std::string(key)]; }
  Json take() { return std::move(o_); }

 private:
  const LiveDraftView& v_;
  Json o_ = Json::object();
};

}  // namespace

Json serialize_bar_style(const design::sysinfo::BarStyle& s) {
  // The stored form in the same member order, but it writes unset elapsed, total and width as null.
  Json out = design::sysinfo::to_json(s);
  // Drops null members, so an unset one is missing from the result. erase returns the next
  // element; advancing an iterator that was just erased would be invalid.
  for (auto it = out.begin(); it != out.end();) it = it->is_null() ? out.erase(it) : std::next(it);
  return out;
}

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
  // Unlike the item colour maps further down, which become null when unset, these two are objects
  // in any case: an unset map is written as {}.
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
  const auto& live_right = v.live.right_prompt;
  // An empty live right prompt counts as none and becomes null, while the draft keeps an empty
  // string as it is, so a draft that blanks the prompt can be told from one that leaves it unset.
  w["live_right_prompt"] = live_right && !live_right->empty() ? Json(*live_right) : Json(nullptr);
  w.draft("right_prompt", &S::right_prompt);
  w.both("cursor_trail", &S::cursor_trail);
  w.both("add_newline", &S::add_newline);
  w.both("transient", &S::transient);
  w["live_prompt_own_format"] = v.live_prompt_own_format;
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
  w["draft_prompt"] = mod::to_json(v.draft_prompt);
  w["draft_animation"] = v2::animation::to_json(v.draft_animation);
  w.draft("cursor_color", &S::cursor_color);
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
  o["capabilities"] = diagnostics::terminal_capabilities_to_json(reply.capabilities);
  return o;
}

// Has three results: true or false once the shell's configuration was read, and nothing when no
// adapter matches the shell or the read fails or yields nothing.
std::optional<bool> detect_current_shell() {
  const system::SystemInfo snapshot = system::scan_system();
  // The active shell wins, then the first available one, then bash. With no active shell, an
  // unavailable zsh and an available fish, the result is "fish".
  std::string shell = "bash";
  if (snapshot.active_shell) {
    shell = snapshot.active_shell->id;
  } else if (auto it = std::ranges::find_if(snapshot.shells, &system::DetectedComponent::available);
             it != snapshot.shells.end()) {
    shell = it->id;
  }
  const auto registry = adapters::build_adapter_registry();
  const auto adapter = std::ranges::find_if(registry.shells, [&](const auto& a) {
    return adapters::capabilities::ascii_equal_folded(a->adapter_id(), shell);
  });
  if (adapter == registry.shells.end()) return std::nullopt;
  auto read = (*adapter)->shell_read_current();
  if (!read || !*read) return std::nullopt;
  return std::ranges::find((*read)->tool_integrations, "fastfetch") != (*read)->tool_integrations.end();
}

}  // namespace zarnwick::v2::view
