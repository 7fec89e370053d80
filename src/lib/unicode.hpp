#pragma once
// Unicode helpers with exact code-point lists where behaviour must not depend on GLib's version.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarnwick::lib {

// The White_Space property (Unicode 15).
bool is_unicode_white_space(char32_t cp);

// A letter (general category L*) or a number (N*), by GLib's Unicode tables. It stands in for the
// Alphabetic property: rare combining marks that are Alphabetic count as neither.
bool is_unicode_alphanumeric(char32_t cp);

// A character the debug forms of messages write as \u{..}: controls, format and separator
// characters other than the plain space, unassigned, private-use and surrogate code points.
bool is_unprintable(char32_t cp);

// Decodes one UTF-8 scalar at `pos`; nullopt for an invalid sequence (pos is left unchanged).
std::optional<char32_t> decode_utf8_at(std::string_view text, std::size_t& pos);

// ---- terminal display widths --------------------------------------------------------------
// One measure for every box, fill and cut: columns by extended grapheme cluster (utf8proc's
// Unicode data), as terminals draw them. Wide and fullwidth characters and emoji presentation
// take 2; VS16 after an emoji or a keycap base makes it 2, VS15 after an emoji makes it 1; a
// joined sequence (ZWJ, modifiers) counts as its first character; a pair of regional indicators
// is one flag of 2; combining marks add nothing; control characters count 1.

struct Grapheme {
  std::size_t length = 0;  // bytes, at least 1 inside the text
  int width = 0;           // 0, 1 or 2 columns
};

// The cluster starting at byte `pos`. A byte that starts no valid UTF-8 sequence is a cluster of
// its own of width 1 (it is shown as U+FFFD). Escape sequences are not recognised here: ESC is a
// control character and therefore always a cluster boundary.
Grapheme grapheme_at(std::string_view text, std::size_t pos);
// The width of one code point standing alone.
int code_point_width(char32_t cp);
// The sum over the text's clusters.
std::size_t display_width(std::string_view text);

// Trims White_Space at both ends (or one end). Invalid UTF-8 bytes are never trimmed.
std::string_view trim_unicode(std::string_view text);
std::string_view trim_unicode_start(std::string_view text);
std::string_view trim_unicode_end(std::string_view text);

}  // namespace zarnwick::lib
