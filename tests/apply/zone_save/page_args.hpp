/*
 * Turns a flat view of live_ and draft_ fields into the JSON arguments of a fetch save. Small
 * readers pick the draft's value or the live one and drop members of the wrong type;
 * page_fetch_args puts the record together from them and lays the caller's changes over it last.
 * page_replay_saves runs that twice, first plain to see which values are null and then with
 * explicit empty values in their place, and adds the row labels and icons. No state is kept
 * between calls.
 */
#pragma once
// The fetch zone's save record as the page builds it from the terminal's live/draft view: the
// same fields, defaults and fallbacks as the page's record reader and its argument builder, so
// that a test saves exactly what a click in the page saves. A page test holds the two to the
// same fixtures (tests/apply/zone_save/fixtures).
#include <string>

#include "platform/json/json.hpp"

namespace zarnwick::apply::test {

using platform::json::Json;

namespace page {

inline bool has(const Json& v) { return !v.is_null(); }
// The draft's value when it has one of the right kind, else the live one, else null.
inline Json both(const Json& view, const std::string& field, bool (Json::*kind)() const) {
  // A draft value of the wrong type doesn't hide the live one: with is_boolean, draft "yes" and
  // live true give true.
  for (const char* side : {"draft_", "live_"}) {
    auto it = view.find(side + field);
    if (it != view.end() && ((*it).*kind)()) return *it;
  }
  return nullptr;
}
// Only null is replaced; false, 0 and an empty string count as values and stay.
inline Json or_default(Json v, Json fallback) { return v.is_null() ? fallback : v; }
inline Json empty_to_null(const Json& v) { return v.is_string() && v.get<std::string>().empty() ? Json(nullptr) : v; }
// A map of its string members, or null for anything that is no object.
inline Json text_map(const Json& v) {
  if (!v.is_object()) return nullptr;
  Json out = Json::object();
  // Other members are dropped one by one, so {"a": "x", "b": 1} gives {"a": "x"}. An empty object
  // stays an object, which callers tell apart from null.
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it.value().is_string()) out[it.key()] = it.value();
  return out;
}
inline Json text_list(const Json& v) {
  if (!v.is_array()) return nullptr;
  Json out = Json::array();
  for (const Json& x : v)
    if (x.is_string()) out.push_back(x);
  return out;
}
inline Json field(const Json& view, const std::string& key) {
  auto it = view.find(key);
  return it == view.end() ? Json(nullptr) : *it;
}

}  // namespace page

// The record `fastfetchArgs(buildWorkingDesign(view), changes)` sends.
inline Json page_fetch_args(const Json& view, const Json& changes = Json::object()) {
  using namespace page;
  const auto str = &Json::is_string;
  const auto boolean = &Json::is_boolean;
  const auto number = &Json::is_number;
  // An empty draft array is still an array, so it wins over the live list; the live one is read
  // only when the draft has no array at all.
  const auto list = [&](const std::string& f) {
    Json d = text_list(field(view, "draft_" + f));
    return d.is_null() ? text_list(field(view, "live_" + f)) : d;
  };
  const Json accent = or_default(both(view, "accent", str), "#d97736");
  const Json logo_color = both(view, "logo_color", str);
  const Json style = or_default(both(view, "logo_style", str), "minimal");
  // The style as it will be once the changes are laid over the record. What depends on the style
  // follows this one: a view with minimal and a change to custom gets logoLineColors.
  const std::string sent_style =
      changes.contains("logoStyle") && changes["logoStyle"].is_string() ? changes["logoStyle"].get<std::string>()
                                                                        : style.get<std::string>();
  const bool auto_style = sent_style == "distro" || sent_style == "minimal" || sent_style == "image";
  // Without a logo colour of its own, the record holds the colour back unless the style moves to
  // one outside the three above. From minimal to generated, the accent is sent and logoColorAuto
  // is set; staying on generated sends null and no auto mark.
  const bool withheld = logo_color.is_null() && (sent_style == style.get<std::string>() || auto_style);
  const Json logo_text = or_default(both(view, "logo_text", str), "");
  const Json present_style = field(view, "draft_logo_style");
  Json out = Json::object();
  out["showLogo"] = or_default(both(view, "show_logo", boolean), true);
  out["logoStyle"] = style;
  out["logoText"] = empty_to_null(logo_text);
  // Here an empty text stays "" for generated letters, while logoText above turns it into null.
  out["logoLetters"] = sent_style == "generated" ? logo_text : Json(nullptr);
  // The draft alone counts here: a missing style gives block, an empty one null.
  Json letter = field(view, "draft_logo_letter_style");
  out["logoLetterStyle"] = empty_to_null(letter.is_string() ? letter : Json("block"));
  out["logoSmall"] = or_default(both(view, "logo_small", boolean), false);
  {
    // Once the draft has a style or size, its distro is used even when it is null. A drafted style
    // with live_logo_distro "arch" and no draft distro therefore sends null, not "arch".
    const bool drafted = has(present_style) || has(field(view, "draft_logo_small"));
    Json d = field(view, drafted ? "draft_logo_distro" : "live_logo_distro");
    out["logoDistro"] = d.is_string() ? d : Json(nullptr);
  }
  out["logoColor"] = withheld ? Json(nullptr) : empty_to_null(or_default(logo_color, accent));
  if (logo_color.is_null() && !withheld && !changes.contains("logoColor")) out["logoColorAuto"] = true;
  {
    // Same idea as for the distro, but here a drafted colour or gradient switches to the draft and
    // a drafted size doesn't.
    const bool drafted = has(present_style) || has(field(view, "draft_logo_color")) ||
                         has(field(view, "draft_logo_gradient_to"));
    Json g = field(view, drafted ? "draft_logo_gradient_to" : "live_logo_gradient_to");
    out["logoGradientTo"] = g.is_string() ? g : Json(nullptr);
  }
  // The key is left out altogether for other styles, which differs from sending null.
  if (sent_style == "custom") {
    Json lines = text_list(field(view, "draft_logo_line_colors"));
    out["logoLineColors"] = lines.is_array() && !lines.empty() ? lines : Json(nullptr);
  }
  if (sent_style == "image") {
    Json path = field(view, "draft_logo_image_path");
    out["logoImagePath"] = path.is_string() ? path : Json(nullptr);
    out["logoWidth"] = both(view, "logo_width", number);
  }
  out["logoType"] = empty_to_null(or_default(both(view, "logo_type", str), "auto"));
  out["showSysinfo"] = or_default(both(view, "show_sysinfo", boolean), true);
  out["sysinfoStyle"] = or_default(both(view, "sysinfo_style", str), "standard");
  out["sysinfoModules"] = list("sysinfo_modules");
  out["sysinfoColor"] = both(view, "sysinfo_color", str);
  out["runAtStart"] = or_default(both(view, "run_at_start", boolean), false);
  out["barMode"] = both(view, "bar_mode", str);
  {
    Json bar = field(view, "draft_bar_style");
    if (!bar.is_object()) bar = field(view, "live_bar_style");
    if (bar.is_object()) {
      Json read = Json::object();
      // The record has each of these eight keys whatever the bar style holds: a missing or wrongly
      // typed one is null. Only width has to be a number.
      for (const char* k : {"elapsed", "total", "width", "border_left", "border_right", "color_elapsed",
                            "color_total", "color_border"}) {
        Json x = field(bar, k);
        read[k] = (std::string(k) == "width" ? x.is_number() : x.is_string()) ? x : Json(nullptr);
      }
      out["barStyle"] = read;
    } else {
      out["barStyle"] = nullptr;
    }
  }
  out["treePrefixes"] = or_default(both(view, "tree_prefixes", boolean), false);
  out["groupBox"] = empty_to_null(or_default(both(view, "group_box", str), "none"));
  for (const char* f : {"group_titles", "group_colors"}) {
    Json l = list(f);
    out[std::string(f) == "group_titles" ? "groupTitles" : "groupColors"] =
        l.is_array() && !l.empty() ? l : Json(nullptr);
  }
  out["sysinfoValueColor"] = both(view, "sysinfo_value_color", str);
  for (const char* f : {"item_key_colors", "item_value_colors"}) {
    Json d = text_map(field(view, std::string("draft_") + f));
    // Unlike the lists above, an empty draft map falls back to the live one. For lists, an empty
    // draft hides the live list and null is sent.
    if (!d.is_object() || d.empty()) d = text_map(field(view, std::string("live_") + f));
    out[std::string(f) == "item_key_colors" ? "itemKeyColors" : "itemValueColors"] =
        d.is_object() && !d.empty() ? d : Json(nullptr);
  }
  out["showSysinfoIcons"] = or_default(both(view, "show_sysinfo_icons", boolean), false);
  out["sysinfoSeparator"] = both(view, "sysinfo_separator", str);
  out["alignValues"] = or_default(both(view, "align_values", boolean), false);
  out["alignGap"] = or_default(both(view, "align_gap", number), 0);
  out["showTemps"] = or_default(both(view, "show_temps", boolean), false);
  out["barTrafficLight"] = or_default(both(view, "bar_traffic_light", boolean), false);
  // This has to come last: each change replaces the whole value under its key, null included,
  // whatever was worked out from the view.
  for (auto it = changes.begin(); it != changes.end(); ++it) out[it.key()] = it.value();
  return out;
}

// The modules a fastfetch preset's import reply gives the presets dialog's save
// (`fastfetchModules(reply)`): the non-empty modules of the layout's items, in order.
inline Json page_preset_modules(const Json& reply) {
  // A reply of another shape gives an empty array, and so does a layout without items.
  Json out = Json::array();
  const Json items = reply.is_object() && reply.contains("layout") && reply["layout"].is_object()
                         ? page::field(reply["layout"], "items")
                         : Json(nullptr);
  if (!items.is_array()) return out;
  for (const Json& item : items) {
    const Json module = item.is_object() ? page::field(item, "module") : Json(nullptr);
    if (module.is_string() && !module.get<std::string>().empty()) out.push_back(module);
  }
  return out;
}

// The two saves of the undo replay that reach the fastfetch file, as
// `buildReplayCalls(target, current)` builds them from the view of the design it goes back to
// and the view it leaves.
struct ReplaySaves {
  Json fastfetch;      // the args of v2_save_draft_fastfetch
  Json sysinfo_items;  // the args of v2_save_draft_sysinfo_items
};

inline ReplaySaves page_replay_saves(const Json& target, const Json& current) {
  using namespace page;
  const Json plain = page_fetch_args(target);
  const auto text_or_empty = [](const Json& v) { return v.is_null() ? Json("") : v; };
  Json overrides = Json::object();
  overrides["logoGradientTo"] = text_or_empty(plain["logoGradientTo"]);
  overrides["sysinfoValueColor"] = text_or_empty(plain["sysinfoValueColor"]);
  if (plain["barStyle"].is_object()) {
    overrides["barStyle"] = plain["barStyle"];
  } else {
    Json none = Json::object();
    for (const char* k : {"elapsed", "total", "width", "border_left", "border_right", "color_elapsed", "color_total",
                          "color_border"})
      none[k] = nullptr;
    overrides["barStyle"] = none;
  }
  overrides["groupTitles"] = plain["groupTitles"].is_null() ? Json::array() : plain["groupTitles"];
  overrides["groupColors"] = plain["groupColors"].is_null() ? Json::array() : plain["groupColors"];
  overrides["itemKeyColors"] = plain["itemKeyColors"].is_null() ? Json::object() : plain["itemKeyColors"];
  overrides["itemValueColors"] = plain["itemValueColors"].is_null() ? Json::object() : plain["itemValueColors"];
  if (both(target, "logo_color", &Json::is_string).is_null()) overrides["logoColor"] = "";
  for (const char* own : {"sysinfoColor", "barMode", "sysinfoSeparator"})
    if (plain[own].is_null()) overrides[own] = "";
  // The row texts: every key the current view has, cleared, then the target's.
  const auto labels = [](const Json& view) {
    // A drafted map counts even when empty, unlike the one for item colours; icons below are read
    // from the draft alone.
    Json m = text_map(field(view, "draft_item_labels"));
    if (m.is_null()) m = text_map(field(view, "live_item_labels"));
    return m.is_null() ? Json::object() : m;
  };
  const auto icons = [](const Json& view) {
    Json m = text_map(field(view, "draft_item_icons"));
    return m.is_null() ? Json::object() : m;
  };
  const auto replacing = [](const Json& now, const Json& then) {
    Json out = Json::object();
    // Clearing first and filling in second matters for keys found in both. From {cpu: "CPU", gpu:
    // "GPU"} to {cpu: "Chip"} the result is {cpu: "Chip", gpu: ""}.
    for (auto it = now.begin(); it != now.end(); ++it) out[it.key()] = "";
    for (auto it = then.begin(); it != then.end(); ++it) out[it.key()] = it.value();
    return out;
  };
  return {page_fetch_args(target, overrides),
          {{"itemLabels", replacing(labels(current), labels(target))},
           {"itemIcons", replacing(icons(current), icons(target))}}};
}

}  // namespace zarnwick::apply::test
