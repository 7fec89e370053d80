#pragma once
// The backend for Debian, Ubuntu and their derivatives: dpkg-query answers whether a package is
// installed, apt-get's simulation shows what a change would take along, apt-get makes it.
#include <filesystem>

#include "packages/managed_backend.hpp"

namespace zarnwick::packages {

// The general rule, and the last character is neither "+" nor "-".
bool is_valid_apt_package_name(std::string_view name);

// dpkg-query's format argument: status word, a blank, the version, a line feed.
inline constexpr std::string_view kDpkgQueryFormat = "-f=${db:Status-Status} ${Version}\n";

// dpkg-query's first output line: installed exactly when its first word is "installed"; the
// second word, when present, is the version.
InstalledAnswer parse_dpkg_query_output(std::string_view stdout_text);

class AptBackend final : public ManagedPackageBackend {
 public:
  explicit AptBackend(std::filesystem::path store_path, BackendEnvironment environment = {})
      : ManagedPackageBackend(std::move(store_path), std::move(environment)) {}

  std::string id() const override { return "apt"; }
  std::string label() const override { return "APT (Debian / Ubuntu)"; }

  // Every other package a removal of `name` would take along, from `apt-get -s remove`.
  lib::Result<std::vector<std::string>> apt_dependents(std::string_view name) const;

 protected:
  bool is_valid_name(std::string_view name) const override { return is_valid_apt_package_name(name); }
  system::PackageManagerKind kind() const override { return system::PackageManagerKind::Apt; }
  std::string change_program() const override { return "apt-get"; }
  std::string query_program() const override { return "dpkg-query"; }
  std::vector<std::string> query_args(std::string_view name) const override;
  InstalledAnswer parse_query(std::string_view stdout_text) const override {
    return parse_dpkg_query_output(stdout_text);
  }
  std::vector<std::string> install_args() const override { return {"install", "-y"}; }
  std::vector<std::string> removal_args() const override { return {"remove", "-y"}; }
  std::string install_summary(std::string_view names) const override;
  std::string removal_label() const override { return "apt"; }
  lib::Result<void> precheck_install(std::string_view name) const override;
  lib::Result<std::vector<std::string>> dependents(std::string_view name) const override {
    return apt_dependents(name);
  }
};

}  // namespace zarnwick::packages
