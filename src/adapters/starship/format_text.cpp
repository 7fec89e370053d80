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

}  // namespace zarnwick::adapters::starship
