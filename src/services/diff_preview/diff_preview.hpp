#pragma once
// What an apply would write, shown before it runs: the line diff of every planned file against
// the file on disk, the files edited by hand since the last apply, and the user's own prompt
// modules the apply keeps. Plans exactly as the apply does, takes no lock, writes nothing.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/managed/planned_file.hpp"
#include "adapters/registry/registry.hpp"
#include "backup/preview.hpp"
#include "design/document/document.hpp"
#include "commands/handler.hpp"
#include "platform/json/json.hpp"
#include "system/system_info.hpp"

namespace zarnwick::services::diff_preview {

using backup::FileDiffEntry;

struct DiffPreview {
  std::string snapshot_id;  // the timeline state's id, or "draft"
  std::string terminal_id;  // trimmed
  std::optional<std::string> target_path;
  bool config_exists = false;
  bool has_changes = false;  // the main file or an extra file
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
  std::vector<std::string> lines;
  bool truncated = false;
  std::vector<std::string> more_lines;  // the main file's lines after the cut
  std::optional<FileDiffEntry> starship;
  std::optional<FileDiffEntry> fastfetch;
  std::optional<FileDiffEntry> shell;
  std::vector<FileDiffEntry> extra_files;
  // The backup file of the original state that the first apply writes; null once it exists.
  std::optional<FileDiffEntry> original_state_backup;
  std::vector<std::string> drifted_files;
  // The user's own files the apply replaces whole (kept in the original state), in tilde form.
  std::vector<std::string> users_files_replaced;
  std::vector<std::string> protected_modules;
  // Areas of the draft the apply leaves out because their tool is not installed.
  std::vector<std::string> skipped_areas;
  bool operator==(const DiffPreview&) const = default;
};

platform::json::Json file_diff_entry_to_json(const FileDiffEntry& entry);
platform::json::Json diff_preview_to_json(const DiffPreview& preview);

// A planned file that carries a whole file: the whole-content edit (its target) and the ensured
// include line (the included file, not the line). The text is lossy UTF-8.
using WholeFileWrite = std::pair<std::filesystem::path, std::string>;
std::optional<WholeFileWrite> whole_file_write(const adapters::managed::PlannedFile& file);
std::optional<WholeFileWrite> first_whole_file_write(const adapters::managed::PlannedComponent& component);
std::vector<WholeFileWrite> whole_file_writes(const adapters::managed::PlannedComponent& component);

// The file on disk (missing: empty) against the desired text. A file that is not UTF-8 or over
// 8 MiB fails with "<path>: <error>".
std::expected<FileDiffEntry, std::string> build_file_diff_entry(const std::filesystem::path& path,
                                                               std::string_view desired);

// The first component of that shell (ASCII case folded) that yields a diff: its first whole-file
// write, else its first managed block put into the current text. Nothing when none yields one.
std::expected<std::optional<FileDiffEntry>, std::string> shell_diff_entry(
    const std::vector<adapters::managed::PlannedComponent>& components, std::string_view shell);

struct ToolConfigTexts {
  std::optional<std::string> starship;
  std::optional<std::string> fastfetch;
};
// The starship and fastfetch configuration texts an apply of the design would write; the error is
// the planner's English display text.
std::expected<ToolConfigTexts, std::string> render_tool_config_texts(const design::document::DesignModel& design,
                                                                     const system::SystemInfo& snapshot,
                                                                     const adapters::AdapterRegistry& registry);

// Plans with a fresh snapshot and registry.
std::expected<DiffPreview, std::string> build_diff_preview(std::string_view terminal_id, std::string snapshot_id,
                                                           const design::document::DesignModel& design,
                                                           bool apply_all, bool konsole_set_default_profile);
// Plans with the snapshot and registry given; the single-terminal override texts use them too.
std::expected<DiffPreview, std::string> build_diff_preview(const adapters::AdapterRegistry& registry,
                                                           const system::SystemInfo& snapshot,
                                                           std::string_view terminal_id, std::string snapshot_id,
                                                           const design::document::DesignModel& design,
                                                           bool apply_all, bool konsole_set_default_profile);

// The two page commands: the terminal's draft, and a timeline state applied to all terminals.
std::expected<DiffPreview, std::string> preview_draft_diff(std::string_view terminal_id, bool apply_all,
                                                           bool konsole_set_default_profile);
std::expected<DiffPreview, std::string> preview_snapshot_diff(std::string_view terminal_id,
                                                              std::string_view snapshot_id);
// {terminalId, applyAll?, konsoleSetDefaultProfile?}
commands::Outcome v2_preview_draft_diff(const commands::Args& args);
// {terminalId, snapshotId}
commands::Outcome v2_preview_diff(const commands::Args& args);

}  // namespace zarnwick::services::diff_preview
