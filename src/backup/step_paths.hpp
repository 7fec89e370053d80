#pragma once
// Which paths a journal may name: inside the home folder (links resolved), or outside it when
// the way there is the one the change recorded: from a path in the home folder (or in the
// user's configuration or data folder) through the links it met, each still pointing where it
// did. The engine records that way with every step and refuses a path it cannot record; the
// recovery confirms it before it touches the path. Journals of older versions name only the
// user's link (or none), and are checked as they always were.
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

struct TracedRoute;
// The same answer from `traced`, a trace of `path` (its last component not followed) taken just
// before: where it met no link and found every folder on the way, the path's folder is its own
// resolved form, so no further status query is needed; else (a failed trace too) lies_in_home
// asks the disk.
lib::Result<bool> lies_in_home_after_trace(const std::filesystem::path& path, const lib::Result<TracedRoute>& traced,
                                           const std::filesystem::path& home);

// A path with a ".." component.
bool has_parent_component(const std::filesystem::path& path);

// The first of `links` that is a clean path inside `home`, is a link owned by the user and
// whose chain ends at `path` (both compared in normal form).
std::optional<std::filesystem::path> find_link_route(const std::filesystem::path& path,
                                                     const std::vector<std::filesystem::path>& links,
                                                     const std::filesystem::path& home);

// `start` resolved as the system resolves it, component by component, with every link met (where
// it was met, earlier links resolved, and its target); the last component is followed only when
// `follow_last`. From the first missing component on the rest is taken as written.
struct TracedRoute {
  std::vector<persistence::RouteLink> links;
  std::filesystem::path end;
  bool all_found = true;  // no component walked was missing
};
lib::Result<TracedRoute> trace_route(const std::filesystem::path& start, bool follow_last);

// The folders a recorded way may start in: the home folder as given and resolved, and the
// user's configuration and data folders.
std::vector<std::filesystem::path> route_roots(const std::filesystem::path& home_folder);

// Gives every step outside the home folder the link that leads there (see find_step_route) and
// every step its route. `links` as for find_step_route.
void record_step_routes(std::vector<persistence::TransactionStep>& steps, const std::vector<std::filesystem::path>& links,
                        const std::filesystem::path& home_folder);

// The checks of one step against the canonical `home` and `roots`; `captured` as for
// find_step_route. security_violation (or io) naming the path.
lib::Result<void> check_step_path(const persistence::TransactionStep& step,
                                  const std::vector<persistence::TransactionStep>& steps, const std::filesystem::path& home,
                                  const std::vector<std::filesystem::path>& roots,
                                  std::optional<std::vector<std::filesystem::path>>& captured);

// The link that leads to `step`'s path: the first of `links`, then of the other steps' paths,
// then of the links among the files of the stored original state (the capture took each link
// and the file it leads to), read once into `captured`.
std::optional<std::filesystem::path> find_step_route(const persistence::TransactionStep& step,
                                                     const std::vector<persistence::TransactionStep>& steps,
                                                     std::vector<std::filesystem::path> links,
                                                     const std::filesystem::path& home,
                                                     std::optional<std::vector<std::filesystem::path>>& captured);

}  // namespace zarnwick::backup
