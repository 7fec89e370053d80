#pragma once
// Turning one area off again: the prompt, the system information or one terminal's
// integration. Only the lines and files serving that area go, in one journaled transaction
// behind a safety snapshot; the design, the draft and the other areas stay.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/adapter.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"
#include "lib/files.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::backup {

inline constexpr std::string_view kDisableLogTarget = "zarnwick_lib::backup::disable";

struct DisableArea {
  enum class Kind { prompt, sysinfo, terminal };
  Kind kind = Kind::prompt;
  std::string terminal_id;  // only for a terminal
  bool operator==(const DisableArea&) const = default;
};

// "prompt", "sysinfo" or "terminal:" + a registry id, after trimming; case matters.
lib::Result<DisableArea> parse_disable_area(std::string_view text);
std::string disable_area_label(const DisableArea& area);

// The states the area's files must be given, in order. Reads files, writes nothing, no lock.
lib::Result<std::vector<lib::SavedPath>> plan_area_disable(const DisableArea& area);
// The edits of the shells' start files; unreadable files are skipped.
void plan_shell_area_edits(bool prompt, bool sysinfo, std::vector<lib::SavedPath>& targets);
// The owner check (paths become the ends of their link chains), then the first of equal paths.
lib::Result<std::vector<lib::SavedPath>> finalize_area_targets(std::vector<lib::SavedPath> targets);

// The lookups a terminal adapter's removal planning is handed.
std::optional<lib::SavedPath> original_state_entry_for(const std::filesystem::path& path);
lib::Result<bool> file_unchanged_since_apply(const std::filesystem::path& path);
adapters::TerminalRemovalContext terminal_removal_context(bool remove_managed_files, bool lenient);

struct DisableAreaResult {
  std::string area;
  std::vector<std::string> changed_files;
  bool verified = true;
  std::optional<std::string> detail;
  std::optional<std::string> journal_warning;
};

struct DisableAreaPreview {
  std::string area;
  bool has_changes = false;
  std::vector<std::string> affected_paths;
  std::vector<std::string> diff_lines;
  std::optional<std::string> notice;
};

// Rejections are plain text: the English display text of an error, or the confirmation refusal.
std::expected<DisableAreaResult, std::string> disable_area(std::string_view area, bool confirmed);
std::expected<DisableAreaPreview, std::string> preview_disable_area(std::string_view area);

platform::json::Json disable_area_result_to_json(const DisableAreaResult& result);
platform::json::Json disable_area_preview_to_json(const DisableAreaPreview& preview);

commands::Outcome v2_disable_area(const commands::Args& args);
commands::Outcome v2_preview_disable_area(const commands::Args& args);

}  // namespace zarnwick::backup
