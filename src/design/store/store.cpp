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

lib::Result<std::filesystem::path> design_file_path(std::string_view id) {
  auto dir = designs_dir();
  if (!dir) return std::unexpected(dir.error());
  return *dir / (std::string(id) + ".json");
}

bool is_reserved_design_id(std::string_view id) {
  return (id.size() > 2 && id.starts_with("tl-")) || id == "autosave";
}

lib::Result<std::string> design_file_text(const document::DesignModel& design) {
  std::string text;
  if (auto written = document::write_design_json(design, text); !written)
    return std::unexpected(lib::AppError::serialisation(written.error().text()));
  return text;
}

lib::Result<void> write_design_file(const std::filesystem::path& path, const document::DesignModel& design) {
  auto text = design_file_text(design);
  if (!text) return std::unexpected(text.error());
  return lib::atomic_write(path, *text);
}

lib::Result<platform::json::Json> parse_stored_json_value(std::string_view text) { return platform::json::parse(text); }

std::expected<document::DesignModel, std::string> design_from_json_value(const platform::json::Json& value) {
  return document::read_design_model(value);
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
