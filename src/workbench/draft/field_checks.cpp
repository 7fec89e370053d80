/*
 * Turns raw texts and numbers into values a draft can hold, or into one message that says why they
 * are refused. Each check works on its arguments alone and stops at the first failure, so a caller
 * gets either a whole cleaned result or an error, not a half-filled one. Texts are trimmed before
 * they are measured, and the trimmed copy is what comes back. Font sizes are only judged, so the
 * caller stores its own value once the check has passed.
 */
#include "workbench/draft/field_checks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "design/validation/issue.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/app_error.hpp"
#include "lib/unicode.hpp"
#include "platform/json/json.hpp"
#include "workbench/live/prompt_blocks.hpp"

namespace zarnwick::workbench::draft {
namespace {

using design::validation::char_count;
using design::validation::is_single_line_text;
using design::validation::localized;

}  // namespace

// Infinity and NaN leave first, since a refused font size is printed through here as well. Only a
// closing ".0" goes: "8.0" becomes "8", while "7.99" stays.
std::string short_decimal(float v) {
  if (!std::isfinite(v)) return fmt::format("{}", v);
  std::string text = platform::json::format_f32(v);
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

Checked<std::string> validate_short_text(std::string_view text, std::size_t max_chars,
                                         std::string_view label) {
  // Trimming comes before counting, so blanks around the text do not use up `max_chars`.
  const std::string_view trimmed = lib::trim_unicode(text);
  if (!is_single_line_text(trimmed) || char_count(trimmed) > max_chars)
    return std::unexpected(localized("Ungültiger {} (1 bis {} Zeichen, keine Steuerzeichen)",
                                     "Invalid {} (1 to {} characters, no control characters)", label,
                                     max_chars));
  return std::string(trimmed);
}

Checked<FontAndCursor> validate_font_and_cursor(const std::optional<std::string>& family,
                                                std::optional<float> size,
                                                const std::optional<std::string>& shape) {
  FontAndCursor out;
  if (family) {
    const std::string_view trimmed = lib::trim_unicode(*family);
    // is_valid_font_family also refuses the empty text and every control character.
    if (char_count(trimmed) > kMaxFontFamilyChars || !design::validation::is_valid_font_family(trimmed))
      return std::unexpected(localized("Ungültiger Schriftname „{}“", "Invalid font name '{}'", trimmed));
    out.family = std::string(trimmed);
  }
  // Both comparisons are false for NaN, so isfinite has to catch it. The bounds themselves are
  // allowed: 8 and 72 pass, 7.99 is refused.
  if (size && (!std::isfinite(*size) || *size < kMinFontSize || *size > kMaxFontSize))
    return std::unexpected(localized("Ungültige Schriftgröße {} (erlaubt {}–{})",
                                     "Invalid font size {} (allowed {}–{})", short_decimal(*size),
                                     short_decimal(kMinFontSize), short_decimal(kMaxFontSize)));
  if (shape) {
    using design::model::CursorShape;
    // Exact match without trimming or folding: "Block" and " beam" are refused.
    if (*shape == "block")
      out.shape = CursorShape::Block;
    else if (*shape == "beam")
      out.shape = CursorShape::Beam;
    else if (*shape == "underline")
      out.shape = CursorShape::Underline;
    else
      return std::unexpected(localized("Ungültige Cursor-Form „{}“ (block, beam oder underline)",
                                       "Invalid cursor shape '{}' (block, beam or underline)", *shape));
  }
  return out;
}

Checked<std::vector<std::string>> validate_prompt_blocks(const std::vector<std::string>& block_ids) {
  if (block_ids.empty())
    return std::unexpected(
        lib::lang_text("Mindestens ein Prompt-Segment angeben", "Give at least one prompt block"));
  std::vector<std::string> modules;
  for (const std::string& id : block_ids) {
    auto module = workbench::live::prompt_module_for_block(id);
    if (!module)
      return std::unexpected(localized("Unbekanntes Prompt-Segment „{}“", "Unknown prompt block '{}'", id));
    // Repeats are found by module, not by id, so two different ids that lead to the same module
    // are refused too; the message names the later one.
    if (std::find(modules.begin(), modules.end(), *module) != modules.end())
      return std::unexpected(
          localized("Prompt-Segment „{}“ ist doppelt", "Prompt block '{}' appears twice", id));
    modules.emplace_back(*module);
  }
  return modules;
}

void remove_accent_role(design::model::RoleMap& roles) { roles.erase(design::model::PaletteRole::Accent); }

}  // namespace zarnwick::workbench::draft
