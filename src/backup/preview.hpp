#pragma once
// What a restore would change, shown before it runs: a line diff per file, its kind, a short
// sentence and warnings about write-protected folders. Also the component a path belongs to,
// which the diagnostics and the cleanup plan use on their own.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/registry/registry.hpp"
#include "lib/app_error.hpp"
#include "lib/files.hpp"
#include "lib/rfc3339.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::backup {

struct LineDiff {
  std::string unified_text;
  std::uint64_t lines_added = 0;    // lines only in the new text
  std::uint64_t lines_removed = 0;  // lines only in the old text
};

// Lines end at "\n" (a "\r" before it is dropped); over 2000 lines on either side only counts.
LineDiff line_diff(std::string_view old_text, std::string_view new_text);
// The lines of a text as line_diff sees them.
std::vector<std::string_view> split_diff_lines(std::string_view text);

// The per-file entry of the workbench's diff preview; the workbench fills the members beyond
// these itself.
struct FileDiffEntry {
  std::string target_path;
  bool config_exists = false;
  bool has_changes = false;
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
  std::vector<std::string> lines;       // the first 24 lines of the hunks
  bool truncated = false;
  std::vector<std::string> more_lines;  // the rest, for the page to show on request
};
// Unified-diff hunks ("@@ -l,s +l,s @@", three lines of context, as diff -u numbers them); each
// line is its sign, a space and the line. Over 2000 lines between the common start and end on
// either side, only the counts and the over-size note.
FileDiffEntry diff_file_texts(std::string target_path, bool config_exists, std::string_view old_text,
                              std::string_view new_text);

enum class RestoreDiffKind { identical, modified, created, deleted, type_changed };
std::string_view restore_diff_kind_name(RestoreDiffKind kind);

struct RestorePreviewFile {
  std::filesystem::path path;
  std::string component;
  std::string current_state;  // "missing", "regular" or "symlink"
  std::string target_state;
  RestoreDiffKind diff_kind = RestoreDiffKind::identical;
  std::uint64_t lines_added = 0;
  std::uint64_t lines_removed = 0;
  std::optional<std::string> unified_diff;
  std::string semantic_summary;
  bool is_externally_modified = false;
};

struct RestorePreview {
  std::string source_id;
  std::optional<std::string> source_label;
  lib::Timestamp captured_at{};
  std::vector<RestorePreviewFile> files;
  std::uint64_t total_files = 0;
  std::uint64_t changed_files_count = 0;
  std::uint64_t external_drift_count = 0;
  bool is_safe_to_restore = true;
  std::vector<std::string> warnings;
};

// Reads every target path once; writes nothing. A path that cannot be read fails the whole
// preview with read_path_state's error.
lib::Result<RestorePreview> build_restore_preview(std::string source_id, std::optional<std::string> source_label,
                                                  lib::Timestamp captured_at,
                                                  const std::vector<lib::SavedPath>& targets);
// The compact reply form, members in declaration order.
platform::json::Json serialize_restore_preview(const RestorePreview& preview);

// Terminals in registry order, the prompt, the system information, the shells, "animation".
std::vector<std::string> collect_component_ids(const adapters::AdapterRegistry& registry);
// The first path component (ASCII lower-cased) containing a component id. Below the home folder
// only the components under it count, so a user named after a tool does not own every file.
std::optional<std::string> match_component_path(const adapters::AdapterRegistry& registry,
                                                const std::filesystem::path& path);
// The matching id, or "system".
std::string component_label_for_path(const std::filesystem::path& path);

// "missing", "regular" or "symlink".
std::string_view saved_state_kind_name(const lib::SavedFileState& state);
// The text a saved state shows in a diff: UTF-8 content, "symlink -> target", or none.
std::optional<std::string> saved_state_display_text(const lib::SavedFileState& state);

}  // namespace zarnwick::backup
