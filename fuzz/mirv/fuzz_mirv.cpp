// Reading an exchange file never crashes; an accepted document is written to a text that
// reads back to the same document and is written again to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "library/mirv/mirv.hpp"

namespace mirv = zarnwick::library::mirv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto doc = mirv::read_mirv_document(text);
  if (!doc) return 0;
  auto written = mirv::mirv_document_to_json(*doc);
  if (!written) {
    // The writer refuses only a number that is not finite.
    if (!zarnwick::design::document::find_non_finite_member(doc->design)) std::abort();
    return 0;
  }
  auto again = mirv::read_mirv_document(*written);
  if (!again || !(*again == *doc)) std::abort();
  auto rewritten = mirv::mirv_document_to_json(*again);
  if (!rewritten || *rewritten != *written) std::abort();
  return 0;
}
