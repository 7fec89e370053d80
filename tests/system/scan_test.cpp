#include "system/scan.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <thread>

#include "logging/logging.hpp"
#include "support/temp_home.hpp"
#include "system/detection.hpp"
#include "system/distribution.hpp"
#include "system/fonts.hpp"
#include "system/version_store.hpp"

namespace zarnwick::system {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempHome;
using Clock = std::chrono::steady_clock;

// Full scans over the stand-ins only (fast, and every scan leaves "starship --version" in the
// stand-ins' log once: the versions kept across starts are off here).
class ScanCache : public ::testing::Test {
 protected:
  // The cache outlives a single test, so it is emptied first. TERM_PROGRAM is unset because the
  // terminal the tests are started from would otherwise be taken into the scan.
  void SetUp() override {
    testing::keep_versions(false);
    testing::reset_scan_cache();
    home_.set_env("PATH", test::fakes_bin().string());
    home_.set_env("TERM_PROGRAM", std::nullopt);
  }
  // Runs after a failed ASSERT as well, so a replaced clock or a filled cache does not reach the
  // next test.
  void TearDown() override {
    testing::keep_versions(true);
    testing::set_scan_clock(nullptr);
    testing::reset_scan_cache();
  }
  // The number of full scans so far, taken from the log instead of a counter in the cache. It
  // holds as long as every scan asks starship for its version exactly once.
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
  // Changing the returned copy must not reach the cached snapshot, so the next call still equals
  // the first.
  second.terminals.clear();
  EXPECT_EQ(scan_system(), first);
}

TEST_F(ScanCache, AnyOfTheFourVariablesForcesANewScan) {
  scan_system();
  int expected = 1;
  // Sets one variable and scans twice: the first call has to add one scan, the second none, which
  // shows that the new key was stored too. The count goes on over all calls, starting from the one
  // scan above.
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
  // Shared because the clock function stays installed until TearDown, when the locals of this test
  // are already gone. Atomic so that it may be read from another thread.
  auto offset = std::make_shared<std::atomic<std::int64_t>>(0);  // milliseconds
  testing::set_scan_clock([base, offset] { return base + std::chrono::milliseconds(offset->load()); });
  scan_system();
  // 29.9 s is cut to 29 whole seconds, below the limit of 30.
  offset->store(29'900);
  scan_system();
  EXPECT_EQ(scans(), 1);  // 29.9 s still counts as fresh
  // The clock now stands at 59.9 s: 30 s after the previous call and even longer after the only
  // scan, so the entry is too old.
  offset->store(29'900 + 30'000);
  scan_system();
  EXPECT_EQ(scans(), 2);  // 30 s after the stored scan
}

TEST_F(ScanCache, InvalidationForcesANewScan) {
  scan_system();
  invalidate_system_scan();
  // The environment has not changed, so the key fails to match only because the entry was dropped.
  EXPECT_FALSE(system_scan_key_matches(current_scan_key()));
  scan_system();
  EXPECT_EQ(scans(), 2);
}


// The shared snapshot is the cached one while the cache would serve it, and a new one whenever
// a copy would have been scanned afresh; one a step still holds is never changed under it.
TEST_F(ScanCache, SharedSnapshotIsNewWheneverACopyWouldBe) {
  const auto first = scan_system_shared();
  // A copy of the contents, taken before any later scan, to compare the held snapshot with at the
  // end.
  const SystemInfo kept = *first;
  // Compares the pointers, not the contents: the same object has to be handed out. As `first`
  // stays held, its address cannot be reused, so the inequality further down is reliable too.
  EXPECT_EQ(scan_system_shared(), first) << "served from the cache";
  EXPECT_EQ(scans(), 1);

  home_.set_env("TERM_PROGRAM", "kitty");
  const auto after_key = scan_system_shared();
  EXPECT_EQ(scans(), 2);
  EXPECT_NE(after_key, first);
  // This scan_system() is served from the cache, which is why the next count is 3 and not 4.
  EXPECT_EQ(after_key->active_terminal, scan_system().active_terminal);

  invalidate_system_scan();
  const auto after_invalidation = scan_system_shared();
  EXPECT_EQ(scans(), 3);
  EXPECT_NE(after_invalidation, after_key);
  EXPECT_EQ(*first, kept) << "a held snapshot is not changed by later scans";
}
TEST_F(ScanCache, ConcurrentCallersShareOneScan) {
  // Sized in advance, so each thread writes to its own element and nothing moves. The results are
  // read only after all threads are joined.
  std::vector<SystemInfo> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&r] { r = scan_system(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(scans(), 1);
  for (const auto& r : results) EXPECT_EQ(r, results[0]);
}

// Stand-ins for real programs in all three tables: each logs its start and prints its version
// after `delay` seconds (slow stand-ins may also wait for others to start, see below).
struct StandIn {
  std::string name, version;
  std::string delay = "0";
};

// Writes one executable script per program into `bin`. `wait_for` is a list of names separated by
// spaces; when it is given, `marks` must be an existing folder, where each script leaves a file as
// the sign that it has started.
void write_stand_ins(const fs::path& bin, const fs::path& log, const std::vector<StandIn>& programs,
                     const std::string& wait_for = "", const fs::path& marks = {}) {
  fs::create_directories(bin);
  for (const auto& p : programs) {
    std::ofstream out(bin / p.name);
    out << "#!/bin/sh\necho " << p.name << " >> '" << log.string() << "'\n";
    if (!wait_for.empty()) {
      // Waits (up to three seconds) until every stand-in named in wait_for has started; one
      // probed after the other, the first would give up and print the fallback version.
      out << ": > '" << (marks / p.name).string() << "'\ni=0\nwhile [ $i -lt 60 ]; do\n  all=1\n  for m in "
          << wait_for << "; do [ -e '" << marks.string() << "'/$m ] || all=0; done\n"
          << "  [ $all = 1 ] && break\n  /bin/sleep 0.05\n  i=$((i+1))\ndone\n"
          << "[ $all = 1 ] || { echo '" << p.name << " 0.0.1'; exit 0; }\n";
    }
    out << "/bin/sleep " << p.delay << "\necho '" << p.name << " version " << p.version << "'\n";
    // Closed before the script can be started, since Linux refuses to execute a file that is still
    // open for writing.
    out.close();
    fs::permissions(bin / p.name, fs::perms::owner_all);
  }
}

// Counts whole lines only: "fish" is not found in "starfish". The search goes on at the line break
// of the last match, so in "zsh\nzsh\n" the matches at 0 and 4 give 2. `line` must not be empty,
// as the search advances by its length.
int count_lines(const std::string& text, const std::string& line) {
  int n = 0;
  for (std::size_t pos = 0; (pos = text.find(line + "\n", pos)) != std::string::npos; pos += line.size())
    if (pos == 0 || text[pos - 1] == '\n') ++n;
  return n;
}

TEST_F(ScanCache, ProbesOfOneScanRunSideBySide) {
  fs::path bin = home_.root() / "meet-bin", marks = home_.root() / "marks", log = home_.root() / "runs.log";
  fs::create_directories(marks);
  const std::vector<StandIn> programs = {
      {"konsole", "23.08.1"}, {"foot", "1.13.1"}, {"zsh", "5.9"}, {"fish", "3.6.0"}, {"fzf", "0.44.1"}};
  // Each of the five waits for the other four, so the real versions appear only if all five run at
  // once, across the three tables.
  write_stand_ins(bin, log, programs, "konsole foot zsh fish fzf", marks);
  home_.set_env("PATH", bin.string() + ":" + test::fakes_bin().string());
  SystemInfo s = scan_system();
  EXPECT_EQ(s.terminals[1],
            (DetectedComponent{"konsole", "KDE Konsole", (bin / "konsole").string(), "23.08.1", true}));
  EXPECT_EQ(s.terminals[4], (DetectedComponent{"foot", "Foot", (bin / "foot").string(), "1.13.1", true}));
  EXPECT_EQ(s.shells[0], (DetectedComponent{"fish", "Fish", (bin / "fish").string(), "3.6.0", true}));
  EXPECT_EQ(s.shells[2], (DetectedComponent{"zsh", "Zsh", (bin / "zsh").string(), "5.9", true}));
  EXPECT_EQ(s.optional_programs[9], (DetectedComponent{"fzf", "fzf", (bin / "fzf").string(), "0.44.1", true}));
  std::string runs = test::read_file(log);
  for (const auto& p : programs) EXPECT_EQ(count_lines(runs, p.name), 1) << p.name << "\n" << runs;
}

TEST_F(ScanCache, SideBySideProbesGiveWhatProbingOneByOneGives) {
  fs::path bin = home_.root() / "bin", log = home_.root() / "runs.log";
  // The delays differ so that the probes finish in another order than they are listed: alacritty
  // answers before konsole. The results must follow the tables all the same.
  write_stand_ins(bin, log,
                  {{"konsole", "23.08.1", "0.4"}, {"alacritty", "0.13.1"}, {"foot", "1.13.1", "0.2"},
                   {"terminator", "2.1.3"}, {"bash", "5.2.15", "0.3"}, {"zsh", "5.9"}, {"eza", "0.18.2", "0.2"},
                   {"batcat", "0.22.1"}, {"fzf", "0.44.1", "0.3"}});
  home_.set_env("PATH", bin.string() + ":" + test::fakes_bin().string());
  home_.set_env("SHELL", (bin / "zsh").string());
  SystemInfo s = scan_system();

  // The same lists, one probe at a time.
  auto one_by_one = [](std::span<const ComponentRow> rows) {
    std::vector<DetectedComponent> out;
    for (const auto& row : rows) out.push_back(detect_component(row));
    return out;
  };
  auto terminals = one_by_one(terminal_table());
  EXPECT_EQ(s.terminals, terminals);
  EXPECT_EQ(s.active_terminal, detect_active_terminal(terminals));
  auto shells = one_by_one(shell_table());
  ASSERT_GE(s.shells.size(), shells.size());
  // The scan may list more shells than the table has, so only the front part is compared.
  EXPECT_EQ(std::vector(s.shells.begin(), s.shells.begin() + static_cast<long>(shells.size())), shells);
  EXPECT_EQ(s.active_shell, (DetectedComponent{"zsh", "Zsh", (bin / "zsh").string(), "5.9", true}));
  auto programs = one_by_one(optional_program_table());
  // Here bat is installed under the name batcat. The expected entry is set by hand, with the id
  // bat and the path of batcat.
  programs[7] = DetectedComponent{"bat", "bat", (bin / "batcat").string(), "0.22.1", true};
  EXPECT_EQ(s.optional_programs, programs);
  // Fixed versions, so that two lists equally empty of versions would not pass.
  EXPECT_EQ(s.terminals[1].version, "23.08.1");
  EXPECT_EQ(s.optional_programs[0].version, "1.17.1");  // the starship stand-in
  auto fonts = detect_installed_fonts();
  EXPECT_EQ(s.fonts, fonts.fonts);
  EXPECT_EQ(s.nerd_fonts, fonts.nerd_fonts);
}

TEST_F(ScanCache, InvalidationDuringAScanIsNotOverwritten) {
  // A program in the optional-program table that answers only once the gate is open keeps the
  // scan running until the invalidation has surely come.
  fs::path bin = home_.root() / "slow-bin";
  const fs::path started = home_.root() / "started", gate = home_.root() / "gate";
  fs::create_directories(bin);
  std::ofstream(bin / "fzf") << "#!/bin/sh\n: > '" << started.string() << "'\nwhile [ ! -e '" << gate.string()
                             << "' ]; do /bin/sleep 0.05; done\necho 0.44.1\n";
  fs::permissions(bin / "fzf", fs::perms::owner_all);
  home_.set_env("PATH", test::fakes_bin().string() + ":" + bin.string());

  std::thread scanner([] { scan_system(); });
  // Waits up to 60 s (6000 times 10 ms) for the script to report that it is running.
  for (int i = 0; i < 6000 && !fs::exists(started); ++i) std::this_thread::sleep_for(10ms);
  // Noted now but asserted only after the join: leaving the test with a running thread would end
  // the whole process through std::terminate.
  const bool inside = fs::exists(started);
  invalidate_system_scan();  // e.g. a package was installed meanwhile
  // Creating the file is enough to open the gate. It stays there, so the second scan is not held
  // up.
  std::ofstream(gate).flush();
  scanner.join();
  ASSERT_TRUE(inside) << "the scan did not reach its probes";
  ASSERT_EQ(scans(), 1);
  scan_system();
  EXPECT_EQ(scans(), 2) << "the scan that ran during the invalidation must not be served";
}

TEST_F(ScanCache, BareMachineStillGivesASnapshot) {
  fs::path empty = home_.root() / "empty-bin";
  fs::create_directories(empty);
  home_.set_env("PATH", empty.string());  // no terminal, no fc-list, no package manager
  SystemInfo s = scan_system();
  // Programs that are not found keep their row and are marked unavailable, so the list has its
  // full length even on a bare machine.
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
  // Flushes what is buffered before descriptor 2 is turned to the file, and again before it is
  // turned back, so that the file holds just the output of the two scans.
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
  // The distribution is that of the machine running the test, so the expected text is put together
  // at run time.
  if (auto d = read_os_release()) distro = "Some(\"" + d->pretty_name + "\")";
  std::string log = test::read_file(captured);
  std::string expected = " INFO  zarnwick_lib::system] System detected: distro=" + distro +
                         ", desktop=Some(Gnome), session=Wayland, compositor=Some(Mutter), "
                         "active_term=Some(\"wezterm\"), active_shell=Some(\"nushell\")\n";
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  // First and last occurrence are the same, so there is exactly one record for the two calls.
  EXPECT_EQ(log.find("System detected"), log.rfind("System detected"));
}

}  // namespace
}  // namespace zarnwick::system
