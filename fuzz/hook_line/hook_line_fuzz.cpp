// Hook-line insertion and line helpers on arbitrary text: no crash, an accepted plain hook is
// found again (a second insertion changes nothing), and lexical normalisation is stable.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "adapters/managed/edits.hpp"

using namespace zarnwick::adapters::managed;

namespace {

// Hooks like "include zarnwick.conf" or "config-file = zarnwick.conf".
bool plain_hook(std::string_view hook) {
  if (hook.empty() || hook.front() == '[' || hook.front() == '#' || hook.front() == ' ') return false;
  for (char c : hook)
    if (!((c >= 'a' && c <= 'z') || c == ' ' || c == '=' || c == '.' || c == '-' || c == '_')) return false;
  return hook.back() != ' ';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The hook is everything before the first 0x01 byte (it may hold a line break: table entry).
  const std::size_t cut = input.find('\x01');
  const std::string_view hook = cut == std::string_view::npos ? std::string_view("include zarnwick.conf") : input.substr(0, cut);
  const std::string_view text = cut == std::string_view::npos ? input : input.substr(cut + 1);

  (void)split_text_lines(text);
  const auto first = normalize_path_lexically(std::string(text));
  if (normalize_path_lexically(first) != first) std::abort();

  auto hooked = apply_hook_line(text, hook);
  if (!hooked || !plain_hook(hook)) return 0;
  if (*hooked != text && !hooked->ends_with('\n')) std::abort();
  auto again = apply_hook_line(*hooked, hook);
  if (!again || *again != *hooked) std::abort();
  return 0;
}
