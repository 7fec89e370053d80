#pragma once
// Everything that depends on the distribution's package manager sits behind PackageBackend.
// Queries run unprivileged through run_probe; every change is planned and handed to a
// PrivilegedRunner.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"
#include "privilege/runner.hpp"
#include "system/system_info.hpp"

namespace zarnwick::packages {

struct PackageStatus {
  std::string name;
  bool installed = false;
  std::optional<std::string> version;
  std::optional<bool> verified_record;  // only when installed: a verified record exists
  bool operator==(const PackageStatus&) const = default;
};

struct PackageRemovalPlan {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> dependents;  // installed packages that need `name`
  std::string display_summary;          // "Remove {} via {}", English only
  bool operator==(const PackageRemovalPlan&) const = default;
};

struct PackagePlan {
  std::vector<std::string> packages;
  std::string program;
  std::vector<std::string> args;
  std::string display_summary;
  bool operator==(const PackagePlan&) const = default;
};

class PackageBackend {
 public:
  virtual ~PackageBackend() = default;
  virtual std::string id() const = 0;
  virtual std::string label() const = 0;
  virtual bool is_available(const system::SystemInfo& info) const = 0;
  virtual lib::Result<PackageStatus> query_installed(std::string_view name) const = 0;
  virtual lib::Result<PackagePlan> plan_install(const std::vector<std::string>& names) const = 0;
  virtual lib::Result<void> install(std::string_view name, const privilege::PrivilegedRunner& runner) const = 0;
  virtual lib::Result<void> remove(std::string_view name, const privilege::PrivilegedRunner& runner) const = 0;
  virtual lib::Result<PackageRemovalPlan> plan_remove(std::string_view name) const = 0;
};

// The output cap of every query a backend runs.
inline constexpr std::size_t kPackageProbeCap = 65536;

}  // namespace zarnwick::packages
