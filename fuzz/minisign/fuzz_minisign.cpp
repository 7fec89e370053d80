// The readers of a downloaded Minisign signature and of the update key, and the signed-name
// check. Nothing crashes; what reads writes back to text that reads the same.
#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update/install.hpp"
#include "update/minisign.hpp"

namespace up = zarnwick::update;

namespace {

// Unlike assert, this still checks in builds that define NDEBUG.
void require(bool ok) {
  if (!ok) std::abort();
}

template <std::size_t N>
std::string base64(const std::array<std::uint8_t, N>& bytes) {
  // The encoded length includes the terminating NUL: 74 bytes need 100 characters and so 101 here.
  std::string out(sodium_base64_ENCODED_LEN(N, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), N, sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

// Rebuilds the four-line text from the parsed fields. The 74 raw bytes are 2 for the algorithm, 8
// for the key id from offset 2 and 64 for the signature from offset 10; the global signature is
// encoded on its own.
std::string signature_text(const up::MinisignSignature& s) {
  std::array<std::uint8_t, 74> raw{};
  raw[0] = 'E';
  raw[1] = s.algorithm == up::MinisignAlgorithm::Prehashed ? 'D' : 'd';
  std::copy(s.key_id.begin(), s.key_id.end(), raw.begin() + 2);
  std::copy(s.signature.begin(), s.signature.end(), raw.begin() + 10);
  return "untrusted comment: " + s.untrusted_comment + "\n" + base64(raw) + "\ntrusted comment: " +
         s.trusted_comment + "\n" + base64(s.global_signature) + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Only a negative result is a failure; sodium_init returns 1 when an earlier input has already
  // set the library up.
  if (sodium_init() < 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto sig = up::parse_minisign_signature(text)) {
    // A newline here would spill into an extra line when signature_text writes the comment, and
    // the global signature would no longer be on line four.
    require(sig->trusted_comment.find('\n') == std::string::npos);
    auto again = up::parse_minisign_signature(signature_text(*sig));
    // The untrusted comment is written back but not compared.
    require(again && again->trusted_comment == sig->trusted_comment && again->signature == sig->signature &&
            again->global_signature == sig->global_signature && again->key_id == sig->key_id &&
            again->algorithm == sig->algorithm);
  } else {
    require(!sig.error().empty());
  }

  // The same input is tried as a key whether or not it read as a signature. The key goes back as
  // bare base64 without a comment line: 2 + 8 + 32 = 42 bytes.
  if (auto key = up::parse_minisign_public_key(text)) {
    std::array<std::uint8_t, 42> raw{};
    raw[0] = 'E';
    raw[1] = 'd';
    std::copy(key->key_id.begin(), key->key_id.end(), raw.begin() + 2);
    std::copy(key->key.begin(), key->key.end(), raw.begin() + 10);
    auto again = up::parse_minisign_public_key(base64(raw));
    require(again && again->key == key->key && again->key_id == key->key_id);
  }

  // A signed name is only found in a signature that reads.
  if (up::check_signature_file_name(text, "Zarnwick_1.6.0_amd64.AppImage"))
    require(up::parse_minisign_signature(text).has_value());
  return 0;
}
