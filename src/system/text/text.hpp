#pragma once
// Small text helpers of the system probing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnwick::system::text {

// Full Unicode case mapping (GLib); bytes that are not UTF-8 are kept as they are.
std::string unicode_lower(std::string_view s);
std::string unicode_upper(std::string_view s);
std::string ascii_lower(std::string_view s);
// White_Space at both ends.
std::string_view trim(std::string_view s);
// Split at every separator (empty parts kept).
std::vector<std::string_view> split_all(std::string_view s, char sep);
// Split at runs of white space, no empty parts.
std::vector<std::string_view> split_white(std::string_view s);
// Lines at "\n", a "\r" before it dropped.
std::vector<std::string_view> split_lines(std::string_view s);
// Path components as the file system compares them (repeated and trailing "/" and inner "."
// ignored); the root is the component "/".
std::vector<std::string_view> path_components(std::string_view p);
bool same_path(std::string_view a, std::string_view b);
// An optional single "+", then one or more ASCII digits, below 2^64; nothing else.
std::optional<std::uint64_t> parse_plus_decimal(std::string_view s);

}  // namespace zarnwick::system::text
