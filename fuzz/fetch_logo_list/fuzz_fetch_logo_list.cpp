// The readers of fastfetch's logo and module lists and the key-text helpers never crash. Every
// listed logo name is a valid built-in logo name, listed once, and reading stops soon after
// 2,000 names; every module name is 1 to 32 lower-case letters, digits or "_".
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "adapters/fastfetch/adapter.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "system/text/text.hpp"
#include "adapters/fastfetch/logos.hpp"
#include "design/validation/text_checks.hpp"

namespace ff = zarnwick::adapters::fastfetch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto names = ff::parse_logo_list(text);
  std::set<std::string> seen;
  for (const auto& n : names) {
    if (!zarnwick::design::validation::is_builtin_logo_name(n)) std::abort();
    if (!seen.insert(n).second) std::abort();
  }
  if (names.size() > ff::kLogoListLimit + size / 3) std::abort();
  if (ff::key_text_display_width(text) > size * 14) std::abort();
  if (auto label = ff::folder_display_label(text); label && label->size() > text.size()) std::abort();
  (void)ff::parse_fetch_color_text(text);
  (void)ff::has_control_char(text);
  for (const auto line : zarnwick::system::text::split_lines(text)) {
    const auto module = ff::parse_module_list_line(line);
    if (!module) continue;
    if (module->empty() || module->size() > 32) std::abort();
    for (const char c : *module)
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) std::abort();
  }
  return 0;
}
