#pragma once
// The WezTerm adapter: the system's settings live in `zarnwick.lua` beside the user's
// `wezterm.lua`, which gets one managed block (comment prefix "--") just above its final
// `return <variable>` that loads the file in protected mode and copies its entries over.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/adapter.hpp"
#include "adapters/factories.hpp"

namespace zarnwick::adapters::wezterm {

// ---- Lua text -------------------------------------------------------------------------------
// A double-quoted Lua string literal of the text.
std::string lua_quote_string(std::string_view text);
// Eight colour strings joined by ", ".
std::string lua_color_list(const ColorRgb* colors);
// The string literal at the start of the trimmed text (what follows it is ignored).
std::optional<std::string> lua_parse_string(std::string_view text);
// The digits after the first `key` (then "=", and quotes skipped) as a number.
std::optional<std::uint16_t> lua_table_number(std::string_view text, std::string_view key);

// ---- the files ------------------------------------------------------------------------------
// The body of the managed block: loads `managed_path` and merges it into `variable`.
std::string wezterm_loader_body(std::string_view variable, std::string_view managed_path);
// The last line that is neither blank nor a "--" comment, when it is `return <identifier>`:
// its index and the identifier.
std::optional<std::pair<std::size_t, std::string>> wezterm_find_final_return(const std::vector<std::string_view>& lines);
// The whole text of zarnwick.lua for the request.
std::string wezterm_managed_text(const TerminalApplyRequest& request);
// A new wezterm.lua: the config_builder preamble, the loader block and "return config".
lib::Result<std::string> wezterm_new_main_text(std::string_view managed_path);
// wezterm.lua after the apply: the loader block in place, or a refusal.
lib::Result<std::string> wezterm_main_text(std::string_view existing, std::string_view managed_path);

enum class WeztermFileKind { Main, Managed };
// Reads one file's settings into `settings` (and colours, from the managed file only).
void wezterm_parse_settings(std::string_view text, WeztermFileKind kind, TerminalApplyRequest& settings,
                            std::optional<TerminalColors>& colors);


Result<std::optional<TerminalApplyRequest>> wezterm_read_current(const Path& folder);

}  // namespace zarnwick::adapters::wezterm
