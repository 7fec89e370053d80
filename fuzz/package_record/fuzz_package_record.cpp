// Reading installed_packages.json never crashes; a record list that reads is written to a text
// that reads back to the same list and the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "packages/package_store.hpp"

namespace pk = zarnwick::packages;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto store = pk::parse_package_store(text);
  if (!store) return 0;
  const std::string written = pk::package_store_text(store->packages);
  auto again = pk::parse_package_store(written);
  if (!again || !(*again == *store)) std::abort();
  if (pk::package_store_text(again->packages) != written) std::abort();
  return 0;
}
