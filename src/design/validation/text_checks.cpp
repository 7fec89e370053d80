/*
 * Decides whether texts of a design meet fixed limits on length and characters. Checks limited to
 * ASCII compare bytes directly; the others walk the text through all_scalars, which decodes UTF-8
 * and hands each character to a predicate until one refuses it. An invalid byte arrives there as
 * U+FFFD, so the predicate in use decides about it. The width test for logo characters relies on
 * two sorted range tables whose order is verified at compile time. Nothing here keeps state, and
 * check_custom_logo_lines is the one check that returns a reason instead of a yes or no.
 */
#include "design/validation/text_checks.hpp"

#include <algorithm>
#include <array>
#include <span>

#include <fmt/format.h>
#include <glib.h>

#include "lib/app_error.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::design::validation {

namespace {

// Both ends belong to the range, so a single character is written with the same value twice.
struct Range {
  char32_t first;
  char32_t last;
};

// For tables in ascending order: stops at the first range above the character.
constexpr bool in_sorted_ranges(char32_t cp, std::span<const Range> ranges) {
  for (const auto& r : ranges) {
    if (cp < r.first) return false;
    if (cp <= r.last) return true;
  }
  return false;
}

// Requires a gap-free or larger step between neighbors but no shared value: {1, 5}, {6, 9} is
// accepted, {1, 5}, {5, 9} is not. Without this order, in_sorted_ranges could stop too early and
// miss a match.
constexpr bool is_ascending(std::span<const Range> ranges) {
  for (std::size_t i = 0; i < ranges.size(); ++i)
    if (ranges[i].first > ranges[i].last || (i > 0 && ranges[i - 1].last >= ranges[i].first)) return false;
  return true;
}

// Invisible, combining and private characters a one-cell logo cell cannot hold.
constexpr std::array<Range, 31> kNotSingleWidthInvisible = {{
    {0x00AD, 0x00AD}, {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF},
    {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x061C, 0x061C},
    {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8},
    {0x06EA, 0x06ED}, {0x180E, 0x180E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x2028, 0x202E}, {0x2060, 0x206F}, {0x20D0, 0x20FF}, {0xE000, 0xF8FF}, {0xFDD0, 0xFDEF},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xFFF0, 0xFFFF}, {0xE0000, 0xE0FFF},
    {0xF0000, 0x10FFFF},
}};
// Whole blocks are treated as two cells wide. U+4E2D, for instance, falls into U+2E80 to U+A4CF
// and is refused in a logo.
constexpr std::array<Range, 10> kDoubleWidth = {{
    {0x1100, 0x115F}, {0x2600, 0x27BF}, {0x2E80, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
    {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F000, 0x1FFFF}, {0x20000, 0x3FFFD},
}};

constexpr bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }
// A range inserted in the wrong place stops the build here instead of giving wrong answers at run
// time.
static_assert(is_ascending(kNotSingleWidthInvisible) && is_ascending(kDoubleWidth));

// Explicit ranges keep the result independent of the locale. Bytes of a multi-byte UTF-8 character
// never match, whether char is signed or not, so the checks built on this refuse text outside
// ASCII.
bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Calls `f` with every scalar of the text; an invalid byte is handed over as U+FFFD.
template <class F>
bool all_scalars(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto cp = lib::decode_utf8_at(text, pos);
    if (!cp) {
      // A failed decode is stepped over by one byte, which guarantees progress and makes each such
      // byte count as one character.
      ++pos;
      cp = 0xFFFD;
    }
    if (!f(*cp)) return false;
  }
  return true;
}

bool ascii_iends_with(std::string_view text, std::string_view suffix) {
  // Must come before the subtraction below, which would wrap around for a text shorter than the
  // suffix.
  if (text.size() < suffix.size()) return false;
  const auto tail = text.substr(text.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
    return g_ascii_tolower(a) == g_ascii_tolower(b);
  });
}

}  // namespace

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  // The callback returns true after counting so that the walk reaches the end of the text.
  all_scalars(text, [&](char32_t) { return ++n, true; });
  return n;
}

bool is_blank(std::string_view text) { return lib::trim_unicode(text).empty(); }

bool is_valid_design_id(std::string_view text) {
  if (text.empty() || text.size() > 128) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return is_ascii_alnum(c) || c == '-' || c == '_'; });
}

bool is_single_line_text(std::string_view text) {
  // Line feed, carriage return and tab are control characters, so refusing these also keeps the
  // text on one line.
  return !text.empty() && all_scalars(text, [](char32_t cp) { return !is_control(cp); });
}

bool is_single_line_name(std::string_view text) {
  return !text.empty() && all_scalars(text, [](char32_t cp) {
    return !is_control(cp) && !(cp >= 0x202A && cp <= 0x202E) && !(cp >= 0x2066 && cp <= 0x2069);
  });
}

bool is_dotted_identifier(std::string_view text) {
  if (text.empty() || text.size() > 128) return false;
  // Reading front and back needs the test for empty text above. "a.b-c" passes; ".a", "a." and
  // "a..b" do not.
  if (text.front() == '.' || text.back() == '.' || text.find("..") != std::string_view::npos) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return is_ascii_alnum(c) || c == '-' || c == '_' || c == '.'; });
}

bool is_valid_font_family(std::string_view text) {
  return is_single_line_text(text) && text.find_first_of("\"\\,") == std::string_view::npos;
}

bool is_hex_color(std::string_view text) {
  return text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), is_hex_digit);
}

bool is_builtin_logo_name(std::string_view text) {
  if (is_blank(text)) return false;
  // A dash is allowed inside a name but not as its first visible character. The start is trimmed
  // for this test, so leading spaces cannot hide the dash.
  if (lib::trim_unicode_start(text).starts_with('-')) return false;
  if (char_count(text) > 64) return false;
  // The slash and the backslash are not among the accepted characters, which is what keeps paths
  // out.
  return all_scalars(text, [](char32_t cp) {
    return lib::is_unicode_alphanumeric(cp) || std::u32string_view(U" !()+-._").find(cp) != std::u32string_view::npos;
  });
}

bool is_printable_single_width_char(char32_t cp) {
  // Printable ASCII is answered without searching the tables; U+007F falls through to the control
  // test.
  if (cp < 0x7F) return cp >= 0x20;
  if (is_control(cp)) return false;
  // This table also covers U+FFFD, so a logo line with an invalid UTF-8 byte is refused.
  if (in_sorted_ranges(cp, kNotSingleWidthInvisible)) return false;
  return !in_sorted_ranges(cp, kDoubleWidth);
}

// Empty text passes with any limit, since no character can fail the test.
bool is_plain_text_within(std::string_view text, std::size_t max_chars) {
  if (char_count(text) > max_chars) return false;
  return all_scalars(text, [](char32_t cp) {
    return !is_control(cp) && cp != U'"' && cp != U'\\' && cp != U'{' && cp != U'}' && cp != 0x2028 && cp != 0x2029;
  });
}

bool is_safe_path_text(std::string_view text) {
  // The tests apply to the trimmed text, but the caller's text stays untrimmed. " /x/LOGO.PNG "
  // passes, because the suffix comparison ignores ASCII case.
  const auto t = lib::trim_unicode(text);
  if (t.empty() || t.size() > 4096) return false;
  // Two dots in a row are refused anywhere, so a file called "a..b.png" fails as well.
  if (t.find("..") != std::string_view::npos) return false;
  if (!all_scalars(t, [](char32_t cp) { return !is_control(cp); })) return false;
  for (std::string_view ext : {".png", ".jpg", ".jpeg", ".webp", ".gif"})
    if (ascii_iends_with(t, ext)) return true;
  return false;
}

bool is_native_fetch_color(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;  // ASCII only, so bytes are characters
  return std::all_of(text.begin(), text.end(), [](char c) {
    return is_ascii_alnum(c) || c == '#' || c == '-' || c == ';' || c == '@' || c == '_';
  });
}

// U+200D is not in this set, so symbols joined with it are not refused on that account.
bool is_invisible_format_char(char32_t cp) {
  return cp == 0x200B || cp == 0x200C || cp == 0x200E || cp == 0x200F || cp == 0x061C ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF;
}

bool is_valid_prompt_symbol(std::string_view text) {
  if (char_count(text) > 16) return false;
  return all_scalars(text, [](char32_t cp) {
    return !is_control(cp) && !is_invisible_format_char(cp) &&
           std::u32string_view(U"[]()\\\"'`").find(cp) == std::u32string_view::npos;
  });
}

// The order of the tests decides which reason is reported when several apply. The result is the
// bare reason; validate_logo puts it into its own message.
std::optional<std::string> check_custom_logo_lines(const std::vector<std::string>& lines) {
  constexpr std::size_t kMaxLines = 40;
  constexpr std::size_t kMaxColumns = 80;
  if (lines.empty()) return lib::lang_text("das Logo hat keine Zeilen", "the logo has no lines");
  if (lines.size() > kMaxLines) return fmt::format("at most {} lines", kMaxLines);
  for (const auto& line : lines) {
    // Counting characters gives the number of columns only because the next test admits nothing
    // but characters of one cell.
    if (char_count(line) > kMaxColumns)
      return fmt::format(fmt::runtime(lib::lang_text("höchstens {} Spalten pro Zeile", "at most {} columns per line")),
                         kMaxColumns);
    if (!all_scalars(line, is_printable_single_width_char))
      return lib::lang_text("nur druckbare Zeichen einfacher Breite sind erlaubt",
                            "only printable single-width characters are allowed");
  }
  // Blank lines are fine between others. Art is refused here only when no line shows anything,
  // such as three lines of spaces.
  if (std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return is_blank(l); }))
    return lib::lang_text("das Logo ist leer", "the logo is empty");
  return std::nullopt;
}

}  // namespace zarnwick::design::validation
