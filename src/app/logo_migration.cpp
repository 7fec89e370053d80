/*
 * Moves regular files from a legacy logo folder into the current one and leaves both files in
 * place where the same name has different contents. migrate_legacy_logos finds the two folders;
 * migrate_logo_images checks them, lists the names and then treats each entry by itself, through
 * move_to_absent when the name is free and drop_if_duplicate when a regular file has it. A failure
 * on one entry is logged and the loop goes on, so a later run can try again with what is left.
 */
#include "app/logo_migration.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "lib/app_error.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::app {
namespace fs = std::filesystem;
using lib::AppError;

namespace {

// File-system errors show the operating system's text; other errors their English text.
std::string error_text(const AppError& e) {
  if (const auto* io = e.io_error()) return io->text;
  return lib::describe_app_error(e);
}

std::string errno_text(int err) { return error_text(AppError::from_errno(err)); }

std::string shown(const fs::path& p) { return lib::path_to_lossy_text(p); }

// Does not follow links, so a symbolic link fails the S_ISDIR and S_ISREG tests of the caller.
// `err` is written on failure only.
std::optional<struct stat> lstat_of(const fs::path& p, int* err = nullptr) {
  struct stat st{};
  if (::lstat(p.c_str(), &st) != 0) {
    if (err) *err = errno;
    return std::nullopt;
  }
  return st;
}

// stat follows links, so a target that is a link to the legacy folder counts as the same folder.
// Without this test each image would be compared with itself, found identical and deleted.
bool same_folder(const fs::path& a, const fs::path& b) {
  if (a.compare(b) == 0) return true;
  struct stat sa{}, sb{};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
    return true;
  std::error_code ea, eb;
  fs::path ca = fs::canonical(a, ea), cb = fs::canonical(b, eb);
  return !ea && !eb && ca == cb;
}

// Lists every entry name first, so that nothing moves when the listing fails part-way.
std::expected<std::vector<std::string>, int> list_names(const fs::path& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::unexpected(errno);
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end, so
    // clearing it first tells the two apart.
    errno = 0;
    dirent* entry = ::readdir(d);
    if (!entry) {
      // Kept before closedir, which may change errno.
      int err = errno;
      ::closedir(d);
      if (err != 0) return std::unexpected(err);
      return names;
    }
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
}

enum class Outcome { Moved, Kept };

// Moves S to the absent D: a rename that never replaces, else copy and remove.
std::expected<Outcome, std::string> move_to_absent(const fs::path& source, const fs::path& dest) {
  // The kernel refuses the rename if the destination has appeared since the caller's lstat. Any
  // failure, such as folders on different file systems, goes on to the copy.
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE) == 0) return Outcome::Moved;
  auto bytes = lib::read_file_capped(source, kLogoCopyCap);
  if (!bytes) return std::unexpected(error_text(bytes.error()));
  if (auto written = lib::atomic_write_new(dest, *bytes); !written) return std::unexpected(error_text(written.error()));
  // The source goes last, so an earlier failure leaves it in place. If the unlink fails, both
  // files stay, and a later run finds them identical and removes the source.
  if (::unlink(source.c_str()) != 0) return std::unexpected(errno_text(errno));
  return Outcome::Moved;
}

// D exists as a regular file: S goes only when it holds the same bytes.
std::expected<Outcome, std::string> drop_if_duplicate(const fs::path& source, const fs::path& dest) {
  auto a = lib::read_file_capped(source, kLogoCopyCap);
  if (!a) return std::unexpected(error_text(a.error()));
  auto b = lib::read_file_capped(dest, kLogoCopyCap);
  if (!b) return std::unexpected(error_text(b.error()));
  // Kept is not an error, so a name clash with different contents is neither logged nor counted.
  if (*a != *b) return Outcome::Kept;
  if (::unlink(source.c_str()) != 0) return std::unexpected(errno_text(errno));
  return Outcome::Moved;
}

}  // namespace

std::size_t migrate_logo_images(const fs::path& legacy, const fs::path& target, const LogFn& log) {
  auto warn = [&](const std::string& message) { log(LogLevel::Warn, kLogoTarget, message); };

  int err = 0;
  auto legacy_stat = lstat_of(legacy, &err);
  if (!legacy_stat) {
    // A missing legacy folder is an ordinary case and stays silent.
    if (err != ENOENT) warn(fmt::format("Logo image migration incomplete: {}", errno_text(err)));
    return 0;
  }
  if (!S_ISDIR(legacy_stat->st_mode)) return 0;
  if (same_folder(legacy, target)) return 0;
  if (auto target_stat = lstat_of(target); target_stat && !S_ISDIR(target_stat->st_mode)) {
    warn(fmt::format("Logo image migration skipped: {} is not a regular folder", shown(target)));
    return 0;
  }
  auto names = list_names(legacy);
  if (!names) {
    warn(fmt::format("Logo image migration incomplete: {}", errno_text(names.error())));
    return 0;
  }

  std::size_t moved = 0;
  for (const auto& name : *names) {
    if (lib::lossy_utf8(name).starts_with('.')) continue;
    fs::path source = legacy / name;
    auto not_migrated = [&](const std::string& why) {
      warn(fmt::format("Logo image {} not migrated: {}", shown(source), why));
    };
    auto source_stat = lstat_of(source, &err);
    if (!source_stat) {
      not_migrated(errno_text(err));
      continue;
    }
    if (!S_ISREG(source_stat->st_mode)) continue;
    std::error_code ec;
    // Done once a regular file is at hand, so a legacy folder without images creates no target. A
    // folder that already exists is no error.
    fs::create_directories(target, ec);
    if (ec) {
      not_migrated(error_text(AppError::from_error_code(ec)));
      continue;
    }
    fs::path dest = target / name;
    auto dest_stat = lstat_of(dest);
    std::expected<Outcome, std::string> outcome = Outcome::Kept;
    if (!dest_stat) outcome = move_to_absent(source, dest);
    else if (S_ISREG(dest_stat->st_mode)) outcome = drop_if_duplicate(source, dest);
    else continue;
    if (!outcome) not_migrated(outcome.error());
    else if (*outcome == Outcome::Moved) ++moved;
  }

  // rmdir fails on a folder that is not empty, so entries that were skipped or kept protect it.
  // The parent is tried only if it is named zarnwick, and it too stays while it holds anything.
  if (::rmdir(legacy.c_str()) == 0 && legacy.parent_path().filename() == "zarnwick")
    ::rmdir(legacy.parent_path().c_str());
  if (moved > 0)
    log(LogLevel::Info, kLogoTarget, fmt::format("Moved {} logo image(s) to {}", moved, shown(target)));
  return moved;
}

std::size_t migrate_legacy_logos(const LogFn& log) {
  auto legacy = lib::legacy_logos_dir();
  auto target = lib::logos_dir();
  if (!legacy || !target) return 0;
  return migrate_logo_images(*legacy, *target, log);
}

}  // namespace zarnwick::app
