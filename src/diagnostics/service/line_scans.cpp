// The line scans over a configuration file's text: no file, program or folder is touched, so
// they can be fuzzed on their own.
#include <fmt/format.h>

#include "diagnostics/service/checks.hpp"
#include "lib/app_error.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::diagnostics::service {
namespace {

// Calls `f(line_number, trimmed_line)` for each line cut at its line feed, CR removed.
template <class F>
void for_each_trimmed_line(std::string_view text, F&& f) {
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!f(number, lib::trim_unicode(line))) return;
  }
}

}  // namespace

std::optional<std::size_t> find_invalid_directive(std::string_view text) {
  std::optional<std::size_t> bad;
  for_each_trimmed_line(text, [&](std::size_t number, std::string_view line) {
    if (line.empty() || line.starts_with('#') || line.starts_with("include ") || line.starts_with("globinclude "))
      return true;
    // kitty writes "key value", ghostty "key = value": a key of letters, digits, "_", "-" and
    // ".", then the end of the line, white space or "=".
    std::size_t k = 0;
    while (k < line.size()) {
      const char c = line[k];
      const bool key_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                            c == '-' || c == '.';
      if (!key_char) break;
      ++k;
    }
    const bool ok = k > 0 && (k == line.size() || line[k] == ' ' || line[k] == '\t' || line[k] == '=');
    if (!ok) {
      bad = number;
      return false;
    }
    return true;
  });
  return bad;
}

std::optional<std::string> fish_balance_error(std::string_view text) {
  long long sum = 0;
  for_each_trimmed_line(text, [&](std::size_t, std::string_view line) {
    if (line.empty() || line.starts_with('#')) return true;
    std::size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    const std::string_view word = line.substr(0, end);
    if (word == "if" || word == "for" || word == "while" || word == "begin" || word == "switch" || word == "function")
      ++sum;
    else if (word == "end")
      --sum;
    return true;
  });
  if (sum == 0) return std::nullopt;
  return fmt::format(fmt::runtime(lib::lang_text("Fish-Blöcke nicht ausgeglichen: {} 'end' fehlt",
                                                 "Unbalanced Fish blocks: missing {} 'end' statement(s)")),
                 sum < 0 ? -sum : sum);
}

}  // namespace zarnwick::diagnostics::service
