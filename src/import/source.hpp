#pragma once
// Where an import reads from: the user's own folders, or the folders a caller names instead
// (an unpacked foreign package confines every read to its root).
#include <filesystem>
#include <optional>

namespace zarnwick::import {

// All absent for the import of the user's own configuration.
struct ImportSourcePaths {
  std::optional<std::filesystem::path> fish_folder;   // holds config.fish and conf.d
  std::optional<std::filesystem::path> home_root;     // whose shell start files are inspected
  std::optional<std::filesystem::path> package_root;  // when present, every read stays inside it
};

}  // namespace zarnwick::import
