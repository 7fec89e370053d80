#include "adapters/terminal_detection.hpp"

#include <array>

namespace zarnwick::adapters {
namespace {

// Every terminal sets TERM itself: a value of its own decides.
constexpr std::array<VariableTest, 1> kKittyTerm = {{{"TERM", "xterm-kitty"}}};
constexpr std::array<VariableTest, 1> kGhosttyTerm = {{{"TERM", "xterm-ghostty"}}};
constexpr std::array<VariableTest, 2> kAlacrittyTerm = {{{"TERM", "alacritty"}, {"TERM", "alacritty-direct"}}};
constexpr std::array<VariableTest, 3> kFootTerm = {{{"TERM", "foot"}, {"TERM", "foot-extra"}, {"TERM", "foot-direct"}}};
// Terminals whose TERM is xterm-256color: their own variables (alacritty's without its terminfo).
constexpr std::array<VariableTest, 1> kKonsole = {{{"KONSOLE_VERSION", ""}}};
constexpr std::array<VariableTest, 1> kTerminator = {{{"TERMINATOR_UUID", ""}}};
constexpr std::array<VariableTest, 3> kWezterm = {
    {{"TERM_PROGRAM", "WezTerm"}, {"WEZTERM_PANE", ""}, {"WEZTERM_EXECUTABLE", ""}}};
constexpr std::array<VariableTest, 2> kAlacritty = {{{"ALACRITTY_WINDOW_ID", ""}, {"ALACRITTY_SOCKET", ""}}};
// The variables of terminals that name themselves in TERM: with another TERM they are most
// likely an outer terminal's.
constexpr std::array<VariableTest, 2> kGhostty = {{{"TERM_PROGRAM", "ghostty"}, {"GHOSTTY_RESOURCES_DIR", ""}}};
constexpr std::array<VariableTest, 1> kKitty = {{{"KITTY_WINDOW_ID", ""}}};

constexpr std::array<TerminalRule, 10> kRules = {{
    {"kitty", kKittyTerm},
    {"ghostty", kGhosttyTerm},
    {"alacritty", kAlacrittyTerm},
    {"foot", kFootTerm},
    {"konsole", kKonsole},
    {"terminator", kTerminator},
    {"wezterm", kWezterm},
    {"alacritty", kAlacritty},
    {"ghostty", kGhostty},
    {"kitty", kKitty},
}};

}  // namespace

std::span<const TerminalRule> terminal_rules() { return kRules; }

SeenTerminal detect_terminal(const EnvironmentLookup& environment) {
  SeenTerminal seen;
  const std::string term = environment("TERM").value_or("");
  const auto tmux = environment("TMUX");
  seen.in_tmux = tmux && !tmux->empty() && (term.starts_with("tmux") || term.starts_with("screen"));
  for (const auto& rule : kRules) {
    for (const auto& test : rule.any_of) {
      const auto value = environment(test.name);
      if (value && (test.value.empty() ? !value->empty() : *value == test.value)) {
        seen.terminal = rule.terminal;
        return seen;
      }
    }
  }
  return seen;
}

}  // namespace zarnwick::adapters
