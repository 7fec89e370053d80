// Reading a stored design never crashes; a design that reads is either refused by the writer
// (a number that is not finite) or written to a text that reads back to the same design and
// the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "design/document/document.hpp"

namespace doc = zarnwick::design::document;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto design = doc::parse_stored_design(text, "fuzz.json");
  if (!design) return 0;
  std::string written;
  if (!doc::write_design_json(*design, written)) {
    if (!doc::find_non_finite_member(*design)) std::abort();
    return 0;
  }
  auto again = doc::parse_stored_design(written, "fuzz.json");
  if (!again || !(*again == *design)) std::abort();
  std::string rewritten;
  if (!doc::write_design_json(*again, rewritten) || rewritten != written) std::abort();
  return 0;
}
