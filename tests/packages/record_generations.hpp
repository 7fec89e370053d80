/*
 * Lists five fixed names that tests can share as one compile-time array.
 */
#pragma once
#include <array>
#include <string_view>

namespace zarnwick::test {
inline constexpr std::array<std::string_view, 5> kRecordNames = {"kitty", "fish", "zsh", "bat", "eza"};
}  // namespace zarnwick::test
