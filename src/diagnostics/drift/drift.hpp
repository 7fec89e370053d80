#pragma once
// Files changed outside the program since it last wrote them, among the files a planned change
// is about to write: the apply's drift gate and the diff preview's list. Reads only.
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "adapters/managed/planned_file.hpp"
#include "lib/files.hpp"

namespace zarnwick::diagnostics::drift {

// The key texts of the drifted files in plan order, each once; empty without an applied-state
// record. The error is the English display text of a plan that cannot be resolved.
std::expected<std::vector<std::string>, std::string> find_drifted_files(
    const std::vector<adapters::managed::PlannedComponent>& components);
// The same with the resolution of the plan's edits asked of `resolve`, once a record is found:
// the apply resolves them once and hands that on to its later checks.
using ResolveEdits = std::function<lib::Result<const std::vector<lib::SavedPath>*>()>;
std::expected<std::vector<std::string>, std::string> find_drifted_files(
    const std::vector<adapters::managed::PlannedComponent>& components, const ResolveEdits& resolve);

// Plain-text files whose lines differ only in white space (never TOML or JSON(C)).
bool texts_equal_ignoring_whitespace(const lib::SavedPath& current, const lib::SavedPath& desired);

}  // namespace zarnwick::diagnostics::drift
