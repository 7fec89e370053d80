#pragma once
// The decimal numbers the terminal readers take from configuration values: an optional sign,
// digits with an optional fraction and exponent, or inf / nan; nothing else around them.
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace zarnwick::adapters {

inline std::optional<double> parse_decimal_text(std::string_view s) {
  if (s.starts_with('+')) {
    s.remove_prefix(1);
    if (s.starts_with('-') || s.starts_with('+')) return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace zarnwick::adapters
