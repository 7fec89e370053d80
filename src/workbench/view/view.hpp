#pragma once
// The draft's view of one terminal: where the terminal's own copies of the prompt and the
// system-information settings live, and whether the shell starts fastfetch.
#include <filesystem>
#include <optional>
#include <string_view>

#include "lib/app_error.hpp"

namespace zarnwick::workbench::view {

// User configuration folder + "zarnwick/terminals/<id>", after the slug check of the id.
lib::Result<std::filesystem::path> terminal_config_folder(std::string_view terminal_id);

// The live run_at_start flag: whether the current shell's configuration starts fastfetch
// ("fastfetch-alias" alone does not). Unset when the shell has no adapter, no configuration,
// or its configuration cannot be read.
std::optional<bool> detect_current_shell();

}  // namespace zarnwick::workbench::view
