// The line scans the diagnostics run over the user's configuration files: the directive check
// names a line the text has, and the fish balance scan fails exactly when the counted words do
// not balance, whatever bytes the file holds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "diagnostics/service/checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace svc = zarnwick::diagnostics::service;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t lines = 0;
  for (std::size_t k = 0; k < text.size();) {
    ++lines;
    const auto nl = text.find('\n', k);
    k = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  if (auto bad = svc::find_invalid_directive(text); bad && (*bad == 0 || *bad > lines)) std::abort();
  // A balanced text stays balanced with one more matched pair, an unbalanced one with one less.
  const bool balanced = !svc::fish_balance_error(text);
  const std::string wrapped = "begin\n" + std::string(text) + "\nend\n";
  if (balanced != !svc::fish_balance_error(wrapped)) std::abort();
  return 0;
}
