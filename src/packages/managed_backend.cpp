/*
 * Runs the install and removal of packages for every backend derived from ManagedPackageBackend,
 * with the guards that decide whether a change may happen at all. query_installed combines the
 * package manager's answer with the record in the package store, and the other flows build on its
 * status. The plan functions only assemble a program and its arguments; install and remove hand
 * these to the PrivilegedRunner and then update the store. That store at store_path_ is the
 * lasting state the flows share: it separates packages Zarnwick installed from those that were
 * there before.
 */
#include "packages/managed_backend.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "lib/files.hpp"
#include "lib/utf8.hpp"
#include "packages/package_store.hpp"
#include "system/process/process.hpp"
#include "system/text/text.hpp"

namespace zarnwick::packages {
namespace {

using lib::AppError;
using lib::lang_text;
namespace text = system::text;

// Turns the uid field into a number only if the whole field is one. Empty, non-numeric or
// overflowing text gives none, so a damaged entry can't match a user by its leading digits.
std::optional<std::uint32_t> parse_uid(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Maps a shell path to the package that provides it by its last component: "/usr/bin/zsh" gives
// "zsh", and "nu" gives "nushell" because program and package differ in name. The views returned
// point at string literals, so they outlive the argument. A shell that is not listed gives none
// and blocks no removal.
std::optional<std::string_view> shell_package(std::string_view shell) {
  const auto slash = shell.rfind('/');
  const auto base = slash == std::string_view::npos ? shell : shell.substr(slash + 1);
  if (base == "nu") return "nushell";
  for (std::string_view same : {"zsh", "bash", "fish", "dash"})
    if (base == same) return same;
  return std::nullopt;
}

}  // namespace

AppError invalid_package_name(std::string_view name) {
  return AppError::validation_failed(
      fmt::format(fmt::runtime(lang_text("Ungültiger Paketname: „{}“", "Invalid package name: '{}'")), name));
}

AppError package_state_unknown(std::string_view name) {
  return AppError::internal(fmt::format(
      fmt::runtime(lang_text("Ob das Paket „{}“ installiert ist, ließ sich nicht feststellen; es wurde nichts geändert.",
                             "Could not determine whether package '{}' is installed; nothing was changed.")),
      name));
}

// Compares the package with two sources, the passwd entry and SHELL, and refuses if either
// matches, since the two can differ. For uid 1000 and the line
// "anna:x:1000:1000::/home/anna:/usr/bin/fish", field 2 matches and field 6 gives fish, so
// removing "fish" is refused.
lib::Result<void> check_login_shell(std::string_view package, std::string_view passwd_text, uid_t uid,
                                    const std::optional<std::string>& shell_env) {
  std::optional<std::string> login_shell;
  for (auto line : text::split_lines(passwd_text)) {
    auto fields = text::split_all(line, ':');
    // The shell is the seventh field; shorter lines are skipped so that reading fields[6] stays
    // within bounds.
    if (fields.size() < 7) continue;
    auto id = parse_uid(fields[2]);
    if (!id || *id != uid) continue;
    login_shell = std::string(text::trim(fields[6]));
    // The first entry for the uid decides; later ones with the same uid are not read.
    break;
  }
  for (const auto& shell : {login_shell, shell_env}) {
    if (!shell) continue;
    auto mapped = shell_package(*shell);
    if (mapped && *mapped == package)
      return lib::Unexpected(AppError::validation_failed(fmt::format(
          fmt::runtime(lang_text("„{}“ ist deine Anmelde-Shell ({}); Zarnwick entfernt es nicht.",
                                 "'{}' is your login shell ({}); Zarnwick will not remove it.")),
          package, *shell)));
  }
  return {};
}

lib::Result<void> check_login_shell(std::string_view package, const std::filesystem::path& passwd_file) {
  auto passwd = lib::read_file_capped(passwd_file, lib::kTextFileCap);
  std::optional<std::string> shell;
  // The value ends up in the error message, so a SHELL that is not valid UTF-8 is treated as
  // unset.
  if (const char* v = std::getenv("SHELL"); v && lib::is_valid_utf8(v)) shell = std::string(v);
  // An unreadable passwd file counts as empty text, which leaves SHELL as the only source.
  return check_login_shell(package, passwd ? std::string_view(*passwd) : std::string_view(), ::getuid(), shell);
}

// ---- shared flows -----------------------------------------------------------------------

bool ManagedPackageBackend::is_available(const system::SystemInfo& info) const {
  // The list from the system snapshot is asked first. If it is absent or lacks this manager,
  // finding the change program in the configured folders is enough.
  if (info.package_manager) {
    const auto& available = info.package_manager->available;
    if (std::find(available.begin(), available.end(), kind()) != available.end()) return true;
  }
  return locate(change_program()).has_value();
}

lib::Result<PackageStatus> ManagedPackageBackend::query_installed(std::string_view name) const {
  if (!is_valid_name(name)) return lib::Unexpected(invalid_package_name(name));
  // Loaded before the query, so a store that can't be read ends the call with its own error, not
  // with a status that lacks the record.
  auto store = load_package_store(store_path_);
  if (!store) return lib::Unexpected(store.error());
  // Without an answer the state is unknown, not "not installed": the guards must not act on it.
  auto program = locate(query_program());
  if (!program) return lib::Unexpected(package_state_unknown(name));
  auto probe = system::process::run_probe(*program, query_args(name), kPackageProbeCap, {});
  if (!probe) return lib::Unexpected(package_state_unknown(name));
  PackageStatus status{std::string(name), false, std::nullopt, std::nullopt};
  // A query that ran but exited with failure is an answer: the package is not installed. Version
  // and verified_record stay empty in that case.
  if (!probe->success) return status;
  auto answer = parse_query(probe->stdout_text);
  if (!answer.installed) return status;
  status.installed = true;
  status.version = std::move(answer.version);
  // Filled only for an installed package. Callers use value_or(false), so a missing value counts
  // as not verified.
  status.verified_record = is_package_recorded_verified(store->packages, name);
  return status;
}

// Checks every name before building anything, so one bad name rejects the whole list. It doesn't
// ask whether the packages are installed; install does that before it calls here.
lib::Result<PackagePlan> ManagedPackageBackend::plan_install(const std::vector<std::string>& names) const {
  if (names.empty())
    return lib::Unexpected(AppError::validation_failed(
        lang_text("Es wurden keine Pakete zum Installieren angegeben", "No packages specified for installation")));
  for (const auto& name : names)
    if (!is_valid_name(name))
      return lib::Unexpected(AppError::validation_failed(fmt::format(
          fmt::runtime(lang_text("Ungültiger Paketname zum Installieren: „{}“",
                                 "Invalid package name for installation: '{}'")),
          name)));
  PackagePlan plan;
  plan.packages = names;
  plan.program = change_program();
  plan.args = install_args();
  // Ends the options, so whatever follows is read as a package name and not as a switch.
  plan.args.push_back("--");
  plan.args.insert(plan.args.end(), names.begin(), names.end());
  plan.display_summary = install_summary(fmt::format("{}", fmt::join(names, ", ")));
  return plan;
}

lib::Result<void> ManagedPackageBackend::install(std::string_view name,
                                                 const privilege::PrivilegedRunner& runner) const {
  if (!is_valid_name(name)) return lib::Unexpected(invalid_package_name(name));
  auto status = query_installed(name);
  if (!status) return lib::Unexpected(status.error());
  if (status->installed) {
    // Both cases refuse; the record only chooses the message, between a package Zarnwick installed
    // itself and one that was there before.
    if (status->verified_record.value_or(false))
      return lib::Unexpected(AppError::validation_failed(fmt::format(
          fmt::runtime(lang_text("Das Paket „{}“ hat Zarnwick schon installiert.",
                                 "Package '{}' is already installed by Zarnwick.")),
          name)));
    return lib::Unexpected(AppError::validation_failed(
        fmt::format("Package '{}' is already installed on the system as a pre-existing package. Zarnwick will not "
                    "overwrite or take ownership of pre-existing system components.",
                    name)));
  }
  // Backend-specific checks run here, after the shared refusals and before anything privileged
  // starts.
  if (auto checked = precheck_install(name); !checked) return checked;
  auto plan = plan_install({std::string(name)});
  if (!plan) return lib::Unexpected(plan.error());
  auto ran = runner.run({plan->display_summary, plan->program, plan->args});
  if (!ran) return lib::Unexpected(ran.error());
  // Recorded only after a successful run; a failed one returns above without adding a record.
  return record_installed_package(store_path_, name, *this);
}

// Applies the guards in a fixed order: valid name, installed, recorded as verified, not the login
// shell. Packages that depend on this one don't make the plan fail; they are listed in it, so a
// caller can show them, and remove refuses when the list is not empty.
lib::Result<PackageRemovalPlan> ManagedPackageBackend::plan_remove(std::string_view name) const {
  if (!is_valid_name(name)) return lib::Unexpected(invalid_package_name(name));
  auto status = query_installed(name);
  if (!status) return lib::Unexpected(status.error());
  if (!status->installed)
    return lib::Unexpected(AppError::validation_failed(fmt::format("Package '{}' is not installed.", name)));
  // A record that exists but is no longer verified is refused just like a missing one.
  if (!status->verified_record.value_or(false))
    return lib::Unexpected(AppError::internal(fmt::format(
        "Refusing to remove pre-existing system package '{}'! Zarnwick only uninstalls packages it installed "
        "itself.",
        name)));
  if (auto shell = check_login_shell(name, environment_.passwd_file); !shell)
    return lib::Unexpected(AppError::validation_failed(shell.error().text()));
  // If the dependents can't be determined there is no plan, because an empty list would read as
  // "needed by nobody".
  auto needed_by = dependents(name);
  if (!needed_by) return lib::Unexpected(needed_by.error());
  auto args = removal_args();
  args.push_back("--");
  args.emplace_back(name);
  return new_package_removal_plan(name, change_program(), std::move(args), std::move(*needed_by), removal_label());
}

lib::Result<void> ManagedPackageBackend::remove(std::string_view name,
                                                const privilege::PrivilegedRunner& runner) const {
  if (!is_valid_name(name)) return lib::Unexpected(invalid_package_name(name));
  auto status = query_installed(name);
  if (!status) return lib::Unexpected(status.error());
  if (!status->installed) {
    // Already gone: only forget it.
    auto store = load_package_store(store_path_);
    if (!store) return lib::Unexpected(store.error());
    // With no record left there is nothing to write, so removing a package that is already gone
    // succeeds without touching the store.
    if (!store_has_package(store->packages, name)) return {};
    remove_package_records(store->packages, name);
    return save_package_store(store_path_, store->packages);
  }
  // plan_remove queries the state again and applies all its guards, so remove can't bypass them.
  auto plan = plan_remove(name);
  if (!plan) return lib::Unexpected(plan.error());
  if (!plan->dependents.empty()) return lib::Unexpected(refuse_needed_package(name, plan->dependents));
  // Done before the privileged run, so that an interruption in between leaves a record plan_remove
  // will not act on. If the mark can't be written, nothing is removed.
  if (auto marked = mark_package_unverified(store_path_, name); !marked) return marked;
  auto ran = runner.run({fmt::format(fmt::runtime(lang_text("Von Zarnwick installiertes Paket {} entfernen",
                                                            "Remove package {} installed by Zarnwick")),
                                     name),
                         plan->program, plan->args});
  if (!ran) {
    // Undoes the marking step after a failed run; the run's own error is what the caller receives.
    restore_package_verification(store_path_, name, ran.error());
    return lib::Unexpected(ran.error());
  }
  // Loaded afresh because the marking step above changed the store file, so a copy read earlier
  // would be out of date.
  auto store = load_package_store(store_path_);
  if (!store) return lib::Unexpected(store.error());
  remove_package_records(store->packages, name);
  return save_package_store(store_path_, store->packages);
}

}  // namespace zarnwick::packages
