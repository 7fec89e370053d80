#pragma once
// The fish adapter: its managed block in config.fish, the alias safety check, and the reading of
// config.fish and the older conf.d files back into a shell request.
#include <optional>
#include <string>
#include <string_view>

#include "adapters/adapter.hpp"

namespace zarnwick::adapters::shells {

// "'" + value + "'" with backslashes doubled, then apostrophes escaped.
std::string fish_quote(std::string_view value);

// Why an alias value could leave the fish function it becomes, or none when it cannot.
std::optional<std::string> fish_alias_breakout_reason(std::string_view value);

// validate_shell_request, then the alias check.
Issues validate_fish_request(const ShellApplyRequest& request);

// The block body, or validation_failed.
Result<std::string> render_fish_block(const ShellApplyRequest& request);

// folder + "conf.d/zarnwick.fish"
Path fish_managed_file_path(const Path& fish_folder);

// Nothing when none of config.fish, conf.d/zarnwick.fish and conf.d/mirevane.fish exists.
// `analyze_unmarked`: also read a config.fish that has no managed block.
Result<std::optional<ShellApplyRequest>> fish_read_current(const Path& fish_folder, bool analyze_unmarked);

void analyze_fish_config(std::string_view text, ShellApplyRequest& request);
std::optional<std::string> unquote_fish_single(std::string_view text);
std::string decode_fish_value(std::string_view text);

}  // namespace zarnwick::adapters::shells
