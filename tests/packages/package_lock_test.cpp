// The package lock across threads and processes (util-linux flock plays the other window),
// and the choice of the backend from the system snapshot and the programs present.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib/lang_guard.hpp"
#include "packages/dnf_backend.hpp"
#include "packages/package_lock.hpp"
#include "packages/pacman_backend.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::packages {
namespace {
namespace fs = std::filesystem;
using Language = test::LanguageScope;
using system::PackageManagerKind;
using namespace std::chrono_literals;

const std::string kOtherWindow =
    "Another Zarnwick window is installing or removing a package. Please wait until it is done.";

// Holds packages.lock in another process for `seconds`, through util-linux flock.
class OtherWindow {
 public:
  // The trailing & makes std::system return at once, so its 0 says only that the shell started the
  // job. The proof that the lock is held is the ready file, because flock runs the touch only
  // after taking the lock. The wait for it is bounded at 6000 rounds of 10 ms, about a minute. The
  // holder ends by itself when its sleep is over.
  OtherWindow(const fs::path& lock, const fs::path& ready, double seconds) {
    const std::string cmd = "flock -x '" + lock.string() + "' sh -c 'touch \"" + ready.string() + "\"; sleep " +
                            std::to_string(seconds) + "' >/dev/null 2>&1 &";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    for (int i = 0; i < 6000 && !fs::exists(ready); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(fs::exists(ready)) << "flock did not take the lock";
  }
};

class PackageLockTest : public ::testing::Test {
 protected:
  fs::path lock_file() const { return home_.data() / "zarnwick/packages.lock"; }
  test::TempHome home_;
  Language language_{true};
};

TEST_F(PackageLockTest, CreatesTheLockFileAndSerialisesThreads) {
  {
    auto guard = acquire_package_lock();
    ASSERT_TRUE(guard.has_value()) << guard.error();
    // lstat does not follow links, so the mode and size belong to the lock path itself.
    struct stat st{};
    ASSERT_EQ(::lstat(lock_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
  }
  std::atomic<int> inside = 0, most = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 3; ++i) {
        // Four threads with three turns of about 5 ms hold the lock for some 60 ms in all, so the
        // 30 seconds are only a generous ceiling.
        auto guard = acquire_package_lock({.poll = 5ms, .give_up_after_seconds = 30});
        ASSERT_TRUE(guard.has_value());
        // The incremented count includes this thread: a second holder at the same time would see
        // 2, and the final check for 1 would fail.
        most = std::max(most.load(), ++inside);
        std::this_thread::sleep_for(5ms);
        --inside;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(most.load(), 1);
  EXPECT_TRUE(fs::exists(lock_file())) << "never deleted";
}

TEST_F(PackageLockTest, WaitsForAnotherWindowThenGivesUp) {
  // flock creates a missing lock file but not its folder, so the folder has to be there first.
  fs::create_directories(lock_file().parent_path());
  // Three seconds cover both refusals below, which take about one second each, and still leave the
  // lock held when the last, patient attempt begins.
  OtherWindow other(lock_file(), home_.root() / "ready1", 3);
  const auto start = std::chrono::steady_clock::now();
  // The limit is compared in whole seconds and must be exceeded: after 0.9 s the count is still 0
  // and the wait goes on, and at 1.0 s it is 1 and the call gives up. That is why a limit of 0
  // still takes at least a second.
  auto refused = acquire_package_lock({.poll = 100ms, .give_up_after_seconds = 0});
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), kOtherWindow);
  EXPECT_GE(took, 1s) << "more than zero whole seconds of waiting";
  {
    Language de(false);
    EXPECT_EQ(acquire_package_lock({.poll = 100ms, .give_up_after_seconds = 0}).error(),
              "Ein anderes Zarnwick-Fenster installiert oder entfernt gerade ein Paket. Bitte warte, bis es fertig ist.");
  }
  // Long enough to outlast the holder: it goes on once the other window lets go.
  auto guard = acquire_package_lock({.poll = 100ms, .give_up_after_seconds = 8});
  EXPECT_TRUE(guard.has_value());
}

TEST_F(PackageLockTest, ALinkAtTheLockPathIsRefused) {
  fs::create_directories(lock_file().parent_path());
  const auto target = home_.root() / "target";
  // The content serves as a probe: if the link were followed and the target truncated or written,
  // "keep" would be gone.
  std::ofstream(target) << "keep";
  fs::create_symlink(target, lock_file());
  for (bool english : {true, false}) {
    Language lang(english);
    auto r = acquire_package_lock();
    ASSERT_FALSE(r.has_value());
    // Only the prefix is translated. The rest is the system's own text for ELOOP and stays the
    // same in both languages.
    EXPECT_EQ(r.error(), std::string(english ? "Could not create the lock file: " : "Sperrdatei nicht anlegbar: ") +
                             "Too many levels of symbolic links");
  }
  EXPECT_EQ(test::read_file(target), "keep");
  // The mutex was released: a lock is possible once the link is gone.
  fs::remove(lock_file());
  EXPECT_TRUE(acquire_package_lock().has_value());
}

TEST(EnsureInCatalog, ComparesExactly) {
  Language en(true);
  const std::vector<std::string> allowed = {"kitty", "fish"};
  EXPECT_TRUE(ensure_in_catalog(allowed, "kitty").has_value());
  // These differ from an allowed name by case, by a leading blank, by being just a prefix, and by
  // being empty. The message quotes the name exactly as it was given.
  for (const std::string name : {"Kitty", " kitty", "kit", ""})
    EXPECT_EQ(ensure_in_catalog(allowed, name).error(),
              "The package '" + name + "' is not in Zarnwick's catalog and will not be installed or removed.");
  Language de(false);
  EXPECT_EQ(ensure_in_catalog(allowed, "").error(),
            "Das Paket '' gehört nicht zum Katalog von Zarnwick und wird nicht installiert oder entfernt.");
}

class BackendChoice : public ::testing::Test {
 protected:
  // PATH is narrowed to the test's own folder, so a package manager installed on the host cannot
  // influence the result.
  BackendChoice() { home_.set_env("PATH", path_.string()); }
  std::string chosen(const system::SystemInfo& info) {
    return select_package_backend(info, {{sbin_.string()}, "/etc/passwd"}).backend->id();
  }
  // Must stay the first member: sbin_ and path_ are initialised from it in declaration order.
  test::TempHome home_;
  fs::path sbin_ = home_.root() / "sbin";
  fs::path path_ = home_.root() / "path";
};

TEST_F(BackendChoice, PrimaryDecidesOtherwiseProbesInOrder) {
  fs::create_directories(sbin_);
  test::install_stand_ins(path_, {"pacman", "dnf", "apt-get"});
  system::SystemInfo zypper;
  // Pacman is both listed as available and present on PATH, yet the unsupported primary wins and
  // no probing takes place.
  zypper.package_manager = system::PackageManagerInfo{PackageManagerKind::Zypper, {PackageManagerKind::Pacman}};
  auto handle = select_package_backend(zypper, {{sbin_.string()}, "/etc/passwd"});
  EXPECT_EQ(handle.backend->id(), "unsupported");
  EXPECT_EQ(dynamic_cast<const UnsupportedBackend&>(*handle.backend).detected(), PackageManagerKind::Zypper);
  EXPECT_EQ(handle.store_path, home_.data() / "zarnwick/installed_packages.json");
  ASSERT_TRUE(handle.runner);
  for (auto [kind, id] : std::vector<std::pair<PackageManagerKind, std::string>>{
           {PackageManagerKind::Pacman, "pacman"}, {PackageManagerKind::Dnf, "dnf"}, {PackageManagerKind::Apt, "apt"}}) {
    system::SystemInfo info;
    info.package_manager = system::PackageManagerInfo{kind, {}};
    EXPECT_EQ(chosen(info), id);
  }

  // No information: pacman, dnf, apt in this order, on PATH or in the system folders.
  fs::remove(path_ / "pacman");
  EXPECT_EQ(chosen({}), "dnf") << "dnf and apt-get present";
  system::SystemInfo no_primary;
  no_primary.package_manager = system::PackageManagerInfo{std::nullopt, {PackageManagerKind::Apt}};
  // Being listed does not move apt forward: dnf is found on PATH and comes earlier in the order.
  EXPECT_EQ(chosen(no_primary), "dnf");
  fs::remove_all(path_);
  EXPECT_EQ(chosen(no_primary), "apt") << "listed as available";
  auto none = select_package_backend({}, {{sbin_.string()}, "/etc/passwd"});
  EXPECT_EQ(none.backend->id(), "unsupported");
  // An empty value tells "nothing was found" apart from "a manager was found but is not
  // supported", as with Zypper above.
  EXPECT_EQ(dynamic_cast<const UnsupportedBackend&>(*none.backend).detected(), std::nullopt);
  test::install_stand_ins(sbin_, {"pacman"});
  EXPECT_EQ(chosen({}), "pacman") << "only in the system folder, not on PATH";
}

}  // namespace
}  // namespace zarnwick::packages
