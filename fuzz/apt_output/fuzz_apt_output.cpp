// The readers of apt-get's simulation and dpkg-query's answer never crash. The simulation's
// packages are sorted, unique, without an architecture suffix and never the package itself (a
// word that is only a suffix, ":amd64", gives the empty name, which still blocks the action);
// a version comes only with an installed package.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "packages/apt_backend.hpp"

namespace pk = zarnwick::packages;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first line names the package of the action, the rest is the output.
  const auto nl = text.find('\n');
  const std::string_view name = text.substr(0, nl);
  const std::string_view output = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  const auto removed = pk::apt_simulated_removals(output, name);
  if (!std::is_sorted(removed.begin(), removed.end())) std::abort();
  if (std::adjacent_find(removed.begin(), removed.end()) != removed.end()) std::abort();
  for (const auto& p : removed)
    if (p == name || p.find(':') != std::string::npos) std::abort();
  const auto answer = pk::parse_dpkg_query_output(output);
  if (answer.version && !answer.installed) std::abort();
  return 0;
}
