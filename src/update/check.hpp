#pragma once
// The update check: is a newer release offered on the channel, from a local release manifest
// or the forge's release list. It never fails and changes nothing but `last_checked_at`.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/app_error.hpp"
#include "update/settings.hpp"
#include "update/version.hpp"

namespace zarnwick::update {

struct ReleaseItem {
  std::string version;
  UpdateChannel channel = UpdateChannel::Stable;
  std::optional<std::string> release_date;  // required in a manifest; the forge may have none
  std::string title;
  std::string changelog;
  std::string download_url;
  std::optional<std::string> sha256;
  std::optional<std::string> min_supported_version;
  bool requires_data_migration = false;
  std::optional<std::uint32_t> target_schema_version;
  bool operator==(const ReleaseItem&) const = default;
};

struct UpdateManifest {
  std::uint32_t schema_version = 0;
  std::vector<ReleaseItem> releases;
};

struct CodebergAssetDto {
  std::string name;
  std::string browser_download_url;
};

struct CodebergReleaseDto {
  std::string tag_name;
  std::optional<std::string> name;
  std::optional<std::string> body;
  std::string html_url;
  std::optional<bool> prerelease;
  std::optional<std::string> created_at;
  std::vector<CodebergAssetDto> assets;
};

struct MigrationSafety {
  bool safe_to_update = true;
  std::uint32_t current_schema_version = 1;
  std::uint32_t target_schema_version = 1;
  std::uint64_t designs_count = 0;
  bool ist_state_protected = true;
  bool configs_protected = true;
  bool designs_protected = true;
  std::vector<std::string> details;
};

struct UpdateCheckResult {
  bool update_available = false;
  std::string current_version;
  std::string latest_version;
  UpdateChannel channel = UpdateChannel::Stable;
  std::optional<std::string> release_date, title, changelog, download_url, sha256;
  bool is_prerelease = false;
  bool is_offline = false;
  std::string status_message;
  MigrationSafety migration_safety;
};

// Where the forge's release list is asked for. The program uses the built-in address; tests
// hand the check a local one.
struct ReleaseSource {
  std::string release_list_url;
};
const ReleaseSource& builtin_release_source();

// The file's text: a regular file (a symbolic link is refused) of at most 1 MiB of UTF-8.
lib::Result<std::string> read_update_manifest(const std::filesystem::path& path);
// Strict JSON text into a manifest or the forge's list; the error is the reader's text.
std::expected<UpdateManifest, std::string> parse_update_manifest(std::string_view text);
std::expected<std::vector<CodebergReleaseDto>, std::string> parse_forge_releases(std::string_view text);

std::vector<ReleaseItem> release_item_from_forge(const std::vector<CodebergReleaseDto>& releases);

struct Candidate {
  ReleaseItem item;
  ReleaseVersion version;
};
std::optional<Candidate> select_channel_candidate(UpdateChannel channel, const ReleaseItem& item);

MigrationSafety migration_safety_report(std::optional<std::uint32_t> target_schema_version);

UpdateCheckResult check_for_updates(std::optional<UpdateChannel> channel,
                                    const ReleaseSource& source = builtin_release_source());

// Members in order, absent optional texts left out.
Json update_check_result_to_json(const UpdateCheckResult& result);

}  // namespace zarnwick::update
