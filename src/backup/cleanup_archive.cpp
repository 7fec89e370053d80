/*
 * Copies saved file records into a new folder in the home folder and proves each copy by hash. A
 * regular record is decoded, checked, written to a name that must be new, given its mode and read
 * back; only then does it get its lines in the checksum and mode lists. Links are listed, not
 * followed. The lists grow in memory and are written after the last record, so a run that fails on
 * a record stops before any list exists.
 */
#include "backup/cleanup_archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "lib/utf8.hpp"
#include "persistence/saved_state.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;

// The path below the home folder (compared component by component), else under _extern/.
fs::path archive_place(const fs::path& home, const fs::path& path) {
  // With home /home/a, /home/a/.config/x gives .config/x and /etc/x gives _extern/etc/x. Comparing
  // whole components keeps /home/ab/x out of /home/a, which a comparison of text prefixes would
  // not.
  auto h = home.begin();
  auto p = path.begin();
  for (; h != home.end() && p != path.end() && *h == *p; ++h, ++p) {
  }
  if (h == home.end() && p != path.end()) {
    fs::path rest;
    for (; p != path.end(); ++p) rest /= *p;
    return rest;
  }
  return fs::path(kArchiveExternFolder) / path.relative_path();
}

// Every missing folder from the archive down to `folder`, each 0700.
lib::Result<void> create_folders(const fs::path& archive, const fs::path& relative_folder) {
  fs::path at = archive;
  for (const auto& part : relative_folder) {
    at /= part;
    // mkdir makes one level at a time, hence the loop over the parts. EEXIST is the normal case
    // from the second file of a folder on; if the name belongs to a file instead, the next step
    // below it fails.
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST)
      return std::unexpected(file_action_error("cannot create", archive / relative_folder, std::strerror(errno)));
  }
  return {};
}

// The original permission bits without setuid, setgid and sticky; the owner keeps read and
// write so the copy can be checked and removed.
mode_t copy_mode(std::uint32_t original) { return static_cast<mode_t>((original & 0777) | 0600); }

// The language is chosen at run time, so the format string is too. Both texts need exactly one {}
// for the path.
lib::AppError integrity_error(std::string_view german, std::string_view english, const fs::path& path) {
  return lib::AppError::snapshot_integrity_failed(
      fmt::format(fmt::runtime(lib::lang_text(german, english)), lib::path_to_lossy_text(path)));
}

}  // namespace

std::string archive_folder_name(const lib::LocalDateTime& time) {
  return std::string(kArchiveFolderPrefix) + lib::format_file_stamp(time);
}

lib::AppError file_action_error(std::string_view action, const fs::path& path, std::string_view error) {
  return lib::AppError::internal(fmt::format("{} {}: {}", action, lib::path_to_lossy_text(path), error));
}

lib::Result<void> write_new_file(const fs::path& folder, std::string_view name, std::string_view bytes) {
  const fs::path path = folder / name;
  // O_EXCL refuses a name that exists, even as a link, so nothing is overwritten and two records
  // with the same place end in an error instead of one replacing the other.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(file_action_error("cannot create", path, std::strerror(errno)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes; `done` carries on from there, and an interrupted
    // call is repeated.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A result of 0 sets no errno, so EIO stands in. The code is saved before close, which may
      // change errno.
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return std::unexpected(file_action_error("cannot write", path, std::strerror(err)));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(file_action_error("cannot write", path, std::strerror(err)));
  }
  ::close(fd);
  return {};
}

lib::Result<CleanupArchive> write_cleanup_archive(const fs::path& home, const std::vector<lib::SavedPath>& records,
                                                  const lib::LocalDateTime& time) {
  CleanupArchive archive;
  const std::string base = archive_folder_name(time);
  for (unsigned long n = 1;; ++n) {
    const fs::path candidate = home / (n == 1 ? base : fmt::format("{}-{}", base, n));
    // mkdir both tests and claims the name in one step, so two runs in the same second get
    // different folders: the plain name, then "-2".
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      archive.folder = candidate;
      break;
    }
    if (errno != EEXIST)
      return std::unexpected(file_action_error(
          lib::lang_text("der Archivordner kann nicht angelegt werden", "cannot create the archive folder"), candidate,
          std::strerror(errno)));
  }

  std::string sums;
  std::string modes;
  std::string links;
  for (const auto& record : records) {
    const fs::path place = archive_place(home, record.path);
    if (const auto* regular = std::get_if<lib::SavedRegular>(&record.state)) {
      auto bytes = persistence::decode_saved_hex(regular->content_hex);
      if (!bytes)
        return std::unexpected(lib::AppError::internal(fmt::format(
            fmt::runtime(lib::lang_text("beschädigter Datei-Eintrag: {}", "corrupt file record: {}")), bytes.error().text())));
      // Checked before this record creates anything, so damaged content never reaches the archive
      // as a copy.
      if (lib::sha256_hex(*bytes) != regular->hash)
        return std::unexpected(integrity_error("der erfasste Inhalt von {} passt nicht zu seiner Prüfsumme",
                                               "the captured content of {} does not match its hash", record.path));
      if (auto made = create_folders(archive.folder, place.parent_path()); !made) return std::unexpected(made.error());
      const fs::path copy = archive.folder / place;
      if (auto written = write_new_file(copy.parent_path(), copy.filename().string(), *bytes); !written)
        return std::unexpected(written.error());
      // chmod is not subject to the umask, unlike the mode given to open. An original 04755 gives
      // a copy with 0755 and 0444 gives 0644, while the mode list keeps 4755 and 0444.
      if (::chmod(copy.c_str(), copy_mode(regular->mode)) != 0)
        return std::unexpected(file_action_error("cannot write", copy, std::strerror(errno)));
      auto back = lib::read_file_capped(copy, lib::kTextFileCap);
      if (!back) return std::unexpected(back.error());
      if (lib::sha256_hex(*back) != regular->hash)
        return std::unexpected(integrity_error("die archivierte Kopie von {} weicht vom Original ab",
                                               "the archived copy of {} differs from the original", record.path));
      // The path is relative to the archive folder, so `sha256sum -c` has to run inside it.
      sums += fmt::format("{}  {}\n", regular->hash, lib::path_to_lossy_text(place));
      modes += fmt::format("{:04o}  {}\n", regular->mode & 07777, lib::path_to_lossy_text(place));
      ++archive.file_count;
    } else if (const auto* link = std::get_if<lib::SavedSymlink>(&record.state)) {
      auto target = persistence::decode_saved_hex(link->target_hex);
      if (!target)
        return std::unexpected(lib::AppError::internal(
            fmt::format(fmt::runtime(lib::lang_text("beschädigter Verknüpfungs-Eintrag: {}", "corrupt link record: {}")),
                        target.error().text())));
      // The original path is listed, not a place in the archive, because no copy exists there. A
      // record of a missing path falls through both branches and leaves no trace.
      links += fmt::format("{} -> {}\n", lib::path_to_lossy_text(record.path), lib::lossy_utf8(*target));
      ++archive.link_count;
    }
  }
  if (auto w = write_new_file(archive.folder, kArchiveChecksumsFile, sums); !w) return std::unexpected(w.error());
  if (auto w = write_new_file(archive.folder, kArchiveModesFile, modes); !w) return std::unexpected(w.error());
  if (auto w = write_new_file(archive.folder, kArchiveReadmeFile, kArchiveReadmeText); !w) return std::unexpected(w.error());
  if (archive.link_count > 0)
    if (auto w = write_new_file(archive.folder, kArchiveLinksFile, links); !w) return std::unexpected(w.error());
  return archive;
}

}  // namespace zarnwick::backup
