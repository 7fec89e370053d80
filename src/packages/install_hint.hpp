#pragma once
// Which package provides a known program on this machine, and the command a user would type.
// Pure functions over the system snapshot: nothing is read, run or installed here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "system/system_info.hpp"

namespace zarnwick::packages {

// How a program id is looked up in the package table.
enum class LookupKind { Terminal, Shell, Tool, Font };

// The command line that installs `package`; none for Nix, Guix and an unknown manager.
std::optional<std::string> format_install_command(std::optional<system::PackageManagerKind> manager,
                                                  std::string_view package);

// The package that provides program `id` (compared exactly) under `manager` and `distribution`
// (null when unknown). No lookup kind is read as a terminal.
std::optional<std::string> package_name_for_tool(std::optional<LookupKind> kind, std::string_view id,
                                                 system::PackageManagerKind manager,
                                                 const system::DistributionInfo* distribution);

// Whether this Debian or Ubuntu release ships `id` ("eza", "alacritty" or "fastfetch").
bool apt_package_available(std::string_view id, const system::DistributionInfo* distribution);

// "24.04" -> {24, 4}, "12" -> {12, 0}, "+13" -> {13, 0}; "24." and "" fail.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_major_minor(std::string_view text);

}  // namespace zarnwick::packages
