#pragma once
// The font and cursor zone's draft commands: font, size and cursor shape; cursor blinking and
// trail; line height and letter spacing. Each changes only the values it is given.
#include <cstdint>

#include "commands/handler.hpp"

namespace zarnwick::workbench::draft {

inline constexpr std::uint16_t kMinLineHeightPercent = 90;
inline constexpr std::uint16_t kMaxLineHeightPercent = 160;
inline constexpr int kMinLetterSpacingPx = -2;
inline constexpr int kMaxLetterSpacingPx = 6;

commands::Outcome v2_save_draft_font_cursor(const commands::Args& args);
commands::Outcome v2_save_draft_cursor_effects(const commands::Args& args);
commands::Outcome v2_save_draft_font_spacing(const commands::Args& args);

}  // namespace zarnwick::workbench::draft
