#pragma once
// Where an import reads from: the user's own folders, or the folders a caller names instead
// (an unpacked foreign package confines every read to its root), and how such a file is read.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "import/component.hpp"
#include "lib/app_error.hpp"

namespace zarnwick::import {

// All absent for the import of the user's own configuration.
struct ImportSourcePaths {
  std::optional<std::filesystem::path> kitty_folder;      // holds kitty.conf
  std::optional<std::filesystem::path> alacritty_folder;  // holds alacritty.toml
  std::optional<std::filesystem::path> fish_folder;       // holds config.fish and conf.d
  std::optional<std::filesystem::path> starship_file;     // the starship configuration itself
  std::optional<std::filesystem::path> fastfetch_file;    // the fastfetch configuration itself
  std::optional<std::filesystem::path> home_root;         // whose shell start files are inspected
  std::optional<std::filesystem::path> package_root;      // when present, every read stays inside it
};

// "{} was not read: …" in the language of this moment.
std::string import_not_read_note(const std::filesystem::path& path);

// Without a package root: read_text_file. With one the file must first be a small regular file
// inside the root (not followed through a link); otherwise it is not opened and the error's
// text is import_not_read_note.
lib::Result<std::string> read_import_text_file(const ImportSourcePaths& source, const std::filesystem::path& path);
// The same rule; the raw bytes, at most 8 MiB.
lib::Result<std::string> read_import_file_bytes(const ImportSourcePaths& source, const std::filesystem::path& path);

// True without a package root. Otherwise every candidate that exists (its link status can be
// read) must be a small regular file inside the root.
bool all_inside_import_root(const ImportSourcePaths& source, std::span<const std::filesystem::path> candidates);

// The entry for a tool whose files break the package rule: failed, with the one warning.
ImportComponent blocked_import_component(std::string_view name, const std::filesystem::path& path);

}  // namespace zarnwick::import
