#pragma once
// The design store's file operations shared with the rest of the program.
#include <filesystem>

#include "lib/app_error.hpp"

namespace zarnwick::design::store {

// Removes one directory entry durably (the parent folder is flushed). A missing path is
// success; a folder is refused; a symbolic link is removed itself, never its target.
lib::Result<void> remove_file_if_exists(const std::filesystem::path& path);

}  // namespace zarnwick::design::store
