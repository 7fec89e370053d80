/*
 * Measures, classifies and trims UTF-8 text one code point at a time. Decoding yields a scalar and
 * moves a byte position past it, and two walkers build on that: `cluster_at` follows utf8proc's
 * grapheme breaks, while `cell_at` applies the joining rules of one terminal and hands Ghostty and
 * Wezterm to `cluster_at`. Both return a byte length with a column count. The loops over whole
 * strings step by that length, so it must be at least 1 inside the text or they would not end.
 */
#include "lib/unicode.hpp"

#include <locale.h>
#include <wchar.h>

#include <algorithm>

#include <glib.h>
#include <utf8proc.h>

namespace zarnwick::lib {

bool is_unicode_white_space(char32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      // The range stops at U+200A on purpose of the property: U+200B, the zero-width space, is not
      // White_Space, so trimming keeps it.
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

bool is_unicode_alphanumeric(char32_t cp) {
  if (g_unichar_isalpha(static_cast<gunichar>(cp))) return true;
  // The letter test above does not cover numbers, so the three number categories are added here;
  // "½" passes as an other number.
  switch (g_unichar_type(static_cast<gunichar>(cp))) {
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

bool is_unprintable(char32_t cp) {
  // The plain space is itself a space separator, so it has to leave before the switch; U+00A0
  // reaches the switch and counts as unprintable.
  if (cp == U' ') return false;
  switch (g_unichar_type(static_cast<gunichar>(cp))) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_PRIVATE_USE:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
    case G_UNICODE_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

// An ASCII byte gives nullopt here, because `decode_utf8_at` has already dealt with it. `pos`
// moves only after every check has passed.
std::optional<char32_t> decode_utf8_sequence_at(std::string_view s, std::size_t& pos) {
  if (pos >= s.size()) return std::nullopt;
  auto b0 = static_cast<unsigned char>(s[pos]);
  int len;
  char32_t cp;
  // The masks keep the payload bits of the lead byte. 0xC0 and 0xC1 could only start overlong
  // forms, and bytes above 0xF4 only values past U+10FFFF. For E2 82 AC, `cp` goes 0x2, 0x82,
  // 0x20AC.
  if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; cp = b0 & 0x1F; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; cp = b0 & 0x0F; }
  else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; cp = b0 & 0x07; }
  else return std::nullopt;
  if (pos + len > s.size()) return std::nullopt;
  for (int i = 1; i < len; ++i) {
    auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses what the lead byte alone cannot rule out: E0 80 80 is an overlong 0, ED A0 80 the
  // surrogate U+D800, and F4 90 80 80 would be 0x110000.
  if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return std::nullopt;
  pos += len;
  return cp;
}

namespace {

bool is_extended_pictographic(char32_t cp) {
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->boundclass ==
         UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
}

bool is_regional_indicator(char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }

bool is_keycap_base(char32_t cp) { return (cp >= '0' && cp <= '9') || cp == '#' || cp == '*'; }

// The grapheme measure with or without the presentation selectors.
Grapheme cluster_at(std::string_view text, std::size_t pos, bool selectors);

}  // namespace

int code_point_width(char32_t cp) {
  const auto c = static_cast<utf8proc_int32_t>(cp);
  // utf8proc gives control characters no columns, so they are caught first and count 1. A tab
  // measured through `grapheme_at` is therefore 1 as well, whatever its column.
  if (utf8proc_category(c) == UTF8PROC_CATEGORY_CC) return 1;
  return utf8proc_charwidth(c);
}

Grapheme grapheme_at(std::string_view text, std::size_t pos) { return cluster_at(text, pos, true); }

namespace {

Grapheme cluster_at(std::string_view text, std::size_t pos, bool selectors) {
  std::size_t p = pos;
  const auto first = decode_utf8_at(text, p);
  // An invalid byte still has length 1 so that callers move on; only a position at or past the end
  // gives length 0.
  if (!first) return {pos < text.size() ? 1u : 0u, pos < text.size() ? 1 : 0};
  int widest = code_point_width(*first);
  bool vs15 = false, vs16 = false;
  std::size_t regional = is_regional_indicator(*first) ? 1 : 0;
  // utf8proc keeps its memory of emoji sequences and flag pairs in `state`. It must start at 0 for
  // each cluster and see each neighbouring pair in order.
  utf8proc_int32_t state = 0;
  char32_t previous = *first;
  for (;;) {
    // `next` only probes: `p` follows once the code point is known to belong, so a break or an
    // invalid byte stays for the next cluster.
    std::size_t next = p;
    const auto cp = decode_utf8_at(text, next);
    if (!cp || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                                static_cast<utf8proc_int32_t>(*cp), &state))
      break;
    if (*cp == 0xFE0E) vs15 = true;
    if (*cp == 0xFE0F) vs16 = true;
    if (is_regional_indicator(*cp)) ++regional;
    // Whatever joins an emoji (ZWJ partners, skin tones) shares its cells.
    if (!is_extended_pictographic(*first)) widest = std::max(widest, code_point_width(*cp));
    previous = *cp;
    p = next;
  }
  int width = widest;
  // A flag pair is settled before the selectors are looked at, and VS16 wins over VS15 if a
  // cluster holds both. U+2764 is 1 column alone and 2 with U+FE0F; with `selectors` false it
  // stays 1.
  if (regional == 2) width = 2;
  else if (selectors && vs16 && (is_extended_pictographic(*first) || is_keycap_base(*first))) width = 2;
  else if (selectors && vs15 && is_extended_pictographic(*first)) width = 1;
  return {p - pos, width};
}

}  // namespace

namespace {

constexpr char32_t kZwj = 0x200D, kVs15 = 0xFE0E, kVs16 = 0xFE0F;
constexpr std::size_t kTabStop = 8;

utf8proc_int16_t category_of(char32_t cp) { return utf8proc_category(static_cast<utf8proc_int32_t>(cp)); }
bool is_spacing_mark(char32_t cp) { return category_of(cp) == UTF8PROC_CATEGORY_MC; }
bool is_mark(char32_t cp) {
  const auto c = category_of(cp);
  return c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_MC || c == UTF8PROC_CATEGORY_ME;
}
bool is_emoji_modifier(char32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }
// Hangul vowel and final jamo: drawn inside the syllable their leading consonant starts.
bool is_jamo_vowel_or_final(char32_t cp) { return (cp >= 0x1160 && cp <= 0x11FF) || (cp >= 0xD7B0 && cp <= 0xD7FF); }
bool is_jamo_lead(char32_t cp) { return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0xA960 && cp <= 0xA97F); }

// Whether the C library has no width for this code point (newer than its Unicode data, or
// unassigned): tmux and foot then draw nothing. The C library's own UTF-8 locale is asked, whatever
// the process's locale; without one every character counts as known.
bool unknown_to_c_library(char32_t cp) {
  if (cp < 0x300) return false;
  // Created on the first call and kept for the life of the process. A failed creation is kept too,
  // so later calls go on treating every character as known.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) return false;
  // `uselocale` switches the calling thread only. The old locale must be put back after the query,
  // or the rest of the thread would go on with this one's character rules.
  const locale_t previous = ::uselocale(utf8);
  const int width = ::wcwidth(static_cast<wchar_t>(cp));
  ::uselocale(previous);
  // `wcwidth` is also negative for control characters; leaving them out lets them keep the width 1
  // from `code_point_width`.
  return width < 0 && category_of(cp) != UTF8PROC_CATEGORY_CC;
}

// A code point's own columns in a terminal that measures code point by code point.
int own_width(char32_t cp, TerminalWidths widths) {
  // A result of 0 does more than add no columns: `cell_at` takes it as the sign that a code point
  // joins the group before it.
  const int base = code_point_width(cp);
  switch (widths) {
    case TerminalWidths::Tmux:
    case TerminalWidths::Foot:
      // Has to come before the shared rules below, since a spacing mark the C library does not
      // know must give 0 and not 1.
      if (unknown_to_c_library(cp)) return 0;
      [[fallthrough]];
    case TerminalWidths::Cells:
      if (is_spacing_mark(cp)) return 1;
      if (is_jamo_vowel_or_final(cp)) return 0;
      return base;
    case TerminalWidths::Kitty:
      if (is_spacing_mark(cp) || is_emoji_modifier(cp) || cp == 0x00AD || cp == 0x1160) return 0;
      // Each indicator is 2 here; `cell_at` lets the second one join the first, so a flag measures
      // 2 and not 4.
      if (is_regional_indicator(cp)) return 2;
      return base;
    case TerminalWidths::Konsole:
      if (is_spacing_mark(cp)) return 1;
      if (is_regional_indicator(cp) || is_jamo_vowel_or_final(cp)) return 2;
      return base;
    default:
      return base;
  }
}

// tmux keeps a zero-width joiner pending until the next character other than ASCII, which then
// joins the cell before it: true when the last such character before `pos`, with ASCII between
// (escape sequences included), is a joiner.
bool follows_pending_joiner(std::string_view text, std::size_t pos) {
  std::size_t at = pos;
  while (at > 0 && static_cast<unsigned char>(text[at - 1]) < 0x80) --at;
  // With no ASCII in between there is nothing to find, as the loop in `cell_at` handles a directly
  // preceding joiner. In joiner, "a", emoji, the scan steps back over "a" and finds the three
  // bytes of the joiner, so the emoji adds no columns.
  if (at == pos || at < 3) return false;
  return text.substr(at - 3, 3) == "\u200d";
}

}  // namespace

TerminalWidths terminal_widths_for(std::string_view id) {
  if (id == "tmux") return TerminalWidths::Tmux;
  if (id == "kitty") return TerminalWidths::Kitty;
  if (id == "konsole") return TerminalWidths::Konsole;
  if (id == "wezterm") return TerminalWidths::Wezterm;
  if (id == "ghostty") return TerminalWidths::Ghostty;
  if (id == "foot") return TerminalWidths::Foot;
  // "cells" also ends here, so each name from `terminal_widths_name` leads back to its own
  // measure.
  return TerminalWidths::Cells;
}

std::string_view terminal_widths_name(TerminalWidths widths) {
  switch (widths) {
    case TerminalWidths::Tmux: return "tmux";
    case TerminalWidths::Kitty: return "kitty";
    case TerminalWidths::Konsole: return "konsole";
    case TerminalWidths::Wezterm: return "wezterm";
    case TerminalWidths::Ghostty: return "ghostty";
    case TerminalWidths::Foot: return "foot";
    default: return "cells";
  }
}

// Pass the whole text and move `pos`, not a slice: the tmux rule looks at bytes before `pos`, and
// the Konsole rule treats position 0 as the start of the text.
Grapheme cell_at(std::string_view text, std::size_t pos, TerminalWidths widths, std::size_t column) {
  if (pos >= text.size()) return {0, 0};
  // From column 3 a tab takes 8 - 3 = 5 columns; on a stop, as at column 8, it takes a full 8 and
  // never 0.
  if (text[pos] == '\t') return {1, static_cast<int>(kTabStop - column % kTabStop)};
  if (widths == TerminalWidths::Ghostty) return cluster_at(text, pos, true);
  if (widths == TerminalWidths::Wezterm) return cluster_at(text, pos, false);
  std::size_t p = pos;
  const auto first = decode_utf8_at(text, p);
  if (!first) return {1, 1};
  int width = own_width(*first, widths);
  if (widths == TerminalWidths::Tmux && *first >= 0x80 && follows_pending_joiner(text, pos)) width = 0;
  // Konsole draws a spacing mark with nothing before it into no cell.
  if (widths == TerminalWidths::Konsole && pos == 0 && is_spacing_mark(*first)) width = 0;
  bool single_regional = is_regional_indicator(*first);
  bool joined_syllable = is_jamo_lead(*first);
  char32_t previous = *first;
  for (;;) {
    std::size_t next = p;
    const auto cp = decode_utf8_at(text, next);
    // A tab always starts a group of its own, because its width is worked out only when a call
    // begins on it.
    if (!cp || *cp == '\t') break;
    const int own = own_width(*cp, widths);
    bool joins = own == 0;
    switch (widths) {
      case TerminalWidths::Tmux:
        // The joiner has width 0 and joined in the previous round; now its partner joins without
        // adding columns. Woman, joiner, laptop is one group of 11 bytes and 2 columns, where
        // Cells counts 2 + 2.
        joins = joins || (previous == kZwj && *cp >= 0x80);
        break;
      case TerminalWidths::Kitty:
        // The selectors join through their own width of 0; these two lines only correct the width
        // of the group already begun.
        if (*cp == kVs16 && width == 1 && (is_extended_pictographic(*first) || is_keycap_base(*first))) width = 2;
        if (*cp == kVs15 && width == 2 && is_extended_pictographic(*first)) width = 1;
        if (single_regional && is_regional_indicator(*cp)) joins = true;
        break;
      case TerminalWidths::Konsole:
        // The first spacing mark after a letter starts its own cell and a second one joins it.
        // Lead, vowel and final jamo stay one group with the width of the lead, although the last
        // two count 2 each when alone.
        joins = joins || (is_spacing_mark(*cp) && is_mark(previous)) ||
                (previous == kZwj && is_extended_pictographic(*cp)) ||
                (is_emoji_modifier(*cp) && is_extended_pictographic(previous)) ||
                (single_regional && is_regional_indicator(*cp)) ||
                (joined_syllable && is_jamo_vowel_or_final(*cp));
        break;
      default:
        break;
    }
    if (!joins) break;
    // Anything that joins ends the chance of a flag, so a third regional indicator starts a new
    // group.
    single_regional = false;
    previous = *cp;
    p = next;
  }
  return {p - pos, width};
}

std::size_t display_width(std::string_view text, TerminalWidths widths, std::size_t column) {
  // `at` is the absolute column, which tabs need, and the start is taken off at the end. "a", tab,
  // "b" takes 9 columns from column 0 but 6 from column 3.
  std::size_t at = column;
  for (std::size_t pos = 0; pos < text.size();) {
    const Grapheme g = cell_at(text, pos, widths, at);
    at += static_cast<std::size_t>(g.width);
    pos += g.length;
  }
  return at - column;
}

std::string expand_tabs(std::string_view text, TerminalWidths widths, std::size_t column) {
  if (text.find('\t') == std::string_view::npos) return std::string(text);
  std::string out;
  std::size_t at = column;
  for (std::size_t pos = 0; pos < text.size();) {
    // Measures in the original text, not in `out`, so positions and the look back for a joiner
    // stay right while tabs are replaced.
    const Grapheme g = cell_at(text, pos, widths, at);
    if (text[pos] == '\t') out.append(static_cast<std::size_t>(g.width), ' ');
    else out.append(text.substr(pos, g.length));
    at += static_cast<std::size_t>(g.width);
    pos += g.length;
  }
  return out;
}

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Grapheme g = grapheme_at(text, pos);
    width += static_cast<std::size_t>(g.width);
    pos += g.length;
  }
  return width;
}

namespace {
// Tab, line feed, vertical tab, form feed, carriage return and space: the white space below 0x80.
bool is_ascii_white_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
}  // namespace

std::string_view trim_unicode_start(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    // Most text is ASCII: a byte below 0x80 is a whole scalar.
    if (const auto c = static_cast<unsigned char>(s[pos]); c < 0x80) {
      if (!is_ascii_white_space(c)) break;
      ++pos;
      continue;
    }
    std::size_t next = pos;
    auto cp = decode_utf8_at(s, next);
    // An invalid byte ends the trimming just as a visible character does.
    if (!cp || !is_unicode_white_space(*cp)) break;
    pos = next;
  }
  return s.substr(pos);
}

std::string_view trim_unicode_end(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    if (const auto c = static_cast<unsigned char>(s[end - 1]); c < 0x80) {
      if (!is_ascii_white_space(c)) break;
      --end;
      continue;
    }
    // Walk back to the start of the last scalar.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t p = start;
    auto cp = decode_utf8_at(s, p);
    // The decoded scalar must end exactly at `end`. In C2 A0 80 the walk back reaches C2, but the
    // no-break space found there ends one byte early, so the stray 80 stops the trim and nothing
    // is lost.
    if (!cp || p != end || !is_unicode_white_space(*cp)) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim_unicode(std::string_view s) { return trim_unicode_end(trim_unicode_start(s)); }

}  // namespace zarnwick::lib
