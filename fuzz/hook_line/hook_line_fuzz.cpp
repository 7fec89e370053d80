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

// Every byte of the user's text is kept: taking the hook line out of the result at some line
// start gives the text back (with the line ending an unterminated last line was given).
bool only_line_added(std::string_view text, std::string_view hooked, std::string_view hook) {
  const std::string nl(text_line_ending(text));
  const std::string line = std::string(hook) + nl;
  for (std::size_t p = 0;;) {
    if (hooked.substr(p).starts_with(line)) {
      const std::string rest = std::string(hooked.substr(0, p)) + std::string(hooked.substr(p + line.size()));
      if (rest == text || (!text.ends_with('\n') && rest == std::string(text) + nl)) return true;
    }
    const std::size_t brk = hooked.find('\n', p);
    if (brk == std::string_view::npos) return false;
    p = brk + 1;
  }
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
  if (*hooked != text && !only_line_added(text, *hooked, hook)) std::abort();
  auto again = apply_hook_line(*hooked, hook);
  if (!again || *again != *hooked) std::abort();
  return 0;
}
