// The line passes that take the prompt or the system information out of a shell block, on the
// blocks the shell adapters render and on hand-made edge cases.
#include <gtest/gtest.h>

#include "adapters/shells/fish.hpp"
#include "adapters/shells/posix.hpp"
#include "backup/disable_lines.hpp"

namespace zarnwick::backup {
namespace {

namespace sh = adapters::shells;

// The two flags say which areas are to be turned off, not which ones the text contains.
struct Case {
  const char* name;
  std::string text;
  bool prompt, sysinfo;
  std::string expected;
};

// Two complete if blocks, the first finding the terminal and the second exporting both variables
// from nested blocks. Taking one area out must remove one nested block and keep its neighbour.
constexpr const char* kDetectionTail =
    "if [ \"${TERM-}\" = \"xterm-kitty\" ]; then\n"
    "    __zw_term=\"kitty\"\n"
    "elif [ -n \"${KITTY_WINDOW_ID-}\" ]; then\n"
    "    __zw_term=\"kitty\"\n"
    "fi\n"
    "if [ -n \"$__zw_term\" ]; then\n"
    "    __zw_base=\"$HOME/.config/zarnwick/terminals/$__zw_term\"\n"
    "    if [ -f \"$__zw_base/starship.toml\" ]; then\n"
    "        export STARSHIP_CONFIG=\"$__zw_base/starship.toml\"\n"
    "    fi\n"
    "    if [ -f \"$__zw_base/fastfetch.jsonc\" ]; then\n"
    "        export ZARNWICK_FASTFETCH_CONFIG=\"$__zw_base/fastfetch.jsonc\"\n"
    "    fi\n"
    "fi\n";

// Puts the section header and one reset line per variable before the tail, so that a single text
// serves for turning off either area or both.
std::string detection() {
  return std::string("# Zarnwick Per-Terminal Override Detection\n__zw_term=\"\"\n") +
         "case \"${STARSHIP_CONFIG-}\" in */zarnwick/terminals/*) unset STARSHIP_CONFIG ;; esac\n"
         "case \"${ZARNWICK_FASTFETCH_CONFIG-}\" in */zarnwick/terminals/*) unset ZARNWICK_FASTFETCH_CONFIG ;; esac\n" +
         kDetectionTail;
}

TEST(PosixAreaLines, EdgeCases) {
  const std::string starship = "if command -v starship &>/dev/null; then\n    eval \"$(starship init bash)\"\nfi\n";
  // The if and elif branches share one fi and must go together, since removing one branch would
  // leave broken syntax.
  const std::string launcher =
      "if [ -n \"${ZARNWICK_FETCH_BIN-}\" ]; then\n    \"$ZARNWICK_FETCH_BIN\"\n"
      "elif [ -x \"$HOME/.local/bin/zarnwick-fetch\" ]; then\n    \"$HOME/.local/bin/zarnwick-fetch\"\nfi\n";
  // A block goes as a whole, but only the innermost one that holds the marker: in the nested case
  // the echo and its outer if stay. Without a closing fi the end is unknown, so the text is left
  // alone. The bare word starship is not enough to remove a block. CRLF input comes back with
  // plain line feeds, so a caller that wants CRLF must restore it.
  const Case cases[] = {
      {"starship block", "a\n" + starship + "b\n", true, false, "a\nb\n"},
      {"prompt leaves the fetch", launcher + starship, true, false, launcher},
      {"sysinfo leaves the prompt", launcher + starship, false, true, starship},
      {"nested block goes alone", "if x; then\n" + starship + "    echo hi\nfi\n", true, false,
       "if x; then\n    echo hi\nfi\n"},
      {"unterminated block kept", "if command -v starship; then\n    eval \"$(starship init bash)\"\n", true, false,
       "if command -v starship; then\n    eval \"$(starship init bash)\"\n"},
      {"block without marker kept", "if true; then\n    echo starship\nfi\n", true, false,
       "if true; then\n    echo starship\nfi\n"},
      {"CRLF lines", "x\r\nif c; then\r\n    eval \"$(starship init bash)\"\r\nfi\r\ny\r\n", true, false, "x\ny\n"},
      {"empty text", "", true, true, ""},
      {"fetch alias", "if [ -x f ]; then\n    alias fastfetch='~/.local/bin/zarnwick-fetch'\nfi\nalias ll='ls'\n", false,
       true, "alias ll='ls'\n"},
      {"fastfetch call", "if [ -n \"$Z\" ]; then\n    command fastfetch --config \"$ZARNWICK_FASTFETCH_CONFIG\"\nfi\n", false,
       true, ""},
      {"alias without the starter kept", "if [ -x f ]; then\n    alias fastfetch='fastfetch -l none'\nfi\n", false, true,
       "if [ -x f ]; then\n    alias fastfetch='fastfetch -l none'\nfi\n"},
      // Prompt off: the starship export and its unset line go; the section stays while the
      // fetch variable is still mentioned.
      {"override after prompt", detection(), true, false,
       "# Zarnwick Per-Terminal Override Detection\n__zw_term=\"\"\n"
       "case \"${ZARNWICK_FASTFETCH_CONFIG-}\" in */zarnwick/terminals/*) unset ZARNWICK_FASTFETCH_CONFIG ;; esac\n"
       "if [ \"${TERM-}\" = \"xterm-kitty\" ]; then\n    __zw_term=\"kitty\"\n"
       "elif [ -n \"${KITTY_WINDOW_ID-}\" ]; then\n    __zw_term=\"kitty\"\nfi\n"
       "if [ -n \"$__zw_term\" ]; then\n    __zw_base=\"$HOME/.config/zarnwick/terminals/$__zw_term\"\n"
       "    if [ -f \"$__zw_base/fastfetch.jsonc\" ]; then\n"
       "        export ZARNWICK_FASTFETCH_CONFIG=\"$__zw_base/fastfetch.jsonc\"\n    fi\nfi\n"},
      {"override after both", "before\n" + detection() + "after\n", true, true, "before\nafter\n"},
      // Only one complete if-block after the header: the section is left alone.
      {"override section incomplete", "# Zarnwick Per-Terminal Override Detection\nif a; then\nfi\nif b; then\n", true,
       true, "# Zarnwick Per-Terminal Override Detection\nif a; then\nfi\nif b; then\n"},
      {"override lines of other folders kept", "case \"$STARSHIP_CONFIG\" in */mine/*) unset STARSHIP_CONFIG ;; esac\n",
       true, false, "case \"$STARSHIP_CONFIG\" in */mine/*) unset STARSHIP_CONFIG ;; esac\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool changed = false;
    EXPECT_EQ(strip_posix_area_lines(c.text, c.prompt, c.sysinfo, &changed), c.expected);
    // The flag must be set exactly when the result differs from the input, so the cases that keep
    // their text also check that it stays false.
    EXPECT_EQ(changed, c.expected != c.text) ;
  }
}

TEST(FishAreaLines, EdgeCases) {
  // Replaces the greeting by an empty function, but only if the existing one calls the fetch
  // outside a comment. It serves the fetch and should therefore vanish with it.
  const std::string guard =
      "    if functions fish_greeting 2>/dev/null | string match -v -r '^\\s*#' | string match -qr "
      "'fastfetch|zarnwick.fetch'\n        function fish_greeting\n        end\n    end\n";
  const std::string autostart =
      "    if test -x \"$HOME/.local/bin/zarnwick-fetch\"\n        \"$HOME/.local/bin/zarnwick-fetch\"\n    end\n";
  // In fish, end closes if, for and function alike, so the openings have to be counted. A for or
  // function inside does not save an if block, while a nested if does until it has gone itself: in
  // the wrapper case the inner if goes first, then the outer block. The greeting guard stays while
  // the startup animation is there, and a greeting with a command in it stays too. One holding
  // just a comment counts as empty.
  const Case cases[] = {
      {"starship block", "if status is-interactive\n    if type -q starship\n        starship init fish | source\n    end\nend\n",
       true, false, "if status is-interactive\nend\n"},
      {"for and function do not block removal",
       "if a\n    for x in y\n        starship init fish | source\n    end\nend\n", true, false, ""},
      {"nested if blocks removal", "if a\n    if b\n        starship init fish | source\n    end\n    echo\nend\n", true,
       false, "if a\n    echo\nend\n"},
      {"unterminated kept", "if type -q starship\n    starship init fish | source\n", true, false,
       "if type -q starship\n    starship init fish | source\n"},
      // The fastfetch wrapper holds a nested if; once that went, the wrapper itself goes.
      {"wrapper function",
       "    if test -x \"$HOME/.local/bin/zarnwick-fetch\"; or test -x \"$ZARNWICK_FETCH_BIN\"\n"
       "        function fastfetch --wraps fastfetch\n"
       "            if test -n \"$ZARNWICK_FETCH_BIN\"; and test -x \"$ZARNWICK_FETCH_BIN\"\n"
       "                \"$ZARNWICK_FETCH_BIN\" $argv\n            else\n"
       "                \"$HOME/.local/bin/zarnwick-fetch\" $argv\n            end\n        end\n    end\n",
       false, true, ""},
      {"greeting guard goes with the fetch", "if status is-interactive\n" + guard + autostart + "end\n", false, true,
       "if status is-interactive\nend\n"},
      {"greeting kept while the animation is there",
       "if status is-interactive\n" + guard + autostart + "    # Mirevane startup animation\n    set MRV_ANIMATION_DONE 1\nend\n",
       false, true,
       "if status is-interactive\n" + guard + "    # Mirevane startup animation\n    set MRV_ANIMATION_DONE 1\nend\n"},
      {"greeting with content kept", "function fish_greeting\n    echo hello\nend\n" + autostart, false, true,
       "function fish_greeting\n    echo hello\nend\n"},
      {"greeting without guard", "function fish_greeting\n    # quiet\nend\n" + autostart, false, true, ""},
      {"old alias", "if status is-interactive\n    alias fastfetch '~/.local/bin/zarnwick-fetch'\nend\n", false, true, ""},
      {"override line", "string match -q -- '*/zarnwick/terminals/*' \"$STARSHIP_CONFIG\"; and set -e STARSHIP_CONFIG\n",
       true, false, ""},
      {"override section",
       "a\n    # Zarnwick Per-Terminal Override Detection\n    set -l __zw_term \"\"\n"
       "    if test \"$TERM\" = \"xterm-kitty\"\n        set __zw_term kitty\n    else if set -q KITTY_WINDOW_ID\n"
       "        set __zw_term kitty\n    end\n    if test -n \"$__zw_term\"\n        if test -n \"$XDG_CONFIG_HOME\"\n"
       "            set h x\n        end\n"
       "        if test -f \"$__zw_base/starship.toml\"\n            set -gx STARSHIP_CONFIG \"$__zw_base/starship.toml\"\n"
       "        end\n    end\nb\n",
       true, false, "a\nb\n"},
      {"CRLF", "x\r\nif type -q starship\r\n    starship init fish | source\r\nend\r\n", true, false, "x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool changed = false;
    // Exact comparison also fixes what stays behind: an emptied interactive test is kept by this
    // pass, and fish_text_is_empty judges it later.
    EXPECT_EQ(strip_fish_area_lines(c.text, c.prompt, c.sysinfo, &changed), c.expected);
  }
}

TEST(AreaLines, DropOverrideLinesAndEmptyTests) {
  // Naming one variable drops its reset line, and the line for the other variable has to survive.
  EXPECT_EQ(drop_override_lines(detection(), "ZARNWICK_FASTFETCH_CONFIG").find("unset ZARNWICK_FASTFETCH_CONFIG"),
            std::string::npos);
  EXPECT_NE(drop_override_lines(detection(), "ZARNWICK_FASTFETCH_CONFIG").find("unset STARSHIP_CONFIG"),
            std::string::npos);
  // The result uses plain line feeds and ends in one, even where the input had CRLF and no final
  // line end.
  EXPECT_EQ(drop_override_lines("x\r\ny", "V"), "x\ny\n");

  // Comments, blank lines and the bare interactive frame do not count as content, while a single
  // alias inside the frame does.
  EXPECT_TRUE(posix_text_is_empty("# Zarnwick Bash Config\ncase $- in\n    *i*)\n\n        ;;\nesac\n"));
  EXPECT_TRUE(posix_text_is_empty(""));
  EXPECT_FALSE(posix_text_is_empty("case $- in\n    *i*)\n        alias ll='ls -l'\n        ;;\nesac\n"));
  EXPECT_TRUE(fish_text_is_empty("# c\nif status is-interactive\n\nend\n"));
  EXPECT_FALSE(fish_text_is_empty("if status is-interactive\n    set -gx EDITOR vim\nend\n"));
  // Each shell has its own frame: esac closes nothing in fish and so counts as content there,
  // although the posix check ignores it.
  EXPECT_FALSE(fish_text_is_empty("esac\n"));
}

// The blocks the adapters write: the prompt and then the fetch go, and nothing is left.
TEST(AreaLines, RenderedBlocksEmptyAfterBothAreas) {
  adapters::ShellApplyRequest r;
  // Asks for the two areas and no other setting, so once both have gone every remaining line must
  // be frame or comment.
  r.prompt_hook = "starship";
  r.tool_integrations = {"fastfetch"};
  for (auto shell : {sh::PosixShell::Bash, sh::PosixShell::Zsh}) {
    r.shell_id = shell == sh::PosixShell::Bash ? "bash" : "zsh";
    // Uses the adapter's real output, so a change in how the blocks are rendered fails here if the
    // line passes no longer recognise it.
    const std::string block = sh::render_posix_block(shell, r).value();
    const std::string no_prompt = strip_posix_area_lines(block, true, false);
    EXPECT_EQ(no_prompt.find("starship"), std::string::npos) << no_prompt;
    EXPECT_EQ(no_prompt.find("STARSHIP_CONFIG"), std::string::npos) << no_prompt;
    EXPECT_NE(no_prompt.find("zarnwick-fetch"), std::string::npos) << no_prompt;
    // The detection section must survive the first step, because the fetch still needs its
    // variable from there.
    EXPECT_NE(no_prompt.find("Override Detection"), std::string::npos) << no_prompt;
    const std::string none = strip_posix_area_lines(no_prompt, false, true);
    EXPECT_TRUE(posix_text_is_empty(none)) << none;
    // Turning off both areas in one pass must give the same text as one after the other.
    EXPECT_EQ(strip_posix_area_lines(block, true, true), none);
  }
  // The request is reused for fish, with only the shell id changed.
  r.shell_id = "fish";
  const std::string block = sh::render_fish_block(r).value();
  const std::string no_prompt = strip_fish_area_lines(block, true, false);
  EXPECT_EQ(no_prompt.find("starship"), std::string::npos) << no_prompt;
  EXPECT_NE(no_prompt.find("zarnwick-fetch"), std::string::npos) << no_prompt;
  const std::string none = strip_fish_area_lines(no_prompt, false, true);
  // An empty result is what allows the whole block, or a conf.d file of its own, to be removed.
  EXPECT_TRUE(fish_text_is_empty(none)) << none;

  // Other settings of the block stay.
  r.aliases = {{"ll", "ls -l"}};
  // The counterpart to the empty results above: with an alias in the request, the block must not
  // count as empty after both areas are gone, or the user would lose that alias.
  const std::string kept = strip_fish_area_lines(sh::render_fish_block(r).value(), true, true);
  EXPECT_FALSE(fish_text_is_empty(kept));
  EXPECT_NE(kept.find("alias ll 'ls -l'"), std::string::npos) << kept;
}

}  // namespace
}  // namespace zarnwick::backup
