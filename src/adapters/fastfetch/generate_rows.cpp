#include "adapters/fastfetch/generate_rows.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "adapters/fastfetch/box_wrap.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

using design::sysinfo::FetchLayout;

// TL TR BL BR H V UJ DJ, in the order of GroupBoxStyle. The rows of left_rounded, left_heavy,
// top_bottom and corners_double are never drawn (those styles have lines of their own).
constexpr std::array<FrameChars, design::sysinfo::kGroupBoxStyleCount> kFrames = {{
    {"┌", "┐", "└", "┘", "─", "│", "┴", "┬"},  // none
    {"┌", "┐", "└", "┘", "─", "│", "┴", "┬"},  // square
    {"╭", "╮", "╰", "╯", "─", "│", "┴", "┬"},  // rounded
    {"╔", "╗", "╚", "╝", "═", "║", "╩", "╦"},  // double
    {"┏", "┓", "┗", "┛", "━", "┃", "┻", "┳"},  // heavy
    {"┌", "┐", "└", "┘", "╌", "┆", "┴", "┬"},  // dashed
    {"┌", "┐", "└", "┘", "─", "│", "┴", "┬"},  // corners_square
    {"╭", "╮", "╰", "╯", "─", "│", "┴", "┬"},  // corners_rounded
    {"┌", "┐", "└", "┘", "─", "│", "┴", "┬"},  // connected
    {"╭", "╮", "╰", "╯", "─", "│", "┴", "┬"},  // connected_rounded
    {"┌", "┐", "└", "┘", "─", "│", "┴", "┬"},  // left_rounded
    {"┌", "┐", "└", "┘", "─", "│", "┴", "┬"},  // left_heavy
    {"┌", "┐", "└", "┘", "─", "│", "┴", "┬"},  // top_bottom
    {"┌", "┐", "└", "┘", "─", "│", "┴", "┬"},  // shadow3d (its top line only)
    {"┌", "┐", "└", "┘", "─", "│", "┴", "┬"},  // corners_double
    {"╔", "╗", "╚", "╝", "═", "║", "╩", "╦"},  // connected_double
    {"┏", "┓", "┗", "┛", "━", "┃", "┻", "┳"},  // connected_heavy
    {"┌", "┐", "└", "┘", "┄", "┆", "┴", "┬"},  // dotted
    {"+", "+", "+", "+", "-", "|", "+", "+"},  // ascii
}};

constexpr std::size_t kBoxWidth = kFrameFill + 2;
static_assert(kBoxWidth == kGeneratedFrameWidth, "the fetch wrapper recognises frames by this width");

std::string rep(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string trimmed(std::string_view text) { return std::string(lib::trim_unicode(text)); }

std::string without_tabs(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\t', ' ');
  return out;
}

bool is_break(const jsonc::Node& entry) { return module_type_lowercase(entry) == "break"; }

std::optional<std::string> group_color(const FetchLayout& layout, std::size_t g) {
  if (g < layout.group_colors.size() && !lib::trim_unicode(layout.group_colors[g]).empty())
    return layout.group_colors[g];
  return std::nullopt;
}

// The first "keyColor" text among the entries [begin, end), unless the group has its own colour.
std::optional<std::string> row_color(const jsonc::Node& array, std::size_t begin, std::size_t end,
                                     const FetchLayout& layout, std::size_t g) {
  if (auto own = group_color(layout, g)) {
    if (lib::trim_unicode(*own) == kTerminalForeground) return std::nullopt;
    return own;
  }
  for (std::size_t i = begin; i < end; ++i) {
    const jsonc::Node* e = array.element(i);
    if (!e->is_object()) continue;
    if (auto c = jsonc_as_string(e->get("keyColor"))) return c;
  }
  return std::nullopt;
}

std::string title_of(const FetchLayout& layout, std::size_t g) {
  return g < layout.group_titles.size() ? trimmed(layout.group_titles[g]) : std::string();
}

// A plain heading line equal to the current title, at the start of each group.
void remove_stale_titles(jsonc::Node& array, const FetchLayout& layout) {
  std::size_t g = 0, kept = 0;
  bool at_start = true;
  for (std::size_t i = 0; i < array.size();) {
    const jsonc::Node& e = *array.element(i);
    if (is_break(e)) {
      if (kept > 0) ++g;
      kept = 0;
      at_start = true;
      ++i;
      continue;
    }
    if (at_start) {
      at_start = false;
      const std::string title = title_of(layout, g);
      if (!title.empty() && e.is_object()) {
        const auto keys = e.keys();
        const bool only_type_format = std::all_of(keys.begin(), keys.end(), [](const std::string& k) {
          return k == "type" || k == "format";
        });
        auto format = jsonc_as_string(e.get("format"));
        if (only_type_format && format && split_color_codes(*format).second == "── " + title + " ──") {
          array.erase(i);
          continue;
        }
      }
    }
    ++kept;
    ++i;
  }
}

void write_headings(jsonc::Node& array, const FetchLayout& layout) {
  if (std::none_of(layout.group_titles.begin(), layout.group_titles.end(),
                   [](const std::string& t) { return !lib::trim_unicode(t).empty(); }))
    return;
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < array.size(); ++i)
    if (!is_break(*array.element(i)) && (i == 0 || is_break(*array.element(i - 1)))) starts.push_back(i);
  for (std::size_t g = starts.size(); g-- > 0;) {
    const std::string title = title_of(layout, g);
    if (title.empty()) continue;
    const std::size_t end = g + 1 < starts.size() ? starts[g + 1] : array.size();
    const auto color = row_color(array, starts[g], end, layout, g);
    array.insert(starts[g], generated_row_value(wrap_in_color(color, "── " + without_tabs(title) + " ──") + "{#}{#}"));
  }
}

void write_frames(jsonc::Node& array, const FetchLayout& layout, lib::TerminalWidths widths) {
  const GroupBoxStyle style = layout.group_box;
  struct Group {
    std::size_t begin, end;
  };
  std::vector<Group> groups;
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (is_break(*array.element(i))) continue;
    if (groups.empty() || groups.back().end != i) groups.push_back({i, i});
    groups.back().end = i + 1;
  }
  const bool connected = is_connected_style(style);
  for (std::size_t g = groups.size(); g-- > 0;) {
    const auto [begin, end] = groups[g];
    const auto color = row_color(array, begin, end, layout, g);
    const bool last = g + 1 == groups.size();
    if (connected && !last) {
      for (std::size_t i = end; i < array.size(); ++i) {
        if (!is_break(*array.element(i))) continue;
        // In the break's place, with the comments around it.
        array.replace(i, generated_row_value(wrap_in_color(color, frame_connector_line(style))));
        break;
      }
    }
    array.insert(end, generated_row_value(wrap_in_color(color, frame_bottom_line(style, connected && !last))));
    array.insert(begin, generated_row_value(wrap_in_color(
                            color, frame_top_line(style, title_of(layout, g), connected && g > 0, widths))));
  }
}

}  // namespace

FrameChars frame_chars_of(GroupBoxStyle style) { return kFrames[static_cast<std::size_t>(style)]; }

bool is_connected_style(GroupBoxStyle style) {
  return style == GroupBoxStyle::Connected || style == GroupBoxStyle::ConnectedRounded ||
         style == GroupBoxStyle::ConnectedDouble || style == GroupBoxStyle::ConnectedHeavy;
}

bool is_corner_style(GroupBoxStyle style) {
  return style == GroupBoxStyle::CornersSquare || style == GroupBoxStyle::CornersRounded;
}

std::string wrap_in_color(const std::optional<std::string>& color, std::string_view text) {
  const std::string_view c = color ? lib::trim_unicode(*color) : std::string_view();
  if (c.empty()) return std::string(text);
  return "{#" + std::string(c) + "}" + std::string(text) + "{#}";
}

std::optional<std::string_view> strip_generated_row_mark(std::string_view format) {
  if (!format.starts_with(kGeneratedRowMark)) return std::nullopt;
  return format.substr(kGeneratedRowMark.size());
}

jsonc::Json without_row_mark(jsonc::Json entry) {
  if (entry.is_object() && entry.contains("format") && entry["format"].is_string())
    if (auto unmarked = strip_generated_row_mark(entry["format"].get_ref<const std::string&>()))
      entry["format"] = std::string(*unmarked);
  return entry;
}

jsonc::Json without_row_marks(jsonc::Json array) {
  for (auto& e : array) e = without_row_mark(std::move(e));
  return array;
}

jsonc::Json generated_row_value(std::string_view format) {
  return custom_row_value(std::string(kGeneratedRowMark) + std::string(format));
}

jsonc::Json custom_row_value(std::string_view format) {
  jsonc::Json row = jsonc::Json::object();
  row["type"] = "custom";
  row["format"] = std::string(format);
  return row;
}

std::pair<std::optional<std::string>, std::string> split_color_codes(std::string_view format) {
  if (auto unmarked = strip_generated_row_mark(format)) format = *unmarked;
  if (format.size() < 2 || !format.starts_with("{#")) return {std::nullopt, std::string(format)};
  const std::size_t close = format.find('}', 2);
  if (close == std::string_view::npos || close == 2) return {std::nullopt, std::string(format)};
  std::string_view body = format.substr(close + 1);
  if (body.size() >= 3 && format.ends_with("{#}")) body.remove_suffix(3);
  return {std::string(format.substr(2, close - 2)), std::string(body)};
}

std::optional<std::string> parse_title_row(std::string_view text) {
  constexpr std::string_view head = "── ", tail = " ──";
  if (text.size() <= 13 || !text.starts_with(head) || !text.ends_with(tail)) return std::nullopt;
  const std::string_view title = text.substr(head.size(), text.size() - head.size() - tail.size());
  if (lib::trim_unicode(title).empty()) return std::nullopt;
  return std::string(title);
}

std::string frame_top_line(GroupBoxStyle style, std::string_view title, bool joined, lib::TerminalWidths widths) {
  const FrameChars c = frame_chars_of(style);
  const std::string_view fill = is_corner_style(style) ? " " : c.horizontal;
  const std::string t = without_tabs(title);
  switch (style) {
    case GroupBoxStyle::LeftRounded:
      return t.empty() ? "╭─" : "╭─ " + t;
    case GroupBoxStyle::LeftHeavy:
      return t.empty() ? "┏━" : "┏━ " + t;
    case GroupBoxStyle::TopBottom: {
      if (t.empty()) return rep("─", kBoxWidth);
      const std::string part = "── " + t + " ";
      const std::size_t n = lib::display_width(part, widths);
      std::size_t count = n < kBoxWidth + 1 ? kBoxWidth - n : 0;
      if (count < 4) count = 3;
      return part + rep("─", count);
    }
    case GroupBoxStyle::CornersDouble: {
      if (t.empty()) return "╔═" + rep(" ", kFrameFill - 2) + "═╗";
      const std::string part = "═ " + t + " ";
      const std::size_t n = lib::display_width(part, widths);
      const std::size_t count = std::max<std::size_t>(n < kFrameFill ? kFrameFill - 1 - n : 0, 1);
      return "╔" + part + rep(" ", count) + "═╗";
    }
    default:
      break;
  }
  const std::string tl(c.top_left), tr(c.top_right), uj(c.up_join);
  const std::size_t half = kConnectorColumn - 1;  // fill positions left of the join
  if (t.empty()) {
    if (joined) return tl + rep(fill, half) + uj + rep(fill, kFrameFill - half - 1) + tr;
    return tl + rep(fill, kFrameFill) + tr;
  }
  const std::string part = (is_corner_style(style) ? std::string(" ") : std::string(c.horizontal) + " ") + t + " ";
  const std::size_t n = lib::display_width(part, widths);
  const std::size_t count = n < kFrameFill + 1 ? kFrameFill - n : 0;
  if (joined) {
    if (n < half) return tl + part + rep(fill, half - n) + uj + rep(fill, kFrameFill - half - 1) + tr;
    if (count >= 3) {
      const std::size_t a = count / 2;
      return tl + part + rep(fill, a) + uj + rep(fill, count - a - 1) + tr;
    }
  }
  return tl + part + rep(fill, count) + tr;
}

std::string frame_bottom_line(GroupBoxStyle style, bool joined) {
  const FrameChars c = frame_chars_of(style);
  const std::string_view fill = is_corner_style(style) ? " " : c.horizontal;
  switch (style) {
    case GroupBoxStyle::LeftRounded:
      return "╰─";
    case GroupBoxStyle::LeftHeavy:
      return "┗━";
    case GroupBoxStyle::TopBottom:
      return rep("─", kBoxWidth);
    case GroupBoxStyle::Shadow3d:
      return "└" + rep("━", kFrameFill) + "┛";
    case GroupBoxStyle::CornersDouble:
      return "╚═" + rep(" ", kFrameFill - 2) + "═╝";
    default:
      break;
  }
  const std::size_t half = kConnectorColumn - 1;
  if (joined && is_connected_style(style))
    return std::string(c.bottom_left) + rep(fill, half) + std::string(c.down_join) + rep(fill, kFrameFill - half - 1) +
           std::string(c.bottom_right);
  return std::string(c.bottom_left) + rep(fill, kFrameFill) + std::string(c.bottom_right);
}

std::string frame_connector_line(GroupBoxStyle style) {
  return std::string(kConnectorColumn, ' ') + std::string(frame_chars_of(style).vertical);
}

void write_group_rows(jsonc::Node& array, const FetchLayout& layout, lib::TerminalWidths widths) {
  if (!array.is_array()) return;
  remove_stale_titles(array, layout);
  if (layout.group_box == GroupBoxStyle::None) write_headings(array, layout);
  else write_frames(array, layout, widths);
}

}  // namespace zarnwick::adapters::fastfetch
