#pragma once
// The archive guard: the only way a foreign package in an archive reaches the disk. Both
// listings of the archive are checked before anything is written, the unpacking is watched for
// size and time, and the unpacked tree is checked once more. Nothing from the archive is ever
// run. Refusals are validation_failed in the language of the moment; start and disk failures
// are io errors.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_error.hpp"
#include "system/process/process.hpp"

namespace zarnwick::import {

// ---- limits -----------------------------------------------------------------------------

inline constexpr std::size_t kListingOutputCap = 16 * 1024 * 1024;
inline constexpr std::size_t kListingChunk = 8192;
// A listing is stopped once this many whole seconds have passed.
inline constexpr std::chrono::seconds kListingSecondsAllowed{14};
inline constexpr std::chrono::milliseconds kListingPoll{20};
inline constexpr std::chrono::seconds kListingReaderWait{1};
inline constexpr std::uint64_t kArchiveEntryLimit = 2000;
inline constexpr std::uint64_t kArchiveDeclaredByteLimit = 104'857'600;
inline constexpr std::uint64_t kUnpackGrowthLimit = 113'246'208;
inline constexpr std::chrono::milliseconds kUnpackTimeLimit{120'000};
inline constexpr std::chrono::milliseconds kUnpackPoll{50};
inline constexpr std::uint64_t kUnpackedEntryLimit = 2000;
inline constexpr std::uint64_t kUnpackedByteLimit = 104'857'600;
// The archive file itself.
inline constexpr std::uint64_t kArchiveFileLimit = 52'428'800;
// Inside the caller's private folder, beside the guard's copy of the archive.
inline constexpr std::string_view kUnpackFolderName = "package";

// ---- listing ----------------------------------------------------------------------------

struct ArchiveListingTotals {
  std::uint64_t entries = 0;
  std::uint64_t declared_bytes = 0;  // regular files only, saturating
  bool operator==(const ArchiveListingTotals&) const = default;
};

enum class ArchiveFormat { Tar, Zip };

// "tar" or "unzip" on PATH, or the refusal that names the missing program.
lib::Result<std::string> find_archive_program(std::string_view name);

// One listing of a tar archive ("-tf" names, "-tvf" verbose) under LC_ALL=C.
lib::Result<std::string> tar_list_archive(const std::string& tar, const std::filesystem::path& archive,
                                          std::string_view option);
// One listing of a zip archive ("-Z1" names, "-Z" long) under LC_ALL=C.
lib::Result<std::string> unzip_list_archive(const std::string& unzip, const std::filesystem::path& archive,
                                            std::string_view option);
// Runs one listing command with its output piped and bounded in size and time; only a
// successful program's complete, valid UTF-8 output comes back.
lib::Result<std::string> run_archive_listing(system::process::ChildCommand command);

// ---- the single checks ------------------------------------------------------------------

// A name as GNU tar's escape quoting shows it ("a\nb", "\303\274") back to its bytes; nothing
// for an escape that quoting never writes.
std::optional<std::string> decode_tar_escaped_name(std::string_view shown);

lib::Result<void> check_archive_entry_name(std::string_view name);
// Ten characters: a type of "-dlhcbps?" and nine of "rwxsStT-".
bool parse_tar_mode_column(std::string_view field);
lib::Result<void> check_archive_entry_type(std::string_view mode, std::string_view line);
lib::Result<ArchiveListingTotals> check_archive_totals(std::uint64_t entries, std::uint64_t declared_bytes);

// Every name, then every line of the detailed listing, then the totals.
lib::Result<ArchiveListingTotals> check_tar_listing(std::string_view names, std::string_view verbose);
lib::Result<ArchiveListingTotals> check_zip_listing(std::string_view names, std::string_view long_listing);

// ---- unpacking --------------------------------------------------------------------------

// The unpack command lines, for an archive whose listings passed and a target that exists.
// Paths keep their bytes, so a name that is not UTF-8 still names the same file.
system::process::ChildCommand tar_unpack_command(const std::string& tar, const std::filesystem::path& archive,
                                                 const std::filesystem::path& target);
system::process::ChildCommand unzip_unpack_command(const std::string& unzip, const std::filesystem::path& archive,
                                                   const std::filesystem::path& target);

// Runs the unpack command and stops it when the target grows past 108 MiB or the time limit
// passes (the limit is a parameter only for tests).
lib::Result<void> run_monitored_unpack(system::process::ChildCommand command, const std::filesystem::path& target,
                                       std::chrono::milliseconds time_limit = kUnpackTimeLimit);

// Counts and sizes the unpacked tree and deletes every link that leaves it or leads nowhere.
lib::Result<void> check_unpacked_tree(const std::filesystem::path& root);

// The single top folder of an unpacked tree (a link to a folder counts), else the root.
std::filesystem::path descend_single_top_folder(const std::filesystem::path& root);

// "The archive is too large (… MB). At most 50.0 MB are allowed." in the language of the moment.
lib::Unexpected archive_too_large(std::uint64_t bytes);

// Copies a regular file of at most kArchiveFileLimit bytes, read through one descriptor, to
// `destination` (a new file, mode 0600).
lib::Result<std::filesystem::path> copy_archive_once(const std::filesystem::path& archive,
                                                     const std::filesystem::path& destination);

// The whole guard for one archive: the archive is copied once into `work` (an existing, empty,
// private folder the caller owns and removes), and that copy alone is listed, checked and
// unpacked, watched, into work/"package", whose tree is then checked. Returns that folder. On a
// refusal `work` may hold a partial tree.
lib::Result<std::filesystem::path> unpack_archive_guarded(ArchiveFormat format, const std::filesystem::path& archive,
                                                          const std::filesystem::path& work);

}  // namespace zarnwick::import
