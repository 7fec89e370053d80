/*
 * Reads rpm's answers for the managed backend: the version of an installed package and the
 * packages that require it. The dependents are pulled line by line from the output through a
 * shared position, then sorted and made unique. A failed rpm run counts as "no dependents" only if
 * rpm says so in words; otherwise it ends as an error.
 */
#include "packages/dnf_backend.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "system/process/process.hpp"
#include "system/text/text.hpp"

namespace zarnwick::packages {
namespace {

using lib::lang_text;
namespace text = system::text;

// One line from `at`, its line feed (and a carriage return before it) removed.
std::string_view take_line(std::string_view s, std::size_t& at) {
  const auto nl = s.find('\n', at);
  auto line = s.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
  // Moves past the line feed, or to the end when there is none, so a caller's loop always
  // advances. For "a\nb" the position goes from 0 to 2 and then to 3, the size.
  at = nl == std::string_view::npos ? s.size() : nl + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

InstalledAnswer parse_rpm_query_output(std::string_view stdout_text) {
  const auto version = text::trim(stdout_text);
  if (version.empty()) return {};
  return {true, std::string(version)};
}

std::optional<std::string> next_rpm_dependent(std::string_view output, std::size_t& at, std::string_view name) {
  while (at < output.size()) {
    const auto line = text::trim(take_line(output, at));
    // Lines with a colon are taken for messages such as "error: ...". The package itself is
    // skipped because it may satisfy its own requirement.
    if (line.empty() || line.find(':') != std::string_view::npos || line == name) continue;
    // An inner blank of any kind makes it a message, not a package name.
    if (text::split_white(line).size() != 1) continue;
    return std::string(line);
  }
  return std::nullopt;
}

std::vector<std::string> rpm_dependents(std::string_view output, std::string_view name) {
  std::vector<std::string> found;
  std::size_t at = 0;
  while (auto next = next_rpm_dependent(output, at, name)) found.push_back(std::move(*next));
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

// Each line is trimmed before the comparison, so indentation does not matter, but the phrase must
// open the line.
bool rpm_says_nothing_requires(std::string_view s) {
  for (auto line : text::split_lines(s))
    if (text::trim(line).starts_with("no package requires")) return true;
  return false;
}

std::vector<std::string> DnfBackend::query_args(std::string_view name) const {
  return {"-q", "--queryformat", std::string(kRpmVersionFormat), "--", std::string(name)};
}

std::string DnfBackend::install_summary(std::string_view names) const {
  return fmt::format(
      fmt::runtime(lang_text("{} über dnf installieren (Fedora / RHEL)", "Install {} via dnf (Fedora / RHEL)")), names);
}

lib::Result<std::vector<std::string>> DnfBackend::dnf_dependents(std::string_view name) const {
  auto rpm = locate("rpm");
  if (!rpm)
    return lib::Unexpected(dependents_program_missing("rpm"));
  auto run = system::process::run_probe(
      *rpm, {"-q", "--whatrequires", "--queryformat", std::string(kRpmNameFormat), "--", std::string(name)},
      kPackageProbeCap, {});
  if (run && run->success) return rpm_dependents(run->stdout_text, name);
  // rpm reports failure when nothing requires the package, so the text decides. The line feed
  // between the two streams keeps the first error line from being glued to an unfinished output
  // line, where starts_with would miss it.
  if (run && rpm_says_nothing_requires(run->stdout_text + "\n" + run->stderr_text)) return std::vector<std::string>{};
  return lib::Unexpected(dependents_check_failed(name));
}

}  // namespace zarnwick::packages
