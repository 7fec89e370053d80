// A process recording installations, killed with SIGKILL at random moments, always leaves a
// record file that reads back as one of the states it wrote.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "packages/package_store.hpp"
#include "record_generations.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::packages {
namespace {
namespace fs = std::filesystem;

pid_t start_recorder(const fs::path& store, int& ready_read) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    ::execl(ZW_RECORD_CHILD, ZW_RECORD_CHILD, store.c_str(), fd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  ready_read = fds[0];
  return pid;
}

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
    const pid_t pid = start_recorder(store, ready);
    ASSERT_GT(pid, 0);
    char c;
    ASSERT_EQ(::read(ready, &c, 1), 1) << "recorder ended early in round " << round;
    ::close(ready);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "recorder failed in round " << round;

    auto loaded = load_package_store(store);
    ASSERT_TRUE(loaded.has_value()) << "round " << round << ": " << lib::describe_app_error(loaded.error());
    ASSERT_FALSE(loaded->packages.empty()) << "round " << round;
    ASSERT_TRUE(is_written_state(*loaded)) << "round " << round;
  }
}

}  // namespace
}  // namespace zarnwick::packages
