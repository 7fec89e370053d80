#include "backup/step_paths.hpp"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "adapters/managed/edits.hpp"
#include "adapters/paths.hpp"
#include "backup/original_state.hpp"
#include "lib/paths.hpp"

namespace zarnwick::backup {

namespace fs = std::filesystem;

namespace {

bool exists_following(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0;
}

// `inner` lies in `outer` (the folder itself counts), compared component by component.
bool inside(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o) {
    if (o->empty()) continue;  // a trailing slash
    if (i == inner.end() || *i != *o) return false;
    ++i;
  }
  return true;
}

lib::Unexpected unsafe_path(std::string_view text, const fs::path& path) {
  return lib::Unexpected(lib::AppError::security_violation(fmt::format(fmt::runtime(text), path.string())));
}

bool clean_absolute(const fs::path& p) {
  return !p.empty() && p.native().front() == '/' && !has_parent_component(p);
}

bool starts_in(const fs::path& p, const std::vector<fs::path>& roots) {
  return std::any_of(roots.begin(), roots.end(), [&](const fs::path& r) { return !r.empty() && inside(p, r); });
}

// The way recorded with a step still leads to its path: it starts in one of the roots, meets
// the same links with the same targets, and (through a link) ends where the path itself does.
bool route_holds(const persistence::TransactionStep& step, const std::vector<fs::path>& roots) {
  const fs::path start = step.via.value_or(step.path);
  if (!clean_absolute(start) || !starts_in(start, roots)) return false;
  auto traced = trace_route(start, step.via.has_value());
  if (!traced || traced->links != *step.route) return false;
  if (!step.via) return true;
  auto direct = trace_route(step.path, false);
  return direct && direct->end == traced->end;
}

}  // namespace

lib::Result<TracedRoute> trace_route(const fs::path& start, bool follow_last) {
  TracedRoute out;
  // Walked as text: every step of an apply traces its path, and a path object per component
  // costs more than the status query it is made for. The components of a path are the runs
  // between its slashes; empty ones and "." change nothing.
  std::vector<std::string_view> pending;  // still to walk, the next one last
  std::deque<std::string> targets;        // the link texts `pending` points into
  const auto push = [&](std::string_view p) {
    const std::size_t before = pending.size();
    for (std::size_t pos = 0; pos <= p.size();) {
      const std::size_t slash = std::min(p.find('/', pos), p.size());
      const std::string_view part = p.substr(pos, slash - pos);
      if (!part.empty() && part != ".") pending.push_back(part);
      pos = slash + 1;
    }
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(before), pending.end());
  };
  push(start.native());
  std::string current = "/";
  bool missing = false;
  int followed = 0;
  while (!pending.empty()) {
    const std::string_view part = pending.back();
    pending.pop_back();
    if (part == "..") {
      const std::size_t slash = current.rfind('/');
      current.resize(slash == 0 ? 1 : slash);
      continue;
    }
    if (current.size() > 1) current += '/';
    const std::size_t joined_at = current.size();
    current += part;
    if (missing || (pending.empty() && !follow_last)) continue;
    // One query both tells a link (and its target) from what is no link (EINVAL) and from what
    // is missing, as the system's own resolution asks it.
    char read[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), read, sizeof read);
    if (length < 0) {
      if (errno == EINVAL) continue;
      if (errno != ENOENT && errno != ENOTDIR) return lib::Unexpected(lib::AppError::from_errno(errno));
      missing = true;
      out.all_found = false;
      continue;
    }
    if (++followed > 40) return lib::Unexpected(lib::AppError::from_errno(ELOOP));
    fs::path next(current);
    fs::path target;
    if (static_cast<std::size_t>(length) < sizeof read) {
      target = std::string(read, static_cast<std::size_t>(length));
    } else {
      std::error_code ec;
      target = fs::read_symlink(next, ec);
      if (ec) return lib::Unexpected(lib::AppError::from_error_code(ec));
    }
    // The link's folder, or the root for an absolute target, is where its target is walked from
    // (the text always starts with the root).
    current.resize(target.is_absolute() || joined_at == 1 ? 1 : joined_at - 1);
    push(targets.emplace_back(target.native()));
    out.links.push_back({std::move(next), std::move(target)});
  }
  out.end = fs::path(std::move(current));
  return out;
}

std::vector<fs::path> route_roots(const fs::path& home_folder) {
  std::vector<fs::path> roots = {home_folder, canonical_home(home_folder)};
  for (auto folder : {lib::user_config_dir(), lib::user_data_dir()})
    if (folder && folder->is_absolute()) roots.push_back(adapters::managed::normalize_path_lexically(*folder));
  return roots;
}

void record_step_routes(std::vector<persistence::TransactionStep>& steps, const std::vector<fs::path>& links,
                        const fs::path& home_folder) {
  const std::vector<fs::path> roots = route_roots(home_folder);
  const fs::path& home = roots[1];  // the home folder resolved
  std::optional<std::vector<fs::path>> captured;
  for (auto& step : steps) {
    // The path's own route also tells whether it lies in the home folder.
    auto traced = trace_route(step.path, false);
    auto in_home = lies_in_home_after_trace(step.path, traced, home);
    if ((!in_home || !*in_home) && !starts_in(step.path, roots)) {
      step.via = find_step_route(step, steps, links, home, captured);
      traced = trace_route(step.via.value_or(step.path), step.via.has_value());
    }
    if (traced) step.route = std::move(traced->links);
  }
}

lib::Result<void> check_step_path(const persistence::TransactionStep& step,
                                  const std::vector<persistence::TransactionStep>& steps, const fs::path& home,
                                  const std::vector<fs::path>& roots, std::optional<std::vector<fs::path>>& captured) {
  const fs::path& path = step.path;
  if (path.empty() || path.native().front() != '/')
    return unsafe_path("transaction step path is not a clean absolute path: {}", path);
  // Older versions recorded a stow link's target joined to the link's folder
  // (".config/fish/../../dotfiles/..."): such a path is taken when the system's own
  // resolution of it lies inside the home folder.
  const bool joined = has_parent_component(path);
  auto in_home = lies_in_home_after_trace(path, trace_route(path, false), home);
  if (in_home && *in_home) return {};
  if (joined) return unsafe_path("transaction step path is not a clean absolute path: {}", path);
  if (step.route) {
    // Outside the home folder: only the way the change recorded, unchanged.
    if (route_holds(step, roots)) return {};
    if (!in_home) return lib::Unexpected(in_home.error());
    const fs::path start = step.via.value_or(path);
    if (!clean_absolute(start) || !starts_in(start, roots))
      return unsafe_path("transaction step path is outside the user home directory: {}", path);
    return unsafe_path("transaction step path no longer leads where the change wrote (a link on the way changed): {}",
                       path);
  }
  if (!in_home) return lib::Unexpected(in_home.error());
  // A journal of an older version: only a file the user's own link inside the home folder leads to.
  std::vector<fs::path> via;
  if (step.via) via.push_back(*step.via);
  if (!find_step_route(step, steps, std::move(via), home, captured))
    return unsafe_path("transaction step path is outside the user home directory: {}", path);
  return {};
}

fs::path canonical_home(const fs::path& home_folder) {
  std::error_code ec;
  fs::path home = fs::canonical(home_folder, ec);
  return ec ? home_folder : home;
}

bool has_parent_component(const fs::path& path) {
  // The components are the runs between slashes.
  const std::string_view p = path.native();
  for (std::size_t pos = 0; pos <= p.size();) {
    const std::size_t slash = std::min(p.find('/', pos), p.size());
    if (p.substr(pos, slash - pos) == "..") return true;
    pos = slash + 1;
  }
  return false;
}

lib::Result<bool> lies_in_home(const fs::path& path, const fs::path& home) {
  fs::path ancestor = path.parent_path();
  while (!exists_following(ancestor)) {
    if (ancestor.empty() || ancestor == ancestor.parent_path())
      return lib::Unexpected(lib::AppError::security_violation(fmt::format(
          "transaction step path has no existing ancestor inside home directory: {}", path.string())));
    ancestor = ancestor.parent_path();
  }
  std::error_code ec;
  const fs::path canonical = fs::canonical(ancestor, ec);
  if (ec) return lib::Unexpected(lib::AppError::from_error_code(ec));
  return inside(canonical, home);
}

namespace {

// Absolute and written plainly: no empty, "." or ".." component and no trailing slash, so its
// text is the system's resolved form wherever no link is met on the way.
bool written_plainly(std::string_view p) {
  if (p.size() < 2 || p.front() != '/' || p.back() == '/') return false;
  for (std::size_t pos = 1; pos <= p.size();) {
    const std::size_t slash = std::min(p.find('/', pos), p.size());
    const std::string_view part = p.substr(pos, slash - pos);
    if (part.empty() || part == "." || part == "..") return false;
    pos = slash + 1;
  }
  return true;
}

}  // namespace

lib::Result<bool> lies_in_home_after_trace(const fs::path& path, const lib::Result<TracedRoute>& traced,
                                           const fs::path& home) {
  if (traced && traced->links.empty() && traced->all_found && written_plainly(path.native()) &&
      traced->end.native() == path.native())
    return inside(path.parent_path(), home);
  return lies_in_home(path, home);
}

std::optional<fs::path> find_link_route(const fs::path& path, const std::vector<fs::path>& links, const fs::path& home) {
  const fs::path wanted = adapters::managed::normalize_path_lexically(path);
  for (const auto& link : links) {
    if (link.empty() || link.native().front() != '/' || has_parent_component(link)) continue;
    struct stat st{};
    if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    auto in_home = lies_in_home(link, home);
    if (!in_home || !*in_home) continue;
    auto end = adapters::check_file_owner(link);
    if (end && adapters::managed::normalize_path_lexically(*end) == wanted) return link;
  }
  return std::nullopt;
}

std::optional<fs::path> find_step_route(const persistence::TransactionStep& step,
                                        const std::vector<persistence::TransactionStep>& steps, std::vector<fs::path> links,
                                        const fs::path& home, std::optional<std::vector<fs::path>>& captured) {
  for (const auto& other : steps)
    if (&other != &step) links.push_back(other.path);
  if (auto route = find_link_route(step.path, links, home)) return route;
  if (!captured) {
    captured.emplace();
    if (auto folder = lib::ist_state_dir())
      if (auto state = load_original_state(*folder))
        for (const auto& f : state->files)
          if (std::holds_alternative<lib::SavedSymlink>(f.state)) captured->push_back(f.path);
  }
  return find_link_route(step.path, *captured, home);
}

}  // namespace zarnwick::backup
