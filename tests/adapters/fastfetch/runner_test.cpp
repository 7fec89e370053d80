// The fastfetch runner and the config.jsonc reader, against the stand-in in a temporary HOME.
#include "adapters/fastfetch/runner.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "adapters/fastfetch/language.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {
namespace fs = std::filesystem;

class FastfetchRunnerTest : public ::testing::Test {
 protected:
  test::TempHome home;
  fs::path env_log = home.root() / "env.log";
  FastfetchRunnerTest() { home.set_env("FAKE_FASTFETCH_ENV_LOG", env_log.string()); }
};

TEST_F(FastfetchRunnerTest, WithoutFastfetchNothingStarts) {
  // PATH names a folder that this test does not create, so the lookup ends without an executable.
  // The context is still built, and the failure shows up when a run is asked for.
  home.set_env("PATH", (home.root() / "empty").string());
  const FastfetchContext ctx = fastfetch_context();
  EXPECT_FALSE(ctx.executable);
  // Both languages expect the same wording, because this message is not translated.
  for (bool english : {true, false}) {
    Language lang(english);
    auto run = run_fastfetch(ctx.runner(), {"--version"});
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().kind(), lib::AppErrorKind::CapabilityUnsupported);
    EXPECT_EQ(run.error().text(), "fastfetch (not installed)");
    auto text = run_fastfetch_text(ctx.runner(), "--list-logos");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().text(), "fastfetch (not installed)");
  }
  // An empty call log together with a missing environment log shows that neither entry point
  // launched a child before refusing.
  EXPECT_EQ(home.read_fake_log(), "");
  EXPECT_FALSE(fs::exists(env_log));
}

TEST_F(FastfetchRunnerTest, ChildSeesTermAndCLocaleButNoGitVariables) {
  // These values differ on purpose from the ones expected in the child, so the log can match only
  // if the runner replaces TERM and LANG instead of passing them on. The comparison below covers
  // the whole line, which leaves no room for additional text.
  home.set_env("TERM", "dumb");
  home.set_env("LANG", "de_DE.UTF-8");
  home.set_env("GIT_DIR", "/somewhere");
  const FastfetchContext ctx = fastfetch_context();
  ASSERT_TRUE(ctx.executable);
  EXPECT_EQ(ctx.timeout, std::chrono::seconds(10));
  EXPECT_EQ(*ctx.config_path, home.config() / "fastfetch" / "config.jsonc");
  // A shell would replace $HOME with the folder's path, so finding it unexpanded in the log shows
  // the argument went straight to the program.
  auto run = run_fastfetch(ctx.runner(), {"--version", "a b", "$HOME"});
  ASSERT_TRUE(run) << run.error().text();
  EXPECT_TRUE(run->success);
  EXPECT_EQ(run->stdout_text, "fastfetch 2.8.10 (x86_64)\n");
  EXPECT_EQ(test::read_file(env_log), "TERM=xterm-256color LC_ALL=C LANG=C\n");
  EXPECT_EQ(home.read_fake_log(), "fastfetch --version a b $HOME\n") << "arguments exactly as given, no shell";
}

TEST_F(FastfetchRunnerTest, ExitStatusIsTheCallersToJudge) {
  home.set_env("FAKE_FASTFETCH_EXIT", "3");
  home.set_env("FAKE_FASTFETCH_STDERR", "bad");
  auto run = run_fastfetch(fastfetch_context().runner(), {"-s", "none"});
  // A child that started and ended with status 3 still yields a value. Errors are kept for runs
  // that could not start, did not finish or gave too much output, so callers must look at success
  // themselves.
  ASSERT_TRUE(run);
  EXPECT_FALSE(run->success);
  EXPECT_EQ(run->stderr_text, "bad");
}

TEST_F(FastfetchRunnerTest, HangIsStoppedAtTheTimeOut) {
  home.set_env("FAKE_FASTFETCH_MODE", "hang");
  // The steady clock is not moved by changes to the system time, so the lower bound below holds.
  // The default limit applies here, which makes this test last at least ten seconds.
  const auto start = std::chrono::steady_clock::now();
  Language lang(false);
  auto run = run_fastfetch(fastfetch_context().runner(), {"--version"});
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().kind(), lib::AppErrorKind::Internal);
  EXPECT_EQ(run.error().text(), "Fastfetch ist nicht innerhalb von 10s fertig geworden und wurde gestoppt");
  EXPECT_GE(took, std::chrono::seconds(10));
}

TEST_F(FastfetchRunnerTest, ShortTimeOutAndStartFailureTexts) {
  home.set_env("FAKE_FASTFETCH_MODE", "hang");
  // This is a local copy, so shortening the limit and swapping the executable affect this test
  // alone. The message takes its number from the limit: 1 second gives "1s", where the default
  // gives "10s".
  FastfetchRunner runner = fastfetch_context().runner();
  runner.timeout = std::chrono::seconds(1);
  {
    Language lang(true);
    EXPECT_EQ(run_fastfetch(runner, {}).error().text(), "fastfetch did not finish within 1s and was stopped");
  }
  const fs::path not_runnable = home.write("bin/fastfetch", "not a program");
  // With full owner permissions the file is not turned away for lacking the execute bit. It fails
  // on its content, which has neither a program header nor an interpreter line, so the start
  // itself fails and no exit status results.
  fs::permissions(not_runnable, fs::perms::owner_all);
  runner.executable = not_runnable;
  for (auto [english, prefix] : {std::pair{true, "could not start fastfetch: "},
                                 std::pair{false, "Fastfetch konnte nicht gestartet werden: "}}) {
    Language lang(english);
    auto run = run_fastfetch(runner, {});
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().kind(), lib::AppErrorKind::Internal);
    // Just the translated prefix is fixed; the detail that follows it is left open.
    EXPECT_TRUE(run.error().text().starts_with(prefix)) << run.error().text();
  }
}

TEST_F(FastfetchRunnerTest, FloodIsAParseError) {
  home.set_env("FAKE_FASTFETCH_MODE", "flood");
  for (auto [english, text] : {std::pair{true, "fastfetch produced unexpectedly large output"},
                               std::pair{false, "Fastfetch hat eine unerwartet große Ausgabe erzeugt"}}) {
    Language lang(english);
    auto run = run_fastfetch_text(fastfetch_context().runner(), "--list-logos");
    ASSERT_FALSE(run);
    // Too much output counts as ParseError, unlike a time-out or a failed start, which are
    // Internal.
    EXPECT_EQ(run.error().kind(), lib::AppErrorKind::ParseError);
    EXPECT_EQ(run.error().text(), text);
  }
}

TEST_F(FastfetchRunnerTest, FailedTextRunReportsTheFirst200CleanedCharacters) {
  home.set_env("FAKE_FASTFETCH_MODE", "colorerr");
  Language lang(false);
  auto run = run_fastfetch_text(fastfetch_context().runner(), "--list-logos");
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().kind(), lib::AppErrorKind::Internal);
  std::string expected;
  // Each piece is "ERR", six digits and a space, ten characters in all, so twenty pieces from
  // "ERR000000 " to "ERR000019 " make exactly 200. The text ends in a space, so the message must
  // not be trimmed after the cut. The wording stays English although German is selected.
  for (int i = 0; i < 20; ++i) expected += fmt::format("ERR{:06} ", i);
  EXPECT_EQ(expected.size(), 200u);
  EXPECT_EQ(run.error().text(), "fastfetch --list-logos failed: " + expected);
}

TEST_F(FastfetchRunnerTest, SuccessfulTextRunKeepsOutputAsItIs) {
  auto run = run_fastfetch_text(fastfetch_context().runner(), "--list-logos");
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->starts_with("Builtin logos:\n1)  \"Arch\" \"arch_small\" \n")) << *run;
}

TEST_F(FastfetchRunnerTest, ConfigReader) {
  const fs::path dir = home.config() / "fastfetch";
  EXPECT_EQ(read_fetch_config_optional(dir / "config.jsonc").value(), std::nullopt) << "missing is no error";
  // 512 * 1024 = 524288 bytes is the largest size accepted. The loop below adds one byte to the
  // same text to get the refusal.
  const std::string exact(524288, ' ');
  EXPECT_EQ(read_fetch_config_optional(home.write(".config/fastfetch/config.jsonc", exact)).value(), exact);
  const fs::path target = home.write("dotfiles/fastfetch.jsonc", "{}");
  // A link to a regular file is followed and its target's content returned, so a configuration
  // kept in another folder works.
  fs::create_symlink(target, dir / "linked.jsonc");
  EXPECT_EQ(read_fetch_config_optional(dir / "linked.jsonc").value(), "{}");
  // A link without a target must be an error and not count as missing, otherwise a broken setup
  // would look like having no configuration.
  fs::create_symlink(home.root() / "nowhere", dir / "dangling.jsonc");
  fs::create_directories(dir / "folder.jsonc");
  for (auto [english, large, dangling] :
       {std::tuple{true, "config.jsonc is larger than 512 KiB", "{} is a symbolic link whose target does not exist"},
        std::tuple{false, "config.jsonc ist größer als 512 KiB", "{} ist eine Verknüpfung, deren Ziel nicht existiert"}}) {
    Language lang(english);
    // The size message says config.jsonc whatever the file is called, here per-terminal.jsonc,
    // while the link and folder messages carry the actual path.
    auto too_large = read_fetch_config_optional(home.write("big/per-terminal.jsonc", exact + "x"));
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().kind(), lib::AppErrorKind::InvalidInput);
    EXPECT_EQ(too_large.error().text(), large);
    auto link = read_fetch_config_optional(dir / "dangling.jsonc");
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error().kind(), lib::AppErrorKind::InvalidInput);
    // The pattern is picked at run time, so it needs fmt::runtime; fmt otherwise checks format
    // strings during compilation.
    EXPECT_EQ(link.error().text(), fmt::format(fmt::runtime(dangling), (dir / "dangling.jsonc").string()));
    auto folder = read_fetch_config_optional(dir / "folder.jsonc");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind(), lib::AppErrorKind::InvalidInput);
    EXPECT_EQ(folder.error().text(), (dir / "folder.jsonc").string() + " is not a regular file");
  }
}

TEST_F(FastfetchRunnerTest, UnknownConfigFolderReadsNothingRelative) {
  // A configuration beside the working folder must never be taken for the user's.
  const fs::path work = home.root() / "work";
  fs::create_directories(work / ".config/fastfetch");
  std::ofstream(work / ".config/fastfetch/config.jsonc") << "{\"stray\": true}";
  // The working folder belongs to the whole process, so it is remembered here and put back for the
  // tests that follow.
  const fs::path saved = fs::current_path();
  fs::current_path(work);
  for (auto [english, text] : {std::pair{true, "Could not determine user config directory"},
                               std::pair{false, "Der Konfigurationsordner des Benutzers konnte nicht ermittelt werden"}}) {
    Language lang(english);
    // The context stores the error in place of a path, and read_fetch_config hands back the same
    // kind and text. It must not fall back to a relative path, which would find the stray file.
    const FastfetchContext ctx = fastfetch_context_in(std::unexpected(lib::AppError::internal(text)));
    EXPECT_TRUE(ctx.executable) << "runs need only the executable";
    auto read = read_fetch_config(ctx);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), lib::AppErrorKind::Internal);
    EXPECT_EQ(read.error().text(), text);
  }
  fs::current_path(saved);
}

// The test plays two roles. Started normally, as root, it launches its own binary again with
// ZW_FETCH_CHILD_DIR set; the child finds that variable and does the real checks under the other
// user id.
TEST(FastfetchContextWithoutHome, NothingIsReadRelativeToTheWorkingFolder) {
  // Run as a user without a password entry and without HOME, so no configuration folder exists.
  if (const char* work = std::getenv("ZW_FETCH_CHILD_DIR")) {
    // From this folder a relative .config/fastfetch/config.jsonc would find the stray file, so a
    // wrong fallback would read successfully and fail the test.
    ASSERT_EQ(::chdir(work), 0);
    Language lang(true);
    const FastfetchContext ctx = fastfetch_context();
    ASSERT_FALSE(ctx.config_path);
    auto read = read_fetch_config(ctx);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), lib::AppErrorKind::Internal);
    EXPECT_EQ(read.error().text(), "Could not determine user config directory");
    // Going on would reach the root check and skip the test, and the parent would then miss the
    // passed test it looks for.
    return;
  }
  if (::getuid() != 0) GTEST_SKIP() << "needs root to run the check as a user without a password entry";
  test::TempHome home;
  // The child runs under another user id and needs read and search permission to enter the folder.
  fs::permissions(home.root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  const fs::path work = home.root() / "work";
  fs::create_directories(work / ".config/fastfetch");
  std::ofstream(work / ".config/fastfetch/config.jsonc") << "{\"stray\": true}";
  // Both variables that could lead to a configuration folder are removed. The link /proc/self/exe
  // is resolved here in the parent, because inside env or setpriv it would name that program
  // instead of the test binary.
  auto run = system::process::run_captured(
      "/usr/bin/env",
      {"-u", "HOME", "-u", "XDG_CONFIG_HOME", "ZW_FETCH_CHILD_DIR=" + work.string(), "/usr/bin/setpriv",
       "--reuid=54321", "--regid=54321", "--clear-groups", fs::read_symlink("/proc/self/exe").string(),
       "--gtest_filter=FastfetchContextWithoutHome.*"},
      {}, 1 << 20, std::chrono::seconds(60));
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->success) << run->stdout_text << run->stderr_text;
  // A successful exit is not enough: a filter that matches nothing, or a skipped test, also ends
  // with success. The count proves that the child's checks ran.
  EXPECT_NE(run->stdout_text.find("[  PASSED  ] 1 test"), std::string::npos) << run->stdout_text;
}

TEST(FindLogoIgnoringCase, Table) {
  const std::vector<std::string> logos{"Arch", "arch_small", "openSUSE", "Linux Mint"};
  // Surrounding blanks and letter case are ignored, and the result is the list's own spelling: "
  // ARCH  " gives "Arch". The whole name must match, so "Arc" finds nothing, and "arch-small" is
  // not "arch_small". Blank names find nothing either.
  struct Case {
    std::string_view name;
    std::optional<std::string> found;
  } cases[] = {
      {"  ARCH  ", "Arch"}, {"arch", "Arch"}, {"OPENsuse", "openSUSE"}, {"linux mint", "Linux Mint"},
      {"Arc", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt}, {"arch-small", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_logo_ignoring_case(logos, c.name), c.found) << c.name;
  EXPECT_EQ(find_logo_ignoring_case({}, "Arch"), std::nullopt);
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
