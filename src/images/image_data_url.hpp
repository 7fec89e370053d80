#pragma once
// Image bytes from the page: a "data:...;base64," URL or bare Base64 text.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace zarnwick::images {

// Longest Base64 text accepted (after a data-URL prefix): a little over 15 MiB decoded.
inline constexpr std::size_t kMaxImageBase64Chars = 20'971'536;

// The decoded bytes (standard alphabet; white space skipped; closing "=" optional, nothing but
// "=" and white space after one), or the refusal in the language of this moment.
std::expected<std::string, std::string> decode_image_data_url(std::string_view text);

}  // namespace zarnwick::images
