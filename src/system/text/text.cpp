/*
 * Maps case, trims, splits and parses text for the system probing and keeps no state. The
 * splitters hand back views into the caller's text, so that text must outlive the parts, while the
 * case functions return new strings. split_all is the base that split_lines and path_components
 * filter; split_white walks the text itself.
 */
#include "system/text/text.hpp"

#include <glib.h>

#include "lib/unicode.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::system::text {
namespace {
template <class F>
std::string glib_case(std::string_view s, F f) {
  // GLib's case functions expect valid UTF-8, so other bytes come back unchanged instead of being
  // passed on.
  if (!lib::is_valid_utf8(s)) return std::string(s);
  // The length goes along because a view need not end in a null byte. The result is a fresh GLib
  // buffer, released with g_free once it is copied.
  gchar* out = f(s.data(), static_cast<gssize>(s.size()));
  std::string r(out);
  g_free(out);
  return r;
}
}  // namespace

std::string unicode_lower(std::string_view s) { return glib_case(s, g_utf8_strdown); }
std::string unicode_upper(std::string_view s) { return glib_case(s, g_utf8_strup); }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim(std::string_view s) { return lib::trim_unicode(s); }

std::vector<std::string_view> split_all(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    std::size_t pos = s.find(sep, start);
    // The rest after the last separator is a part even when empty: "a," gives "a" and "", and an
    // empty text gives one empty part.
    if (pos == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

std::vector<std::string_view> split_white(std::string_view s) {
  std::vector<std::string_view> out;
  auto word_start = std::string_view::npos;
  std::size_t i = 0;
  // Scalar by scalar, so that multi-byte white space separates too.
  while (i < s.size()) {
    std::size_t at = i;
    auto cp = lib::decode_utf8_at(s, i);
    bool white = false;
    // A byte that does not decode counts as part of a word, and the scan resumes one byte further
    // on.
    if (!cp)
      i = at + 1;
    else
      white = lib::is_unicode_white_space(*cp);
    if (white && word_start != std::string_view::npos) {
      out.push_back(s.substr(word_start, at - word_start));
      word_start = std::string_view::npos;
    } else if (!white && word_start == std::string_view::npos) {
      word_start = at;
    }
  }
  if (word_start != std::string_view::npos) out.push_back(s.substr(word_start));
  return out;
}

std::vector<std::string_view> split_lines(std::string_view s) {
  std::vector<std::string_view> out;
  if (s.empty()) return out;
  for (auto line : split_all(s, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
  }
  if (s.back() == '\n') out.pop_back();  // the text's last line break ends a line, no new one
  return out;
}

std::vector<std::string_view> path_components(std::string_view p) {
  std::vector<std::string_view> out;
  if (!p.empty() && p.front() == '/') out.push_back("/");
  bool first = true;
  for (auto part : split_all(p, '/')) {
    if (part.empty()) continue;
    // Only a "." that opens a relative path is kept: "./a" gives "." and "a", while "/./a" gives
    // "/" and "a". A ".." stays as it is.
    bool leading_dot = part == "." && first && out.empty();
    first = false;
    if (part == "." && !leading_dot) continue;
    out.push_back(part);
  }
  return out;
}

bool same_path(std::string_view a, std::string_view b) { return path_components(a) == path_components(b); }

std::optional<std::uint64_t> parse_plus_decimal(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before the multiplication, which would wrap: after 1844674407370955161 a digit 5
    // still fits and gives 2^64 - 1, a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace zarnwick::system::text
