/*
 * Writes fish's part of the configuration as one managed block for config.fish and reads it back
 * into a ShellApplyRequest. On the way out a request is validated, its alias values being run
 * through AliasScanner, then render_fish_block puts the text together section by section and the
 * adapter plans the file change. On the way in fish_read_current finds the block and an older
 * conf.d file, and analyze_fish_config recognises lines by their text. The two directions are tied
 * by spelling: a change to a rendered line the reader looks for needs a matching change there, or
 * the setting is no longer recognised.
 */
#include "adapters/shells/fish.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <system_error>

#include <fmt/format.h>

#include "adapters/factories.hpp"
#include "adapters/managed/managed_block.hpp"
#include "adapters/shells/shell_rules.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::adapters::shells {
namespace {

// ---- the alias check ----------------------------------------------------------------------------
// fish's `alias` splices the value into `function NAME ...; VALUE $argv\n end` and sources it, so
// the value must not close that function. The scanner follows fish's own reading of words: a
// quoted or partly quoted keyword is still a keyword, command substitutions are parsed on their
// own, and constructs it cannot follow safely are refused rather than guessed.
enum class Breakout {
  UnmatchedEnd,
  Unbalanced,
  ControlCharacter,
  Braces,
  EscapedCommandWord,
  KeywordOutOfPlace,
  Parentheses,
};

std::string breakout_text(Breakout reason) {
  switch (reason) {
    case Breakout::UnmatchedEnd:
      return lib::lang_text("ein überzähliges „end“ würde aus der Fish-Alias-Funktion ausbrechen",
                            "unmatched 'end' keyword would break out of the Fish alias function");
    case Breakout::Unbalanced:
      return lib::lang_text("nicht ausgeglichene Fish-Blockwörter im Alias-Wert",
                            "unbalanced Fish block keywords in alias value");
    case Breakout::ControlCharacter:
      return lib::lang_text("Steuerzeichen im Fish-Alias-Wert", "control characters in Fish alias value");
    case Breakout::Braces:
      return lib::lang_text("geschweifte Klammern außerhalb von Anführungszeichen im Fish-Alias-Wert",
                            "unquoted braces in Fish alias value");
    case Breakout::EscapedCommandWord:
      return lib::lang_text("ein maskiertes Befehlswort im Fish-Alias-Wert könnte ein Blockwort verbergen",
                            "escaped command word in Fish alias value could hide a block keyword");
    case Breakout::KeywordOutOfPlace:
      return lib::lang_text("Fish-Blockwort an einer ungewöhnlichen Stelle im Alias-Wert",
                            "Fish block keyword in an unusual position in alias value");
    case Breakout::Parentheses:
      return lib::lang_text("nicht ausgeglichene Klammern im Fish-Alias-Wert",
                            "unbalanced parentheses in Fish alias value");
  }
  return {};
}

bool is_block_keyword(std::string_view w) {
  return w == "if" || w == "for" || w == "while" || w == "begin" || w == "switch" || w == "function" || w == "end";
}

// Walks the value once from left to right. i_ is shared by the methods, so each one that reads
// must leave it just past what it has read, while each command substitution gets a Context of its
// own. One scanner serves one run, as position and result are not reset.
class AliasScanner {
 public:
  explicit AliasScanner(std::string_view text) : t_(text) {}

  std::optional<Breakout> run() {
    scan_code(false);
    return fail_;
  }

 private:
  struct Word {
    std::string text;
    bool active = false;
    bool opaque = false;  // holds an escape: its spelling after unescaping is not known here
    bool plain = false;   // holds a command substitution: never a keyword
  };
  struct Context {
    int depth = 0;
    // True while the next word would be read as a command, the one place where a keyword counts:
    // in "echo end" the second word is an argument and is ignored.
    bool command = true;
    // Lets "else if" go on with the open block instead of opening another.
    bool after_else = false;
    bool after_command_word = false;  // after command, builtin or exec
    Word word;
  };

  bool failed() const { return fail_.has_value() || stop_; }
  void fail(Breakout reason) {
    if (!fail_) fail_ = reason;
  }

  // Called at each word border, and also when no word is pending, as with two blanks in a row;
  // then it changes nothing. Only a word in command position moves the depth or decides whether
  // the next word is a command too.
  void finish_word(Context& c) {
    Word w = std::move(c.word);
    c.word = Word{};
    if (!w.active || !c.command) return;
    const bool after_command_word = std::exchange(c.after_command_word, false);
    const bool after_else = std::exchange(c.after_else, false);
    if (w.opaque) return fail(Breakout::EscapedCommandWord);
    if (w.plain) {
      c.command = false;
      return;
    }
    const std::string_view s = w.text;
    if (after_command_word) {
      // fish runs a program of that name here: a keyword would be counted where fish does not.
      if (is_block_keyword(s)) return fail(Breakout::KeywordOutOfPlace);
      c.command = false;
      return;
    }
    if (s == "if" || s == "while" || s == "begin") {
      // "if a; b; else if c; d; end" stays at depth 1 through the second if, so its single end
      // brings it to 0. After else, while and begin do open a block of their own.
      if (!(s == "if" && after_else)) ++c.depth;
      c.command = true;
    } else if (s == "for" || s == "switch" || s == "function") {
      ++c.depth;
      c.command = false;
    } else if (s == "end") {
      // "ls; end" goes from 0 to -1 and is refused here; waiting for the final check would miss
      // "end; begin", which adds up to 0.
      if (--c.depth < 0) return fail(Breakout::UnmatchedEnd);
      c.command = false;
    } else if (s == "else") {
      c.command = true;
      c.after_else = true;
    } else if (s == "and" || s == "or" || s == "not" || s == "time" || s == "!") {
      c.command = true;
    } else if (s == "command" || s == "builtin" || s == "exec") {
      c.command = true;
      c.after_command_word = true;
    } else {
      c.command = false;
    }
  }

  // Expects i_ just past the opening parenthesis; scan_code consumes the matching closing one.
  // Levels 1 to 32 are read, the 33rd is refused.
  void nested(Context& c) {
    // Deep nesting is refused instead of recursing without bound.
    if (nesting_ >= kMaxNesting) return fail(Breakout::Parentheses);
    ++nesting_;
    scan_code(true);
    --nesting_;
    // The output becomes part of the surrounding word, so "e(x)nd" is one word and, being plain,
    // is not taken for end.
    c.word.active = true;
    c.word.plain = true;
  }

  // Starts on the opening quote and adds the text without its quotes to the word, so "e'n'd"
  // arrives in finish_word as end. Only a quote or a backslash can be escaped here; a backslash
  // before anything else is kept as it stands.
  void single_quoted(Context& c) {
    ++i_;
    while (i_ < t_.size()) {
      const char ch = t_[i_];
      if (ch == '\\' && i_ + 1 < t_.size() && (t_[i_ + 1] == '\'' || t_[i_ + 1] == '\\')) {
        c.word.text += t_[i_ + 1];
        i_ += 2;
      } else if (ch == '\'') {
        ++i_;
        return;
      } else {
        c.word.text += ch;
        ++i_;
      }
    }
    stop_ = true;  // never closed: fish refuses the whole definition, nothing runs
  }

  // Unlike in single quotes, $( starts a substitution that is scanned as code, so the loop also
  // has to watch failed(). A $ alone is kept as text.
  void double_quoted(Context& c) {
    ++i_;
    while (i_ < t_.size() && !failed()) {
      const char ch = t_[i_];
      if (ch == '\\' && i_ + 1 < t_.size() && std::string_view("\"$\\\n").find(t_[i_ + 1]) != std::string_view::npos) {
        if (t_[i_ + 1] != '\n') c.word.text += t_[i_ + 1];
        i_ += 2;
      } else if (ch == '"') {
        ++i_;
        return;
      } else if (ch == '$' && i_ + 1 < t_.size() && t_[i_ + 1] == '(') {
        i_ += 2;
        nested(c);
      } else {
        c.word.text += ch;
        ++i_;
      }
    }
    if (!failed()) stop_ = true;
  }

  // Reads code up to the end of the text, or up to its closing parenthesis when in_substitution is
  // set. Depth starts at 0 for each call, so an end inside a substitution cannot close a block
  // outside: "begin; ls (end); end" is refused.
  void scan_code(bool in_substitution) {
    Context c;
    while (i_ < t_.size() && !failed()) {
      const char ch = t_[i_];
      // Unsigned, because a signed char would make the bytes of UTF-8 letters negative and have
      // them refused as below 0x20.
      const auto byte = static_cast<unsigned char>(ch);
      if ((byte < 0x20 && ch != '\t' && ch != '\n') || byte == 0x7F) return fail(Breakout::ControlCharacter);
      switch (ch) {
        case ' ':
        case '\t':
          finish_word(c);
          ++i_;
          break;
        case '&':
          if (c.word.active && !c.word.text.empty() && (c.word.text.back() == '>' || c.word.text.back() == '<')) {
            c.word.text += ch;  // ">&" duplicates a descriptor, it separates nothing
            ++i_;
            break;
          }
          [[fallthrough]];
        case '\n':
        case ';':
        case '|':
          // finish_word must run before the reset: it judges the pending word by the state of the
          // command that ends here. A doubled | passes here twice, the second time without a word.
          finish_word(c);
          c.command = true;
          c.after_else = false;
          c.after_command_word = false;
          ++i_;
          break;
        case ')':
          // The last word has no blank after it, so it is judged here; in "(begin; ls; end)" this
          // is what brings the depth back to 0 before the check.
          finish_word(c);
          ++i_;
          if (!in_substitution) return fail(Breakout::Parentheses);
          if (c.depth != 0 && !failed()) fail(Breakout::Unbalanced);
          return;
        case '(':
          ++i_;
          nested(c);
          break;
        case '$':
          if (i_ + 1 < t_.size() && t_[i_ + 1] == '(') {
            i_ += 2;
            nested(c);
          } else {
            c.word.active = true;
            c.word.text += ch;
            ++i_;
          }
          break;
        case '{':
        case '}':
          return fail(Breakout::Braces);
        case '#':
          // A # opens a comment only where a word would start, as in "ls # end"; in "a#b" it is
          // text. The loop stops on the line break, not past it, so the next turn handles it as a
          // separator.
          if (!c.word.active) {
            while (i_ < t_.size() && t_[i_] != '\n') ++i_;
          } else {
            c.word.text += ch;
            ++i_;
          }
          break;
        case '\'':
          c.word.active = true;
          single_quoted(c);
          break;
        case '"':
          c.word.active = true;
          double_quoted(c);
          break;
        case '\\':
          c.word.active = true;
          c.word.opaque = true;
          i_ += (i_ + 1 < t_.size()) ? 2 : 1;
          break;
        case '<':
        case '>':
          // fish ends a word at a redirection, but not always a keyword: refuse the doubt.
          if (c.word.active && c.command && !c.word.opaque && is_block_keyword(c.word.text))
            return fail(Breakout::KeywordOutOfPlace);
          [[fallthrough]];
        default:
          c.word.active = true;
          c.word.text += ch;
          ++i_;
          break;
      }
    }
    if (failed()) return;
    finish_word(c);
    if (failed()) return;
    // Running out of text inside a substitution means its closing parenthesis is missing.
    if (in_substitution) return fail(Breakout::Parentheses);
    // "if true; ls" ends at depth 1 and is refused here.
    if (c.depth != 0) fail(Breakout::Unbalanced);
  }

  static constexpr int kMaxNesting = 32;

  std::string_view t_;
  std::size_t i_ = 0;
  int nesting_ = 0;
  std::optional<Breakout> fail_;
  bool stop_ = false;
};

// ---- rendering ------------------------------------------------------------------------------------
std::string detection_block() {
  static const std::string block =
    "    " ZW_SHELL_OVERRIDE_HEADER "\n"
    "    set -l __zw_term \"\"\n"
    "    string match -q -- '*/zarnwick/terminals/*' \"$STARSHIP_CONFIG\"; and set -e STARSHIP_CONFIG\n"
    "    string match -q -- '*/zarnwick/terminals/*' \"$ZARNWICK_FASTFETCH_CONFIG\"; and set -e ZARNWICK_FASTFETCH_CONFIG\n" +
    fish_terminal_chain("    ") +
    "    if test -n \"$__zw_term\"\n"
    "        set -l __zw_cfg_home \"$HOME/.config\"\n"
    "        if test -n \"$XDG_CONFIG_HOME\"\n"
    "            set __zw_cfg_home \"$XDG_CONFIG_HOME\"\n"
    "        end\n"
    "        set -l __zw_base \"$__zw_cfg_home/zarnwick/terminals/$__zw_term\"\n"
    "        if test -f \"$__zw_base/starship.toml\"\n"
    "            " ZW_FISH_STARSHIP_EXPORT " \"$__zw_base/starship.toml\"\n"
    "        end\n"
    "        if test -f \"$__zw_base/fastfetch.jsonc\"\n"
    "            " ZW_FISH_FETCH_EXPORT " \"$__zw_base/fastfetch.jsonc\"\n"
    "        end\n"
    "    end\n"
    "\n";
  return block;
}

// Defines the fastfetch function only if there is something for it to start. The begin and end
// group the two file tests, so that the or applies to both together.
constexpr std::string_view kFetchWrapper =
    "    if begin; test -x " ZW_SHELL_FETCH_STARTER_QUOTED "; and test -f " ZW_SHELL_FETCH_MARKER_QUOTED "; end; or test -x \"$ZARNWICK_FETCH_BIN\"\n"
    "        function fastfetch --wraps fastfetch\n"
    "            if test -n \"$ZARNWICK_FETCH_BIN\"; and test -x \"$ZARNWICK_FETCH_BIN\"\n"
    "                \"$ZARNWICK_FETCH_BIN\" $argv\n"
    "            else\n"
    "                " ZW_SHELL_FETCH_STARTER_QUOTED " $argv\n"
    "            end\n"
    "        end\n"
    "    end\n";

constexpr std::string_view kGreetingGuard =
    ZW_FISH_GREETING_GUARD "\n"
    "        function fish_greeting\n"
    "        end\n"
    "    end\n";

// One branch runs, the first that fits, from the ZARNWICK_FETCH_BIN program down to plain
// fastfetch. analyze_fish_config tells autostart from the wrapper by the missing $argv on the
// starter's line, so the calls here must stay without it.
constexpr std::string_view kAutostart =
    "    # Fastfetch autostart\n"
    "    if test -n \"$ZARNWICK_FETCH_BIN\"; and test -f \"$ZARNWICK_FETCH_BIN\"; and test -x \"$ZARNWICK_FETCH_BIN\"\n"
    "        \"$ZARNWICK_FETCH_BIN\"\n"
    "    else if test -x " ZW_SHELL_FETCH_STARTER_QUOTED "\n"
    "        " ZW_SHELL_FETCH_STARTER_QUOTED "\n"
    "    else if type -q zarnwick-fetch\n"
    "        zarnwick-fetch\n"
    "    else if set -q ZARNWICK_FASTFETCH_CONFIG; and type -q fastfetch\n"
    "        " ZW_SHELL_FASTFETCH_CONFIG_CALL "\n"
    "    else if type -q fastfetch\n"
    "        fastfetch\n"
    "    end\n"
    "\n";

// Besides playing the animation, the text holds back a start-up greeting. A temporary fastfetch
// function swallows the first call after it and puts a saved function back; if no call comes, the
// first fish_prompt event does the same, so later calls work again.
std::string animation_section(const Path& player) {
  const std::string p = fish_quote(lib::path_to_lossy_text(player));
  std::string out;
  out += "    # Mirevane startup animation\n";
  out += "    if test -z \"$MRV_ANIMATION_DONE\"; and test -f " + p + "\n";
  // Exported, so shells started from this one inherit it and do not play again; set before the
  // player runs.
  out += "        set --global --export MRV_ANIMATION_DONE 1\n";
  out += "        sh " + p + "\n";
  out +=
      "        set --global __zarnwick_ff_suppressed 1\n"
      "        if functions -q fastfetch\n"
      "            functions -c fastfetch __zarnwick_ff_saved\n"
      "        end\n"
      "        function __zarnwick_ff_restore\n"
      "            if set -q __zarnwick_ff_suppressed\n"
      "                set -e __zarnwick_ff_suppressed\n"
      "                functions -e fastfetch\n"
      "                if functions -q __zarnwick_ff_saved\n"
      "                    functions -c __zarnwick_ff_saved fastfetch\n"
      "                    functions -e __zarnwick_ff_saved\n"
      "                end\n"
      "            end\n"
      "        end\n"
      "        function fastfetch --description \"Zarnwick startup greeting suppressor\"\n"
      "            __zarnwick_ff_restore\n"
      "        end\n"
      "        function __zarnwick_cleanup --on-event fish_prompt\n"
      "            __zarnwick_ff_restore\n"
      "            functions -e __zarnwick_cleanup __zarnwick_ff_restore 2>/dev/null\n"
      "        end\n"
      "    end\n";
  return out;
}

// Builds a prompt handler that sends window colours only when the situation changed. The order of
// cases is their priority, as the branches form one if chain: after a failed command in a git
// folder the error colours win, if they are set.
std::string situation_section(const ShellSituationColors& colors) {
  struct Case {
    const std::optional<SituationColorPair>* style;
    std::string_view test;  // "{}" = if / else if
    std::string_view state;
  };
  const Case cases[] = {
      {&colors.error, "        if test $rc -ne 0\n", "error"},
      {&colors.root, "        {} functions -q fish_is_root_user; and fish_is_root_user; or test \"$EUID\" = 0\n", "root"},
      {&colors.ssh, "        {} set -q SSH_CONNECTION; or set -q SSH_TTY\n", "ssh"},
      {&colors.git, "        {} type -q git; and git rev-parse --is-inside-work-tree >/dev/null 2>&1\n", "git"},
  };
  std::string branches;
  for (const auto& c : cases) {
    auto pair = resolve_situation_pair(*c.style, colors.default_background, colors.default_foreground);
    // A situation without colours gets no branch. The next one that has them then starts the
    // chain, so with only ssh and git set the branches begin with "if" and "else if".
    if (!pair) continue;
    branches += fmt::format(fmt::runtime(c.test), branches.empty() ? "if" : "else if");
    branches += fmt::format("            set st {}\n            set bg \"{}\"\n            set fg \"{}\"\n", c.state,
                            pair->first, pair->second);
  }
  if (branches.empty()) return {};
  branches += "        end\n";
  // The handler saves $status first, since isatty would overwrite it, and returns it at the end.
  // _MRV_SIT_STATE is erased at the start, so the first prompt sends the colours; after that, two
  // failed commands in a row send them once. Sequences 11 and 10 set the terminal's background and
  // foreground.
  return fmt::format(
      "    # Zarnwick situation window colors\n"
      "    set -e _MRV_SIT_STATE\n"
      "    function __zarnwick_situation_prompt --on-event fish_prompt\n"
      "        set -l rc $status\n"
      "        isatty stdout; or return $rc\n"
      "        set -l st default\n"
      "        set -l bg \"{}\"\n"
      "        set -l fg \"{}\"\n"
      "{}"
      "        if test \"$_MRV_SIT_STATE\" != \"$st\"\n"
      "            set -g _MRV_SIT_STATE $st\n"
      "            printf '\\033]11;%s\\007\\033]10;%s\\007' \"$bg\" \"$fg\"\n"
      "        end\n"
      "        return $rc\n"
      "    end\n",
      colors.default_background, colors.default_foreground, branches);
}

// ---- reading --------------------------------------------------------------------------------------
void read_alias(std::string_view rest, ShellApplyRequest& r) {
  rest = lib::trim_unicode(rest);
  if (rest.starts_with("-- ")) rest.remove_prefix(3);
  const auto ws = std::find_if(rest.begin(), rest.end(), is_ascii_space);
  const std::size_t ws_at = static_cast<std::size_t>(ws - rest.begin());
  const std::size_t eq = rest.find('=');
  std::string name, value;
  if (eq != std::string_view::npos && eq < ws_at) {
    name = std::string(lib::trim_unicode(rest.substr(0, eq)));
    value = decode_fish_value(rest.substr(eq + 1));
  } else {
    if (ws == rest.end()) return;
    name = std::string(lib::trim_unicode(rest.substr(0, ws_at)));
    value = decode_fish_value(rest.substr(ws_at + 1));
  }
  if (name == "fastfetch" && value.find("zarnwick-fetch") != std::string::npos) return;
  r.aliases[name] = value;
}

// Skips a double-quoted value with $ or ( in it, such as "$HOME/bin": taken as literal text it
// would be written back in single quotes and no longer expand.
void read_variable(std::string_view rest, ShellApplyRequest& r) {
  const auto ws = std::find_if(rest.begin(), rest.end(), is_ascii_space);
  if (ws == rest.end() || ws == rest.begin()) return;
  const std::string_view name = rest.substr(0, static_cast<std::size_t>(ws - rest.begin()));
  if (!std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      }))
    return;
  const std::string_view value = lib::trim_unicode(rest.substr(name.size()));
  bool accepted = false;
  if (!value.empty() && value[0] == '\'') {
    accepted = unquote_fish_single(value).has_value();
  } else if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    accepted = value.substr(1, value.size() - 2).find_first_of("$(") == std::string_view::npos;
  } else {
    accepted = !value.empty() && std::all_of(value.begin(), value.end(), is_bare_word_char);
  }
  if (accepted) r.env_vars[std::string(name)] = decode_fish_value(value);
}

bool path_exists(const Path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0;
}

// ---- the adapter ----------------------------------------------------------------------------------
class FishShellAdapter final : public ShellAdapter {
 public:
  explicit FishShellAdapter(Path folder) : folder_(std::move(folder)) {}

  std::string adapter_id() const override { return "fish"; }
  std::string adapter_display_name() const override { return "Fish Shell"; }
  IntegrationTarget shell_block_target() const override { return ManagedBlockTarget{folder_ / "config.fish", "#"}; }

  Result<std::optional<ShellApplyRequest>> shell_read_current() const override {
    return fish_read_current(folder_, false);
  }

  Issues shell_validate(const ShellApplyRequest& request) const override { return validate_fish_request(request); }

  // Only plans: the block goes to config.fish, and the two older conf.d files are marked for
  // removal if they are there. Left in place, fish would run them along with the block and set
  // things twice.
  Result<PlannedComponent> shell_render_block(const ShellApplyRequest& request) const override {
    if (auto dir = lib::require_absolute_dir(folder_); !dir) return std::unexpected(dir.error());
    auto body = render_fish_block(request);
    if (!body) return std::unexpected(body.error());
    PlannedComponent component;
    component.files.push_back(PlannedFile{folder_ / "config.fish",
                                          lib::lang_text("Zarnwick-Block in config.fish aktualisieren",
                                                         "Update Zarnwick managed block in config.fish"),
                                          managed::ManagedBlock{std::move(*body), "#"}});
    for (const Path& old : {fish_managed_file_path(folder_), folder_ / "conf.d/mirevane.fish"}) {
      if (!path_exists(old)) continue;
      component.files.push_back(
          PlannedFile{old,
                      lib::lang_text("Alte Fish-Datei in conf.d entfernen, die der Block in config.fish ersetzt",
                                     "Remove legacy conf.d Fish file superseded by config.fish managed block"),
                      managed::Remove{}});
    }
    return component;
  }

  std::optional<std::string> shell_prompt_init_line(std::string_view prompt_tool) const override {
    if (prompt_tool != "starship") return std::nullopt;
    return std::string(
        "if status is-interactive\n    if type -q starship\n        starship init fish | source\n"
        "        enable_transience\n    end\nend");
  }

  std::string shell_export_line(std::string_view name, std::string_view value) const override {
    return fmt::format("set -gx {} {}", name, fish_quote(value));
  }

  Result<void> shell_write_file(std::string_view content) const override {
    auto dir = lib::require_absolute_dir(folder_);
    if (!dir) return std::unexpected(dir.error());
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) return std::unexpected(lib::AppError::from_error_code(ec));
    return lib::atomic_write(folder_ / "config.fish", content);
  }

  std::vector<Path> shell_files() const override {
    return {folder_ / "config.fish", fish_managed_file_path(folder_), folder_ / "conf.d/mirevane.fish"};
  }

 private:
  Path folder_;
};

}  // namespace

// In fish's single quotes only the backslash and the quote itself are special, so escaping these
// two is enough: it's becomes 'it\'s', while $ and ( stay plain text. unquote_fish_single undoes
// it.
std::string fish_quote(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '\'') out += "\\'";
    else out += c;
  }
  out += '\'';
  return out;
}

std::optional<std::string> fish_alias_breakout_reason(std::string_view value) {
  auto reason = AliasScanner(value).run();
  if (!reason) return std::nullopt;
  return breakout_text(*reason);
}

Issues validate_fish_request(const ShellApplyRequest& request) {
  Issues issues = validate_shell_request(request);
  for (const auto& [name, value] : request.aliases)
    if (auto reason = fish_alias_breakout_reason(value))
      design::validation::push_issue_at_formatted(
          issues, "aliases." + name,
          design::validation::localized("Unsicherer Fish-Alias-Wert für „{}“: {}", "Unsafe Fish alias value for '{}': {}",
                                        name, *reason));
  return issues;
}

// Validates the request itself, so no caller gets text for one with an error; issues of lower
// severity do not stop it. The order of the sections matters: detection_block has to come before
// the starship and fastfetch calls, which use the variables it sets.
Result<std::string> render_fish_block(const ShellApplyRequest& r) {
  const Issues issues = validate_fish_request(r);
  if (design::validation::has_errors(issues)) {
    std::string joined;
    for (const auto& issue : issues) {
      if (issue.severity != design::validation::IssueSeverity::Error) continue;
      if (!joined.empty()) joined += ", ";
      joined += issue.message;
    }
    return std::unexpected(lib::AppError::validation_failed(design::validation::localized(
        "Prüfung der Fish-Konfiguration fehlgeschlagen: {}", "Fish configuration validation failed: {}", joined)));
  }
  const bool autostart = has_integration(r, "fastfetch");
  const bool wrapper = autostart || has_integration(r, "fastfetch-alias");

  std::string text = "# ── Zarnwick Fish Configuration ";
  for (int i = 0; i < 45; ++i) text += "─";
  text += "\n# Automatically generated. External settings are preserved.\n\nif status is-interactive\n";

  if (!r.env_vars.empty()) {
    text += "    # Environment Variables\n";
    for (const auto& [name, value] : r.env_vars) text += fmt::format("    set -gx {} {}\n", name, fish_quote(value));
    text += "\n";
  }
  std::string aliases;
  for (const auto& [name, value] : r.aliases) {
    // alias and the wrapper both define a function of this name, so only the wrapper is written.
    if (wrapper && name == "fastfetch") continue;
    aliases += fmt::format("    alias {}{} {}\n", value.starts_with("-") ? "-- " : "", name, fish_quote(value));
  }
  if (!aliases.empty()) text += "    # Aliases\n" + aliases + "\n";
  if (wrapper || r.prompt_hook) text += detection_block();
  if (r.prompt_hook && (*r.prompt_hook == "starship" || r.prompt_hook->find("starship init") != std::string::npos)) {
    text += "    # Starship Prompt\n    if type -q starship\n        " ZW_SHELL_STARSHIP_INIT "fish | source\n";
    auto transient = r.options.find("zarnwick_prompt_transient");
    // On unless the option is really the boolean false: a missing option or the string "false"
    // leaves it on.
    const bool off = transient != r.options.end() && transient->second.is_boolean() && !transient->second.get<bool>();
    if (!off) text += "        enable_transience\n";
    text += "    end\n\n";
  }
  if (wrapper) text += kFetchWrapper;
  if (autostart || r.animation_player) text += kGreetingGuard;
  // With an animation the autostart is left out, but the greeting guard above is still written.
  if (autostart && !r.animation_player) text += kAutostart;
  if (r.animation_player) text += animation_section(*r.animation_player);
  if (r.situation_colors) text += situation_section(*r.situation_colors);
  text += "end\n";
  return text;
}

Path fish_managed_file_path(const Path& fish_folder) { return fish_folder / "conf.d/zarnwick.fish"; }

// Three outcomes: an error, success without a value when none of the three files exists, or a
// request. A config.fish without a block still gives a request, with its whole text in
// unmanaged_text; analyze_unmarked decides whether settings are read from such a file too.
Result<std::optional<ShellApplyRequest>> fish_read_current(const Path& folder, bool analyze_unmarked) {
  if (auto dir = lib::require_absolute_dir(folder); !dir) return std::unexpected(dir.error());
  const Path config = folder / "config.fish";
  const Path current = fish_managed_file_path(folder);
  const Path legacy = folder / "conf.d/mirevane.fish";
  const bool has_config = path_exists(config), has_current = path_exists(current), has_legacy = path_exists(legacy);
  if (!has_config && !has_current && !has_legacy) return std::optional<ShellApplyRequest>{};

  ShellApplyRequest r;
  r.shell_id = "fish";
  r.config_path = config;
  std::string unmanaged;
  if (has_config) {
    auto text = lib::read_text_file_shared(config, lib::kTextFileCap);
    if (!text) return std::unexpected(text.error());
    if (auto split = managed::split_at_managed_block(**text, "#")) {
      analyze_fish_config(split->body, r);
      unmanaged = split->before + "\n" + split->after;
    } else {
      if (analyze_unmarked) analyze_fish_config(**text, r);
      unmanaged = **text;
    }
  }
  if (has_current || has_legacy) {
    // Only one of the two is read, current before legacy. It comes after config.fish, so for an
    // alias or variable set in both its value wins.
    auto text = lib::read_text_file_shared(has_current ? current : legacy, lib::kTextFileCap);
    if (!text) return std::unexpected(text.error());
    analyze_fish_config(**text, r);
  }
  r.unmanaged_text = std::move(unmanaged);
  return std::optional{std::move(r)};
}

// Adds to r without clearing it, so it can run over several texts in turn. It matches trimmed
// lines and does not follow if or function, so a line counts wherever it stands.
void analyze_fish_config(std::string_view text, ShellApplyRequest& r) {
  if (auto player = find_animation_player_call(text, unquote_fish_single)) r.animation_player = Path(*player);
  for (std::string_view line : trimmed_lines(text)) {
    if (line.empty() || line.starts_with("#")) continue;
    if (line.find(kFishStarshipInit) != std::string_view::npos) r.prompt_hook = "starship";
    // These mark the wrapper. The starter's line with $argv belongs to the wrapper's function; the
    // one without it, tested below, is the autostart.
    if ((line.size() > 15 && line.starts_with(kFishFetchAlias) && line.find("zarnwick-fetch") != std::string_view::npos) ||
        line == "function fastfetch --wraps fastfetch" || line == "\"$HOME/.local/bin/zarnwick-fetch\" $argv") {
      add_integration(r, "fastfetch-alias");
      continue;
    }
    if (line == "fastfetch" || line.starts_with("fastfetch ") || line == "zarnwick-fetch" ||
        line == "\"$HOME/.local/bin/zarnwick-fetch\"")
      add_integration(r, "fastfetch");
    // No prefix below is shorter than 6 characters. Lines with $__zw_base/ come from
    // detection_block and hold paths for one terminal, not variables of the user.
    if (line.size() < 6 || line.find("$__zw_base/") != std::string_view::npos) continue;
    if (line.starts_with("alias ")) {
      read_alias(line.substr(6), r);
    } else if (line.starts_with("set -gx ")) {
      read_variable(line.substr(8), r);
    } else if (line.starts_with("set -x ")) {
      read_variable(line.substr(7), r);
    }
  }
}

// Quoted pieces side by side are joined, 'a''b' giving ab, but a character between or after them
// outside quotes, a blank included, means no value. A pair of quotes with nothing inside gives an
// empty string, which is different from no value.
std::optional<std::string> unquote_fish_single(std::string_view text) {
  text = lib::trim_unicode(text);
  if (text.empty() || text[0] != '\'') return std::nullopt;
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!quoted) {
      if (c != '\'') return std::nullopt;
      quoted = true;
    } else if (c == '\\') {
      if (i + 1 >= text.size()) return std::nullopt;
      if (text[i + 1] == '\'' || text[i + 1] == '\\') {
        out += text[++i];
      } else {
        out += '\\';
      }
    } else if (c == '\'') {
      quoted = false;
    } else {
      out += c;
    }
  }
  if (quoted) return std::nullopt;
  return out;
}

// Has no failure answer: text that is not well quoted comes back trimmed but otherwise as written.
// In double quotes a backslash goes away before a quote, a $ or another backslash, so "a\$b" gives
// a$b; other backslashes stay.
std::string decode_fish_value(std::string_view text) {
  text = lib::trim_unicode(text);
  if (text.empty()) return {};
  if (text[0] == '\'') return unquote_fish_single(text).value_or(std::string(text));
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    const std::string_view inner = text.substr(1, text.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '\\' && i + 1 < inner.size() && std::string_view("\"$\\").find(inner[i + 1]) != std::string_view::npos)
        out += inner[++i];
      else
        out += inner[i];
    }
    return out;
  }
  return std::string(text);
}

}  // namespace zarnwick::adapters::shells

namespace zarnwick::adapters {

std::shared_ptr<const ShellAdapter> make_fish_adapter(const FishAdapterData& data) {
  // Block mode only: the text always goes into config.fish.
  return std::make_shared<const shells::FishShellAdapter>(data.folder);
}

}  // namespace zarnwick::adapters
