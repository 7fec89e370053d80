/*
 * Finds boxes drawn with line characters in terminal output, measures them and redraws them at one
 * common width that fits the terminal. redraw_boxes is the way in; it pairs the tops parse_box_top
 * recognises with the bottoms find_box_bottom finds below them, takes the widest need as the
 * target, then adjusts the borders and rebuilds the body lines. Finding and measuring end before
 * drawing begins, because the target depends on the whole text and rebuilt rows may lose the mark
 * that identifies them. Positions are display columns, which walk_to_column turns into byte
 * offsets; escape sequences take no column. Colours in force where a top begins are kept with the
 * box and put around the sides drawn for it.
 */
#include "adapters/fastfetch/box_wrap.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "lib/unicode.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

using W = lib::TerminalWidths;

constexpr char kEsc = '\x1b';
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kEllipsis = "…";

// One character of a text as a terminal draws it: a grapheme cluster, with its first code point
// (U+FFFD for a byte that starts no valid sequence, which then stands alone), its byte length and
// its display width. Escape sequences always end a cluster.
struct Char {
  char32_t cp;
  std::size_t len;
  std::size_t width;
};

// Callers keep pos inside s and step over escape sequences first. The length is that of the whole
// cluster, not of the decoded code point, so adding it to pos also passes combining marks.
Char char_at(std::string_view s, std::size_t pos, W w) {
  const lib::Grapheme g = lib::cell_at(s, pos, w);
  std::size_t p = pos;
  const auto cp = lib::decode_utf8_at(s, p);
  return {cp.value_or(0xFFFD), g.length, static_cast<std::size_t>(g.width)};
}

// The views point into s, so the caller has to keep that string in a named variable for as long as
// it uses the result.
std::vector<std::string_view> chars_of(std::string_view s, W w) {
  std::vector<std::string_view> out;
  for (std::size_t pos = 0; pos < s.size();) {
    auto c = char_at(s, pos, w);
    out.push_back(s.substr(pos, c.len));
    pos += c.len;
  }
  return out;
}

// Counts characters, stopping once `limit` is reached.
std::size_t count_chars(std::string_view s, std::size_t limit, W w) {
  // The limit keeps the shape tests in parse_box_top cheap: they run at many positions of a line
  // and only ask whether 2 or 4 characters are left.
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size() && n < limit; ++n) pos += char_at(s, pos, w).len;
  return n;
}

std::string_view first_char(std::string_view s, W w) { return s.empty() ? s : s.substr(0, char_at(s, 0, w).len); }

// Walks from the front, since cluster boundaries are found by reading forwards; the cost grows
// with the length of s.
std::string_view last_char(std::string_view s, W w) {
  if (s.empty()) return s;
  return chars_of(s, w).back();
}

bool is_white(char32_t cp) { return lib::is_unicode_white_space(cp); }

// Cursor moves such as ESC[5G fail the final "m" test and are therefore not carried onto the
// sides.
bool is_sgr(std::string_view seq) { return seq.size() >= 2 && seq.starts_with("\x1b[") && seq.back() == 'm'; }
// Only the two bare forms count. ESC[0;31m is appended by track_sgr like any other colour, and
// still gives the right state when the string is replayed in order.
bool is_reset(std::string_view seq) { return seq == "\x1b[0m" || seq == "\x1b[m"; }

// The state is kept as the sequences themselves, not as parsed attributes: red followed by bold
// leaves both in sgr, and replaying them restores the look. A reset empties it, so an empty string
// means that no colour is active.
void track_sgr(std::string& sgr, std::string_view seq) {
  // The mark of our rows sets nothing worth carrying onto the sides.
  if (seq == kGeneratedRowMarkPrinted) return;
  if (is_reset(seq))
    sgr.clear();
  else if (is_sgr(seq))
    sgr.append(seq);
}

constexpr std::array<std::string_view, 5> kLineChars = {"─", "━", "┄", "╌", "═"};
constexpr std::array<std::string_view, 3> kDownJunctions = {"┬", "┳", "╦"};
constexpr std::array<std::string_view, 3> kUpJunctions = {"┴", "┻", "╩"};
// A line under a box that holds nothing but one of these is taken for the connector to the next
// box.
constexpr std::array<std::string_view, 4> kConnectorSides = {"│", "┆", "║", "┃"};

template <std::size_t N>
bool is_one_of(std::string_view c, const std::array<std::string_view, N>& set) {
  return std::find(set.begin(), set.end(), c) != set.end();
}
bool is_line_char(std::string_view c) { return is_one_of(c, kLineChars); }
bool is_junction(std::string_view c) { return is_one_of(c, kDownJunctions) || is_one_of(c, kUpJunctions); }

std::string_view trim_end(std::string_view s) { return lib::trim_unicode_end(s); }

// Both sides get the same character and both rows the same fill. Sets that differ between left and
// right, or top and bottom, start from here and change single fields.
BorderSet closed_set(std::string_view tl, std::string_view tr, std::string_view bl, std::string_view br,
                     std::string_view side, std::string_view fill) {
  return {std::string(tl), std::string(tr), std::string(bl), std::string(br), std::string(side), std::string(fill),
          std::string(fill), std::string(side), std::nullopt, false};
}

struct CornerRow {
  std::string_view tl, tr, bl, br, side, fill;
};
// Order matters where corners repeat: parse_box_top takes the first row that fits. The two ┌ rows
// cannot be told apart by their corners, so closed_border looks for dashes in the line itself.
constexpr std::array<CornerRow, 5> kCornerRows = {{
    {"╭", "╮", "╰", "╯", "│", "─"},
    {"┌", "┐", "└", "┘", "┆", "╌"},
    {"┌", "┐", "└", "┘", "│", "─"},
    {"╔", "╗", "╚", "╝", "║", "═"},
    {"┏", "┓", "┗", "┛", "┃", "━"},
}};

// The blank side sends the body to the indenting branch of redraw_boxes_in, and "─" as top left
// corner is how find_box_bottom recognises a rule.
BorderSet rule_set() { return closed_set("─", "─", "─", "─", " ", "─"); }
BorderSet ascii_set() { return closed_set("+", "+", "+", "+", "|", "-"); }
// The right corners are blank and never searched for. The open flag makes the redrawing leave out
// the border fitting and the right side, and reserve 2 columns instead of 4.
BorderSet open_set(std::string_view tl, std::string_view bl, std::string_view side, std::string_view fill) {
  BorderSet b = closed_set(tl, " ", bl, " ", side, fill);
  b.open = true;
  return b;
}
BorderSet light_set() { return closed_set("┌", "┐", "└", "┘", "│", "─"); }
// The top row looks exactly like that of light_set; only the bottom tells the two apart, so
// redraw_boxes_in searches with both sets.
BorderSet light_heavy_shadow_set() {
  BorderSet b = light_set();
  b.bottom_right = "┛";
  b.bottom_fill = "━";
  b.right_side = "┃";
  return b;
}

// The set of a closed top whose row accepted; `rest` begins with the top-left corner.
BorderSet closed_border(const CornerRow& row, std::string_view rest, W w) {
  std::string_view inner = rest.substr(row.tl.size(), rest.size() - row.tl.size() - row.tr.size());
  // A line character at either end is enough, so a title that touches one of the corners still
  // leaves a box with drawn sides.
  bool has_lines = !inner.empty() && (is_line_char(first_char(inner, w)) || is_line_char(last_char(inner, w)));
  // A top such as "╔═ CPU ═╗" has only short caps beside its corners. It gets blank sides and
  // blank fill, and the cap is remembered so that widening inserts spaces before the last ═ and
  // keeps it against the corner.
  if (row.tl == "╔" && inner.size() > 3 && inner.starts_with("═") && inner.ends_with(" ═")) {
    BorderSet b = closed_set("╔", "╗", "╚", "╝", " ", " ");
    b.corner_cap = "═";
    return b;
  }
  // With text or blanks at both ends, as in "╭ CPU ╮", the row grows by spaces and the body gets
  // no side characters.
  if (!has_lines) return closed_set(row.tl, row.tr, row.bl, row.br, " ", " ");
  if (row.tl == "┌") {
    // The dashes are searched for in the whole row, and ┄ wins if both kinds occur.
    if (rest.find("┄") != std::string_view::npos) return closed_set("┌", "┐", "└", "┘", "┆", "┄");
    if (rest.find("╌") != std::string_view::npos) return closed_set("┌", "┐", "└", "┘", "┆", "╌");
    return light_set();
  }
  return closed_set(row.tl, row.tr, row.bl, row.br, row.side, row.fill);
}

// The text of a line from the box column, escape sequences removed, trailing white space too.
std::string plain_from(std::string_view line, std::size_t offset) {
  // substr throws for an offset beyond the end; offsets from walk_to_column stop at the line's end
  // at the latest.
  return std::string(trim_end(strip_ansi_escapes(line.substr(offset))));
}

// A final newline adds no empty last line: "a\n" gives one line and "a\n\nb" gives three. The
// caller remembers the final newline separately and hands it to join_lines. A carriage return
// before a newline is dropped, so it is neither measured nor drawn between the sides.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, nl - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    start = nl + 1;
  }
  return lines;
}

// Tabs become spaces to their next stop; escape sequences take no column.
std::string expand_tabs_in_line(std::string_view line, W w) {
  if (line.find('\t') == std::string_view::npos) return std::string(line);
  std::string out;
  std::size_t column = 0;
  for (std::size_t pos = 0; pos < line.size();) {
    if (auto len = ansi_escape_length(line, pos)) {
      out.append(line.substr(pos, *len));
      pos += *len;
      continue;
    }
    // The running column is passed along because the width of a tab depends on where it stands.
    const lib::Grapheme g = lib::cell_at(line, pos, w, column);
    if (line[pos] == '\t') out.append(static_cast<std::size_t>(g.width), ' ');
    else out.append(line.substr(pos, g.length));
    column += static_cast<std::size_t>(g.width);
    pos += g.length;
  }
  return out;
}

std::string join_lines(const std::vector<std::string>& lines, bool final_newline) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out.push_back('\n');
    out.append(lines[i]);
  }
  if (final_newline) out.push_back('\n');
  return out;
}

std::size_t find_first_of(std::string_view s, std::size_t from, std::span<const std::string_view> needles) {
  std::size_t best = std::string_view::npos;
  // npos is the largest value of its type, so a needle that is not found never wins against one
  // that is.
  for (auto n : needles) best = std::min(best, s.find(n, from));
  return best;
}

constexpr std::array<std::string_view, 6> kJunctions = {"┬", "┳", "╦", "┴", "┻", "╩"};

// The result counts clusters, not columns. column_of_index converts it, which matters as soon as a
// wide character stands before the match.
template <std::size_t N>
std::optional<std::size_t> first_index_of(const std::vector<std::string_view>& chars,
                                          const std::array<std::string_view, N>& set) {
  for (std::size_t i = 0; i < chars.size(); ++i)
    if (is_one_of(chars[i], set)) return i;
  return std::nullopt;
}

// Without an active colour nothing has to be closed, so plain boxes get no needless sequence after
// their sides.
std::string closing_reset(std::string_view sgr) { return sgr.empty() ? std::string() : std::string(kReset); }

// An index beyond the end gives the width of the whole row.
std::size_t column_of_index(const std::vector<std::string_view>& chars, std::size_t index, W w) {
  std::size_t column = 0;
  for (std::size_t i = 0; i < index && i < chars.size(); ++i) column += char_at(chars[i], 0, w).width;
  return column;
}

// The character that starts at `column`, or nothing when a wide one covers it.
std::optional<std::size_t> index_at_column(const std::vector<std::string_view>& chars, std::size_t column, W w) {
  // With characters of widths 1, 2 and 1, column 1 gives index 1, column 2 lies inside the wide
  // one and gives nothing, and column 3 gives index 2. A column at or past the end of the row also
  // gives nothing.
  std::size_t at = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (at == column) return i;
    if (at > column) return std::nullopt;
    at += char_at(chars[i], 0, w).width;
  }
  return std::nullopt;
}

// Declared early because redraw_boxes calls it before its definition; both unnamed namespaces of a
// source file are the same one.
std::string redraw_boxes_in(std::string_view text, bool stdout_is_terminal, bool width_known, std::size_t width,
                            bool generated_only, W w);

}  // namespace

// ---- terminal text ----------------------------------------------------------------------

std::optional<std::size_t> ansi_escape_length(std::string_view text, std::size_t pos) {
  // Nothing is returned unless an escape sequence starts at pos. Otherwise the length is at least
  // 1, which callers rely on to move forward in their loops.
  if (pos >= text.size() || text[pos] != kEsc) return std::nullopt;
  if (pos + 1 == text.size()) return 1;
  const char next = text[pos + 1];
  if (next == '[') {
    // A sequence opened by "[" runs to its first byte from 0x40 to 0x7E. For "\x1b[0m" the "0" is
    // below that range and the "m" ends it, which gives 4.
    for (std::size_t i = pos + 2; i < text.size(); ++i) {
      auto b = static_cast<unsigned char>(text[i]);
      if (b >= 0x40 && b <= 0x7E) return i - pos + 1;
    }
    // An unfinished sequence takes the rest of the text, so its parameters are not counted as
    // visible characters.
    return text.size() - pos;
  }
  if (next == ']') {
    // A sequence opened by "]" ends with BEL or with ESC and a backslash; the second form is two
    // bytes long, hence the extra 1 in its length.
    for (std::size_t i = pos + 2; i < text.size(); ++i) {
      if (text[i] == '\x07') return i - pos + 1;
      if (text[i] == kEsc && i + 1 < text.size() && text[i + 1] == '\\') return i - pos + 2;
    }
    return text.size() - pos;
  }
  // Before a non-ASCII byte only the ESC itself is taken, so a multi-byte character is not cut in
  // two.
  return static_cast<unsigned char>(next) < 0x80 ? 2 : 1;
}

std::string strip_ansi_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    if (auto len = ansi_escape_length(text, pos)) {
      pos += *len;
      continue;
    }
    auto c = char_at(text, pos, W::Cells);
    out.append(text.substr(pos, c.len));
    pos += c.len;
  }
  return out;
}

int char_display_width(char32_t c) { return lib::code_point_width(c); }

std::size_t text_display_width(std::string_view text, W w) { return lib::display_width(text, w); }

// Clusters are counted in the text without its escape sequences, so a colour change inside a
// joined sequence does not split it and this agrees with the content width of the redrawing.
std::size_t visible_width(std::string_view text, W w) { return text_display_width(strip_ansi_escapes(text), w); }

bool is_generated_row_at(std::string_view line, std::size_t column, W w) {
  // A line may carry more than one mark, so each is tried. What matters is the visible width
  // before it: beside a logo 40 columns wide, only a mark at column 40 belongs to a box that
  // starts there.
  for (std::size_t at = line.find(kGeneratedRowMarkPrinted); at != std::string_view::npos;
       at = line.find(kGeneratedRowMarkPrinted, at + 1))
    if (visible_width(line.substr(0, at), w) == column) return true;
  return false;
}

// ---- box redrawing ----------------------------------------------------------------------

ColumnWalk walk_to_column(std::string_view line, std::size_t column, W w) {
  // The walk stops right after the character that reaches the column, so sequences standing at the
  // column itself stay in the part that follows. A wide character may overshoot: with widths 2 and
  // 2 and column 3, reached is 4. On a line that is too short reached stays below column and the
  // offset is its end; callers test for that.
  ColumnWalk walk;
  if (column == 0 || line.empty()) return walk;
  std::size_t pos = 0;
  while (pos < line.size()) {
    if (auto len = ansi_escape_length(line, pos)) {
      track_sgr(walk.sgr, line.substr(pos, *len));
      pos += *len;
      continue;
    }
    auto c = char_at(line, pos, w);
    walk.reached += c.width;
    pos += c.len;
    if (walk.reached >= column) break;
  }
  walk.offset = pos;
  return walk;
}

// Tries the positions from left to right and returns the first at which the rest of the line has
// the shape of a top, with its column, its width and the colours in force there. The rest runs to
// the last visible character, so a closed top must have its right corner there.
std::optional<BoxTop> parse_box_top(std::string_view line, W w) {
  // The rest at each character is a suffix of the stripped line, so the line is stripped once
  // and read alongside; this keeps long lines linear.
  const std::string stripped = strip_ansi_escapes(line);
  const std::size_t stripped_end = trim_end(stripped).size();
  std::size_t last_non_rule = std::string::npos;  // byte index in `stripped` of the last char that is not ─
  for (std::size_t pos = 0; pos < stripped_end;) {
    auto c = char_at(stripped, pos, w);
    if (stripped.substr(pos, c.len) != "─") last_non_rule = pos;
    pos += c.len;
  }

  std::string sgr;
  std::size_t column = 0, spos = 0;
  std::optional<char32_t> previous;
  for (std::size_t pos = 0; pos < line.size();) {
    if (auto len = ansi_escape_length(line, pos)) {
      // Nothing visible follows a sequence that ends the line, so no top can begin after it.
      if (pos + *len >= line.size()) return std::nullopt;
      track_sgr(sgr, line.substr(pos, *len));
      pos += *len;
      continue;
    }
    const auto ch = char_at(line, pos, w);
    const std::string_view c = line.substr(pos, ch.len);
    // spos is the position in the stripped line and moves by the same lengths as pos, escape
    // sequences excepted. Inside trailing white space the rest is empty and none of the shapes
    // fits.
    const std::string_view rest =
        spos < stripped_end ? std::string_view(stripped).substr(spos, stripped_end - spos) : std::string_view();
    const auto found = [&](BorderSet border) {
      return BoxTop{std::move(border), column, text_display_width(rest, w), sgr};
    };
    // The start of the line counts as a space. This keeps a "+" or "─" in the middle of a word or
    // another border from opening a box.
    const bool after_space = !previous || is_white(*previous);

    // Four characters with the corners are the minimum, so "╭─╮" is not a top while "╭──╮" is.
    for (const auto& row : kCornerRows)
      if (c == row.tl && rest.ends_with(row.tr) && count_chars(rest, 4, w) > 3) return found(closed_border(row, rest, w));

    if (c == "+" && after_space && count_chars(rest, 4, w) >= 4 && rest.ends_with("+")) {
      std::string_view middle = rest.substr(1, rest.size() - 2);
      if (middle.starts_with("-") && middle.ends_with("-")) return found(ascii_set());
    }
    if (c == "─" && after_space) {
      // When the last character other than ─ lies before this position, everything from here on is
      // a rule; no second scan is needed.
      const bool only_rule = (last_non_rule == std::string::npos || last_non_rule < spos) && count_chars(rest, 4, w) >= 4;
      // "── CPU ───" is a titled rule, while "── CPU ──" is not, because three line characters
      // must end it. The length test comes first and rejects short rests.
      const bool titled = rest.size() >= 9 && rest.starts_with("── ") && rest.ends_with("───") &&
                          rest.find(" ───") != std::string_view::npos;
      if (only_rule || titled) return found(rule_set());
    }
    // An open top has exactly one fill after its corner, then a space or the end: "╭─ CPU" fits,
    // "╭── CPU" does not. A right corner at the end rules it out.
    if (c == "╭" || c == "┏") {
      const std::string_view fill = c == "╭" ? "─" : "━";
      const std::string_view tr = c == "╭" ? "╮" : "┓";
      auto chars = count_chars(rest, 3, w);
      if (chars >= 2) {
        std::string_view after = rest.substr(c.size());
        std::string_view second = first_char(after, w);
        std::string_view third = first_char(after.substr(second.size()), w);
        if (second == fill && (third.empty() || third == " ") && !rest.ends_with(tr))
          return found(c == "╭" ? open_set("╭", "╰", "│", "─") : open_set("┏", "┗", "┃", "━"));
      }
    }

    column += ch.width;
    previous = ch.cp;
    pos += ch.len;
    spos += ch.len;
  }
  return std::nullopt;
}

std::optional<BoxBottom> find_box_bottom(const std::vector<std::string>& lines, std::size_t top,
                                         std::size_t column, const BorderSet& border, bool generated_only, W w) {
  for (std::size_t i = top + 1; i < lines.size(); ++i) {
    auto walk = walk_to_column(lines[i], column, w);
    // A line that ends before the box column can hold no part of this box's border.
    if (walk.reached < column) continue;
    const std::string stripped = strip_ansi_escapes(std::string_view(lines[i]).substr(walk.offset));
    const std::string_view candidate = lib::trim_unicode(stripped);
    bool match = false;
    if (border.open) {
      // The bottom of an open box must be the corner and one fill and nothing else, such as "╰─".
      match = candidate == border.bottom_left + border.bottom_fill;
    } else if (border.top_left == "─") {
      auto chars = chars_of(candidate, w);
      // A rule has no corners to look for, so the next row of at least four ─ closes it.
      match = chars.size() >= 4 && std::all_of(chars.begin(), chars.end(), [](auto c) { return c == "─"; });
    } else if (candidate.starts_with(border.bottom_left) && candidate.ends_with(border.bottom_right) &&
               candidate.size() >= border.bottom_left.size() + border.bottom_right.size()) {
      auto chars = chars_of(candidate, w);
      // Between matching corners the line characters may be of another style than the top, and
      // junctions and blanks are allowed as well. Letters are not, so a body line that happens to
      // end in a corner is not taken for the bottom. Four characters also keep the range between
      // the corners valid.
      if (chars.size() >= 4) {
        const bool ascii = border.bottom_left == "+";
        match = std::all_of(chars.begin() + 1, chars.end() - 1, [&](std::string_view c) {
          return is_line_char(c) || is_junction(c) || c == " " || (ascii && c == "-");
        });
      }
    }
    // A user's own box inside a group never ends it: only a row the generator wrote does.
    if (match && generated_only) match = is_generated_row_at(lines[i], column, w);
    if (match) return BoxBottom{i - top - 1, border};
  }
  return std::nullopt;
}

std::string widen_border(std::string_view line, std::size_t column, std::size_t count, std::string_view corner,
                         std::string_view fill, const std::optional<std::string>& cap, W w) {
  // The rightmost corner is the one that moves. If the row has none, it is returned unchanged.
  if (count == 0) return std::string(line);
  std::size_t insert = line.rfind(corner);
  if (insert == std::string_view::npos) return std::string(line);
  if (cap && line.substr(0, insert).ends_with(*cap)) insert -= cap->size();
  // The junction search starts at the box column, so a junction drawn to the left of the box is
  // not mistaken for its own.
  const std::size_t from = walk_to_column(line, column, w).offset;
  const std::size_t junction = find_first_of(line, from, kJunctions);
  std::string out(line);
  auto fills = [&](std::size_t n) {
    std::string f;
    for (std::size_t i = 0; i < n; ++i) f.append(fill);
    return f;
  };
  if (junction != std::string_view::npos && junction < insert) {
    // The growth is split around the junction to keep it near the middle: for a count of 5, 2
    // fills go before it and 3 before the corner. The right insertion comes first, since the left
    // one would shift the byte position of insert.
    const std::size_t half = count / 2;
    out.insert(insert, fills(count - half));
    out.insert(junction, fills(half));
  } else {
    out.insert(insert, fills(count));
  }
  return out;
}

// Cuts the row into characters and escape sequences and drops characters only, so colours inside a
// title survive. Fill goes first, title text only when the fill is used up, and the corners and
// junctions stay. A row that lacks the corner or ends before the box comes back unchanged.
std::string shorten_border(std::string_view line, std::size_t column, std::size_t count, std::string_view corner,
                           std::string_view fill, W w) {
  if (count == 0) return std::string(line);
  auto walk = walk_to_column(line, column, w);
  if (walk.reached < column) return std::string(line);
  struct Token {
    std::string_view text;
    bool is_char;
    bool kept = true;
  };
  std::vector<Token> tokens;
  const std::string_view from = line.substr(walk.offset);
  for (std::size_t pos = 0; pos < from.size();) {
    if (auto len = ansi_escape_length(from, pos)) {
      tokens.push_back({from.substr(pos, *len), false});
      pos += *len;
      continue;
    }
    auto c = char_at(from, pos, w);
    tokens.push_back({from.substr(pos, c.len), true});
    pos += c.len;
  }
  std::optional<std::size_t> left, right;
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (tokens[i].is_char) {
      left = i;
      break;
    }
  for (std::size_t i = tokens.size(); i-- > 0;)
    if (tokens[i].is_char && tokens[i].text == corner) {
      right = i;
      break;
    }
  if (!left || !right || *right <= *left) return std::string(line);
  const std::size_t L = *left, R = *right;

  // Marks fill strictly between lo and hi as removed, from hi downwards.
  auto remove_fill = [&](std::size_t lo, std::size_t hi, std::size_t wanted) {
    std::size_t removed = 0;
    for (std::size_t i = hi; i-- > lo + 1 && removed < wanted;)
      if (tokens[i].kept && tokens[i].is_char && tokens[i].text == fill) {
        tokens[i].kept = false;
        ++removed;
      }
    return removed;
  };
  std::optional<std::size_t> junction;
  for (std::size_t i = L + 1; i < R; ++i)
    if (tokens[i].is_char && is_junction(tokens[i].text)) {
      junction = i;
      break;
    }
  std::size_t removed = 0;
  if (junction) {
    const std::size_t J = *junction, half = count / 2;
    removed += remove_fill(L, J, half);
    removed += remove_fill(J, R, count - half);
    // One side may hold less fill than its share; the shortfall is then taken from whatever is
    // left, right of the junction first.
    if (removed < count) removed += remove_fill(J, R, count - removed);
    if (removed < count) removed += remove_fill(L, J, count - removed);
  } else {
    removed = remove_fill(L, R, count);
  }
  // Title characters go from the right, and the last one kept becomes the ellipsis. Shortening "╭─
  // Memory ─╮" by 4 removes both fills, then the space and the "y", and turns the "r" into "…": "╭
  // Memo…╮", 8 columns instead of 12.
  if (removed < count) {
    std::size_t extra = 0;
    for (std::size_t i = R; i-- > L + 1 && removed + extra < count;)
      if (tokens[i].kept && tokens[i].is_char && !is_junction(tokens[i].text)) {
        tokens[i].kept = false;
        ++extra;
      }
    if (extra > 0)
      for (std::size_t i = R; i-- > L + 1;)
        if (tokens[i].kept && tokens[i].is_char && !is_junction(tokens[i].text)) {
          tokens[i].text = kEllipsis;
          break;
        }
  }
  std::string out(line.substr(0, walk.offset));
  for (const auto& t : tokens)
    if (t.kept) out.append(t.text);
  return out;
}

std::string truncate_to_width(std::string_view text, std::size_t width, W w) {
  if (visible_width(text, w) <= width) return std::string(text);
  if (width == 0) return {};
  if (width == 1) return std::string(kEllipsis);
  // One column is reserved for the ellipsis: "Memory" cut to 4 becomes "Mem…". A wide character
  // that would cross the limit is left out, so the result can be narrower than width.
  const std::size_t limit = width - 1;
  std::string out;
  std::size_t copied = 0;
  bool had_escape = false;
  for (std::size_t pos = 0; pos < text.size() && copied < limit;) {
    if (auto len = ansi_escape_length(text, pos)) {
      out.append(text.substr(pos, *len));
      had_escape = true;
      pos += *len;
      continue;
    }
    auto c = char_at(text, pos, w);
    if (copied + c.width > limit) break;
    out.append(text.substr(pos, c.len));
    copied += c.width;
    pos += c.len;
  }
  // An escape sequence inside a cluster splits it above; measured whole it may be wider.
  while (visible_width(out, w) > limit) {
    // The last visible character is found by walking from the front again, and only its bytes are
    // erased, so the sequences around it stay in place.
    std::optional<std::size_t> last;
    for (std::size_t pos = 0; pos < out.size();) {
      if (auto len = ansi_escape_length(out, pos)) {
        pos += *len;
        continue;
      }
      last = pos;
      pos += char_at(out, pos, w).len;
    }
    if (!last) break;
    out.erase(*last, char_at(out, *last, w).len);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out.append(kEllipsis);
  // The cut may have dropped the sequence that ended a colour, so the reset is added whenever a
  // sequence was copied.
  if (had_escape) out.append(kReset);
  return out;
}

std::string expand_line_tabs(std::string_view line, W w) { return expand_tabs_in_line(line, w); }

// Each line is stripped on its own: an unfinished sequence can then swallow the rest of its line
// at most, and neither the newline nor the lines after it.
std::string strip_escapes_by_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The bound includes the size, so text that ends in a newline finishes on an empty last piece.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t nl = text.find('\n', start);
    out += strip_ansi_escapes(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    out.push_back('\n');
    start = nl + 1;
  }
  return out;
}

std::string redraw_boxes(std::string_view text, bool stdout_is_terminal, bool width_known, std::size_t width,
                         const RedrawOptions& options) {
  // A text without any row of ours is fastfetch's own drawing of a configuration this system did
  // not write (or of the user's own rows): it passes as it came.
  const bool ours = !options.generated_only || text.find(kGeneratedRowMarkPrinted) != std::string_view::npos;
  const std::string out =
      ours ? redraw_boxes_in(text, stdout_is_terminal, width_known, width, options.generated_only, options.widths)
           : std::string(text);
  // Stripping comes last because the row marks and the box colours are escape sequences that the
  // redrawing still has to read.
  return options.plain ? strip_escapes_by_line(out) : out;
}

namespace {

// The display column, from the box column, of the line's first junction of the set.
template <std::size_t N>
std::optional<std::size_t> junction_column(std::string_view line, std::size_t column,
                                           const std::array<std::string_view, N>& set, W w) {
  const auto walk = walk_to_column(line, column, w);
  const std::string plain = plain_from(line, walk.offset);
  const auto chars = chars_of(plain, w);
  const auto j = first_index_of(chars, set);
  if (!j) return std::nullopt;
  return column_of_index(chars, *j, w);
}

// Puts the line's first junction of the set at display column `to` (from the box column), when a
// fill stands there that is neither the first nor the last character; the line is rebuilt in the
// box's colour.
template <std::size_t N>
bool move_junction(std::string& line, std::size_t column, std::size_t to, const std::string& sgr, std::string_view fill,
                   const std::array<std::string_view, N>& set, W w) {
  const auto walk = walk_to_column(line, column, w);
  const std::string plain = plain_from(line, walk.offset);
  auto chars = chars_of(plain, w);
  const auto j = first_index_of(chars, set);
  const auto at = index_at_column(chars, to, w);
  // The fill test keeps a junction from landing on title text. A junction that already stands at
  // `to` also gives false, so a caller must tell that case apart from a failure.
  if (!j || !at || to == 0 || *at == *j || to + 1 >= text_display_width(plain, w) || chars[*at] != fill) return false;
  // Swapping puts a fill where the junction stood, which leaves the row as wide as before.
  // Rebuilding from plain text drops sequences from the box column on, the row mark included.
  std::swap(chars[*at], chars[*j]);
  std::string rebuilt(std::string_view(line).substr(0, walk.offset));
  rebuilt += sgr;
  for (auto c : chars) rebuilt += c;
  rebuilt += closing_reset(sgr);
  line = std::move(rebuilt);
  return true;
}

std::string redraw_boxes_in(std::string_view text, bool stdout_is_terminal, bool width_known, std::size_t width,
                            bool generated_only, W w) {
  const bool final_newline = text.ends_with('\n');
  std::vector<std::string> lines = split_lines(text);
  // A tab goes to the next stop from where it stands; the sides move the text, so tabs become
  // the spaces they stood for before anything is measured. Lines of no box are given back as
  // they came.
  const std::vector<std::string> original = lines;
  for (auto& line : lines) line = expand_tabs_in_line(line, w);
  std::vector<bool> in_box(lines.size(), false);

  struct Box {
    std::string sgr;
    BorderSet border;
    std::size_t top, bottom, column, top_width;
  };
  std::vector<Box> boxes;
  std::size_t needed = 0, rightmost = 0;
  for (std::size_t i = 0; i < lines.size();) {
    auto top = parse_box_top(lines[i], w);
    if (!top || (generated_only && !is_generated_row_at(lines[i], top->column, w))) {
      ++i;
      continue;
    }
    std::vector<BorderSet> candidates{top->border};
    // Both sets share this top, so the nearer bottom decides below; on equal distance the first
    // candidate stays.
    if (top->border == light_set()) candidates.push_back(light_heavy_shadow_set());
    std::optional<BoxBottom> best;
    for (const auto& candidate : candidates) {
      auto bottom = find_box_bottom(lines, i, top->column, candidate, generated_only, w);
      if (bottom && (!best || bottom->distance < best->distance)) best = std::move(bottom);
    }
    if (!best) {
      ++i;
      continue;
    }
    const std::size_t bottom = i + 1 + best->distance;
    std::size_t content = 0;
    for (std::size_t b = i + 1; b < bottom; ++b) {
      auto walk = walk_to_column(lines[b], top->column, w);
      if (walk.reached < top->column) continue;
      content = std::max(content, text_display_width(plain_from(lines[b], walk.offset), w));
    }
    // A closed box needs a side and a space at each end, an open one only at the left. Content of
    // 30 columns under a top of 20 makes a closed box need 34.
    const std::size_t need = std::max(top->width, content + (best->border.open ? 2 : 4));
    needed = std::max(needed, need);
    rightmost = std::max(rightmost, top->column);
    boxes.push_back({top->sgr, std::move(best->border), i, bottom, top->column, top->width});
    // The line after the bottom is included because it may hold the connector, which is redrawn
    // too. The search still resumes on that line, since the next box can start there.
    for (std::size_t k = i; k <= bottom + 1 && k < lines.size(); ++k) in_box[k] = true;
    i = bottom + 1;
  }
  // Without a box the text goes back as it was given, before tabs were expanded or carriage
  // returns dropped.
  if (boxes.empty()) return std::string(text);

  std::size_t target = needed;
  if (width_known) {
    // The box furthest to the right has the least room, so it sets the cap for every box. On a
    // terminal of 80 columns with a box at column 40 the room is 40, and a need of 50 is cut to
    // 40. The floor of 16 leaves space for borders and some text even where the terminal is
    // narrower.
    std::size_t room = width > rightmost ? width - rightmost : 0;
    room = std::max<std::size_t>(room, 16);
    target = std::min(needed, room);
  }

  std::optional<std::size_t> previous_junction;
  // The box above and the connector line drawn under it, for a junction that has to follow.
  const Box* previous_box = nullptr;
  std::optional<std::size_t> previous_connector;
  // The order from top to bottom matters: each box leaves its junction and connector for the next
  // one to line up with. The boxes vector no longer changes here, so the pointer to the previous
  // box stays valid.
  for (const auto& box : boxes) {
    const BorderSet& b = box.border;
    std::string& top_line = lines[box.top];
    std::string& bottom_line = lines[box.bottom];
    if (!b.open) {
      // Top and bottom each to the target: a title filled by another terminal's columns makes
      // the top longer or shorter than its bottom.
      const auto fit = [&](std::string& line, std::size_t have, std::string_view corner, std::string_view fill) {
        if (have < target) line = widen_border(line, box.column, target - have, corner, fill, b.corner_cap, w);
        else if (have > target) line = shorten_border(line, box.column, have - target, corner, fill, w);
      };
      // The bottom is measured on its own because only the top's width was kept from the first
      // pass.
      const auto bottom_walk = walk_to_column(bottom_line, box.column, w);
      const std::size_t bottom_width = text_display_width(plain_from(bottom_line, bottom_walk.offset), w);
      fit(top_line, box.top_width, b.top_right, b.top_fill);
      fit(bottom_line, bottom_width, b.bottom_right, b.bottom_fill);
    }

    // A connector from the box above ends on this top's up junction. Positions are display
    // columns from the box column, so a wide title before the junction keeps it under the line.
    if (previous_junction) {
      const std::size_t p = *previous_junction;
      // The position is read before the move is tried. If the move fails and the ┴ is not already
      // in place, the row above is adjusted to meet it instead.
      const auto up = junction_column(top_line, box.column, kUpJunctions, w);
      if (!move_junction(top_line, box.column, p, box.sgr, b.top_fill, kUpJunctions, w) && up && previous_box &&
          previous_connector && *up != p) {
        // The title covers the join column: the junction above and the connector move to the ┴.
        const std::size_t q = *up;
        const Box& above = *previous_box;
        if (move_junction(lines[above.bottom], above.column, q, above.sgr, above.border.bottom_fill, kDownJunctions,
                          w)) {
          // The connector was already placed when the box above was drawn, so it is rebuilt here
          // with q spaces before it, in the colour of that box.
          std::string& link = lines[*previous_connector];
          auto lwalk = walk_to_column(link, above.column, w);
          const std::string stripped = strip_ansi_escapes(std::string_view(link).substr(lwalk.offset));
          const std::string side(lib::trim_unicode(stripped));
          link = std::string(std::string_view(link).substr(0, lwalk.offset)) +
                 (lwalk.reached < above.column ? std::string(above.column - lwalk.reached, ' ') : std::string()) +
                 above.sgr + std::string(q, ' ') + side + closing_reset(above.sgr);
        }
      }
    }
    previous_box = &box;
    previous_connector.reset();

    // Read only after the fitting, because widening or shortening the bottom shifts its junction.
    std::optional<std::size_t> down_junction;
    {
      auto walk = walk_to_column(bottom_line, box.column, w);
      if (walk.reached >= box.column) {
        const std::string plain = strip_ansi_escapes(std::string_view(bottom_line).substr(walk.offset));
        const auto chars = chars_of(plain, w);
        if (auto d = first_index_of(chars, kDownJunctions)) down_junction = column_of_index(chars, *d, w);
      }
    }
    previous_junction = down_junction;

    const std::size_t body_first = box.top + 1, body_end = box.bottom;
    // A └ that leads a body line becomes ├ when further lines follow; the last line keeps its └.
    // One left side and any blanks before it are passed over.
    if (body_end - body_first >= 2) {
      for (std::size_t i = body_first; i + 1 < body_end; ++i) {
        auto walk = walk_to_column(lines[i], box.column, w);
        if (walk.reached < box.column) continue;
        std::string& line = lines[i];
        bool side_skipped = false;
        for (std::size_t pos = walk.offset; pos < line.size();) {
          if (auto len = ansi_escape_length(line, pos)) {
            pos += *len;
            continue;
          }
          auto c = char_at(line, pos, w);
          std::string_view ch = std::string_view(line).substr(pos, c.len);
          if (ch == " ") {
            pos += c.len;
            continue;
          }
          if (!side_skipped && ch == b.left_side) {
            side_skipped = true;
            pos += c.len;
            continue;
          }
          if (ch == "└") line.replace(pos, c.len, "├");
          // Only the first character after the side decides. Leaving here also matters because
          // replace has changed the line that ch points into.
          break;
        }
      }
    }

    // The columns left for text: a target of 40 gives 36 in a closed box and 38 in an open one.
    // The test prevents the unsigned subtraction from wrapping.
    const std::size_t inner = target > (b.open ? 2 : 4) ? target - (b.open ? 2 : 4) : 0;
    // Keeps what stands left of the box, such as a logo, and pads shorter lines with spaces so
    // that the side still starts in the box column.
    auto head_of = [&](const std::string& line, const ColumnWalk& walk) {
      std::string head = line.substr(0, walk.offset);
      if (walk.reached < box.column) head.append(box.column - walk.reached, ' ');
      return head;
    };
    auto cut_of = [&](const std::string& line, const ColumnWalk& walk) {
      return truncate_to_width(trim_end(std::string_view(line).substr(walk.offset)), inner, w);
    };

    // Boxes without drawn sides get an indent of two spaces and no right edge, and skip the
    // connector step.
    if (b.left_side == " ") {
      for (std::size_t i = body_first; i < body_end; ++i) {
        auto walk = walk_to_column(lines[i], box.column, w);
        lines[i] = head_of(lines[i], walk) + "  " + cut_of(lines[i], walk);
      }
      continue;
    }

    if (down_junction && box.bottom + 1 < lines.size()) {
      std::string& next = lines[box.bottom + 1];
      auto walk = walk_to_column(next, box.column, w);
      const std::string stripped = strip_ansi_escapes(std::string_view(next).substr(walk.offset));
      const std::string_view v = lib::trim_unicode(stripped);
      // The line must hold the side character alone; it is then shifted to stand under the down
      // junction. v points into the stripped copy, so replacing the line does not disturb it.
      if (is_one_of(v, kConnectorSides) && (!generated_only || is_generated_row_at(next, box.column, w))) {
        std::string rebuilt = head_of(next, walk) + box.sgr + std::string(*down_junction, ' ') + std::string(v) +
                              closing_reset(box.sgr);
        next = std::move(rebuilt);
        previous_connector = box.bottom + 1;
      }
    }
    for (std::size_t i = body_first; i < body_end; ++i) {
      auto walk = walk_to_column(lines[i], box.column, w);
      std::string out = head_of(lines[i], walk);
      out += box.sgr + b.left_side + closing_reset(box.sgr) + " ";
      const std::string cut = cut_of(lines[i], walk);
      out += cut;
      // Colours opened by the text must not run into the padding or onto the right side.
      out += kReset;
      if (!b.open) {
        if (stdout_is_terminal) {
          // Columns in this sequence count from 1, so box.column + target is the last column of
          // the box: 40 + 40 draws the side in column 80. The jump puts the side there even where
          // the terminal draws a character wider or narrower than measured here.
          out += "\x1b[" + std::to_string(box.column + target) + "G";
        } else {
          // Output that goes elsewhere is padded with spaces. The 3 stands for the left side, the
          // space after it and the right side still to come: a target of 40 and a text of 20 give
          // 17 spaces.
          const std::size_t used = visible_width(cut, w) + 3;
          if (target > used) out.append(target - used, ' ');
        }
        out += box.sgr + b.right_side + closing_reset(box.sgr);
      }
      lines[i] = std::move(out);
    }
  }
  // Lines outside the boxes get their tabs back from the copy made before the expansion.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!in_box[i]) lines[i] = original[i];
  return join_lines(lines, final_newline);
}

}  // namespace

}  // namespace zarnwick::adapters::fastfetch
