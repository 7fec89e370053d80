/*
 * Describes a draft's start-up animation for the view and tells whether an apply would change the
 * animation folder. The folder is checked first, which settles the result when there is no draft
 * or no animation. Only a draft with an animation goes on to the machine scan and the generation
 * test, which replace the dirty flag and may add a notice. to_json then writes the finished state.
 */
#include "terminal_view/animation/view_state.hpp"

#include <algorithm>
#include <system_error>

#include "adapters/capabilities/capabilities.hpp"
#include "adapters/registry/registry.hpp"
#include "animation/animation.hpp"
#include "design/logo/logo.hpp"
#include "system/scan.hpp"

namespace zarnwick::terminal_view::animation {
namespace {

namespace fs = std::filesystem;
using design::logo::AnimationType;

std::string kind_name(AnimationType type) {
  // Own frames go out as "custom" instead of the enumeration's own name.
  if (type == AnimationType::CustomFrames) return "custom";
  return std::string(design::model::enum_name(type));
}

}  // namespace

std::vector<adapters::capabilities::FeatureSupport> startup_capabilities(const system::SystemInfo& snapshot) {
  return adapters::capabilities::terminal_capabilities(snapshot, adapters::capabilities::CapabilitySelection{});
}

V2AnimationState animation_view_state(const std::optional<design::document::DesignModel>& draft,
                                      const fs::path& animation_folder) {
  V2AnimationState state;
  state.live_on = zarnwick::animation::any_animation_file(animation_folder);
  // Whatever the draft holds, an apply that builds no animation removes the files.
  state.dirty = state.live_on;
  // Without a draft the settings keep their defaults, such as kind "none" and speed 1, while files
  // left in the folder still make the state dirty.
  if (!draft) return state;

  const auto& a = draft->global.animation;
  state.kind = kind_name(a.animation_type);
  state.speed = a.speed.value_or(1.0f);
  state.repetitions = a.repetitions.value_or(1);
  state.transition = std::string(design::model::enum_name(a.transition));
  state.show_sysinfo = a.show_sysinfo;
  state.play_at_start = a.play_at_start;
  state.sysinfo_runs_at_start = draft->global.fastfetch.run_at_start;
  // The settings above are filled even when the draft has no animation. dirty then stays equal to
  // live_on, since an empty folder leaves nothing to remove, and the return spares a scan of the
  // machine.
  if (a.animation_type == AnimationType::None) return state;

  // The files an apply would write, compared with the folder; the notice says why none play.
  const auto generation =
      zarnwick::animation::animation_generation_state(*draft, animation_folder, startup_capabilities(system::scan_system()));
  if (generation.notice) state.notice = zarnwick::animation::notice_view_text(*generation.notice);
  state.dirty = generation.dirty;
  return state;
}

V2AnimationState animation_view_state(const std::optional<design::document::DesignModel>& draft) {
  return animation_view_state(draft, adapters::registry::animation_folder());
}

platform::json::Json to_json(const V2AnimationState& s) {
  platform::json::Json o = platform::json::Json::object();
  o["kind"] = s.kind;
  o["speed"] = platform::json::f32(s.speed);
  o["repetitions"] = s.repetitions;
  o["transition"] = s.transition;
  o["show_sysinfo"] = s.show_sysinfo;
  o["play_at_start"] = s.play_at_start;
  o["sysinfo_runs_at_start"] = s.sysinfo_runs_at_start;
  o["live_on"] = s.live_on;
  o["dirty"] = s.dirty;
  // The key is written even without a notice, with null as its value.
  o["notice"] = s.notice ? platform::json::Json(*s.notice) : platform::json::Json(nullptr);
  return o;
}

}  // namespace zarnwick::terminal_view::animation
