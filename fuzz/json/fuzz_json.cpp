// Parsing never throws or crashes, and what parses writes back to text that parses to the
// same compact form (compact and pretty alike).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/json/json.hpp"

namespace json = zarnwick::platform::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool reject : {false, true}) {
    auto doc = json::parse(text, {.reject_duplicate_keys = reject, .max_depth = 64});
    if (!doc) {
      if (!doc.error().text().contains(" at line ")) std::abort();
      continue;
    }
    const std::string compact = json::write_compact(*doc);
    auto again = json::parse(compact);
    if (!again || json::write_compact(*again) != compact) std::abort();
    auto pretty = json::parse(json::write_pretty(*doc));
    if (!pretty || json::write_compact(*pretty) != compact) std::abort();
  }
  return 0;
}
