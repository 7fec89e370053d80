#pragma once
// Generated and written configuration files checked the way their tools read them: TOML and
// JSON(C) must parse, and starship's and fastfetch's own files also pass the tool's test run.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarnwick::adapters::file_checks {

// "json", "jsonc" or "toml" from the file's ending; nothing for any other file.
std::optional<std::string> syntax_kind(const std::filesystem::path& p);
// kind "json", "jsonc" or "toml"; nullopt when the bytes parse, else a one-line message.
std::optional<std::string> check_text_syntax(std::string_view kind, std::string_view bytes);
// The written file read back: the fetch starter must be executable and not empty, JSON(C) and
// TOML must parse (starship.toml and fastfetch's config.jsonc / fastfetch.jsonc also through
// the tool's own test run when it is installed).
std::optional<std::string> verify_written_file(const std::filesystem::path& path);

}  // namespace zarnwick::adapters::file_checks
