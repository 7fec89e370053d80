#pragma once
// Before an apply: the user's own files at the paths it replaces whole, named to the user first.
#include <filesystem>
#include <vector>

#include "adapters/managed/planned_file.hpp"
#include "adapters/registry/registry.hpp"
#include "system/system_info.hpp"

namespace zarnwick::backup {

// The targets of planned whole-file writes and removals (a file written anew, an include's
// managed file such as kitty's zarnwick.conf, a per-terminal file) that hold other bytes now, that no apply wrote (the applied-state
// record has no entry for them) and that the original state keeps: its entry is the file as it
// is, or it has none and the apply adds the file, or, before the first capture, the capture
// takes the path. A write that keeps the file's text and only adds to it is not listed. In plan
// order, each once.
// The user's files the adapters edit (an include's main file, a managed block's or a merge's
// file) are never named: their writes keep the user's text.
std::vector<std::filesystem::path> users_files_replaced(const std::vector<adapters::managed::PlannedComponent>& components,
                                                        const adapters::AdapterRegistry& registry,
                                                        const system::SystemInfo& snapshot);

}  // namespace zarnwick::backup
