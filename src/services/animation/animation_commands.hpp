#pragma once
// The animation editor's commands: the `change` argument of the save, the save itself up to
// the stored draft, and the preview of a terminal's draft animation.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "design/document/document.hpp"
#include "commands/handler.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::services::animation {

using design::document::DesignModel;
using commands::Json;

// Every member optional; absent and null leave the setting as it is.
struct V2AnimationChange {
  std::optional<std::string> kind;
  std::optional<float> speed;
  std::optional<std::uint32_t> repetitions;
  std::optional<std::string> transition;
  std::optional<bool> show_sysinfo;  // "showSysinfo"
  std::optional<bool> play_at_start;  // "playAtStart"
  bool operator==(const V2AnimationChange&) const = default;
};

// An object (other keys ignored) or an array of the six values in member order; any other
// shape is refused with the reader's text naming "struct V2AnimationChange".
platform::json::Read<V2AnimationChange> read_animation_change(const Json& value);

// The save under the draft lock: resolve the terminal, load its draft, apply and check the
// change, refuse an animation the generator calls invalid, mark the draft with the terminal and
// store it. `reply` builds the answer from the stored draft while the lock is still held.
commands::Outcome save_draft_animation(std::string_view terminal_id, const V2AnimationChange& change,
                                            const std::function<Json(const DesignModel&)>& reply);

// The animation of the terminal's draft as the page plays it (AnimationPreviewReply), or the
// refusal text of the terminal or draft lookup.
std::expected<Json, std::string> preview_animation(std::string_view terminal_id);

commands::Outcome v2_save_draft_animation(const commands::Args& args);
commands::Outcome v2_preview_animation(const commands::Args& args);

}  // namespace zarnwick::services::animation
