#pragma once
// The shell start files an import inspects for lines that override fastfetch's logo.
#include <filesystem>
#include <optional>
#include <vector>

#include "import/source.hpp"

namespace zarnwick::import {

struct StartFileSet {
  std::filesystem::path root;
  std::vector<std::filesystem::path> paths;
};

// fish's config.fish and up to 20 conf.d/*.fish in path order, then .zshrc and .bashrc; inside a
// package only small regular files within it.
std::vector<std::filesystem::path> list_shell_start_files(const ImportSourcePaths& source,
                                                         const std::filesystem::path& root);
std::optional<StartFileSet> collect_import_shell_start_files(const ImportSourcePaths& source);

}  // namespace zarnwick::import
