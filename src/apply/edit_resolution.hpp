#pragma once
// Within one apply the drift gate, the check before the safety snapshot and the write stage
// resolve the same planned edits against the same files, one a moment after the other. A
// resolution is handed on to the next only when it was made of the very same edits and every
// path it read shows, to a status query with and without following links, the very file it
// showed just before it was read; anything else is resolved afresh from the disk.
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "apply/records.hpp"
#include "lib/app_error.hpp"
#include "lib/files.hpp"

namespace zarnwick::apply {

class EditResolution {
 public:
  // The statuses first, then the resolution, so that a change while it reads shows as a change.
  // `components` must outlive the result.
  static lib::Result<EditResolution> resolve(const std::vector<PlannedComponent>& components);

  const std::vector<lib::SavedPath>& resolved() const { return resolved_; }
  // The resolved states for the one who writes them; holds_for is false from then on.
  std::vector<lib::SavedPath> take_resolved() {
    made_of_ = nullptr;
    return std::move(resolved_);
  }
  // The same edits (paths and desired changes, in order), and no path they read has changed.
  bool holds_for(const std::vector<PlannedComponent>& components) const;

  struct PathStatus {
    int lstat_error = 0, stat_error = 0;
    struct stat lstat_status {}, stat_status {};
  };
  // The path's status without and with following links; the second query is made only for a
  // link or when the first failed (for anything else it would show the same entry).
  static PathStatus status_of(const std::filesystem::path& path);

 private:
  const std::vector<PlannedComponent>* made_of_ = nullptr;
  std::vector<PathStatus> statuses_;
  std::vector<lib::SavedPath> resolved_;
};

}  // namespace zarnwick::apply
