/*
 * Resolves, compares and reads configuration paths for the adapters, and removes their temporary
 * folders. Containment tests need both sides in one form, so the starship lookup passes each
 * through resolve_path_for_comparison before path_is_inside compares components. Config reads
 * follow the link first, then test type and size, and load text last. TempFolder owns its
 * directory, and its destructor hands the tree to remove_private_tree. Failures return as
 * lib::Result where the caller must react; the listing and yes/no helpers fold them into a shorter
 * list or false.
 */
#include "adapters/paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "adapters/managed/edits.hpp"
#include "design/validation/issue.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "logging/logging.hpp"
#include "system/process/process.hpp"

namespace zarnwick::adapters {
namespace fs = std::filesystem;
namespace dv = design::validation;
using lib::AppError;
using managed::normalize_path_lexically;

namespace {

constexpr std::uintmax_t kStarshipTomlCap = 512 * 1024;
constexpr std::string_view kLogTarget = "zarnwick_lib::adapters::paths";

// Gives the owner rwx on every folder below `root` (the root included), top down, so that each
// can be read before its entries are visited. Links are never followed.
void open_folders_to_owner(const fs::path& root) {
  std::vector<fs::path> pending{root};
  while (!pending.empty()) {
    const fs::path folder = std::move(pending.back());
    pending.pop_back();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      // A folder without read permission cannot be opened for reading: O_PATH still can.
      const int path_fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (path_fd < 0) continue;
      // fchmod does not accept an O_PATH descriptor, so the mode is set through its /proc/self/fd
      // entry, which leads to the folder already opened rather than looking its name up again.
      struct stat st{};
      if (::fstat(path_fd, &st) == 0)
        ::chmod(fmt::format("/proc/self/fd/{}", path_fd).c_str(), (st.st_mode & 07777) | S_IRWXU);
      ::close(path_fd);
    } else {
      struct stat st{};
      // Only the owner bits are added: 0550 becomes 0750, and setgid or sticky bits survive
      // because the mask is 07777.
      if (::fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
      ::close(fd);
    }
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code type_error;
      // symlink_status reports the link itself, so a link to a folder is not queued and the walk
      // stays within the tree.
      if (fs::is_directory(it->symlink_status(type_error))) pending.push_back(it->path());
    }
  }
}

}  // namespace

// Climbs to the nearest ancestor that stat can reach, canonicalises that, then puts the missing
// names back. With only /home/u present, /home/u/new/a.toml collects a.toml, then new; the reverse
// loop rebuilds /home/u/new/a.toml on top of the real location of /home/u. If canonical fails, the
// ancestor is used as it stands.
fs::path resolve_path_for_comparison(const fs::path& path) {
  fs::path current = normalize_path_lexically(path);
  std::vector<fs::path> tail;
  struct stat st{};
  while (!current.empty() && ::stat(current.c_str(), &st) != 0) {
    if (!current.has_filename() || !current.has_parent_path() || current.parent_path() == current) break;
    tail.push_back(current.filename());
    current = current.parent_path();
  }
  std::error_code ec;
  fs::path resolved = current.empty() ? current : fs::canonical(current, ec);
  if (ec) resolved = current;
  for (auto it = tail.rbegin(); it != tail.rend(); ++it) resolved /= *it;
  return normalize_path_lexically(resolved);
}

// Whole components are compared, so /home/ab is not inside /home/a, while a path does count as
// inside itself. Links and ".." are not resolved here; callers must do that first.
bool path_is_inside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

lib::Result<fs::path> terminal_overrides_dir() {
  auto config = lib::user_config_dir();
  if (!config) return std::unexpected(config.error());
  return *config / "zarnwick" / "terminals";
}

StarshipContext starship_config_path() { return starship_config_path_in(lib::user_config_dir()); }

// Starts from refusal: a relative or empty STARSHIP_CONFIG, or an unknown home folder, leaves
// `taken` false. The overrides test can only withdraw acceptance, and is skipped when that folder
// cannot be determined.
StarshipContext starship_config_path_in(const lib::Result<fs::path>& config) {
  StarshipContext ctx;
  const char* env = std::getenv("STARSHIP_CONFIG");
  bool taken = false;
  if (env && *env == '/') {
    if (auto home = lib::user_home_dir()) {
      const fs::path candidate = resolve_path_for_comparison(env);
      taken = path_is_inside(candidate, resolve_path_for_comparison(*home));
      if (taken) {
        if (auto overrides = terminal_overrides_dir())
          taken = !path_is_inside(candidate, resolve_path_for_comparison(*overrides));
      }
    }
  }
  if (taken) {
    // The resolved candidate served only for the tests; the variable's own spelling is kept, links
    // included.
    ctx.config_path = env;
  } else {
    // Without a configuration folder the result is relative, .config/starship.toml, and so depends
    // on the working directory.
    ctx.config_path = (config ? *config : fs::path(".config")) / "starship.toml";
  }
  if (auto found = system::process::find_executable("starship")) ctx.executable = fs::path(*found);
  return ctx;
}

lib::Result<fs::path> resolve_link_target(const fs::path& path) {
  struct stat st{};
  // A path that lstat cannot find also comes back unchanged, which lets read_capped_config_text
  // report a missing file as empty instead of as an error.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::error_code ec;
  fs::path target = fs::canonical(path, ec);
  if (ec)
    return std::unexpected(AppError::invalid_input(
        fmt::format(fmt::runtime(lib::lang_text("{} ist eine Verknüpfung, deren Ziel nicht existiert",
                                                "{} is a symbolic link whose target does not exist")),
                    path.string())));
  return target;
}

lib::Result<std::optional<std::string>> read_capped_config_text(const fs::path& path, std::uintmax_t cap,
                                                                std::string_view too_large_german,
                                                                std::string_view too_large_english) {
  auto resolved = resolve_link_target(path);
  if (!resolved) return std::unexpected(resolved.error());
  struct stat st{};
  if (::stat(resolved->c_str(), &st) != 0) {
    // errno is saved at once, before a later call can overwrite it.
    const int err = errno;
    if (err == ENOENT) return std::optional<std::string>{};
    return std::unexpected(AppError::from_errno(err));
  }
  if (!S_ISREG(st.st_mode))
    return std::unexpected(AppError::invalid_input(fmt::format("{} is not a regular file", resolved->string())));
  // Tested before reading, so an oversized file is never loaded; a file of exactly `cap` bytes
  // passes.
  if (static_cast<std::uintmax_t>(st.st_size) > cap)
    return std::unexpected(AppError::invalid_input(lib::lang_text(too_large_german, too_large_english)));
  auto text = lib::read_config_text(*resolved);
  if (!text) {
    // Read failures of another kind are rewrapped as Io with their text kept, so from this step
    // callers see a single error kind.
    if (text.error().kind() == lib::AppErrorKind::Io) return std::unexpected(text.error());
    return std::unexpected(AppError::io(lib::IoKind::Other, text.error().text()));
  }
  return std::optional<std::string>(std::move(*text));
}

lib::Result<std::optional<std::string>> read_starship_toml(const fs::path& path) {
  return read_capped_config_text(path, kStarshipTomlCap, "starship.toml ist größer als 512 KiB",
                                 "starship.toml is larger than 512 KiB");
}

lib::Result<TempFolder> TempFolder::create(std::string_view stem) {
  return create_with_prefix(fmt::format("{}.", stem));
}

lib::Result<TempFolder> TempFolder::create_with_prefix(std::string_view prefix) {
  auto held = lib::create_held_temp_folder(prefix);
  if (!held) return std::unexpected(held.error());
  return TempFolder(std::move(*held));
}

// The plain removal comes first, so permissions change only when it fails. A folder that is
// already gone counts as success, since remove_all reports no error for it.
lib::Result<void> remove_private_tree(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (!ec) return {};
  open_folders_to_owner(folder);
  ec.clear();
  fs::remove_all(folder, ec);
  if (ec) return std::unexpected(AppError::from_error_code(ec));
  return {};
}

// A moved-from object has an empty path and fd -1, so only the last holder removes the folder. The
// descriptor is closed after the removal, keeping the folder held until then.
TempFolder::~TempFolder() {
  if (!path_.empty())
    if (auto removed = remove_private_tree(path_); !removed)
      ZW_LOG_WARN(kLogTarget, "The temporary folder {} could not be removed: {}", path_.string(),
                  removed.error().text());
  if (fd_ >= 0) ::close(fd_);
}

// lstat refuses a link as the last component; the canonical comparison then catches a linked
// parent folder that leads out of `root`.
bool is_small_regular_file_inside(const fs::path& path, const fs::path& root) {
  constexpr std::uint64_t kMaxBytes = 1024 * 1024;
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<std::uint64_t>(st.st_size) > kMaxBytes) return false;
  std::error_code ec;
  const auto resolved = fs::canonical(path, ec);
  if (ec) return false;
  const auto resolved_root = fs::canonical(root, ec);
  if (ec) return false;
  return path_is_inside(resolved, resolved_root);
}

// An unreadable or missing folder gives an empty list, and an error midway keeps the entries found
// so far. Sorting makes the result independent of directory order.
std::vector<fs::path> list_override_folders(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (lib::lstat_kind(it->path(), S_IFDIR)) out.push_back(it->path());
  }
  std::ranges::sort(out, [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  return out;
}

// Follows links one step at a time, unlike canonical, so that the owner of each link can be tested
// before its target is used.
lib::Result<fs::path> check_file_owner(const fs::path& path) {
  fs::path current = path;
  int followed = 0;
  for (;;) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      const int err = errno;
      if (err == ENOENT) {
        std::error_code ec;
        // A missing file is acceptable because it may be about to be created, but once a link was
        // followed its target's folder must already exist.
        if (followed > 0 && !fs::is_directory(current.parent_path(), ec))
          return std::unexpected(AppError::validation_failed(
              fmt::format("{} is a link to {}, whose folder does not exist; Zarnwick does not create it (is the "
                          "dotfile repository cloned?)",
                          path.string(), current.string())));
        return current;
      }
      return std::unexpected(AppError::from_errno(err));
    }
    if (S_ISLNK(st.st_mode)) {
      if (st.st_uid != ::geteuid())
        return std::unexpected(AppError::validation_failed(
            dv::localized("eine Datei, die nicht dem aktuellen Benutzer gehört, wird nicht verwaltet: {}",
                          "refusing to manage a file not owned by the current user: {}", current.string())));
      std::error_code ec;
      fs::path target = fs::read_symlink(current, ec);
      if (ec) return std::unexpected(AppError::from_error_code(ec));
      // Fifteen links pass and the sixteenth is refused, which also ends a cycle such as a -> b ->
      // a.
      if (++followed > 15)
        return std::unexpected(AppError::validation_failed(dv::localized(
            "{} hat zu viele Ebenen von Verknüpfungen", "{} has too many levels of symbolic links", path.string())));
      // Recorded paths are normal: a stow link's "../../dotfiles/..." is not kept joined.
      current = normalize_path_lexically(target.is_absolute() ? target : current.parent_path() / target);
      continue;
    }
    if (S_ISREG(st.st_mode)) return current;
    return std::unexpected(AppError::validation_failed(
        dv::localized("{} ist eine Verknüpfung auf etwas, das keine normale Datei ist; es wird nicht geschrieben",
                      "{} is a link to something that is not a regular file; refusing to write", path.string())));
  }
}

}  // namespace zarnwick::adapters
