#pragma once
// The live starship prompt, read once from the user's starship.toml and condensed for the
// default draft, the live/draft view and the dirty tests.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "design/model/prompt.hpp"

namespace zarnwick::workbench::live {

struct LivePromptSettings {
  std::vector<std::string> protected_modules;  // modules that are no prompt block, "character" excepted
  std::optional<design::model::StarshipLayout> layout;
  std::optional<std::vector<std::string>> segments;  // the prompt blocks of the layout, in order
  std::optional<std::string> separator;              // "none", "powerline_arrow", … "slant_spaced"
  std::map<std::string, std::string> segment_colors;  // block id to "#rrggbb"
  bool own_format = false;  // the live prompt (its format, or starship's default) is one a layout rewrite replaces
  std::optional<bool> add_newline;
  bool operator==(const LivePromptSettings&) const = default;
};

// The live starship.toml (starship_config_path) condensed; a missing file gives the empty
// settings; a file that cannot be read or is not TOML gives the error's English display text.
std::expected<LivePromptSettings, std::string> read_live_starship_prompt();
// The same for a given text (nothing: the empty settings).
std::expected<LivePromptSettings, std::string> live_prompt_from_toml(const std::optional<std::string>& text);

}  // namespace zarnwick::workbench::live
