#pragma once
// The flows of the apt, dnf and pacman backends and the guards they share: only checked names
// reach a command line, a package already on the system is never installed or taken over, only
// packages the program installed and confirmed are removed, never the login shell's package
// and never one that other packages need.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packages/backend.hpp"
#include "packages/backend_helpers.hpp"

namespace zarnwick::packages {

// Where a backend looks for its programs and the login shell.
struct BackendEnvironment {
  std::vector<std::string> folders = privilege::system_program_folders();
  std::filesystem::path passwd_file = "/etc/passwd";
};

// Refuses removing the package of the login shell (passwd entry of `uid`, then `shell_env`).
lib::Result<void> check_login_shell(std::string_view package, std::string_view passwd_text, uid_t uid,
                                    const std::optional<std::string>& shell_env);
// The same for this process: its real user id, /etc/passwd (or `passwd_file`) and SHELL.
lib::Result<void> check_login_shell(std::string_view package,
                                    const std::filesystem::path& passwd_file = "/etc/passwd");

// "Invalid package name: '{}'"
lib::AppError invalid_package_name(std::string_view name);
// A query that gave no answer (program missing, not started, killed at its time-out).
lib::AppError package_state_unknown(std::string_view name);

// What the package manager's query said.
struct InstalledAnswer {
  bool installed = false;
  std::optional<std::string> version;
};

// The flows of the apt, dnf and pacman backends: each supplies its programs, arguments and
// parsing; the guards are the same for all.
class ManagedPackageBackend : public PackageBackend {
 public:
  ManagedPackageBackend(std::filesystem::path store_path, BackendEnvironment environment)
      : store_path_(std::move(store_path)), environment_(std::move(environment)) {}

  bool is_available(const system::SystemInfo& info) const override;
  lib::Result<PackageStatus> query_installed(std::string_view name) const override;
  lib::Result<PackagePlan> plan_install(const std::vector<std::string>& names) const override;
  lib::Result<void> install(std::string_view name, const privilege::PrivilegedRunner& runner) const override;
  lib::Result<void> remove(std::string_view name, const privilege::PrivilegedRunner& runner) const override;
  lib::Result<PackageRemovalPlan> plan_remove(std::string_view name) const override;

  const std::filesystem::path& store_path() const { return store_path_; }

 protected:
  std::optional<std::string> locate(std::string_view program) const {
    return locate_program(program, environment_.folders);
  }

  virtual bool is_valid_name(std::string_view name) const = 0;
  virtual system::PackageManagerKind kind() const = 0;
  virtual std::string change_program() const = 0;
  virtual std::string query_program() const = 0;
  virtual std::vector<std::string> query_args(std::string_view name) const = 0;
  virtual InstalledAnswer parse_query(std::string_view stdout_text) const = 0;
  virtual std::vector<std::string> install_args() const = 0;  // before "--" and the names
  virtual std::vector<std::string> removal_args() const = 0;  // before "--" and the name
  virtual std::string install_summary(std::string_view names) const = 0;
  virtual std::string removal_label() const = 0;
  // Runs after the already-installed refusal and before the plan.
  virtual lib::Result<void> precheck_install(std::string_view) const { return {}; }
  virtual lib::Result<std::vector<std::string>> dependents(std::string_view name) const = 0;

 private:
  std::filesystem::path store_path_;
  BackendEnvironment environment_;
};

}  // namespace zarnwick::packages
