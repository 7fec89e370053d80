#pragma once
// The archive a factory reset leaves in the home folder: a checked copy of every file it
// removes (from the safety snapshot's content, not a second read), SHA256SUMS, a short German
// explanation, the original modes and the links it met. The program never reads, changes or deletes it afterwards.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"
#include "lib/files.hpp"
#include "lib/local_time.hpp"

namespace zarnwick::backup {

inline constexpr std::string_view kArchiveFolderPrefix = "Zarnwick-Archiv-";
inline constexpr std::string_view kArchiveChecksumsFile = "SHA256SUMS";
inline constexpr std::string_view kArchiveReadmeFile = "LIES-MICH.txt";
inline constexpr std::string_view kArchiveLinksFile = "LINKS.txt";
// One line per copied file, in SHA256SUMS order: the original mode in four octal digits, two
// spaces, the copy's path; `chmod MODE PATH` per line gives the modes back.
inline constexpr std::string_view kArchiveModesFile = "MODES.txt";
inline constexpr std::string_view kArchiveExternFolder = "_extern";

inline constexpr std::string_view kArchiveReadmeText =
    "Zarnwick-Archiv\n"
    "===============\n"
    "\n"
    "Zarnwick hat bei einer Werkseinstellung die Konfigurationsdateien, die hier liegen, aus deinem\n"
    "Terminal entfernt. Nichts davon wurde gelöscht: jede Datei liegt hier als geprüfte Kopie\n"
    "(Prüfsummen in SHA256SUMS).\n"
    "\n"
    "So bekommst du eine Datei zurück: kopiere sie an ihren ursprünglichen Platz. Der Pfad innerhalb\n"
    "dieses Ordners entspricht dem Pfad in deinem Home-Verzeichnis (Dateien außerhalb deines Homes\n"
    "liegen unter _extern/). Verknüpfungen (Symlinks) stehen in LINKS.txt; ihr Ziel wurde nicht\n"
    "angefasst und nicht kopiert.\n"
    "\n"
    "Prüfen kannst du die Kopien mit:  sha256sum -c SHA256SUMS\n"
    "Du kannst diesen Ordner von Hand löschen, wenn du die Dateien nicht mehr brauchst.\n";

struct CleanupArchive {
  std::filesystem::path folder;
  std::size_t file_count = 0;
  std::size_t link_count = 0;
};

// "Zarnwick-Archiv-%Y-%m-%d_%H%M%S" of the local time.
std::string archive_folder_name(const lib::LocalDateTime& time);

// A new folder (suffix "-2", "-3", ... while the name is taken) with a copy per regular record,
// checked against its hash before and after writing and keeping its permission bits (never
// setuid, setgid or sticky). Every failure ends it at once; what was
// written stays.
lib::Result<CleanupArchive> write_cleanup_archive(const std::filesystem::path& home,
                                                  const std::vector<lib::SavedPath>& records,
                                                  const lib::LocalDateTime& time);

// folder/name created new with mode 0600, written and synced.
lib::Result<void> write_new_file(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

// Internal "{action} {path}: {error}".
lib::AppError file_action_error(std::string_view action, const std::filesystem::path& path, std::string_view error);

}  // namespace zarnwick::backup
