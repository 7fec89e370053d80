#pragma once
// Turning the planned edits of one plan into the desired final state of every file. Reads the
// current files where an edit works on top of them; never writes.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/managed/planned_file.hpp"
#include "lib/app_error.hpp"
#include "lib/files.hpp"

namespace zarnwick::adapters::managed {

// "." dropped, ".." takes back the last kept component (never above the root or the start),
// repeated and trailing slashes gone, a leading "/" kept. Touches no file.
std::filesystem::path normalize_path_lexically(const std::filesystem::path& path);

// One desired state per path, in the order the edits produced them (components in order, files
// in list order); two edits of one path must agree exactly. The first error stops everything.
lib::Result<std::vector<lib::SavedPath>> resolve_managed_edits(const std::vector<PlannedComponent>& components);

// Lines split at "\n" with a trailing "\r" dropped; no empty line after a final "\n".
std::vector<std::string_view> split_text_lines(std::string_view text);
// "\r\n" when the text holds one, else "\n".
std::string_view text_line_ending(std::string_view text);

// The main file's text with `hook_line` in place (root line or table entry); refuses conflicts.
lib::Result<std::string> apply_hook_line(std::string_view main_text, std::string_view hook_line);

}  // namespace zarnwick::adapters::managed
