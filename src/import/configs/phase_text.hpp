#pragma once
// Small helpers the import phases share.
#include <fmt/format.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "lib/app_error.hpp"

namespace zarnwick::import::configs::detail {

inline std::string tr(std::string_view german, std::string_view english) { return lib::lang_text(german, english); }

template <class... Args>
std::string trf(std::string_view german, std::string_view english, Args&&... args) {
  return fmt::format(fmt::runtime(lib::lang_text(german, english)), std::forward<Args>(args)...);
}

// Present as an entry of its folder, whatever it is and wherever a link points.
inline bool link_status_exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace zarnwick::import::configs::detail
