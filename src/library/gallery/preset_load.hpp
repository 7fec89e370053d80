#pragma once
// Loading the default preset, with the values the page sends, as a terminal's draft.
#include <expected>
#include <string>
#include <vector>

#include "commands/handler.hpp"
#include "terminal_view/live_draft_view.hpp"

namespace zarnwick::library::gallery {

struct PresetLoadArgs {
  std::string terminal_id;
  std::string name;
  std::string bg_hex;
  std::string fg_hex;
  std::string font_family;
  float font_size = 0.0f;
  std::string cursor_style;
  std::vector<std::string> segments;
};

// The default preset with the given values as the terminal's current draft. Holds the draft
// lock (re-entrant) from the first check to the save, so a draft edit running meanwhile comes
// wholly before or wholly after it; a refusal leaves the draft files untouched.
std::expected<terminal_view::DesignLoadReply, std::string> load_preset_into_draft(const PresetLoadArgs& args);

commands::Outcome v2_load_preset(const commands::Args& args);

}  // namespace zarnwick::library::gallery
