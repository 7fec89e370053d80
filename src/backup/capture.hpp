#pragma once
// Capturing the original state before the first change: stores it (with its system profile
// and a first backup file) when none is present, finishes an interrupted replacement, and
// refuses while only earlier states exist.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <variant>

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

// The caller holds the transaction lock; `local_time` names the first backup file.
lib::Result<CaptureOutcome> capture_original_state(const CaptureContext& context, const system::SystemInfo& snapshot,
                                                   const adapters::AdapterRegistry& registry,
                                                   const lib::LocalDateTime& local_time);

}  // namespace zarnwick::backup
