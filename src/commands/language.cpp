/*
 * Answers one question, whether the page's language text means English, and keeps the answer in
 * the shared flag ui_language_english. The text is trimmed of Unicode white space by decoding code
 * points from each end, and then only its first two bytes are compared.
 */
#include "commands/language.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace zarnwick::commands {
using lib::ui_language_english;
namespace {

// Code points with the Unicode White_Space property.
constexpr std::array<char32_t, 25> kWhiteSpace = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

bool is_white_space(char32_t c) {
  for (char32_t w : kWhiteSpace)
    if (w == c) return true;
  return false;
}

// Decodes the code point at `pos` (well-formed UTF-8 expected; a stray byte counts as itself
// and is never white space). Returns its length.
std::size_t decode_at(std::string_view s, std::size_t pos, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text counts as one stray byte, so the loop below never
  // reads past `s`.
  if (pos + len > s.size()) len = 1;
  if (len == 1) {
    out = b0 < 0x80 ? b0 : 0xFFFD;
    return 1;
  }
  // The mask keeps the lead byte's payload bits. For E2 80 83, len is 3 and the mask 0x0F, so c
  // goes 0x2, 0x80, 0x2003, which is in the table.
  char32_t c = b0 & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) {
      out = 0xFFFD;
      return 1;
    }
    c = (c << 6) | (b & 0x3F);
  }
  out = c;
  return len;
}

// Byte length of the last code point ending at `end`.
std::size_t last_start(std::string_view s, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  return start;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    char32_t c;
    std::size_t len = decode_at(s, begin, c);
    if (!is_white_space(c)) break;
    begin += len;
  }
  std::size_t end = s.size();
  while (end > begin) {
    std::size_t start = last_start(s, end);
    if (start < begin) start = end - 1;
    char32_t c;
    // The length must match as well: if the bytes from `start` do not form exactly one code point
    // up to `end`, trimming stops there.
    if (decode_at(s, start, c) != end - start || !is_white_space(c)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool language_is_english(std::string_view value) {
  const std::string_view t = trim_white_space(value);
  return t.size() >= 2 && ascii_lower(t[0]) == 'e' && ascii_lower(t[1]) == 'n';
}

Outcome set_backend_language(const Args& args) {
  // An absent or non-text argument reads as empty text, which is too short to match and so clears
  // the flag.
  ui_language_english.store(language_is_english(args.text("language")), std::memory_order_relaxed);
  return ok();
}

}  // namespace zarnwick::commands
