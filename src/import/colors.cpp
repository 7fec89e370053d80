#include "import/colors.hpp"

#include <fmt/format.h>

#include "lib/unicode.hpp"
#include "system/text/text.hpp"

namespace zarnwick::import {

using design::model::ansi_role;
using design::model::PaletteRole;

adapters::TerminalColors default_dark_terminal_colors() {
  adapters::TerminalColors c;
  c.name = "Default Dark";
  c.ansi = {{
      {0x00, 0x00, 0x00}, {0xcc, 0x00, 0x00}, {0x4e, 0x9a, 0x06}, {0xc4, 0xa0, 0x00},
      {0x34, 0x65, 0xa4}, {0x75, 0x50, 0x7b}, {0x06, 0x98, 0x9a}, {0xd3, 0xd7, 0xcf},
      {0x55, 0x57, 0x53}, {0xef, 0x29, 0x29}, {0x8a, 0xe2, 0x34}, {0xfc, 0xe9, 0x4f},
      {0x72, 0x9f, 0xcf}, {0xad, 0x7f, 0xa8}, {0x34, 0xe2, 0xe2}, {0xee, 0xee, 0xec},
  }};
  c.cursor = adapters::ColorRgb{0xdc, 0xdc, 0xdc};
  c.cursor_text = adapters::ColorRgb{0x12, 0x12, 0x12};
  c.selection_background = adapters::ColorRgb{0x2d, 0x3c, 0x5a};
  c.foreground = {0xdc, 0xdc, 0xdc};
  c.background = {0x12, 0x12, 0x12};
  return c;
}

design::model::SemanticColorPalette imported_colors_to_roles(const adapters::TerminalApplyRequest& settings) {
  design::model::SemanticColorPalette palette;
  palette.name = fmt::format("{} System-Import", settings.terminal_id);
  auto& roles = palette.roles;
  if (!settings.colors) {
    const auto fallback = default_dark_terminal_colors();
    roles[PaletteRole::Foreground] = fallback.foreground;
    roles[PaletteRole::Background] = fallback.background;
    roles[PaletteRole::Accent] = fallback.ansi[4];
    return palette;
  }
  const auto& c = *settings.colors;
  roles[PaletteRole::Foreground] = c.foreground;
  roles[PaletteRole::Background] = c.background;
  roles[PaletteRole::Accent] = c.ansi[4];
  if (c.cursor) roles[PaletteRole::Cursor] = *c.cursor;
  if (c.cursor_text) roles[PaletteRole::CursorText] = *c.cursor_text;
  if (c.selection_background) roles[PaletteRole::Selection] = *c.selection_background;
  if (c.selection_foreground) roles[PaletteRole::SelectionForeground] = *c.selection_foreground;
  for (std::size_t i = 0; i < c.ansi.size(); ++i) roles[ansi_role(i)] = c.ansi[i];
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
  const std::string word = system::text::ascii_lower(lib::trim_unicode(*text));
  if (word == "block") return design::model::CursorShape::Block;
  if (word == "beam" || word == "bar") return design::model::CursorShape::Beam;
  if (word == "underline") return design::model::CursorShape::Underline;
  return std::nullopt;
}

}  // namespace zarnwick::import
