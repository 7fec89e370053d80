#pragma once
// Every folder the program uses, derived afresh at each call from HOME and the XDG variables
// (nothing is cached, so a changed variable takes effect at the next call).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_error.hpp"

namespace zarnwick::lib {

// HOME when set and not empty, else the password database's home folder when not empty.
// "." and empty components dropped, ".." taking the one before it; no final "/". Without
// looking at the disk.
std::filesystem::path normalize_path_lexically(const std::filesystem::path& path);
std::filesystem::path normalize_path_lexically(std::filesystem::path&& path);
Result<std::filesystem::path> user_home_dir();
// XDG_CONFIG_HOME when absolute, else home + ".config".
Result<std::filesystem::path> user_config_dir();
// XDG_DATA_HOME when absolute, else home + ".local/share".
Result<std::filesystem::path> user_data_dir();

// XDG_CACHE_HOME when absolute, else home + ".cache"; then that + "zarnwick", for what the
// program can always compute again.
Result<std::filesystem::path> user_cache_dir();
Result<std::filesystem::path> app_cache_dir();

// user data folder + "zarnwick" and the folders inside it.
Result<std::filesystem::path> app_data_dir();
Result<std::filesystem::path> ist_state_dir();
Result<std::filesystem::path> journal_dir();
Result<std::filesystem::path> snapshots_dir();
Result<std::filesystem::path> logos_dir();
// Where background images are stored under content-derived names.
Result<std::filesystem::path> wallpapers_dir();
Result<std::filesystem::path> ist_archive_dir();
// user config folder + "zarnwick/logos"
Result<std::filesystem::path> legacy_logos_dir();
// A logo path in the legacy logo folder whose file moved to the logo folder names the moved
// file; any other text is returned unchanged.
std::string resolve_logo_source(const std::string& path_text);
// home + "Zarnwick-Sicherung"
Result<std::filesystem::path> backup_export_dir();
// user data folder + "mirevane/ist-state" (the older program's original-state folder)
Result<std::filesystem::path> legacy_ist_state_dir();

// The folder unchanged when it is absolute, else Internal naming it.
Result<std::filesystem::path> require_absolute_dir(const std::filesystem::path& dir);

// The XDG download folder (user-dirs.dirs), else home + "Downloads"; created when missing.
Result<std::filesystem::path> downloads_dir();

// The XDG pictures folder as user-dirs.dirs names it; nothing when it names none.
std::optional<std::filesystem::path> user_pictures_dir();

// Stores `bytes` as folder/stem.ext, or stem-2.ext, stem-3.ext ... (the first free name,
// where any directory entry, also a dangling symbolic link, counts as taken) through
// atomic_write_new; a name taken by a racing writer restarts the search, up to 16 times.
Result<std::filesystem::path> unique_file_path(const std::filesystem::path& folder, std::string_view stem,
                                               std::string_view extension, std::string_view bytes);

}  // namespace zarnwick::lib
