#pragma once
// The design store's file operations shared with the rest of the program.
#include <filesystem>

#include "lib/app_error.hpp"

namespace zarnwick::design::store {

// The data folder plus "designs", whether or not it exists yet; an error of the data-folder
// look-up is passed on unchanged.
lib::Result<std::filesystem::path> designs_dir();

// Removes one directory entry durably (the parent folder is flushed). A missing path is
// success; a folder is refused; a symbolic link is removed itself, never its target.
lib::Result<void> remove_file_if_exists(const std::filesystem::path& path);

}  // namespace zarnwick::design::store
