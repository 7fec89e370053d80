#include "update/commands.hpp"

#include "update/check.hpp"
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

commands::Outcome check_for_updates_cmd(const commands::Args& args) {
  std::optional<UpdateChannel> channel;
  if (const Json& value = args.structured("channel"); !value.is_null()) {
    auto read = read_update_channel(value);
    if (!read) return commands::fail(platform::json::to_app_error(std::move(read.error().message)));
    channel = *read;
  }
  return commands::ok(update_check_result_to_json(check_for_updates(channel)));
}

}  // namespace zarnwick::update
