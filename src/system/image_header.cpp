/*
 * Recognises an image format by its leading signature and reads width and height straight from the
 * fixed header fields, or for JPEG by walking the segments to the frame header. Every branch
 * checks the length before it reads, because the byte helpers do no bounds check of their own.
 * check_image_dimensions builds on this and turns an unreadable or excessive size into a message,
 * which image_size_error can wrap into an error.
 */
#include "system/image_header.hpp"

#include <fmt/format.h>

#include <array>

#include "lib/utf8.hpp"
#include "system/text/text.hpp"

namespace zarnwick::system {
namespace {

// The cast matters where char is signed: a byte 0xFF would otherwise compare as -1 and spread its
// sign through the shifts.
std::uint8_t at(std::string_view b, std::size_t i) { return static_cast<std::uint8_t>(b[i]); }
std::uint32_t be16(std::string_view b, std::size_t i) {
  return (std::uint32_t{at(b, i)} << 8) | at(b, i + 1);
}
std::uint32_t le16(std::string_view b, std::size_t i) {
  return std::uint32_t{at(b, i)} | (std::uint32_t{at(b, i + 1)} << 8);
}
std::uint32_t le24(std::string_view b, std::size_t i) {
  return le16(b, i) | (std::uint32_t{at(b, i + 2)} << 16);
}
std::uint32_t be32(std::string_view b, std::size_t i) { return (be16(b, i) << 16) | be16(b, i + 2); }
std::uint32_t le32(std::string_view b, std::size_t i) { return le16(b, i) | (le16(b, i + 2) << 16); }

constexpr ImageDimensions kNotFound{};
ImageDimensions found(std::uint32_t w, std::uint32_t h) { return {true, w, h}; }

ImageDimensions jpeg_walk(std::string_view b) {
  // Starts behind the two-byte start marker.
  std::size_t i = 2;
  while (i + 4 <= b.size()) {
    if (at(b, i) != 0xFF) {
      ++i;
      continue;
    }
    std::uint8_t c = at(b, i + 1);
    if (c == 0xFF) {
      ++i;  // fill byte
    } else if ((c >= 0xD0 && c <= 0xD9) || c == 0x00 || c == 0x01) {
      // Marker bytes 0xC4, 0xC8 and 0xCC lie in the frame header range but carry no size, so they
      // are skipped by length like other segments.
      i += 2;  // markers without a length
    } else if (c >= 0xC0 && c <= 0xCF && c != 0xC4 && c != 0xC8 && c != 0xCC) {
      // After marker, length and one precision byte come height and then width, two bytes each;
      // the last byte read is i + 8.
      if (i + 8 >= b.size()) return kNotFound;
      return found(be16(b, i + 7), be16(b, i + 5));
    } else {
      // The length counts its own two bytes but not the marker: n = 16 moves on by 18. Values
      // below 3 step over marker and length only, so the walk still advances.
      std::uint32_t n = be16(b, i + 2);
      i += n < 3 ? 4 : 2 + n;
    }
  }
  return kNotFound;
}

}  // namespace

ImageDimensions read_image_dimensions(std::string_view b) {
  if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    if (b.size() < 24 || b.substr(12, 4) != "IHDR") return kNotFound;
    return found(be32(b, 16), be32(b, 20));
  }
  if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) {
    if (b.size() < 10) return kNotFound;
    return found(le16(b, 6), le16(b, 8));
  }
  if (b.size() >= 3 && at(b, 0) == 0xFF && at(b, 1) == 0xD8 && at(b, 2) == 0xFF) {
    if (b.size() < 6) return kNotFound;
    return jpeg_walk(b);
  }
  if (b.size() >= 30 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP" && b.substr(12, 3) == "VP8") {
    switch (b[15]) {
      case ' ':
        // The low 14 bits are the size; the top two hold a scaling hint.
        return found(le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF);
      case 'L': {
        // Two 14-bit fields lie side by side, each storing the size minus one: 639 in the low bits
        // means a width of 640.
        std::uint32_t v = le32(b, 21);
        return found((v & 0x3FFF) + 1, ((v >> 14) & 0x3FFF) + 1);
      }
      case 'X':
        return found(le24(b, 24) + 1, le24(b, 27) + 1);
      default:
        return kNotFound;
    }
  }
  return kNotFound;
}

std::optional<std::string> check_image_dimensions(std::string_view bytes) {
  auto d = read_image_dimensions(bytes);
  if (!d.found)
    return lib::lang_text("Die Bildgröße ist in der Datei nicht lesbar.",
                          "The image size cannot be read from the file.");
  // Widened first, since 65536 × 65536 would wrap to 0 in 32 bits. The pixel limit also refuses
  // pictures whose sides are both allowed: 16384 × 6104 is 100,007,936 pixels.
  std::uint64_t pixels = std::uint64_t{d.width} * d.height;
  if (d.width == 0 || d.height == 0 || d.width > kMaxImageSide || d.height > kMaxImageSide ||
      pixels > kMaxImagePixels) {
    auto tmpl = lib::lang_text(
        "Das Bild ist mit {} \u00d7 {} Pixeln zu gro\u00df (h\u00f6chstens {} je Seite und 100 Megapixel).",
        "At {} \u00d7 {} pixels the image is too large (at most {} per side and 100 megapixels).");
    return fmt::format(fmt::runtime(tmpl), d.width, d.height, kMaxImageSide);
  }
  return std::nullopt;
}

std::optional<lib::AppError> image_size_error(const std::optional<std::string>& message, std::uint32_t width,
                                              std::uint32_t height) {
  if (!message) return std::nullopt;
  return lib::AppError::invalid_input(fmt::format("{} ({} \u00d7 {})", *message, width, height));
}

bool is_supported_image_extension(std::optional<std::string_view> extension) {
  // The extension is expected without its dot; ".png" matches nothing.
  if (!extension || !lib::is_valid_utf8(*extension)) return false;
  auto e = text::ascii_lower(*extension);
  for (std::string_view known : {"png", "jpg", "jpeg", "webp", "bmp", "gif", "tif", "tiff"})
    if (e == known) return true;
  return false;
}

}  // namespace zarnwick::system
