// The fetch wrapper as a terminal start runs it: `zarnwick --fetch-wrap`, the separate
// `zarnwick-fetch`, and the program under a name ending in "zarnwick-fetch", each against the
// fastfetch stand-in, whose log gives the exact arguments.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/child.hpp"
#include "lib/unicode.hpp"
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

struct TmuxRun {
  std::string pane, code;  // the captured pane; the exit code, or "timeout"
};

// Runs argv in a detached tmux session of the given width and 40 lines. With `dotted`, the pane
// is filled with dots first, so what a program leaves unwritten stays visible.
TmuxRun run_in_tmux(const test::TempHome& home, int session, const std::vector<std::string>& argv, int width,
                    bool dotted) {
  // A server of its own each time: a server still shutting down would swallow the next session.
  const std::string socket = (home.root() / ("tmux-" + std::to_string(session))).string();
  const fs::path done = home.root() / "done", dots = home.root() / "dots";
  fs::remove(done);
  std::string command = "exec >/dev/tty 2>&1; ";
  if (dotted) {
    std::ofstream(dots) << std::string(static_cast<std::size_t>(width) * 40, '.');
    command += "cat '" + dots.string() + "'; printf '\\033[H'; ";
  }
  for (const auto& a : argv) command += "'" + a + "' ";
  command += "; echo $? > '" + done.string() + "'; sleep 60";
  test::run_child({"tmux", "-S", socket, "-f", "/dev/null", "new-session", "-d", "-x", std::to_string(width), "-y",
                   "40", "sh", "-c", command},
                  std::chrono::seconds(30));
  for (int i = 0; i < 600 && !fs::exists(done); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  TmuxRun run;
  run.pane = test::run_child({"tmux", "-S", socket, "capture-pane", "-p"}, std::chrono::seconds(30)).out;
  test::run_child({"tmux", "-S", socket, "kill-server"}, std::chrono::seconds(30));
  run.code = fs::exists(done) ? test::read_file(done) : "timeout";
  run.code = run.code.substr(0, run.code.find('\n'));
  return run;
}

std::string without_escapes(const std::string& text) {
  static const std::regex kEscape("\x1b\\[[0-9;?]*[@-~]");
  return std::regex_replace(text, kEscape, "");
}

std::string rep(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// How fastfetch prints the mark ("{#39;49}") that starts each row the generator writes.
const std::string kMark = "\x1b[39;49m";
// A group's top and bottom line as the configuration generator writes them: 54 columns.
std::string frame_top(std::string_view title) {
  const std::string part = "─ " + std::string(title) + " ";
  return "╭" + part + rep("─", 52 - lib::display_width(part)) + "╮";
}
const std::string kFrameBottom = "╰" + rep("─", 52) + "╯";

const std::string kConfig = R"({
  // the terminal's configuration
  "logo": "small",
  "modules": ["shell", {"type": "custom", "format": "{#39;49}{#36})" + frame_top("Box") + R"({#}"}, "os",
              {"type": "custom", "format": "{#39;49}{#36})" + kFrameBottom + R"({#}"},],
})";

class FetchProgram : public testing::Test {
 protected:
  void SetUp() override {
    home.set_env("ASAN_OPTIONS", "detect_leaks=0");
    home.set_env("COLUMNS", std::nullopt);
    home.set_env("SHELL", "/usr/bin/fish");
    // The wrapper measures as the terminal it runs in draws; these runs are in none it knows.
    for (const char* name : {"TMUX", "KITTY_WINDOW_ID", "KONSOLE_VERSION", "TERM_PROGRAM", "WEZTERM_PANE",
                             "WEZTERM_EXECUTABLE", "GHOSTTY_RESOURCES_DIR"})
      home.set_env(name, std::nullopt);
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
  home.write("replay.txt", pad + kMark + frame_top("T") + "\n" + pad + std::string(40, 'w') + "\n" + pad + kMark +
                              kFrameBottom + "\n");
  home.set_env("FAKE_FASTFETCH_REPLAY", (home.home() / "replay.txt").string());
  struct Case {
    std::optional<std::string> columns;
    std::size_t box_width;
  };
  const std::vector<Case> cases = {{" 120 ", 54}, {"+80", 30}, {"\t90\n", 40}, {"0", 54}, {"-80", 54},
                                   {"80x", 54},   {"+", 54},   {std::nullopt, 54}, {"99999999999999999999", 54}};
  for (const auto& program : programs(home)) {
    for (const auto& c : cases) {
      SCOPED_TRACE(program.name + ": COLUMNS=" + c.columns.value_or("(unset)"));
      home.set_env("COLUMNS", c.columns);
      clear_log(home);
      auto result = test::run_child(argv_of(program, {}), std::chrono::seconds(60));
      EXPECT_EQ(result.status, 0);
      const std::string expected_top = pad + "╭─ T " + rep("─", c.box_width - 6) + "╮\n";
      EXPECT_EQ(result.out.substr(0, expected_top.size()), expected_top);
      EXPECT_EQ(fastfetch_calls(home).size(), 1u);  // never narrow enough for a second run
    }
  }
}

// fastfetch names its parent process as the shell. Through the wrapper the shell module's line
// reads as plain fastfetch's from the same shell (name and version), whatever its key text and
// whatever SHELL says; the wrapper's own name never shows.
TEST_F(FetchProgram, ShellLineReadsAsPlainFastfetchFromTheSameShell) {
  config = home.write(".config/zarnwick/shell.jsonc", R"({"logo": "none", "modules": ["shell",
      {"type": "shell", "key": "└ ->"}, {"type": "shell", "key": "shell │"}, "os"]})")
               .string();
  home.set_env("ZARNWICK_FASTFETCH_CONFIG", config);
  home.set_env("SHELL", "/usr/bin/zsh");  // the login shell; the one running is what counts
  for (const std::string shell : {"/bin/bash", "/usr/bin/fish", "/usr/bin/zsh"}) {
    // "; true" keeps the shell from replacing itself with the last command.
    const auto plain = test::run_child({shell, "-c", "fastfetch --config '" + config + "' --pipe false; true"},
                                       std::chrono::seconds(60));
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string expected = without_escapes(plain.out);
    const std::string name = fs::path(shell).filename().string();
    ASSERT_NE(expected.find("└ ->: " + name + " "), std::string::npos) << expected;  // with its version
    for (const auto& program : programs(home)) {
      SCOPED_TRACE(program.name + " from " + shell);
      std::string command;
      for (const auto& a : argv_of(program, {})) command += "'" + a + "' ";
      const auto result = test::run_child({shell, "-c", command + "; true"}, std::chrono::seconds(60));
      ASSERT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(without_escapes(result.out), expected);
      EXPECT_EQ(result.out.find("zarnwick"), std::string::npos) << result.out;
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
    EXPECT_TRUE(result.out.ends_with("\nlate warning\n")) << result.out;
    EXPECT_NE(result.out.find("│ OS: "), std::string::npos);  // boxed before the warning
  }
}

// In a real terminal: the width comes from the pty, and pass-through hands it to fastfetch.
TEST_F(FetchProgram, InATerminal) {
  if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  // A 46-column data logo puts the box at column 50.
  config = home.write(".config/zarnwick/narrow.jsonc",
                      R"({"logo": {"type": "data", "source": ")" + std::string(46, 'Z') + R"("},
                          "modules": [{"type": "custom", "format": "{#39;49})" + frame_top("Box") + R"("}, "os",
                                      {"type": "custom", "format": "{#39;49})" + kFrameBottom + R"("}]})")
               .string();
  home.set_env("ZARNWICK_FASTFETCH_CONFIG", config);
  const std::string tty_log = (home.root() / "tty.log").string();
  home.set_env("FAKE_FASTFETCH_TTY_LOG", tty_log);
  std::string pane;
  int sessions = 0;

  // Runs argv in a detached tmux session of the given width; returns the exit code.
  auto in_tmux = [&](const std::vector<std::string>& argv, int width) {
    auto run = run_in_tmux(home, ++sessions, argv, width, false);
    pane = run.pane;
    return run.code;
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

// The raw bytes a program writes to a terminal: it runs in a pseudo-terminal of util-linux's
// script, which hands them on unchanged (line feeds as the terminal sends them, CR LF).
std::string in_pty(const std::vector<std::string>& argv) {
  std::string command;
  for (const auto& a : argv) command += "'" + a + "' ";
  auto result = test::run_child({"env", "SHELL=/bin/sh", "script", "-qec", command, "/dev/null"}, std::chrono::seconds(60));
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// A user's own configuration drawing boxes out of custom rows and key texts, as fastfetch's
// example presets do: through the wrapper it reaches the terminal exactly as plain fastfetch's.
TEST_F(FetchProgram, UsersOwnBoxesPassByteForByte) {
  const std::string logo = "\x1b[1m\x1b[32m /\\ \x1b[m    ";
  const std::string c = "\x1b[36m", k = "\x1b[34m", r = "\x1b[0m";
  const std::vector<std::string> replays = {
      // A custom row box, then keys that carry the sides.
      "\x1b[m" + logo + c + "╭───────────╮" + r + "\n" + logo + c + "│ " + k + "user" + r + c + "    │" + r +
          " tester\n" + logo + c + "│ " + k + "shell" + r + c + "   │" + r + " bash 5.2.15\n" + logo + c +
          "╰───────────╯" + r + "\n\x1b[m",
      // Two boxes side by side.
      "\x1b[m" + c + "╭────────╮ ╭──────────────╮" + r + "\n" + c + "│ " + k + "os" + r + c + "     │ │" + r +
          " Debian 12    " + c + "│" + r + "\n" + c + "│ " + k + "kernel" + r + c + " │ │" + r + " Linux 6.1    " + c +
          "│" + r + "\n" + c + "╰────────╯ ╰──────────────╯" + r + "\n\x1b[m",
      // A tree of keys in a box with a title.
      "\x1b[m" + c + "┌─ Hardware ──────────┐" + r + "\n" + c + "│ ├ cpu  " + r + " Ryzen 7  " + c + "│" + r + "\n" +
          c + "│ └ gpu  " + r + " RX 6700  " + c + "│" + r + "\n" + c + "└─────────────────────┘" + r + "\n\x1b[m",
      // A rounded box exactly as wide as the generator's rows, beside the logo.
      "\x1b[m" + logo + c + "╭─ Mine " + rep("─", 45) + "╮" + r + "\n" + logo + c + "│ " + k + "os" + r +
          " Debian 12\n" + logo + c + "╰" + rep("─", 52) + "╯" + r + "\n\x1b[m",
      // Open boxes whose keys carry a second side.
      "\x1b[m" + logo + c + "╭─ Software" + r + "\n" + logo + c + "│ ║ " + k + "os" + r + " Debian 12\n" + logo + c +
          "│ ║ " + k + "kernel" + r + " Linux 6.1\n" + logo + c + "╰─" + r + "\n\x1b[m",
  };
  home.set_env("TERM", "xterm-256color");
  // The user's own file: no row of ours in it.
  home.set_env("ZARNWICK_FASTFETCH_CONFIG",
               home.write(".config/fastfetch/mine.jsonc", R"({"modules": ["os", "kernel"]})").string());
  for (const auto& replay : replays) {
    home.set_env("FAKE_FASTFETCH_REPLAY", home.write("replay.txt", replay).string());
    const std::string plain = in_pty({"fastfetch", "--pipe", "false"});
    ASSERT_NE(plain.find("\x1b[36m"), std::string::npos);
    // At 20 columns a box of ours would send the logo on top; a user's own box does not.
    for (const std::string columns : {"120", "40", "20"}) {
      home.set_env("COLUMNS", columns);
      for (const auto& program : programs(home)) {
        SCOPED_TRACE(program.name + " COLUMNS=" + columns);
        clear_log(home);
        EXPECT_EQ(in_pty(argv_of(program, {})), plain);
        EXPECT_EQ(fastfetch_calls(home).size(), 1u);
      }
    }
  }
}

// A configuration that sets "display": {"pipe": true} prints as plain fastfetch prints it in the
// same terminal: no escape byte, whether the wrapper is given the file or fastfetch finds it
// itself; a frame of ours in it is not told to print as for a terminal either.
TEST_F(FetchProgram, TheUsersOwnPipeSettingStands) {
  home.set_env("TERM", "xterm-256color");
  home.set_env("COLUMNS", "80");
  const std::vector<std::pair<std::string, std::string>> configs = {
      {"the issue's own", R"({"display":{"pipe":true},"modules":["os","kernel"]})"},
      {"JSONC with a frame of ours", R"({
        // plain output, please
        "display": {"separator": " ", "pipe": true,},
        "modules": [{"type": "custom", "format": "{#39;49}{#36})" + frame_top("Box") + R"({#}"}, "os",
                    {"type": "custom", "format": "{#39;49}{#36})" + kFrameBottom + R"({#}"}],
      })"},
  };
  for (const auto& [name, text] : configs) {
    for (const bool named : {true, false}) {
      const std::string path = named ? home.write(".config/zarnwick/piped.jsonc", text).string()
                                     : home.write(".config/fastfetch/config.jsonc", text).string();
      home.set_env("ZARNWICK_FASTFETCH_CONFIG", named ? std::optional(path) : std::nullopt);
      const std::string plain = in_pty({"fastfetch", "--config", path});
      ASSERT_NE(plain.find("OS"), std::string::npos) << plain;
      ASSERT_EQ(plain.find('\x1b'), std::string::npos) << plain;
      for (const auto& program : programs(home)) {
        SCOPED_TRACE(program.name + ": " + name + (named ? ", named" : ", found by fastfetch"));
        clear_log(home);
        EXPECT_EQ(in_pty(argv_of(program, {})), plain);
        const auto calls = fastfetch_calls(home);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].find("--pipe"), std::string::npos) << calls[0];
      }
      fs::remove(path);
    }
  }
}

// At a narrow width the logo-on-top run starts beside the first (the stand-in's first run waits
// for it and says whether it came), and is used only when the first's output asks for it; at a
// width where it is unlikely it starts only when asked; a file without rows of ours never gets it.
TEST_F(FetchProgram, TheLogoOnTopRunStartsBesideTheFirstWhereLikely) {
  const fs::path meet = home.root() / "meet";
  struct Case {
    std::string name, columns;
    std::size_t box_column;
    bool ours;                 // the configuration holds rows of ours
    std::size_t calls;         // fastfetch runs started
    std::string first;         // what the first run saw: "beside", or "" when not asked
    bool logo_on_top;          // the second run's output stands
  };
  const std::vector<Case> cases = {
      {"50 columns, box at 31: needed", "50", 31, true, 2, "beside", true},
      {"50 columns, box at 10: started, not needed", "50", 10, true, 2, "beside", false},
      {"50 columns, no row of ours in the file", "50", 31, false, 1, "", false},
      {"80 columns, box at 60: needed, started after", "80", 60, true, 2, "", true},
      {"120 columns: never", "120", 31, true, 1, "", false},
  };
  for (const auto& program : programs(home)) {
    for (const auto& c : cases) {
      SCOPED_TRACE(program.name + ": " + c.name);
      const std::string pad(c.box_column, ' ');
      // The second run is told apart by its first line.
      // A file without rows of ours prints none.
      const std::string mark = c.ours ? kMark : "";
      home.write("replay.txt", "first\n" + pad + mark + frame_top("T") + "\n" + pad + "x\n" + pad + mark +
                                  kFrameBottom + "\n");
      home.set_env("FAKE_FASTFETCH_REPLAY", (home.home() / "replay.txt").string());
      home.set_env("FAKE_FASTFETCH_TOP_REPLAY",
                   home.write("top.txt", "top\n" + kMark + frame_top("T") + "\nx\n" + kMark + kFrameBottom + "\n").string());
      home.set_env("ZARNWICK_FASTFETCH_CONFIG", c.ours ? config
                                                      : home.write(".config/fastfetch/mine.jsonc", "{}").string());
      home.set_env("COLUMNS", c.columns);
      fs::remove_all(meet);
      fs::create_directories(meet);
      home.set_env("FAKE_FASTFETCH_RENDEZVOUS", c.first.empty() ? std::nullopt : std::optional(meet.string()));
      clear_log(home);
      auto result = test::run_child(argv_of(program, {}), std::chrono::seconds(60));
      EXPECT_EQ(result.status, 0) << result.err;
      const auto calls = fastfetch_calls(home);
      ASSERT_EQ(calls.size(), c.calls);
      if (c.calls == 2) EXPECT_NE(calls[1].find("--logo-position top --logo-padding-top 0"), std::string::npos);
      if (!c.first.empty()) EXPECT_EQ(test::read_file(meet / "first"), c.first + "\n");
      EXPECT_NE(result.out.find("╭─ T "), std::string::npos) << result.out;
      EXPECT_TRUE(result.out.starts_with(c.logo_on_top ? "top\n" : "first\n")) << result.out;
    }
  }
  home.set_env("FAKE_FASTFETCH_RENDEZVOUS", std::nullopt);
  home.set_env("FAKE_FASTFETCH_TOP_REPLAY", std::nullopt);
}

// No colour or cursor sequence when standard output is no terminal or NO_COLOR is set and not
// empty; a dumb terminal gets colours but no cursor-column sequence.
TEST_F(FetchProgram, ColourOnlyForATerminalAndNeverUnderNoColor) {
  home.set_env("COLUMNS", "80");
  home.set_env("TERM", "xterm-256color");
  const std::regex cursor_column("\x1b\\[[0-9]+G");
  struct Case {
    std::string name;
    bool terminal;
    std::optional<std::string> no_color, term;
    bool colour, cursor;
  };
  const std::vector<Case> cases = {
      {"terminal", true, std::nullopt, "xterm-256color", true, true},
      {"terminal, NO_COLOR=1", true, "1", "xterm-256color", false, false},
      {"terminal, NO_COLOR empty", true, "", "xterm-256color", true, true},
      {"dumb terminal", true, std::nullopt, "dumb", true, false},
      {"pipe", false, std::nullopt, "xterm-256color", false, false},
      {"pipe, NO_COLOR=1", false, "1", "xterm-256color", false, false},
  };
  for (const auto& program : programs(home)) {
    for (const auto& c : cases) {
      SCOPED_TRACE(program.name + ": " + c.name);
      home.set_env("NO_COLOR", c.no_color);
      home.set_env("TERM", c.term);
      std::string out;
      if (c.terminal) {
        out = in_pty(argv_of(program, {}));
      } else {
        auto result = test::run_child(argv_of(program, {}), std::chrono::seconds(60));
        ASSERT_EQ(result.status, 0) << result.err;
        out = result.out;
      }
      EXPECT_EQ(out.find("\x1b[36m") != std::string::npos, c.colour) << out;
      if (!c.colour) EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
      EXPECT_EQ(std::regex_search(out, cursor_column), c.cursor) << out;
      // The box is closed either way.
      EXPECT_NE(without_escapes(out).find("│ OS: Debian GNU/Linux 12 (bookworm) x86_64"), std::string::npos) << out;
    }
  }
  home.set_env("NO_COLOR", std::nullopt);
}

// Two connected boxes as the generator writes them: a CJK title over emoji-labelled rows, then
// a joined box with an emoji title. Every emoji here is one tmux 3.3a draws as terminals do.
const std::string kJoinedTop = [] {
  const std::string part = "─ ⚡ Arbeit ";
  return "╭" + part + rep("─", 26 - lib::display_width(part)) + "┴" + rep("─", 25) + "╮";
}();
const std::string kWideLayout = R"({"modules": [
  {"type": "custom", "format": "{#39;49}{#36})" + frame_top("系统") + R"({#}"},
  {"type": "cpu", "key": "⚡ CPU"}, {"type": "host", "key": "🖥 Host"}, {"type": "os", "key": "⭐ 系统"},
  {"type": "custom", "format": "{#39;49}{#36}╰)" + rep("─", 26) + "┬" + rep("─", 25) + R"(╯{#}"},
  {"type": "custom", "format": "{#39;49}{#36})" + std::string(27, ' ') + R"(│{#}"},
  {"type": "custom", "format": "{#39;49}{#35})" + kJoinedTop + R"({#}"},
  {"type": "terminal", "key": "👨‍💻 Terminal"}, {"type": "locale", "key": "🇩🇪 Locale"},
  {"type": "kernel", "key": "✅ Kernel"}, {"type": "uptime", "key": "🟢 Uptime"},
  {"type": "custom", "format": "{#39;49}{#35})" + kFrameBottom + R"({#}"}]})";

// The byte offset of the first box side or corner on the left, if any.
std::size_t first_left_edge(const std::string& line) {
  std::size_t at = std::string::npos;
  for (const char* edge : {"╭", "│", "╰"}) at = std::min(at, line.find(edge));
  return at;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// Output to a pipe: the right sides reached with spaces, all in one column by the wrapper's
// measure, and not one escape sequence.
TEST_F(FetchProgram, WideTitlesAndEmojiRowsThroughAPipe) {
  config = home.write(".config/zarnwick/wide.jsonc", kWideLayout).string();
  home.set_env("ZARNWICK_FASTFETCH_CONFIG", config);
  for (const std::string columns : {"120", "77", "60"}) {
    home.set_env("COLUMNS", columns);
    for (const auto& program : programs(home)) {
      SCOPED_TRACE(program.name + " COLUMNS=" + columns);
      auto result = test::run_child(argv_of(program, {}), std::chrono::seconds(60));
      ASSERT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
      std::set<std::size_t> ends;
      std::size_t boxed = 0;
      for (const auto& line : lines_of(result.out)) {
        const std::size_t at = first_left_edge(line);
        // The logo's own lines and the connector have no edge at the box column.
        const auto cells = lib::TerminalWidths::Cells;
        if (at == std::string::npos || lib::display_width(line.substr(0, at), cells) != 31) continue;
        ends.insert(lib::display_width(line, cells));
        ++boxed;
      }
      EXPECT_EQ(boxed, 11u) << result.out;
      EXPECT_EQ(ends, (std::set<std::size_t>{std::min<std::size_t>(31 + 54, std::stoul(columns))})) << result.out;
    }
  }
}

// What tmux draws: the wrapper over the stand-in in panes 40, 60, 77 and 120 columns wide. The
// pane is filled with dots first, so the dots left after a line's last character tell tmux's own
// column of its right side, independent of the wrapper's measure.
TEST_F(FetchProgram, BoxesAsTmuxDrawsThem) {
  if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  config = home.write(".config/zarnwick/wide.jsonc", kWideLayout).string();
  home.set_env("ZARNWICK_FASTFETCH_CONFIG", config);
  int sessions = 0;
  // The 1-based column of the last character before the dots, as tmux placed it.
  const auto right_end = [](const std::string& line, int width) {
    const std::size_t kept = line.find_last_not_of('.');
    return width - static_cast<int>(line.size() - kept - 1);
  };
  struct Case {
    int width;
    int box_column;  // 0-based: after the 31-column logo, or 0 with the logo on top
    int right;       // the right sides' 1-based column
  };
  for (const Case c : {Case{40, 0, 40}, Case{60, 31, 60}, Case{77, 31, 77}, Case{120, 31, 85}}) {
    for (const auto& program : programs(home)) {
      SCOPED_TRACE(program.name + " in " + std::to_string(c.width) + " columns");
      const auto pane = lines_of(run_in_tmux(home, ++sessions, argv_of(program, {}), c.width, true).pane);
      // The box lines: from the first top to the last bottom.
      std::vector<std::size_t> rows;
      for (std::size_t i = 0; i < pane.size(); ++i) {
        const std::string rest = pane[i].substr(std::min<std::size_t>(pane[i].size(), c.box_column));
        if (rest.starts_with("╭") || rest.starts_with("│ ") || rest.starts_with("╰")) rows.push_back(i);
      }
      ASSERT_EQ(rows.size(), 11u) << [&] { std::string all; for (auto& l : pane) all += l + "\n"; return all; }();
      std::size_t cut = 0;
      for (std::size_t i : rows) {
        const std::string& line = pane[i];
        EXPECT_EQ(right_end(line, c.width), c.right) << line;
        const std::string kept = line.substr(0, line.find_last_not_of('.') + 1);
        EXPECT_TRUE(kept.ends_with("╮") || kept.ends_with("│") || kept.ends_with("╯")) << line;
        // Left of the box stands only the logo's ASCII (or nothing): its length is its width.
        EXPECT_EQ(first_left_edge(line), static_cast<std::size_t>(c.box_column)) << line;
        if (line.find("…") != std::string::npos) ++cut;
      }
      if (c.width <= 60) EXPECT_GT(cut, 0u);
      // ┬, the connector's │ and ┴ in one column: the ┬ and ┴ counted from the right side (only
      // one-column box characters stand after them), the connector from the left.
      const std::size_t bottom0 = rows[4], connector = bottom0 + 1, top1 = rows[5];
      ASSERT_EQ(top1, connector + 1);
      const auto from_right = [&](const std::string& line, std::string_view ch) {
        const std::string kept = line.substr(0, line.find_last_not_of('.') + 1);
        const std::string after = kept.substr(kept.find(ch) + ch.size());
        return c.right - static_cast<int>(lib::display_width(after));
      };
      const std::string& link = pane[connector];
      const int link_column = static_cast<int>(link.find("│")) + 1;
      EXPECT_EQ(from_right(pane[bottom0], "┬"), link_column) << pane[bottom0];
      EXPECT_EQ(from_right(pane[top1], "┴"), link_column) << pane[top1];
    }
  }
}

// Texts whose width in tmux differs from the other terminals': a word ending in a joiner (the old
// Malayalam chillu form) and characters newer than tmux's Unicode data, in the title and the
// keys. Corners and right sides stand in one column as tmux draws them.
TEST_F(FetchProgram, TmuxJoinersAndCharactersNewerThanItsData) {
  if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  config = home.write(".config/zarnwick/tmux.jsonc", R"({"modules": [
    {"type": "custom", "format": "{#39;49}{#36})" + frame_top("\U0001fa77 \u0d05\u0d35\u0d28\u0d4d\u200d \u0d35\u0d28\u0d4d\u0d28\u0d41") + R"({#}"},
    {"type": "os", "key": "\u0d05\u0d35\u0d28\u0d4d\u200d \u0d35\u0d28\u0d4d\u0d28\u0d41"},
    {"type": "host", "key": "\ud83e\ude77 Herz \ud83e\udee8"}, {"type": "kernel", "key": "a\u200db \u6f22 Kawi \ud807\udf04"},
    {"type": "custom", "format": "{#39;49}{#36})" + kFrameBottom + R"({#}"}]})").string();
  home.set_env("ZARNWICK_FASTFETCH_CONFIG", config);
  int sessions = 100;
  for (const int width : {120, 60}) {
    for (const auto& program : programs(home)) {
      SCOPED_TRACE(program.name + " in " + std::to_string(width) + " columns");
      const auto pane = lines_of(run_in_tmux(home, ++sessions, argv_of(program, {}), width, true).pane);
      const auto all = [&] { std::string text; for (auto& l : pane) text += l + "\n"; return text; };
      std::size_t rows = 0;
      std::set<int> ends;
      for (const auto& line : pane) {
        if (first_left_edge(line) == std::string::npos) continue;
        ++rows;
        // The dots are one column each: what is left of them ends at tmux's own column.
        ends.insert(width - static_cast<int>(line.size() - line.find_last_not_of('.') - 1));
      }
      EXPECT_EQ(rows, 5u) << all();
      EXPECT_EQ(ends.size(), 1u) << all();
      // At 60 columns the box fills the room right of the logo.
      if (width == 60) EXPECT_EQ(ends, std::set<int>{60}) << all();
    }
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
  // libm is the C library's own (the JSONC reader's number parsing asks it for the rounding mode).
  EXPECT_EQ(needed,
            (std::vector<std::string>{"ld-linux-x86-64.so.2", "libc.so.6", "libglib-2.0.so.0", "libm.so.6"}));
  const std::string bytes = test::read_file(built("zarnwick-fetch"));
  EXPECT_NE(bytes.find("zarnwick-fetch: konnte fastfetch nicht starten"), std::string::npos);
}

}  // namespace
}  // namespace zarnwick
