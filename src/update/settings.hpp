#pragma once
// The self-update's few settings, kept in update_settings.json in the data folder.
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/app_error.hpp"
#include "platform/json/json.hpp"
#include "system/json_read.hpp"

namespace zarnwick::update {

using platform::json::Json;

enum class UpdateChannel { Stable, Beta };

// "stable" or "beta".
std::string_view update_channel_text(UpdateChannel channel);
// Sets the member "channel" of an object to the channel's text.
void write_update_channel(Json& object, UpdateChannel channel);
// Only the two texts; anything else is refused with the JSON reader's wording.
system::json_read::Read<UpdateChannel> read_update_channel(const Json& value);

inline constexpr std::size_t kMaxIgnoredVersions = 64;

struct UpdateSettingsDto {
  UpdateChannel channel = UpdateChannel::Stable;
  bool auto_check_enabled = false;
  std::optional<std::string> last_checked_at;
  std::vector<std::string> ignored_versions;
  std::optional<std::string> custom_manifest_path;
  bool operator==(const UpdateSettingsDto&) const = default;
};

// The document's reading rules: `channel` required, unknown keys ignored, the rest defaulted.
system::json_read::Read<UpdateSettingsDto> read_update_settings(const Json& value);
// The file form and the commands' reply: keys in order, unset optional texts left out.
Json update_settings_to_json(const UpdateSettingsDto& settings);

lib::Result<std::filesystem::path> update_settings_path();
// Defaults when the file is missing; never creates it.
lib::Result<UpdateSettingsDto> load_update_settings();
// Validates and writes atomically. The caller holds update_settings_lock.
lib::Result<void> save_update_settings(const UpdateSettingsDto& settings);

// Serialises every writer of the document inside the process.
std::mutex& update_settings_lock();

}  // namespace zarnwick::update
