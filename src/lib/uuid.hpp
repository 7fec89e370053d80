#pragma once
// The program's one UUID: random version-4 ids for stored documents and the reader of every
// text form a user or an older file may carry.
#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/app_error.hpp"

namespace zarnwick::lib {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  auto operator<=>(const Uuid&) const = default;
  // The 16 raw bytes in the order of the hexadecimal text (what manifest hashes take).
  std::string_view raw() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

// Version 4, variant RFC 9562, from libsodium's random bytes.
Uuid new_uuid_v4();
// Hyphenated lower-case: "0f5c2a3e-1b7d-4c9e-8a41-2d6f0e9b7c13".
std::string format_uuid(const Uuid& id);
// Hyphenated, 32 digits, braced ("{...}") or URN ("urn:uuid:..."), digits of either case.
// A refusal is invalid_input whose text describes the fault.
Result<Uuid> parse_uuid(std::string_view text);

}  // namespace zarnwick::lib
