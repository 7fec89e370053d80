#pragma once
// Kitty: the managed file zarnwick.conf beside kitty.conf, pulled in by one include line, and
// the reader of what kitty.conf and zarnwick.conf (with their includes) set today.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/adapter.hpp"
#include "adapters/factories.hpp"
#include "adapters/paths.hpp"

namespace zarnwick::adapters::kitty {

inline constexpr std::string_view kHookLine = "include zarnwick.conf";
inline constexpr std::string_view kLegacyHookLine = "include mirevane.conf";
inline constexpr int kMaxIncludeDepth = 3;
inline constexpr std::string_view kShellIntegrationKey = "shell_integration";

// ---- reading -------------------------------------------------------------------------------
// Nothing when neither kitty.conf nor zarnwick.conf is present. With a confinement folder every
// file read (kitty.conf and zarnwick.conf too) must be a small regular file inside it.
Result<std::optional<TerminalApplyRequest>> kitty_read_current(const Path& folder,
                                                               const std::optional<Path>& confinement);

// Applies one file's lines to `request`. An unmanaged file appends the lines it does not take,
// joined by "\n", to `retained`; a managed one (nullptr) keeps none.
void parse_kitty_lines(std::string_view text, TerminalApplyRequest& request, std::string* retained,
                       const Path& file_folder, const std::optional<Path>& confinement, int depth);

// An include value as an absolute path ("~/", "$HOME/", "${HOME}/", absolute, or relative to the
// current file's folder); nothing when empty, without a home folder, or not absolute.
std::optional<Path> expand_config_path(std::string_view text, const Path& file_folder);
// The path when there is no confinement folder or it is a small regular file inside it.
std::optional<Path> keep_if_inside_root(const std::optional<Path>& path, const std::optional<Path>& confinement);
using adapters::is_small_regular_file_inside;

std::optional<bool> parse_kitty_bool(std::string_view text);
// Every word that reads as a number, rounded (halves away from zero) and limited to 0..65535.
std::vector<std::uint16_t> parse_padding_numbers(std::string_view text);
// ansi[index] = colour; an index above 15 changes nothing.
void set_ansi_color(TerminalColors& colors, std::size_t index, const ColorRgb& color);
// Sign, digits with an optional point and exponent, or inf/infinity/nan in any case.
std::optional<double> parse_kitty_number(std::string_view text);

// ---- writing -------------------------------------------------------------------------------
// The shell_integration value to write: the user's last value with "no-cursor" added unless it
// holds "disabled" or "no-cursor"; "no-cursor" without a value or without a readable kitty.conf.
std::string kitty_shell_integration_value(const Path& kitty_conf);
// The same from the text of a kitty.conf.
std::string kitty_shell_integration_value_of(std::string_view text);
// Its two halves, for a reader that walks the lines anyway: the words after the key when a
// trimmed line that is no comment sets shell_integration (nothing otherwise), and the value to
// write for the last such line (nothing: none).
std::optional<std::vector<std::string>> shell_integration_words(std::string_view trimmed_line);
std::string shell_integration_to_write(std::optional<std::vector<std::string>> last);
// The content of zarnwick.conf for a request.
std::string kitty_managed_text(const TerminalApplyRequest& request, std::string_view shell_integration);
// "{label}: {first} → {second}" for font_family, font_size, cursor_shape and background values
// that both texts set and that differ.
std::vector<std::string> kitty_settings_summary(std::string_view first, std::string_view second);
// Takes the hook lines out of kitty.conf and, when asked, deletes the managed files.
Result<std::vector<lib::SavedPath>> kitty_removal_changes(const RemovalContext& ctx);

}  // namespace zarnwick::adapters::kitty
