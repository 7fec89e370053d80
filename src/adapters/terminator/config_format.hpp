#pragma once
// Text procedures on Terminator's ConfigObj-style `config`: the system owns ten keys of the
// default profile and `borderless` of the global section, and every other line stays as it
// stood. All of them work on text in memory; none touches a file.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/adapter.hpp"

namespace zarnwick::adapters::terminator {

// The managed keys of the default profile, in the order one apply writes them.
inline constexpr std::array<std::string_view, 10> kManagedProfileKeys = {
    "font",         "use_system_font", "foreground_color", "background_color", "cursor_color",
    "palette",      "cursor_shape",    "cursor_blink",     "background_type",  "background_darkness",
};

// (key, value) pairs one apply writes, in the order of kManagedProfileKeys, each key once.
using ProfileEntries = std::vector<std::pair<std::string, std::string>>;

// Merges the entries into the default profile (creating the profile, or the whole file when
// there is no existing text). The result is an LF text.
std::string terminator_merge_profile(const std::optional<std::string_view>& existing, const ProfileEntries& entries);

// Sets `borderless` in the global section; no value gives the text unchanged. LF result.
std::string terminator_set_borderless(std::string_view text, std::optional<bool> value);
// Brings `borderless` to the given state (removed when absent), keeping the text's line endings.
std::string terminator_apply_borderless(std::string_view text, std::optional<bool> value);
std::optional<bool> terminator_read_borderless(std::string_view text);

// The managed keys of the exactly spelt [profiles] / [[default]] with their trimmed values
// (quotes kept); a later line wins.
std::map<std::string, std::string> terminator_collect_profile_keys(std::string_view text);
// Puts the managed keys of the default profile back to `keys`, dropping those it lacks.
std::string terminator_restore_profile_keys(std::string_view text, const std::map<std::string, std::string>& keys);

// True for a text of section headers and comments only, or the system's own empty file.
bool terminator_is_bare_skeleton(std::string_view text);

// The settings of the default profile and the border key.
TerminalApplyRequest terminator_parse_settings(std::string_view text);
// Sixteen colours from a ":"-separated value; parts after the sixteenth are ignored.
std::optional<std::array<ColorRgb, 16>> terminator_parse_palette(std::string_view value);

// From `pos` on: the next line that, trimmed, is neither empty nor a "#" comment, trimmed;
// `pos` is left behind it.
std::optional<std::string_view> next_content_line(const std::vector<std::string_view>& lines, std::size_t& pos);

// Every line break made "\r\n".
std::string to_crlf(std::string_view text);
bool is_crlf_text(std::string_view text);

}  // namespace zarnwick::adapters::terminator
