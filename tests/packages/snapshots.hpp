/*
 * Turns a named os-release fixture and an optional package manager into a SystemInfo for tests.
 * snapshot calls os_release for the distribution and leaves the other members at their defaults,
 * so a test adds the terminals, shells or fonts it needs.
 */
#pragma once
// System snapshots built from the os-release fixtures of the system probing tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_home.hpp"
#include "system/distribution.hpp"
#include "system/system_info.hpp"

namespace zarnwick::packages::test {

inline system::DistributionInfo os_release(const std::string& fixture) {
  std::vector<std::filesystem::path> files = {zarnwick::test::source_dir() / "tests/system/fixtures/os-release" /
                                              fixture};
  auto info = system::read_os_release_from(files);
  // An unreadable fixture fails the test here without stopping it; the default value returned
  // below keeps the caller running.
  EXPECT_TRUE(info.has_value()) << fixture;
  return info.value_or(system::DistributionInfo{});
}

inline system::SystemInfo snapshot(const std::string& fixture, std::optional<system::PackageManagerKind> manager) {
  system::SystemInfo s;
  s.distribution = os_release(fixture);
  // Without a manager the member keeps its default, which is how a test describes a machine where
  // none was found.
  if (manager) s.package_manager = system::PackageManagerInfo{manager, {*manager}};
  return s;
}

}  // namespace zarnwick::packages::test
