/*
 * Takes the lines of one area out of shell text by splitting it into line views, running a series
 * of removal passes over them and joining what is left into a new string. The passes work on whole
 * if-blocks, on single detection lines, on the detection section and, for fish, on an emptied
 * greeting function. Later passes depend on earlier ones: the section and the greeting go only
 * when no remaining line mentions what they serve. Two further checks tell whether the remaining
 * text still holds anything beyond its interactive-shell guard.
 */
#include "backup/disable_lines.hpp"

#include <algorithm>
#include <functional>
#include <vector>

#include "adapters/shells/shell_rules.hpp"
#include "backup/preview.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::backup {
namespace {

namespace sh = adapters::shells;
using Lines = std::vector<std::string_view>;
using Marker = std::function<bool(std::string_view)>;

enum class Syntax { posix, fish };

std::string_view trimmed(std::string_view line) { return lib::trim_unicode(line); }
bool has(std::string_view line, std::string_view part) { return line.find(part) != std::string_view::npos; }

// In fish, `end` closes loops and functions as well as ifs, so those openers must raise the depth
// too; otherwise the `end` of an inner `for` would count as the end of the if around it. A POSIX
// `for` closes with `done`, which never lowers the depth, so there only `if` counts.
bool opens_block(std::string_view t, Syntax syntax) {
  if (t.starts_with("if ")) return true;
  return syntax == Syntax::fish && (t.starts_with("for ") || t.starts_with("function "));
}
std::string_view closing_word(Syntax syntax) { return syntax == Syntax::fish ? "end" : "fi"; }

// Copies the views into an owned string, so the result no longer depends on the input text.
std::string join_lines(const Lines& lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

bool mentions(const Lines& lines, std::string_view part) {
  return std::any_of(lines.begin(), lines.end(), [&](std::string_view l) { return has(l, part); });
}

// One scan over the lines: every complete if-block without a nested if whose lines carry the
// marker goes. The opening line is tested too, so a wrapper whose inner block went on an
// earlier scan (fish's fastfetch function) is recognised by its own test.
bool if_block_scan(Lines& lines, Syntax syntax, const Marker& marks) {
  Lines kept;
  kept.reserve(lines.size());
  bool removed = false;
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string_view open = trimmed(lines[i]);
    if (!open.starts_with("if ") || i + 1 >= lines.size()) {
      kept.push_back(lines[i++]);
      continue;
    }
    // Example: for `if a`, `if MARK`, `fi`, `fi` the depth runs 1, 2, 1, 0. The outer block is
    // marked but nested, so only its first line is kept and the scan moves on to the inner block,
    // which goes. The next scan sees `if a`, `fi` and removes them only if one of those two lines
    // carries the marker.
    int depth = 1;
    bool marked = marks(open), nested = false;
    std::size_t j = i + 1;
    for (; j < lines.size(); ++j) {
      const std::string_view t = trimmed(lines[j]);
      if (opens_block(t, syntax)) ++depth;
      else if (t == closing_word(syntax)) --depth;
      marked = marked || marks(t);
      if (depth == 0) break;
      nested = nested || t.starts_with("if ");
    }
    // A depth above zero here means the text ended before the block closed; such a block stays,
    // since its extent is unknown.
    if (depth == 0 && marked && !nested) {
      i = j + 1;
      removed = true;
      continue;
    }
    // Keeps just the opening line instead of skipping the whole block, so that blocks inside it
    // are examined in this same scan.
    kept.push_back(lines[i++]);
  }
  lines = std::move(kept);
  return removed;
}

// Scans again while blocks go: a block kept for its nested if is looked at once that is gone.
bool if_block_pass(Lines& lines, Syntax syntax, const Marker& marks) {
  // The loop ends because each successful scan shortens the list.
  bool removed = false;
  while (if_block_scan(lines, syntax, marks)) removed = true;
  return removed;
}

// The marker holds a view, so the text behind `part` must outlive it.
Marker containing(std::string_view part) {
  return [part](std::string_view line) { return has(line, part); };
}

// A line must name the per-terminal folder and also unset exactly this variable. The trailing `
// ;;` and the end-of-line test keep a longer variable name that merely begins with `variable` from
// matching.
bool drop_override_lines_in(Lines& lines, std::string_view variable) {
  const std::string unset = "unset " + std::string(variable) + " ;;";
  const std::string erase = "set -e " + std::string(variable);
  const auto before = lines.size();
  std::erase_if(lines, [&](std::string_view l) {
    return has(l, sh::kPerTerminalFolderPart) && (has(l, unset) || l.ends_with(erase));
  });
  return lines.size() != before;
}

// The detection section: its header and everything up to the end of the second if-block
// after it. Kept whole unless both blocks are complete.
bool drop_override_section(Lines& lines, Syntax syntax) {
  // The section serves both variables, so it stays while any line still mentions either one, for
  // example when only the prompt is turned off and the fetch lines remain.
  if (mentions(lines, sh::kStarshipConfigVar) || mentions(lines, sh::kFetchConfigVar)) return false;
  const std::string_view header = trimmed(sh::kOverrideHeader);
  const auto first = std::find_if(lines.begin(), lines.end(), [&](std::string_view l) { return trimmed(l) == header; });
  if (first == lines.end()) return false;
  std::size_t k = static_cast<std::size_t>(first - lines.begin()) + 1;
  for (int block = 0; block < 2; ++block) {
    while (k < lines.size() && !trimmed(lines[k]).starts_with("if ")) ++k;
    int depth = 0;
    for (; k < lines.size(); ++k) {
      const std::string_view t = trimmed(lines[k]);
      if (t.starts_with("if ")) ++depth;
      else if (t == closing_word(syntax)) --depth;
      if (depth == 0) break;
    }
    // Reached when a block is missing or unclosed; nothing has been erased yet, so the lines are
    // left untouched.
    if (k >= lines.size()) return false;
    ++k;
  }
  lines.erase(first, lines.begin() + static_cast<std::ptrdiff_t>(k));
  return true;
}

// An empty fish_greeting (and the guard that defines it) once nothing of the fetch is left.
bool drop_empty_greeting(Lines& lines) {
  for (std::string_view part : {std::string_view("zarnwick-fetch"), std::string_view("MRV_ANIMATION_DONE"),
                                std::string_view("startup animation")})
    if (mentions(lines, part)) return false;
  const std::string_view guard = trimmed(sh::kFishGreetingGuard);
  // Lines are only marked at first, so the indices stay valid while neighbouring lines are
  // inspected.
  std::vector<bool> drop(lines.size(), false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (drop[i] || trimmed(lines[i]) != "function fish_greeting") continue;
    std::size_t e = i + 1;
    while (e < lines.size() && trimmed(lines[e]) != "end") ++e;
    if (e >= lines.size()) continue;
    bool blank = true;
    for (std::size_t k = i + 1; k < e; ++k) {
      const std::string_view t = trimmed(lines[k]);
      blank = blank && (t.empty() || t.starts_with('#'));
    }
    if (!blank) continue;
    for (std::size_t k = i; k <= e; ++k) drop[k] = true;
    if (i > 0 && trimmed(lines[i - 1]) == guard && e + 1 < lines.size() && trimmed(lines[e + 1]) == "end") {
      drop[i - 1] = true;
      drop[e + 1] = true;
    }
  }
  if (std::find(drop.begin(), drop.end(), true) == drop.end()) return false;
  Lines kept;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!drop[i]) kept.push_back(lines[i]);
  lines = std::move(kept);
  return true;
}

// Used as a block marker: one matching line condemns the whole if-block around it, while a
// matching line outside any if-block stays. The alias text counts only on a line that also names
// zarnwick-fetch.
bool posix_fetch_line(std::string_view line) {
  return has(line, sh::kFetchStarterQuoted) || (has(line, sh::kPosixFetchAlias) && has(line, "zarnwick-fetch")) ||
         has(line, sh::kFastfetchConfigCall);
}

bool fish_fetch_line(std::string_view line) {
  if (line.size() == 3) return false;
  return has(line, sh::kFetchStarterQuoted) || has(line, sh::kFishFetchAlias) || has(line, sh::kFastfetchConfigCall);
}

// Each line is judged alone, so order, repetition and balance of the allowed words don't matter.
// Text with no lines passes.
bool only_lines_like(std::string_view text, std::initializer_list<std::string_view> allowed) {
  for (std::string_view line : split_diff_lines(text)) {
    const std::string_view t = trimmed(line);
    if (t.empty() || t.starts_with('#')) continue;
    if (std::find(allowed.begin(), allowed.end(), t) == allowed.end()) return false;
  }
  return true;
}

}  // namespace

namespace {

// What the passes look for in one shell's syntax.
struct AreaSyntax {
  Syntax syntax;
  std::string_view starship_init, starship_export, fetch_export;
  // A plain function pointer, so that the tables below can be constexpr; it converts to a Marker
  // when passed to a pass.
  bool (*fetch_line)(std::string_view);
  bool greeting;  // fish's empty fish_greeting and its guard
};

// Uses `|=` rather than `||` so that every pass runs even after an earlier one removed something.
// The text is rejoined in any case, so a missing final line feed can be added while `changed`
// reports false.
std::string strip_area_lines(std::string_view text, const AreaSyntax& a, bool prompt, bool sysinfo, bool* changed) {
  Lines lines = split_diff_lines(text);
  bool any = false;
  if (prompt) {
    any |= if_block_pass(lines, a.syntax, containing(a.starship_init));
    any |= if_block_pass(lines, a.syntax, containing(a.starship_export));
    any |= drop_override_lines_in(lines, sh::kStarshipConfigVar);
  }
  if (sysinfo) {
    any |= if_block_pass(lines, a.syntax, a.fetch_line);
    any |= if_block_pass(lines, a.syntax, containing(a.fetch_export));
    any |= drop_override_lines_in(lines, sh::kFetchConfigVar);
    // Must follow the fetch passes, because a greeting that still holds a fetch line is not empty.
    if (a.greeting) any |= drop_empty_greeting(lines);
  }
  // Runs last and for either area, since it depends on the override lines of both variables being
  // gone.
  any |= drop_override_section(lines, a.syntax);
  if (changed) *changed = any;
  return join_lines(lines);
}

}  // namespace

std::string strip_posix_area_lines(std::string_view text, bool prompt, bool sysinfo, bool* changed) {
  static constexpr AreaSyntax kPosix{Syntax::posix, sh::kStarshipInit, sh::kPosixStarshipExport, sh::kPosixFetchExport,
                                     posix_fetch_line, false};
  return strip_area_lines(text, kPosix, prompt, sysinfo, changed);
}

std::string strip_fish_area_lines(std::string_view text, bool prompt, bool sysinfo, bool* changed) {
  static constexpr AreaSyntax kFish{Syntax::fish, sh::kFishStarshipInit, sh::kFishStarshipExport, sh::kFishFetchExport,
                                    fish_fetch_line, true};
  return strip_area_lines(text, kFish, prompt, sysinfo, changed);
}

// Removes just the matching lines; the section's header and its surrounding blocks stay even if
// nothing is left to detect.
std::string drop_override_lines(std::string_view text, std::string_view variable) {
  Lines lines = split_diff_lines(text);
  drop_override_lines_in(lines, variable);
  return join_lines(lines);
}

// Example: `case $- in`, `*i*)`, `;;`, `esac` counts as empty, but one added alias line makes it
// false.
bool posix_text_is_empty(std::string_view text) { return only_lines_like(text, {";;", "*i*)", "esac", "case $- in"}); }

bool fish_text_is_empty(std::string_view text) { return only_lines_like(text, {"end", "if status is-interactive"}); }

}  // namespace zarnwick::backup
