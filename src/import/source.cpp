/*
 * Reads the files of an import either freely or, when the source carries a package root, only
 * after a check that the path is a small regular file inside that root. Both readers pass the same
 * gate before they open anything, and a refusal comes back as an InvalidData error that carries
 * the note text. Several candidate files of one tool can be tested together beforehand, and a
 * ready failed component stands in for a tool that breaks the rule.
 */
#include "import/source.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include "adapters/paths.hpp"
#include "lib/files.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::import {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kImportReadCap = 8 * 1024 * 1024;

// A package file that may not be read never gets opened: the check comes first.
lib::Result<void> check_inside_package(const ImportSourcePaths& source, const fs::path& path) {
  // With no package root the gate lets the path through unseen, so links are followed there and
  // the reader's own limits are the ones that count.
  if (!source.package_root || adapters::is_small_regular_file_inside(path, *source.package_root)) return {};
  return lib::Unexpected(lib::AppError::io(lib::IoKind::InvalidData, import_not_read_note(path)));
}

}  // namespace

std::string import_not_read_note(const fs::path& path) {
  return fmt::format(fmt::runtime(lib::lang_text("{} wurde nicht gelesen: keine normale Datei im Paket oder größer als 1 MiB",
                                                 "{} was not read: not a regular file in the package or larger than 1 MiB")),
                     lib::path_to_lossy_text(path));
}

lib::Result<std::string> read_import_text_file(const ImportSourcePaths& source, const fs::path& path) {
  if (auto ok = check_inside_package(source, path); !ok) return lib::Unexpected(ok.error());
  return lib::read_text_file(path);
}

lib::Result<std::string> read_import_file_bytes(const ImportSourcePaths& source, const fs::path& path) {
  if (auto ok = check_inside_package(source, path); !ok) return lib::Unexpected(ok.error());
  return lib::read_file_capped(path, kImportReadCap);
}

bool all_inside_import_root(const ImportSourcePaths& source, std::span<const fs::path> candidates) {
  if (!source.package_root) return true;
  for (const fs::path& candidate : candidates) {
    struct stat st {};
    // lstat looks at the entry itself, so a dangling link counts as present and goes on to the
    // check. A candidate that is simply not there is skipped, since a package need not hold each
    // file a tool could have.
    if (::lstat(candidate.c_str(), &st) != 0) continue;
    if (!adapters::is_small_regular_file_inside(candidate, *source.package_root)) return false;
  }
  return true;
}

ImportComponent blocked_import_component(std::string_view name, const fs::path& path) {
  ImportComponent c;
  c.component = std::string(name);
  c.file_path = lib::path_to_lossy_text(path);
  c.status = ComponentStatus::failed;
  c.warnings.push_back(fmt::format(
      fmt::runtime(lib::lang_text(
          "Nicht gelesen: Eine Datei von {} im Paket ist eine Verknüpfung, keine normale Datei, größer als 1 MiB oder "
          "liegt außerhalb des Pakets.",
          "Not read: a file of {} in the package is a link, not a regular file, larger than 1 MiB or outside the "
          "package.")),
      name));
  return c;
}

}  // namespace zarnwick::import
