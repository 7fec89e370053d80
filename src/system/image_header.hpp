#pragma once
// Pixel sizes from the first bytes of an image file, without decoding it, and the size limits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_error.hpp"

namespace zarnwick::system {

struct ImageDimensions {
  bool found = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ImageDimensions&) const = default;
};

inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImagePixels = 100'000'000;

// PNG, GIF, JPEG (marker walk) and WebP (VP8, VP8L, VP8X); never reads beyond `bytes`.
ImageDimensions read_image_dimensions(std::string_view bytes);
// None when the size was found and is within the limits; otherwise the message in the language
// of this moment.
std::optional<std::string> check_image_dimensions(std::string_view bytes);
// The invalid_input error "{message} ({width} × {height})", or none without a message.
std::optional<lib::AppError> image_size_error(const std::optional<std::string>& message, std::uint32_t width,
                                              std::uint32_t height);
// png, jpg, jpeg, webp, bmp, gif, tif, tiff in any case.
bool is_supported_image_extension(std::optional<std::string_view> extension);

}  // namespace zarnwick::system
