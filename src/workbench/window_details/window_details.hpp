#pragma once
// The window zone's draft commands: hand-set ANSI colours, inner padding and hidden window
// decorations; background opacity and blur.
#include "commands/handler.hpp"

namespace zarnwick::workbench::window_details {

inline constexpr unsigned kMaxPaddingPx = 64;
inline constexpr float kMinOpacity = 0.3f;
inline constexpr float kMaxOpacity = 1.0f;

commands::Outcome v2_save_draft_window_details(const commands::Args& args);
commands::Outcome v2_save_draft_transparency(const commands::Args& args);

}  // namespace zarnwick::workbench::window_details
