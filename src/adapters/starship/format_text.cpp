#include "adapters/starship/format_text.hpp"

namespace zarnwick::adapters::starship {

std::string escape_format_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '$') out += '\\';
    out += c;
  }
  return out;
}

std::string unescape_format_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '$') continue;
    out += text[i];
  }
  return out;
}

bool has_format_variable(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\')
      ++i;
    else if (text[i] == '$')
      return true;
  }
  return false;
}

std::optional<SymbolText> read_symbol_text(std::string_view text) {
  constexpr std::string_view kSpace = " \t";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(kSpace);
  SymbolText out;
  out.before = std::string(text.substr(0, first));
  out.after = std::string(text.substr(last + 1));
  std::string_view core = text.substr(first, last + 1 - first);
  std::string_view glyph = core;
  if (core.front() == '[') {
    const auto open = core.find("](", 1);
    if (open == std::string_view::npos || core.back() != ')') return std::nullopt;
    glyph = core.substr(1, open - 1);
    out.style = std::string(core.substr(open + 2, core.size() - open - 3));
  } else if (core.find_first_of("[]()") != std::string_view::npos) {
    return std::nullopt;
  }
  if (has_format_variable(glyph)) return std::nullopt;
  out.symbol = unescape_format_text(glyph);
  return out;
}

std::string write_symbol_text(const SymbolText& s) {
  const std::string glyph = escape_format_text(s.symbol);
  return s.before + (s.style ? "[" + glyph + "](" + *s.style + ")" : glyph) + s.after;
}

}  // namespace zarnwick::adapters::starship
