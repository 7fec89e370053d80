#pragma once
// Which package provides a known program on this machine, and the command a user would type.
// Pure functions over the system snapshot: nothing is read, run or installed here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/json/json.hpp"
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

// What an imported design needs and this machine may lack, with the way to get it.
enum class BuildingBlockKind { Program, NerdFont, Font, Script, Override, Animation };

struct MissingBuildingBlock {
  std::string id;
  BuildingBlockKind kind = BuildingBlockKind::Program;
  std::string name;
  std::string effect;
  bool installed = false;
  std::optional<std::string> package;
  std::optional<std::string> command;
  bool tested = false;  // pacman is the manager the install advice was tried with
  bool installable_by_zarnwick = false;
  std::optional<std::string> guidance;
  std::optional<std::string> target_section;
  bool operator==(const MissingBuildingBlock&) const = default;
};

// "program", "nerd_font", "font", "script", "override", "animation".
std::string_view enum_name(BuildingBlockKind kind);
// The members in declaration order; absent ones are null.
platform::json::Json missing_building_block_to_json(const MissingBuildingBlock& block);

struct InstallHintRequest {
  std::string reason;  // the guidance unless a manual way replaces it
  std::string id;
  std::string name;
  std::string effect;
  std::optional<std::string> target_section;
  std::optional<system::SystemInfo> system;
  std::optional<LookupKind> lookup_kind;
  BuildingBlockKind block_kind = BuildingBlockKind::Program;
  std::optional<system::PackageManagerKind> package_manager;
};

// The package and command for the request, or its manual way when there is no package.
MissingBuildingBlock build_install_hint(const InstallHintRequest& request);

// "24.04" -> {24, 4}, "12" -> {12, 0}, "+13" -> {13, 0}; "24." and "" fail.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_major_minor(std::string_view text);

}  // namespace zarnwick::packages
