#include "adapters/fastfetch/frames_read.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include <fmt/format.h>

#include "adapters/fastfetch/generate_rows.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "adapters/fastfetch/runner.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "design/validation/text_checks.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

using design::sysinfo::GroupBoxStyle;
using platform::json::Json;

std::u32string to_chars(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  for (std::size_t pos = 0; pos < text.size();) {
    // The line characters are three bytes (E2 ..): a lead from E1 to EF but ED, whose first
    // continuation byte may be any, with two continuation bytes is always well formed.
    if (const unsigned char lead = byte(pos); lead >= 0xE1 && lead <= 0xEF && lead != 0xED &&
                                              pos + 2 < text.size() &&
                                              (byte(pos + 1) & 0xC0) == 0x80 && (byte(pos + 2) & 0xC0) == 0x80) {
      out += static_cast<char32_t>(((lead & 0x0Fu) << 12) | ((byte(pos + 1) & 0x3Fu) << 6) | (byte(pos + 2) & 0x3Fu));
      pos += 3;
      continue;
    }
    const std::size_t before = pos;
    auto cp = lib::decode_utf8_at(text, pos);
    if (!cp) {
      pos = before + 1;
      out += U'\uFFFD';
    } else {
      out += *cp;
    }
  }
  return out;
}

bool is_one_of(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

// Titles and colours beyond this many groups are not kept (the import keeps no more items).
constexpr std::size_t kFramedListLimit = 48;
constexpr std::array<std::string_view, 2> kTypeAndFormat = {"type", "format"};

constexpr std::u32string_view kTopCorners = U"+┌┏╭╔";
constexpr std::u32string_view kJoins = U"┴┬╩╦┻┳";

// The characters allowed between a box line's two ends, or nothing for an unknown pair.
std::optional<std::u32string_view> middle_set(char32_t first, char32_t last) {
  if (first == U'+' && last == U'+') return U"-+";
  if ((first == U'┌' && last == U'┐') || (first == U'└' && last == U'┘')) return U"─╌┄┴┬";
  if (first == U'└' && last == U'┛') return U"━";
  if ((first == U'┏' && last == U'┓') || (first == U'┗' && last == U'┛')) return U"━┻┳";
  if ((first == U'╔' && last == U'╗') || (first == U'╚' && last == U'╝')) return U"═╩╦";
  if ((first == U'╭' && last == U'╮') || (first == U'╰' && last == U'╯')) return U"─┴┬";
  return std::nullopt;
}

bool is_hex_colour(const std::optional<std::string>& colour) {
  return colour && colour->size() == 7 && (*colour)[0] == '#' &&
         std::all_of(colour->begin() + 1, colour->end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// A top or bottom line with a title inside it.
bool is_titled_line(std::u32string middle, std::u32string_view allowed, char32_t first) {
  static constexpr std::array<std::u32string_view, 6> kPrefixes = {U"─ ", U"═ ", U"━ ", U"╌ ", U"┄ ", U"- "};
  const bool prefixed =
      std::any_of(kPrefixes.begin(), kPrefixes.end(), [&](std::u32string_view p) { return middle.starts_with(p); });
  if (prefixed) {
    while (!middle.empty() && is_one_of(middle.back(), allowed)) middle.pop_back();
    return !middle.empty() && middle.back() == U' ' && middle.size() > 3;
  }
  return (first == U'╭' || first == U'┌') && !middle.empty() && middle.front() == U' ' && middle.back() == U' ';
}

std::size_t widest_columns(std::string_view text) {
  std::size_t widest = 0;
  for (auto w : lib::kAllTerminalWidths) widest = std::max(widest, lib::display_width(text, w));
  return widest;
}

GeneratedRowKind classify_body(const std::optional<std::string>& colour, std::string_view body_text,
                               bool at_group_start) {
  const auto heading_or_nothing = [&] {
    return is_hex_colour(colour) && at_group_start && parse_title_row(body_text) ? GeneratedRowKind::title_line
                                                                                 : GeneratedRowKind::not_generated;
  };
  // Every line shape starts with one of these; most rows of the user's start otherwise.
  std::size_t at = 0;
  const auto front = lib::decode_utf8_at(body_text, at);
  if (!front || !is_one_of(*front, U" +─┌└┏┗╔╚╭╰")) return heading_or_nothing();
  const std::u32string body = to_chars(body_text);
  const auto all_are = [](std::u32string_view chars, char32_t c) {
    return std::all_of(chars.begin(), chars.end(), [c](char32_t x) { return x == c; });
  };
  if ((body.size() == 28 || body.size() == 22) && is_one_of(body.back(), U"│║┃") &&
      all_are(std::u32string_view(body).substr(0, body.size() - 1), U' '))
    return GeneratedRowKind::connector_line;

  if (body == U"╭─" || body == U"╰─" || body == U"┏━" || body == U"┗━") return GeneratedRowKind::frame_line;
  if (body_text.size() > 6 && ((body.starts_with(U"╭─ ") && !body.ends_with(U"╮")) ||
                               (body.starts_with(U"┏━ ") && !body.ends_with(U"┓"))))
    return GeneratedRowKind::frame_line;

  if (body.starts_with(U"─")) {
    if (body.size() == 54 && all_are(body, U'─')) return GeneratedRowKind::frame_line;
    if (body.starts_with(U"── ") && body.ends_with(U"───") && widest_columns(body_text) >= 54)
      return GeneratedRowKind::frame_line;
    return heading_or_nothing();
  }

  if (body.size() < 3) return heading_or_nothing();
  const char32_t first = body.front(), last = body.back();
  const auto allowed = middle_set(first, last);
  if (!allowed) return heading_or_nothing();
  const std::u32string middle = body.substr(1, body.size() - 2);
  const bool top = is_one_of(first, kTopCorners);
  // Titles fill by display width; lines written before that filled by characters.
  // Each terminal's own configuration is filled by that terminal's columns.
  // Measured only for a line not filled by characters: most are.
  std::optional<std::string> middle_bytes;
  const auto middle_text = [&]() -> const std::string& {
    if (!middle_bytes) middle_bytes = chars_to_string(middle);
    return *middle_bytes;
  };
  const auto full = [&](std::size_t n) {
    return middle.size() == n || std::any_of(lib::kAllTerminalWidths.begin(), lib::kAllTerminalWidths.end(),
                                             [&](auto w) { return lib::display_width(middle_text(), w) == n; });
  };
  if (full(kFrameFill) || full(40)) {
    if (std::all_of(middle.begin(), middle.end(), [&](char32_t c) { return is_one_of(c, *allowed); }) ||
        std::all_of(middle.begin(), middle.end(), [](char32_t c) { return c == U' '; }))
      return GeneratedRowKind::frame_line;
    if ((first == U'╔' || first == U'╚') && middle.size() >= 2 && middle.front() == U'═' && middle.back() == U'═' &&
        std::all_of(middle.begin() + 1, middle.end() - 1, [](char32_t c) { return c == U' '; }))
      return GeneratedRowKind::frame_line;
    if (!top) return heading_or_nothing();
    return is_titled_line(middle, *allowed, first) ? GeneratedRowKind::frame_line : heading_or_nothing();
  }
  if (widest_columns(middle_text()) > kFrameFill && top)
    return is_titled_line(middle, *allowed, first) ? GeneratedRowKind::frame_line : heading_or_nothing();
  return heading_or_nothing();
}

// ---- reading a framed layout back --------------------------------------------------------

// The format of an object of exactly a custom type and a format text, the shape of every group
// row; nullptr for any other entry.
// `type`: the entry's type text.
const jsonc::Node* group_row_format(const jsonc::Node& entry, const std::optional<std::string>& type) {
  if (!entry.is_object() || type != "custom") return nullptr;
  // The look-up first: most entries are no custom row, and checking every key costs more.
  const jsonc::Node* format = entry.get("format");
  if (!format || format->kind() != jsonc::Kind::string) return nullptr;
  // With both found, two members are exactly those two.
  if (entry.size() != 2 && !entry.keys_within(kTypeAndFormat)) return nullptr;
  return format;
}

// Whether the entry, of this type text, is a custom row of type and format only whose format
// starts with the generator's mark.
bool is_marked_row(const jsonc::Node& entry, const std::optional<std::string>& type) {
  if (!entry.is_object() || type != "custom" || entry.size() != 2) return false;
  const jsonc::Node* format = entry.get("format");
  return format && format->kind() == jsonc::Kind::string && strip_generated_row_mark(*format->string_value());
}

// What reading and drawing the group rows look at in an entry, read once for the array.
struct EntryTraits {
  bool is_break = false;
  bool typeless_object = false;  // an object without a type text
  std::optional<std::string> key_color;
};

// `types`: each element's type text, read here when not given.
std::vector<EntryTraits> entry_traits(const jsonc::Node& array, std::span<const std::optional<std::string>> types = {}) {
  std::vector<EntryTraits> out(array.size());
  for (std::size_t j = 0; j < array.size(); ++j) {
    const jsonc::Node& e = *array.element(j);
    const std::optional<std::string> read = types.size() == array.size() ? std::nullopt : entry_type_text(e);
    const std::optional<std::string>& type = types.size() == array.size() ? types[j] : read;
    // fastfetch takes a break in any case, as the writer's group rows do.
    out[j].is_break = type && equals_ignoring_ascii_case(*type, "break");
    if (!e.is_object()) continue;
    out[j].typeless_object = !type;
    out[j].key_color = jsonc_as_string(e.get("keyColor"));
  }
  return out;
}

std::string title_of_top(std::u32string line) {
  if (line.size() >= 2) {
    const char32_t last = line.back();
    if (is_one_of(last, U"┐┓╗╮") || (last == U'+' && line.front() == U'+')) line.pop_back();
  }
  if (line.empty()) return {};
  const std::u32string middle = line.substr(1);
  // The title ends where the fill after it begins: a title is drawn trimmed, with one space
  // before the fill, so its own spaces and line characters stay in it.
  const auto title_before_fill = [](std::u32string rest, std::u32string_view fill) {
    while (!rest.empty() && is_one_of(rest.back(), fill)) rest.pop_back();
    return std::string(lib::trim_unicode(chars_to_string(rest)));
  };
  for (char32_t h : std::u32string_view(U"─═━╌┄-")) {
    if (middle.size() >= 2 && middle[0] == h && middle[1] == U' ')
      return title_before_fill(middle.substr(2), std::u32string{h} + std::u32string(kJoins));
  }
  if (!middle.empty() && middle.front() == U' ') return title_before_fill(middle.substr(1), U" ");
  return {};
}

bool any_non_empty(const std::vector<std::string>& list) {
  return std::any_of(list.begin(), list.end(), [](const std::string& s) { return !s.empty(); });
}

std::string style_of_top(std::u32string_view top, bool connected, bool shadow) {
  const auto has = [&](std::u32string_view c) { return top.find(c) != std::u32string_view::npos; };
  switch (top.front()) {
    case U'+':
      return "ascii";
    case U'─':
      return "top_bottom";
    case U'┏':
      return has(U"┓") ? (connected ? "connected_heavy" : "heavy") : "left_heavy";
    case U'╔':
      if (is_corners_double_row(chars_to_string(top))) return "corners_double";
      return connected ? "connected_double" : "double";
    case U'╭':
      if (!has(U"╮")) return "left_rounded";
      if (!has(U"─")) return "corners_rounded";
      return connected ? "connected_rounded" : "rounded";
    default:
      if (has(U"╌")) return "dashed";
      if (has(U"┄")) return "dotted";
      if (!has(U"─")) return "corners_square";
      if (shadow) return "shadow_3d";
      return connected ? "connected" : "square";
  }
}

}  // namespace

GeneratedRowKind classify_generated_row(std::string_view format, bool at_group_start) {
  if (format.ends_with("{#}{#}")) {
    const auto [colour, body] = split_color_codes(format.substr(0, format.size() - 6));
    if (parse_title_row(body)) return GeneratedRowKind::title_line;
  }
  // Without a colour code the body is the format as it stands (the mark aside).
  if (const std::string_view plain = strip_generated_row_mark(format).value_or(format); !plain.starts_with("{#"))
    return classify_body(std::nullopt, plain, at_group_start);
  const auto [colour, body] = split_color_codes(format);
  return classify_body(colour, body, at_group_start);
}

namespace {

// Whether a row after `previous` (nothing: the first) starts a group.
bool at_group_start(const jsonc::Node* previous) { return !previous || is_break_entry(*previous); }

}  // namespace

GeneratedRowKind classify_generated_entry(const jsonc::Node& entry, const jsonc::Node* previous) {
  return classify_generated_entry(entry, entry_type_text(entry), at_group_start(previous));
}

GeneratedRowKind classify_generated_entry(const jsonc::Node& entry, const std::optional<std::string>& type,
                                          bool at_group_start) {
  const jsonc::Node* format = group_row_format(entry, type);
  if (!format) return GeneratedRowKind::not_generated;
  const std::string text = *format->string_value();
  const std::string_view row = strip_generated_row_mark(text).value_or(text);
  return classify_generated_row(row, at_group_start);
}
namespace {

// `ours`: which elements may be group rows at all (the rest are the user's entries). `kinds`,
// when given: the elements' kinds as `classify_generated_entry` read them, after a break.
FramedLayout read_framed_rows(const jsonc::Node& modules, const std::vector<EntryTraits>& traits,
                              const std::vector<bool>& ours, bool report_none,
                              const std::vector<GeneratedRowKind>* kinds = nullptr) {
  FramedLayout out;

  std::size_t g = 0;
  bool content = false, rule_open = false, connected = false, shadow = false;
  std::vector<std::u32string> tops;
  std::vector<std::string> top_colours, top_titles, headings, heading_colours;
  // A top line without a colour that the user drew (no mark), or that stands over a row with a key
  // colour it would otherwise follow, is in the terminal's own colour.
  bool unmarked = false;
  std::vector<bool> plain_tops, plain_user_tops, keyed_tops;
  // The line characters of a top line tell its style; those of its title do not.
  const auto add_top = [&](const std::u32string& body, const std::optional<std::string>& colour) {
    plain_tops.push_back(!colour);
    plain_user_tops.push_back(unmarked && !colour);
    keyed_tops.push_back(false);
    std::string title = title_of_top(body);
    std::u32string frame = body;
    if (const std::u32string t = to_chars(title); !t.empty())
      if (const std::size_t at = frame.find(t); at != std::u32string::npos) frame.erase(at, t.size());
    if (frame.find_first_of(kJoins) != std::u32string::npos) connected = true;
    tops.push_back(std::move(frame));
    top_colours.push_back(colour.value_or(""));
    top_titles.push_back(std::move(title));
  };

  for (std::size_t j = 0; j < modules.size(); ++j) {
    // fastfetch takes a break in any case, as the writer's group rows do: read exactly, a "Break"
    // would give no group of its own and the rows drawn after it would not be found again.
    if (traits[j].is_break) {
      if (content) ++g;
      content = false;
      continue;
    }
    const jsonc::Node* row_format =
        j < ours.size() && ours[j] ? group_row_format(*modules.element(j), entry_type_text(*modules.element(j)))
                                   : nullptr;
    if (row_format) {
      std::string format = *row_format->string_value();
      const auto unmarked_format = strip_generated_row_mark(format);
      unmarked = !unmarked_format;
      // A kind already read at the same group start is the one read here: the mark is taken off
      // either way, unless the format carries it twice.
      const bool read_alike = kinds && j < kinds->size() && (*kinds)[j] != GeneratedRowKind::not_generated &&
                              !content == (j == 0 || traits[j - 1].is_break) &&
                              !strip_generated_row_mark(unmarked_format.value_or(std::string_view()));
      const GeneratedRowKind kind = read_alike ? (*kinds)[j] : classify_generated_row(format, !content);
      if (kind == GeneratedRowKind::not_generated) {
        content = true;
        continue;
      }
      if (kind == GeneratedRowKind::title_line && format.ends_with("{#}{#}")) format.resize(format.size() - 6);
      const auto [colour, raw_body] = split_color_codes(format);
      const std::string body(lib::trim_unicode(raw_body));
      if (kind == GeneratedRowKind::connector_line) {
        connected = true;
        continue;
      }
      if (kind == GeneratedRowKind::title_line) {
        if (auto title = parse_title_row(raw_body)) {
          if (headings.size() < g + 1) {
            headings.resize(g + 1);
            heading_colours.resize(g + 1);
          }
          headings[g] = std::string(lib::trim_unicode(*title));
          heading_colours[g] = colour.value_or("");
          continue;
        }
      }
      const std::u32string line = to_chars(body);
      const bool rule = (body.size() > 8 && body.starts_with("──") && body.ends_with("───")) ||
                        (body.starts_with("+-") && body.ends_with("+") && line.size() > 3);
      if (rule) {
        if (rule_open) {
          rule_open = false;
        } else {
          rule_open = true;
          add_top(line, colour);
        }
      } else if (!line.empty() && is_one_of(line.front(), U"┌┏╔╭")) {
        rule_open = false;
        add_top(line, colour);
      } else if (!line.empty() && is_one_of(line.front(), U"└┗╚╰")) {
        if (line.find_first_of(kJoins) != std::u32string::npos) connected = true;
        if (line.front() == U'└' && line.back() == U'┛') shadow = true;
      }
      content = true;
      continue;
    }
    if (traits[j].typeless_object) continue;
    // A connected frame's groups are parted by connectors, not breaks: a row belongs to the top above it.
    if (traits[j].key_color && !keyed_tops.empty()) keyed_tops.back() = true;
    content = true;
  }

  for (std::size_t t = 0; t < tops.size(); ++t)
    if (plain_user_tops[t] || (plain_tops[t] && keyed_tops[t]))
      top_colours[t] = std::string(kTerminalForeground);
  if (!tops.empty()) {
    out.style = style_of_top(tops.front(), connected, shadow);
    if (any_non_empty(top_titles)) out.titles = top_titles;
    if (any_non_empty(top_colours)) out.colours = top_colours;
    return out;
  }
  if (report_none) out.style = "none";
  if (any_non_empty(headings)) out.titles = headings;
  if (any_non_empty(heading_colours)) out.colours = heading_colours;
  return out;
}

}  // namespace

namespace {

// Drawing the array again from the rows taken as ours: those taken out, then the layout they
// spell written back in. The drawing reads of the user's entries only whether each is a break,
// its key colour, and a heading that starts a group; so it draws over stand-ins that carry
// just that, and a stretch of entries it reads nothing of stands in one. What it draws is
// then compared with the array value by value, where a stand-in holds the entries it stands
// for, unread unless they moved.
class Redrawing {
 public:
  Redrawing(const jsonc::Node& array, const std::vector<GeneratedRowKind>& kinds, RowReading reading,
            std::vector<EntryTraits> traits)
      : array_(array), kinds_(kinds), reading_(reading), traits_(std::move(traits)), plain_(array.size()) {}

  // One element as drawn: `count` entries of the array from `from` on, or a row drawn anew.
  struct Piece {
    std::size_t from = 0, count = 0;
    std::optional<Json> row;
  };

  std::optional<std::vector<Piece>> redrawn(const std::vector<bool>& ours) const {
    design::sysinfo::FetchLayout layout;
    const FramedLayout framed = read_framed_rows(array_, traits_, ours, false, &kinds_);
    if (reading_ == RowReading::as_the_design_holds) {
      take_framed_layout(framed, layout);
    } else {
      if (framed.style)
        if (auto style = parse_frame_style_name(*framed.style)) layout.group_box = *style;
      layout.group_titles = framed.titles.value_or(std::vector<std::string>{});
      layout.group_colors = framed.colours.value_or(std::vector<std::string>{});
    }
    std::vector<Json> drawn = stand_ins(ours, layout);
    write_group_rows(drawn, layout);
    const auto text_at = [](const Json& e, std::string_view key) -> const std::string* {
      if (!e.is_object()) return nullptr;
      const auto it = e.find(key);
      return it != e.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    std::vector<Piece> out;
    out.reserve(drawn.size());
    for (Json& e : drawn) {
      if (const std::string* id = text_at(e, kStandIn)) {
        // A connector taken out is the break it replaced.
        if (id->front() == 'c') out.push_back({0, 0, Json("break")});
        else out.push_back({number_at(*id, 1), 1, std::nullopt});
        continue;
      }
      if (const std::string* type = text_at(e, "type"); type && type->starts_with(kStandIn)) {
        const std::size_t plus = type->find('+');
        out.push_back({number_at(*type, 1), number_at(*type, plus + 1), std::nullopt});
        continue;
      }
      out.push_back({0, 0, without_row_mark(std::move(e))});
    }
    return out;
  }

  // Whether drawing gives the array back exactly (the marks aside).
  bool gives_back(const std::vector<bool>& ours) const {
    const auto drawn = redrawn(ours);
    return drawn && is_the_array(*drawn);
  }

  // Whether what was drawn is the array; the first difference ends the comparison.
  bool is_the_array(const std::vector<Piece>& drawn) const {
    const std::size_t n = array_.size();
    std::size_t k = 0;
    for (const Piece& p : drawn) {
      if (p.row) {
        if (k >= n || *p.row != plain(k)) return false;
        ++k;
        continue;
      }
      if (p.count > n - k) return false;
      if (p.from != k)
        for (std::size_t t = 0; t < p.count; ++t)
          if (plain(p.from + t) != plain(k + t)) return false;
      k += p.count;
    }
    return k == n;
  }

  // The values drawn, one for each element; they live as long as `drawn` and this.
  std::vector<const Json*> values(const std::vector<Piece>& drawn) const {
    std::vector<const Json*> out;
    for (const Piece& p : drawn) {
      if (p.row) out.push_back(&*p.row);
      for (std::size_t t = 0; t < p.count; ++t) out.push_back(&plain(p.from + t));
    }
    return out;
  }

  // Entry j as a plain value without the mark, read when first asked for.
  const Json& plain(std::size_t j) const {
    if (!plain_[j]) plain_[j] = without_row_mark(array_.element(j)->to_json());
    return *plain_[j];
  }

  bool is_break(std::size_t j) const { return traits_[j].is_break; }

 private:
  // A stand-in's type (or a break's key) starts with it, which no entry of the drawing starts with.
  static constexpr std::string_view kStandIn = "\x01";

  static std::size_t number_at(std::string_view text, std::size_t at) {
    std::size_t n = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) n = n * 10 + static_cast<std::size_t>(text[at] - '0');
    return n;
  }

  // The entries left, each the user's as a stand-in: a break as a break with its colour, an
  // entry with a key colour as one, a heading that starts a group as itself, and every stretch
  // of other entries, in a row, as one.
  std::vector<Json> stand_ins(const std::vector<bool>& ours, const design::sysinfo::FetchLayout& layout) const {
    std::vector<Json> entries;
    const auto add = [&](Json v) { entries.push_back(std::move(v)); };
    std::optional<std::pair<std::size_t, std::size_t>> stretch;
    const auto close_stretch = [&] {
      if (stretch) add(Json{{"type", fmt::format("\x01{}+{}", stretch->first, stretch->second)}});
      stretch.reset();
    };
    bool at_start = true;
    for (std::size_t j = 0; j < array_.size(); ++j) {
      if (ours[j] || traits_[j].is_break) {
        close_stretch();
        if (ours[j] && kinds_[j] != GeneratedRowKind::connector_line) continue;
        Json brk = {{"type", "break"}, {std::string(kStandIn), fmt::format("{}{}", ours[j] ? 'c' : 'b', j)}};
        if (traits_[j].key_color) brk["keyColor"] = *traits_[j].key_color;
        add(brk);
        at_start = true;
        continue;
      }
      const std::optional<std::string> heading = at_start ? stale_heading(*array_.element(j), layout) : std::nullopt;
      at_start = false;
      if (!heading && !traits_[j].key_color) {
        if (stretch && stretch->first + stretch->second == j) ++stretch->second;
        else {
          close_stretch();
          stretch.emplace(j, 1);
        }
        continue;
      }
      close_stretch();
      Json one = {{"type", fmt::format("\x01{}+1", j)}};
      if (heading) one["format"] = *heading;
      if (traits_[j].key_color) one["keyColor"] = *traits_[j].key_color;
      add(one);
    }
    close_stretch();
    return entries;
  }

  // A heading a group could start with, as the drawing reads it: an object of type and format
  // only whose format, colour codes aside, is the heading of one of the titles.
  static std::optional<std::string> stale_heading(const jsonc::Node& e, const design::sysinfo::FetchLayout& layout) {
    if (!e.is_object()) return std::nullopt;
    const auto format = jsonc_as_string(e.get("format"));
    if (!format) return std::nullopt;
    if (!e.keys_within(kTypeAndFormat)) return std::nullopt;
    std::string body = split_color_codes(*format).second;
    for (const std::string& title : layout.group_titles) {
      const std::string_view t = lib::trim_unicode(title);
      if (!t.empty() && body == "── " + std::string(t) + " ──") return body;
    }
    return std::nullopt;
  }

  const jsonc::Node& array_;
  const std::vector<GeneratedRowKind>& kinds_;
  RowReading reading_;
  std::vector<EntryTraits> traits_;
  mutable std::vector<std::optional<Json>> plain_;
};

}  // namespace

bool holds_marked_rows(const jsonc::Node& array) {
  for (std::size_t j = 0; j < array.size(); ++j) {
    const jsonc::Node& e = *array.element(j);
    if (e.is_object() && is_marked_row(e, entry_type_text(e))) return true;
  }
  return false;
}

std::vector<GeneratedRowKind> generated_row_kinds(const jsonc::Node& array) {
  std::vector<GeneratedRowKind> kinds(array.size(), GeneratedRowKind::not_generated);
  for (std::size_t j = 0; j < array.size(); ++j)
    kinds[j] = classify_generated_entry(*array.element(j), j > 0 ? array.element(j - 1) : nullptr);
  return kinds;
}

std::vector<bool> our_group_rows(const jsonc::Node& array, RowReading reading) {
  if (!array.is_array()) return std::vector<bool>(array.size(), false);
  return our_group_rows(array, reading, generated_row_kinds(array));
}

std::vector<bool> our_group_rows(const jsonc::Node& array, RowReading reading, std::vector<GeneratedRowKind> kinds,
                                 std::span<const std::optional<std::string>> types) {
  std::vector<bool> shaped(array.size(), false);
  if (!array.is_array() || kinds.size() != array.size()) return shaped;
  // With the mark only marked rows can be ours; they still have to give the array back, so a
  // marked row a design cannot hold (a title too long) stays as it is, as the user's. A marked
  // row's kind is the one its entry already has: the mark is read off before the shape.
  // Whether a row is marked matters for the rows in a group row's shape; any other only tells,
  // when none of those is, whether the array holds the mark at all.
  const auto marked = [&](std::size_t j) {
    const jsonc::Node& e = *array.element(j);
    return types.size() == array.size() ? is_marked_row(e, types[j]) : is_marked_row(e, entry_type_text(e));
  };
  std::vector<bool> shaped_marked(array.size(), false);
  bool any_marked = false;
  for (std::size_t j = 0; j < array.size(); ++j)
    if (kinds[j] != GeneratedRowKind::not_generated && marked(j)) shaped_marked[j] = any_marked = true;
  for (std::size_t j = 0; j < array.size() && !any_marked; ++j)
    if (kinds[j] == GeneratedRowKind::not_generated) any_marked = marked(j);
  if (any_marked)
    for (std::size_t j = 0; j < array.size(); ++j)
      if (!shaped_marked[j]) kinds[j] = GeneratedRowKind::not_generated;
  std::vector<EntryTraits> traits = entry_traits(array, types);
  // A connector hangs from the bottom line just above it; one anywhere else is the user's.
  std::vector<std::size_t> connectors;
  for (std::size_t j = 0; j < array.size(); ++j) {
    if (kinds[j] == GeneratedRowKind::connector_line) {
      if (j == 0 || kinds[j - 1] != GeneratedRowKind::frame_line) continue;
      connectors.push_back(j);
    }
    shaped[j] = kinds[j] != GeneratedRowKind::not_generated;
  }
  if (std::none_of(shaped.begin(), shaped.end(), [](bool b) { return b; })) return shaped;
  const Redrawing drawing(array, kinds, reading, std::move(traits));
  const auto gives_back = [&](const std::vector<bool>& ours) { return drawing.gives_back(ours); };
  // The rows drawn last stand outermost: first and last of each group, and the connectors
  // between groups. Rows of the user's in frame shapes stand inside; a connector of the user's
  // after a bottom line looks like ours, so the sets of connectors are tried, the largest first
  // (a few only).
  constexpr std::size_t kConnectorsTried = 6;
  const std::size_t tried = connectors.size() <= kConnectorsTried ? connectors.size() : 0;
  std::vector<unsigned> sets;
  for (unsigned set = 0; set < (1u << tried); ++set) sets.push_back(set);
  std::stable_sort(sets.begin(), sets.end(),
                   [](unsigned a, unsigned b) { return std::popcount(a) > std::popcount(b); });
  for (unsigned set : sets) {
    std::vector<bool> splits(array.size(), false);
    for (std::size_t c = 0; c < tried; ++c) splits[connectors[c]] = (set >> c) & 1u;
    std::vector<bool> outer(array.size(), false);
    std::size_t begin = 0;
    const auto close = [&](std::size_t end) {
      if (end > begin && shaped[begin]) outer[begin] = true;
      if (end > begin + 1 && shaped[end - 1]) outer[end - 1] = true;
    };
    for (std::size_t j = 0; j < array.size(); ++j) {
      if (!drawing.is_break(j) && !splits[j]) continue;
      close(j);
      outer[j] = splits[j];
      begin = j + 1;
    }
    close(array.size());
    if (gives_back(outer)) return outer;
  }
  // Otherwise a row the drawing does not give back is the user's; without it the others are
  // tried again.
  std::vector<bool> ours = shaped;
  for (bool settled = false; !settled;) {
    const auto drawn = drawing.redrawn(ours);
    if (drawn && drawing.is_the_array(*drawn)) break;
    settled = true;
    if (drawn) {
      const std::vector<const Json*> values = drawing.values(*drawn);
      for (std::size_t j = 0; j < array.size(); ++j)
        if (ours[j] && std::none_of(values.begin(), values.end(),
                                    [&](const Json* v) { return *v == drawing.plain(j); })) {
          ours[j] = false;
          settled = false;
        }
    }
    if (settled) ours.assign(array.size(), false);
  }
  // A row given up on the way (a heading beside rows of the user's in frame shapes) is ours
  // again when the drawing still gives everything back with it.
  for (std::size_t j = 0; j < array.size(); ++j) {
    if (!shaped[j] || ours[j]) continue;
    ours[j] = true;
    if (!gives_back(ours)) ours[j] = false;
  }
  return ours;
}

void take_framed_layout(const FramedLayout& framed, design::sysinfo::FetchLayout& layout) {
  if (framed.style)
    if (auto style = parse_frame_style_name(*framed.style)) layout.group_box = *style;
  auto take = [](const std::optional<std::vector<std::string>>& list, auto&& fits) {
    std::vector<std::string> out;
    if (!list) return out;
    for (std::size_t i = 0; i < list->size() && i < kFramedListLimit; ++i)
      out.push_back(fits((*list)[i]) ? (*list)[i] : std::string());
    return out;
  };
  layout.group_titles = take(framed.titles, [](const std::string& t) {
    return design::validation::is_plain_text_within(t, 32);
  });
  layout.group_colors =
      take(framed.colours, [](const std::string& c) { return design::validation::is_native_fetch_color(c); });
}

FramedLayout read_framed_layout(std::string_view config_text, bool report_none) {
  auto doc = jsonc::parse(config_text);
  if (!doc || !doc->root() || !doc->root()->is_object()) return {};
  const jsonc::Node* modules = doc->root()->get("modules");
  if (!modules || !modules->is_array()) return {};
  return read_framed_rows(*modules, entry_traits(*modules), our_group_rows(*modules), report_none);
}

namespace {
constexpr std::array<std::string_view, design::sysinfo::kGroupBoxStyleCount> kStyleNames = {
    "none",           "square",           "rounded",         "double",     "heavy",
    "dashed",         "corners_square",   "corners_rounded", "connected",  "connected_rounded",
    "left_rounded",   "left_heavy",       "top_bottom",      "shadow_3d",  "corners_double",
    "connected_double", "connected_heavy", "dotted",         "ascii",
};
}  // namespace

std::string_view frame_style_name(GroupBoxStyle style) { return kStyleNames[static_cast<std::size_t>(style)]; }

std::optional<GroupBoxStyle> parse_frame_style_name(std::string_view name) {
  for (std::size_t i = 0; i < kStyleNames.size(); ++i)
    if (kStyleNames[i] == name) return static_cast<GroupBoxStyle>(i);
  return std::nullopt;
}

bool is_corners_double_row(std::string_view text) {
  const std::u32string c = to_chars(text);
  return c.size() >= 5 && c.starts_with(U"╔═") && c.ends_with(U"═╗") && c[c.size() - 3] == U' ';
}

std::string chars_to_string(std::span<const char32_t> chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = U'\uFFFD';
    lib::append_utf8(out, c);
  }
  return out;
}

}  // namespace zarnwick::adapters::fastfetch
