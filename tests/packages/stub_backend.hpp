/*
 * Provides a package backend for tests that runs no package manager: queries go to the replaceable
 * function answer and removals to removal, while planning and installing return empty successes.
 * remove records the name before it asks removal, so removals_asked also lists attempts that
 * failed. The mutex guards the record but not the two functions, so a test sets those before other
 * threads use the backend.
 */
#pragma once
// A backend whose installed-state answer and removal outcome the test sets; it records the
// names it was asked to remove.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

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
  std::function<lib::Result<void>(std::string_view)> removal = [](std::string_view) { return lib::Result<void>(); };
  lib::Result<void> remove(std::string_view name, const privilege::PrivilegedRunner&) const override {
    {
      // Held for the recording only and released before removal runs, so removal may itself call
      // removals_asked without a deadlock.
      std::lock_guard g(mutex_);
      removed_.emplace_back(name);
    }
    return removal(name);
  }
  std::vector<std::string> removals_asked() const {
    std::lock_guard g(mutex_);
    return removed_;
  }
  lib::Result<packages::PackageRemovalPlan> plan_remove(std::string_view) const override { return packages::PackageRemovalPlan{}; }

 private:
  // Mutable, like the list below, because remove is const in the interface.
  mutable std::mutex mutex_;
  mutable std::vector<std::string> removed_;
};

}  // namespace zarnwick::test
