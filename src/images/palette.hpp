#pragma once
// A palette derived from an image by matugen, mapped onto the design's palette roles.
#include <chrono>
#include <string_view>

#include "design/model/color.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"

namespace zarnwick::images {

inline constexpr std::chrono::seconds kMatugenTimeout{30};
inline constexpr std::size_t kMatugenOutputCap = 4'194'304;

// Nothing is written anywhere; the page saves what it takes from the result.
lib::Result<design::model::GeneratedPalette> derive_palette_from_image(std::string_view image_path, std::string_view mode,
                                                                       std::chrono::seconds timeout = kMatugenTimeout);

commands::Outcome derive_generated_palette_cmd(const commands::Args& args);

}  // namespace zarnwick::images
