// Which terminal a shell runs in, asked by the fetch wrapper and by the shell blocks, when one
// terminal is started from another: the one that draws must win over what an outer one left
// behind, and the shell blocks (bash and fish) must decide exactly as the wrapper does.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "adapters/shells/shell_rules.hpp"
#include "adapters/shells/shell_test_support.hpp"
#include "adapters/terminal_detection.hpp"

namespace zarnwick::adapters::shells {
namespace {

using Environment = std::map<std::string, std::string>;
using testing::program;

struct Terminal {
  std::string id;
  Environment sets;  // what it sets for the programs it starts
};

// What each terminal sets, read from its own child's environment on Debian 12 (kitty 0.26.5,
// alacritty 0.11 without its terminfo, konsole 22.12, tmux 3.3a), and for foot 1.13, terminator,
// wezterm and ghostty as their manuals say. None of them removes another terminal's variables.
const std::vector<Terminal>& terminals() {
  static const std::vector<Terminal> all = {
      {"kitty",
       {{"TERM", "xterm-kitty"}, {"KITTY_WINDOW_ID", "1"}, {"KITTY_PID", "31332"}, {"COLORTERM", "truecolor"},
        {"TERMINFO", "/usr/lib/kitty/terminfo"}}},
      {"alacritty",
       {{"TERM", "xterm-256color"}, {"ALACRITTY_SOCKET", "/tmp/Alacritty-:0-32554.sock"},
        {"ALACRITTY_WINDOW_ID", "2097159"}, {"ALACRITTY_LOG", "/tmp/Alacritty-32554.log"}, {"COLORTERM", "truecolor"}}},
      {"foot", {{"TERM", "foot"}, {"COLORTERM", "truecolor"}}},
      {"konsole", {{"TERM", "xterm-256color"}, {"KONSOLE_VERSION", "221203"}, {"COLORTERM", "truecolor"}}},
      {"terminator", {{"TERM", "xterm-256color"}, {"TERMINATOR_UUID", "urn:uuid:0b1d"}, {"VTE_VERSION", "7006"}}},
      {"wezterm",
       {{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "WezTerm"}, {"WEZTERM_PANE", "0"},
        {"WEZTERM_EXECUTABLE", "/usr/bin/wezterm-gui"}}},
      {"ghostty",
       {{"TERM", "xterm-ghostty"}, {"TERM_PROGRAM", "ghostty"}, {"GHOSTTY_RESOURCES_DIR", "/usr/share/ghostty"}}},
  };
  return all;
}

const Environment kTmux = {{"TERM", "tmux-256color"}, {"TERM_PROGRAM", "tmux"}, {"TERM_PROGRAM_VERSION", "3.3a"},
                           {"TMUX", "/tmp/tmux-0/default,4242,0"}, {"TMUX_PANE", "%0"}};

Environment started_in(Environment outer, const Environment& sets) {
  for (const auto& [name, value] : sets) outer[name] = value;
  return outer;
}

struct Case {
  std::string name;
  Environment env;
  std::string terminal;  // empty: none named
  bool in_tmux;
};

std::vector<Case> cases() {
  const Environment desktop = {{"HOME", "/home/u"}, {"PATH", "/usr/bin:/bin"}, {"DISPLAY", ":0"}};
  const Environment kitty = started_in(desktop, terminals()[0].sets);
  const Environment tmux_in_kitty = started_in(kitty, kTmux);
  std::vector<Case> out;
  for (const auto& t : terminals()) {
    const Environment direct = started_in(desktop, t.sets);
    out.push_back({t.id + " directly", direct, t.id, false});
    out.push_back({t.id + " from kitty", started_in(kitty, t.sets), t.id, false});
    out.push_back({t.id + " from tmux in kitty", started_in(tmux_in_kitty, t.sets), t.id, false});
    // foot leaves no variable of its own that tmux keeps.
    out.push_back({"tmux from " + t.id, started_in(direct, kTmux), t.id == "foot" ? "" : t.id, true});
  }
  out.push_back({"tmux directly", started_in(desktop, kTmux), "", true});
  return out;
}

TEST(TerminalDetection, TheTerminalThatDrawsWinsOverWhatAnOuterOneLeft) {
  for (const auto& c : cases()) {
    const SeenTerminal seen = detect_terminal([&](std::string_view name) -> std::optional<std::string> {
      const auto it = c.env.find(std::string(name));
      return it == c.env.end() ? std::nullopt : std::optional(it->second);
    });
    EXPECT_EQ(std::string(seen.terminal.value_or("")), c.terminal) << c.name;
    EXPECT_EQ(seen.in_tmux, c.in_tmux) << c.name;
  }
}

// The shell blocks' chain, run by the shells themselves in each environment, names the same one.
TEST(TerminalDetection, TheShellBlocksDecideAsTheWrapper) {
  const std::string posix = posix_terminal_chain() + "printf '%s' \"$__zw_term\"\n";
  const std::string fish = "set -l __zw_term \"\"\n" + fish_terminal_chain("") + "printf '%s' \"$__zw_term\"\n";
  for (const std::string shell : {"bash", "fish"}) {
    if (program(shell).empty()) {
      ADD_FAILURE() << shell << " is not installed";
      continue;
    }
    for (const auto& c : cases()) {
      std::vector<std::string> args = {"-i"};
      for (const auto& [name, value] : c.env) args.push_back(name + "=" + value);
      args.insert(args.end(), {program(shell), "-c", shell == "fish" ? fish : posix});
      auto run = system::process::run_captured(program("env"), args, {}, 1 << 16, std::chrono::seconds(30));
      ASSERT_TRUE(run) << shell;
      EXPECT_EQ(run->stdout_text, c.terminal) << shell << ": " << c.name << run->stderr_text;
    }
  }
}

}  // namespace
}  // namespace zarnwick::adapters::shells
