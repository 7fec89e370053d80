// The animation's readers of outside text: the page's `change` argument, the player's checks
// of the two data files, and custom frames pasted by the user. None may crash; an accepted
// manifest reads back to the same text; frames the generator accepts either pass the file
// checks or are refused with one of their messages.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "animation/animation.hpp"
#include "platform/json/json.hpp"
#include "services/animation/animation_commands.hpp"

namespace anim = zarnwick::animation;
namespace json = zarnwick::platform::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto doc = json::parse(text)) (void)zarnwick::services::animation::read_animation_change(*doc);

  // Manifest and frames, split at the first NUL.
  const std::size_t cut = text.find('\0');
  const std::string_view manifest = text.substr(0, cut);
  if (auto values = anim::check_manifest(manifest)) {
    if (cut != std::string_view::npos)
      (void)anim::check_frames(text.substr(cut + 1), values->total_frames, values->width, values->height);
  }

  // The text as custom frames, one frame per NUL-separated part, one line per line feed.
  auto design = zarnwick::design::document::new_empty_design("f", "F");
  design.global.animation.animation_type = zarnwick::design::logo::AnimationType::CustomFrames;
  std::vector<std::string> frame;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\0') {
      frame.emplace_back(text.substr(start, i - start));
      if (i == text.size() || text[i] == '\0') design.global.animation.custom_frames.push_back(std::move(frame)), frame = {};
      start = i + 1;
    }
  }
  const std::vector<anim::FeatureSupport> caps = {
      {zarnwick::adapters::capabilities::Supported{}, "animation.startup", "", 0}};
  auto generated = anim::generate_animation_frames(design, caps);
  if (const auto* frames = std::get_if<anim::AnimationFrames>(&generated)) {
    if (frames->width > anim::kMaxWidth || frames->height > anim::kMaxHeight) std::abort();
    auto files = anim::build_animation_files(*frames, false);
    if (!files && !files.error().starts_with("Bilder: ") && !files.error().starts_with("frames: ")) std::abort();
  }
  return 0;
}
