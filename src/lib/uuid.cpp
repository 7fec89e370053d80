/*
 * Makes random version 4 UUIDs, writes them as lower-case hyphenated text and reads them back from
 * hyphenated, plain, braced or URN text. Writing and reading agree on one order: bytes from first
 * to last, high half first. A refused text gives an invalid-input error.
 */
#include "lib/uuid.hpp"

#include "lib/utf8.hpp"

#include <sodium.h>

#include <fmt/format.h>

namespace zarnwick::lib {
namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only `text` is lowered, and only for ASCII letters, so `prefix` must be given in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

Unexpected refuse(std::string text) { return Unexpected(AppError::invalid_input(std::move(text))); }

}  // namespace

Uuid new_uuid_v4() {
  // Calling this for each UUID is fine: libsodium returns 1, not a failure, once it is
  // initialised.
  if (sodium_init() < 0) {
    // sodium_init only fails when no entropy source exists; randombytes_buf then aborts, so
    // there is nothing better to do than to let it.
  }
  Uuid id;
  randombytes_buf(id.bytes.data(), id.bytes.size());
  // Byte 6 carries the version in its high half and byte 8 the variant in its top two bits: 0xA7
  // becomes 0x47 and 0xF3 becomes 0xB3. The other 122 bits stay random.
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0f) | 0x40);
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3f) | 0x80);
  return id;
}

std::string format_uuid(const Uuid& id) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < id.bytes.size(); ++i) {
    // Hyphens before these bytes give the groups 8-4-4-4-12.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kDigits[id.bytes[i] >> 4]);
    out.push_back(kDigits[id.bytes[i] & 0x0f]);
  }
  return out;
}

Result<Uuid> parse_uuid(std::string_view text) {
  std::string_view body = text;
  std::size_t offset = 0;  // position of body inside text, for the fault's position
  if (starts_with_ignoring_case(body, "urn:uuid:")) {
    body.remove_prefix(9);
    offset = 9;
  } else if (!body.empty() && body.front() == '{') {
    // The size test matters for a lone "{", which would otherwise go on to a subtraction below
    // zero.
    if (body.size() < 2 || body.back() != '}') return refuse("a braced UUID must end with `}`");
    body = body.substr(1, body.size() - 2);
    offset = 1;
  }
  const bool hyphenated = body.size() == 36;
  if (!hyphenated && body.size() != 32) {
    return refuse(fmt::format("invalid length: expected 32 hexadecimal digits with or without hyphens, found {} characters",
                              body.size()));
  }
  // Wrapped text is accepted only with 36 characters inside; 32 bare digits must stand alone.
  if (!hyphenated && offset != 0) return refuse("a braced or URN UUID must be hyphenated");
  Uuid id;
  std::size_t digits = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
      // Positions count from 1 in the caller's text, so the first digit after "urn:uuid:" is
      // position 10.
      if (c != '-') return refuse(fmt::format("expected `-` at position {}, found {}", offset + i + 1, describe_text_byte(c)));
      continue;
    }
    const int v = digit_value(c);
    if (v < 0) {
      return refuse(fmt::format("invalid character {} at position {}: expected a hexadecimal digit",
                                describe_text_byte(c), offset + i + 1));
    }
    // Both accepted lengths leave 32 digits, so the index ends at 15. For "4f" the byte is first
    // 0x40, then 0x4f.
    auto& byte = id.bytes[digits / 2];
    byte = static_cast<std::uint8_t>(digits % 2 == 0 ? v << 4 : byte | v);
    ++digits;
  }
  return id;
}

}  // namespace zarnwick::lib
