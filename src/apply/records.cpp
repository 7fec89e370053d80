/*
 * Turns animation errors into user texts in the current message language and offers two small
 * helpers, one that wraps a text as a flagged animation note and one that looks up a name in an
 * apply's scope.
 */
#include "apply/records.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "lib/app_error.hpp"

namespace zarnwick::apply {

namespace dv = design::validation;

// The limits in these texts, 100 × 60, 160 frames and 8 seconds, are literals here and are not
// carried by the error, so they must be kept in step with the limits actually enforced.
std::string describe_animation_error(const animation::AnimationError& error) {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, animation::NothingToAnimate>) {
          return std::string(lib::lang_text("es gibt nichts zu animieren", "there is nothing to animate"));
        } else if constexpr (std::is_same_v<E, animation::TooLarge>) {
          return dv::localized("das Logo ist zu groß für eine Animation ({} × {}; höchstens {} × {})",
                               "the logo is too large for an animation ({} × {}; at most {} × {})", e.width, e.height,
                               100, 60);
        } else if constexpr (std::is_same_v<E, animation::TooManyFrames>) {
          return dv::localized("die Animation hat {} Bilder (höchstens {})", "the animation has {} frames (at most {})",
                               e.frames, 160);
        } else if constexpr (std::is_same_v<E, animation::TooLong>) {
          // Milliseconds become seconds with one decimal: 12340 is shown as 12.3.
          return dv::localized("die Animation würde {} s dauern (höchstens {} s)",
                               "the animation would take {} s (at most {} s)",
                               fmt::format("{:.1f}", static_cast<double>(e.ms) / 1000.0), 8);
        } else {
          return dv::localized("ungültige Animationswerte: {}", "invalid animation parameters: {}", e.text);
        }
      },
      error);
}

ComponentNote animation_note(std::string message) { return ComponentNote{"animation", std::move(message), true}; }

// An absent scope gives false, although for the planner it means no restriction, so callers test
// for absence first.
bool scope_has(const Scope& scope, std::string_view name) {
  if (!scope) return false;
  return std::ranges::any_of(*scope, [&](const std::string& entry) {
    return adapters::capabilities::ascii_equal_folded(entry, name);
  });
}

}  // namespace zarnwick::apply
