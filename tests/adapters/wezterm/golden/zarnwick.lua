-- Managed by Zarnwick. wezterm.lua loads this file; your own settings stay there.
local wezterm = require 'wezterm'

return {
  font = wezterm.font("JetBrains Mono"),
  font_size = 10.0,
  line_height = 1.20,
  cell_width = 1.250,
  default_cursor_style = 'BlinkingBar',
  window_background_opacity = 0.85,
  window_padding = { left = 12, right = 12, top = 8, bottom = 8 },
  window_decorations = "RESIZE",
  colors = {
    foreground = "#f8f8f2",
    background = "#282a36",
    cursor_bg = "#f8f8f0",
    cursor_border = "#f8f8f0",
    cursor_fg = "#282a36",
    selection_bg = "#44475a",
    selection_fg = "#ffffff",
    ansi = { "#21222c", "#ff5555", "#50fa7b", "#f1fa8c", "#bd93f9", "#ff79c6", "#8be9fd", "#f8f8f2" },
    brights = { "#6272a4", "#ff6e6e", "#69ff94", "#ffffa5", "#d6acff", "#ff92df", "#a4ffff", "#ffffff" },
  },
}
