#pragma once
// Which terminal a shell or the fetch wrapper runs in, told from the environment. One list of
// rules serves both: the shell blocks are written from it (their per-terminal configuration
// folder) and the fetch wrapper asks it directly (its width measure), so they never disagree.
//
// A terminal started from another one inherits the other's variables (alacritty from a kitty
// shell keeps KITTY_WINDOW_ID; kitty from a tmux pane keeps TMUX and TERM_PROGRAM=tmux), but
// every terminal sets TERM itself. So the rules ask TERM's value first, then the variables of
// terminals whose TERM says nothing (xterm-256color), and only last the variables of terminals
// that name themselves in TERM, which are then most likely left behind by an outer one.
// This file is compiled into zarnwick-fetch too: it uses nothing but the C++ library.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zarnwick::adapters {

struct VariableTest {
  std::string_view name;
  std::string_view value;  // empty: the variable is set and not empty
};

struct TerminalRule {
  std::string_view terminal;  // the adapter's terminal id
  std::span<const VariableTest> any_of;
};

// In order: the first rule with a matching test names the terminal.
std::span<const TerminalRule> terminal_rules();

struct SeenTerminal {
  std::optional<std::string_view> terminal;  // none: no rule matched
  // A tmux pane: TMUX is set and TERM is tmux's own (tmux requires a "tmux" or "screen" TERM
  // inside it); a GUI terminal started from a pane keeps TMUX but sets a TERM of its own.
  bool in_tmux = false;
};

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

SeenTerminal detect_terminal(const EnvironmentLookup& environment);

}  // namespace zarnwick::adapters
