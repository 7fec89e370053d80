#include "apply/edit_resolution.hpp"

#include <cerrno>

#include "adapters/managed/edits.hpp"

namespace zarnwick::apply {
namespace {

namespace fs = std::filesystem;
namespace managed = adapters::managed;
using PathStatus = EditResolution::PathStatus;

// The statuses of the paths in turn; a path visited again right after itself (an include's
// main file is also its target) is not asked about twice in a row.
class StatusQueries {
 public:
  const PathStatus& of(const fs::path& path) {
    if (previous_ == nullptr || previous_->native() != path.native()) last_ = EditResolution::status_of(path);
    previous_ = &path;
    return last_;
  }

 private:
  const fs::path* previous_ = nullptr;
  PathStatus last_;
};

bool same(const PathStatus& then, const PathStatus& now) {
  if (then.lstat_error != now.lstat_error || then.stat_error != now.stat_error) return false;
  return (then.lstat_error != 0 || lib::same_file_status(then.lstat_status, now.lstat_status)) &&
         (then.stat_error != 0 || lib::same_file_status(then.stat_status, now.stat_status));
}

// Every path the resolution of the edits looks at, in its order: a removal reads nothing; an
// include reads its main file and its managed file besides the target.
template <typename Visit>
void for_each_read_path(const std::vector<PlannedComponent>& components, Visit&& visit) {
  for (const auto& c : components)
    for (const auto& f : c.files) {
      if (std::holds_alternative<managed::Remove>(f.desired)) continue;
      visit(f.target);
      if (const auto* include = std::get_if<managed::IncludeManaged>(&f.desired)) {
        visit(include->main_config);
        visit(include->managed_file);
      }
    }
}

bool same_edits(const std::vector<PlannedComponent>& a, const std::vector<PlannedComponent>& b) {
  auto file_a = [&a](std::size_t c, std::size_t f) -> const PlannedFile& { return a[c].files[f]; };
  std::size_t ca = 0, fa = 0;
  const auto next_a = [&]() -> const PlannedFile* {
    while (ca < a.size() && fa >= a[ca].files.size()) ++ca, fa = 0;
    return ca < a.size() ? &file_a(ca, fa++) : nullptr;
  };
  for (const auto& c : b)
    for (const auto& f : c.files) {
      const PlannedFile* other = next_a();
      if (other == nullptr || other->target != f.target || !(other->desired == f.desired)) return false;
    }
  return next_a() == nullptr;
}

}  // namespace

EditResolution::PathStatus EditResolution::status_of(const fs::path& path) {
  PathStatus s;
  if (::lstat(path.c_str(), &s.lstat_status) != 0) {
    s.lstat_error = errno ? errno : -1;
  } else if (!S_ISLNK(s.lstat_status.st_mode)) {
    // Followed, a path that is no link leads to the very entry just seen.
    s.stat_status = s.lstat_status;
    return s;
  }
  if (::stat(path.c_str(), &s.stat_status) != 0) s.stat_error = errno ? errno : -1;
  return s;
}

lib::Result<EditResolution> EditResolution::resolve(const std::vector<PlannedComponent>& components) {
  EditResolution out;
  out.made_of_ = &components;
  StatusQueries queries;
  for_each_read_path(components, [&](const fs::path& p) { out.statuses_.push_back(queries.of(p)); });
  auto resolved = managed::resolve_managed_edits(components);
  if (!resolved) return lib::Unexpected(resolved.error());
  out.resolved_ = std::move(*resolved);
  return out;
}

bool EditResolution::holds_for(const std::vector<PlannedComponent>& components) const {
  if (made_of_ == nullptr || !same_edits(*made_of_, components)) return false;
  std::size_t at = 0;
  bool holds = true;
  StatusQueries queries;
  for_each_read_path(components, [&](const fs::path& p) {
    if (!holds) return;
    holds = at < statuses_.size() && same(statuses_[at++], queries.of(p));
  });
  return holds && at == statuses_.size();
}

}  // namespace zarnwick::apply
