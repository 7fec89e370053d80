// The fetch wrapper as a terminal start runs it: `zarnwick --fetch-wrap`, the separate
// `zarnwick-fetch`, and the program under a name ending in "zarnwick-fetch", each against the
// fastfetch stand-in, whose log gives the exact arguments.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/child.hpp"
#include "support/temp_home.hpp"

namespace zarnwick {
namespace {

namespace fs = std::filesystem;

fs::path built(const char* name) { return fs::path(std::getenv("ZW_BINARY_DIR")) / "src" / name; }

struct Program {
  std::string name;
  std::vector<std::string> prefix;  // argv up to the wrapper's own arguments
};

std::vector<Program> programs(const test::TempHome& home) {
  const fs::path renamed = home.root() / "x-zarnwick-fetch";
  if (!fs::exists(renamed)) {
    std::error_code ec;
    fs::create_hard_link(built("zarnwick"), renamed, ec);
    if (ec) fs::copy_file(built("zarnwick"), renamed);
  }
  return {{"zarnwick --fetch-wrap", {built("zarnwick").string(), "--fetch-wrap"}},
          {"zarnwick-fetch", {built("zarnwick-fetch").string()}},
          {"x-zarnwick-fetch", {renamed.string()}}};
}

std::vector<std::string> argv_of(const Program& p, const std::vector<std::string>& args) {
  auto argv = p.prefix;
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// The stand-in's calls of this run, one line each.
std::vector<std::string> fastfetch_calls(const test::TempHome& home) {
  std::vector<std::string> calls;
  std::string log = home.read_fake_log();
  std::size_t start = 0;
  for (std::size_t nl; (nl = log.find('\n', start)) != std::string::npos; start = nl + 1)
    if (log.compare(start, 10, "fastfetch ") == 0 || log.compare(start, nl - start, "fastfetch") == 0)
      calls.push_back(log.substr(start, nl - start));
  return calls;
}

void clear_log(const test::TempHome& home) { std::filesystem::resize_file(home.fake_log(), 0); }

const char* kConfig = R"({
  // the terminal's configuration
  "logo": "small",
  "modules": ["shell", {"type": "custom", "format": "{#36}╭─ Box ─╮{#}"}, "os",
              {"type": "custom", "format": "{#36}╰───────╯{#}"},],
})";

class FetchProgram : public testing::Test {
 protected:
  void SetUp() override {
    home.set_env("ASAN_OPTIONS", "detect_leaks=0");
    home.set_env("COLUMNS", std::nullopt);
    home.set_env("SHELL", "/usr/bin/fish");
    config = home.write(".config/zarnwick/fastfetch.jsonc", kConfig).string();
    home.set_env("ZARNWICK_FASTFETCH_CONFIG", config);
    std::ofstream(home.fake_log()).close();
  }
  test::TempHome home;
  std::string config;
};

TEST_F(FetchProgram, ArgumentsModesAndConfiguration) {
  fs::create_directories(home.root() / "folder");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::optional<std::string> config;  // ZARNWICK_FASTFETCH_CONFIG; "=" means the fixture file
    std::string call;                   // the stand-in's log line, CONFIG standing for the file
  };
  const std::string folder = (home.root() / "folder").string();
  const std::vector<Case> cases = {
      {"no arguments: box mode", {}, "=", "fastfetch --config CONFIG --pipe false"},
      {"-l and a name", {"-l", "small"}, "=", "fastfetch --config CONFIG --pipe false -l small"},
      {"two logo pairs", {"--logo-type", "builtin", "--logo-width", "10"}, "=",
       "fastfetch --config CONFIG --pipe false --logo-type builtin --logo-width 10"},
      {"--logo- alone with a value", {"--logo-", "x"}, "=", "fastfetch --config CONFIG --pipe false --logo- x"},
      {"--fetch-wrap around a pair is dropped", {"--fetch-wrap", "--logo", "small", "--fetch-wrap"}, "=",
       "fastfetch --config CONFIG --pipe false --logo small"},
      {"a lone -l: pass-through", {"-l"}, "=", "fastfetch --config CONFIG -l"},
      {"an option with =: pass-through", {"--logo=small"}, "=", "fastfetch --config CONFIG --logo=small"},
      {"--pipe is no logo option", {"-l", "x", "--pipe", "false"}, "=", "fastfetch --config CONFIG -l x --pipe false"},
      {"-c keeps the configuration out", {"-c", "mine.jsonc"}, "=", "fastfetch -c mine.jsonc"},
      {"--config keeps it out too", {"--config", "none", "-s", "os"}, "=", "fastfetch --config none -s os"},
      {"a folder is no configuration", {}, folder, "fastfetch --pipe false"},
      {"an empty value is none", {}, "", "fastfetch --pipe false"},
      {"unset", {}, std::nullopt, "fastfetch --pipe false"},
  };
  for (const auto& program : programs(home)) {
    for (const auto& c : cases) {
      SCOPED_TRACE(program.name + ": " + c.name);
      home.set_env("ZARNWICK_FASTFETCH_CONFIG", c.config == "=" ? std::optional(config) : c.config);
      clear_log(home);
      auto result = test::run_child(argv_of(program, c.args), std::chrono::seconds(60));
      EXPECT_EQ(result.status, 0) << result.err;
      std::string call = c.call;
      if (auto at = call.find("CONFIG"); at != std::string::npos) call.replace(at, 6, config);
      EXPECT_EQ(fastfetch_calls(home), std::vector<std::string>{call});
    }
  }
}

TEST_F(FetchProgram, ColumnsDecideTheWidth) {
  // A box at column 50 that needs 44 columns.
  const std::string pad(50, ' ');
  home.write("replay.txt", pad + "╭─ T ─╮\n" + pad + std::string(40, 'w') + "\n" + pad + "╰─────╯\n");
  home.set_env("FAKE_FASTFETCH_REPLAY", (home.home() / "replay.txt").string());
  struct Case {
    std::optional<std::string> columns;
    std::size_t box_width;
  };
  const std::vector<Case> cases = {{" 120 ", 44}, {"+80", 30}, {"\t90\n", 40}, {"0", 44}, {"-80", 44},
                                   {"80x", 44},   {"+", 44},   {std::nullopt, 44}, {"99999999999999999999", 44}};
  for (const auto& program : programs(home)) {
    for (const auto& c : cases) {
      SCOPED_TRACE(program.name + ": COLUMNS=" + c.columns.value_or("(unset)"));
      home.set_env("COLUMNS", c.columns);
      clear_log(home);
      auto result = test::run_child(argv_of(program, {}), std::chrono::seconds(60));
      EXPECT_EQ(result.status, 0);
      const std::string expected_top = pad + "╭─ T ─" + [&] {
        std::string f;
        for (std::size_t i = 0; i < c.box_width - 7; ++i) f += "─";
        return f;
      }() + "╮\n";
      EXPECT_EQ(result.out.substr(0, expected_top.size()), expected_top);
      EXPECT_EQ(fastfetch_calls(home).size(), 1u);  // never narrow enough for a second run
    }
  }
}

TEST_F(FetchProgram, ShellLineNamesTheUsersShell) {
  struct Case {
    std::optional<std::string> shell;
    std::vector<std::string> lines;  // the Shell line for zarnwick, zarnwick-fetch, x-zarnwick-fetch
  };
  const std::vector<Case> cases = {
      {"/usr/bin/fish", {"Shell: fish", "Shell: fish", "Shell: x-fish"}},
      {"/bin/zarnwick-fetch", {"Shell: zarnwick", "Shell: zarnwick-fetch", "Shell: x-zarnwick-fetch"}},
      {std::nullopt, {"Shell: zarnwick", "Shell: zarnwick-fetch", "Shell: x-zarnwick-fetch"}},
  };
  for (const auto& c : cases) {
    home.set_env("SHELL", c.shell);
    auto progs = programs(home);
    for (std::size_t i = 0; i < progs.size(); ++i) {
      SCOPED_TRACE(progs[i].name + " SHELL=" + c.shell.value_or("(unset)"));
      auto result = test::run_child(argv_of(progs[i], {}), std::chrono::seconds(60));
      ASSERT_EQ(result.status, 0) << result.err;
      // The small logo is 4 columns wide, then 4 of padding.
      EXPECT_NE(result.out.find("\x1b[m    " + c.lines[i] + "\n"), std::string::npos) << result.out;
    }
  }
}

TEST_F(FetchProgram, ExitCodesMessagesAndStreams) {
  const fs::path empty_bin = home.root() / "empty-bin";
  fs::create_directories(empty_bin);
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    int status;
    std::string err;  // exact standard error; "*" skips the check
  };
  const std::vector<Case> cases = {
      {"exit 3, box", {}, {{"FAKE_FASTFETCH_EXIT", "3"}}, 3, ""},
      {"exit 3, pass-through", {"-s", "os"}, {{"FAKE_FASTFETCH_EXIT", "3"}}, 3, ""},
      {"killed, box", {}, {{"FAKE_FASTFETCH_SIGNAL", "KILL"}}, 0, ""},
      {"killed, pass-through", {"-s", "os"}, {{"FAKE_FASTFETCH_SIGNAL", "KILL"}}, 1, ""},
      {"stderr passed on, box", {}, {{"FAKE_FASTFETCH_STDERR", "warnung\n"}}, 0, "warnung\n"},
      {"missing, box", {}, {{"PATH", empty_bin.string()}}, 1,
       "zarnwick-fetch: fastfetch nicht gefunden oder nicht ausführbar: No such file or directory (os error 2)\n"},
      {"missing, pass-through", {"-s", "os"}, {{"PATH", empty_bin.string()}}, 1,
       "zarnwick-fetch: konnte fastfetch nicht starten: No such file or directory (os error 2)\n"},
  };
  for (const auto& program : programs(home)) {
    for (const auto& c : cases) {
      SCOPED_TRACE(program.name + ": " + c.name);
      std::vector<std::pair<std::string, std::optional<std::string>>> saved;
      for (const auto& [k, v] : c.env) {
        const char* old = std::getenv(k.c_str());
        saved.emplace_back(k, old ? std::optional<std::string>(old) : std::nullopt);
        home.set_env(k, v);
      }
      auto result = test::run_child(argv_of(program, c.args), std::chrono::seconds(60));
      for (const auto& [k, v] : saved) home.set_env(k, v);
      EXPECT_EQ(result.status, c.status) << result.err;
      EXPECT_EQ(result.err, c.err);
    }
  }
}

TEST_F(FetchProgram, StandardErrorFollowsTheRedrawnOutput) {
  home.set_env("FAKE_FASTFETCH_STDERR", "late warning\n");
  for (const auto& program : programs(home)) {
    SCOPED_TRACE(program.name);
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
    for (const auto& a : argv_of(program, {})) argv.push_back(a);
    auto result = test::run_child(argv, std::chrono::seconds(60));
    ASSERT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.ends_with("\x1b[mlate warning\n")) << result.out;
    EXPECT_NE(result.out.find("\x1b[36m│\x1b[0m OS: "), std::string::npos);  // boxed before the warning
  }
}

// In a real terminal: the width comes from the pty, and pass-through hands it to fastfetch.
TEST_F(FetchProgram, InATerminal) {
  if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  // A 46-column data logo puts the box at column 50.
  config = home.write(".config/zarnwick/narrow.jsonc",
                      R"({"logo": {"type": "data", "source": ")" + std::string(46, 'Z') + R"("},
                          "modules": [{"type": "custom", "format": "╭─ Box ─╮"}, "os",
                                      {"type": "custom", "format": "╰───────╯"}]})")
               .string();
  home.set_env("ZARNWICK_FASTFETCH_CONFIG", config);
  const std::string tty_log = (home.root() / "tty.log").string();
  home.set_env("FAKE_FASTFETCH_TTY_LOG", tty_log);
  std::string pane;
  int sessions = 0;

  // Runs argv in a detached tmux session of the given width; returns the exit code.
  auto in_tmux = [&](const std::vector<std::string>& argv, int width) {
    // A server of its own each time: a server still shutting down would swallow the next session.
    const std::string socket = (home.root() / ("tmux-" + std::to_string(++sessions))).string();
    const fs::path done = home.root() / "done";
    fs::remove(done);
    std::string command = "exec >/dev/tty 2>&1; ";
    for (const auto& a : argv) command += "'" + a + "' ";
    command += "; echo $? > '" + done.string() + "'; sleep 60";
    test::run_child({"tmux", "-S", socket, "-f", "/dev/null", "new-session", "-d", "-x", std::to_string(width), "-y",
                     "40", "sh", "-c", command},
                    std::chrono::seconds(30));
    for (int i = 0; i < 600 && !fs::exists(done); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pane = test::run_child({"tmux", "-S", socket, "capture-pane", "-p"}, std::chrono::seconds(30)).out;
    test::run_child({"tmux", "-S", socket, "kill-server"}, std::chrono::seconds(30));
    std::string code = fs::exists(done) ? test::read_file(done) : "timeout";
    return code.substr(0, code.find('\n'));
  };
  const std::string first = "fastfetch --config " + config + " --pipe false";
  for (const auto& program : programs(home)) {
    SCOPED_TRACE(program.name);
    clear_log(home);
    fs::remove(tty_log);
    EXPECT_EQ(in_tmux(argv_of(program, {}), 77), "0");
    EXPECT_EQ(fastfetch_calls(home),
              (std::vector<std::string>{first, first + " --logo-position top --logo-padding-top 0"}));
    EXPECT_TRUE(pane.starts_with(std::string(46, 'Z') + "\n╭─ Box ─")) << pane;

    clear_log(home);
    EXPECT_EQ(in_tmux(argv_of(program, {}), 78), "0");
    EXPECT_EQ(fastfetch_calls(home), std::vector<std::string>{first});
    // 28 columns from column 50: the right side stands in the terminal's last column.
    EXPECT_NE(pane.find(std::string(46, 'Z') + "    ╭─ Box ─" + [] {
      std::string f;
      for (int i = 0; i < 19; ++i) f += "─";
      return f;
    }() + "╮\n" + std::string(50, ' ') + "│ OS: Debian GNU/Linux 12… │\n"),
              std::string::npos)
        << pane;

    // A failing second run leaves the first one standing.
    clear_log(home);
    home.set_env("FAKE_FASTFETCH_TOP_EXIT", "2");
    home.set_env("FAKE_FASTFETCH_EXIT", "5");
    EXPECT_EQ(in_tmux(argv_of(program, {}), 77), "5");
    EXPECT_EQ(fastfetch_calls(home).size(), 2u);
    home.set_env("FAKE_FASTFETCH_TOP_EXIT", std::nullopt);
    home.set_env("FAKE_FASTFETCH_EXIT", std::nullopt);

    clear_log(home);
    EXPECT_EQ(in_tmux(argv_of(program, {"-s", "os"}), 77), "0");
    EXPECT_EQ(fastfetch_calls(home), std::vector<std::string>{"fastfetch --config " + config + " -s os"});
    // Box runs see /dev/null and pipes; pass-through has the terminal on all three streams.
    EXPECT_EQ(test::read_file(tty_log),
              "stdin=no stdout=no stderr=no\nstdin=no stdout=no stderr=no\nstdin=no stdout=no stderr=no\n"
              "stdin=no stdout=no stderr=no\nstdin=no stdout=no stderr=no\nstdin=yes stdout=yes stderr=yes\n");
  }
}

TEST(FetchProgramBinary, LinksOnlyTheCRuntimeAndHoldsTheStarterText) {
  auto result = test::run_child({"readelf", "-d", built("zarnwick-fetch").string()}, std::chrono::seconds(30));
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<std::string> needed;
  std::size_t at = 0;
  while ((at = result.out.find("Shared library: [", at)) != std::string::npos) {
    at += 17;
    needed.push_back(result.out.substr(at, result.out.find(']', at) - at));
  }
  std::sort(needed.begin(), needed.end());
  EXPECT_EQ(needed, (std::vector<std::string>{"ld-linux-x86-64.so.2", "libc.so.6", "libglib-2.0.so.0"}));
  const std::string bytes = test::read_file(built("zarnwick-fetch"));
  EXPECT_NE(bytes.find("zarnwick-fetch: konnte fastfetch nicht starten"), std::string::npos);
}

}  // namespace
}  // namespace zarnwick
