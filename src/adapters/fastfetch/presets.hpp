#pragma once
// fastfetch's own presets: the names it lists, the data folders it searches, and one preset read
// from inside a data folder's presets folder. Nothing here writes a file or touches the draft.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/fastfetch/import.hpp"
#include "adapters/fastfetch/runner.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"

namespace zarnwick::adapters::fastfetch {

// The names in "--list-presets" output, in its order: a top-level "NAME.jsonc", or a folder line
// "FOLDER/" followed by entry lines "| ENTRY" giving "FOLDER/ENTRY". Each part is 1 to 64 ASCII
// letters, digits, ".", "_" and "-"; any other line is skipped.
std::vector<std::string> parse_preset_list(std::string_view output);
lib::Result<std::vector<std::string>> list_fastfetch_presets(const FastfetchRunner& runner);

// The next absolute folder in "--list-data-paths" output, taking lines off the front of `rest`;
// "(*)" markers, blank lines and headings are passed over. Nothing at the end.
std::optional<std::string> next_fetch_data_path(std::string_view& rest);
std::vector<std::filesystem::path> fetch_data_paths(std::string_view output);

// The text of the preset `name` (a listed name) from the first data folder whose presets folder
// holds it, by canonical paths: a file resolving outside that presets folder is passed over.
lib::Result<std::string> read_preset_from(const std::vector<std::filesystem::path>& data_folders,
                                          std::string_view name);
// The preset's text: `name` must be listed byte for byte, then the data folders are searched.
lib::Result<std::string> read_fastfetch_preset(const FastfetchRunner& runner, std::string_view name);
// That text imported, with fastfetch as found on PATH now; neither the draft nor any file changes.
lib::Result<FetchImportResult> import_fastfetch_preset(std::string_view name);

// ---- page commands ---------------------------------------------------------------------
commands::Outcome list_fastfetch_presets_cmd(const commands::Args& args);
// {"layout": the design's form of the imported layout, "report": the import report}.
commands::Outcome import_fastfetch_preset_cmd(const commands::Args& args);

}  // namespace zarnwick::adapters::fastfetch
