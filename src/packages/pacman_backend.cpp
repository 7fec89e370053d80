/*
 * Answers package questions for pacman by running its query and reading the plain text, and
 * supplies the backend that refuses where no supported manager was found. The parsers are free
 * functions over text and start no process themselves; pacman_dependents runs the query and hands
 * its output to pacman_required_by. The unsupported backend turns the detected kind, if there is
 * one, into a message, and its queries, plans and changes return errors without starting anything.
 */
#include "packages/pacman_backend.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "system/process/process.hpp"
#include "system/text/text.hpp"

namespace zarnwick::packages {
namespace {

using lib::AppError;
using lib::lang_text;
namespace text = system::text;

constexpr std::string_view kRequiredBy = "Required By";

}  // namespace

std::string_view package_manager_kind_name(system::PackageManagerKind kind) {
  using K = system::PackageManagerKind;
  // There is no default label, so a compiler can warn when a new kind has no name here; the return
  // after the switch covers a value outside the enumerators.
  switch (kind) {
    case K::Pacman: return "pacman";
    case K::Dnf: return "dnf";
    case K::Apt: return "apt";
    case K::Zypper: return "zypper";
    case K::Apk: return "apk";
    case K::Xbps: return "xbps";
    case K::Nix: return "nix";
    case K::Guix: return "guix";
  }
  return "unknown";
}

// "kitty 0.35.2-1" gives the version "0.35.2-1". The first field is true whatever the text holds,
// so only the output of a query that found the package belongs here. A first line with fewer than
// two words leaves the version empty.
InstalledAnswer parse_pacman_query_output(std::string_view stdout_text) {
  auto first = stdout_text.substr(0, stdout_text.find('\n'));
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  InstalledAnswer answer{true, std::nullopt};
  auto words = text::split_white(first);
  if (words.size() >= 2) answer.version = std::string(words[1]);
  return answer;
}

void push_whitespace_words(std::vector<std::string>& words, std::string_view s) {
  for (auto word : text::split_white(s)) words.emplace_back(word);
}

// "Required By : foo bar" followed by an indented "baz foo" gives bar, baz, foo.
std::vector<std::string> pacman_required_by(std::string_view output, std::string_view name) {
  std::vector<std::string> words;
  bool inside = false;
  for (auto line : text::split_lines(output)) {
    if (line.starts_with(kRequiredBy)) {
      const auto colon = line.find(':', kRequiredBy.size());
      if (colon != std::string_view::npos) push_whitespace_words(words, line.substr(colon + 1));
      inside = true;
    } else if (inside && !line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      push_whitespace_words(words, line);  // pacman wraps a long field onto indented lines
    } else {
      // Any other line closes the field, so the indented lines of a later field are not collected.
      inside = false;
    }
  }
  std::erase_if(words, [&](const std::string& w) { return w == "None" || w == name; });
  std::sort(words.begin(), words.end());
  // unique drops only neighbouring duplicates and therefore needs the sort before it.
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

std::string PacmanBackend::install_summary(std::string_view names) const {
  return fmt::format(fmt::runtime(lang_text("{} über pacman installieren (Arch Linux / CachyOS)",
                                            "Install {} via pacman (Arch Linux / CachyOS)")),
                     names);
}

std::vector<std::string> PacmanBackend::pacman_dependents(std::string_view name) const {
  auto pacman = locate("pacman");
  // An empty list also stands for a missing pacman or a failed query; the caller cannot tell these
  // from a package nothing depends on.
  if (!pacman) return {};
  // "--" ends the options, so a name with a leading dash is not read as one.
  auto run = system::process::run_probe(*pacman, {"-Qi", "--", std::string(name)}, kPackageProbeCap, {});
  if (!run || !run->success) return {};
  return pacman_required_by(run->stdout_text, name);
}

// ---- unsupported ------------------------------------------------------------------------

std::string unsupported_backend_message(const std::optional<system::PackageManagerKind>& detected) {
  if (!detected) return "No supported package manager (pacman, dnf, apt) could be found on this system.";
  return fmt::format(
      "'{}' was detected as this system's package manager, but Zarnwick does not yet support it (only pacman, dnf, "
      "and apt are implemented and tested).",
      package_manager_kind_name(*detected));
}

std::string UnsupportedBackend::label() const {
  return lang_text("Es wurde kein unterstützter Paketmanager gefunden", "No supported package manager detected");
}

AppError UnsupportedBackend::refusal() const { return AppError::adapter_not_found(unsupported_backend_message(detected_)); }

lib::Result<PackageStatus> UnsupportedBackend::query_installed(std::string_view) const {
  return lib::Unexpected(refusal());
}
lib::Result<PackagePlan> UnsupportedBackend::plan_install(const std::vector<std::string>&) const {
  return lib::Unexpected(refusal());
}
lib::Result<void> UnsupportedBackend::install(std::string_view, const privilege::PrivilegedRunner&) const {
  return lib::Unexpected(refusal());
}
lib::Result<void> UnsupportedBackend::remove(std::string_view, const privilege::PrivilegedRunner&) const {
  return lib::Unexpected(refusal());
}
// Answers with its own text in the message language; the detected kind does not appear in it.
lib::Result<PackageRemovalPlan> UnsupportedBackend::plan_remove(std::string_view) const {
  return lib::Unexpected(AppError::adapter_not_found(
      lang_text("dieser Paketmanager kann kein Entfernen planen", "this package manager cannot plan a removal")));
}

}  // namespace zarnwick::packages
