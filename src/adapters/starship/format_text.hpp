#pragma once
// Literal text inside a starship format string: "$" starts a variable there, so a symbol that
// shows a dollar sign is written "\$" and read back without the backslash.

#include <optional>
#include <string>
#include <string_view>

namespace zarnwick::adapters::starship {

std::string escape_format_text(std::string_view text);
// Only "\$" is undone: every other backslash stays, so a text with one is still refused.
std::string unescape_format_text(std::string_view text);
// An unescaped "$": a starship variable (such as $symbol) stands in the text.
bool has_format_variable(std::string_view text);

// A symbol key of `character` as users write it: "[glyph](style)" or the bare glyph, with white
// space around it that is kept when the glyph or the style is replaced.
struct SymbolText {
  std::string before;
  std::string symbol;  // unescaped
  std::optional<std::string> style;
  std::string after;
};
// Nothing when the text is neither shape or its glyph holds a variable.
std::optional<SymbolText> read_symbol_text(std::string_view text);
std::string write_symbol_text(const SymbolText& s);

}  // namespace zarnwick::adapters::starship
