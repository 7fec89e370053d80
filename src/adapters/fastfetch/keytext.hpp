#pragma once
// Reading fastfetch's config.jsonc: its root object and typed values out of the JSONC tree.
// The accessors never fail; nothing stands for an absent or unsuitable value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace zarnwick::adapters::fastfetch {

namespace jsonc = platform::jsonc;

// The parsed text, whose root is guaranteed to be an object. Errors are parse_error:
// "config.jsonc is not valid JSONC: {parser message}" or "config.jsonc must contain a JSON
// object" (German when the message language is German), whatever file the text came from.
lib::Result<jsonc::Document> parse_fetch_config_root(std::string_view text);

// Property names in document order.
std::vector<std::string> jsonc_object_keys(const jsonc::Node& object);
// The value of the property with that exact name (the last one when it is repeated).
const jsonc::Node* jsonc_get(const jsonc::Node& object, std::string_view name);
jsonc::Node* jsonc_get(jsonc::Node& object, std::string_view name);
// A string's decoded text; a number is never turned into a text.
std::optional<std::string> jsonc_as_string(const jsonc::Node* value);
// Only numbers whose literal text (trimmed) is an optional "+" and decimal digits within 64 bits.
std::optional<std::uint64_t> jsonc_as_u64(const jsonc::Node* value);
const jsonc::Node* jsonc_as_object(const jsonc::Node* value);
jsonc::Node* jsonc_as_object(jsonc::Node* value);

}  // namespace zarnwick::adapters::fastfetch
