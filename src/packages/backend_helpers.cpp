/*
 * Holds the steps that do not differ between package managers: finding a program, filling a
 * removal plan, wording the refusals and reading apt-get's dry run. The error builders only create
 * the error; returning it, and so stopping the change, is up to the caller.
 */
#include "packages/backend_helpers.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "system/process/process.hpp"
#include "system/text/text.hpp"

namespace zarnwick::packages {

std::optional<std::string> locate_program(std::string_view name, const std::vector<std::string>& folders) {
  // A program in the system folders wins over one of the same name earlier in PATH; PATH is
  // searched only when those folders have none.
  if (auto found = privilege::find_in_system_folders(name, folders)) return found;
  return system::process::find_executable(name);
}

PackageRemovalPlan new_package_removal_plan(std::string_view name, std::string_view program,
                                            std::vector<std::string> args, std::vector<std::string> dependents,
                                            std::string_view manager_label) {
  return {std::string(name), std::string(program), std::move(args), std::move(dependents),
          fmt::format("Remove {} via {}", name, manager_label)};
}

lib::AppError refuse_needed_package(std::string_view name, const std::vector<std::string>& dependents) {
  return lib::AppError::validation_failed(fmt::format(
      fmt::runtime(lib::lang_text("Das Paket „{}“ wird von anderen Paketen gebraucht ({}); Zarnwick entfernt es nicht.",
                                  "Package '{}' is needed by other packages ({}); Zarnwick will not remove it.")),
      name, fmt::join(dependents, ", ")));
}

lib::AppError dependents_program_missing(std::string_view program) {
  return lib::AppError::adapter_not_found(
      fmt::format(fmt::runtime(lib::lang_text("{} wurde nicht gefunden; abhängige Pakete können nicht geprüft werden",
                                              "{} was not found; cannot check dependents")),
                  program));
}

lib::AppError dependents_check_failed(std::string_view name) {
  return lib::AppError::internal(fmt::format(
      fmt::runtime(lib::lang_text("Es ließ sich nicht prüfen, welche Pakete „{}“ brauchen; es wurde nichts entfernt.",
                                  "Could not check which packages depend on '{}'; nothing was removed.")),
      name));
}

// Reduces each removal line to a bare package name. "Remv libfoo:amd64 [1.2]" loses its first five
// characters, its first word is "libfoo:amd64", and the cut at the colon leaves "libfoo".
std::vector<std::string> apt_simulated_removals(std::string_view output, std::string_view name) {
  std::vector<std::string> found;
  for (auto line : system::text::split_lines(output)) {
    if (line.size() < 5 || !line.starts_with("Remv ")) continue;
    auto words = system::text::split_white(line.substr(5));
    if (words.empty()) continue;
    auto word = words.front();
    // Without a colon find gives npos and the word stays whole. The cut has to precede the
    // comparison, or "vim:amd64" would be reported as a dependent of "vim".
    word = word.substr(0, word.find(':'));
    if (word == name) continue;
    found.emplace_back(word);
  }
  // std::unique drops only neighbouring duplicates, so the sort must come first; it also makes the
  // order independent of apt-get's output.
  std::stable_sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace zarnwick::packages
