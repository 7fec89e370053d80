#pragma once
// Shell start-file lines that make fastfetch show a logo of their own (aliases, abbreviations,
// functions, plain calls with a logo option), and the line rules for turning those aliases into
// comments (backup/logo_override does it through one journaled transaction).
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/adapter.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"

namespace zarnwick::adapters::fastfetch {

using Path = std::filesystem::path;

enum class LogoOverrideKind { alias_script, alias_inline, function, direct_call };
std::string_view logo_override_kind_name(LogoOverrideKind kind);

struct LogoOverrideFinding {
  Path start_file;
  std::size_t line = 0;  // from 1
  LogoOverrideKind kind = LogoOverrideKind::direct_call;
  std::optional<Path> script;
  bool operator==(const LogoOverrideFinding&) const = default;
};

// The marker put in front of a turned-off alias line.
inline constexpr std::string_view kOverrideDisabledMark = "# Zarnwick: abgeschaltet, weil dieser Alias das Logo überstimmt: ";

// The start files the shell adapters report, in their order, each path once.
std::vector<Path> shell_start_file_paths(const std::vector<ShellAdapterHandle>& shells);
// Existing regular files (links followed) of at most 512 KiB, decoded lossily; the rest skipped.
std::vector<LogoOverrideFinding> scan_start_files_for_logo_overrides(const std::vector<Path>& paths, const Path& root);
std::vector<LogoOverrideFinding> find_logo_overrides(const std::vector<std::pair<Path, std::string>>& files,
                                                     const Path& root);

// Every character of `chars` off both ends.
std::string_view trim_word_ends(std::string_view word, std::string_view chars);
// Quotes, parentheses and semicolons off both ends.
std::string_view trim_quotes_and_parens(std::string_view word);
// "-l", or "--logo" and anything after it ("--logo-type", ...).
bool is_logo_option(std::string_view word);
// A word that is exactly fastfetch once trimmed, and a logo option anywhere on the line.
bool line_runs_fastfetch_with_logo(std::string_view line);
// The word as an absolute path inside root without "..", with a leading "~/", "$HOME/" or
// "${HOME}/" read as root; nothing otherwise.
std::optional<Path> start_file_word_path(std::string_view word, const Path& root);
// The first word of the text (trimmed of quotes and parentheses) that start_file_word_path accepts.
std::optional<Path> resolve_alias_script(std::string_view text, const Path& root);
// A regular file (not a link) of at most 64 KiB with a line that runs fastfetch with a logo option.
bool script_overrides_logo(const Path& script);
// A start file's text for turning aliases off: the path itself a regular file of at most 512 KiB,
// UTF-8; nothing otherwise.
std::optional<std::string> read_start_file_for_disable(const Path& path);

// The user's home or configuration folder; nothing inside a package or when it is unknown.
std::optional<Path> import_home_root(const std::optional<Path>& package_root);
std::optional<Path> import_config_root(const std::optional<Path>& package_root);
// A line that can be commented out without changing what else it runs: not empty, no trailing
// escape, no unquoted ; & | before a comment, every quote closed.
bool alias_line_can_be_disabled(std::string_view content);
// The text with each listed line that qualifies commented out; the numbers of those lines.
std::pair<std::string, std::vector<std::size_t>> disable_override_lines(std::string_view text,
                                                                        const std::vector<std::size_t>& lines);

platform::json::Json logo_override_findings_to_json(const std::vector<LogoOverrideFinding>& findings);

commands::Outcome detect_fastfetch_logo_override_cmd(const commands::Args& args);

}  // namespace zarnwick::adapters::fastfetch
