#pragma once
// The edit primitives with which the configuration generator changes the user's config.jsonc.
// Each works on one object of the tree. A property whose value already equals the new one is
// left as it is, so its spelling and the comments beside it stay; new properties go last.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "platform/jsonc/jsonc.hpp"

namespace zarnwick::adapters::fastfetch {

namespace jsonc = platform::jsonc;

// The object under key: an existing object, or a new empty one appended when the key is
// missing. Nothing when the key holds another kind of value: the caller reports the key as
// skipped and leaves it alone.
jsonc::Node* object_at_key(jsonc::Node& object, std::string_view key);

// With a text: keeps a string that decodes to it, otherwise writes the string. Without: removes
// the property.
void set_or_remove_string(jsonc::Node& object, std::string_view key, std::optional<std::string_view> text);

// With a number: keeps a number that reads as the same unsigned integer, otherwise writes it.
// Without: removes the property.
void set_or_remove_number(jsonc::Node& object, std::string_view key, std::optional<std::uint64_t> number);

// Keeps a number that reads as the same signed 64-bit integer, otherwise writes it in decimal.
void set_integer(jsonc::Node& object, std::string_view key, std::int64_t number);

// True: the property becomes true. False: an existing true is removed; false, other values and
// a missing key stay.
void set_flag(jsonc::Node& object, std::string_view key, bool value);

// Removes the property at the end of the path through nested objects (nothing when a step is
// missing or not an object), then each parent left empty by that, up to but never the root.
void remove_key_path(jsonc::Node& root, std::span<const std::string_view> path);
void remove_key_path(jsonc::Node& root, std::initializer_list<std::string_view> path);

}  // namespace zarnwick::adapters::fastfetch
