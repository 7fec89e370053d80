/*
 * Reads, writes, hashes and captures files with Linux system calls and reports failures as
 * AppError values. A write fills a locked temporary file beside its target, flushes it, renames it
 * into place and then flushes the folder. A read opens the file first and checks the open
 * descriptor, so type, size and bytes belong to the same file; a capture adds checks of owner and
 * extended attributes. The functions ending in _unnamed do the work, and the public ones around
 * them add the file's name to an Io error. While a SharedReads is active on the thread, public
 * readers of whole files answer from its entries as long as the file's status is unchanged, and
 * the writers refresh or drop those entries.
 */
#include "lib/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <array>
#include <unordered_map>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

// The plain SHA-256 calls: no context allocation and no algorithm fetch per digest, which
// the EVP interface costs on every one of the thousands of small digests a stored state takes.
#define OPENSSL_API_COMPAT 10101

#include <fmt/format.h>
#include <openssl/sha.h>

#include "lib/cpu.hpp"
#include "lib/utf8.hpp"
#include "lib/work_memo.hpp"

namespace zarnwick::lib {
namespace fs = std::filesystem;

namespace {

std::string display(const fs::path& p) { return path_to_lossy_text(p); }

Unexpected errno_error(int err) { return Unexpected(AppError::from_errno(err)); }

// Closes once and returns 0 or the errno. On Linux the descriptor is released even when close is
// interrupted, so calling it again could close one that another thread has just been given.
int retry_close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

// Six characters out of 62, each from one random byte: byte 200 gives 200 % 62 = 14, the letter O.
// getrandom may deliver fewer bytes than asked or be interrupted, so the loop goes on until all
// six are there. Uniqueness is not promised; create_temp_beside notices a name already taken.
std::string random_suffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char raw[6];
  std::size_t got = 0;
  while (got < sizeof raw) {
    const ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string out;
  for (unsigned char b : raw) out.push_back(kChars[b % 62]);
  return out;
}

// write may take only part of the bytes, so the view is shortened by what was accepted and the
// rest is offered again. Empty input succeeds without a call.
Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// A rename is an entry in the folder, so syncing the file alone does not make its new name survive
// a power loss. The descriptor is closed before either result is looked at, and the error of fsync
// goes before that of close.
Result<void> flush_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno_error(errno);
  const int rc = ::fsync(fd) == 0 ? 0 : errno;
  const int rc_close = retry_close(fd);
  if (rc != 0) return errno_error(rc);
  if (rc_close != 0) return errno_error(rc_close);
  return {};
}

// Moves `from` to `to` only when `to` does not exist.
int rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two errors mean that the file system or the kernel lacks the flag, so the fallback may
  // run. Others, EEXIST above all, are the answer itself. The fallback keeps the promise because
  // link also fails with EEXIST when the target is there.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without RENAME_NOREPLACE: an exclusive link, then drop the temporary name.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// Replace overwrites what is at the target and looks after its permissions; New fails if the name
// is taken and leaves the temporary file's mode as it is.
enum class Writer { Replace, New };

// The order carries the guarantee: create, set the mode, write, sync, rename, sync the folder.
// Until the rename, a failure leaves the target untouched and the temporary file is removed by its
// destructor on the way out.
Result<void> write_atomically(Writer kind, const fs::path& target, std::string_view bytes,
                              std::optional<mode_t> mode) {
  const char* name = kind == Writer::Replace ? "atomic_write" : "atomic_write_new";
  const fs::path folder = target.parent_path();
  // A bare "name" has no parent and "dir/" has no file name; in both cases there would be no
  // folder to put the temporary file in or nothing to rename it to.
  if (folder.empty() || !target.has_filename()) {
    return Unexpected(AppError::internal(fmt::format("{}: target path has no parent directory: {}", name, display(target))));
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Unexpected(AppError::from_error_code(ec));

  // The temporary file lies in the target's own folder because rename cannot cross file systems.
  auto temp = create_temp_beside(folder);
  if (!temp) {
    if (kind == Writer::New) return Unexpected(temp.error());
    return Unexpected(AppError::internal(fmt::format("atomic_write: could not create temp file in {}: {}",
                                                     display(folder), temp.error().text())));
  }
  if (kind == Writer::Replace) {
    std::optional<mode_t> chosen = mode;
    struct stat st {};
    // Without a mode from the caller, a regular file that is being replaced hands its permission
    // bits on, so an executable script stays executable. lstat looks at the entry itself, so a
    // link at the target does not pass on a mode. If nothing is chosen, the file keeps the 0600 it
    // was created with.
    if (!chosen && ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) chosen = st.st_mode & 07777;
    // fchmod is not reduced by the umask, as the mode given to open would be, so the file gets
    // exactly the chosen bits. It happens before the rename, so the target's name does not show a
    // file with the wrong mode.
    if (chosen && ::fchmod(temp->fd(), *chosen) != 0) return errno_error(errno);
  }
  if (auto w = write_all(temp->fd(), bytes); !w) return w;
  // The bytes must be on disk before the name points to them; otherwise a crash soon after the
  // rename could leave the target empty or cut short.
  if (::fsync(temp->fd()) != 0) return errno_error(errno);
  if (kind == Writer::Replace) {
    if (::rename(temp->path().c_str(), target.c_str()) != 0) return errno_error(errno);
  } else {
    if (const int err = rename_no_replace(temp->path(), target); err != 0) return errno_error(err);
  }
  // The temporary name has been given up at this point, so the destructor must no longer unlink
  // it: somebody else could have created a file of that name since. Errors from the next two steps
  // are reported although the target already holds the new content.
  temp->release();
  if (const int err = temp->close(); err != 0) return errno_error(err);
  return flush_folder(folder);
}

std::string mib(std::uint64_t cap) { return std::to_string(cap / 1048576); }

}  // namespace

// Uses the largest unit that divides the number evenly, so the text is exact: 2097152 gives "2
// MiB", 1049600 gives "1025 KiB" and 1536 gives "1536 bytes". Zero is shown in bytes.
std::string size_limit_text(std::uint64_t bytes) {
  if (bytes >= 1048576 && bytes % 1048576 == 0) return fmt::format("{} MiB", bytes / 1048576);
  if (bytes >= 1024 && bytes % 1024 == 0) return fmt::format("{} KiB", bytes / 1024);
  return fmt::format(fmt::runtime(lang_text("{} Bytes", "{} bytes")), bytes);
}

namespace {

}  // namespace

Result<void> fsync_folder(const fs::path& folder) { return flush_folder(folder); }

// The source loses both duties, closing the descriptor and unlinking the name. If it kept either,
// its destructor would close or delete what the new object now owns.
TempFile::TempFile(TempFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), released_(other.released_) {
  other.fd_ = -1;
  other.released_ = true;
}

TempFile::~TempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!released_) ::unlink(path_.c_str());
}

// Lets the caller see an error from close, which the destructor drops. A second call returns 0,
// and the destructor then finds nothing left to close. Closing also gives up the lock, so
// write_atomically does it after the rename.
int TempFile::close() {
  if (fd_ < 0) return 0;
  const int err = retry_close(fd_);
  fd_ = -1;
  return err;
}

// Tries names until one can be created and locked. The file comes back open for writing, locked
// and readable by its owner alone.
Result<TempFile> create_temp_beside(const fs::path& folder, std::string_view prefix) {
  while (true) {
    fs::path candidate = folder / (std::string(prefix) + random_suffix());
    // O_EXCL makes the call fail if the name exists, even as a link, so a file is not shared with
    // another writer.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Between open and lock, a scan using remove_unheld_temporary may have taken the file for
    // abandoned and deleted it. The descriptor would then lead to a file without a name, so a new
    // one is drawn.
    if (fd >= 0 && !lock_temporary(fd)) {
      ::close(fd);
      continue;
    }
    if (fd >= 0) return TempFile(fd, std::move(candidate));
    if (errno == EEXIST) continue;  // draw a new name
    if (errno == EINTR) continue;
    return errno_error(errno);
  }
}

// Marks a temporary file or folder as in use for as long as the descriptor stays open. It returns
// false when the entry was deleted while waiting for the lock, which shows as a link count of 0;
// the caller must then start again.
bool lock_temporary(int fd) {
  while (::flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return true;  // no locks here (some network file systems): nothing to hold
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// Deletes a leftover temporary entry unless somebody holds its lock. True means that the entry is
// gone, also when it had already vanished; false means that it was left alone or could not be
// removed completely.
bool remove_unheld_temporary(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  // A link is removed without asking for a lock: O_NOFOLLOW below would refuse to open it, and
  // unlink does not touch what it points to.
  if (S_ISLNK(st.st_mode)) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  // The entry may have been exchanged since lstat. O_NOFOLLOW refuses a link put in its place and
  // O_NONBLOCK keeps a pipe from blocking the open; the comparison of inode and device below
  // catches the rest.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0));
  if (fd < 0) return false;
  bool removed = false;
  struct stat held {};
  // Still the entry that was looked at, and nobody writing it.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_ino == st.st_ino &&
      held.st_dev == st.st_dev) {
    std::error_code ec;
    if (S_ISDIR(st.st_mode)) {
      fs::remove_all(path, ec);
      removed = !ec;
    } else {
      removed = ::unlink(path.c_str()) == 0;
    }
  }
  ::close(fd);
  return removed;
}

// Makes a folder that stays marked as in use through the returned descriptor; closing that
// descriptor lets remove_unheld_temporary delete the folder. TMPDIR counts only as an absolute
// path, since a relative one would depend on the working directory.
Result<HeldTempFolder> create_held_temp_folder(std::string_view prefix) {
  std::string base = "/tmp";
  if (const char* t = std::getenv("TMPDIR"); t && *t == '/') base = t;
  while (true) {
    std::string tmpl = fmt::format("{}/{}XXXXXX", base, prefix);
    if (!::mkdtemp(tmpl.data())) return errno_error(errno);
    const int fd = ::open(tmpl.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      // Saved first, because rmdir may overwrite errno.
      const int err = errno;
      ::rmdir(tmpl.c_str());
      return errno_error(err);
    }
    if (lock_temporary(fd)) return HeldTempFolder{fs::path(std::move(tmpl)), fd};
    ::close(fd);  // a scan took it away before the lock: draw another
  }
}

// The separator belongs to the test: "zarnwick-ab12" matches, while "zarnwick" and "zarnwicked" do
// not.
bool is_program_temp_folder_name(std::string_view name) {
  return name.starts_with("zarnwick-") || name.starts_with("zarnwick_");
}

static Result<void> atomic_write_unnamed(const fs::path& target, std::string_view bytes, std::optional<mode_t> mode) {
  return write_atomically(Writer::Replace, target, bytes, mode);
}

static Result<void> atomic_write_new_unnamed(const fs::path& target, std::string_view bytes) {
  return write_atomically(Writer::New, target, bytes, std::nullopt);
}

namespace {

// Reads at most cap + 1 bytes from fd; `too_big` is set when more than cap arrived. The buffer
// is not filled before the reads fill it: every file an apply checks passes here.
Result<std::string> read_up_to(int fd, std::uint64_t reported_size, std::uint64_t cap, bool& too_big) {
  std::string buf;
  // One byte beyond the cap is enough to tell a file that just fits from one that is too big. At
  // the largest cap, adding one would wrap to 0, so it is left as it is.
  const std::uint64_t limit = cap == UINT64_MAX ? cap : cap + 1;
  // One byte more than the reported size leaves room to meet the end of the file without growing.
  // With size 100 and cap 1000 the room is 101: 100 bytes arrive and the next read returns 0. A
  // file that reports size 0 but has content starts with room for one byte and grows.
  std::size_t room = static_cast<std::size_t>(std::min(reported_size, limit - 1) + 1);
  std::size_t total = 0;
  int failure = 0;
  bool ended = false;
  while (true) {
    // (The size handed to the operation is not used: g++ 12's library may hand it more than asked.)
    buf.resize_and_overwrite(room, [&](char* at, std::size_t) {
      // Earlier bytes survive the resize, so reading goes on at `total`. The callback must return
      // a length, so a failed read is carried out in `failure` and reported afterwards.
      while (total < room) {
        const ssize_t n = ::read(fd, at + total, room - total);
        if (n < 0) {
          if (errno == EINTR) continue;
          failure = errno;
          break;
        }
        if (n == 0) {
          ended = true;
          break;
        }
        total += static_cast<std::size_t>(n);
      }
      return total;
    });
    if (failure != 0) return errno_error(failure);
    if (ended || total > cap) break;
    // Reached when the buffer is full but the file goes on, because it grew or reported too small
    // a size. The room doubles, from 101 to 202 for example, and stops at the limit; a buffer
    // filled to the limit holds more than the cap and ends the loop.
    room = static_cast<std::size_t>(std::min<std::uint64_t>(limit, room * 2));
  }
  too_big = total > cap;
  return buf;
}

// Closes the descriptor on every way out of a reader, so the many early returns need no cleanup of
// their own.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The text is made in the language of this moment and stored in the error, so a later language
// switch does not change it.
AppError larger_than(const fs::path& p, std::uint64_t cap) {
  return AppError::io(IoKind::InvalidData,
                      fmt::format(fmt::runtime(lang_text("{} ist größer als {} und wird nicht gelesen.",
                                                         "{} is larger than {} and is not read.")),
                                  display(p), size_limit_text(cap)));
}

AppError not_regular(const fs::path& p) {
  return AppError::io(IoKind::InvalidData,
                      fmt::format(fmt::runtime(lang_text("{} ist keine normale Datei (Pipe, Gerät oder Ordner) und wird nicht gelesen.",
                                                         "{} is not a regular file (pipe, device or folder) and is not read.")),
                                  display(p)));
}

}  // namespace

namespace {
// Puts seconds and nanoseconds into one number: 3 s and 5 ns become 3000000005. Both file_stamp
// and FolderStamps::of use it, so their stamps can be compared.
FileStamp stamp_of(const struct stat& st) {
  const auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return FileStamp{ns(st.st_mtim), ns(st.st_ctim), static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::uint64_t>(st.st_ino)};
}
}  // namespace

// Follows links, so a link gives the stamp of its target. A missing file and a failed query both
// give nullopt.
std::optional<FileStamp> file_stamp(const fs::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return stamp_of(st);
}

// Holds the folder open so that each later query starts there instead of walking the whole path
// again. O_PATH is enough for that, as the folder is not listed. If it cannot be opened, `of` uses
// full paths instead.
FolderStamps::FolderStamps(fs::path folder)
    : folder_(std::move(folder)), fd_(::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

FolderStamps::~FolderStamps() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<FileStamp> FolderStamps::of(const std::string& name) const {
  if (fd_ < 0) return file_stamp(folder_ / name);
  struct stat st{};
  if (::fstatat(fd_, name.c_str(), &st, 0) != 0) return std::nullopt;
  return stamp_of(st);
}

namespace {
// The stamp's members as the caches write them, in FileStamp's order.
constexpr std::string_view kStampMembers[] = {"mtime_ns", "ctime_ns", "size", "inode"};
}  // namespace

// Size and inode are written as signed numbers. set_file_stamp_member casts them back, so even a
// value beyond the signed range, which is stored as negative, returns unchanged.
void write_file_stamp(const FileStamp& stamp, nlohmann::ordered_json& object) {
  const std::int64_t values[] = {stamp.mtime_ns, stamp.ctime_ns, static_cast<std::int64_t>(stamp.size),
                                 static_cast<std::int64_t>(stamp.inode)};
  for (int k = 0; k < 4; ++k) object[std::string(kStampMembers[k])] = values[k];
}

// A stamp is taken whole or not at all: one member missing or not an integer gives nullopt, so a
// half-filled stamp is not compared with a real one. Further members of the object are ignored.
std::optional<FileStamp> read_file_stamp(const nlohmann::ordered_json& object) {
  if (!object.is_object()) return std::nullopt;
  FileStamp stamp;
  for (int k = 0; k < 4; ++k) {
    auto it = object.find(kStampMembers[k]);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    set_file_stamp_member(stamp, k, it->get<std::int64_t>());
  }
  return stamp;
}

// Gives the position that set_file_stamp_member expects: "ctime_ns" gives 1, an unknown key gives
// -1, which that function ignores.
int file_stamp_member(std::string_view key) {
  for (int k = 0; k < 4; ++k)
    if (key == kStampMembers[k]) return k;
  return -1;
}

void set_file_stamp_member(FileStamp& stamp, int member, std::int64_t value) {
  switch (member) {
    case 0: stamp.mtime_ns = value; break;
    case 1: stamp.ctime_ns = value; break;
    case 2: stamp.size = static_cast<std::uint64_t>(value); break;
    case 3: stamp.inode = static_cast<std::uint64_t>(value); break;
    default: break;
  }
}

static Result<std::string> read_file_capped_unnamed(const fs::path& path, std::uint64_t cap, struct stat* status = nullptr) {
  // O_NONBLOCK matters for a pipe: opening one for reading without a writer would otherwise wait
  // forever, before the type check below could refuse it.
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (f.fd < 0) return errno_error(errno);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return errno_error(errno);
  // This status is taken before the bytes are read. If the file changes during the read, its later
  // status differs from this one, so an entry kept with it is not used again.
  if (status) *status = st;
  if (!S_ISREG(st.st_mode)) {
    return Unexpected(not_regular(path));
  }
  if (static_cast<std::uint64_t>(st.st_size) > cap) return Unexpected(larger_than(path, cap));
  bool too_big = false;
  auto bytes = read_up_to(f.fd, static_cast<std::uint64_t>(st.st_size), cap, too_big);
  if (!bytes) return bytes;
  // The first check trusts the size reported at opening; this one catches a file that grew past
  // the cap while it was read.
  if (too_big) return Unexpected(larger_than(path, cap));
  return bytes;
}

static Result<std::string> read_file_head_unnamed(const fs::path& path, std::uint64_t max_bytes, bool follow_links) {
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW))};
  if (f.fd < 0) return errno_error(errno);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return errno_error(errno);
  if (!S_ISREG(st.st_mode)) {
    return Unexpected(not_regular(path));
  }
  // Needed before the subtraction below, where 0 - 1 would wrap to the largest number and read the
  // whole file.
  if (max_bytes == 0) return std::string();
  bool too_big = false;
  // read_up_to fetches up to one byte more than its cap, so a head of 16 bytes is asked for with
  // 15. `too_big` then merely says that the head is full, which is no error here.
  auto bytes = read_up_to(f.fd, static_cast<std::uint64_t>(st.st_size), max_bytes - 1, too_big);
  return bytes;
}

Result<std::string> read_text_file(const fs::path& path) { return read_text_file_capped(path, kTextFileCap); }

static Result<std::string> read_text_file_capped_unnamed(const fs::path& path, std::uint64_t cap) {
  auto bytes = read_file_capped(path, cap);
  if (!bytes) return bytes;
  if (!is_valid_utf8(*bytes)) return Unexpected(AppError::io(IoKind::InvalidData, "stream did not contain valid UTF-8"));
  return bytes;
}

namespace {

// Both digits of every byte value, so that each byte is one two-byte copy.
constexpr std::array<char, 512> kHexPairs = [] {
  // Byte 0x2f is 47, so its digits '2' and 'f' stand at positions 94 and 95. The table is computed
  // while compiling.
  constexpr char kDigits[] = "0123456789abcdef";
  std::array<char, 512> t{};
  for (std::size_t b = 0; b < 256; ++b) {
    t[2 * b] = kDigits[b >> 4];
    t[2 * b + 1] = kDigits[b & 15];
  }
  return t;
}();

#if defined(__x86_64__)
// Thirty-two bytes at a time: each nibble looked up in a table of the sixteen digits, high and
// low interleaved within each half, the halves put back in order. Leaves the rest to the caller.
__attribute__((target("avx2"))) void write_hex_avx2(const char*& src, std::size_t& left, char*& dst) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  // The byte shuffle looks up within each 128-bit half separately, so the sixteen digits stand in
  // the table twice.
  const __m256i digits = _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f',
                                          '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f');
  for (; left >= 32; left -= 32, src += 32, dst += 64) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    // There is no shift for single bytes. The 16-bit shift pulls bits of the neighbouring byte
    // into the upper nibble, and the mask clears them.
    const __m256i high = _mm256_shuffle_epi8(digits, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
    const __m256i low = _mm256_shuffle_epi8(digits, _mm256_and_si256(v, nibble));
    const __m256i first = _mm256_unpacklo_epi8(high, low);  // bytes 0-7 and 16-23
    const __m256i second = _mm256_unpackhi_epi8(high, low);  // bytes 8-15 and 24-31
    // 0x20 joins the lower halves of both registers, the digits of bytes 0 to 15; 0x31 below joins
    // the upper halves, those of bytes 16 to 31. Without this step the middle two groups of eight
    // bytes would change places.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), _mm256_permute2x128_si256(first, second, 0x31));
  }
}
#endif

#if defined(__SSE2__)
// The thirty-two digits of sixteen bytes: split into nibbles, high before low, each mapped to
// its digit.
struct HexBlock {
  __m128i first, second;
};
inline HexBlock hex_block(const char* src) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i zero = _mm_set1_epi8('0');
  // The gap between the character after '9' and 'a', which is 39. Nibble 11 becomes 11 + 48 + 39 =
  // 98, the letter b; nibble 9 gets no such addition and becomes 57, the character 9.
  const __m128i past_nine = _mm_set1_epi8('a' - '0' - 10);
  const auto digits = [&](__m128i n) {
    return _mm_add_epi8(_mm_add_epi8(n, zero), _mm_and_si128(_mm_cmpgt_epi8(n, nine), past_nine));
  };
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
  const __m128i low = _mm_and_si128(v, nibble);
  return {digits(_mm_unpacklo_epi8(high, low)), digits(_mm_unpackhi_epi8(high, low))};
}
#endif

// The digits of `left` bytes at `dst`, two per byte.
void write_hex(const char* src, std::size_t left, char* dst) {
#if defined(__x86_64__)
  // Each stage takes what it can and leaves the rest to the next. With AVX2, 70 bytes go as two
  // blocks of 32, then none of 16, then six single bytes through the table. The test must stand
  // before the call, because a processor without these instructions cannot run that function.
  if (left >= 32 && use_avx2()) write_hex_avx2(src, left, dst);
#endif
#if defined(__SSE2__)
  // Every file an apply touches is held as hex several times over: sixteen bytes at a time.
  for (; left >= 16; left -= 16, src += 16, dst += 32) {
    const HexBlock block = hex_block(src);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), block.first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), block.second);
  }
#endif
  for (; left > 0; --left, ++src, dst += 2) std::memcpy(dst, &kHexPairs[2 * static_cast<unsigned char>(*src)], 2);
}

}  // namespace

// Compares without building the hex string, so checking a large file needs no extra memory. Only
// lower-case digits match, as to_hex writes them. The length test comes first and keeps the loops
// below inside `hex`.
bool is_hex_of(std::string_view bytes, std::string_view hex) {
  if (hex.size() != 2 * bytes.size()) return false;
  const char* src = bytes.data();
  const char* digits = hex.data();
  std::size_t left = bytes.size();
#if defined(__SSE2__)
  // The digits made sixteen bytes at a time in registers and compared there; a difference is
  // rare, so it is looked for once at the end.
  __m128i differ = _mm_setzero_si128();
  for (; left >= 16; left -= 16, src += 16, digits += 32) {
    const HexBlock block = hex_block(src);
    differ = _mm_or_si128(differ, _mm_xor_si128(block.first, _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits))));
    differ = _mm_or_si128(differ,
                          _mm_xor_si128(block.second, _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + 16))));
  }
  // `differ` gathers every bit that was unequal in any block. The mask is 0xffff when all sixteen
  // of its bytes are still zero; less than that means a difference somewhere.
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) != 0xffff) return false;
#endif
  for (; left > 0; --left, ++src, digits += 2)
    if (std::memcmp(digits, &kHexPairs[2 * static_cast<unsigned char>(*src)], 2) != 0) return false;
  return true;
}

std::string to_hex(std::string_view bytes) {
  std::string out;
  // Not filled first: the digits are written over every byte.
  out.resize_and_overwrite(bytes.size() * 2, [&](char* dst, std::size_t) {
    write_hex(bytes.data(), bytes.size(), dst);
    return bytes.size() * 2;
  });
  return out;
}

// The OpenSSL context lives in the object's own storage rather than on the heap. The assertion
// stops the build if a library's context would not fit there or would need stricter alignment.
Sha256::Sha256() {
  static_assert(sizeof(SHA256_CTX) <= sizeof(state_) && alignof(SHA256_CTX) <= alignof(std::uint64_t));
  SHA256_Init(reinterpret_cast<SHA256_CTX*>(state_.data()));
}

void Sha256::update(std::string_view bytes) {
  SHA256_Update(reinterpret_cast<SHA256_CTX*>(state_.data()), bytes.data(), bytes.size());
}

// Finishing uses up the context, so this is the last call on an object; another digest needs a new
// Sha256.
std::string Sha256::hex_digest() {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256_Final(digest, reinterpret_cast<SHA256_CTX*>(state_.data()));
  return to_hex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string sha256_hex(std::string_view bytes) {
  // The result is dereferenced without a test, so the calculation handed over must always return a
  // digest and never nullopt.
  return *WorkMemo::remembered(WorkMemo::Work::sha256_hex, 0, bytes, [&]() -> std::optional<std::string> {
    Sha256 hasher;
    hasher.update(bytes);
    return hasher.hex_digest();
  });
}

// Compares with the effective user, whose rights apply to file access. The caller passes a status
// it already has, so the check concerns the very file that was examined and the path serves only
// the message.
Result<void> ensure_owned_by_current_user(const struct stat& st, const fs::path& path) {
  if (st.st_uid == ::geteuid()) return {};
  return Unexpected(AppError::validation_failed(
      fmt::format(fmt::runtime(lang_text("eine Datei, die nicht dem aktuellen Benutzer gehört, wird nicht verwaltet: {}",
                                         "refusing to manage a file not owned by the current user: {}")),
                  display(path))));
}

namespace {

AppError refuse(std::string_view german, std::string_view english, const fs::path& path) {
  return AppError::validation_failed(fmt::format(fmt::runtime(lang_text(german, english)), display(path)));
}

// The extended attributes of an open file (fd >= 0) or of the entry itself at `path`: only an
// SELinux label is taken over.
Result<void> refuse_extended_attributes(int fd, const fs::path& path) {
  const auto list = [&](char* into, std::size_t size) {
    return fd >= 0 ? ::flistxattr(fd, into, size) : ::llistxattr(path.c_str(), into, size);
  };
  // This first buffer usually does. On ERANGE the size is asked for and the list fetched again;
  // the extra byte keeps the buffer from being empty if the attributes have disappeared meanwhile.
  std::vector<char> names(4096);
  ssize_t len = list(names.data(), names.size());
  if (len < 0 && errno == ERANGE) {
    const ssize_t need = list(nullptr, 0);
    if (need < 0) return errno_error(errno);
    names.resize(static_cast<std::size_t>(need) + 1);
    len = list(names.data(), names.size());
  }
  if (len < 0) return errno_error(errno);
  // The list is a row of names, each ending in a zero byte. "security.selinux" has 16 characters,
  // so the next name starts 17 further on. An empty list passes, and the first name other than
  // that one refuses the file.
  for (std::size_t k = 0; k < static_cast<std::size_t>(len);) {
    const std::string_view name(names.data() + k);
    if (name != "security.selinux") {
      return Unexpected(refuse("eine Datei mit ACLs oder erweiterten Attributen wird nicht verwaltet: {}",
                               "refusing to manage a file with ACLs or extended attributes: {}", path));
    }
    k += name.size() + 1;
  }
  return {};
}

AppError too_large_to_manage(const fs::path& path) {
  return AppError::validation_failed(fmt::format(
      fmt::runtime(lang_text("eine Datei größer als {} MiB wird nicht verwaltet: {}",
                             "refusing to manage a file larger than {} MiB: {}")),
      mib(kManagedFileCap), display(path)));
}

// A regular file's bytes and status, once they passed every check of a capture but the owner's.
Result<std::string> read_regular_checked(const fs::path& path, struct stat& st) {
  // O_NOFOLLOW makes the open fail if a link has taken the file's place since the caller's lstat.
  // The checks that follow use the descriptor, so they speak of the file whose bytes are read. The
  // owner is left to the caller, which gets the status for it.
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
  if (f.fd < 0) return errno_error(errno);
  if (::fstat(f.fd, &st) != 0) return errno_error(errno);
  if (!S_ISREG(st.st_mode)) {
    return Unexpected(refuse("keine normale Datei, wird nicht gelesen: {}", "refusing to read non-regular file: {}", path));
  }
  if (auto ok = refuse_extended_attributes(f.fd, path); !ok) return Unexpected(ok.error());
  if (static_cast<std::uint64_t>(st.st_size) > kManagedFileCap) return Unexpected(too_large_to_manage(path));
  bool too_big = false;
  auto content = read_up_to(f.fd, static_cast<std::uint64_t>(st.st_size), kManagedFileCap, too_big);
  if (!content) return Unexpected(content.error());
  if (too_big) return Unexpected(too_large_to_manage(path));
  return content;
}

// The state a capture records of what a path holds: the hash and hex of its bytes.
SavedFileState state_of(const PathContent& content) {
  // A missing path has no bytes, so it must return before they are dereferenced. For a link, the
  // bytes are the text of its target, not the content of the file it points to.
  switch (content.kind) {
    case PathContent::Kind::missing: return SavedMissing{};
    case PathContent::Kind::symlink: return SavedSymlink{sha256_hex(*content.bytes), to_hex(*content.bytes)};
    case PathContent::Kind::regular: break;
  }
  return SavedRegular{sha256_hex(*content.bytes), content.mode, to_hex(*content.bytes)};
}

}  // namespace

// Every check of a capture, in this order: the entry's kind, for a link its owner, for a regular
// file (opened without following a link) its kind again, its extended attributes, its size, then
// its owner. `status`: the status the checks passed on. `entry`: the entry's status as a query
// just made found it (its errno when it failed), so that the path is not looked up twice in a row.
static Result<PathContent> read_path_content_unnamed(const fs::path& path, struct stat* status = nullptr,
                                                     const std::pair<const struct stat*, int>* entry = nullptr) {
  struct stat st {};
  const int err = entry != nullptr ? entry->second : ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
  if (entry != nullptr && err == 0) st = *entry->first;
  if (err != 0) {
    // A path that does not exist is a valid thing to capture, so it gives an empty content instead
    // of an error. Other failures, such as a folder that may not be searched, stay errors.
    if (err == ENOENT) return PathContent{};
    return errno_error(err);
  }
  if (S_ISLNK(st.st_mode)) {
    if (auto owned = ensure_owned_by_current_user(st, path); !owned) return Unexpected(owned.error());
    // readlink neither ends the text nor says that it was cut, so only a result shorter than the
    // buffer is known to be whole. A target of 12 characters gets 13 bytes and returns 12. Some
    // file systems report size 0 for links; 256 bytes are tried then, and doubled when full.
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    while (true) {
      const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
      if (n < 0) return errno_error(errno);
      if (static_cast<std::size_t>(n) < target.size()) {
        target.resize(static_cast<std::size_t>(n));
        break;
      }
      target.resize(target.size() * 2);
    }
    if (status) *status = st;
    return PathContent{PathContent::Kind::symlink, 0, std::make_shared<const std::string>(std::move(target))};
  }
  if (S_ISREG(st.st_mode)) {
    // The status of the opened file, not that of the earlier lstat. Owner, mode and bytes thus
    // come from one file even if the path was exchanged in between.
    struct stat checked {};
    auto content = read_regular_checked(path, checked);
    if (!content) return Unexpected(content.error());
    if (auto owned = ensure_owned_by_current_user(checked, path); !owned) return Unexpected(owned.error());
    if (status) *status = checked;
    return PathContent{PathContent::Kind::regular, static_cast<std::uint32_t>(checked.st_mode & 07777),
                       std::make_shared<const std::string>(std::move(*content))};
  }
  return Unexpected(refuse("nicht unterstützter Dateityp für die Sicherung: {}", "unsupported file type for backup: {}", path));
}

// The checked content and the state made of it; `bytes` gets the content (a link's target).
static Result<SavedPath> read_path_state_unnamed(const fs::path& path, struct stat* status = nullptr,
                                                SharedBytes* bytes = nullptr,
                                                const std::pair<const struct stat*, int>* entry = nullptr) {
  auto content = read_path_content_unnamed(path, status, entry);
  if (!content) return Unexpected(content.error());
  // Shares the content instead of copying it, so that state_through can keep the raw bytes beside
  // their state.
  if (bytes) *bytes = content->bytes;
  return SavedPath{path, state_of(*content)};
}

bool lstat_kind(const fs::path& p, mode_t kind) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

// The name passed to `visit` points into readdir's buffer and is good during that call only;
// whoever needs it longer must copy it. The type may be DT_UNKNOWN on some file systems. False
// means that the folder could not be opened.
bool for_each_folder_entry(const fs::path& folder,
                           const std::function<void(std::string_view, unsigned char)>& visit) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") visit(name, e->d_type);
  }
  ::closedir(dir);
  return true;
}

// stat fails on a link whose target is missing, so lstat is asked as well: such a link still
// occupies the name.
bool entry_exists(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 || ::lstat(p.c_str(), &st) == 0;
}

// Size and modification time can look the same after an edit, because a program may set the time
// back. The change time cannot be set that way, so it shows such an edit; device and inode show a
// file that was replaced by another.
bool same_file_status(const struct stat& then, const struct stat& now) {
  return then.st_dev == now.st_dev && then.st_ino == now.st_ino && then.st_mode == now.st_mode &&
         then.st_uid == now.st_uid && then.st_size == now.st_size && then.st_mtim.tv_sec == now.st_mtim.tv_sec &&
         then.st_mtim.tv_nsec == now.st_mtim.tv_nsec && then.st_ctim.tv_sec == now.st_ctim.tv_sec &&
         then.st_ctim.tv_nsec == now.st_ctim.tv_nsec;
}

// The entries of one SharedReads, keyed by the path as it is spelled. Each entry has bytes, since
// they are dereferenced without a test, and held_bytes is the sum of their sizes, so entries must
// be added and removed through keep and forget.
struct SharedReads::State {
  struct Entry {
    struct stat status {};
    SharedBytes bytes;               // a regular file's content
    SharedSavedPath saved;           // its state, once read_path_state asked for it
    bool text_checked = false;       // these bytes were found to be UTF-8
  };
  std::optional<fs::path> only_below;
  Writes writes = Writes::forget;
  std::unordered_map<std::string, Entry> entries;
  std::size_t held_bytes = 0;

  // Below "/a/b" lies "/a/b/c", but neither "/a/bc" nor "/a/b" itself. The length test comes first
  // so that the character after the folder's name exists. Without a folder, every path is covered.
  bool covers(const fs::path& p) const {
    if (!only_below) return true;
    const std::string& folder = only_below->native();
    const std::string& path = p.native();
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (folder.ends_with('/') || path[folder.size()] == '/');
  }
  // The entry of `p` when `now` is the status it was read with.
  Entry* find(const fs::path& p, const struct stat& now) {
    const auto it = entries.find(p.native());
    if (it == entries.end()) return nullptr;
    // An outdated entry is not handed out but stays in the map until keep or forget removes it.
    return same_file_status(it->second.status, now) ? &it->second : nullptr;
  }
  void forget(const fs::path& p) {
    const auto it = entries.find(p.native());
    if (it == entries.end()) return;
    held_bytes -= it->second.bytes->size();
    entries.erase(it);
  }
  // Kept while the shared files stay within a few changes' worth.
  Entry* keep(const fs::path& p, const struct stat& status, SharedBytes bytes, SharedSavedPath saved) {
    constexpr std::size_t kMostHeldBytes = 64u << 20;
    // Drops the older entry first, so its size does not count against the new one and stale bytes
    // do not remain when the new ones are not kept.
    forget(p);
    // Nothing is evicted to make room. Past 64 MiB a file is simply not kept; the caller still has
    // its bytes, but gets no entry to note anything in.
    if (held_bytes + bytes->size() > kMostHeldBytes) return nullptr;
    held_bytes += bytes->size();
    Entry& e = entries[p.native()];
    e = Entry{status, std::move(bytes), std::move(saved)};
    return &e;
  }
};

namespace {
// The innermost SharedReads of this thread, and below it the state that readers use. They differ
// once sharing was ended early: the object is still installed, but its state is no longer
// consulted.
thread_local SharedReads* sharing = nullptr;
thread_local SharedReads::State* sharing_state = nullptr;

// Asks the innermost state alone. A path it does not cover is read from disk, even if an outer
// SharedReads would cover it.
SharedReads::State* shared_for(const fs::path& p) {
  return sharing_state != nullptr && sharing_state->covers(p) ? sharing_state : nullptr;
}

// After a successful write of `target` with `bytes`.
void note_write(const fs::path& target, std::string_view bytes) {
  auto* shared = shared_for(target);
  if (shared == nullptr) return;
  struct stat st {};
  // The status is queried after the write, so the next read finds it unchanged and is answered
  // without reading the disk. When that is not wanted or the query fails, the old entry has to go.
  if (shared->writes == SharedReads::Writes::keep && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    shared->keep(target, st, std::make_shared<const std::string>(bytes), nullptr);
  else
    shared->forget(target);
}
}  // namespace

// Instances nest like a stack on their thread: the new one remembers the one before it and takes
// its place until it is destroyed.
SharedReads::SharedReads(std::optional<fs::path> only_below, Writes writes)
    : state_(std::make_unique<State>()), previous_(sharing), installed_(true) {
  state_->only_below = std::move(only_below);
  state_->writes = writes;
  set_held_bytes_lookup(&shared_bytes_at);
  sharing = this;
  sharing_state = state_.get();
}

// Restores the previous instance if this one is still on top; destroyed on another thread or out
// of order, it changes nothing. A previous instance that was already ended comes back without its
// state, so its sharing does not start again.
SharedReads::~SharedReads() {
  if (!installed_ || sharing != this) return;
  sharing = previous_;
  sharing_state = previous_ && !previous_->ended_ ? previous_->state_.get() : nullptr;
}

void SharedReads::end_on_this_thread() {
  if (sharing) sharing->ended_ = true;
  sharing_state = nullptr;
}

// The public readers and writers: an Io error names the file it happened to.
Result<void> atomic_write(const fs::path& target, std::string_view bytes, std::optional<mode_t> mode) {
  auto written = in_file(atomic_write_unnamed(target, bytes, mode), target);
  // A write can fail after the rename, when the folder is flushed, so even a failed one may have
  // changed the target. The entry is therefore dropped in that case too.
  if (written) note_write(target, bytes);
  else if (auto* shared = shared_for(target)) shared->forget(target);
  return written;
}

Result<void> atomic_write_new(const fs::path& target, std::string_view bytes) {
  auto written = in_file(atomic_write_new_unnamed(target, bytes), target);
  if (written) note_write(target, bytes);
  else if (auto* shared = shared_for(target)) shared->forget(target);
  return written;
}

namespace {
// A read while `shared` shares the file: its entry's bytes while the disk shows the file
// unchanged, else the disk's, then kept. `entry` is the entry that holds them, if one does.
Result<SharedBytes> read_through(SharedReads::State& shared, const fs::path& path, std::uint64_t cap,
                                 SharedReads::State::Entry*& entry) {
  struct stat now {};
  // The size test keeps the caller's cap in force: a 5 MiB file that is already held, asked for
  // with a cap of 1 MiB, goes on to the disk read, which refuses it.
  if (::stat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode) && static_cast<std::uint64_t>(now.st_size) <= cap)
    if ((entry = shared.find(path, now)) != nullptr) return entry->bytes;
  struct stat status {};
  auto bytes = read_file_capped_unnamed(path, cap, &status);
  if (!bytes) return in_file(Result<SharedBytes>(Unexpected(std::move(bytes.error()))), path);
  auto kept = std::make_shared<const std::string>(std::move(*bytes));
  // Kept with the status of the opened file, not the one queried above, as the file may have
  // changed in between. The entry is null when there was no room for it.
  entry = shared.keep(path, status, kept, nullptr);
  return kept;
}

AppError not_utf8() { return AppError::io(IoKind::InvalidData, "stream did not contain valid UTF-8"); }
}  // namespace

// Hands out a copy the caller may change; read_file_shared gives the held bytes themselves without
// copying.
Result<std::string> read_file_capped(const fs::path& path, std::uint64_t cap) {
  auto* shared = shared_for(path);
  if (shared == nullptr) return in_file(read_file_capped_unnamed(path, cap), path);
  SharedReads::State::Entry* entry = nullptr;
  auto bytes = read_through(*shared, path, cap, entry);
  if (!bytes) return Unexpected(std::move(bytes.error()));
  return std::string(**bytes);
}

Result<SharedBytes> read_file_shared(const fs::path& path, std::uint64_t cap) {
  auto* shared = shared_for(path);
  SharedReads::State::Entry* entry = nullptr;
  if (shared != nullptr) return read_through(*shared, path, cap, entry);
  auto bytes = read_file_capped_unnamed(path, cap);
  if (!bytes) return in_file(Result<SharedBytes>(Unexpected(std::move(bytes.error()))), path);
  return std::make_shared<const std::string>(std::move(*bytes));
}

Result<SharedBytes> read_text_file_shared(const fs::path& path, std::uint64_t cap) {
  auto* shared = shared_for(path);
  if (shared == nullptr) {
    auto bytes = read_file_shared(path, cap);
    if (bytes && !is_valid_utf8(**bytes)) return in_file(Result<SharedBytes>(Unexpected(not_utf8())), path);
    return bytes;
  }
  SharedReads::State::Entry* entry = nullptr;
  auto bytes = read_through(*shared, path, cap, entry);
  if (!bytes) return bytes;
  // The check is made once on the very bytes an entry holds: they never change.
  if (entry != nullptr && entry->bytes == *bytes && entry->text_checked) return bytes;
  if (!is_valid_utf8(**bytes)) return in_file(Result<SharedBytes>(Unexpected(not_utf8())), path);
  // Marks the entry so that the next text read skips the scan. Comparing the pointers makes sure
  // that the mark belongs to the bytes just checked.
  if (entry != nullptr && entry->bytes == *bytes) entry->text_checked = true;
  return bytes;
}

// Looks for the string that the view covers, by address and length and not by content: an equal
// text stored elsewhere gives nullptr. The pointer returned keeps that string alive after its
// entry has been dropped.
SharedBytes shared_bytes_at(std::string_view view) {
  if (sharing_state == nullptr) return nullptr;
  const auto is = [&](const std::string& held) { return held.data() == view.data() && held.size() == view.size(); };
  for (const auto& [name, e] : sharing_state->entries) {
    if (is(*e.bytes)) return e.bytes;
    if (!e.saved) continue;
    // The hex of a shared state, held through the state.
    if (const auto* regular = std::get_if<SavedRegular>(&e.saved->state); regular && is(regular->content_hex))
      return SharedBytes(e.saved, &regular->content_hex);
    if (const auto* link = std::get_if<SavedSymlink>(&e.saved->state); link && is(link->target_hex))
      return SharedBytes(e.saved, &link->target_hex);
  }
  return nullptr;
}

// Goes past the shared entries, because an entry stands for a whole file and a head may be just a
// part of one.
Result<std::string> read_file_head(const fs::path& path, std::uint64_t max_bytes, bool follow_links) {
  return in_file(read_file_head_unnamed(path, max_bytes, follow_links), path);
}

Result<std::string> read_text_file_capped(const fs::path& path, std::uint64_t cap) {
  if (shared_for(path) == nullptr) return in_file(read_text_file_capped_unnamed(path, cap), path);
  auto bytes = read_text_file_shared(path, cap);
  if (!bytes) return Unexpected(std::move(bytes.error()));
  return std::string(**bytes);
}

namespace {
// The checks of a capture that bytes read before as plain bytes have not been through, on the
// status `now` shows for them.
Result<PathContent> checked_shared_bytes(const struct stat& now, const SharedBytes& bytes, const fs::path& path) {
  // No descriptor is open here, so -1 makes the check query the entry at the path itself. Both
  // callers come here only when lstat showed a regular file whose status matches the entry.
  if (auto ok = refuse_extended_attributes(-1, path); !ok) return Unexpected(ok.error());
  if (static_cast<std::uint64_t>(now.st_size) > kManagedFileCap) return Unexpected(too_large_to_manage(path));
  if (auto owned = ensure_owned_by_current_user(now, path); !owned) return Unexpected(owned.error());
  return PathContent{PathContent::Kind::regular, static_cast<std::uint32_t>(now.st_mode & 07777), bytes};
}

// read_path_content while `shared` shares the path; `now` and `looked` are the status query of
// the entry just made (its errno). The bytes of an entry unchanged on disk (after the checks of
// a capture where they were read as plain bytes), else the disk's, a file's then kept.
Result<PathContent> content_through(SharedReads::State& shared, const fs::path& path, const struct stat& now, int looked) {
  // An entry read as plain bytes carries the status of the file behind a link, while a link's
  // state carries that of the link itself. Since the two differ in file type, neither can answer
  // for the other.
  if (looked == 0 && (S_ISREG(now.st_mode) || S_ISLNK(now.st_mode)))
    if (const auto* e = shared.find(path, now)) {
      if (e->saved) {
        // A state is kept with its bytes (a link's with its target).
        if (const auto* regular = std::get_if<SavedRegular>(&e->saved->state))
          return PathContent{PathContent::Kind::regular, regular->mode, e->bytes};
        // What is left must be a link, because state_through does not keep a missing path.
        return PathContent{PathContent::Kind::symlink, 0, e->bytes};
      }
      if (S_ISREG(now.st_mode)) return in_file(checked_shared_bytes(now, e->bytes, path), path);
    }
  struct stat status {};
  const std::pair<const struct stat*, int> entry{&now, looked};
  auto content = in_file(read_path_content_unnamed(path, &status, &entry), path);
  // A link's target is not kept here: without a saved state, the lookup above would not answer
  // from it.
  if (content && content->kind == PathContent::Kind::regular) shared.keep(path, status, content->bytes, nullptr);
  return content;
}

// read_path_state while `shared` shares the path: the state an earlier read found while the
// entry is unchanged on disk, the state of bytes read before after the checks of a capture,
// else the disk's, then kept.
Result<SharedSavedPath> state_through(SharedReads::State& shared, const fs::path& path) {
  struct stat now {};
  const int looked = ::lstat(path.c_str(), &now) == 0 ? 0 : errno;
  if (looked == 0 && (S_ISREG(now.st_mode) || S_ISLNK(now.st_mode))) {
    if (auto* e = shared.find(path, now)) {
      if (e->saved) return e->saved;
      // Read before as bytes: the checks of a capture, on those bytes.
      if (S_ISREG(now.st_mode)) {
        auto content = checked_shared_bytes(now, e->bytes, path);
        if (!content) return in_file(Result<SharedSavedPath>(Unexpected(std::move(content.error()))), path);
        // The state joins the existing entry, so hash and hex are made once for these bytes and
        // later calls return at the test above.
        e->saved = std::make_shared<const SavedPath>(SavedPath{path, state_of(*content)});
        return e->saved;
      }
    }
  }
  struct stat status {};
  SharedBytes bytes;
  const std::pair<const struct stat*, int> entry{&now, looked};
  auto state = read_path_state_unnamed(path, &status, &bytes, &entry);
  if (!state) return in_file(Result<SharedSavedPath>(Unexpected(std::move(state.error()))), path);
  auto kept = std::make_shared<const SavedPath>(std::move(*state));
  // A missing path has neither bytes nor a status to compare later, so it is looked up anew each
  // time.
  if (!std::holds_alternative<SavedMissing>(kept->state)) shared.keep(path, status, std::move(bytes), kept);
  return kept;
}
}  // namespace

Result<SavedPath> read_path_state(const fs::path& path) {
  auto* shared = shared_for(path);
  if (shared == nullptr) return in_file(read_path_state_unnamed(path), path);
  auto state = state_through(*shared, path);
  if (!state) return Unexpected(std::move(state.error()));
  return **state;
}

Result<SharedSavedPath> read_path_state_shared(const fs::path& path) {
  if (auto* shared = shared_for(path)) return state_through(*shared, path);
  auto state = read_path_state_unnamed(path);
  if (!state) return in_file(Result<SharedSavedPath>(Unexpected(std::move(state.error()))), path);
  return std::make_shared<const SavedPath>(std::move(*state));
}

// While sharing, the lstat result is passed along and used twice: to test the held entry and, if
// that fails, as the first step of the disk read.
Result<PathContent> read_path_content(const fs::path& path) {
  if (auto* shared = shared_for(path)) {
    struct stat now {};
    const int looked = ::lstat(path.c_str(), &now) == 0 ? 0 : errno;
    return content_through(*shared, path, now, looked);
  }
  return in_file(read_path_content_unnamed(path), path);
}

// Gives the permission bits of a regular file and nullopt for a missing path or a link. Whatever
// read_path_state refuses is refused here too.
Result<std::optional<std::uint32_t>> read_path_mode(const fs::path& path) {
  const auto mode_of = [](const SavedPath& saved) -> std::optional<std::uint32_t> {
    if (const auto* regular = std::get_if<SavedRegular>(&saved.state)) return regular->mode;
    return std::nullopt;
  };
  struct stat now {};
  // Missing, a link, another kind of entry or a failed status query: as the state has it.
  if (::lstat(path.c_str(), &now) != 0 || !S_ISREG(now.st_mode)) {
    auto state = read_path_state(path);
    if (!state) return Unexpected(state.error());
    return mode_of(*state);
  }
  const std::pair<const struct stat*, int> entry{&now, 0};
  auto* shared = shared_for(path);
  // A regular file passes the same checks as in a capture, but its bytes are neither hashed nor
  // turned into hex, which the mode does not need.
  auto content = shared != nullptr ? content_through(*shared, path, now, 0)
                                   : in_file(read_path_content_unnamed(path, nullptr, &entry), path);
  if (!content) return Unexpected(std::move(content.error()));
  if (content->kind != PathContent::Kind::regular) return std::nullopt;
  return content->mode;
}

}  // namespace zarnwick::lib
