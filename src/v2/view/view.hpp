#pragma once
// The draft's view of one terminal: where the terminal's own copies of the prompt and the
// system-information settings live.
#include <filesystem>
#include <string_view>

#include "lib/app_error.hpp"

namespace zarnwick::v2::view {

// User configuration folder + "zarnwick/terminals/<id>", after the slug check of the id.
lib::Result<std::filesystem::path> terminal_config_folder(std::string_view terminal_id);

}  // namespace zarnwick::v2::view
