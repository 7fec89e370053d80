#pragma once
// The page commands of the self-update and the readers of their structured arguments.
#include <expected>
#include <optional>
#include <string>

#include "lib/commands/handler.hpp"
#include "update/install.hpp"

namespace zarnwick::update {

// The argument readers the catalogue checks with; the handlers read with the same ones.
std::expected<void, std::string> check_update_settings_arg(const lib::commands::Json& value);
std::expected<void, std::string> check_update_channel_arg(const lib::commands::Json& value);

lib::commands::Outcome get_update_settings_cmd(const lib::commands::Args& args);
lib::commands::Outcome save_update_settings_cmd(const lib::commands::Args& args);
// Runs on the blocking pool.
lib::commands::Outcome check_for_updates_cmd(const lib::commands::Args& args);

lib::commands::Outcome plan_update_install_cmd(const lib::commands::Args& args);
// Runs on the blocking pool; one installation at a time (update_install_busy).
lib::commands::Outcome install_update_cmd(const lib::commands::Args& args);

// The settings the two commands use: the built-in record, or the one a test handed in
// (nullopt goes back to the built-in one).
void use_install_settings_for_test(std::optional<UpdateInstallSettings> settings);

}  // namespace zarnwick::update
