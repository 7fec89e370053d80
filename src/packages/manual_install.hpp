#pragma once
// A manual way to get a program the system cannot install itself: a command line to copy and a
// sentence explaining it. Only ever shown; nothing here runs.
#include <optional>
#include <string>
#include <string_view>

#include "system/system_info.hpp"

namespace zarnwick::packages {

struct ManualInstall {
  std::string fallback_command;   // the same in both languages
  std::string fallback_guidance;  // in the message language of the moment
};

// By program id (compared exactly), then by the snapshot's distribution family; none for a
// program without a manual way.
std::optional<ManualInstall> manual_install_instructions(std::string_view id, const system::SystemInfo& system);

}  // namespace zarnwick::packages
