/*
 * Converts between C++ values and Lua source text: strings and colours become quoted literals, and
 * strings and small whole numbers are read back. The readers know just these simple forms, not the
 * Lua language, and return nothing when the form does not fit.
 */
#include <fmt/format.h>

#include "adapters/wezterm/wezterm.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::adapters::wezterm {

std::string lua_quote_string(std::string_view text) {
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const auto cp = lib::decode_utf8_at(text, pos);
    if (!cp) {  // not UTF-8: the byte as it is
      out += text[pos++];
      continue;
    }
    switch (*cp) {
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      default: break;
    }
    // Three digits are needed because Lua would take a following digit into a shorter escape: byte
    // 27 before "1" becomes "\0271". U+0085 becomes "\194\133".
    if (*cp < 0x20 || (*cp >= 0x7f && *cp <= 0x9f)) {
      // Lua's "\ddd" is one byte, so a two-byte character is written as its two bytes.
      for (std::size_t i = start; i < pos; ++i) out += fmt::format("\\{:03}", static_cast<unsigned char>(text[i]));
      continue;
    }
    out.append(text.substr(start, pos - start));
  }
  out += '"';
  return out;
}

std::string lua_color_list(const ColorRgb* colors) {
  std::string out;
  for (int i = 0; i < 8; ++i) {
    if (i) out += ", ";
    out += lua_quote_string(design::model::format_hex(colors[i]));
  }
  return out;
}

// Reads one quoted string from the start and ignores what follows its closing quote, so "Fira
// Code") gives Fira Code. A missing closing quote gives nothing.
std::optional<std::string> lua_parse_string(std::string_view text) {
  const std::string_view t = lib::trim_unicode(text);
  if (t.empty() || (t.front() != '"' && t.front() != '\'')) return std::nullopt;
  const char quote = t.front();
  std::string out;
  for (std::size_t i = 1; i < t.size(); ++i) {
    const char c = t[i];
    if (c == quote) return out;
    if (c == '\\' && i + 1 < t.size()) {
      const char n = t[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n;
      continue;
    }
    out += c;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> lua_table_number(std::string_view text, std::string_view key) {
  const auto at = text.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t i = at + key.size();
  const auto skip_space = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\f' || text[i] == '\v'))
      ++i;
  };
  skip_space();
  if (i >= text.size() || text[i] != '=') return std::nullopt;
  ++i;
  skip_space();
  while (i < text.size() && (text[i] == '"' || text[i] == '\'')) ++i;
  std::uint32_t value = 0;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + static_cast<std::uint32_t>(text[i++] - '0');
    // Checked after each digit, so the 32-bit value cannot overflow: 65535 passes, 65536 gives
    // nothing.
    if (value > 65535) return std::nullopt;
    ++digits;
  }
  // A negative number ends here, as "-" is no digit; "8.5" gives 8.
  if (digits == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace zarnwick::adapters::wezterm
