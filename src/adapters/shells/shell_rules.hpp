#pragma once
// What the bash, zsh and fish adapters share: the request check, POSIX quoting, the start-up
// animation call, situation colours and the readers of POSIX start-file lines. Pure text work.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "adapters/adapter.hpp"

namespace zarnwick::adapters::shells {
// ---- texts the blocks write and the turn-off of an area looks for again ----------------------
// Macros, so that the block templates of posix.cpp and fish.cpp are spliced from these very
// literals at compile time; the constants below are what the rest of the program compares with.
#define ZW_SHELL_FETCH_STARTER_QUOTED "\"$HOME/.local/bin/zarnwick-fetch\""
// The starter is ours only beside our marker: a zarnwick-fetch of the user's is never fastfetch.
#define ZW_SHELL_FETCH_MARKER_QUOTED "\"$HOME/.local/bin/.zarnwick-fetch.managed\""
#define ZW_SHELL_FASTFETCH_CONFIG_CALL "command fastfetch --config \"$ZARNWICK_FASTFETCH_CONFIG\""
#define ZW_SHELL_OVERRIDE_HEADER "# Zarnwick Per-Terminal Override Detection"
#define ZW_SHELL_STARSHIP_INIT "starship init "
#define ZW_POSIX_STARSHIP_EXPORT "export STARSHIP_CONFIG="
#define ZW_POSIX_FETCH_EXPORT "export ZARNWICK_FASTFETCH_CONFIG="
#define ZW_POSIX_FETCH_ALIAS "alias fastfetch="
#define ZW_FISH_STARSHIP_EXPORT "set -gx STARSHIP_CONFIG"
#define ZW_FISH_FETCH_EXPORT "set -gx ZARNWICK_FASTFETCH_CONFIG"
#define ZW_FISH_GREETING_GUARD \
  "    if functions fish_greeting 2>/dev/null | string match -v -r '^\\s*#' | string match -qr 'fastfetch|zarnwick.fetch'"

// The terminal chain of the shell blocks' override detection, written from the one list of rules
// the fetch wrapper asks too (adapters/terminal_detection): it sets __zw_term to the terminal id.
// `indent` goes in front of every line.
std::string posix_terminal_chain();
std::string fish_terminal_chain(std::string_view indent);

inline constexpr std::string_view kFetchStarterQuoted = ZW_SHELL_FETCH_STARTER_QUOTED;
inline constexpr std::string_view kFastfetchConfigCall = ZW_SHELL_FASTFETCH_CONFIG_CALL;
inline constexpr std::string_view kOverrideHeader = ZW_SHELL_OVERRIDE_HEADER;
inline constexpr std::string_view kStarshipInit = ZW_SHELL_STARSHIP_INIT;
inline constexpr std::string_view kFishStarshipInit = ZW_SHELL_STARSHIP_INIT "fish";
inline constexpr std::string_view kPosixStarshipExport = ZW_POSIX_STARSHIP_EXPORT;
inline constexpr std::string_view kPosixFetchExport = ZW_POSIX_FETCH_EXPORT;
inline constexpr std::string_view kPosixFetchAlias = ZW_POSIX_FETCH_ALIAS;
// The alias of the older fish layout (conf.d files), read but no longer written.
inline constexpr std::string_view kFishFetchAlias = "alias fastfetch ";
inline constexpr std::string_view kFishStarshipExport = ZW_FISH_STARSHIP_EXPORT;
inline constexpr std::string_view kFishFetchExport = ZW_FISH_FETCH_EXPORT;
inline constexpr std::string_view kFishGreetingGuard = ZW_FISH_GREETING_GUARD;
// The per-terminal copies live below this part of a path; the detection unsets only those.
inline constexpr std::string_view kPerTerminalFolderPart = "/zarnwick/terminals/";
inline constexpr std::string_view kStarshipConfigVar = "STARSHIP_CONFIG";
inline constexpr std::string_view kFetchConfigVar = "ZARNWICK_FASTFETCH_CONFIG";


// Every finding is an error without code; an empty list means the request is valid.
Issues validate_shell_request(const ShellApplyRequest& request);

// One single-quoted POSIX word; a quote inside becomes '\''.
std::string quote_posix_word(std::string_view text);

// The lines (each ending in "\n") that play the start-up animation once per shell tree.
std::string render_startup_animation_call(const Path& player);

// (background, foreground), a missing side taken from the defaults; none without any colour.
std::optional<std::pair<std::string, std::string>> resolve_situation_pair(const std::optional<SituationColorPair>& style,
                                                                        std::string_view default_background,
                                                                        std::string_view default_foreground);

// Exactly "#" and six hexadecimal digits of either case.
bool is_hex_rgb(std::string_view text);

// ---- readers of start-file lines (none for anything they cannot read) ------------------------
using Unquoter = std::function<std::optional<std::string>(std::string_view)>;

std::optional<std::string> unquote_posix_single(std::string_view text);
std::string decode_shell_value(std::string_view text);
std::optional<std::pair<std::string, std::string>> parse_alias_definition(std::string_view text);
std::optional<std::pair<std::string, std::string>> parse_export_assignment(std::string_view text);
std::optional<std::string> find_animation_player_call(std::string_view text, const Unquoter& unquote);

// ---- small text helpers shared by the adapters ------------------------------------------------
// ASCII letters, digits and _ . / : @ % + = , - (a value that needs no quoting to be read back).
bool is_bare_word_char(char c);
// ASCII white space: tab, line feed, form feed, carriage return, space.
bool is_ascii_space(char c);
std::string_view trim_ascii(std::string_view text);
// The lines of a text (a line ends at "\n"; a "\r" before it is dropped), each trimmed.
std::vector<std::string_view> trimmed_lines(std::string_view text);
// Each line of `text` behind `indent` (empty lines stay empty).
std::string indent_lines(std::string_view text, std::string_view indent);
// Adds `id` to the list unless it is there.
void add_integration(ShellApplyRequest& request, std::string_view id);
bool has_integration(const ShellApplyRequest& request, std::string_view id);

}  // namespace zarnwick::adapters::shells
