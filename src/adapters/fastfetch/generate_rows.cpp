/*
 * Draws group headings or box frames around the groups of a fastfetch modules array, a group being
 * a run of rows between breaks. write_group_rows wraps its target in TreeRows or PlainRows, and
 * draw_group_rows runs the same templates over either. Plain titles left at group starts are
 * removed first, and the break flags that this step returns give the row positions for the
 * headings or frames drawn next. Both drawing steps go from the last group to the first, so an
 * insertion does not move the positions still to be used.
 */
#include "adapters/fastfetch/generate_rows.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "adapters/fastfetch/box_wrap.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "adapters/fastfetch/runner.hpp"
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

// One corner, the 52 fill positions and the other corner: 54 columns.
constexpr std::size_t kBoxWidth = kFrameFill + 2;
static_assert(kBoxWidth == kGeneratedFrameWidth, "the fetch wrapper recognises frames by this width");

std::string rep(std::string_view s, std::size_t n) {
  if (s.size() == 1) return std::string(n, s.front());
  std::string out(s.size() * n, '\0');
  if (out.empty()) return out;
  // The copies made so far are copied again, doubling them until the line is full.
  s.copy(out.data(), s.size());
  // "─" has 3 bytes, so a fill of 52 needs 156: the filled part grows 3, 6, 12, 24, 48, 96, and
  // the last step copies only the 60 bytes still open.
  for (std::size_t done = s.size(); done < out.size(); done *= 2)
    std::char_traits<char>::copy(out.data() + done, out.data(), std::min(done, out.size() - done));
  return out;
}

// The pieces one after the other, in one allocation.
std::string concat(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view p : pieces) size += p.size();
  std::string out;
  out.reserve(size);
  for (std::string_view p : pieces) out.append(p);
  return out;
}

std::string trimmed(std::string_view text) { return std::string(lib::trim_unicode(text)); }

std::string without_tabs(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\t', ' ');
  return out;
}

// The rows are drawn into the array of a configuration (as the writer does) or into plain values
// (as the recognition draws over stand-ins of the user's entries): the same drawing, which reads
// of each entry only whether it is a break, its key colour and whether it is a heading.
class TreeRows {
 public:
  // `breaks`: which elements are breaks, when the caller knows (else each is read).
  TreeRows(jsonc::Node& array, std::optional<std::vector<bool>> breaks) : array_(array), breaks_(std::move(breaks)) {}
  std::size_t size() const { return array_.size(); }
  // With flags given, the element itself is not read. The index is not checked, so there must be
  // one flag for each element, which write_group_rows makes sure of.
  bool is_break(std::size_t i) const { return breaks_ ? (*breaks_)[i] : is_break_entry(*array_.element(i)); }
  std::optional<std::string> key_color(std::size_t i) const {
    const jsonc::Node* e = array_.element(i);
    return e->is_object() ? jsonc_as_string(e->get("keyColor")) : std::nullopt;
  }
  // An object of type and format only whose format, colour codes aside, is the heading.
  bool is_heading(std::size_t i, std::string_view heading) const {
    const jsonc::Node& e = *array_.element(i);
    if (!e.is_object()) return false;
    static constexpr std::array<std::string_view, 2> kTypeAndFormat = {"type", "format"};
    if (!e.keys_within(kTypeAndFormat)) return false;
    auto format = jsonc_as_string(e.get("format"));
    return format && split_color_codes(*format).second == heading;
  }
  // The drawing reads the breaks before it inserts or replaces a row: only an erased one is
  // followed here.
  void erase(std::size_t i) {
    array_.erase(i);
    // The rows behind i move up by one, and their flags must move with them for is_break to stay
    // right in the loop of remove_stale_titles.
    if (breaks_) breaks_->erase(breaks_->begin() + static_cast<std::ptrdiff_t>(i));
  }
  void insert(std::size_t i, const jsonc::Json& row) { array_.insert(i, row); }
  void replace(std::size_t i, const jsonc::Json& row) { array_.replace(i, row); }

 private:
  jsonc::Node& array_;
  std::optional<std::vector<bool>> breaks_;
};

class PlainRows {
 public:
  explicit PlainRows(std::vector<jsonc::Json>& rows) : rows_(rows) {}
  std::size_t size() const { return rows_.size(); }
  bool is_break(std::size_t i) const {
    const jsonc::Json& e = rows_[i];
    const auto type = e.is_object() ? string_at(e, "type") : e.is_string() ? &e.get_ref<const std::string&>() : nullptr;
    return type && equals_ignoring_ascii_case(*type, "break");
  }
  std::optional<std::string> key_color(std::size_t i) const {
    const jsonc::Json& e = rows_[i];
    const std::string* color = e.is_object() ? string_at(e, "keyColor") : nullptr;
    return color ? std::optional<std::string>(*color) : std::nullopt;
  }
  bool is_heading(std::size_t i, std::string_view heading) const {
    const jsonc::Json& e = rows_[i];
    if (!e.is_object()) return false;
    for (const auto& [key, value] : e.items())
      if (key != "type" && key != "format") return false;
    const std::string* format = string_at(e, "format");
    return format && split_color_codes(*format).second == heading;
  }
  void erase(std::size_t i) { rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i)); }
  void insert(std::size_t i, jsonc::Json row) { rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), std::move(row)); }
  void replace(std::size_t i, jsonc::Json row) { rows_[i] = std::move(row); }

 private:
  static const std::string* string_at(const jsonc::Json& object, std::string_view key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  }
  std::vector<jsonc::Json>& rows_;
};

std::optional<std::string> group_color(const FetchLayout& layout, std::size_t g) {
  // The colour list may be shorter than the number of groups, and a blank entry counts as no
  // colour. The text is returned untrimmed, since wrap_in_color trims it.
  if (g < layout.group_colors.size() && !lib::trim_unicode(layout.group_colors[g]).empty())
    return layout.group_colors[g];
  return std::nullopt;
}

// The first "keyColor" text among the entries [begin, end), unless the group has its own colour.
template <class Rows>
std::optional<std::string> row_color(const Rows& rows, std::size_t begin, std::size_t end, const FetchLayout& layout,
                                     std::size_t g) {
  if (auto own = group_color(layout, g)) {
    // The search ends here: going on to the loop would give the group the first key colour instead
    // of none.
    if (lib::trim_unicode(*own) == kTerminalForeground) return std::nullopt;
    return own;
  }
  for (std::size_t i = begin; i < end; ++i)
    if (auto c = rows.key_color(i)) return c;
  return std::nullopt;
}

std::string title_of(const FetchLayout& layout, std::size_t g) {
  return g < layout.group_titles.size() ? trimmed(layout.group_titles[g]) : std::string();
}

// A plain heading line equal to the current title, at the start of each group. Gives which of the
// rows left are breaks.
template <class Rows>
std::vector<bool> remove_stale_titles(Rows& rows, const FetchLayout& layout) {
  // g indexes the titles and moves on only at a break that ends a group with rows left in it.
  // Leading or doubled breaks therefore use up no title, and neither does a group that held
  // nothing but its old heading.
  std::vector<bool> breaks;
  breaks.reserve(rows.size());
  std::size_t g = 0, kept = 0;
  bool at_start = true;
  for (std::size_t i = 0; i < rows.size();) {
    if (rows.is_break(i)) {
      if (kept > 0) ++g;
      kept = 0;
      at_start = true;
      breaks.push_back(true);
      ++i;
      continue;
    }
    if (at_start) {
      at_start = false;
      const std::string title = title_of(layout, g);
      if (!title.empty() && rows.is_heading(i, "── " + title + " ──")) {
        rows.erase(i);
        // i stays, since the next row has moved into this place; nothing is pushed, so the flags
        // keep matching the rows left.
        continue;
      }
    }
    breaks.push_back(false);
    ++kept;
    ++i;
  }
  return breaks;
}

// `breaks`: which rows are breaks.
template <class Rows>
void write_headings(Rows& rows, const FetchLayout& layout, const std::vector<bool>& breaks) {
  if (std::none_of(layout.group_titles.begin(), layout.group_titles.end(),
                   [](const std::string& t) { return !lib::trim_unicode(t).empty(); }))
    return;
  std::vector<std::size_t> starts;
  // A group starts at a row that is no break and stands first or right after a break. For the
  // flags 0 1 1 0 0 the starts are 0 and 3.
  for (std::size_t i = 0; i < breaks.size(); ++i)
    if (!breaks[i] && (i == 0 || breaks[i - 1])) starts.push_back(i);
  // A heading inserted at starts[g] shifts only the rows from there on, so the smaller starts
  // remain right for the groups still to come.
  for (std::size_t g = starts.size(); g-- > 0;) {
    const std::string title = title_of(layout, g);
    if (title.empty()) continue;
    const std::size_t end = g + 1 < starts.size() ? starts[g + 1] : rows.size();
    const auto color = row_color(rows, starts[g], end, layout, g);
    rows.insert(starts[g], generated_row_value(wrap_in_color(color, "── " + without_tabs(title) + " ──") + "{#}{#}"));
  }
}

template <class Rows>
void write_frames(Rows& rows, const FetchLayout& layout, lib::TerminalWidths widths, const std::vector<bool>& breaks) {
  const GroupBoxStyle style = layout.group_box;
  struct Group {
    std::size_t begin, end;
  };
  // Groups are drawn from the last: the rows of a later group go in after the breaks before it,
  // so what an earlier group reads, up to its next break, stays where it was.
  std::vector<Group> groups;
  // groups.back().end is one past the last row taken, so a row at that index continues the group
  // and a row at another index opens a new one.
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    if (breaks[i]) continue;
    if (groups.empty() || groups.back().end != i) groups.push_back({i, i});
    groups.back().end = i + 1;
  }
  const bool connected = is_connected_style(style);
  // A connected example with the rows A, break, B: the groups are [0, 1) and [2, 3). The second
  // gives A, break, top, B, bottom; the first then turns row 1 into the connector and adds its
  // lines around A: top, A, bottom, connector, top, B, bottom.
  for (std::size_t g = groups.size(); g-- > 0;) {
    const auto [begin, end] = groups[g];
    const auto color = row_color(rows, begin, end, layout, g);
    const bool last = g + 1 == groups.size();
    if (connected && !last) {
      // Only the first break behind the group becomes the connector; further breaks of the same
      // gap stay. The row index is still right because the later groups, already drawn, lie behind
      // it.
      for (std::size_t i = end; i < breaks.size(); ++i) {
        if (!breaks[i]) continue;
        // In the break's place, with the comments around it.
        rows.replace(i, generated_row_value(wrap_in_color(color, frame_connector_line(style))));
        break;
      }
    }
    // The bottom goes in before the top: inserting at begin first would move end by one.
    rows.insert(end, generated_row_value(wrap_in_color(color, frame_bottom_line(style, connected && !last))));
    rows.insert(begin, generated_row_value(wrap_in_color(
                           color, frame_top_line(style, title_of(layout, g), connected && g > 0, widths))));
  }
}

template <class Rows>
void draw_group_rows(Rows&& rows, const FetchLayout& layout, lib::TerminalWidths widths) {
  const std::vector<bool> breaks = remove_stale_titles(rows, layout);
  if (layout.group_box == GroupBoxStyle::None) write_headings(rows, layout, breaks);
  else write_frames(rows, layout, widths, breaks);
}

}  // namespace

// The style's numeric value is the row index, so kFrames must keep the order of the enum. The
// array's length is fixed by its type, but a row left out at the end would still compile and give
// empty characters.
FrameChars frame_chars_of(GroupBoxStyle style) { return kFrames[static_cast<std::size_t>(style)]; }

bool is_connected_style(GroupBoxStyle style) {
  return style == GroupBoxStyle::Connected || style == GroupBoxStyle::ConnectedRounded ||
         style == GroupBoxStyle::ConnectedDouble || style == GroupBoxStyle::ConnectedHeavy;
}

bool is_corner_style(GroupBoxStyle style) {
  return style == GroupBoxStyle::CornersSquare || style == GroupBoxStyle::CornersRounded;
}

std::string wrap_in_color(const std::optional<std::string>& color, std::string_view text) {
  // A blank colour counts as none; it would otherwise give the code "{#}", which is the reset.
  const std::string_view c = color ? lib::trim_unicode(*color) : std::string_view();
  if (c.empty()) return std::string(text);
  return concat({"{#", c, "}", text, "{#}"});
}

std::optional<std::string_view> strip_generated_row_mark(std::string_view format) {
  if (!format.starts_with(kGeneratedRowMark)) return std::nullopt;
  return format.substr(kGeneratedRowMark.size());
}

jsonc::Json without_row_mark(jsonc::Json entry) {
  // Entries without a text format pass through unchanged. The rest of the text is copied to a new
  // string before the assignment, because the view points into the value being replaced.
  if (entry.is_object() && entry.contains("format") && entry["format"].is_string())
    if (auto unmarked = strip_generated_row_mark(entry["format"].get_ref<const std::string&>()))
      entry["format"] = std::string(*unmarked);
  return entry;
}

jsonc::Json without_row_marks(jsonc::Json array) {
  for (auto& e : array) e = without_row_mark(std::move(e));
  return array;
}

namespace {

jsonc::Json custom_row_of(std::string format) {
  jsonc::Json::object_t row;
  row.reserve(2);
  row.emplace_back("type", "custom");
  row.emplace_back("format", std::move(format));
  return jsonc::Json(std::move(row));
}

}  // namespace

jsonc::Json generated_row_value(std::string_view format) {
  return custom_row_of(concat({kGeneratedRowMark, format}));
}

jsonc::Json custom_row_value(std::string_view format) { return custom_row_of(std::string(format)); }

std::pair<std::optional<std::string>, std::string> split_color_codes(std::string_view format) {
  // The mark has the form of a colour code itself; left in place, it would be taken for the row's
  // colour "39;49".
  if (auto unmarked = strip_generated_row_mark(format)) format = *unmarked;
  if (format.size() < 2 || !format.starts_with("{#")) return {std::nullopt, std::string(format)};
  const std::size_t close = format.find('}', 2);
  // A leading "{#}" holds no colour, so the text is given back whole, as is one whose code is not
  // closed.
  if (close == std::string_view::npos || close == 2) return {std::nullopt, std::string(format)};
  std::string_view body = format.substr(close + 1);
  // One reset at most is taken off. The size is tested on the body because in "{#x{#}" the leading
  // code ends with the last character: the format ends with "{#}" while the body is empty.
  if (body.size() >= 3 && format.ends_with("{#}")) body.remove_suffix(3);
  return {std::string(format.substr(2, close - 2)), std::string(body)};
}

std::optional<std::string> parse_title_row(std::string_view text) {
  constexpr std::string_view head = "── ", tail = " ──";
  // Head and tail have 7 bytes each. The 13 bytes of "── ──" pass both comparisons by sharing the
  // one space, and the length computed next would then be 13 - 14, which wraps around.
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
      // For the title CPU, part is 7 columns wide and 47 dashes fill up the 54. A long title still
      // gets 3 dashes, and the line is then wider than the box: with n = 54 it has 57 columns.
      std::size_t count = n < kBoxWidth + 1 ? kBoxWidth - n : 0;
      if (count < 4) count = 3;
      return part + rep("─", count);
    }
    case GroupBoxStyle::CornersDouble: {
      if (t.empty()) return "╔═" + rep(" ", kFrameFill - 2) + "═╗";
      const std::string part = "═ " + t + " ";
      const std::size_t n = lib::display_width(part, widths);
      // The closing "═" takes one of the 52 positions, hence 51 less n. n is tested before the
      // subtraction, which would wrap for a long title; one space is left in any case.
      const std::size_t count = std::max<std::size_t>(n < kFrameFill ? kFrameFill - 1 - n : 0, 1);
      return "╔" + part + rep(" ", count) + "═╗";
    }
    default:
      break;
  }
  const std::string_view tl = c.top_left, tr = c.top_right, uj = c.up_join;
  // The 26 positions on the left, the join and 25 on the right make up the 52. The join stands
  // behind the corner and 26 fills, which is column 27 counted from 0, where frame_connector_line
  // puts its vertical.
  const std::size_t half = kConnectorColumn - 1;  // fill positions left of the join
  if (t.empty()) {
    if (joined) return concat({tl, rep(fill, half), uj, rep(fill, kFrameFill - half - 1), tr});
    return concat({tl, rep(fill, kFrameFill), tr});
  }
  const std::string part = concat({is_corner_style(style) ? std::string_view() : c.horizontal, " ", t, " "});
  const std::size_t n = lib::display_width(part, widths);
  const std::size_t count = n < kFrameFill + 1 ? kFrameFill - n : 0;
  if (joined) {
    // For the title CPU, n is 6: 20 fills bring the join to its column, and 25 follow.
    if (n < half) return concat({tl, part, rep(fill, half - n), uj, rep(fill, kFrameFill - half - 1), tr});
    // A title that reaches the join's column pushes the join into the middle of what is left: n =
    // 30 leaves 22, drawn as 11, the join and 10. With fewer than 3 positions left the join is
    // dropped.
    if (count >= 3) {
      const std::size_t a = count / 2;
      return concat({tl, part, rep(fill, a), uj, rep(fill, count - a - 1), tr});
    }
  }
  return concat({tl, part, rep(fill, count), tr});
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
    return concat({c.bottom_left, rep(fill, half), c.down_join, rep(fill, kFrameFill - half - 1), c.bottom_right});
  return concat({c.bottom_left, rep(fill, kFrameFill), c.bottom_right});
}

std::string frame_connector_line(GroupBoxStyle style) {
  // The spaces cover the columns 0 to 26, so the vertical falls under the join.
  return std::string(kConnectorColumn, ' ') + std::string(frame_chars_of(style).vertical);
}

void write_group_rows(jsonc::Node& array, const FetchLayout& layout, lib::TerminalWidths widths) {
  if (array.is_array()) draw_group_rows(TreeRows(array, std::nullopt), layout, widths);
}

void write_group_rows(jsonc::Node& array, const FetchLayout& layout, lib::TerminalWidths widths,
                      std::vector<bool> breaks) {
  if (!array.is_array()) return;
  // TreeRows indexes the flags unchecked, so a list of another length is dropped and the breaks
  // are read from the elements instead.
  if (breaks.size() != array.size()) return write_group_rows(array, layout, widths);
  draw_group_rows(TreeRows(array, std::move(breaks)), layout, widths);
}

void write_group_rows(std::vector<jsonc::Json>& rows, const FetchLayout& layout, lib::TerminalWidths widths) {
  draw_group_rows(PlainRows(rows), layout, widths);
}

}  // namespace zarnwick::adapters::fastfetch
