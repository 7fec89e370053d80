#pragma once
// The page's package commands: the summary, the two plans shown before anything happens, and
// the confirmed installation and removal, which repeat every check under the package lock.
// Every failure is a plain text: a ready message or the English display text of an AppError.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/handler.hpp"
#include "packages/backend.hpp"
#include "packages/package_lock.hpp"
#include "platform/json/json.hpp"
#include "system/system_info.hpp"

namespace zarnwick::packages {

inline constexpr std::size_t kMaxPlannedPackages = 64;
inline constexpr std::string_view kPackageLogTarget = "zarnwick_lib::packages";

// The package names the software catalogue offers for a system.
using CatalogNames = std::function<std::vector<std::string>(const system::SystemInfo&)>;

struct PackageCommandSettings {
  BackendEnvironment environment;  // where the backends and pkexec find their programs
  PackageLockWait lock_wait;
  CatalogNames catalog_names;  // unset: nothing is allowed
};

// "pkexec", the program and every argument, joined by single blanks, unquoted: only shown.
std::string pkexec_command_text(std::string_view program, const std::vector<std::string>& args);

platform::json::Json write_package_plan(const PackagePlan& plan);
platform::json::Json write_package_removal_plan(const PackageRemovalPlan& plan);

MessageResult<platform::json::Json> get_package_manager_summary(const PackageCommandSettings& settings);
MessageResult<PackagePlan> plan_package_installation(const std::vector<std::string>& names,
                                                     const PackageCommandSettings& settings);
MessageResult<PackageRemovalPlan> plan_package_removal(std::string_view name, const PackageCommandSettings& settings);
MessageResult<void> install_package_task(std::string_view name, const PackageCommandSettings& settings);
MessageResult<void> remove_package_task(std::string_view name, const PackageCommandSettings& settings);

// The settings the command handlers use: the system folders and the real catalogue, unless a
// test replaced them.
PackageCommandSettings package_command_settings();

commands::Outcome get_package_manager_summary_cmd(const commands::Args& args);
commands::Outcome plan_package_installation_cmd(const commands::Args& args);
commands::Outcome plan_package_removal_cmd(const commands::Args& args);
commands::Outcome install_package_confirmed_cmd(const commands::Args& args);
commands::Outcome remove_package_confirmed_cmd(const commands::Args& args);

namespace testing {
// Replaces the handlers' settings (nullopt restores them).
void set_package_command_settings(std::optional<PackageCommandSettings> settings);
}  // namespace testing

}  // namespace zarnwick::packages
