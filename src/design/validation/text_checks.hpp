#pragma once
// Small reusable checks of the texts a design carries into generated configuration. Lengths
// are in Unicode scalar values unless bytes are named.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnwick::design::validation {

// 1 to 128 bytes of ASCII letters, digits, "-" and "_".
bool is_valid_design_id(std::string_view text);
// Not empty; no character below U+0020 or from U+007F to U+009F.
bool is_single_line_text(std::string_view text);
// A single-line text that also holds none of the bidirectional embedding, override and isolate
// controls (U+202A to U+202E, U+2066 to U+2069), so it cannot show reversed: names.
bool is_single_line_name(std::string_view text);
// 1 to 128 bytes of ASCII letters, digits, "-", "_" and "."; no leading, trailing or double dot.
bool is_dotted_identifier(std::string_view text);
// A single-line text without double quote, backslash or comma.
bool is_valid_font_family(std::string_view text);
// "#" and six hexadecimal digits of either case.
bool is_hex_color(std::string_view text);
// The name of a built-in logo: letters, digits, space and ! ( ) + - . _; at most 64; no path.
bool is_builtin_logo_name(std::string_view text);
bool is_printable_single_width_char(char32_t cp);
// At most `max_chars`, no controls, quotes, backslashes, braces or line/paragraph separators.
bool is_plain_text_within(std::string_view text, std::size_t max_chars);
// A local image path (.png .jpg .jpeg .webp .gif) without "..", 1 to 4096 bytes once trimmed.
bool is_safe_path_text(std::string_view text);
// fastfetch's own colour notation: 1 to 32 of ASCII letters, digits and # - ; @ _.
bool is_native_fetch_color(std::string_view text);
// At most 16 characters, no controls, invisible format characters or $ [ ] ( ) \ " ' `.
bool is_valid_prompt_symbol(std::string_view text);
bool is_invisible_format_char(char32_t cp);
// Empty after trimming Unicode white space.
bool is_blank(std::string_view text);
// The number of Unicode scalar values (an invalid byte counts as one).
std::size_t char_count(std::string_view text);

// Nothing when the art is acceptable, else the first reason (in the language of this moment).
std::optional<std::string> check_custom_logo_lines(const std::vector<std::string>& lines);

}  // namespace zarnwick::design::validation
