#include "design/store/store.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "lib/files.hpp"
#include "lib/paths.hpp"

namespace zarnwick::design::store {

lib::Result<std::filesystem::path> designs_dir() {
  auto data = lib::app_data_dir();
  if (!data) return std::unexpected(data.error());
  return *data / "designs";
}

lib::Result<void> remove_file_if_exists(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(lib::AppError::from_errno(errno));
  }
  if (S_ISDIR(st.st_mode)) {
    return std::unexpected(
        lib::AppError::validation_failed(fmt::format("refusing to remove directory: {}", path.string())));
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(lib::AppError::from_errno(errno));
  std::filesystem::path parent = path.parent_path();
  if (parent.empty()) {
    return std::unexpected(lib::AppError::internal(fmt::format("remove target has no parent: {}", path.string())));
  }
  return lib::fsync_folder(parent);
}

}  // namespace zarnwick::design::store
