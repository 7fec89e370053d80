#pragma once
// Checks and clean-ups of values on their way into a draft or a stored design, shared by the
// draft commands and the design library. Pure: no lock, no file; a refusal is one message in
// the language of the moment.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/model/color.hpp"
#include "design/model/terminal_look.hpp"
#include "workbench/draft/edit.hpp"

namespace zarnwick::workbench::draft {

inline constexpr float kMinFontSize = 8.0f;
inline constexpr float kMaxFontSize = 72.0f;
inline constexpr std::size_t kMaxFontFamilyChars = 200;

// The shortest decimal text of a number, without a ".0" on whole ones (0.3, 8, 7.99).
std::string short_decimal(float v);

// The text trimmed of Unicode white space, when it then has 1 to `max_chars` characters and no
// control character; else "Invalid {label} (1 to {max} characters, no control characters)".
Checked<std::string> validate_short_text(std::string_view text, std::size_t max_chars,
                                         std::string_view label);

struct FontAndCursor {
  std::optional<std::string> family;  // trimmed
  std::optional<design::model::CursorShape> shape;
  bool operator==(const FontAndCursor&) const = default;
};
// Family, then size, then shape; the first failing check's message. The size is only checked.
Checked<FontAndCursor> validate_font_and_cursor(const std::optional<std::string>& family,
                                                std::optional<float> size,
                                                const std::optional<std::string>& shape);

// The prompt modules of the block ids in the given order; refuses an empty list, an unknown id
// and an id whose module is already taken.
Checked<std::vector<std::string>> validate_prompt_blocks(const std::vector<std::string>& block_ids);

// Drops the accent entry; the other roles stay.
void remove_accent_role(design::model::RoleMap& roles);

}  // namespace zarnwick::workbench::draft
