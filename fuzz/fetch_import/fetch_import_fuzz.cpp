// A user's config.jsonc (or a preset) is outside input to the import. Whatever the text: no
// crash, at most 48 items, a native item carries only its module, origin and fingerprint, the
// report names every item but the breaks exactly once in item order, and the imported layout
// can be written back onto the text, which then imports again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "adapters/fastfetch/generate_config.hpp"
#include "adapters/fastfetch/import.hpp"

namespace ff = zarnwick::adapters::fastfetch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto r = ff::import_fetch_config(text);
  if (!r) return 0;
  const auto& items = r->layout.items;
  if (items.size() > ff::kImportItemLimit) std::abort();
  std::vector<std::string> imported, kept;
  for (const auto& item : items) {
    if (item.keep_native && (!item.origin || !item.fingerprint || item.label || item.icon || item.key_color ||
                             item.value_color || item.bar))
      std::abort();
    if (item.label && item.label->find('\0') != std::string::npos) std::abort();
    if (item.module == "break") continue;
    (item.keep_native ? kept : imported).push_back(item.module);
  }
  if (imported != r->report.imported_modules || kept != r->report.kept_native) std::abort();
  if (r->report.modules_fully_mapped != (r->layout.modules_policy == zarnwick::design::model::MergePolicy::Replace))
    std::abort();

  auto written = ff::render_fetch_config_text(text, r->layout, std::nullopt);
  if (!written) std::abort();
  if (!ff::import_fetch_config(written->config_text)) std::abort();
  return 0;
}
