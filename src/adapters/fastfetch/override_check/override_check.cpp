/*
 * Searches shell start files for lines that make fastfetch run with a logo of their own, and can
 * put a mark before such lines to disable them. Each file is read up to a size cap and scanned
 * line by line for aliases, functions and direct calls; an alias or function may also lead to a
 * script, which is then read as well. Findings carry line numbers counted from 1, and
 * disable_override_lines expects the same numbering. Nothing here writes a file: the disabled text
 * is returned to the caller.
 */
#include "adapters/fastfetch/override_check/override_check.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "adapters/paths.hpp"
#include "adapters/registry/registry.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "system/text/text.hpp"

namespace zarnwick::adapters::fastfetch {
namespace fs = std::filesystem;
using lib::AppError;
using platform::json::Json;

namespace {

constexpr std::uint64_t kStartFileCap = 512 * 1024;
constexpr std::uint64_t kScriptCap = 64 * 1024;
// Counts the lines after the one that opens the function.
constexpr std::size_t kFunctionBodyLines = 30;

// Words are runs of characters that are not Unicode white space; lines end at line feeds.
using system::text::split_lines;
using system::text::split_white;

// Expects a line already trimmed at the front; an indented comment would be missed otherwise.
bool is_comment(std::string_view trimmed) { return trimmed.starts_with('#'); }

bool starts_with_space_or(std::string_view text, char other) {
  if (text.empty()) return false;
  if (text.front() == other) return true;
  std::size_t pos = 0;
  const auto cp = lib::decode_utf8_at(text, pos);
  return cp && lib::is_unicode_white_space(*cp);
}

// In bytes, so that a white space character of several bytes is removed whole. An undecodable byte
// counts as one.
std::size_t first_char_length(std::string_view text) {
  std::size_t pos = 0;
  if (!lib::decode_utf8_at(text, pos)) return 1;
  return pos;
}

// Judges only the first path that resolve_alias_script finds; later words are not tried when that
// script has no logo.
std::optional<Path> overriding_script(std::string_view text, const Path& root) {
  auto script = resolve_alias_script(text, root);
  if (script && script_overrides_logo(*script)) return script;
  return std::nullopt;
}

// The alias target when the line defines an alias or abbreviation named fastfetch.
std::optional<std::string_view> alias_target(std::string_view line) {
  // The longer abbr forms must come before the bare one, which would also match "abbr -a
  // fastfetch" and then find "-a" where the name belongs.
  for (std::string_view prefix : {"alias ", "abbr -a ", "abbr --add ", "abbr "}) {
    if (!line.starts_with(prefix)) continue;
    std::string_view rest = lib::trim_unicode_start(line.substr(prefix.size()));
    if (!rest.starts_with("fastfetch")) return std::nullopt;
    rest.remove_prefix(9);
    // The name must end here: "fastfetch2=..." defines something else.
    if (!starts_with_space_or(rest, '=')) return std::nullopt;
    rest.remove_prefix(first_char_length(rest));
    // Quotes around the target stay on; the word tests used later trim them.
    const std::string_view target = lib::trim_unicode(rest);
    if (target.empty()) return std::nullopt;
    return target;
  }
  return std::nullopt;
}

// Knows the spellings "function fastfetch", "fastfetch ()" and "fastfetch()", each as separate
// words, so an opening brace must be set off by white space.
bool defines_fastfetch_function(std::string_view line) {
  const auto words = split_white(line);
  if (words.empty()) return false;
  if (words[0] == "function") return words.size() > 1 && trim_quotes_and_parens(words[1]) == "fastfetch";
  if (words[0] == "fastfetch") return words.size() > 1 && words[1] == "()";
  return words[0] == "fastfetch()";
}

// Found without a script means that the line itself calls fastfetch with a logo.
struct LineHit {
  bool found = false;
  std::optional<Path> script;
};

LineHit function_line_hit(std::string_view line, const Path& root) {
  if (line_runs_fastfetch_with_logo(line)) return {true, std::nullopt};
  if (auto script = overriding_script(line, root)) return {true, std::move(script)};
  return {};
}

// Tries alias, function and direct call in that order, and a line gives at most one finding. The
// order matters because an alias or a one-line function can also look like a direct call.
void scan_one(const Path& file, std::string_view text, const Path& root, std::vector<LogoOverrideFinding>& out) {
  const auto lines = split_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lib::trim_unicode(lines[i]);
    if (line.empty() || is_comment(line)) continue;
    const std::size_t number = i + 1;
    if (auto target = alias_target(line)) {
      // With the name put in front, the logo option alone decides: "fastfetch -l arch" is inline,
      // while a bare script path is not and goes on to the script test.
      const bool inline_logo = line_runs_fastfetch_with_logo("fastfetch " + std::string(*target)) &&
                               std::ranges::any_of(split_white(*target), is_logo_option);
      if (inline_logo) out.push_back({file, number, LogoOverrideKind::alias_inline, std::nullopt});
      else if (auto script = overriding_script(*target, root))
        out.push_back({file, number, LogoOverrideKind::alias_script, std::move(script)});
      // An alias line ends here even without a finding, so it is not tested as a function or
      // direct call.
      continue;
    }
    if (defines_fastfetch_function(line)) {
      // The whole body stands on this line, so the lines below do not belong to the function.
      if (line.ends_with('}') && line.find('{') != std::string_view::npos) {
        if (auto hit = function_line_hit(line, root); hit.found)
          out.push_back({file, number, LogoOverrideKind::function, std::move(hit.script)});
        continue;
      }
      // With the opening line at index 4, the indices 5 to 34 are looked at.
      for (std::size_t j = i + 1; j < lines.size() && j <= i + kFunctionBodyLines; ++j) {
        const std::string_view body = lib::trim_unicode(lines[j]);
        if (is_comment(body)) continue;
        if (body == "}" || body == "end") break;
        if (auto hit = function_line_hit(body, root); hit.found) {
          // Reports the line that opens the function, not the line of the call inside it.
          out.push_back({file, number, LogoOverrideKind::function, std::move(hit.script)});
          // Scanning resumes after the hit, so the call in the body is not reported a second time
          // as a direct call.
          i = j;
          break;
        }
      }
      continue;
    }
    if (line_runs_fastfetch_with_logo(line)) out.push_back({file, number, LogoOverrideKind::direct_call, std::nullopt});
  }
}

// lstat describes a link and not its target, so a symbolic link is refused even when it leads to a
// regular file. A size equal to the cap is accepted.
bool is_regular_no_follow(const Path& path, std::uint64_t cap) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= cap;
}

}  // namespace

// Stricter than the scan, which follows links: a finding can come from a linked start file that
// this function declines to read.
std::optional<std::string> read_start_file_for_disable(const Path& path) {
  if (!is_regular_no_follow(path, kStartFileCap)) return std::nullopt;
  auto text = lib::read_config_text(path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::string_view logo_override_kind_name(LogoOverrideKind kind) {
  switch (kind) {
    case LogoOverrideKind::alias_script: return "alias_script";
    case LogoOverrideKind::alias_inline: return "alias_inline";
    case LogoOverrideKind::function: return "function";
    case LogoOverrideKind::direct_call: return "direct_call";
  }
  return "direct_call";
}

std::vector<Path> shell_start_file_paths(const std::vector<ShellAdapterHandle>& shells) {
  std::vector<Path> out;
  for (const auto& shell : shells)
    for (Path& p : shell->shell_files())
      if (std::ranges::find(out, p) == out.end()) out.push_back(std::move(p));
  return out;
}

std::vector<LogoOverrideFinding> scan_start_files_for_logo_overrides(const std::vector<Path>& paths, const Path& root) {
  std::vector<std::pair<Path, std::string>> files;
  for (const Path& path : paths) {
    std::error_code ec;
    // The error_code form reports a missing or unreachable path as false instead of throwing, so
    // such a file is skipped and the others are still scanned.
    if (!fs::is_regular_file(path, ec)) continue;
    auto bytes = lib::read_file_capped(path, kStartFileCap);
    if (!bytes) continue;
    // Bytes that are not valid UTF-8 do not stop the scan.
    files.emplace_back(path, lib::lossy_utf8(*bytes));
  }
  return find_logo_overrides(files, root);
}

// Takes texts already read, but still opens the scripts that their aliases and functions name.
std::vector<LogoOverrideFinding> find_logo_overrides(const std::vector<std::pair<Path, std::string>>& files,
                                                     const Path& root) {
  std::vector<LogoOverrideFinding> out;
  for (const auto& [path, text] : files) scan_one(path, text, root, out);
  return out;
}

// Takes off any of the given characters in any order: ("a") becomes a. A word made only of them
// becomes empty.
std::string_view trim_word_ends(std::string_view word, std::string_view chars) {
  const std::size_t first = word.find_first_not_of(chars);
  if (first == std::string_view::npos) return {};
  return word.substr(first, word.find_last_not_of(chars) - first + 1);
}

std::string_view trim_quotes_and_parens(std::string_view word) { return trim_word_ends(word, "\"'();"); }

bool is_logo_option(std::string_view word) {
  const std::string_view t = trim_quotes_and_parens(word);
  // The prefix test also covers forms such as --logo=arch and --logo-type; the short option must
  // match exactly.
  return t == "-l" || t.starts_with("--logo");
}

// The name and the option may stand anywhere in the line and in either order. Both are compared
// without outer quotes, so the quoted value of an alias matches too.
bool line_runs_fastfetch_with_logo(std::string_view line) {
  const auto words = split_white(line);
  return std::ranges::any_of(words, [](std::string_view w) { return trim_quotes_and_parens(w) == "fastfetch"; }) &&
         std::ranges::any_of(words, is_logo_option);
}

std::optional<Path> start_file_word_path(std::string_view word, const Path& root) {
  Path candidate;
  // The slash is cut off with the variable, because joining a path that begins with "/" would
  // discard the root. With root /home/u, "~/bin/f.sh" becomes /home/u/bin/f.sh.
  if (word.starts_with("$HOME/")) candidate = root / word.substr(6);
  else if (word.starts_with("${HOME}/")) candidate = root / word.substr(8);
  else if (word.starts_with("~/")) candidate = root / word.substr(2);
  else candidate = Path(word);
  if (!candidate.is_absolute() || !path_is_inside(candidate, root)) return std::nullopt;
  // A path such as /home/u/../x starts with the root but leads out of it.
  for (const Path& part : candidate)
    if (part == "..") return std::nullopt;
  return candidate;
}

// The first word that gives a path inside the root wins, whether or not the file exists;
// script_overrides_logo looks at the file itself.
std::optional<Path> resolve_alias_script(std::string_view text, const Path& root) {
  for (std::string_view word : split_white(text))
    if (auto candidate = start_file_word_path(trim_quotes_and_parens(word), root)) return candidate;
  return std::nullopt;
}

bool script_overrides_logo(const Path& script) {
  if (!is_regular_no_follow(script, kScriptCap)) return false;
  // The cap is passed again because the file can grow between the size test and the read.
  auto bytes = lib::read_file_capped(script, kScriptCap);
  if (!bytes) return false;
  const std::string text = lib::lossy_utf8(*bytes);
  return std::ranges::any_of(split_lines(text), [](std::string_view line) {
    const std::string_view t = lib::trim_unicode(line);
    return !is_comment(t) && line_runs_fastfetch_with_logo(t);
  });
}

// A given package root and an unknown home directory both give nothing, so a caller cannot tell
// them apart.
std::optional<Path> import_home_root(const std::optional<Path>& package_root) {
  if (package_root) return std::nullopt;
  auto home = lib::user_home_dir();
  if (!home) return std::nullopt;
  return *home;
}

std::optional<Path> import_config_root(const std::optional<Path>& package_root) {
  if (package_root) return std::nullopt;
  auto config = lib::user_config_dir();
  if (!config) return std::nullopt;
  return *config;
}

// Accepts a line only if it is one whole command. A mark before it would otherwise also switch off
// a second command, or leave the continuation on the next line standing alone.
bool alias_line_can_be_disabled(std::string_view content) {
  const std::string_view trimmed = lib::trim_unicode(content);
  if (trimmed.empty()) return false;
  // Counts the backslashes at the end. An odd number continues the line and an even number is
  // escaped pairs. If there is nothing else, npos + 1 wraps to 0 and all of them count.
  const std::size_t backslashes = trimmed.size() - std::min(trimmed.size(), trimmed.find_last_not_of('\\') + 1);
  if (backslashes % 2 == 1) return false;
  bool single = false, dbl = false, escaped = false;
  for (char c : content) {
    if (escaped) {
      escaped = false;
    } else if (single) {
      // Inside single quotes a backslash is plain text, so this branch comes before the backslash
      // test; inside double quotes it still escapes.
      single = c != '\'';
    } else if (c == '\\') {
      escaped = true;
    } else if (dbl) {
      dbl = c != '"';
    } else if (c == '\'') {
      single = true;
    } else if (c == '"') {
      dbl = true;
    } else if (c == '#') {
      // Reached only outside quotes, so the command before the comment is complete and what
      // follows does not matter.
      return true;
    } else if (c == ';' || c == '&' || c == '|') {
      // A separator outside quotes may start another command. In alias fastfetch='a; b' the
      // semicolon is quoted and does not get here.
      return false;
    }
  }
  // An open quote or escape means that the command goes on in the next line.
  return !single && !dbl && !escaped;
}

// Returns the new text and the numbers of the lines really changed, in ascending order. A
// requested number is missing there if its line was refused or does not exist.
std::pair<std::string, std::vector<std::size_t>> disable_override_lines(std::string_view text,
                                                                        const std::vector<std::size_t>& lines) {
  std::string out;
  out.reserve(text.size() + lines.size() * kOverrideDisabledMark.size());
  std::vector<std::size_t> replaced;
  std::size_t start = 0;
  // Stops when start reaches the end, so a final line feed does not count as one more empty line.
  for (std::size_t number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    const bool has_feed = end != std::string_view::npos;
    if (!has_feed) end = text.size();
    const std::string_view content = text.substr(start, end - start);
    if (std::ranges::find(lines, number) != lines.end() && alias_line_can_be_disabled(content)) {
      const std::string_view rest = lib::trim_unicode_start(content);
      // The indentation stays in front of the mark, and the rest of the line follows unchanged.
      out += content.substr(0, content.size() - rest.size());
      out += kOverrideDisabledMark;
      out += rest;
      replaced.push_back(number);
    } else {
      out += content;
    }
    // A last line without a line feed stays without one.
    if (has_feed) out += '\n';
    start = end + 1;
  }
  return {std::move(out), std::move(replaced)};
}

Json logo_override_findings_to_json(const std::vector<LogoOverrideFinding>& findings) {
  Json out = Json::array();
  for (const auto& f : findings) {
    Json o = Json::object();
    o["kind"] = std::string(logo_override_kind_name(f.kind));
    o["start_file"] = lib::path_to_lossy_text(f.start_file);
    o["line"] = f.line;
    o["script"] = f.script ? Json(lib::path_to_lossy_text(*f.script)) : Json(nullptr);
    out.push_back(std::move(o));
  }
  return out;
}

// The home directory serves as the root that scripts must lie in. Only its absence makes the
// command fail; start files that cannot be read are left out.
commands::Outcome detect_fastfetch_logo_override_cmd(const commands::Args&) {
  auto home = lib::user_home_dir();
  if (!home) return commands::fail(home.error());
  const auto registry = registry::build_adapter_registry();
  return commands::ok(
      logo_override_findings_to_json(scan_start_files_for_logo_overrides(shell_start_file_paths(registry.shells), *home)));
}

}  // namespace zarnwick::adapters::fastfetch
