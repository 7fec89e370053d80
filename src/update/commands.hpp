#pragma once
// The page commands of the self-update and the readers of their structured arguments.
#include <expected>
#include <optional>
#include <string>

#include "commands/handler.hpp"
#include "update/install.hpp"

namespace zarnwick::update {

// The argument readers the catalogue checks with; the handlers read with the same ones.
std::expected<void, std::string> check_update_settings_arg(const commands::Json& value);
std::expected<void, std::string> check_update_channel_arg(const commands::Json& value);

commands::Outcome get_update_settings_cmd(const commands::Args& args);
commands::Outcome save_update_settings_cmd(const commands::Args& args);
// Runs on the blocking pool.
commands::Outcome check_for_updates_cmd(const commands::Args& args);

commands::Outcome plan_update_install_cmd(const commands::Args& args);
// Runs on the blocking pool; one installation at a time (update_install_busy).
commands::Outcome install_update_cmd(const commands::Args& args);

// The settings the two commands use: the built-in record, or the one a test handed in
// (nullopt goes back to the built-in one).
void use_install_settings_for_test(std::optional<UpdateInstallSettings> settings);

}  // namespace zarnwick::update
