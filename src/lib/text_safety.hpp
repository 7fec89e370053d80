#pragma once
// The gate every text from outside passes before it is stored (it ends up in shell start files
// and prompts), and the colour-text reader the adapters share.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "lib/app_error.hpp"

namespace zarnwick::lib {

inline constexpr std::size_t kMaxSafeTextBytes = 8192;

// Nothing when acceptable; else SecurityViolation with the first rule that strikes, in the
// language of this moment. Never changes the text.
Result<void> check_text_safety(std::string_view text);

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
// "#rrggbb" with any number of leading "#" (also none) and white space around it.
std::optional<Rgb> parse_hex_color(std::string_view text);

// 1 to 64 bytes of a-z, 0-9, "_" and "-", else validation_failed "Invalid terminal id '{}'" /
// "Ungültige Terminal-Kennung „{}“" with quotes, backslashes and control characters escaped.
Result<void> check_slug_id(std::string_view id);

}  // namespace zarnwick::lib
