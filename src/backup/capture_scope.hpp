#pragma once
// Which paths the original state takes: the files of the detected tools (candidates, always
// taken) and the files inside the home folder they mention (helpers), within a fixed scope and
// fixed limits. Nothing here fails as a whole; a helper left out is reported with a reason.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/registry/registry.hpp"
#include "lib/files.hpp"
#include "system/system_info.hpp"

namespace zarnwick::backup {

inline constexpr std::uint64_t kScannedCandidateLimit = 524288;
inline constexpr std::uint64_t kHelperFileLimit = 1048576;
inline constexpr std::size_t kHelperTotalLimit = 1000;
inline constexpr int kHelperFolderLevels = 4;
inline constexpr std::size_t kHelperFolderFiles = 200;
inline constexpr std::uint64_t kHelperFolderBytes = 4194304;

// Never taken, at any depth below them.
inline constexpr std::array<std::string_view, 9> kNeverTakenTopLevel = {
    ".ssh", ".gnupg", ".aws", ".kube", ".docker", ".netrc", ".password-store", ".mozilla", ".pki"};
// Never taken directly in the home folder.
inline constexpr std::array<std::string_view, 12> kLoginFiles = {
    ".bash_profile", ".bash_login", ".bash_logout", ".profile", ".zshenv", ".zprofile",
    ".zlogin",       ".zlogout",    ".xprofile",    ".xinitrc", ".xsession", ".pam_environment"};
// Never taken below .config or .local/share.
inline constexpr std::array<std::string_view, 21> kOwnAndSensitiveFolders = {
    "zarnwick", "mirevane", "autostart", "systemd",  "environment.d", "plasma-workspace", "applications",
    "menus",    "gnupg",    "git",       "gh",       "rclone",        "keyrings",         "kwalletd",
    "Bitwarden", "1Password", "keepassxc", "mozilla", "chromium",     "google-chrome",    "BraveSoftware"};
// Below .config or .local/share: referenced files are taken one by one, never the folder.
inline constexpr std::array<std::string_view, 10> kToolFolders = {
    "fish", "kitty", "alacritty", "konsole", "ghostty", "terminator", "wezterm", "foot", "fastfetch", "starship"};

enum class CaptureSkipReason {
  link,
  file_too_large,
  secret,
  too_many_total,
  not_capturable,
  unreadable,
  special_file,
  folder_too_many_files,
  folder_too_deep,
  folder_too_large,
};
std::string_view capture_skip_reason_name(CaptureSkipReason reason);

enum class HelperKind { file, folder };

struct HelperReference {
  std::filesystem::path path;  // relative to the home folder
  HelperKind kind = HelperKind::file;
  bool operator==(const HelperReference&) const = default;
};

struct SkippedHelper {
  std::filesystem::path path;
  CaptureSkipReason reason = CaptureSkipReason::link;
  bool operator==(const SkippedHelper&) const = default;
};

struct HelperClassification {
  std::vector<std::filesystem::path> accepted;
  std::vector<SkippedHelper> skipped;
};

// Equal component by component: doubled and trailing slashes make no difference.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);
// A text equal for two paths exactly when same_path holds (for sets and maps of paths).
std::string path_key(const std::filesystem::path& p);
// The part of `path` below `base` (component-wise prefix), when it is one or more plain names
// (no "." or ".."); nullopt for a path outside `base`, equal to it, or climbing out of it.
std::optional<std::filesystem::path> plain_path_below(const std::filesystem::path& path,
                                                      const std::filesystem::path& base);
// `path` lies in `base` or is `base` itself, component by component (".." not resolved).
bool path_within(const std::filesystem::path& path, const std::filesystem::path& base);
// The home folder the first path reading as /home/<name>/… or /root/… lies in.
std::optional<std::filesystem::path> guess_home_of(const std::vector<lib::SavedPath>& files);

// The files of the detected adapters, the animation files when a shell is available, and the
// targets of the links among them.
std::vector<std::filesystem::path> collect_capture_candidates(const adapters::AdapterRegistry& registry,
                                                              const system::SystemInfo& snapshot);
// Home-relative paths the text mentions, distinct, in order of first appearance.
std::vector<std::filesystem::path> find_helper_references(std::string_view text,
                                                          const std::vector<std::filesystem::path>& homes);
// Tested on the name lower-cased in ASCII.
bool is_secret_name(std::string_view name);
// nullopt when the path is out of scope (dropped without a report).
std::optional<HelperReference> classify_helper_reference(const std::filesystem::path& relative);
// nullopt on success; otherwise the reason that fails the whole helper folder.
std::optional<CaptureSkipReason> walk_helper_folder(const std::filesystem::path& folder, int level,
                                                    std::vector<std::filesystem::path>& accepted,
                                                    std::uint64_t& total, std::vector<SkippedHelper>& skipped);
HelperClassification classify_helpers(const std::vector<std::filesystem::path>& candidates,
                                       const std::filesystem::path& home);
// The candidates followed by the accepted helpers; every skipped helper is logged.
std::vector<std::filesystem::path> collect_capture_paths(const std::vector<std::filesystem::path>& candidates,
                                                         const std::filesystem::path& home);

}  // namespace zarnwick::backup
