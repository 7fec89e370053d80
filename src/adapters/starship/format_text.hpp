#pragma once
// Literal text inside a starship format string: "$" starts a variable there, so a symbol that
// shows a dollar sign is written "\$" and read back without the backslash.

#include <string>
#include <string_view>

namespace zarnwick::adapters::starship {

std::string escape_format_text(std::string_view text);
// Only "\$" is undone: every other backslash stays, so a text with one is still refused.
std::string unescape_format_text(std::string_view text);

}  // namespace zarnwick::adapters::starship
