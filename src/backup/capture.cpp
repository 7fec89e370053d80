#include "backup/capture.hpp"

#include <sys/stat.h>

#include <cstdio>

#include "backup/capture_scope.hpp"
#include "backup/ist_adopt.hpp"
#include "backup/ist_backup.hpp"
#include "backup/original_state.hpp"
#include "lib/paths.hpp"
#include "logging/logging.hpp"
#include "persistence/snapshot.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;

bool status_ok(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

bool is_regular_following_links(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A replacement of the state that a crash stopped before its last rename.
lib::Result<void> finish_staged_replacement(const fs::path& staging, const fs::path& ist_dir) {
  auto staged = load_original_state(staging);
  if (!staged) return lib::Unexpected(staged.error());
  auto profile = system::load_system_profile(staging, staged->manifest_hash);
  if (!profile) return lib::Unexpected(profile.error());
  if (::rename(staging.c_str(), ist_dir.c_str()) != 0) return lib::Unexpected(lib::AppError::from_errno(errno));
  return lib::fsync_folder(ist_dir.parent_path());
}

void make_read_only(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0400) ::chmod(p.c_str(), 0400);
}

// A capture cut short by a crash leaves a valid original.json without its marker, its
// read-only modes, its profile or the first backup file. Adds what is missing; the document
// itself is never rewritten.
void complete_present_state(const CaptureContext& context, const system::SystemInfo& snapshot,
                            const lib::LocalDateTime& local_time) {
  auto state = load_original_state(context.ist_dir);
  if (!state) return;
  const fs::path marker = context.ist_dir / kLockedMarkerFile;
  if (!status_ok(marker)) {
    if (auto ok = lib::atomic_write(marker, kLockedMarkerText); !ok)
      ZW_LOG_WARN(kIstLogTarget, "the original state could not be locked: {}", lib::describe_app_error(ok.error()));
  }
  make_read_only(context.ist_dir / kOriginalStateFile);
  make_read_only(marker);

  auto profile = system::load_system_profile(context.ist_dir, state->manifest_hash);
  std::optional<system::SystemProfile> kept = profile ? *profile : std::nullopt;
  if (profile && !*profile) {
    auto built = build_system_profile(snapshot, context.home, state->manifest_hash);
    if (auto ok = write_system_profile(built, context.ist_dir); !ok) {
      ZW_LOG_WARN(kIstLogTarget, "the system profile could not be saved: {}", lib::describe_app_error(ok.error()));
    }
    kept = built;
  }
  make_read_only(context.ist_dir / system::kSystemProfileFile);

  if (!list_backup_files(context.backup_dir).empty()) return;
  if (auto written = write_ist_backup_file(context.backup_dir, build_ist_backup_package(*state, kept), local_time);
      !written) {
    ZW_LOG_WARN(kIstLogTarget, "the first backup file could not be written: {}", lib::describe_app_error(written.error()));
  }
}

}  // namespace

lib::Result<CaptureContext> default_capture_context() {
  auto f = default_ist_folders();
  if (!f) return lib::Unexpected(f.error());
  return CaptureContext{f->ist_dir, f->archive_dir, f->backup_dir, f->home, f->legacy_dir};
}

lib::Result<CaptureOutcome> capture_original_state(const CaptureContext& context, const system::SystemInfo& snapshot,
                                                   const adapters::AdapterRegistry& registry,
                                                   const lib::LocalDateTime& local_time) {
  const fs::path staging = context.ist_dir.parent_path() / kStagingFolderName;
  if (!status_ok(context.ist_dir) && status_ok(staging)) {
    if (auto ok = finish_staged_replacement(staging, context.ist_dir); !ok) {
      ZW_LOG_WARN(kIstLogTarget, "an interrupted change of the original state could not be finished: {}",
                  lib::describe_app_error(ok.error()));
    }
  }

  if (!ist_state_present(context.ist_dir)) {
    EarlierStatesFound earlier;
    earlier.backups = list_backup_files(context.backup_dir).size();
    earlier.archived = list_archived_states(context.archive_dir).size();
    earlier.legacy = context.legacy_dir && is_regular_following_links(*context.legacy_dir / kOriginalStateFile);
    if (earlier.backups > 0 || earlier.archived > 0 || earlier.legacy) return CaptureOutcome(earlier);
  }

  const auto candidates = collect_capture_candidates(registry, snapshot);
  const auto paths = collect_capture_paths(candidates, context.home);
  if (ist_state_present(context.ist_dir)) {
    complete_present_state(context, snapshot, local_time);
    return CaptureOutcome(AlreadyPresent{});
  }
  if (paths.empty()) return CaptureOutcome(NothingToCapture{});

  auto files = persistence::capture_path_states(paths);
  if (!files) return lib::Unexpected(files.error());
  auto state = build_original_state(std::move(*files));
  if (!state) return lib::Unexpected(state.error());
  if (auto ok = persistence::create_private_folders(context.ist_dir); !ok) return lib::Unexpected(ok.error());
  if (auto stored = write_original_state(*state, context.ist_dir); !stored) {
    if (stored.error().kind() == lib::AppErrorKind::IstStateProtected) return CaptureOutcome(AlreadyPresent{});
    return lib::Unexpected(stored.error());
  }

  auto read_back = load_original_state(context.ist_dir);
  if (!read_back) {
    ZW_LOG_WARN(kIstLogTarget, "the captured state could not be read back: {}", lib::describe_app_error(read_back.error()));
    return CaptureOutcome(Captured{state->files.size()});
  }
  auto profile = build_system_profile(snapshot, context.home, read_back->manifest_hash);
  if (auto ok = write_system_profile(profile, context.ist_dir); !ok) {
    ZW_LOG_WARN(kIstLogTarget, "the system profile could not be saved: {}", lib::describe_app_error(ok.error()));
  }
  if (auto written = write_ist_backup_file(context.backup_dir, build_ist_backup_package(*read_back, profile), local_time);
      !written) {
    ZW_LOG_WARN(kIstLogTarget, "the first backup file could not be written: {}", lib::describe_app_error(written.error()));
  }
  return CaptureOutcome(Captured{read_back->files.size()});
}

}  // namespace zarnwick::backup
