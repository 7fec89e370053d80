#pragma once
// A backend whose installed-state answer the test sets, for the record's own procedures.
#include <functional>

#include "packages/backend.hpp"

namespace zarnwick::test {

class StubBackend final : public packages::PackageBackend {
 public:
  std::function<lib::Result<packages::PackageStatus>(std::string_view)> answer = [](std::string_view name) {
    return lib::Result<packages::PackageStatus>(packages::PackageStatus{std::string(name), true, "1.0", false});
  };
  std::string id() const override { return "apt"; }
  std::string label() const override { return "stub"; }
  bool is_available(const system::SystemInfo&) const override { return true; }
  lib::Result<packages::PackageStatus> query_installed(std::string_view name) const override { return answer(name); }
  lib::Result<packages::PackagePlan> plan_install(const std::vector<std::string>&) const override { return packages::PackagePlan{}; }
  lib::Result<void> install(std::string_view, const privilege::PrivilegedRunner&) const override { return {}; }
  lib::Result<void> remove(std::string_view, const privilege::PrivilegedRunner&) const override { return {}; }
  lib::Result<packages::PackageRemovalPlan> plan_remove(std::string_view) const override { return packages::PackageRemovalPlan{}; }
};

}  // namespace zarnwick::test
