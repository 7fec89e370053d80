/*
 * Supplies the apt side of the managed backend: the query for an installed package and the dry
 * runs that show what a change would drag along. The check before an installation and the list of
 * dependents share one simulation and read its removal lines; the first refuses on a non-empty
 * list, the second passes the list to its caller. A simulation without an answer becomes an error
 * in both, so it cannot pass for an empty list.
 */
#include "packages/apt_backend.hpp"

#include <fmt/format.h>

#include "packages/package_store.hpp"
#include "system/process/process.hpp"
#include "system/text/text.hpp"

namespace zarnwick::packages {
namespace {

using lib::AppError;
using lib::lang_text;

// A simulation through apt-get ("-s", the action, "--", the name): the other packages it
// would remove, or none when apt-get did not answer.
std::optional<std::vector<std::string>> simulate(const std::string& apt_get, std::string_view action,
                                                 std::string_view name) {
  // With "-s" apt-get only prints what it would do. The "--" ends the options, so a name beginning
  // with "-" is not read as one.
  auto run = system::process::run_probe(apt_get, {"-s", std::string(action), "--", std::string(name)},
                                        kPackageProbeCap, {});
  if (!run || !run->success) return std::nullopt;
  return apt_simulated_removals(run->stdout_text, name);
}

}  // namespace

// On apt-get's command line a trailing "-" asks for removal and a trailing "+" for installation,
// so "install vim-" could remove vim. back() needs a non-empty string, so the general rule has to
// run first and turn an empty name down.
bool is_valid_apt_package_name(std::string_view name) {
  return is_valid_package_name(name) && name.back() != '+' && name.back() != '-';
}

std::vector<std::string> AptBackend::query_args(std::string_view name) const {
  return {"-W", std::string(kDpkgQueryFormat), "--", std::string(name)};
}

InstalledAnswer parse_dpkg_query_output(std::string_view stdout_text) {
  auto first = stdout_text.substr(0, stdout_text.find('\n'));
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  auto words = system::text::split_white(first);
  // dpkg still knows a removed package whose configuration stayed behind: "config-files 1.2-3"
  // yields the default answer, "installed 1.2-3" yields version "1.2-3".
  if (words.empty() || words[0] != "installed") return {};
  InstalledAnswer answer{true, std::nullopt};
  if (words.size() > 1) answer.version = std::string(words[1]);
  return answer;
}

std::string AptBackend::install_summary(std::string_view names) const {
  return fmt::format(
      fmt::runtime(lang_text("{} über apt installieren (Debian / Ubuntu)", "Install {} via apt (Debian / Ubuntu)")),
      names);
}

lib::Result<void> AptBackend::precheck_install(std::string_view name) const {
  auto apt_get = locate("apt-get");
  if (!apt_get)
    return lib::Unexpected(AppError::adapter_not_found(
        lang_text("apt-get wurde nicht gefunden; die Installation kann nicht geprüft werden",
                  "apt-get was not found; cannot check the installation")));
  auto removals = simulate(*apt_get, "install", name);
  if (!removals)
    return lib::Unexpected(AppError::internal(fmt::format(
        fmt::runtime(lang_text(
            "Die Installation von „{}“ ließ sich nicht probeweise durchspielen; es wurde nichts installiert.",
            "Could not simulate the installation of '{}'; nothing was installed.")),
        name)));
  // A single package lost to a conflict is enough to refuse, and the message lists them all.
  if (!removals->empty())
    return lib::Unexpected(AppError::validation_failed(fmt::format(
        fmt::runtime(lang_text(
            "Die Installation von „{}“ würde andere Pakete entfernen ({}); Zarnwick installiert es nicht.",
            "Installing '{}' would remove other packages ({}); Zarnwick will not install it.")),
        name, fmt::join(*removals, ", "))));
  return {};
}

lib::Result<std::vector<std::string>> AptBackend::apt_dependents(std::string_view name) const {
  auto apt_get = locate("apt-get");
  if (!apt_get)
    return lib::Unexpected(dependents_program_missing("apt-get"));
  // Removing a package forces out whatever depends on it, directly or through others, so the
  // simulated removals serve as the dependents.
  auto removals = simulate(*apt_get, "remove", name);
  if (!removals) return lib::Unexpected(dependents_check_failed(name));
  return std::move(*removals);
}

}  // namespace zarnwick::packages
