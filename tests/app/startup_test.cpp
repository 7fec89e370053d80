// The entry's choice between fetch wrapper and desktop application, the start-up environment
// snapshot, the render work-around's decision and the first system scan in the background.
#include <fstream>

#include <gtest/gtest.h>

#include <vector>

#include "app/startup.hpp"
#include "e2e/child.hpp"
#include "commands/call.hpp"
#include "commands/spec.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace zarnwick::app {
namespace {

namespace fs = std::filesystem;

TEST(EntryTest, FirstArgumentOrProgramNameSelectsTheFetchWrapper) {
  struct Case {
    std::vector<std::string_view> args;
    bool wrapper;
  };
  // The option counts only as the first argument, spelt exactly. Otherwise the last part of the
  // program path decides, by its ending: my-zarnwick-fetch selects the wrapper, zarnwick-fetch.sh
  // and a folder of that name do not. An empty list must be accepted too.
  const Case cases[] = {
      {{"zarnwick", "--fetch-wrap"}, true},
      {{"zarnwick", "--fetch-wrap", "--logo", "arch"}, true},
      {{"zarnwick", "-v", "--fetch-wrap"}, false},
      {{"zarnwick", "--fetch-wrap="}, false},
      {{"zarnwick", "--FETCH-WRAP"}, false},
      {{"/usr/bin/zarnwick-fetch"}, true},
      {{"zarnwick-fetch"}, true},
      {{"my-zarnwick-fetch", "-l", "x"}, true},
      {{"zarnwick-fetch.sh"}, false},
      {{"/opt/zarnwick-fetch/zarnwick"}, false},
      {{"zarnwick"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(selects_fetch_wrapper(c.args), c.wrapper) << (c.args.empty() ? "(none)" : c.args[0]) << " "
                                                        << c.args.size();
  }
}

TEST(EntryTest, OnlyTheExactOptionAfterTheProgramNameAllowsAutomation) {
  struct Case {
    std::vector<std::string_view> args;
    bool automation;
  };
  // Unlike the wrapper's option, this one may stand at any place after the program name, but not
  // in the program name's own place.
  const Case cases[] = {
      {{"zarnwick", "--automation"}, true},
      {{"zarnwick", "-v", "--automation"}, true},
      {{"--automation"}, false},
      {{"zarnwick", "--automation=1"}, false},
      {{"zarnwick", "--AUTOMATION"}, false},
      {{"zarnwick"}, false},
      {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(selects_automation(c.args), c.automation) << c.args.size();
}

// Three steps up drop the file name and two folders, so /b/tests/app/t leads to /b/src/zarnwick. A
// test binary at another depth of the build tree would look in the wrong place.
fs::path program() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "src/zarnwick"; }

TEST(EntryTest, TheProgramRunsTheWrapperOrTheApplication) {
  test::TempHome home;
  home.set_env("DISPLAY", std::nullopt);
  home.set_env("WAYLAND_DISPLAY", std::nullopt);
  // In a build with the address sanitizer, a leak report at exit would change the child's exit
  // status, which is compared below.
  home.set_env("ASAN_OPTIONS", "detect_leaks=0");
  home.set_env("ZARNWICK_FASTFETCH_CONFIG", std::nullopt);
  // The log must exist before the loop, because resize_file throws on a missing file.
  std::ofstream(home.fake_log()).close();
  // The link starts the same program under another name, so only the name can select the wrapper.
  fs::create_symlink(program(), home.root() / "my-zarnwick-fetch");
  struct Case {
    std::vector<std::string> argv;
    std::string_view expected;
  };
  const Case cases[] = {
      {{program().string(), "--fetch-wrap"}, "fetch wrapper"},
      {{(home.root() / "my-zarnwick-fetch").string()}, "fetch wrapper"},
      // Without a display the application cannot be built; that failure has its own text.
      {{program().string(), "-v", "--fetch-wrap"}, "error while running Zarnwick: "},
      {{program().string()}, "error while running Zarnwick: "},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so a fetch logged by an earlier one cannot count for this one.
    std::filesystem::resize_file(home.fake_log(), 0);
    auto result = test::run_child(c.argv, std::chrono::seconds(30));
    bool wrapper = c.expected == "fetch wrapper";
    // The wrapper runs the fastfetch stand-in and ends with its code; the application fails here.
    EXPECT_EQ(result.status, wrapper ? 0 : 1) << c.argv.back() << "\n" << result.err;
    if (!wrapper) EXPECT_NE(result.err.find(c.expected), std::string::npos) << c.argv.back() << "\n" << result.err;
    EXPECT_EQ(home.read_fake_log().find("fastfetch --pipe false\n") != std::string::npos, wrapper) << home.read_fake_log();
    EXPECT_EQ(result.err.find("error while running") == std::string::npos, wrapper) << result.err;
  }
}

TEST(EntryTest, DebugStartRecordNamesTheDefaultLevel) {
  test::TempHome home;
  home.set_env("DISPLAY", std::nullopt);
  home.set_env("WAYLAND_DISPLAY", std::nullopt);
  home.set_env("ASAN_OPTIONS", "detect_leaks=0");
  // The record has debug level and needs this to appear, yet its text still names info.
  home.set_env("SPDLOG_LEVEL", "debug");
  auto result = test::run_child({program().string()}, std::chrono::seconds(30));
  EXPECT_TRUE(result.err.find(" DEBUG zarnwick_lib::logging] Logging initialised (level=info)\n") != std::string::npos)
      << result.err;
}

TEST(StartupEnvironment, SnapshotHoldsTheFourVariablesAsSetWithValidText) {
  test::TempHome home;
  home.set_env("XDG_SESSION_TYPE", "x11");
  home.set_env("WAYLAND_DISPLAY", std::nullopt);
  // Set but empty differs from unset: DISPLAY stays in the snapshot with an empty value, while
  // WAYLAND_DISPLAY is missing from it.
  home.set_env("DISPLAY", "");
  home.set_env("WEBKIT_DISABLE_DMABUF_RENDERER", "bad\xff");
  auto snapshot = read_startup_env();
  // The byte ff is not valid UTF-8 and comes back as the replacement character, the three bytes EF
  // BF BD.
  system::EnvMap expected{{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ""}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "bad\xEF\xBF\xBD"}};
  EXPECT_EQ(snapshot, expected);
  EXPECT_FALSE(read_env_entry("WAYLAND_DISPLAY"));
  EXPECT_EQ(read_env_entry("DISPLAY"), (std::pair<std::string, std::string>{"DISPLAY", ""}));
}

TEST(RenderWorkaround, AppliesOnlyToGraphicalSessionsOnNvidiaWhenTheUserSetNothing) {
  struct Case {
    system::EnvMap env;
    bool nvidia;
    bool applies;
  };
  // A variable the user has set blocks the work-around whatever its value, even an empty one. A
  // tty session, in either letter case, blocks it despite a display; with another type or none, a
  // display variable is enough, so mir with wayland-0 applies and an empty environment does not.
  const Case cases[] = {
      {{{"XDG_SESSION_TYPE", "x11"}}, true, true},
      {{{"XDG_SESSION_TYPE", "wayland"}}, true, true},
      {{{"XDG_SESSION_TYPE", "x11"}}, false, false},
      {{{"XDG_SESSION_TYPE", "x11"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}}, true, false},
      {{{"XDG_SESSION_TYPE", "wayland"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", ""}}, true, false},
      {{{"XDG_SESSION_TYPE", "TTY"}, {"DISPLAY", ":0"}}, true, false},
      {{{"XDG_SESSION_TYPE", "tty"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true, false},
      {{{"XDG_SESSION_TYPE", "mir"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true, true},
      {{{"DISPLAY", ":0"}}, true, true},
      {{}, true, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
    EXPECT_EQ(needs_render_workaround(c.env, c.nvidia), c.applies) << shown << c.nvidia;
  }
}

TEST(RenderWorkaround, LeavesTheEnvironmentAloneWithoutNvidia) {
  // With the driver present the function may rightly act, so the expectations below would not
  // hold.
  if (fs::exists("/proc/driver/nvidia")) GTEST_SKIP() << "this machine has the NVIDIA driver";
  test::TempHome home;
  home.set_env("XDG_SESSION_TYPE", "x11");
  home.set_env("WEBKIT_DISABLE_DMABUF_RENDERER", std::nullopt);
  int logged = 0;
  apply_render_workaround([&](auto...) { ++logged; });
  EXPECT_EQ(std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), nullptr);
  EXPECT_EQ(logged, 0);
}

// What is worked out ahead of the page must be commands the page can call and that run off the
// window's thread; a misspelt name would silently be skipped.
TEST(StartupReads, AreAsynchronousCommandsOfTheTable) {
  // An empty list would let the loop pass without checking anything.
  ASSERT_FALSE(startup_reads().empty());
  for (const auto& read : startup_reads()) {
    SCOPED_TRACE(std::string(read.name));
    const commands::CommandSpec* spec = commands::find_command(read.name);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->kind, commands::CommandKind::Async);
  }
}

// The page's first calls arrive while the background scan still runs: they wait for it and
// answer from its result, so the slow program is probed once.
class WarmupScan : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    system::testing::reset_scan_cache();
  }
  void TearDown() override {
    system::testing::reset_scan_cache();
    CommandTest::TearDown();
  }
  test::TempHome home;
};

TEST_F(WarmupScan, PageCallsDuringTheScanWaitForItAndShareItsResult) {
  fs::path bin = home.root() / "bin", runs = home.root() / "starship-runs";
  fs::create_directories(bin);
  // The stand-in answers once the test opens the gate, so the calls surely come during the scan.
  const fs::path gate = home.root() / "gate";
  // Each start adds a line to the runs file before waiting, which shows both that a scan has begun
  // and how many there were. Sleep needs its full path because the test's PATH leaves out the
  // system folders.
  std::ofstream(bin / "starship") << "#!/bin/sh\necho run >> '" << runs.string() << "'\nwhile [ ! -e '" << gate.string()
                                   << "' ]; do /bin/sleep 0.05; done\necho 'starship 1.99.0'\n";
  fs::permissions(bin / "starship", fs::perms::owner_all);
  home.set_env("PATH", bin.string() + ":" + test::fakes_bin().string());

  auto warmup = SystemWarmup::start();
  for (int i = 0; i < 6000 && test::read_file(runs).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(warmup.finished()) << "the scan waits for the slow stand-in";
  auto [status_channel, status] = commands::test::fake_reply();
  auto [catalog_channel, catalog] = commands::test::fake_reply();
  commands::dispatch_command({"v2_get_system_status", platform::json::Json::object(), std::move(status_channel)});
  commands::dispatch_command({"v2_get_catalog", platform::json::Json::object(), std::move(catalog_channel)});
  std::ofstream(gate).flush();
  pump_until({status, catalog});
  ASSERT_TRUE(status->ok) << status->value.dump();
  ASSERT_TRUE(catalog->ok) << catalog->value.dump();
  EXPECT_EQ(status->value["starship_version"], "1.99.0");
  EXPECT_EQ(test::read_file(runs), "run\n") << "one scan for the warm-up and both calls";
  // The replies may arrive before the warm-up reports its end, so that is waited for separately.
  for (int i = 0; i < 6000 && !warmup.finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(warmup.finished());
  EXPECT_TRUE(system::system_scan_key_matches(system::current_scan_key()));
}

}  // namespace
}  // namespace zarnwick::app
