#include "system/scan.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "logging/logging.hpp"
#include "support/temp_home.hpp"
#include "system/distribution.hpp"

namespace zarnwick::system {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempHome;
using Clock = std::chrono::steady_clock;

// Full scans over the stand-ins only (fast, and every scan leaves "starship --version" in the
// stand-ins' log once).
class ScanCache : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::reset_scan_cache();
    home_.set_env("PATH", test::fakes_bin().string());
    home_.set_env("TERM_PROGRAM", std::nullopt);
  }
  void TearDown() override {
    testing::set_scan_clock(nullptr);
    testing::reset_scan_cache();
  }
  int scans() const {
    std::string log = home_.read_fake_log();
    int n = 0;
    for (std::size_t pos = 0; (pos = log.find("starship --version\n", pos)) != std::string::npos; ++pos) ++n;
    return n;
  }
  TempHome home_;
};

TEST_F(ScanCache, SecondCallIsServedFromTheCache) {
  SystemInfo first = scan_system();
  EXPECT_EQ(scans(), 1);
  SystemInfo second = scan_system();
  EXPECT_EQ(scans(), 1);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(system_scan_key_matches(current_scan_key()));

  // A caller's copy is its own.
  second.fonts.push_back("Changed");
  second.terminals.clear();
  EXPECT_EQ(scan_system(), first);
}

TEST_F(ScanCache, AnyOfTheFourVariablesForcesANewScan) {
  scan_system();
  int expected = 1;
  auto changed = [&](const char* var, std::optional<std::string> value) {
    home_.set_env(var, value);
    scan_system();
    EXPECT_EQ(scans(), ++expected) << var << "=" << value.value_or("<unset>");
    scan_system();
    EXPECT_EQ(scans(), expected) << var << " second call";
  };
  changed("PATH", test::fakes_bin().string() + ":/nonexistent");
  changed("HOME", (home_.root() / "other-home").string());
  changed("XDG_CONFIG_HOME", std::nullopt);
  changed("XDG_CONFIG_HOME", "");  // unset and empty differ
  changed("TERM_PROGRAM", "kitty");
  changed("TERM_PROGRAM", "");
  // Other variables do not count.
  home_.set_env("XDG_DATA_HOME", "/elsewhere");
  scan_system();
  EXPECT_EQ(scans(), expected);
}

TEST_F(ScanCache, AgeInWholeSeconds) {
  auto base = Clock::now();
  auto offset = std::make_shared<std::atomic<std::int64_t>>(0);  // milliseconds
  testing::set_scan_clock([base, offset] { return base + std::chrono::milliseconds(offset->load()); });
  scan_system();
  offset->store(29'900);
  scan_system();
  EXPECT_EQ(scans(), 1);  // 29.9 s still counts as fresh
  offset->store(29'900 + 30'000);
  scan_system();
  EXPECT_EQ(scans(), 2);  // 30 s after the stored scan
}

TEST_F(ScanCache, InvalidationForcesANewScan) {
  scan_system();
  invalidate_system_scan();
  EXPECT_FALSE(system_scan_key_matches(current_scan_key()));
  scan_system();
  EXPECT_EQ(scans(), 2);
}

TEST_F(ScanCache, ConcurrentCallersShareOneScan) {
  std::vector<SystemInfo> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&r] { r = scan_system(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(scans(), 1);
  for (const auto& r : results) EXPECT_EQ(r, results[0]);
}

TEST_F(ScanCache, InvalidationDuringAScanIsNotOverwritten) {
  // A slow program in the optional-program table keeps the scan running for a while.
  fs::path bin = home_.root() / "slow-bin";
  fs::create_directories(bin);
  std::ofstream(bin / "fzf") << "#!/bin/sh\n/bin/sleep 1.5\necho 0.44.1\n";
  fs::permissions(bin / "fzf", fs::perms::owner_all);
  home_.set_env("PATH", test::fakes_bin().string() + ":" + bin.string());

  auto t0 = Clock::now();
  std::thread scanner([] { scan_system(); });
  std::this_thread::sleep_for(300ms);  // the scan is busy with its probes now
  invalidate_system_scan();            // e.g. a package was installed meanwhile
  scanner.join();
  ASSERT_GT(Clock::now() - t0, 1s) << "the scan ended before the invalidation";
  ASSERT_EQ(scans(), 1);
  scan_system();
  EXPECT_EQ(scans(), 2) << "the scan that ran during the invalidation must not be served";
}

TEST_F(ScanCache, BareMachineStillGivesASnapshot) {
  fs::path empty = home_.root() / "empty-bin";
  fs::create_directories(empty);
  home_.set_env("PATH", empty.string());  // no terminal, no fc-list, no package manager
  SystemInfo s = scan_system();
  ASSERT_EQ(s.terminals.size(), 9u);
  for (const auto& t : s.terminals) EXPECT_FALSE(t.available) << t.id;
  EXPECT_FALSE(s.active_terminal.has_value());
  ASSERT_TRUE(s.package_manager.has_value());
  EXPECT_TRUE(s.package_manager->available.empty());
  EXPECT_FALSE(s.package_manager->primary.has_value());
  EXPECT_EQ(s.optional_programs.size(), 10u);
  if (fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"))
    EXPECT_NE(std::find(s.fonts.begin(), s.fonts.end(), "DejaVuSansMono"),
              s.fonts.end());  // the folder fallback
}

TEST_F(ScanCache, LogsWhatWasDetected) {
  home_.set_env("SPDLOG_LEVEL", "info");
  logging::init_logging();
  if (!logging::enabled(logging::Level::Info, "zarnwick_lib::system"))
    GTEST_SKIP() << "info records are filtered out";
  home_.set_env("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
  home_.set_env("XDG_SESSION_TYPE", "wayland");
  home_.set_env("TERM_PROGRAM", "WezTerm");
  home_.set_env("SHELL", (test::fakes_bin() / "nu").string());
  fs::path captured = home_.root() / "stderr.txt";
  std::fflush(stderr);
  int saved = ::dup(2);
  int fd = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, 2);
  ::close(fd);
  scan_system();
  scan_system();  // served from the cache: no second record
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::string distro = "None";
  if (auto d = read_os_release()) distro = "Some(\"" + d->pretty_name + "\")";
  std::string log = test::read_file(captured);
  std::string expected = " INFO  zarnwick_lib::system] System detected: distro=" + distro +
                         ", desktop=Some(Gnome), session=Wayland, compositor=Some(Mutter), "
                         "active_term=Some(\"wezterm\"), active_shell=Some(\"nushell\")\n";
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  EXPECT_EQ(log.find("System detected"), log.rfind("System detected"));
}

}  // namespace
}  // namespace zarnwick::system
