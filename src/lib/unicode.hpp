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

// Trims White_Space at both ends (or one end). Invalid UTF-8 bytes are never trimmed.
std::string_view trim_unicode(std::string_view text);
std::string_view trim_unicode_start(std::string_view text);
std::string_view trim_unicode_end(std::string_view text);

}  // namespace zarnwick::lib
