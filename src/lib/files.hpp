#pragma once
// The program's one atomic writer and its capped readers. Every file the program writes goes
// through atomic_write / atomic_write_new; every file it reads goes through a capped reader,
// so a FIFO, a device or a huge file can neither block the program nor exhaust its memory.
#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib/app_error.hpp"

namespace zarnwick::lib {

inline constexpr std::uint64_t kTextFileCap = 8 * 1024 * 1024;
inline constexpr std::uint64_t kManagedFileCap = 8 * 1024 * 1024;

// An exclusively created file named the prefix plus six random letters and digits (mode 0600)
// beside a target, held (lock_temporary) while its descriptor is open. Removed on
// destruction unless release() was called after it was moved into place.
class TempFile {
 public:
  TempFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  ~TempFile();

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // Closes the descriptor; returns the errno of a failed close or 0.
  int close();
  // The file now lives under another name: do not remove it.
  void release() { released_ = true; }

 private:
  int fd_;
  std::filesystem::path path_;
  bool released_ = false;
};

Result<TempFile> create_temp_beside(const std::filesystem::path& folder, std::string_view prefix = ".zarnwick-tmp-");

// A temporary file or folder of the program is held by an exclusive flock on a descriptor of it
// for as long as it is in use; a kill lets the lock go with the process. Takes the lock (waiting
// for a scan that is removing it); false when the entry was removed before, so the caller makes
// another.
bool lock_temporary(int fd);
// Removes a temporary file or folder (with its content) unless a running writer holds it; a
// link, which cannot be held, is removed. True when it is gone.
bool remove_unheld_temporary(const std::filesystem::path& path);

// A folder "<TMPDIR or /tmp>/<prefix>XXXXXX" (mkdtemp, mode 0700) and the descriptor that holds
// it; the owner removes the folder, then closes the descriptor.
struct HeldTempFolder {
  std::filesystem::path path;
  int fd = -1;
};
Result<HeldTempFolder> create_held_temp_folder(std::string_view prefix);
// The program's temporary folders in TMPDIR are named "zarnwick-…" or "zarnwick_…".
bool is_program_temp_folder_name(std::string_view name);

// Writes the whole file through a temporary file beside it, fsyncs it, renames it over the
// target (a symbolic link there is replaced, not followed) and fsyncs the folder. Mode: the
// given one, else the replaced regular file's, else 0600. Missing folders are created.
Result<void> atomic_write(const std::filesystem::path& target, std::string_view bytes,
                          std::optional<mode_t> mode = std::nullopt);
// Opens the folder read-only and flushes it to disk, so a rename or removal in it survives a crash.
Result<void> fsync_folder(const std::filesystem::path& folder);
// The same, but the final move refuses an existing target (Io AlreadyExists); mode 0600.
Result<void> atomic_write_new(const std::filesystem::path& target, std::string_view bytes);

// A size limit as people read it: "16 MiB", "4 KiB", "99 bytes" / "99 Bytes".
std::string size_limit_text(std::uint64_t bytes);

// What changes whenever a file is replaced or rewritten: a replacement renamed over it (as
// atomic_write and package updates do) has a new inode and change time even when it keeps the
// old modification time. Read with one stat call, following symbolic links; none when the path
// cannot be read.
struct FileStamp {
  std::int64_t mtime_ns = 0, ctime_ns = 0;
  std::uint64_t size = 0, inode = 0;
  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);
// Stamps of files in one folder, the folder opened once: each stat then resolves the file's own
// name, not the folder's whole path again, for listings that stat thousands. Where the folder
// cannot be opened, each stat takes the whole path.
class FolderStamps {
 public:
  explicit FolderStamps(std::filesystem::path folder);
  ~FolderStamps();
  FolderStamps(const FolderStamps&) = delete;
  FolderStamps& operator=(const FolderStamps&) = delete;
  // `name` a file name in the folder; links are followed, as by file_stamp.
  std::optional<FileStamp> of(const std::string& name) const;

 private:
  std::filesystem::path folder_;
  int fd_ = -1;
};
// The stamp as four members of a JSON object ("mtime_ns", "ctime_ns", "size", "inode"), beside
// whatever else the caches keep in that object; reading it back needs all four as integers.
void write_file_stamp(const FileStamp& stamp, nlohmann::ordered_json& object);
std::optional<FileStamp> read_file_stamp(const nlohmann::ordered_json& object);
// For readers that take the members one by one: which of the four `key` names (0 to 3), or -1
// for none, and setting that one.
int file_stamp_member(std::string_view key);
void set_file_stamp_member(FileStamp& stamp, int member, std::int64_t value);

// A regular file of at most `cap` bytes; pipes, devices and folders are refused without
// blocking. Failures are Io errors (InvalidData for the refusals).
Result<std::string> read_file_capped(const std::filesystem::path& path, std::uint64_t cap);
// At most `max_bytes` from the start of a regular file (the rest is not read), opened without
// blocking and, unless `follow_links`, refused when its final component is a symbolic link.
Result<std::string> read_file_head(const std::filesystem::path& path, std::uint64_t max_bytes, bool follow_links);
// read_file_capped, then the bytes must be UTF-8 (Io InvalidData otherwise).
Result<std::string> read_text_file_capped(const std::filesystem::path& path, std::uint64_t cap);
// Bytes of a file as read, never changed while anyone holds them: while a SharedReads shares the
// file, every read of it that finds it unchanged on disk hands on these very bytes, no copy.
using SharedBytes = std::shared_ptr<const std::string>;
// read_file_capped and read_text_file_capped, with the same checks and errors, without a copy
// of bytes already shared.
Result<SharedBytes> read_file_shared(const std::filesystem::path& path, std::uint64_t cap);
Result<SharedBytes> read_text_file_shared(const std::filesystem::path& path, std::uint64_t cap);
// The bytes SharedReads holds on this thread (a file's content, or the hex of a state it shares)
// that are exactly `view` (the same place and size), if any: a WorkMemo keeps these instead of
// a copy.
SharedBytes shared_bytes_at(std::string_view view);
// The same with 8 MiB.
Result<std::string> read_text_file(const std::filesystem::path& path);
// The names the tool adapters use; identical behaviour.
inline Result<std::string> read_config_file_capped(const std::filesystem::path& path, std::uint64_t cap) {
  return read_file_capped(path, cap);
}
inline Result<std::string> read_config_text(const std::filesystem::path& path) { return read_text_file(path); }

// The entry itself (not followed) is of this S_IF* type.
bool lstat_kind(const std::filesystem::path& p, mode_t kind);
// Anything at the path, of any type; a dangling link counts.
bool entry_exists(const std::filesystem::path& p);
// The names in a folder ("." and ".." left out) with the type the listing gives (a DT_*
// value, DT_UNKNOWN where the file system gives none): no path and no look-up per entry, for
// folders of thousands of files. False when the folder cannot be opened.
bool for_each_folder_entry(const std::filesystem::path& folder,
                           const std::function<void(std::string_view name, unsigned char type)>& visit);

// The saved state of one managed path, as the apply engine stores it.
struct SavedMissing {
  bool operator==(const SavedMissing&) const = default;
};
struct SavedRegular {
  std::string hash;         // SHA-256 of the content, 64 lower-case hex digits
  std::uint32_t mode = 0;   // mode & 07777
  std::string content_hex;  // the content in lower-case hex
  bool operator==(const SavedRegular&) const = default;
};
struct SavedSymlink {
  std::string hash;        // SHA-256 of the link's target bytes
  std::string target_hex;  // those bytes in lower-case hex
  bool operator==(const SavedSymlink&) const = default;
};
using SavedFileState = std::variant<SavedMissing, SavedRegular, SavedSymlink>;
struct SavedPath {
  std::filesystem::path path;
  SavedFileState state;
  bool operator==(const SavedPath&) const = default;
};

// The complete state of a path; refuses files the program must not take over (another
// owner, extended attributes or ACLs, over 8 MiB, not a regular file or link).
Result<SavedPath> read_path_state(const std::filesystem::path& path);
// The same without a copy of a state already shared: while a SharedReads shares the path, the
// very state an earlier read found, as long as the disk shows the entry unchanged. Never changed
// while anyone holds it.
using SharedSavedPath = std::shared_ptr<const SavedPath>;
Result<SharedSavedPath> read_path_state_shared(const std::filesystem::path& path);
// What a path holds, read with every check and refusal of read_path_state, without the hash and
// hex of a state: nothing, a regular file's mode and bytes, or a link's target. While a
// SharedReads shares the path, the bytes an earlier read found, as long as the disk shows the
// entry unchanged.
struct PathContent {
  enum class Kind { missing, regular, symlink };
  Kind kind = Kind::missing;
  std::uint32_t mode = 0;  // a regular file's mode & 07777
  SharedBytes bytes;       // a regular file's content or a link's target; none when missing
};
Result<PathContent> read_path_content(const std::filesystem::path& path);
// The mode read_path_state would save for a regular file (none for a missing path or a link),
// with its very refusals and errors, but without the content's hash and hex.
Result<std::optional<std::uint32_t>> read_path_mode(const std::filesystem::path& path);
// ValidationFailed unless the status's owner is the effective user (root is not exempt).
Result<void> ensure_owned_by_current_user(const struct stat& st, const std::filesystem::path& path);

// The same file on disk as far as one status query can tell: device, inode, type, mode, owner,
// size, modification and change time. What a check computed from a file is handed on to a later
// check only while this holds.
bool same_file_status(const struct stat& then, const struct stat& now);

// Within one change the same files are read by several checks in a row. While a SharedReads
// lives on a thread (and until end_on_this_thread), a file read again hands on the bytes (and
// the saved state) of the earlier read as long as a status query shows the very same file on
// disk (device, inode, type, mode, owner, size, modification and change time); anything else
// reads the disk. Failed reads are not kept. With `only_below`, only files in that folder are
// shared. A write through atomic_write / atomic_write_new forgets the file, or, with
// Writes::keep, keeps the bytes as written (the next read still checks the disk's status).
class SharedReads {
 public:
  enum class Writes { forget, keep };
  explicit SharedReads(std::optional<std::filesystem::path> only_below = std::nullopt, Writes writes = Writes::forget);
  ~SharedReads();
  SharedReads(const SharedReads&) = delete;
  SharedReads& operator=(const SharedReads&) = delete;
  // From here on this thread's reads go to the disk (until the next SharedReads).
  static void end_on_this_thread();

  struct State;

 private:
  std::unique_ptr<State> state_;
  SharedReads* previous_ = nullptr;
  bool installed_ = false;
  bool ended_ = false;
};

// Lower-case hexadecimal and SHA-256 (plain, no domain tag) of bytes.
std::string to_hex(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);
// to_hex(bytes) == hex, without making the hex.
bool is_hex_of(std::string_view bytes, std::string_view hex);

// SHA-256 fed in pieces, with OpenSSL's digest (it uses the processor's SHA instructions: the
// stored states are hashed in full whenever they are read). Lives on the stack, allocates nothing.
class Sha256 {
 public:
  Sha256();
  void update(std::string_view bytes);
  // Lower-case hexadecimal; the hasher is spent afterwards.
  std::string hex_digest();

 private:
  // OpenSSL's context, kept opaque so that its headers stay out of this one.
  alignas(std::uint64_t) std::array<unsigned char, 128> state_;
};

}  // namespace zarnwick::lib
