/*
 * Tests the logger in two ways: format_log_line is called directly and compared byte for byte,
 * while the installed logger is observed through the standard error of a forked child.
 * run_logging_child sets the filter in that child, runs the given body there and returns the
 * captured text with the times masked, so whole outputs can be compared. emit_sample supplies the
 * same six records for each filter case.
 */
#include "logging/logging.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_home.hpp"

namespace zarnwick::logging {
namespace {
using namespace std::chrono;

// The nanoseconds are there to be dropped: the expected lines say 03:04:05Z, cut down and not
// rounded up to 06.
const lib::Timestamp kTime = sys_days(year_month_day{year(2026), month(1), day(2)}) + hours(3) + minutes(4) +
                             seconds(5) + nanoseconds(987654321);

// Level names are padded to five characters, so INFO and WARN have two spaces before the target
// and ERROR has one. An empty target is printed as a dash. The message is redacted too, which is
// why HOME is set first.
TEST(LogLine, ExactBytes) {
  test::TempHome home;
  home.set_env("HOME", "/home/al");
  struct Case { Level level; std::string target, message, line; };
  const Case cases[] = {
      {Level::Info, "zarnwick_lib::v2::logo", "logo ready",
       "[2026-01-02T03:04:05Z INFO  zarnwick_lib::v2::logo] logo ready\n"},
      {Level::Warn, "zarnwick_lib", "w", "[2026-01-02T03:04:05Z WARN  zarnwick_lib] w\n"},
      {Level::Error, "zarnwick_lib::system::process", "e", "[2026-01-02T03:04:05Z ERROR zarnwick_lib::system::process] e\n"},
      {Level::Debug, "t", "d", "[2026-01-02T03:04:05Z DEBUG t] d\n"},
      {Level::Trace, "t", "", "[2026-01-02T03:04:05Z TRACE t] \n"},
      {Level::Info, "", "no module", "[2026-01-02T03:04:05Z INFO  -] no module\n"},
      {Level::Info, "t", "read /home/al/.config/kitty/kitty.conf", "[2026-01-02T03:04:05Z INFO  t] read ~/.config/kitty/kitty.conf\n"},
      {Level::Info, "t", "login token=abc123 ok", "[2026-01-02T03:04:05Z INFO  t] login token=[REDACTED] ok\n"},
      {Level::Info, "t", R"(body {"password": "pw"})", "[2026-01-02T03:04:05Z INFO  t] body {\"password\": \"[REDACTED]\"}\n"},
      {Level::Info, "t", "two\nlines", "[2026-01-02T03:04:05Z INFO  t] two\nlines\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_log_line(kTime, c.level, c.target, c.message), c.line);
}

// Runs init_logging and some records in a fresh process (the logger is installed once per
// process) and returns its standard error with every time replaced by "T".
std::string run_logging_child(const std::optional<std::string>& filter, void (*body)()) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], STDERR_FILENO);
    // Changed in the child only, so the parent's environment stays the same for the next case.
    if (filter) ::setenv("SPDLOG_LEVEL", filter->c_str(), 1);
    else ::unsetenv("SPDLOG_LEVEL");
    ::setenv("SPDLOG_STYLE", "always", 1);
    ::setenv("RUST_LOG_STYLE", "always", 1);
    // body is a plain function pointer, so the lambdas passed in cannot capture anything.
    body();
    ::_exit(0);
  }
  ::close(fds[1]);
  // Read to end of file before waiting for the child: the thread test writes over 480,000 bytes,
  // more than a pipe usually holds, and a child blocked on a full pipe would not exit. End of file
  // arrives only because the parent closed its own write end.
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return std::regex_replace(out, std::regex(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ )"), "[T ");
}

void emit_sample() {
  ZW_LOG_ERROR("zarnwick_lib::a", "e{}", 1);
  ZW_LOG_WARN("zarnwick_lib::a", "w");
  ZW_LOG_INFO("zarnwick_lib::a", "i {}", "x");
  ZW_LOG_DEBUG("zarnwick_lib::a", "d");
  ZW_LOG_TRACE("zarnwick_lib::a", "t");
  ZW_LOG_DEBUG("zarnwick_lib::b", "d b");
}

TEST(Logger, LevelFilterFromSpdlogLevel) {
  const std::string e = "[T ERROR zarnwick_lib::a] e1\n", w = "[T WARN  zarnwick_lib::a] w\n",
                    i = "[T INFO  zarnwick_lib::a] i x\n", d = "[T DEBUG zarnwick_lib::a] d\n",
                    t = "[T TRACE zarnwick_lib::a] t\n", db = "[T DEBUG zarnwick_lib::b] d b\n";
  // This record has the target zarnwick_lib::logging and debug level, so a filter that opens only
  // zarnwick_lib::a or ::b does not show it.
  const std::string init = "[T DEBUG zarnwick_lib::logging] Logging initialised (level=info)\n";
  struct Case { std::optional<std::string> filter; std::string out; };
  const Case cases[] = {
      {std::nullopt, e + w + i},
      {"info", e + w + i},
      {"warn", e + w},
      {"ERROR", e},
      {"off", ""},
      {"debug", init + e + w + i + d + db},
      {"trace", init + e + w + i + d + t + db},
      {"warn,zarnwick_lib::b=debug", e + w + db},
      {"zarnwick_lib::a=trace", e + w + i + d + t},
      {"bogus", e + w + i},
  };
  for (const auto& c : cases) {
    // The second init_logging must change nothing: under debug the start line is expected once.
    EXPECT_EQ(run_logging_child(c.filter, [] {
                init_logging();
                init_logging();  // ignored
                emit_sample();
              }),
              c.out)
        << c.filter.value_or("(unset)");
  }
}

TEST(Logger, DiscardsRecordsBeforeInstallationAndWritesNoColour) {
  EXPECT_EQ(run_logging_child("trace", [] { ZW_LOG_ERROR("zarnwick_lib", "lost"); }), "");
  const std::string out = run_logging_child(std::nullopt, [] {
    init_logging();
    ZW_LOG_WARN("zarnwick_lib", "plain");
    ZW_LOG_INFO("", "no module path");
  });
  EXPECT_EQ(out, "[T WARN  zarnwick_lib] plain\n[T INFO  -] no module path\n");
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

TEST(Logger, LinesOfManyThreadsNeverInterleave) {
  const std::string out = run_logging_child(std::nullopt, [] {
    init_logging();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([t] {
        const std::string body(300, static_cast<char>('a' + t));
        for (int k = 0; k < 200; ++k) ZW_LOG_INFO("zarnwick_lib::t", "{} {}", t, body);
      });
    }
    for (auto& th : threads) th.join();
  });
  std::size_t lines = 0, pos = 0;
  // One captured letter and 299 repeats of it make up the 300 letters of a body, so a line broken
  // into by another thread does not match.
  const std::regex line(R"(\[T INFO  zarnwick_lib::t\] ([0-7]) ([a-h])\2{299})");
  while (pos < out.size()) {
    const auto nl = out.find('\n', pos);
    ASSERT_NE(nl, std::string::npos);
    std::smatch m;
    const std::string one = out.substr(pos, nl - pos);
    ASSERT_TRUE(std::regex_match(one, m, line)) << one.substr(0, 80);
    EXPECT_EQ(m[1].str()[0] - '0', m[2].str()[0] - 'a');
    ++lines;
    pos = nl + 1;
  }
  // 8 threads with 200 records each.
  EXPECT_EQ(lines, 1600u);
}

}  // namespace
}  // namespace zarnwick::logging
