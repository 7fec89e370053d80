#pragma once
// The checks around the apply's write: generated TOML and JSON(C) must parse before anything is
// written, and the two renderings of one apply must agree.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apply/records.hpp"
#include "lib/app_error.hpp"
#include "lib/files.hpp"

namespace zarnwick::apply {

// Every desired regular file ending in .json, .jsonc or .toml must parse; the refusal tells
// whether the file on disk was already invalid.
lib::Result<void> check_planned_syntax(const std::vector<lib::SavedPath>& resolved);
// Same components, files, contents, modes, second paths and reload actions, else the
// "Please apply again." refusal.
lib::Result<void> compare_plans(const std::vector<PlannedComponent>& a, const std::vector<PlannedComponent>& b);
// Every planned path and second path as display text, distinct, in first-appearance order.
std::vector<std::string> collect_target_path_texts(const std::vector<PlannedComponent>& components);

}  // namespace zarnwick::apply
