// Any input: no crash. A file that imports gives a layout that merges back into it; the merged
// text imports again, and merging the same layout a second time changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "adapters/starship/generate.hpp"
#include "adapters/starship/import.hpp"

namespace starship = zarnwick::adapters::starship;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto imported = starship::import_starship_toml(text);
  if (!imported) return 0;
  zarnwick::adapters::PromptApplyRequest request;
  request.prompt_type = "starship";
  request.layout = imported->layout;
  request.add_newline = imported->add_newline;
  auto merged = starship::merge_starship_toml(request, text);
  if (!merged) return 0;  // a value in the way of a key the layout writes is refused, not a fault
  if (!*merged) std::abort();
  if (!starship::import_starship_toml(**merged)) std::abort();
  auto again = starship::merge_starship_toml(request, **merged);
  if (!again || !*again || **again != **merged) std::abort();
  return 0;
}
