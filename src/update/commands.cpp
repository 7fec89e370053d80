#include "update/commands.hpp"

#include "update/settings.hpp"

namespace zarnwick::update {
namespace commands = lib::commands;

std::expected<void, std::string> check_update_settings_arg(const Json& value) {
  auto r = read_update_settings(value);
  if (!r) return std::unexpected(std::move(r.error().message));
  return {};
}

std::expected<void, std::string> check_update_channel_arg(const Json& value) {
  auto r = read_update_channel(value);
  if (!r) return std::unexpected(std::move(r.error().message));
  return {};
}

commands::Outcome get_update_settings_cmd(const commands::Args&) {
  return commands::from_result(load_update_settings(), update_settings_to_json);
}

commands::Outcome save_update_settings_cmd(const commands::Args& args) {
  auto settings = read_update_settings(args.structured("settings"));
  if (!settings) return commands::fail(platform::json::to_app_error(std::move(settings.error().message)));
  std::lock_guard guard(update_settings_lock());
  if (auto saved = save_update_settings(*settings); !saved) return commands::fail(std::move(saved.error()));
  return commands::ok(update_settings_to_json(*settings));
}

}  // namespace zarnwick::update
