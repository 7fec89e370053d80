// The readers of the update check's outside input: the settings document, a release manifest
// and the forge's release list, and the version texts they carry. Nothing crashes; refusals
// say where; what reads is consistent.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/json/json.hpp"
#include "system/json_read.hpp"
#include "update/check.hpp"
#include "update/settings.hpp"
#include "update/version.hpp"

namespace up = zarnwick::update;
namespace json = zarnwick::platform::json;

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

void check_versions(const std::vector<up::ReleaseItem>& items) {
  std::vector<up::ReleaseVersion> versions;
  for (const auto& item : items) {
    auto stable = up::select_channel_candidate(up::UpdateChannel::Stable, item);
    auto beta = up::select_channel_candidate(up::UpdateChannel::Beta, item);
    require(!stable || beta);  // every stable candidate is also a beta one
    if (stable) require(!stable->version.pre_release && item.channel == up::UpdateChannel::Stable);
    if (beta) versions.push_back(beta->version);
  }
  for (const auto& a : versions) {
    require(up::compare_versions(a, a) == std::strong_ordering::equal);
    for (const auto& b : versions) {
      const auto ab = up::compare_versions(a, b);
      require(up::compare_versions(b, a) == 0 <=> ab);
      require((ab == 0) == (a == b));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto settings = zarnwick::system::json_read::read_text<up::UpdateSettingsDto>(text, up::read_update_settings);
  if (!settings) {
    require(settings.error().contains(" at line "));
  } else {
    // The file form reads back as the same settings.
    auto again = zarnwick::system::json_read::read_text<up::UpdateSettingsDto>(
        json::write_pretty(up::update_settings_to_json(*settings)), up::read_update_settings);
    require(again && *again == *settings);
  }

  auto manifest = up::parse_update_manifest(text);
  if (!manifest) require(manifest.error().contains(" at line "));
  else {
    for (const auto& item : manifest->releases) require(item.release_date.has_value());
    check_versions(manifest->releases);
  }

  auto forge = up::parse_forge_releases(text);
  if (!forge) require(forge.error().contains(" at line "));
  else {
    const auto items = up::release_item_from_forge(*forge);
    require(items.size() == forge->size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].release_date) require(forge->at(i).created_at->starts_with(*items[i].release_date) &&
                                         items[i].release_date->size() == 10);
      require(items[i].version.size() <= forge->at(i).tag_name.size());
    }
    check_versions(items);
  }

  // The offered-version check accepts only what the lenient parser reads back the same.
  if (auto offered = up::parse_offered_version(text)) {
    auto v = up::parse_version(*offered);
    require(v && !v->pre_release);
  }
  return 0;
}
