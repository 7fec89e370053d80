#pragma once
// The system profile stored beside the original state: the snapshot of the machine at the
// capture, bound to that original state by its manifest hash.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_error.hpp"
#include "lib/rfc3339.hpp"
#include "platform/json/json.hpp"
#include "system/system_info.hpp"

namespace zarnwick::system {

inline constexpr std::string_view kSystemProfileFile = "system-profile.json";
inline constexpr std::uint64_t kSystemProfileCap = 256ull * 1024 * 1024;

struct SystemProfile {
  std::uint32_t schema_version = 1;
  lib::Timestamp captured_at{};
  std::filesystem::path home;
  std::string ist_manifest_hash;
  bool late = false;
  SystemInfo system;
  bool operator==(const SystemProfile&) const = default;
};

// The JSON form; fails with "path contains invalid UTF-8 characters" for a home that is not UTF-8.
std::expected<Json, std::string> system_profile_to_json(const SystemProfile& profile);
// The stored file's text: two-space indentation, no line break after the closing brace.
std::expected<std::string, std::string> serialize_system_profile(const SystemProfile& profile);

// Reading; messages from text end with the line and column.
std::expected<SystemProfile, std::string> read_system_profile(std::string_view text);
// The same through the whole JSON tree, for every text; read_system_profile reads the shape it
// writes without one and gives every other text to this reading.
std::expected<SystemProfile, std::string> read_system_profile_as_tree(std::string_view text);
// A profile member of a larger document; null is no profile.
std::expected<std::optional<SystemProfile>, std::string> deserialize_system_profile(const Json& value);

// Version 1 and the expected manifest hash, byte for byte.
lib::Result<void> validate_system_profile(const SystemProfile& profile,
                                          std::string_view expected_manifest_hash);
// No profile when the file's status cannot be read; Io errors from the capped reader;
// Serialisation errors for a document that is not a profile; then the validation.
lib::Result<std::optional<SystemProfile>> load_system_profile(const std::filesystem::path& folder,
                                                              std::string_view expected_manifest_hash);

}  // namespace zarnwick::system
