#pragma once
// A foreign configuration package (a folder, or an archive unpacked under the archive guard into
// a private temporary folder that goes when the analysis returns) turned into a preview: the
// design built from its files, what was recognised, what the workbench does not manage, the
// scripts it holds (shown, never run), what it needs on this machine, and warnings. Nothing of
// the user's is changed.
#include <filesystem>
#include <string>
#include <vector>

#include "design/document/document.hpp"
#include "import/archive_guard.hpp"
#include "import/component.hpp"
#include "lib/app_error.hpp"
#include "packages/install_hint.hpp"
#include "system/system_info.hpp"

namespace zarnwick::import {

struct ScriptNote {
  std::string file_path;  // relative to the analysed root
  std::string title;
  std::string snippet;  // its first lines
  bool operator==(const ScriptNote&) const = default;
};

struct ImportPreview {
  design::document::DesignModel design;
  std::vector<ImportComponent> components;
  std::vector<std::string> extracted_summary;
  std::vector<std::string> recognized_files;
  std::vector<std::string> unmanaged_files;
  std::vector<ScriptNote> script_notes;
  std::vector<packages::MissingBuildingBlock> missing_building_blocks;
  std::vector<std::string> warnings;
  std::string source_name;
  bool is_valid = false;
  bool operator==(const ImportPreview&) const = default;
};

inline constexpr std::uint64_t kForeignArchiveLimit = kArchiveFileLimit;
inline constexpr int kForeignWalkDepth = 5;
inline constexpr std::size_t kForeignFileCount = 2000;
inline constexpr std::uint64_t kForeignFileSize = 1024 * 1024;
inline constexpr std::size_t kFrameFolderEntries = 2000;
inline constexpr std::size_t kFramesTaken = 160;
inline constexpr std::uint64_t kFramesTextLimit = 4 * 1024 * 1024;
inline constexpr std::size_t kScriptNoteBytes = 16384;
inline constexpr std::size_t kScriptNoteLines = 5;

// The members in field order; the design in its document form.
platform::json::Json to_json(const ImportPreview& preview);

lib::Result<ImportPreview> analyse_foreign_package(const std::filesystem::path& path,
                                                   const system::SystemInfo& snapshot);

}  // namespace zarnwick::import
