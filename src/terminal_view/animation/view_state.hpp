#pragma once
// The animation part of a terminal's live/draft view: the draft's start-up animation settings
// and what the animation folder holds.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adapters/capabilities/capabilities.hpp"
#include "system/scan.hpp"

#include "design/document/document.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::terminal_view::animation {

struct V2AnimationState {
  std::string kind = "none";  // "none", "waves", … "pulse", or "custom" for own frames
  float speed = 1;
  std::uint32_t repetitions = 1;
  std::string transition = "direct";
  bool show_sysinfo = false;
  bool play_at_start = false;
  bool sysinfo_runs_at_start = false;  // fastfetch runs at shell start anyway
  bool live_on = false;                // some animation file is in the folder
  bool dirty = false;                  // an apply would change the animation files
  std::optional<std::string> notice;   // why the draft's animation cannot play
  bool operator==(const V2AnimationState&) const = default;
};

// The capabilities an animation is generated for: this machine's, naming no terminal.
std::vector<adapters::capabilities::FeatureSupport> startup_capabilities(const system::SystemInfo& snapshot);

// The state of the draft (or of none) against the animation folder. A draft with an animation
// is generated on this machine's capabilities: `notice` says why it would not play, `dirty`
// whether an apply would change the three files.
V2AnimationState animation_view_state(const std::optional<design::document::DesignModel>& draft,
                                      const std::filesystem::path& animation_folder);
// The same against the program's animation folder.
V2AnimationState animation_view_state(const std::optional<design::document::DesignModel>& draft);

// {"kind", "speed", "repetitions", "transition", "show_sysinfo", "play_at_start",
//  "sysinfo_runs_at_start", "live_on", "dirty", "notice"}.
platform::json::Json to_json(const V2AnimationState& state);

}  // namespace zarnwick::terminal_view::animation
