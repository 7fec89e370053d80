#pragma once
// Folder modes bind every user but root, and the tests often run as root (CI does). A test
// that needs them calls rerun_unprivileged(): as root it runs itself once more as "nobody"
// and reports how that went; as any other user it says to go on here.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zarnwick::test {

struct UnprivilegedRun {
  bool here = false;      // not root: run the test body in this process
  bool passed = false;    // the re-run as nobody passed
  std::string skip_reason;  // set when it could not run as nobody
};

inline UnprivilegedRun rerun_unprivileged() {
  namespace fs = std::filesystem;
  UnprivilegedRun run;
  if (::geteuid() != 0) {
    run.here = true;
    return run;
  }
  if (!fs::exists("/usr/bin/setpriv")) {
    run.skip_reason = "runs as root and /usr/bin/setpriv is missing, so folder modes cannot be tried";
    return run;
  }
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    run.skip_reason = "cannot find the test program to run it as nobody";
    return run;
  }
  std::string folder = (fs::temp_directory_path() / "zw-unprivileged-XXXXXX").string();
  if (!::mkdtemp(folder.data()) || ::chown(folder.c_str(), 65534, 65534) != 0) {
    run.skip_reason = "cannot make a folder for nobody";
    return run;
  }
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string command = "cd / && TMPDIR='" + folder + "' HOME='" + folder +
                              "' /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups '" + self.string() +
                              "' --gtest_filter='" + info->test_suite_name() + "." + info->name() + "'";
  const int status = std::system(command.c_str());
  run.passed = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // Whatever nobody left is root's to remove.
  fs::remove_all(folder, ec);
  return run;
}

}  // namespace zarnwick::test

// Runs the rest of the test body only where the folder modes bind; as root the verdict is the
// re-run's.
#define ZW_RUN_UNPRIVILEGED()                                                       \
  do {                                                                              \
    const auto zw_run = ::zarnwick::test::rerun_unprivileged();                     \
    if (!zw_run.skip_reason.empty()) GTEST_SKIP() << zw_run.skip_reason;            \
    if (!zw_run.here) {                                                             \
      EXPECT_TRUE(zw_run.passed) << "the run as nobody failed (its output is above)"; \
      return;                                                                       \
    }                                                                               \
  } while (0)
