#pragma once
// Which paths a journal may name: inside the home folder (links resolved), or outside it when
// the user's own link inside the home folder leads there. The engine records that link with
// the step; the recovery confirms it before it touches the path.
#include <filesystem>
#include <optional>
#include <vector>

#include "lib/app_error.hpp"
#include "persistence/journal.hpp"

namespace zarnwick::backup {

// The home folder with its links resolved (as given when that fails).
std::filesystem::path canonical_home(const std::filesystem::path& home_folder);

// Whether the nearest existing ancestor of `path` (links followed, ".." resolved as the system
// does) lies inside `home` (canonical). security_violation without an existing ancestor; io when
// the ancestor cannot be resolved.
lib::Result<bool> lies_in_home(const std::filesystem::path& path, const std::filesystem::path& home);

// A path with a ".." component.
bool has_parent_component(const std::filesystem::path& path);

// The first of `links` that is a clean path inside `home`, is a link owned by the user and
// whose chain ends at `path` (both compared in normal form).
std::optional<std::filesystem::path> find_link_route(const std::filesystem::path& path,
                                                     const std::vector<std::filesystem::path>& links,
                                                     const std::filesystem::path& home);

// The link that leads to `step`'s path: the first of `links`, then of the other steps' paths,
// then of the links among the files of the stored original state (the capture took each link
// and the file it leads to), read once into `captured`.
std::optional<std::filesystem::path> find_step_route(const persistence::TransactionStep& step,
                                                     const std::vector<persistence::TransactionStep>& steps,
                                                     std::vector<std::filesystem::path> links,
                                                     const std::filesystem::path& home,
                                                     std::optional<std::vector<std::filesystem::path>>& captured);

}  // namespace zarnwick::backup
