/*
 * Turns the page's logo and system-information choices into the draft's fetch layout, logo
 * settings and markers. Text arguments are folded and checked by the parse, split and normalize
 * helpers, which hand back either a clean value or a refusal text. build_fetch_settings calls them
 * first and writes to the draft only once none has refused, so a refused save leaves the draft as
 * it was. It starts from the draft's own layout, or from the live one when the draft has none,
 * reuses that layout's lines where the chosen modules match, and puts the lines the page does not
 * edit back among them.
 */
#include "workbench/draft/fetch_settings.hpp"

#include <algorithm>
#include <array>

#include "design/sysinfo/fetch_catalog.hpp"
#include "design/validation/issue.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/unicode.hpp"
#include "system/text/text.hpp"
#include "workbench/draft/colors.hpp"
#include "workbench/live/markers.hpp"
#include "workbench/live/summary.hpp"

namespace zarnwick::workbench::draft {
namespace {

namespace dv = design::validation;
namespace markers = workbench::live::markers;
using design::logo::LogoMode;
using design::logo::LogoStyle;
using design::model::ColorRef;
using design::model::ColorRgb;
using design::sysinfo::FetchLogoBuiltin;
using design::sysinfo::FetchLogoCustom;
using design::sysinfo::FetchLogoKeep;
using design::sysinfo::FetchLogoNone;
using design::sysinfo::FetchLogoSpin;

// The build step branches on these names. One it does not name, as now with block, emblem and
// generated, ends in its last branch and becomes a generated logo, so a new style needs a branch
// of its own if it should behave otherwise.
constexpr std::array<std::string_view, 8> kLogoStyles = {"spin",   "block",  "image",   "emblem",
                                                         "custom", "distro", "minimal", "generated"};
// These strings are stored in the marker and compared literally by default_fetch_modules, so a
// changed spelling has to be changed there too; a name without a branch there gets the standard
// list.
constexpr std::array<std::string_view, 3> kSysinfoStyles = {"kompakt", "standard", "ausführlich"};

void set_marker(DesignModel& draft, std::string_view key, Json value) { draft.extra[std::string(key)] = std::move(value); }
void remove_marker(DesignModel& draft, std::string_view key) { draft.extra.erase(std::string(key)); }

// A colour argument given and not blank: the checked colour; blank or absent: nothing.
Checked<std::optional<ColorRgb>> given_colour(const std::optional<std::string>& text) {
  if (!text) return std::optional<ColorRgb>();
  const std::string_view trimmed = lib::trim_unicode(*text);
  if (trimmed.empty()) return std::optional<ColorRgb>();
  auto colour = require_hex_color(trimmed);
  if (!colour) return std::unexpected(std::move(colour.error()));
  return std::optional<ColorRgb>(*colour);
}

// Two lines that both lack an origin count as the same when their modules agree.
bool same_origin(const FetchItem& a, const FetchItem& b) { return a.module == b.module && a.origin == b.origin; }

}  // namespace

// Unicode folding, not ASCII, is what lets "AUSFÜHRLICH" match the stored "ausführlich".
std::string folded_name(std::string_view text) { return system::text::unicode_lower(lib::trim_unicode(text)); }

// A missing marker and one that cannot be read as a map of strings both give an empty map, so a
// caller cannot tell them apart.
std::map<std::string, std::string> read_text_map_marker(const DesignModel& draft, std::string_view key) {
  if (const Json* v = markers::find(draft.extra, key))
    if (auto map = markers::read_string_map_value(*v)) return std::move(*map);
  return {};
}

// Returns the folded name rather than the caller's spelling, so later code can compare it with
// plain ==.
Checked<std::string> parse_logo_style(std::string_view text) {
  const std::string name = folded_name(text);
  if (std::ranges::find(kLogoStyles, name) != kLogoStyles.end()) return name;
  return std::unexpected(dv::localized("Unbekannter Logo-Stil „{}“", "Unknown logo style '{}'", name));
}

Checked<std::string> parse_sysinfo_style(std::string_view text) {
  const std::string name = folded_name(text);
  if (std::ranges::find(kSysinfoStyles, name) != kSysinfoStyles.end()) return name;
  return std::unexpected(
      dv::localized("Unbekannter Systeminfo-Detailgrad „{}“", "Unknown system info detail level '{}'", name));
}

Checked<std::vector<std::string>> normalize_fetch_modules(const std::vector<std::string>& modules,
                                                          const std::vector<FetchItem>& listed) {
  std::vector<std::string> ids;
  // A module may stand as often as the lines the page was shown hold it: a user's second entry
  // of one module is a line of its own.
  auto room = [&](std::string_view id) {
    // With two cpu lines listed, the entries cpu, cpu, cpu give two ids: the second passes because
    // 1 < 2, the third is dropped because 2 < 2 fails. A module that is not listed gets in once.
    // Surplus entries are dropped silently, not refused.
    const auto held = std::ranges::count(ids, id);
    const auto shown = std::ranges::count_if(listed, [&](const FetchItem& item) { return item.module == id; });
    return held == 0 || held < shown;
  };
  for (const auto& entry : modules) {
    const std::string_view trimmed = lib::trim_unicode(entry);
    // Disk entries are handled before lower-casing, so the path is not folded here.
    if (auto path = design::sysinfo::fetch_catalog_match_disk_prefix(trimmed)) {
      std::string id = "disk:" + std::string(*path);
      if (room(id)) ids.push_back(std::move(id));
      continue;
    }
    const std::string lower = system::text::unicode_lower(trimmed);
    const auto known = std::ranges::find(workbench::live::FASTFETCH_MODULE_IDS, lower);
    if (known == workbench::live::FASTFETCH_MODULE_IDS.end())
      return std::unexpected(dv::localized("Unbekanntes Systeminfo-Modul „{}“", "Unknown system info module '{}'", entry));
    // "break" is exempt from the limit and may repeat freely, since each one is kept as an entry
    // of its own.
    if (*known == "break" || room(*known)) ids.emplace_back(*known);
  }
  return ids;
}

// The one test for which base lines the page's list stands for. Matching, counting and the
// unchanged-level case all rely on it, so they must keep agreeing on it.
bool is_listed_fetch_item(const FetchItem& item) {
  return item.enabled && !item.keep_native && workbench::live::is_known_fetch_module(item.module);
}

// The lists hold 4, 8 and 12 modules, sizes that fall into the bands shown_sysinfo_level uses to
// guess a level from a line count. Any other level text gets the standard list.
std::vector<std::string> default_fetch_modules(std::string_view level) {
  if (level == "kompakt") return {"os", "kernel", "shell", "terminal"};
  if (level == "ausführlich")
    return {"os",       "host",     "kernel",       "uptime", "packages", "shell",
            "terminal", "terminalfont", "cpu",      "gpu",    "memory",   "disk"};
  return {"os", "kernel", "uptime", "packages", "shell", "terminal", "cpu", "memory"};
}

Checked<std::vector<std::string>> split_custom_logo_lines(std::string_view text) {
  std::string unified;
  unified.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a "\r" directly before "\n" is dropped. One in the middle of a line stays and is
    // refused below as a control character.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    unified.push_back(text[i]);
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final newline opens no extra line: "a\n" gives one line, "a\n\nb" gives three with an empty
  // middle one.
  while (start < unified.size()) {
    const std::size_t end = unified.find('\n', start);
    const std::string_view line = std::string_view(unified).substr(start, end == std::string::npos ? end : end - start);
    // Only the end is trimmed, because leading spaces are part of the drawing.
    lines.emplace_back(lib::trim_unicode_end(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Also true for no lines at all, so empty text is refused here as well.
  if (std::ranges::all_of(lines, [](const std::string& l) { return l.empty(); }))
    return std::unexpected(
        lib::lang_text("Eigenes ASCII-Logo darf nicht leer sein", "A custom ASCII logo must not be empty"));
  if (lines.size() > 64)
    return std::unexpected(lib::lang_text("Eigenes ASCII-Logo hat zu viele Zeilen (max. 64)",
                                          "The custom ASCII logo has too many lines (at most 64)"));
  for (const auto& line : lines) {
    bool bad = dv::char_count(line) > 120;
    for (std::size_t pos = 0; !bad && pos < line.size();) {
      // A successful decode moves pos past the character; on a failed one the loop steps a single
      // byte itself, so malformed bytes are skipped, not refused. Tabs fall under 0x20 and are
      // refused.
      auto cp = lib::decode_utf8_at(line, pos);
      if (!cp) {
        ++pos;
        continue;
      }
      bad = *cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F);
    }
    if (bad)
      return std::unexpected(
          lib::lang_text("Eigenes ASCII-Logo enthält ungültige Steuerzeichen oder zu lange Zeilen",
                         "The custom ASCII logo contains invalid control characters or lines that are too long"));
  }
  return lines;
}

std::vector<FetchItem> build_fetch_items(const std::vector<std::string>& ids, const std::optional<FetchLayout>& base) {
  std::vector<FetchItem> items;
  items.reserve(ids.size());
  // Marks base lines already taken, so a repeated module gets the next matching line instead of a
  // second copy of the first: two cpu ids take the first and then the second cpu line, each with
  // its own settings.
  std::vector<bool> used(base ? base->items.size() : 0, false);
  for (const auto& id : ids) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; base && i < base->items.size() && !found; ++i)
      if (!used[i] && base->items[i].module == id && is_listed_fetch_item(base->items[i])) found = i;
    if (found) used[*found] = true;
    items.push_back(found ? base->items[*found] : design::sysinfo::new_fetch_item(id));
  }
  return items;
}

// Each kept line goes right behind its nearest earlier base neighbour that is still present, or to
// the front if there is none. With base A, X, B, new order B, A and X kept, the result is B, A, X.
// Going through the base in ascending order lets a kept line anchor the next one, so neighbours
// keep their order. The kept vector needs an entry for every base item.
std::vector<FetchItem> reinsert_kept_items(std::vector<FetchItem> items, const std::vector<FetchItem>& base_items,
                                           const std::vector<bool>& kept) {
  for (std::size_t i = 0; i < base_items.size(); ++i) {
    if (!kept[i]) continue;
    std::size_t at = 0;
    for (std::size_t back = i; back-- > 0;) {
      const auto match = std::ranges::find_if(items, [&](const FetchItem& n) { return same_origin(n, base_items[back]); });
      if (match != items.end()) {
        at = static_cast<std::size_t>(match - items.begin()) + 1;
        break;
      }
    }
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), base_items[i]);
  }
  return items;
}

namespace {

// Lines that are just another detail level's own are those an earlier design wrote (the user's
// own rows beside them make the count look like this level's): the design gives its level's.
bool lines_of_another_level(const std::vector<FetchItem>& listed, std::string_view level) {
  std::vector<std::string> ids;
  for (const FetchItem& item : listed) ids.push_back(item.module);
  return std::ranges::any_of(kSysinfoStyles, [&](std::string_view other) {
    return other != level && ids == default_fetch_modules(other);
  });
}

}  // namespace

std::string shown_sysinfo_level(const DesignModel& draft, const std::optional<FetchLayout>& base) {
  if (auto level = markers::text(draft.extra, markers::kSysinfoStyle)) return *level;
  // Without a marker the count of all base lines decides, the user's own included: 1 to 4 is
  // kompakt, 5 to 9 standard, 10 or more ausführlich, and none is standard.
  const std::size_t count = base ? base->items.size() : 0;
  return count == 0 ? "standard" : count < 5 ? "kompakt" : count >= 10 ? "ausführlich" : "standard";
}

Checked<void> build_fetch_settings(DesignModel& draft, const V2SaveFastfetchArgs& zone,
                                   const std::optional<FetchLayout>& live_layout) {
  auto style = parse_logo_style(zone.logo_style);
  if (!style) return std::unexpected(std::move(style.error()));
  auto level = parse_sysinfo_style(zone.sysinfo_style);
  if (!level) return std::unexpected(std::move(level.error()));

  auto& fastfetch = draft.global.fastfetch;
  // A copy, not a reference: the draft's layout is replaced further down while base is still the
  // source for matching.
  const std::optional<FetchLayout> base = fastfetch.layout ? fastfetch.layout : live_layout;

  auto logo_colour = given_colour(zone.logo_color);
  if (!logo_colour) return std::unexpected(std::move(logo_colour.error()));
  auto key_colour = given_colour(zone.sysinfo_color);
  if (!key_colour) return std::unexpected(std::move(key_colour.error()));

  const bool shown = zone.show_logo;
  std::vector<std::string> custom_lines;
  if (shown && *style == "custom") {
    if (!zone.logo_text)
      return std::unexpected(lib::lang_text("Eigenes ASCII-Logo fehlt", "Custom ASCII logo is missing"));
    auto lines = split_custom_logo_lines(*zone.logo_text);
    if (!lines) return std::unexpected(std::move(lines.error()));
    custom_lines = std::move(*lines);
  }

  std::vector<FetchItem> listed;
  if (base) std::ranges::copy_if(base->items, std::back_inserter(listed), is_listed_fetch_item);
  std::vector<std::string> ids;
  if (zone.sysinfo_modules) {
    auto normalized = normalize_fetch_modules(*zone.sysinfo_modules, listed);
    if (!normalized) return std::unexpected(std::move(normalized.error()));
    // The shown level must be worked out before the markers are set below; afterwards it would
    // always equal the requested one.
    ids = std::move(*normalized);
  } else if (base && !base->items.empty() && *level == shown_sysinfo_level(draft, base) &&
             !lines_of_another_level(listed, *level)) {
    // No list shown (every line is the user's own) and the detail level as it was: the lines
    // stay, and no default line joins them.
    for (const FetchItem& item : listed) ids.push_back(item.module);
  } else {
    ids = default_fetch_modules(*level);
  }

  // Starting from the base carries over every layout setting not changed here. From this point
  // nothing refuses any more.
  FetchLayout layout = base ? *base : FetchLayout{};
  if (*style != "spin") {
    layout.logo_spin = false;
    layout.logo_spin_speed.reset();
    layout.logo_spin_tilt.reset();
  }
  const design::sysinfo::FetchLogo* base_logo = base ? &base->logo : nullptr;
  if (!shown) {
    layout.logo = FetchLogoNone{};
  } else if (*style == "custom") {
    FetchLogoCustom custom;
    custom.lines = custom_lines;
    if (*logo_colour) custom.color = ColorRef(**logo_colour);
    layout.logo = std::move(custom);
  } else if (*style == "spin") {
    // An existing spin logo keeps its own speed and tilt; the fixed values serve only when there
    // was none.
    if (base_logo && std::holds_alternative<FetchLogoSpin>(*base_logo)) layout.logo = *base_logo;
    else layout.logo = FetchLogoSpin{.speed_per_frame = 10, .tilt = 15, .angle = std::nullopt};
  } else if (base_logo && std::holds_alternative<FetchLogoBuiltin>(*base_logo)) {
    layout.logo = *base_logo;
  } else {
    layout.logo = FetchLogoKeep{};
  }
  layout.modules_policy = design::sysinfo::MergePolicy::Replace;

  std::vector<FetchItem> items;
  // With the zone switched off no module lines are built, yet the kept lines below still return,
  // so hiding does not delete the user's own rows.
  if (zone.show_sysinfo) items = build_fetch_items(ids, base);
  if (base) {
    // The lines the page does not edit stay where they were among the others.
    std::vector<bool> kept(base->items.size(), false);
    for (std::size_t i = 0; i < base->items.size(); ++i) {
      const FetchItem& item = base->items[i];
      // Lines of known modules that the page edits are already represented by the new items. What
      // goes on is custom rows, keep_native lines and modules not known here.
      if (item.module != "custom" && !item.keep_native && workbench::live::is_known_fetch_module(item.module)) continue;
      const bool duplicate = item.module != "custom" && std::ranges::any_of(items, [&](const FetchItem& n) {
        return n.module == item.module && n.origin && item.origin && *n.origin == *item.origin;
      });
      if (duplicate) continue;
      // A line whose module is among the chosen ids would otherwise appear twice. keep_native
      // lines are exempt from this test.
      if (item.module != "custom" && zone.show_sysinfo && !item.keep_native &&
          std::ranges::find(ids, item.module) != ids.end())
        continue;
      kept[i] = true;
    }
    items = reinsert_kept_items(std::move(items), base->items, kept);
  }
  layout.items = std::move(items);
  fastfetch.layout = std::move(layout);

  auto& logo = draft.global.logo;
  if (!shown) {
    logo.mode = LogoMode::Off;
  } else if (*style == "spin" || *style == "distro" || *style == "minimal") {
    logo.mode = LogoMode::Distro;
  } else if (*style == "image") {
    logo.mode = LogoMode::Custom;
  } else if (*style == "custom") {
    logo.mode = LogoMode::Custom;
    // The rows are appended below, so old art has to go first. They are cut from the raw text and,
    // unlike the layout's lines, keep trailing spaces; the text is known to be present because a
    // shown custom logo without it was refused above.
    logo.custom_art.clear();
    const std::string_view text = *zone.logo_text;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
      if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
      logo.custom_art.emplace_back(line);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  } else {
    logo.mode = LogoMode::Generated;
    logo.style = LogoStyle::Soft;
    // A text already set survives; the fallback only keeps a generated logo from being blank.
    if (!logo.text || logo.text->empty()) logo.text = "ZW";
  }

  set_marker(draft, markers::kLogoStyle, *style);
  set_marker(draft, markers::kSysinfoStyle, *level);
  // A single chosen colour replaces the gradient and the per-line colours, which would otherwise
  // remain beside it.
  if (*logo_colour) {
    set_marker(draft, markers::kLogoColor, design::model::format_hex(**logo_colour));
    logo.color_override = **logo_colour;
    logo.gradient_to.reset();
    logo.line_colors.clear();
  }
  if (*key_colour) set_marker(draft, markers::kSysinfoColor, design::model::format_hex(**key_colour));
  // Absent and empty differ: an absent colour leaves marker and override alone, an empty string
  // clears them. Text of spaces only counts as no colour but is not empty, so it changes nothing.
  // This must follow the assignment of the layout, which it dereferences.
  if (zone.logo_color && zone.logo_color->empty()) {
    remove_marker(draft, markers::kLogoColor);
    logo.color_override.reset();
    fastfetch.layout->logo_color.reset();
    if (auto* custom = std::get_if<FetchLogoCustom>(&fastfetch.layout->logo)) custom->color.reset();
  }
  // The lines that lose a cleared key colour are settled with the other line colours.
  if (zone.sysinfo_color && zone.sysinfo_color->empty()) remove_marker(draft, markers::kSysinfoColor);
  return {};
}

}  // namespace zarnwick::workbench::draft
