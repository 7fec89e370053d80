#pragma once
// The checks around the apply's write: generated TOML and JSON(C) must parse before anything is
// written, the two renderings of one apply must agree, and every written file is read back.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apply/records.hpp"
#include "lib/app_error.hpp"
#include "lib/files.hpp"

namespace zarnwick::apply {

// kind "json", "jsonc" or "toml"; nullopt when the bytes parse, else a one-line message.
std::optional<std::string> check_text_syntax(std::string_view kind, std::string_view bytes);
// Every desired regular file ending in .json, .jsonc or .toml must parse; the refusal tells
// whether the file on disk was already invalid.
lib::Result<void> check_planned_syntax(const std::vector<lib::SavedPath>& resolved);
// Same components, files, contents, modes, second paths and reload actions, else the
// "Please apply again." refusal.
lib::Result<void> compare_plans(const std::vector<PlannedComponent>& a, const std::vector<PlannedComponent>& b);
// Every planned path and second path as display text, distinct, in first-appearance order.
std::vector<std::string> collect_target_path_texts(const std::vector<PlannedComponent>& components);
// The written file read back: the fetch starter must be executable and not empty, JSON(C) and
// TOML must parse (starship.toml and fastfetch's config.jsonc / fastfetch.jsonc also through
// the tool's own test run when it is installed).
std::optional<std::string> verify_written_file(const std::filesystem::path& path);

}  // namespace zarnwick::apply
