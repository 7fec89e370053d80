#pragma once
// The backend for Fedora, RHEL and their relatives: rpm answers whether a package is installed
// and what requires it, dnf makes the change. No simulation before an installation.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "packages/managed_backend.hpp"
#include "packages/package_store.hpp"

namespace zarnwick::packages {

// rpm's query format for the version: "%{VERSION}-%{RELEASE}".
inline constexpr std::string_view kRpmVersionFormat = "%{VERSION}-%{RELEASE}";
// rpm's query format for the dependents: the name and a backslash-n, which rpm expands.
inline constexpr std::string_view kRpmNameFormat = "%{NAME}\\n";

// rpm's version answer: installed exactly when the trimmed output is not empty.
InstalledAnswer parse_rpm_query_output(std::string_view stdout_text);

// The next dependent in rpm's "--whatrequires" output, starting at `at` (moved past what was
// read): a trimmed line without white space or ":" that is not `name`. None at the end.
std::optional<std::string> next_rpm_dependent(std::string_view output, std::size_t& at, std::string_view name);

// Every dependent of `output`, sorted in byte order, without duplicates.
std::vector<std::string> rpm_dependents(std::string_view output, std::string_view name);

// rpm's answer for a package nothing requires: a line beginning "no package requires".
bool rpm_says_nothing_requires(std::string_view text);

class DnfBackend final : public ManagedPackageBackend {
 public:
  explicit DnfBackend(std::filesystem::path store_path, BackendEnvironment environment = {})
      : ManagedPackageBackend(std::move(store_path), std::move(environment)) {}

  std::string id() const override { return "dnf"; }
  std::string label() const override { return "DNF (Fedora / RHEL)"; }

  lib::Result<std::vector<std::string>> dnf_dependents(std::string_view name) const;

 protected:
  bool is_valid_name(std::string_view name) const override { return is_valid_package_name(name); }
  system::PackageManagerKind kind() const override { return system::PackageManagerKind::Dnf; }
  std::string change_program() const override { return "dnf"; }
  std::string query_program() const override { return "rpm"; }
  std::vector<std::string> query_args(std::string_view name) const override;
  InstalledAnswer parse_query(std::string_view stdout_text) const override {
    return parse_rpm_query_output(stdout_text);
  }
  std::vector<std::string> install_args() const override { return {"install", "-y"}; }
  std::vector<std::string> removal_args() const override { return {"remove", "-y"}; }
  std::string install_summary(std::string_view names) const override;
  std::string removal_label() const override { return "dnf (Fedora / RHEL)"; }
  lib::Result<std::vector<std::string>> dependents(std::string_view name) const override {
    return dnf_dependents(name);
  }
};

}  // namespace zarnwick::packages
