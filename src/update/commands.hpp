#pragma once
// The page commands of the self-update and the readers of their structured arguments.
#include <expected>
#include <string>

#include "lib/commands/handler.hpp"

namespace zarnwick::update {

// The argument readers the catalogue checks with; the handlers read with the same ones.
std::expected<void, std::string> check_update_settings_arg(const lib::commands::Json& value);
std::expected<void, std::string> check_update_channel_arg(const lib::commands::Json& value);

lib::commands::Outcome get_update_settings_cmd(const lib::commands::Args& args);
lib::commands::Outcome save_update_settings_cmd(const lib::commands::Args& args);
// Runs on the blocking pool.
lib::commands::Outcome check_for_updates_cmd(const lib::commands::Args& args);

}  // namespace zarnwick::update
