/*
 * Turns Minisign key and signature texts into fixed-size records and checks a file on disk against
 * them. Both parsers share one line splitter and one exact-length Base64 decoder, so a record
 * comes out only when its binary fields had the right size. Verification compares key id and
 * algorithm first, then hashes the file and checks two Ed25519 signatures, one over the hash and
 * one over the signature joined with the trusted comment. Parse errors are plain text, while
 * verification keeps read errors apart from failed checks.
 */
#include "update/minisign.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace zarnwick::update {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::string_view trim_ascii(std::string_view s) {
  constexpr std::string_view kWhite = " \t\r\n\f\v";
  const auto first = s.find_first_not_of(kWhite);
  // A blank text must leave here: `substr` throws when its start is npos.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kWhite) - first + 1);
}

// Lines at "\n" with the "\r" before it dropped; at most `max` of them.
std::vector<std::string_view> lines_of(std::string_view text, std::size_t max) {
  std::vector<std::string_view> out;
  // Text past `max` lines is ignored, and a final newline adds no empty line: "a\nb\n" gives "a"
  // and "b". Blank lines in between do count.
  while (!text.empty() && out.size() < max) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    // Without this exit npos + 1 would wrap to 0, nothing would be removed, and the last line
    // would be added again until `max` is reached, so a three-line signature would pass for four.
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

// Exactly N bytes of standard Base64, nothing left over.
template <std::size_t N>
bool decode_exact(std::string_view b64, std::array<std::uint8_t, N>& out) {
  // The spare bytes let a slightly overlong text decode and then fail the length check; a longer
  // one already fails inside the decoder.
  std::array<std::uint8_t, N + 3> buf{};
  std::size_t len = 0;
  const char* end = nullptr;
  if (b64.empty()) return false;
  // Given an end pointer, libsodium stops at the first foreign character and still reports
  // success. The comparison with the end of the text below is therefore what refuses trailing
  // characters. No characters are skipped, so callers trim first.
  if (sodium_base642bin(buf.data(), buf.size(), b64.data(), b64.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  if (end != b64.data() + b64.size() || len != N) return false;
  std::copy_n(buf.begin(), N, out.begin());
  return true;
}

std::expected<MinisignPublicKey, std::string> parse_key_line(std::string_view line) {
  // 2 bytes of algorithm, 8 of key id and 32 of key make 42, hence the offsets 2 and 10 below.
  std::array<std::uint8_t, 42> raw{};
  if (!decode_exact(trim_ascii(line), raw)) return std::unexpected("the public key is not Base64 text of 42 bytes");
  if (raw[0] != 'E' || raw[1] != 'd') return std::unexpected("the public key is not an Ed25519 key");
  MinisignPublicKey key;
  std::copy_n(raw.begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw.begin() + 10, 32, key.key.begin());
  return key;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Printed the way minisign prints key ids: the little-endian number in upper-case hex.
std::string key_id_text(const MinisignKeyId& id) {
  std::string out;
  // Walks from the last byte to the first: the id bytes 01 02 03 04 05 06 07 08 print as
  // 0807060504030201.
  for (auto it = id.rbegin(); it != id.rend(); ++it) out += fmt::format("{:02X}", *it);
  return out;
}

bool sodium_ready() {
  // `sodium_init` returns 1 when the library was already started, so only a negative value is a
  // failure. The static runs it once, and its outcome holds for the rest of the process.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view text) {
  const auto lines = lines_of(text, 2);
  // Compared without the space after the colon, so a comment line that lost its trailing space
  // still counts. If the second line is no key, the whole text is tried as a bare key and fails as
  // Base64 because of the spaces in the comment.
  if (lines.size() == 2 && starts_with(lines[0], "untrusted comment:"))
    if (auto key = parse_key_line(lines[1])) return key;
  return parse_key_line(text);
}

std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view text) {
  const auto lines = lines_of(text, 4);
  if (lines.size() < 4) return std::unexpected("the signature file does not have its four lines");
  if (!starts_with(lines[0], kUntrustedPrefix))
    return std::unexpected("the first line does not start with \"untrusted comment: \"");
  MinisignSignature sig;
  sig.untrusted_comment = std::string(lines[0].substr(kUntrustedPrefix.size()));
  // 2 bytes of algorithm, 8 of key id and 64 of signature make 74.
  std::array<std::uint8_t, 74> raw{};
  if (!decode_exact(trim_ascii(lines[1]), raw)) return std::unexpected("the signature is not Base64 text of 74 bytes");
  // Both kinds parse; refusing the legacy one is left to `check_signature_key`, which can then
  // name the reason.
  if (raw[0] == 'E' && raw[1] == 'D')
    sig.algorithm = MinisignAlgorithm::Prehashed;
  else if (raw[0] == 'E' && raw[1] == 'd')
    sig.algorithm = MinisignAlgorithm::Legacy;
  else
    return std::unexpected("unsupported signature algorithm");
  std::copy_n(raw.begin() + 2, 8, sig.key_id.begin());
  std::copy_n(raw.begin() + 10, 64, sig.signature.begin());
  if (!starts_with(lines[2], kTrustedPrefix))
    return std::unexpected("the third line does not start with \"trusted comment: \"");
  // Not trimmed, unlike the Base64 lines: the global signature covers these bytes, so dropping a
  // trailing space would make a genuine comment fail.
  sig.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  if (!decode_exact(trim_ascii(lines[3]), sig.global_signature))
    return std::unexpected("the global signature is not Base64 text of 64 bytes");
  return sig;
}

std::expected<void, std::string> check_signature_key(const MinisignSignature& signature,
                                                     const MinisignPublicKey& key) {
  // The id is a mere label in the signature file. Comparing it gives a clear message for a wrong
  // key; proof comes only from `verify_minisign_file`.
  if (signature.key_id != key.key_id)
    return std::unexpected(fmt::format("the signature was made with key {}, the public key is {}",
                                       key_id_text(signature.key_id), key_id_text(key.key_id)));
  if (signature.algorithm != MinisignAlgorithm::Prehashed)
    return std::unexpected("legacy signature of the whole file; only prehashed signatures are accepted");
  return {};
}

std::expected<void, VerifyFailure> verify_minisign_file(const std::filesystem::path& file,
                                                        const MinisignSignature& signature,
                                                        const MinisignPublicKey& key) {
  if (!sodium_ready()) return std::unexpected(VerifyFailure{std::nullopt, "the crypto library did not start"});
  // Done before the file is opened, so a wrong key or kind costs no reading.
  if (auto matches = check_signature_key(signature, key); !matches)
    return std::unexpected(VerifyFailure{std::nullopt, std::move(matches.error())});

  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(VerifyFailure{lib::AppError::from_errno(errno), {}});
  crypto_generichash_state state;
  // No key, and the longest output of 64 bytes. BLAKE2b mixes the output length into its start
  // state, so it must be the same here and in the final call.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<unsigned char> block(kVerifyChunk);
  while (true) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because `close` may overwrite errno.
      const int err = errno;
      ::close(fd);
      return std::unexpected(VerifyFailure{lib::AppError::from_errno(err), {}});
    }
    if (n == 0) break;
    // Only the `n` bytes just read are hashed; a short read is normal and leaves older data behind
    // them in the block.
    crypto_generichash_update(&state, block.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());

  if (crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data()) != 0)
    return std::unexpected(VerifyFailure{std::nullopt, "signature verification failed"});
  // The global signature covers the 64 raw signature bytes, not their Base64 form, followed
  // directly by the comment text. `trusted_comment` is proven only once this second check
  // succeeds; neither check covers `untrusted_comment`.
  std::string signed_comment(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  signed_comment += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()), signed_comment.size(),
                                  key.key.data()) != 0)
    return std::unexpected(VerifyFailure{std::nullopt, "the signature of the trusted comment did not verify"});
  return {};
}

}  // namespace zarnwick::update
