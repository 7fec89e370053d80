/*
 * Builds the two font answers from what fontconfig reports, holding no state between calls. The
 * chooser's list goes through filter, sort, de-duplication and cut, and falls back to fixed names
 * if nothing passes. The symbol font comes from two glyph queries whose family sets are
 * intersected and then ranked by score.
 */
#include "services/fonts/fonts.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string_view>

#include "lib/unicode.hpp"
#include "system/process/process.hpp"
#include "system/text/text.hpp"

namespace zarnwick::services::fonts {
namespace {

constexpr std::array<std::string_view, 10> kMonospaceHints = {
    "mono", "fira code", "jetbrains", "cascadia", "hack", "iosevka", "consolas", "courier", "menlo", "inconsolata"};
constexpr std::size_t kListLimit = 12;
constexpr std::array<std::uint32_t, 2> kSymbolProbes = {0xF313, 0xE0B0};

// The flag alone is enough; the name hints rescue families that are not flagged, so "Hack" passes
// through "hack". A hint matches anywhere in the name.
bool looks_monospace(const system::FontFamilyEntry& e) {
  if (e.is_monospace) return true;
  const std::string lower = system::text::unicode_lower(e.family);
  return std::ranges::any_of(kMonospaceHints, [&](std::string_view h) { return lower.find(h) != std::string::npos; });
}

bool ascii_case_equal(std::string_view a, std::string_view b) {
  return system::text::ascii_lower(a) == system::text::ascii_lower(b);
}

}  // namespace

const std::vector<std::string>& fallback_monospace_families() {
  static const std::vector<std::string> families = {"JetBrains Mono", "Fira Code", "IBM Plex Mono",
                                                    "DejaVu Sans Mono"};
  return families;
}

std::vector<std::string> build_monospace_font_list(const std::vector<system::FontFamilyEntry>& entries) {
  struct Named {
    std::string lower, name;
  };
  std::vector<Named> names;
  for (const auto& e : entries) {
    if (!looks_monospace(e)) continue;
    std::string_view name = lib::trim_unicode(e.family);
    if (name.empty()) continue;
    names.push_back({system::text::unicode_lower(name), std::string(name)});
  }
  // Sorting brings spellings that differ only in case together, so comparing with the last kept
  // name catches a repeat. Being stable, it keeps the spelling that came first in the input.
  std::ranges::stable_sort(names, [](const Named& a, const Named& b) { return a.lower < b.lower; });
  std::vector<std::string> out;
  for (auto& n : names) {
    if (!out.empty() && ascii_case_equal(out.back(), n.name)) continue;
    out.push_back(std::move(n.name));
    // Checked after a push, so dropped repeats do not use up the limit.
    if (out.size() == kListLimit) break;
  }
  if (out.empty()) return fallback_monospace_families();
  return out;
}

std::vector<std::string> list_monospace_fonts() {
  return build_monospace_font_list(system::list_monospace_font_families().families);
}

std::optional<std::string> find_symbol_font() {
  // Both queries at once; either failing means no symbol font.
  std::array<std::optional<std::string>, kSymbolProbes.size()> outputs;
  // Each query writes only its own slot, so the slots need no lock.
  system::process::run_side_by_side(kSymbolProbes.size(),
                                    [&](std::size_t i) { outputs[i] = system::list_font_families(kSymbolProbes[i]); });
  std::vector<std::set<std::string>> answers;
  for (const auto& out : outputs) {
    if (!out) return std::nullopt;
    auto families = system::parse_fc_list_families(*out).fonts;
    answers.emplace_back(families.begin(), families.end());
  }
  std::optional<std::string> best;
  // The comparison below is strict, so only a score under 4 is ever taken; if no shared family
  // reaches that, the result is empty.
  int best_score = 4;
  for (const auto& name : answers[0]) {  // byte order: the first of equal scores stays
    if (!answers[1].contains(name) || !system::is_safe_font_family(name)) continue;
    const int score = system::symbol_font_priority(name);
    if (score < best_score) {
      best_score = score;
      best = name;
    }
  }
  return best;
}

}  // namespace zarnwick::services::fonts
