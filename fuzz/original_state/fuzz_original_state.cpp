// The original-state reader never crashes and what it accepts is written back to a text it
// reads to the same document; the reference finder, fed any start-file text, yields only
// relative paths inside the home folder, and their scope check never crashes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "backup/capture_scope.hpp"
#include "backup/original_state.hpp"
#include "lib/utf8.hpp"

using namespace zarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto state = backup::parse_original_state(text)) {
    (void)backup::validate_original_state(*state);
    auto written = backup::serialize_original_state(*state);
    if (written) {
      auto again = backup::parse_original_state(*written);
      if (!again || !(*again == *state) || backup::serialize_original_state(*again).value() != *written) std::abort();
    }
  }
  const std::string decoded = lib::lossy_utf8(text);
  for (const auto& ref : backup::find_helper_references(decoded, {"/home/ann"})) {
    const std::string& p = ref.native();
    if (p.empty() || p.front() == '/' || p == ".." || p.starts_with("../") || p.find("/../") != std::string::npos ||
        p.ends_with("/.."))
      std::abort();
    (void)backup::classify_helper_reference(ref);
  }
  return 0;
}
