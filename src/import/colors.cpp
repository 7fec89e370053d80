/*
 * Translates a terminal's settings into the design's own terms. Colours become a palette keyed by
 * role, where some roles are direct copies and others are derived from fixed ANSI slots. Cursor
 * shape names are read separately, and the two functions share no state.
 */
#include "import/colors.hpp"

#include <fmt/format.h>

#include "adapters/default_colors.hpp"
#include "lib/unicode.hpp"
#include "system/text/text.hpp"

namespace zarnwick::import {

using design::model::ansi_role;
using design::model::PaletteRole;

design::model::SemanticColorPalette imported_colors_to_roles(const adapters::TerminalApplyRequest& settings) {
  design::model::SemanticColorPalette palette;
  palette.name = fmt::format("{} System-Import", settings.terminal_id);
  auto& roles = palette.roles;
  // Without colours the palette stays small: three roles from the default dark set, with ANSI slot
  // 4 (blue by convention) as the accent, and no ANSI roles at all.
  if (!settings.colors) {
    const auto fallback = adapters::default_dark_terminal_colors();
    roles[PaletteRole::Foreground] = fallback.foreground;
    roles[PaletteRole::Background] = fallback.background;
    roles[PaletteRole::Accent] = fallback.ansi[4];
    return palette;
  }
  const auto& c = *settings.colors;
  roles[PaletteRole::Foreground] = c.foreground;
  roles[PaletteRole::Background] = c.background;
  roles[PaletteRole::Accent] = c.ansi[4];
  // These four are optional in the source. A role that was not given is left out of the map
  // instead of being filled with a guess.
  if (c.cursor) roles[PaletteRole::Cursor] = *c.cursor;
  if (c.cursor_text) roles[PaletteRole::CursorText] = *c.cursor_text;
  if (c.selection_background) roles[PaletteRole::Selection] = *c.selection_background;
  if (c.selection_foreground) roles[PaletteRole::SelectionForeground] = *c.selection_foreground;
  for (std::size_t i = 0; i < c.ansi.size(); ++i) roles[ansi_role(i)] = c.ansi[i];
  // Meaning follows the usual ANSI order: 1 red for errors, 2 green for success, 3 yellow for
  // warnings.
  roles[PaletteRole::Error] = c.ansi[1];
  roles[PaletteRole::Success] = c.ansi[2];
  roles[PaletteRole::Warning] = c.ansi[3];
  roles[PaletteRole::Directory] = c.ansi[4];
  roles[PaletteRole::Git] = c.ansi[5];
  roles[PaletteRole::PromptBackground] = c.background;
  roles[PaletteRole::PromptForeground] = c.foreground;
  return palette;
}

std::optional<design::model::CursorShape> parse_cursor_shape_name(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // Trimming and lower-casing come before the comparisons, so " Beam " is read as "beam".
  const std::string word = system::text::ascii_lower(lib::trim_unicode(*text));
  if (word == "block") return design::model::CursorShape::Block;
  if (word == "beam" || word == "bar") return design::model::CursorShape::Beam;
  if (word == "underline") return design::model::CursorShape::Underline;
  return std::nullopt;
}

}  // namespace zarnwick::import
