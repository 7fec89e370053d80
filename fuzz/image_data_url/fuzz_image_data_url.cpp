// The page's image data (a data URL or bare Base64): never more bytes out than the text can
// carry, and whatever decodes comes back unchanged through the encoder the data URLs use.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sodium.h>

#include "images/image_data_url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto bytes = zarnwick::images::decode_image_data_url(text);
  if (!bytes) return 0;
  if (bytes->size() > size / 4 * 3 + 3) std::abort();
  // Encoding the result and decoding it again gives the same bytes.
  const std::size_t len = sodium_base64_encoded_len(bytes->size(), sodium_base64_VARIANT_ORIGINAL);
  std::string encoded(len, '\0');
  sodium_bin2base64(encoded.data(), len, reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(),
                    sodium_base64_VARIANT_ORIGINAL);
  encoded.resize(len - 1);
  auto again = zarnwick::images::decode_image_data_url("data:image/png;base64," + encoded);
  if (!again || *again != *bytes) std::abort();
  return 0;
}
