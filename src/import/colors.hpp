#pragma once
// Terminal settings in design terms.
#include <optional>
#include <string_view>

#include "adapters/adapter.hpp"
#include "design/model/color.hpp"
#include "design/model/terminal_look.hpp"

namespace zarnwick::import {

// The palette "{terminal id} System-Import": every role the colours give; without colours only
// foreground, background and accent from the default set.
design::model::SemanticColorPalette imported_colors_to_roles(const adapters::TerminalApplyRequest& settings);

// block; beam or bar; underline (trimmed, ASCII case folded); anything else gives none.
std::optional<design::model::CursorShape> parse_cursor_shape_name(const std::optional<std::string>& text);

}  // namespace zarnwick::import
