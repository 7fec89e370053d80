/*
 * Loads, checks and stores the update settings as one JSON record in the data folder. Loading and
 * saving share the path and the record's keys, but only saving applies the limits on ignored
 * versions and the manifest path, so a loaded record may exceed them. No function here takes
 * `update_settings_lock`: a caller that changes a setting holds it from load to save, or a change
 * stored in between is lost.
 */
#include "update/settings.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "update/escape.hpp"

namespace zarnwick::update {
namespace fs = std::filesystem;
namespace jr = system::json_read;

namespace {

constexpr std::uint64_t kSettingsCap = 268435456;  // 256 MiB
// This limit and the next count characters as `scan` does, not bytes, so non-ASCII text is not cut
// short.
constexpr std::size_t kMaxIgnoredVersionChars = 32;
constexpr std::size_t kMaxManifestPathChars = 4096;

// Unicode scalar values, and whether any of them is a control character.
struct Scan {
  std::size_t chars = 0;
  bool has_control = false;
};
Scan scan(std::string_view text) {
  Scan s;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // `decode_utf8_at` moves `pos` past a character it could decode. Where it finds none, the loop
    // steps one byte itself, so a broken byte counts as one character and the loop still ends.
    const auto cp = lib::decode_utf8_at(text, pos);
    if (!cp) {
      ++pos;
    } else if (is_control_char(*cp)) {
      s.has_control = true;
    }
    ++s.chars;
  }
  return s;
}

jr::Read<std::vector<std::string>> read_text_list(const Json& v) { return jr::read_list(v, jr::read_string); }

lib::Result<void> check_for_saving(const UpdateSettingsDto& s) {
  // Exactly `kMaxIgnoredVersions` entries still pass.
  if (s.ignored_versions.size() > kMaxIgnoredVersions) {
    return lib::Unexpected(lib::AppError::invalid_input(fmt::format(
        fmt::runtime(lib::lang_text("zu viele ignorierte Versionen (höchstens {})", "too many ignored versions (at most {})")),
        kMaxIgnoredVersions)));
  }
  for (const std::string& entry : s.ignored_versions) {
    const Scan sc = scan(entry);
    // Trimming serves only the blank test. Surrounding spaces count towards the length, and the
    // entry is stored with them.
    if (lib::trim_unicode(entry).empty() || sc.chars > kMaxIgnoredVersionChars || sc.has_control) {
      return lib::Unexpected(lib::AppError::invalid_input(fmt::format(
          fmt::runtime(lib::lang_text("ungültige ignorierte Version „{}“", "invalid ignored version '{}'")),
          escape_debug(entry))));
    }
  }
  // An unset path passes, but a set and empty one is refused. The empty test must stand before
  // `front()`, which is undefined on an empty string. Whether the file exists is not looked at.
  if (s.custom_manifest_path) {
    const std::string& p = *s.custom_manifest_path;
    const Scan sc = scan(p);
    if (sc.chars > kMaxManifestPathChars || sc.has_control || p.empty() || p.front() != '/') {
      return lib::Unexpected(lib::AppError::invalid_input(lib::lang_text(
          "der Pfad zum Update-Manifest muss absolut sein", "the update manifest path must be an absolute path")));
    }
  }
  return {};
}

}  // namespace

std::string_view update_channel_text(UpdateChannel channel) {
  return channel == UpdateChannel::Beta ? "beta" : "stable";
}

void write_update_channel(Json& object, UpdateChannel channel) {
  object["channel"] = std::string(update_channel_text(channel));
}

jr::Read<UpdateChannel> read_update_channel(const Json& value) {
  // The same table serves the comparison and the error text, so an unknown value is reported
  // together with the accepted names. The match is exact: "Beta" is refused.
  static constexpr std::string_view kNames[] = {"stable", "beta"};
  if (!value.is_string()) return jr::fail(platform::json::invalid_type(value, "enum UpdateChannel"));
  const auto& text = value.get_ref<const std::string&>();
  if (text == kNames[0]) return UpdateChannel::Stable;
  if (text == kNames[1]) return UpdateChannel::Beta;
  return jr::fail(platform::json::unknown_variant(text, kNames));
}

jr::Read<UpdateSettingsDto> read_update_settings(const Json& value) {
  UpdateSettingsDto s;
  // Each entry ties a key to a member of `s`, and `read_record` fills them in place. On a fault
  // the half-filled `s` is dropped and only the fault is returned.
  jr::Field fields[] = {
      jr::required("channel", s.channel, read_update_channel),
      jr::defaulted("auto_check_enabled", s.auto_check_enabled, jr::read_bool),
      jr::optional("last_checked_at", s.last_checked_at, jr::read_string),
      jr::defaulted("ignored_versions", s.ignored_versions, read_text_list),
      jr::optional("custom_manifest_path", s.custom_manifest_path, jr::read_string),
  };
  if (auto fault = jr::read_record(value, "struct UpdateSettingsDto", fields)) return std::unexpected(std::move(*fault));
  return s;
}

Json update_settings_to_json(const UpdateSettingsDto& s) {
  Json out = Json::object();
  write_update_channel(out, s.channel);
  out["auto_check_enabled"] = s.auto_check_enabled;
  if (s.last_checked_at) out["last_checked_at"] = *s.last_checked_at;
  // Written even when empty, whereas an unset optional text leaves its key out instead of becoming
  // null.
  out["ignored_versions"] = Json::array();
  for (const std::string& v : s.ignored_versions) out["ignored_versions"].push_back(v);
  if (s.custom_manifest_path) out["custom_manifest_path"] = *s.custom_manifest_path;
  return out;
}

lib::Result<fs::path> update_settings_path() {
  auto dir = lib::app_data_dir();
  if (!dir) return lib::Unexpected(std::move(dir.error()));
  return *dir / "update_settings.json";
}

lib::Result<UpdateSettingsDto> load_update_settings() {
  auto path = update_settings_path();
  if (!path) return lib::Unexpected(std::move(path.error()));
  struct stat st {};
  // Having no file yet is a normal state and yields the defaults: stable channel, automatic check
  // off. A file that is found but cannot be read or parsed is an error instead, so a caller does
  // not mistake it for defaults and save over it.
  if (::stat(path->c_str(), &st) != 0) return UpdateSettingsDto{};
  auto text = lib::read_file_capped(*path, kSettingsCap);
  if (!text) return lib::Unexpected(std::move(text.error()));
  auto read = jr::read_text<UpdateSettingsDto>(*text, read_update_settings);
  if (!read) return lib::Unexpected(platform::json::to_app_error(std::move(read.error())));
  return std::move(*read);
}

lib::Result<void> save_update_settings(const UpdateSettingsDto& settings) {
  // Checked before anything is written, so refused settings leave the stored file as it was.
  if (auto checked = check_for_saving(settings); !checked) return checked;
  auto path = update_settings_path();
  if (!path) return lib::Unexpected(std::move(path.error()));
  return lib::atomic_write(*path, platform::json::write_pretty(update_settings_to_json(settings)));
}

std::mutex& update_settings_lock() {
  // One mutex for the whole process, built on first use. It is not recursive, so a thread that
  // holds it must not lock it again.
  static std::mutex lock;
  return lock;
}

}  // namespace zarnwick::update
