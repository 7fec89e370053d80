// The text helpers are total: lossy UTF-8 always yields valid UTF-8 and is stable, the
// sanitiser and the safety check accept any bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lib/text_safety.hpp"
#include "lib/utf8.hpp"
#include "logging/sanitize.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string fixed = zarnwick::lib::lossy_utf8(text);
  if (!zarnwick::lib::is_valid_utf8(fixed) || zarnwick::lib::lossy_utf8(fixed) != fixed) std::abort();
  if (zarnwick::lib::is_valid_utf8(text) && fixed != text) std::abort();
  const std::string redacted = zarnwick::logging::redact_personal_data(fixed);
  if (!zarnwick::lib::is_valid_utf8(redacted)) std::abort();
  (void)zarnwick::lib::check_text_safety(text);
  (void)zarnwick::lib::parse_hex_color(text);
  return 0;
}
