/*
 * Decodes Base64 with a 256-entry table built at compile time, which maps a byte to its 6-bit
 * value or to one of two negative marks for skipping and refusing. The length limit applies to the
 * encoded text, white space included, and is checked before any memory is reserved.
 */
#include "images/image_data_url.hpp"

#include <array>
#include <cstdint>

#include "lib/app_error.hpp"

namespace zarnwick::images {
namespace {

constexpr std::int8_t kSkip = -2;
constexpr std::int8_t kBad = -1;

constexpr std::array<std::int8_t, 256> make_table() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = kBad;
  for (int i = 0; i < 26; ++i) {
    t['A' + i] = static_cast<std::int8_t>(i);
    t['a' + i] = static_cast<std::int8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<std::int8_t>(52 + i);
  t['+'] = 62;
  t['/'] = 63;
  for (unsigned char c : {'\t', '\n', '\r', ' '}) t[c] = kSkip;
  return t;
}
constexpr auto kTable = make_table();

std::string invalid() {
  return lib::lang_text("Die Bilddaten sind kein gültiges Base64.", "The image data is not valid Base64.");
}

}  // namespace

std::expected<std::string, std::string> decode_image_data_url(std::string_view text) {
  constexpr std::string_view kMarker = ";base64,";
  std::string_view data = text;
  if (text.starts_with("data:")) {
    const auto at = text.find(kMarker);
    // Without the marker the whole text is decoded, and the colon of "data:" then makes it
    // invalid.
    if (at != std::string_view::npos && at >= 5) data = text.substr(at + kMarker.size());
  }
  if (data.size() > kMaxImageBase64Chars)
    return std::unexpected(lib::lang_text("Das Bild ist zu groß (höchstens 15 MiB).", "The image is too large (at most 15 MiB)."));
  std::string out;
  out.reserve(data.size() / 4 * 3 + 3);
  std::uint32_t acc = 0;
  int bits = 0;
  bool ended = false;
  for (unsigned char c : data) {
    if (c == '=') {
      ended = true;
      continue;
    }
    const std::int8_t v = kTable[c];
    if (v == kSkip) continue;
    if (v == kBad || ended) return std::unexpected(invalid());
    // "TW" gives 19 and 22, so acc is 19 * 64 + 22 = 1238 with 12 bits; 1238 >> 4 = 77 is "M" and
    // 4 bits wait. Older bits stay in acc, but the mask hides them. Fewer than 8 bits left at the
    // end are dropped.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xff));
    }
  }
  return out;
}

}  // namespace zarnwick::images
