#pragma once
// Path helpers the adapters share.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"
#include "lib/files.hpp"
#include "lib/text_safety.hpp"

namespace zarnwick::adapters {

// How starship is reached: the live starship.toml, the program on PATH, the run time-out.
struct StarshipContext {
  std::filesystem::path config_path;
  std::optional<std::filesystem::path> executable;
  std::chrono::milliseconds timeout{10'000};
};

// STARSHIP_CONFIG when absolute, inside the home folder and outside the per-terminal overrides
// folder (taken exactly as passed); otherwise the configuration folder's starship.toml.
StarshipContext starship_config_path();
// The same with the configuration folder already looked up (user_config_dir's answer).
StarshipContext starship_config_path_in(const lib::Result<std::filesystem::path>& config_dir);
// The text of starship.toml: nothing when missing; refuses a non-regular file, one over
// 512 KiB and a dangling link.
lib::Result<std::optional<std::string>> read_starship_toml(const std::filesystem::path& path);
// The shared reader behind it: the text through a link, nothing when missing; refuses a
// dangling link, a non-regular file and a file over `cap` bytes (with the given message).
lib::Result<std::optional<std::string>> read_capped_config_text(const std::filesystem::path& path,
                                                                std::uintmax_t cap,
                                                                std::string_view too_large_german,
                                                                std::string_view too_large_english);
// The canonical target of a symbolic link (refused when dangling); any other path unchanged.
lib::Result<std::filesystem::path> resolve_link_target(const std::filesystem::path& path);
// A form in which two paths compare equal even when their tails do not exist yet.
std::filesystem::path resolve_path_for_comparison(const std::filesystem::path& path);
// Component-wise prefix test (both in the same form).
bool path_is_inside(const std::filesystem::path& path, const std::filesystem::path& folder);
// The user configuration folder + "zarnwick/terminals".
lib::Result<std::filesystem::path> terminal_overrides_dir();
// The entries of the folder that are real folders (not following links), ascending by path.
std::vector<std::filesystem::path> list_override_folders(const std::filesystem::path& folder);
// The path to write: the path itself or the end of its chain of symbolic links (at most 15).
lib::Result<std::filesystem::path> check_file_owner(const std::filesystem::path& path);
// Removes a private folder and everything below it. Folders inside it that deny their owner
// reading, entering or writing (an unpacked archive can bring them) are given rwx first, without
// following links.
lib::Result<void> remove_private_tree(const std::filesystem::path& folder);

// A folder made with mkdtemp under TMPDIR (or /tmp), held while it lives and removed with its
// contents when it goes, whatever happened in between; a removal that fails is logged.
class TempFolder {
 public:
  // "<stem>.XXXXXX"
  static lib::Result<TempFolder> create(std::string_view stem);
  // "<prefix>XXXXXX"
  static lib::Result<TempFolder> create_with_prefix(std::string_view prefix);
  TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
    other.path_.clear();
    other.fd_ = -1;
  }
  TempFolder& operator=(TempFolder&&) = delete;
  TempFolder(const TempFolder&) = delete;
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TempFolder(lib::HeldTempFolder held) : path_(std::move(held.path)), fd_(held.fd) {}
  std::filesystem::path path_;
  int fd_ = -1;  // holds the folder against the recovery scan
};

// A regular file (not followed through a link) of at most 1 MiB whose canonical path lies inside
// the canonical root; false when either cannot be resolved.
bool is_small_regular_file_inside(const std::filesystem::path& path, const std::filesystem::path& root);

// The terminal id check lives in lib, below the draft store that names files after it.
using lib::check_slug_id;

}  // namespace zarnwick::adapters
