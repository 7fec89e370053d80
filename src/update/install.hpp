#pragma once
// Replacing the running AppImage with a newer release: the plan of paths and addresses, and
// the installation that downloads, verifies and puts the new file in place.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_error.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::update {

using platform::json::Json;

// What a build fixes: the one key whose signatures are accepted and where the releases are
// published. The program uses the built-in record; tests hand in their own.
struct UpdateInstallSettings {
  std::string update_key;       // Minisign public-key file text or the bare key line
  std::string download_prefix;  // https://{forge}/{owner}/{repository}/releases/download
  // The hard link that keeps the old release; a test replaces it to see the copy taken instead.
  int (*make_hard_link)(const char* existing, const char* link_path) = nullptr;
};
const UpdateInstallSettings& builtin_install_settings();

inline constexpr std::uint64_t kSignatureLimit = 4096;
inline constexpr std::uint64_t kAppImageLimit = 419430400;

struct ReleaseUrls {
  std::string appimage_url;
  std::string signature_url;
};

struct UpdateInstallPlan {
  std::string version;
  std::string target_path;
  std::string previous_path;
  std::string appimage_url;
  std::string signature_url;
  bool operator==(const UpdateInstallPlan&) const = default;
};

struct UpdateInstallResult {
  std::string version;
  std::string installed_path;
  std::string previous_path;
  bool operator==(const UpdateInstallResult&) const = default;
};

lib::Result<ReleaseUrls> release_download_urls(std::string_view version, std::string_view prefix);

lib::Result<UpdateInstallPlan> plan_update_install(const std::optional<std::string>& appimage, std::string_view version,
                                                   const UpdateInstallSettings& settings = builtin_install_settings());

// ELF magic and the AppImage type-2 mark at offset 8.
bool is_appimage_file(const std::filesystem::path& path);
// The trusted comment, split at tabs, has the piece "file:" + name.
lib::Result<void> check_signature_file_name(std::string_view signature_text, std::string_view file_name);

// APPIMAGE as this process sees it: absent when unset or not UTF-8.
std::optional<std::string> appimage_from_environment();

lib::Result<UpdateInstallResult> install_update(std::string_view version,
                                                const UpdateInstallSettings& settings = builtin_install_settings());

// True while an installation runs in this process; changed only by exchange.
std::atomic<bool>& update_install_busy();

Json update_install_plan_to_json(const UpdateInstallPlan& plan);
Json update_install_result_to_json(const UpdateInstallResult& result);

}  // namespace zarnwick::update
