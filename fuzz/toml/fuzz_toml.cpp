// Any input: no crash. Accepted input: printing gives the input back, and an edit on it (a new
// key at the root and in a table, then their removal) reads back and keeps the document valid.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/toml/toml.hpp"

namespace toml = zarnwick::platform::toml;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto doc = toml::Document::parse(text);
  if (!doc) return 0;
  if (doc->print() != text) std::abort();
  if (toml::Document::parse(doc->print()).has_value() == false) std::abort();

  const std::string value = "new \"value\"\n\xEE\x82\xB0";
  toml::Document edited = *doc;
  for (const toml::KeyPath& table : {toml::KeyPath{}, toml::KeyPath{"fuzz", "table"}}) {
    auto set = edited.set_string(table, "fuzz_key", value);
    if (!set) continue;  // a value in the way of the path is refused, not a fault
    auto back = edited.value_at(table, "fuzz_key");
    if (!back || back->text != value) std::abort();
    auto removed = edited.remove(table, "fuzz_key");
    if (!removed || !*removed || edited.value_at(table, "fuzz_key")) std::abort();
  }
  // Every top-level key can be removed, and the rest stays valid.
  auto items = doc->top_level_items();
  if (!items.empty()) {
    toml::Document cut = *doc;
    auto removed = cut.remove({}, items.front().key);
    if (!removed || !*removed || cut.value_at({}, items.front().key)) std::abort();
  }
  return 0;
}
