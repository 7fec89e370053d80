#pragma once
// Keeps the user's login name, home path and secret values out of every text that leaves the
// program (log lines, reports, cleanup results). Pure, thread-safe, never fails.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarnwick::logging {

// Home paths become "~", XDG base folders outside it "$XDG_CONFIG_HOME" and the like, user
// folders (/var/home/x, /home/x, /Users/x) "~", the login name wherever it stands as a word of
// its own "<user>", /root "<root>", and the value after a secret-like key "[REDACTED]" (also a
// quoted value, up to its quote).
std::string redact_personal_data(std::string_view text);

// "~" or "~/rest" for a path under the home folder (compared component by component); nothing
// for any other path or without a home folder.
std::optional<std::string> home_relative_text(const std::filesystem::path& path);
// home_relative_text, else "$XDG_CONFIG_HOME/rest" and the like for a path below an XDG base
// folder, else the path through redact_personal_data.
std::string tilde_path(const std::filesystem::path& path);

// A desktop or compositor name taken from the environment, cut at the first character no such
// name has (so "KDE;token=x" is "KDE"), at most 64 characters; "Unknown" when nothing stays.
std::string desktop_name_text(std::string_view value);

// "<kind> syntax error at line L, column C" (or German) from a parser message, which is only
// searched for its numbers and never copied.
std::string describe_syntax_error(std::string_view kind, std::string_view parser_message);

// Every `prefix` plus the run of user-name characters after it becomes "~".
std::string replace_user_prefix(std::string_view text, std::string_view prefix);
// The number right after the first occurrence of `word` (at most three characters between).
std::optional<std::uint64_t> find_number_after(std::string_view message, std::string_view word);

}  // namespace zarnwick::logging
