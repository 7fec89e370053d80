#include "adapters/shells/shell_rules.hpp"

#include "adapters/terminal_detection.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>

#include "lib/unicode.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::adapters::shells {
namespace {

using design::validation::localized;
using design::validation::push_issue;
using design::validation::push_issue_at;
using design::validation::push_issue_at_formatted;

// Code points of valid UTF-8, nullopt when the text is not valid UTF-8.
std::optional<std::u32string> code_points(std::string_view text) {
  std::u32string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto cp = lib::decode_utf8_at(text, pos);
    if (!cp) return std::nullopt;
    out.push_back(*cp);
  }
  return out;
}

bool is_control_cp(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

bool has_newline_or_nul(std::string_view text) { return text.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos; }

bool valid_env_name(std::string_view name) {
  if (name.empty()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

bool valid_alias_name(std::string_view name) {
  if (name.empty() || name[0] == '-') return false;
  auto cps = code_points(name);
  if (!cps) return false;
  return std::all_of(cps->begin(), cps->end(), [](char32_t cp) {
    return lib::is_unicode_alphanumeric(cp) || std::u32string_view(U"_.+:@-").find(cp) != std::u32string_view::npos;
  });
}

bool valid_integration_id(std::string_view id) {
  if (lib::trim_unicode(id).empty()) return false;
  constexpr std::string_view forbidden("\0\"$&';\\`|", 9);
  if (id.find_first_of(forbidden) != std::string_view::npos) return false;
  std::size_t pos = 0;
  while (pos < id.size()) {
    auto cp = lib::decode_utf8_at(id, pos);
    if (!cp) {
      ++pos;  // an invalid byte is no white space
      continue;
    }
    if (lib::is_unicode_white_space(*cp)) return false;
  }
  return true;
}

bool valid_animation_player(const Path& player) {
  const std::string& text = player.native();
  auto cps = code_points(text);
  if (!cps || text.empty() || text[0] != '/') return false;
  if (player.filename() != "play.sh") return false;
  return std::none_of(cps->begin(), cps->end(), is_control_cp);
}

bool valid_prompt_hook(std::string_view hook) {
  std::size_t pos = 0;
  while (pos < hook.size()) {
    auto cp = lib::decode_utf8_at(hook, pos);
    if (!cp) {
      ++pos;
      continue;
    }
    if (is_control_cp(*cp)) return false;
  }
  return true;
}

}  // namespace

Issues validate_shell_request(const ShellApplyRequest& r) {
  Issues issues;
  if (lib::trim_unicode(r.shell_id).empty())
    push_issue(issues, "shell_id", "Die Shell-Kennung darf nicht leer sein", "Shell identifier cannot be empty");
  for (const auto& [name, value] : r.env_vars) {
    const std::string field = "env_vars." + name;
    if (!valid_env_name(name))
      push_issue_at_formatted(issues, field,
                              localized("Ungültiger Name einer Umgebungsvariable: „{}“",
                                        "Invalid environment variable name: '{}'", name));
    if (has_newline_or_nul(value))
      push_issue_at(issues, field,
                    "Der Wert einer Umgebungsvariable enthält einen verbotenen Zeilenumbruch oder ein Nullzeichen",
                    "Environment variable value contains forbidden newline or null character");
  }
  for (const auto& [name, value] : r.aliases) {
    const std::string field = "aliases." + name;
    if (!valid_alias_name(name))
      push_issue_at_formatted(
          issues, field,
          localized("Ungültiger Alias-Name „{}“: Ein Alias-Name darf nur Buchstaben, Ziffern und _ . + : @ - "
                    "enthalten (und nicht mit - beginnen)",
                    "Invalid alias name '{}': an alias name may only contain letters, digits and _ . + : @ - "
                    "(and must not start with -)",
                    name));
    if (has_newline_or_nul(value))
      push_issue_at_formatted(issues, field,
                              localized("Die Alias-Definition für „{}“ enthält einen verbotenen Zeilenumbruch oder ein "
                                        "Nullzeichen",
                                        "Alias definition for '{}' contains forbidden newline or null character", name));
  }
  for (const auto& id : r.tool_integrations)
    if (!valid_integration_id(id))
      push_issue_at_formatted(issues, "tool_integrations",
                              localized("Ungültige Kennung für die Werkzeug-Einbindung „{}“",
                                        "Invalid tool integration identifier '{}'", id));
  if (r.animation_player && !valid_animation_player(*r.animation_player))
    push_issue(issues, "animation_player",
               "Der Abspieler der Start-Animation muss ein absoluter Pfad zu play.sh ohne Steuerzeichen sein",
               "The startup animation player must be an absolute path to play.sh without control characters");
  if (r.prompt_hook && !valid_prompt_hook(*r.prompt_hook))
    push_issue(issues, "prompt_hook",
               "Der Prompt-Hook darf keine Steuerzeichen, Zeilenumbrüche oder Nullzeichen enthalten",
               "Prompt hook cannot contain control characters, newlines, or null bytes");
  if (const auto& sc = r.situation_colors) {
    if (!is_hex_rgb(sc->default_background) || !is_hex_rgb(sc->default_foreground))
      push_issue(issues, "situation_colors", "Die Standardfarben für Situationen müssen gültige #RRGGBB-Farben sein",
                 "Situation default colors must be valid #RRGGBB hex strings");
    for (const auto* style : {&sc->root, &sc->ssh, &sc->git, &sc->error}) {
      if (!*style) continue;
      if ((*style)->background && !is_hex_rgb(*(*style)->background))
        push_issue(issues, "situation_colors", "Ungültige Hintergrundfarbe für eine Situation",
                   "Invalid situation background hex");
      if ((*style)->foreground && !is_hex_rgb(*(*style)->foreground))
        push_issue(issues, "situation_colors", "Ungültige Vordergrundfarbe für eine Situation",
                   "Invalid situation foreground hex");
    }
  }
  return issues;
}

std::string quote_posix_word(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  out += '\'';
  return out;
}

std::string render_startup_animation_call(const Path& player) {
  const std::string p = quote_posix_word(lib::path_to_lossy_text(player));
  std::string out;
  out += "# Mirevane startup animation\n";
  out += "if [ -z \"${MRV_ANIMATION_DONE-}\" ] && [ -f " + p + " ]; then\n";
  out += "    MRV_ANIMATION_DONE=1\n";
  out += "    export MRV_ANIMATION_DONE\n";
  out += "    sh " + p + "\n";
  out +=
      "    __zarnwick_ff_saved=\"$(typeset -f fastfetch 2>/dev/null)\"\n"
      "    __zarnwick_ff_restore() {\n"
      "        local rc=$?\n"
      "        if [ -n \"${__zarnwick_ff_suppressed-}\" ]; then\n"
      "            unset __zarnwick_ff_suppressed\n"
      "            unset -f fastfetch\n"
      "            if [ -n \"${__zarnwick_ff_saved-}\" ]; then\n"
      "                eval \"function ${__zarnwick_ff_saved}\"\n"
      "            fi\n"
      "            unset __zarnwick_ff_saved\n"
      "        fi\n"
      "        return $rc\n"
      "    }\n"
      "    __zarnwick_ff_suppressed=1\n"
      "    function fastfetch { __zarnwick_ff_restore; }\n"
      "    if [ -n \"${ZSH_VERSION-}\" ]; then\n"
      "        precmd_functions+=(__zarnwick_ff_restore)\n"
      "    elif [ -n \"${BASH_VERSION-}\" ]; then\n"
      "        if declare -p PROMPT_COMMAND 2>/dev/null | grep -q 'declare -a'; then\n"
      "            PROMPT_COMMAND+=(__zarnwick_ff_restore)\n"
      "        else\n"
      "            PROMPT_COMMAND=\"${PROMPT_COMMAND:+$PROMPT_COMMAND\n"
      "}__zarnwick_ff_restore\"\n"
      "        fi\n"
      "    fi\n"
      "fi\n";
  return out;
}

std::optional<std::pair<std::string, std::string>> resolve_situation_pair(const std::optional<SituationColorPair>& style,
                                                                        std::string_view default_background,
                                                                        std::string_view default_foreground) {
  if (!style || (!style->background && !style->foreground)) return std::nullopt;
  return std::pair{style->background.value_or(std::string(default_background)),
                   style->foreground.value_or(std::string(default_foreground))};
}

bool is_hex_rgb(std::string_view text) {
  return text.size() == 7 && text[0] == '#' &&
         std::all_of(text.begin() + 1, text.end(), [](char c) { return g_ascii_isxdigit(c); });
}

// ---- readers -------------------------------------------------------------------------------------
std::optional<std::string> unquote_posix_single(std::string_view text) {
  text = lib::trim_unicode(text);
  if (text.empty() || text[0] != '\'') return std::nullopt;
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '\'') quoted = false;
      else out += c;
    } else if (c == '\'') {
      quoted = true;
    } else if (c == '\\') {
      if (i + 1 >= text.size()) return std::nullopt;
      // Takes one whole UTF-8 character literally.
      std::size_t pos = i + 1;
      if (!lib::decode_utf8_at(text, pos)) pos = i + 2;
      out.append(text.substr(i + 1, pos - i - 1));
      i = pos - 1;
    } else {
      return std::nullopt;
    }
  }
  if (quoted) return std::nullopt;
  return out;
}

std::string decode_shell_value(std::string_view text) {
  text = lib::trim_unicode(text);
  if (text.empty()) return {};
  if (text[0] == '\'') return unquote_posix_single(text).value_or(std::string(text));
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    const std::string_view inner = text.substr(1, text.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '\\' && i + 1 < inner.size() && std::string_view("\"$\\`").find(inner[i + 1]) != std::string_view::npos) {
        out += inner[++i];
      } else {
        out += inner[i];
      }
    }
    return out;
  }
  return std::string(text);
}

std::optional<std::pair<std::string, std::string>> parse_alias_definition(std::string_view text) {
  if (auto eq = text.find('='); eq != std::string_view::npos)
    return std::pair{std::string(lib::trim_unicode(text.substr(0, eq))), decode_shell_value(text.substr(eq + 1))};
  auto ws = std::find_if(text.begin(), text.end(), is_ascii_space);
  if (ws == text.end()) return std::nullopt;
  const std::size_t at = static_cast<std::size_t>(ws - text.begin());
  return std::pair{std::string(lib::trim_unicode(text.substr(0, at))), decode_shell_value(text.substr(at + 1))};
}

std::optional<std::pair<std::string, std::string>> parse_export_assignment(std::string_view text) {
  const auto eq = text.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view name = lib::trim_unicode(text.substr(0, eq));
  const std::string_view value = lib::trim_unicode(text.substr(eq + 1));
  if (name.empty() || value.empty()) return std::nullopt;
  bool accepted = false;
  if (value[0] == '\'') {
    accepted = unquote_posix_single(value).has_value();
  } else if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    accepted = value.substr(1, value.size() - 2).find_first_of("$`") == std::string_view::npos;
  } else {
    accepted = std::all_of(value.begin(), value.end(), is_bare_word_char);
  }
  if (!accepted) return std::nullopt;
  return std::pair{std::string(name), decode_shell_value(value)};
}

std::optional<std::string> find_animation_player_call(std::string_view text, const Unquoter& unquote) {
  const auto lines = trimmed_lines(text);
  auto marker = std::find(lines.begin(), lines.end(), std::string_view("# Mirevane startup animation"));
  if (marker == lines.end()) return std::nullopt;
  for (auto it = marker + 1; it != lines.end() && it - marker <= 4; ++it) {
    if (!it->starts_with("sh ")) continue;
    if (auto path = unquote(it->substr(3))) return path;
  }
  return std::nullopt;
}

// ---- helpers ---------------------------------------------------------------------------------------
bool is_bare_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_./:@%+=,-").find(c) != std::string_view::npos;
}

bool is_ascii_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> trimmed_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(lib::trim_unicode(line));
    start = end + 1;
  }
  return lines;
}

std::string indent_lines(std::string_view text, std::string_view indent) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (!line.empty()) {
      out += indent;
      out += line;
    }
    out += '\n';
    start = end + 1;
  }
  return out;
}

bool has_integration(const ShellApplyRequest& request, std::string_view id) {
  return std::find(request.tool_integrations.begin(), request.tool_integrations.end(), id) !=
         request.tool_integrations.end();
}

void add_integration(ShellApplyRequest& request, std::string_view id) {
  if (!has_integration(request, id)) request.tool_integrations.emplace_back(id);
}

namespace {

// One shell's spelling of the chain's parts.
struct ChainSyntax {
  std::string_view first, next, then, end;     // "if ", "elif ", "; then", "fi"
  std::string_view value_test, set_test, join;  // "{0}" the variable, "{1}" the value
  std::string_view assign;                       // "{0}" the terminal id
};

std::string render_chain(const ChainSyntax& syntax, std::string_view indent) {
  std::string out;
  bool first = true;
  for (const auto& rule : adapters::terminal_rules()) {
    std::string condition;
    for (const auto& test : rule.any_of) {
      if (!condition.empty()) condition += syntax.join;
      condition += test.value.empty() ? fmt::format(fmt::runtime(syntax.set_test), test.name)
                                      : fmt::format(fmt::runtime(syntax.value_test), test.name, test.value);
    }
    out += fmt::format("{}{}{}{}\n", indent, first ? syntax.first : syntax.next, condition, syntax.then);
    out += fmt::format("{}    {}\n", indent, fmt::format(fmt::runtime(syntax.assign), rule.terminal));
    first = false;
  }
  out += fmt::format("{}{}\n", indent, syntax.end);
  return out;
}

}  // namespace

std::string posix_terminal_chain() {
  static const std::string chain = render_chain(
      {"if ", "elif ", "; then", "fi", "[ \"${{{0}-}}\" = \"{1}\" ]", "[ -n \"${{{0}-}}\" ]", " || ", "__zw_term=\"{0}\""},
      "");
  return chain;
}

std::string fish_terminal_chain(std::string_view indent) {
  return render_chain({"if ", "else if ", "", "end", "test \"${0}\" = \"{1}\"", "test -n \"${0}\"", "; or ",
                       "set __zw_term \"{0}\""},
                      indent);
}

}  // namespace zarnwick::adapters::shells
