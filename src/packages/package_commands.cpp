#include "packages/package_commands.hpp"

#include "packages/software_catalog.hpp"

#include <fmt/format.h>

#include <mutex>

#include "logging/logging.hpp"
#include "packages/package_store.hpp"
#include "system/scan.hpp"

namespace zarnwick::packages {
namespace {

using platform::json::Json;

std::mutex settings_mutex;
std::optional<PackageCommandSettings>& settings_override() {
  static std::optional<PackageCommandSettings> s;
  return s;
}

MessageResult<void> check_catalog(const system::SystemInfo& info, std::string_view name,
                                  const PackageCommandSettings& settings) {
  const auto allowed = settings.catalog_names ? settings.catalog_names(info) : std::vector<std::string>{};
  return ensure_in_catalog(allowed, name);
}

Json text_list(const std::vector<std::string>& items) {
  Json out = Json::array();
  for (const auto& s : items) out.push_back(s);
  return out;
}

enum class Change { Install, Remove };

MessageResult<void> run_confirmed(Change change, std::string_view name, const PackageCommandSettings& settings) {
  auto lock = acquire_package_lock(settings.lock_wait);
  if (!lock) return std::unexpected(std::move(lock.error()));
  if (auto known = ensure_data_folder_known(); !known) return known;
  if (auto allowed = check_catalog(system::scan_system(), name, settings); !allowed) return allowed;
  const bool install = change == Change::Install;
  if (install)
    ZW_LOG_INFO(kPackageLogTarget, "package installation confirmed by the user: {}", name);
  else
    ZW_LOG_INFO(kPackageLogTarget, "package removal confirmed by the user: {}", name);
  auto handle = backend_for_system(settings.environment);
  auto done = install ? handle.backend->install(name, *handle.runner) : handle.backend->remove(name, *handle.runner);
  if (!done) {
    const auto text = lib::describe_app_error(done.error());
    if (install)
      ZW_LOG_WARN(kPackageLogTarget, "package installation failed: {}: {}", name, text);
    else
      ZW_LOG_WARN(kPackageLogTarget, "package removal failed: {}: {}", name, text);
    return std::unexpected(text);
  }
  system::invalidate_system_scan();  // still under the lock
  return {};
}

commands::Outcome reply(MessageResult<Json> r) {
  if (!r) return commands::fail_message(std::move(r.error()));
  return commands::ok(std::move(*r));
}

}  // namespace

std::string pkexec_command_text(std::string_view program, const std::vector<std::string>& args) {
  std::string out = fmt::format("pkexec {}", program);
  for (const auto& a : args) (out += ' ') += a;
  return out;
}

Json write_package_plan(const PackagePlan& plan) {
  Json j = Json::object();
  j["packages"] = text_list(plan.packages);
  j["program"] = plan.program;
  j["args"] = text_list(plan.args);
  j["display_summary"] = plan.display_summary;
  j["command"] = pkexec_command_text(plan.program, plan.args);
  return j;
}

Json write_package_removal_plan(const PackageRemovalPlan& plan) {
  Json j = Json::object();
  j["name"] = plan.name;
  j["program"] = plan.program;
  j["args"] = text_list(plan.args);
  j["dependents"] = text_list(plan.dependents);
  j["display_summary"] = plan.display_summary;
  j["command"] = pkexec_command_text(plan.program, plan.args);
  return j;
}

MessageResult<Json> get_package_manager_summary(const PackageCommandSettings& settings) {
  auto handle = backend_for_system(settings.environment);
  const auto info = system::scan_system();
  auto store = load_package_store(handle.store_path);
  if (!store) return std::unexpected(lib::describe_app_error(store.error()));
  Json records = Json::array();
  for (const auto& r : store->packages) records.push_back(package_record_to_json(r));
  Json j = Json::object();
  j["id"] = handle.backend->id();
  j["name"] = handle.backend->label();
  j["available"] = handle.backend->is_available(info);
  j["installed_by_mrv"] = std::move(records);
  return j;
}

MessageResult<PackagePlan> plan_package_installation(const std::vector<std::string>& names,
                                                     const PackageCommandSettings& settings) {
  if (names.size() > kMaxPlannedPackages)
    return std::unexpected(fmt::format(fmt::runtime(lib::lang_text("Zu viele Pakete auf einmal (höchstens {}).",
                                                                   "Too many packages at once (at most {}).")),
                                       kMaxPlannedPackages));
  const auto info = system::scan_system();
  for (const auto& name : names)
    if (auto allowed = check_catalog(info, name, settings); !allowed) return std::unexpected(allowed.error());
  auto plan = backend_for_system(settings.environment).backend->plan_install(names);
  if (!plan) return std::unexpected(lib::describe_app_error(plan.error()));
  return std::move(*plan);
}

MessageResult<PackageRemovalPlan> plan_package_removal(std::string_view name, const PackageCommandSettings& settings) {
  if (auto allowed = check_catalog(system::scan_system(), name, settings); !allowed)
    return std::unexpected(allowed.error());
  auto plan = backend_for_system(settings.environment).backend->plan_remove(name);
  if (!plan) return std::unexpected(lib::describe_app_error(plan.error()));
  return std::move(*plan);
}

MessageResult<void> install_package_task(std::string_view name, const PackageCommandSettings& settings) {
  return run_confirmed(Change::Install, name, settings);
}

MessageResult<void> remove_package_task(std::string_view name, const PackageCommandSettings& settings) {
  return run_confirmed(Change::Remove, name, settings);
}

PackageCommandSettings package_command_settings() {
  std::lock_guard g(settings_mutex);
  if (settings_override()) return *settings_override();
  PackageCommandSettings settings;
  // The software catalogue is the allow-list of every package change.
  settings.catalog_names = catalog_package_names;
  return settings;
}

commands::Outcome get_package_manager_summary_cmd(const commands::Args&) {
  return reply(get_package_manager_summary(package_command_settings()));
}

commands::Outcome plan_package_installation_cmd(const commands::Args& args) {
  auto plan = plan_package_installation(args.text_list("packages"), package_command_settings());
  if (!plan) return commands::fail_message(std::move(plan.error()));
  return commands::ok(write_package_plan(*plan));
}

commands::Outcome plan_package_removal_cmd(const commands::Args& args) {
  auto plan = plan_package_removal(args.text("name"), package_command_settings());
  if (!plan) return commands::fail_message(std::move(plan.error()));
  return commands::ok(write_package_removal_plan(*plan));
}

commands::Outcome install_package_confirmed_cmd(const commands::Args& args) {
  auto done = install_package_task(args.text("name"), package_command_settings());
  if (!done) return commands::fail_message(std::move(done.error()));
  return commands::ok();
}

commands::Outcome remove_package_confirmed_cmd(const commands::Args& args) {
  auto done = remove_package_task(args.text("name"), package_command_settings());
  if (!done) return commands::fail_message(std::move(done.error()));
  return commands::ok();
}

namespace testing {
void set_package_command_settings(std::optional<PackageCommandSettings> settings) {
  std::lock_guard g(settings_mutex);
  settings_override() = std::move(settings);
}
}  // namespace testing

}  // namespace zarnwick::packages
