// The readers of rpm's and pacman's answers never crash. Dependents are sorted, unique, never
// the package itself; rpm's are single words without ":", pacman's are words other than
// "None"; a version comes with an installed package only and is never empty.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "packages/dnf_backend.hpp"
#include "packages/pacman_backend.hpp"
#include "system/text/text.hpp"

namespace pk = zarnwick::packages;
namespace text = zarnwick::system::text;

namespace {

void check_list(const std::vector<std::string>& list, std::string_view name) {
  if (!std::is_sorted(list.begin(), list.end())) std::abort();
  if (std::adjacent_find(list.begin(), list.end()) != list.end()) std::abort();
  for (const auto& p : list)
    if (p == name || text::split_white(p).size() != 1 || text::trim(p) != p) std::abort();
}

void check_answer(const pk::InstalledAnswer& a) {
  if (a.version && (!a.installed || a.version->empty())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first line names the package asked about, the rest is the output.
  const auto nl = input.find('\n');
  const std::string_view name = input.substr(0, nl);
  const std::string_view output = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);

  const auto rpm = pk::rpm_dependents(output, name);
  check_list(rpm, name);
  for (const auto& p : rpm)
    if (p.find(':') != std::string::npos) std::abort();
  (void)pk::rpm_says_nothing_requires(output);
  check_answer(pk::parse_rpm_query_output(output));

  const auto pacman = pk::pacman_required_by(output, name);
  check_list(pacman, name);
  if (std::find(pacman.begin(), pacman.end(), "None") != pacman.end()) std::abort();
  check_answer(pk::parse_pacman_query_output(output));
  return 0;
}
