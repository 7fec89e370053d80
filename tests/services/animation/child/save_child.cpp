// Saves a speed change of the draft's animation once, for the crash test.
#include "services/animation/animation_commands.hpp"

int main() {
  using namespace zarnwick;
  auto outcome = services::animation::save_draft_animation(
      "kitty", {.speed = 2.0f}, [](const design::document::DesignModel&) { return platform::json::Json(nullptr); });
  return outcome ? 0 : 1;
}
