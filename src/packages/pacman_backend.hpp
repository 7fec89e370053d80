#pragma once
// The backend for Arch Linux and its derivatives, and the backend that stands in where no
// supported package manager is found and refuses every change with a message that names why.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packages/managed_backend.hpp"
#include "packages/package_store.hpp"

namespace zarnwick::packages {

// "pacman", "dnf", "apt", "zypper", "apk", "xbps", "nix", "guix".
std::string_view package_manager_kind_name(system::PackageManagerKind kind);

// pacman -Q's answer: the second word of the first line is the version.
InstalledAnswer parse_pacman_query_output(std::string_view stdout_text);

// Appends every white-space-separated word of `text`.
void push_whitespace_words(std::vector<std::string>& words, std::string_view text);

// The "Required By" field of pacman -Qi's output with its continuation lines, without "None"
// and `name`, sorted in byte order, without duplicates.
std::vector<std::string> pacman_required_by(std::string_view output, std::string_view name);

class PacmanBackend final : public ManagedPackageBackend {
 public:
  explicit PacmanBackend(std::filesystem::path store_path, BackendEnvironment environment = {})
      : ManagedPackageBackend(std::move(store_path), std::move(environment)) {}

  std::string id() const override { return "pacman"; }
  std::string label() const override { return "Pacman (Arch Linux / CachyOS)"; }

  // Never fails: without an answer pacman's own check during the removal decides.
  std::vector<std::string> pacman_dependents(std::string_view name) const;

 protected:
  bool is_valid_name(std::string_view name) const override { return is_valid_package_name(name); }
  system::PackageManagerKind kind() const override { return system::PackageManagerKind::Pacman; }
  std::string change_program() const override { return "pacman"; }
  std::string query_program() const override { return "pacman"; }
  std::vector<std::string> query_args(std::string_view name) const override { return {"-Q", "--", std::string(name)}; }
  InstalledAnswer parse_query(std::string_view stdout_text) const override {
    return parse_pacman_query_output(stdout_text);
  }
  std::vector<std::string> install_args() const override { return {"-S", "--noconfirm"}; }
  std::vector<std::string> removal_args() const override { return {"-R", "--noconfirm"}; }
  std::string install_summary(std::string_view names) const override;
  std::string removal_label() const override { return "pacman"; }
  lib::Result<std::vector<std::string>> dependents(std::string_view name) const override {
    return pacman_dependents(name);
  }
};

// The message of every refusal of the unsupported backend, English in both languages.
std::string unsupported_backend_message(const std::optional<system::PackageManagerKind>& detected);

class UnsupportedBackend final : public PackageBackend {
 public:
  explicit UnsupportedBackend(std::optional<system::PackageManagerKind> detected) : detected_(detected) {}

  std::string id() const override { return "unsupported"; }
  std::string label() const override;
  bool is_available(const system::SystemInfo&) const override { return false; }
  lib::Result<PackageStatus> query_installed(std::string_view name) const override;
  lib::Result<PackagePlan> plan_install(const std::vector<std::string>& names) const override;
  lib::Result<void> install(std::string_view name, const privilege::PrivilegedRunner& runner) const override;
  lib::Result<void> remove(std::string_view name, const privilege::PrivilegedRunner& runner) const override;
  lib::Result<PackageRemovalPlan> plan_remove(std::string_view name) const override;

  const std::optional<system::PackageManagerKind>& detected() const { return detected_; }

 private:
  lib::AppError refusal() const;
  std::optional<system::PackageManagerKind> detected_;
};

}  // namespace zarnwick::packages
