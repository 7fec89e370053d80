#pragma once
// Starship's own presets: listing them and reading one into a prompt layout.
#include <string>
#include <string_view>
#include <vector>

#include "adapters/starship/run.hpp"
#include "commands/handler.hpp"

namespace zarnwick::adapters::starship {

// 1 to 64 bytes of a-z, 0-9 and "-", not starting with "-".
bool is_valid_preset_name(std::string_view name);

// `starship preset --list` with a throw-away cache folder.
lib::Result<std::vector<std::string>> list_starship_presets(const StarshipProgram& program);
// The preset's text imported: {"layout", "add_newline", "report"}.
lib::Result<platform::json::Json> import_starship_preset(const StarshipProgram& program,
                                                         std::string_view name);

// Page commands.
commands::Outcome list_starship_presets_cmd(const commands::Args& args);
commands::Outcome import_starship_preset_cmd(const commands::Args& args);

}  // namespace zarnwick::adapters::starship
