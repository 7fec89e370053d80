local wezterm = require 'wezterm'
local config = {}
if wezterm.config_builder then
  config = wezterm.config_builder()
end

-- >>> ZARNWICK MANAGED BLOCK >>>
-- DO NOT EDIT THIS BLOCK MANUALLY.
-- Managed by Zarnwick. External changes outside this block are preserved.
do
  local ok, overrides = pcall(dofile, "/home/u/.config/wezterm/zarnwick.lua")
  if ok and type(overrides) == "table" then
    for k, v in pairs(overrides) do
      if k == "colors" and type(v) == "table" and type(config.colors) == "table" then
        for ck, cv in pairs(v) do config.colors[ck] = cv end
      else
        config[k] = v
      end
    end
  end
end
-- <<< ZARNWICK MANAGED BLOCK <<<

return config
