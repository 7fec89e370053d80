/*
 * Changes and previews the animation settings kept in a terminal's draft. A save turns the JSON
 * change into optional fields, takes the draft lock, loads the draft and applies the change to a
 * copy of its settings. The draft is stored only after the range checks, the validation and a
 * trial generation of the frames have passed. The preview loads the draft the same way and turns
 * the generated frames, or the notice that comes instead of them, into one reply of fixed shape.
 * Refusals travel as text in std::expected until a command turns them into an Outcome.
 */
#include "services/animation/animation_commands.hpp"

#include <array>
#include <cmath>

#include "adapters/capabilities/capabilities.hpp"
#include "adapters/registry/registry.hpp"
#include "animation/animation.hpp"
#include "apply/records.hpp"
#include "design/store/draft.hpp"
#include "design/store/lock.hpp"
#include "design/validation/issue.hpp"
#include "design/validation/sections.hpp"
#include "system/scan.hpp"
#include "terminal_view/animation/view_state.hpp"

namespace zarnwick::services::animation {

namespace json = platform::json;
namespace dv = design::validation;
namespace anim = zarnwick::animation;
using design::logo::AnimationTransition;
using design::logo::AnimationType;
// The animation state of the view, which the save replies with.
using terminal_view::animation::animation_view_state;
using terminal_view::animation::startup_capabilities;
using terminal_view::animation::to_json;

namespace {

constexpr std::string_view kExpected = "struct V2AnimationChange";
// The order is shared by both input shapes and read_members, which picks members by index: m[3] is
// the transition. Reordering the names here alone would hand values to the wrong reader.
constexpr std::array<std::string_view, 6> kKeys = {"kind",       "speed",       "repetitions",
                                                   "transition", "showSysinfo", "playAtStart"};

// Returns the error text, or nothing on success. An absent key and an explicit null both leave out
// empty, which the save takes as "keep the old value".
template <class T, class Reader>
std::optional<std::string> read_member(const Json* v, std::optional<T>& out, Reader reader) {
  if (!v || v->is_null()) return std::nullopt;
  auto r = reader(*v);
  if (!r) return std::move(r.error());
  out = std::move(*r);
  return std::nullopt;
}

// The six members from their values in member order (nullptr for an absent key).
json::Read<V2AnimationChange> read_members(const std::array<const Json*, 6>& m) {
  V2AnimationChange c;
  std::optional<std::string> error;
  // The first member that fails ends the reading: with a bad speed and a bad transition, the error
  // is the one for the speed.
  if (!error) error = read_member(m[0], c.kind, json::read_string);
  if (!error) error = read_member(m[1], c.speed, json::read_f32);
  if (!error) error = read_member(m[2], c.repetitions, json::read_u32);
  if (!error) error = read_member(m[3], c.transition, json::read_string);
  if (!error) error = read_member(m[4], c.show_sysinfo, json::read_bool);
  if (!error) error = read_member(m[5], c.play_at_start, json::read_bool);
  if (error) return std::unexpected(std::move(*error));
  return c;
}

// Step 3 of the save: the draft's settings with the change applied, or the refusal.
std::expected<design::logo::AnimationModel, std::string> changed_settings(design::logo::AnimationModel a,
                                                                          const V2AnimationChange& c) {
  // The settings come in by value, so a refusal at a later member leaves the draft untouched
  // although earlier members were already written here.
  if (c.kind) {
    constexpr std::array<std::string_view, 7> kinds = {"none", "waves", "reveal", "slide", "fade", "typewriter", "pulse"};
    const auto at = std::ranges::find(kinds, *c.kind);
    // This message exists in German only.
    if (at == kinds.end()) return std::unexpected(fmt::format("Unbekannte Animation „{}“", *c.kind));
    // The position in the list is cast to the enum, so the list must keep the order of the
    // enumerators: "slide" at index 3 becomes the value 3.
    a.animation_type = static_cast<AnimationType>(at - kinds.begin());
  }
  if (c.speed) {
    // The finite test is needed because NaN compares false with both limits and would pass the
    // range check.
    if (!std::isfinite(*c.speed) || *c.speed < 0.5f || *c.speed > 3.0f)
      return std::unexpected(lib::lang_text("Die Geschwindigkeit muss zwischen 0,5 und 3 liegen.",
                                            "The speed must be between 0.5 and 3."));
    // Two decimals are kept: 1.234 becomes 1.23. Rounding after the range check cannot leave the
    // range, as both limits are whole hundredths.
    a.speed = std::round(*c.speed * 100.0f) / 100.0f;
  }
  if (c.repetitions) {
    if (*c.repetitions < 1 || *c.repetitions > 5)
      return std::unexpected(
          dv::localized("Wiederholungen: 1 bis {} sind möglich.", "Repetitions: 1 to {} are possible.", 5));
    a.repetitions = *c.repetitions;
  }
  if (c.transition) {
    if (*c.transition == "direct") a.transition = AnimationTransition::Direct;
    else if (*c.transition == "hold") a.transition = AnimationTransition::Hold;
    else return std::unexpected(dv::localized("Unbekannter Übergang „{}“", "Unknown transition '{}'", *c.transition));
  }
  if (c.show_sysinfo) a.show_sysinfo = *c.show_sysinfo;
  if (c.play_at_start) a.play_at_start = *c.play_at_start;
  return a;
}

// Fills terminal with the resolved id before the load, since the save later marks the draft with
// it. When the id is refused, terminal stays as it was.
std::expected<DesignModel, std::string> terminal_draft(std::string_view terminal_id, std::string& terminal) {
  auto resolved = adapters::registry::resolve_terminal_id(terminal_id);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  terminal = std::move(*resolved);
  return design::store::load_draft_for_target_terminal(terminal);
}

}  // namespace

json::Read<V2AnimationChange> read_animation_change(const Json& value) {
  std::array<const Json*, 6> members{};
  if (value.is_object()) {
    for (std::size_t i = 0; i < kKeys.size(); ++i) members[i] = json::find_member(value, kKeys[i]);
  } else if (value.is_array()) {
    // An array must be complete, because position is the only thing that names a value; a member
    // to be left alone is sent as null.
    if (value.size() != kKeys.size())
      return std::unexpected(json::invalid_length(value.size(), std::string(kExpected) + " with 6 elements"));
    for (std::size_t i = 0; i < kKeys.size(); ++i) members[i] = &value[i];
  } else {
    return std::unexpected(json::invalid_type(value, kExpected));
  }
  return read_members(members);
}

commands::Outcome save_draft_animation(std::string_view terminal_id, const V2AnimationChange& change,
                                            const std::function<Json(const DesignModel&)>& reply) {
  // The lock comes before the load: the draft is read, changed and written back as a whole, so a
  // save by another lock holder in between would be lost.
  design::store::DraftLockGuard guard = design::store::acquire_draft_lock();
  std::string terminal;
  auto draft = terminal_draft(terminal_id, terminal);
  if (!draft) return commands::fail_message(std::move(draft.error()));
  auto settings = changed_settings(draft->global.animation, change);
  if (!settings) return commands::fail_message(std::move(settings.error()));
  // Only issues that has_errors counts stop the save; others are dropped here without a message.
  if (const auto issues = dv::validate_animation(*settings); dv::has_errors(issues))
    return commands::fail_message(
        dv::localized("Ungültige Animation: {}", "Invalid animation: {}", dv::issue_listing(issues)));
  // The generator reads the settings from the draft, so they move in before the trial run. The
  // draft is still only in memory, and a refusal below leaves the stored one unchanged.
  draft->global.animation = std::move(*settings);
  if (draft->global.animation.animation_type != AnimationType::None) {
    const auto generated = anim::generate_animation_frames(*draft, startup_capabilities(system::scan_system()));
    // A notice alone is no refusal: only its AnimationInvalid kind stops the save, and with
    // another kind the draft is stored.
    if (const auto* notice = std::get_if<anim::AnimationNotice>(&generated))
      if (const auto* invalid = std::get_if<anim::AnimationInvalid>(notice))
        return commands::fail_message(dv::localized(
            "Diese Animation wäre zu lang oder zu groß für den Terminal-Start ({}). Wähle weniger Wiederholungen oder "
            "eine höhere Geschwindigkeit.",
            "This animation would be too long or too large for the terminal start ({}). Choose fewer repetitions or a "
            "higher speed.",
            anim::debug_form(invalid->error)));
  }
  // The resolved id is stored, not the text the caller sent, and it must be set before save_draft
  // to be part of the stored draft.
  draft->extra[std::string(design::store::kTargetTerminalKey)] = terminal;
  if (auto saved = design::store::save_draft(*draft); !saved) return commands::fail(std::move(saved.error()));
  Json value = reply(*draft);
  design::store::release_draft_lock(std::move(guard));
  return commands::ok(std::move(value));
}

std::expected<Json, std::string> preview_animation(std::string_view terminal_id) {
  std::string terminal;
  auto draft = terminal_draft(terminal_id, terminal);
  if (!draft) return std::unexpected(std::move(draft.error()));
  // One scan serves both the shell list and the generator, so both parts of the reply describe the
  // same state of the system.
  const system::SystemInfo snapshot = system::scan_system();
  const auto registry = adapters::build_adapter_registry();
  Json shells = Json::array();
  for (const auto& shell : apply::collect_detected_adapters(registry.shells, snapshot)) shells.push_back(shell->adapter_id());

  const auto generated = anim::generate_animation_frames(*draft, startup_capabilities(snapshot));
  Json out = Json::object();
  if (const auto* frames = std::get_if<anim::AnimationFrames>(&generated)) {
    out["notice"] = nullptr;
    // Frame 0 is the resting picture and goes out apart from the loop, so at least one frame is
    // required here. With 13 frames the page gets one "rest" and 12 "frames", and the playing time
    // is computed with 12 as well.
    out["rest"] = anim::to_json(frames->frames.front());
    Json loops = Json::array();
    for (std::size_t i = 1; i < frames->frames.size(); ++i) loops.push_back(anim::to_json(frames->frames[i]));
    out["frames"] = std::move(loops);
    out["frame_ms"] = frames->frame_ms;
    out["repetitions"] = frames->repetitions;
    out["hold_ms"] = frames->hold_ms;
    out["duration_ms"] =
        anim::playing_time_ms(frames->frames.size() - 1, frames->frame_ms, frames->repetitions, frames->hold_ms);
    out["width"] = static_cast<std::uint64_t>(frames->width);
    out["height"] = static_cast<std::uint64_t>(frames->height);
  } else {
    // Without frames the same keys are still written, as null, an empty array or 0, so the reply
    // has one shape in both cases.
    out["notice"] = anim::to_json(std::get<anim::AnimationNotice>(generated));
    out["rest"] = nullptr;
    out["frames"] = Json::array();
    for (const char* key : {"frame_ms", "repetitions", "hold_ms", "duration_ms", "width", "height"}) out[key] = 0;
  }
  out["shells"] = std::move(shells);
  out["target_dir"] = registry.legacy_animation_dir ? registry.legacy_animation_dir->string() : std::string();
  return out;
}

commands::Outcome v2_save_draft_animation(const commands::Args& args) {
  // The catalogue row has read the same value with this reader already.
  auto change = read_animation_change(args.structured("change"));
  if (!change) return commands::fail(platform::json::to_app_error(change.error()));
  return save_draft_animation(args.text("terminalId"), *change,
                              [](const DesignModel& d) { return to_json(animation_view_state(d)); });
}

commands::Outcome v2_preview_animation(const commands::Args& args) {
  auto reply = preview_animation(args.text("terminalId"));
  if (!reply) return commands::fail_message(std::move(reply.error()));
  return commands::ok(std::move(*reply));
}

}  // namespace zarnwick::services::animation
