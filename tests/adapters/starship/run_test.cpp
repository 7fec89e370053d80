// Starting starship: the environment it sees, its limits, the warning rule, and the throw-away
// folder of a test run, which must be gone on every path.
#include "adapters/starship/run.hpp"

#include <gtest/gtest.h>

#include "helpers.hpp"
#include "system/process/process.hpp"

namespace zarnwick::adapters::starship {
namespace {
using namespace testing;
namespace fs = std::filesystem;

// Keeps empty pieces: "a\n" gives "a" and "", and an empty text gives one empty line. The `<=` in
// the loop lets the piece after a final newline through.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const auto end = text.find('\n', pos);
    out.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return out;
}

// `tmp` and `env_log` are built from `home`, so `home` must stay declared before them; members are
// initialised in order of declaration.
struct StarshipRun : ::testing::Test {
  zarnwick::test::TempHome home;
  fs::path tmp = home.root() / "tmp";
  fs::path env_log = home.root() / "starship-env.log";
  StarshipProgram program;

  void SetUp() override {
    lib::ui_language_english.store(true);
    // The folder must exist before a test looks at it, since `fs::is_empty` throws for a missing
    // path.
    fs::create_directories(tmp);
    // Sends the throw-away folders into a directory of this test alone, so that anything left
    // behind is found by `tmp_is_empty`.
    home.set_env("TMPDIR", tmp.string());
    home.set_env("FAKE_STARSHIP_ENV_LOG", env_log.string());
    // This value and the two after it are planted in the parent environment so that the first test
    // can tell whether they reach starship.
    home.set_env("GIT_DIR", "/somewhere/.git");
    home.set_env("STARSHIP_SESSION_KEY", "inherited");
    home.set_env("LC_ALL", "de_DE.UTF-8");
    auto exe = system::process::find_executable("starship");
    // A fatal failure in SetUp keeps the test body from running, so tests can rely on `program`
    // being set.
    ASSERT_TRUE(exe);
    program.executable = fs::path(*exe);
  }
  bool tmp_is_empty() const { return fs::is_empty(tmp); }
  std::vector<std::string> env_lines() const {
    // No log file means no recorded run, which is returned as an empty list instead of a read
    // error.
    return fs::exists(env_log) ? lines_of(zarnwick::test::read_file(env_log)) : std::vector<std::string>{};
  }
};

TEST_F(StarshipRun, TestRunSeesItsOwnConfigAndCacheAndACleanEnvironment) {
  auto warnings = test_run_starship(program, "foo = 1\n[directory]\nstyle = \"bold\"\n");
  ASSERT_TRUE(warnings) << warnings.error().text();
  EXPECT_EQ(*warnings, (std::vector<std::string>{
                           "[WARN] - (starship::config): Error in 'StarshipRoot' at 'foo': Unknown key"}));
  std::string config, cache;
  bool present = false;
  for (const auto& line : env_lines()) {
    EXPECT_FALSE(line.starts_with("GIT_")) << line;
    EXPECT_NE(line, "STARSHIP_SESSION_KEY=inherited");
    // The offsets are the prefix lengths: "STARSHIP_CONFIG=" has 16 characters and
    // "STARSHIP_CACHE=" has 15.
    if (line.starts_with("STARSHIP_CONFIG=")) config = line.substr(16);
    if (line.starts_with("STARSHIP_CACHE=")) cache = line.substr(15);
    // Whether the config file exists has to be recorded during the run; by the time the call
    // returns, its folder is gone.
    if (line == "config-file=present") present = true;
  }
  const auto env = env_lines();
  EXPECT_NE(std::find(env.begin(), env.end(), "LC_ALL=C"), env.end());
  EXPECT_NE(std::find(env.begin(), env.end(), "LANG=C"), env.end());
  EXPECT_TRUE(present);
  ASSERT_FALSE(config.empty());
  EXPECT_EQ(fs::path(config).filename(), "starship.toml");
  EXPECT_EQ(fs::path(cache), fs::path(config).parent_path() / "cache");
  // The config lies exactly one level below `tmp`: each run has its own folder, holding
  // starship.toml and the cache path side by side.
  EXPECT_EQ(fs::path(config).parent_path().parent_path(), tmp);
  EXPECT_TRUE(tmp_is_empty());

  auto broken = test_run_starship(program, "[directory\n");
  // A config that starship cannot parse is still a successful test run; the problem comes back as
  // a warning line, not as an error.
  ASSERT_TRUE(broken);
  ASSERT_EQ(broken->size(), 1u);
  EXPECT_NE((*broken)[0].find("Unable to parse the config file"), std::string::npos);
  auto clean = test_run_starship(program, "[directory]\nstyle = \"bold\"\n");
  ASSERT_TRUE(clean);
  EXPECT_TRUE(clean->empty());
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(StarshipRun, SizeLimitOfTheTestedText) {
  // Two characters in front, cap minus 3 fillers and one newline add up to the cap exactly. The
  // text is a TOML comment, so it raises no warning of its own.
  std::string exact = "# " + std::string(kTestRunTextCap - 3, 'x') + "\n";
  ASSERT_EQ(exact.size(), kTestRunTextCap);
  auto ok = test_run_starship(program, exact);
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_TRUE(ok->empty());
  // Taken after the accepted run, so the later comparison shows whether the refused text, one byte
  // longer, added a call.
  const auto calls_before = home.read_fake_log();
  auto refused = test_run_starship(program, exact + "x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), lib::AppErrorKind::InvalidInput);
  EXPECT_EQ(refused.error().text(), "starship.toml is larger than 512 KiB");
  EXPECT_EQ(home.read_fake_log(), calls_before);  // starship was not started
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(StarshipRun, FailuresOfTheProgramLeaveNothingBehind) {
  struct Case {
    const char* mode;
    lib::AppErrorKind kind;
    const char* text;
  };
  // A non-zero exit is not a failure of the test run: only the warning rule counts.
  home.set_env("FAKE_STARSHIP_MODE", "fail");
  auto failed = test_run_starship(program, "foo = 1\n");
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->empty());
  EXPECT_TRUE(tmp_is_empty());

  for (const Case& c :
       {Case{"flood", lib::AppErrorKind::ParseError, "starship produced unexpectedly large output"},
        Case{"hang", lib::AppErrorKind::Internal, "starship did not finish within 10s and was stopped"}}) {
    home.set_env("FAKE_STARSHIP_MODE", c.mode);
    // Only the hanging case is timed. Its lower bound of 9900 ms leaves 100 ms of slack below the
    // 10 s limit, and it makes this test take about ten seconds.
    const auto start = std::chrono::steady_clock::now();
    auto r = test_run_starship(program, "[directory]\n");
    ASSERT_FALSE(r) << c.mode;
    EXPECT_EQ(r.error().kind(), c.kind) << c.mode;
    EXPECT_EQ(r.error().text(), c.text) << c.mode;
    EXPECT_TRUE(tmp_is_empty()) << c.mode;
    if (std::string_view(c.mode) == "hang")
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(9900));
  }
  // The language setting outlives the test, which is why SetUp puts it back to English before each
  // test of this fixture.
  lib::ui_language_english.store(false);
  home.set_env("FAKE_STARSHIP_MODE", "flood");
  auto german = test_run_starship(program, "");
  ASSERT_FALSE(german);
  EXPECT_EQ(german.error().text(), "Starship hat eine unerwartet große Ausgabe erzeugt");
}

TEST_F(StarshipRun, MissingOrUnstartableProgram) {
  // A default program has no executable path. That is reported as a missing capability, before any
  // temporary folder is left in `tmp`.
  auto missing = run_starship(StarshipProgram{}, {"print-config"}, std::nullopt, tmp);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), lib::AppErrorKind::CapabilityUnsupported);
  EXPECT_EQ(missing.error().text(), "starship (not installed)");
  auto not_found = test_run_starship(StarshipProgram{}, "");
  ASSERT_FALSE(not_found);
  EXPECT_EQ(not_found.error().text(), "starship (not installed)");
  EXPECT_TRUE(tmp_is_empty());

  // Here a path is given but nothing exists there, which counts as an internal error and not as
  // "not installed". The system's reason follows the prefix and is not compared.
  auto cannot = run_starship(StarshipProgram{home.root() / "no-such-starship"}, {}, std::nullopt, tmp);
  ASSERT_FALSE(cannot);
  EXPECT_EQ(cannot.error().kind(), lib::AppErrorKind::Internal);
  EXPECT_TRUE(cannot.error().text().starts_with("could not start starship: ")) << cannot.error().text();
}

TEST(StarshipWarningLines, OnlyOutputWithAWarningCounts) {
  struct Case {
    const char* stderr_text;
    std::vector<std::string> lines;
  };
  // The output counts as a whole: one upper-case WARN or ERROR keeps every non-empty line, so
  // "note: loading" is returned too. Escape sequences are removed before the search, or the WARN
  // split by a colour would be missed. Trailing blanks and carriage returns are trimmed, and a
  // terminal link keeps just its visible text.
  const Case cases[] = {
      {"", {}},
      {"note: loading\n\n[WARN] bad key   \r\nmore\n", {"note: loading", "[WARN] bad key", "more"}},
      {"a warning in lower case\nwarn: too\n", {}},
      {"\x1b[33mWA\x1b[0mRN split by a colour\n", {"WARN split by a colour"}},
      {"\x1b[1;33m[WARN]\x1b[0m coloured\n\x1b]8;;http://x\x07link\x1b]8;;\x1b\\\n",
       {"[WARN] coloured", "link"}},
      {"[ERROR] - broken", {"[ERROR] - broken"}},
  };
  for (const Case& c : cases) EXPECT_EQ(starship_warning_lines(c.stderr_text), c.lines) << c.stderr_text;
}

}  // namespace
}  // namespace zarnwick::adapters::starship
