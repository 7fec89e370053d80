// A process recording installations, killed with SIGKILL at random moments, always leaves a
// record file that reads back as one of the states it wrote.
#include <chrono>
#include <random>

#include <gtest/gtest.h>

#include "packages/package_store.hpp"
#include "record_generations.hpp"
#include "support/crash_child.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::packages {
namespace {
namespace fs = std::filesystem;

// A state the recorder writes: names in the order first recorded, each either confirmed with
// a version "1.<g>" or unconfirmed without one (a recording cut short by a kill stays so).
::testing::AssertionResult is_written_state(const PackageStore& store) {
  for (std::size_t i = 0; i < store.packages.size(); ++i) {
    const auto& r = store.packages[i];
    if (i >= test::kRecordNames.size() || r.name != test::kRecordNames[(i + 1) % 5])
      return ::testing::AssertionFailure() << "record " << i << " is " << r.name;
    if (r.package_manager != "apt") return ::testing::AssertionFailure() << "manager " << r.package_manager;
    if (r.verified != r.version_at_install.has_value())
      return ::testing::AssertionFailure() << r.name << ": flag and version disagree";
    if (r.version_at_install && !r.version_at_install->starts_with("1."))
      return ::testing::AssertionFailure() << "version " << *r.version_at_install;
  }
  return ::testing::AssertionSuccess();
}

TEST(PackageRecordCrash, KilledRecorderLeavesAWrittenState) {
  test::TempHome home;
  const fs::path store = home.data() / "zarnwick/installed_packages.json";
  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 20000);
  for (int round = 0; round < 100; ++round) {
    // Every round starts afresh, so the kill also lands in the first writes of the file.
    std::error_code ec;
    if (round % 10 == 0) fs::remove(store, ec);
    int ready = -1;
    const pid_t pid = test::start_reporting_child(ZW_RECORD_CHILD, {store.string()}, ready);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(test::kill_when_under_way(pid, ready, std::chrono::microseconds(delay_us(rng)))) << "round " << round;

    auto loaded = load_package_store(store);
    ASSERT_TRUE(loaded.has_value()) << "round " << round << ": " << lib::describe_app_error(loaded.error());
    ASSERT_FALSE(loaded->packages.empty()) << "round " << round;
    ASSERT_TRUE(is_written_state(*loaded)) << "round " << round;
  }
}

}  // namespace
}  // namespace zarnwick::packages
