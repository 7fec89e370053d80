#pragma once
// Minisign public keys and signatures, and the check of a file against them (the prehashed
// kind: Ed25519 over the file's BLAKE2b-512 hash). Failures carry the verifier's own English
// description; callers put it into their messages.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_error.hpp"

namespace zarnwick::update {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class MinisignAlgorithm { Prehashed, Legacy };  // "ED", "Ed"

struct MinisignSignature {
  std::string untrusted_comment;  // after "untrusted comment: "
  MinisignAlgorithm algorithm = MinisignAlgorithm::Prehashed;
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// A public-key file text (comment line, key line), else the bare key line.
std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view text);
std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view text);

// The signature was made by this key and is of the prehashed kind.
std::expected<void, std::string> check_signature_key(const MinisignSignature& signature,
                                                     const MinisignPublicKey& key);

// Reading pieces of the file being verified.
inline constexpr std::size_t kVerifyChunk = 1024 * 1024;

// Why a verification did not succeed: the file could not be read (`io` set), or it did not
// verify (`description`).
struct VerifyFailure {
  std::optional<lib::AppError> io;
  std::string description;
};

// Hashes the file in 1 MiB pieces and checks the signature of that hash and the global
// signature of the signature and its trusted comment. Only the prehashed kind verifies.
std::expected<void, VerifyFailure> verify_minisign_file(const std::filesystem::path& file,
                                                        const MinisignSignature& signature,
                                                        const MinisignPublicKey& key);

}  // namespace zarnwick::update
