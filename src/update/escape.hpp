#pragma once
// How messages show a text the user typed, so that invisible characters become visible.
#include <string>
#include <string_view>

namespace zarnwick::update {

// Code points below 32 and 127 to 159.
bool is_control_char(char32_t cp);

// Backslash, both quotes, tab, carriage return and line feed as \\ \' \" \t \r \n; other
// characters that do not print (controls, format and separator characters other than the
// space, unassigned and private code points) as \u{hex}. No surrounding quotes.
std::string escape_debug(std::string_view text);

// In double quotes, with \" \\ \n \t \r and every other control character as \u{hex}.
std::string quote_debug(std::string_view text);

}  // namespace zarnwick::update
