#pragma once
// The write stage resolves the second plan's edits against the files a moment after the check
// before the safety snapshot resolved the same edits. That resolution is handed on only when it
// was made of the very same edits and every path it read shows, to a status query with and
// without following links, the very file it showed just before it was read; anything else is
// resolved afresh from the disk.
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
  // The same edits (paths and desired changes, in order), and no path they read has changed.
  bool holds_for(const std::vector<PlannedComponent>& components) const;

  struct PathStatus {
    int lstat_error = 0, stat_error = 0;
    struct stat lstat_status {}, stat_status {};
  };

 private:
  const std::vector<PlannedComponent>* made_of_ = nullptr;
  std::vector<PathStatus> statuses_;
  std::vector<lib::SavedPath> resolved_;
};

}  // namespace zarnwick::apply
