#pragma once
// Small pieces every package backend shares: finding its programs, the removal plan, the
// refusal of a needed package and the reading of an apt-get simulation.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"
#include "packages/backend.hpp"
#include "privilege/system_folders.hpp"

namespace zarnwick::packages {

// The system folders first (in their order), then PATH. Never fails.
std::optional<std::string> locate_program(std::string_view name,
                                          const std::vector<std::string>& folders = privilege::system_program_folders());

PackageRemovalPlan new_package_removal_plan(std::string_view name, std::string_view program,
                                            std::vector<std::string> args, std::vector<std::string> dependents,
                                            std::string_view manager_label);

// ValidationFailed naming the dependents in the order given.
lib::AppError refuse_needed_package(std::string_view name, const std::vector<std::string>& dependents);

// "{program} was not found; cannot check dependents" (adapter not found).
lib::AppError dependents_program_missing(std::string_view program);
// "Could not check which packages depend on '{}'; nothing was removed." (internal).
lib::AppError dependents_check_failed(std::string_view name);

// The packages of the "Remv " lines other than `name` (architecture suffix cut), sorted, unique.
std::vector<std::string> apt_simulated_removals(std::string_view output, std::string_view name);

}  // namespace zarnwick::packages
