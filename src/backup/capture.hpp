#pragma once
// Capturing the original state before the first change: stores it (with its system profile
// and a first backup file) when none is present, finishes an interrupted replacement, and
// refuses while only earlier states exist.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "adapters/registry/registry.hpp"
#include "lib/app_error.hpp"
#include "lib/local_time.hpp"
#include "system/system_info.hpp"

namespace zarnwick::backup {

struct CaptureContext {
  std::filesystem::path ist_dir;
  std::filesystem::path archive_dir;
  std::filesystem::path backup_dir;
  std::filesystem::path home;
  std::optional<std::filesystem::path> legacy_dir;
};

// The program's folders; the first that cannot be determined is the error.
lib::Result<CaptureContext> default_capture_context();

struct AlreadyPresent {
  bool operator==(const AlreadyPresent&) const = default;
};
struct Captured {
  std::size_t files = 0;
  bool operator==(const Captured&) const = default;
};
struct EarlierStatesFound {
  bool legacy = false;
  std::size_t backups = 0;
  std::size_t archived = 0;
  bool operator==(const EarlierStatesFound&) const = default;
};
struct NothingToCapture {
  bool operator==(const NothingToCapture&) const = default;
};
using CaptureOutcome = std::variant<AlreadyPresent, Captured, EarlierStatesFound, NothingToCapture>;

// The caller holds the transaction lock; `local_time` names the first backup file. `also` are
// paths a change is about to write: a first capture takes them with the paths in scope.
lib::Result<CaptureOutcome> capture_original_state(const CaptureContext& context, const system::SystemInfo& snapshot,
                                                   const adapters::AdapterRegistry& registry,
                                                   const lib::LocalDateTime& local_time,
                                                   const std::vector<std::filesystem::path>& also = {});

// Before a change writes `paths`: each one the stored original state does not hold yet (a file
// reached through a link, a tool installed after the capture) is captured as it is now, since
// nothing of ours has touched it, and the state is replaced by one holding it too (the old one
// archived, a new backup file written). Refused, naming the path, when it cannot be captured or
// the state was captured in another home folder. The caller holds the transaction lock.
struct CoveredPaths {
  std::optional<std::filesystem::path> archived_to;  // the state before, when it was replaced
  std::optional<std::filesystem::path> backup_file;
};
lib::Result<CoveredPaths> cover_in_original_state(const CaptureContext& context,
                                                  const std::vector<std::filesystem::path>& paths,
                                                  const lib::LocalDateTime& local_time);
// After the change failed and was undone: the state before it back in place, the new backup
// file removed. Failures are logged; the state in place is still true then.
void put_back_original_state(const CaptureContext& context, const CoveredPaths& covered);

}  // namespace zarnwick::backup
