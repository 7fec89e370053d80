#include "backup/step_paths.hpp"

#include <sys/stat.h>

#include <algorithm>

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

}  // namespace

fs::path canonical_home(const fs::path& home_folder) {
  std::error_code ec;
  fs::path home = fs::canonical(home_folder, ec);
  return ec ? home_folder : home;
}

bool has_parent_component(const fs::path& path) {
  return std::any_of(path.begin(), path.end(), [](const fs::path& c) { return c == ".."; });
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
