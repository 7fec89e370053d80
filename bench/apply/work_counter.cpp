/*
 * Puts functions of the same names in front of the C library's file opening and OpenSSL's SHA-256,
 * notes the calls in one shared tally and passes them on to the next definition the dynamic linker
 * finds. The tally grows only between start_counting and stop_counting; outside that window a call
 * goes straight through after a look at the flag. A mutex guards the tally because several threads
 * may open files or hash at once. Opens are noted before the real call, so failed attempts count
 * as well.
 */
#include "work_counter.hpp"

#include <dlfcn.h>
#include <fcntl.h>
// The counter defines the old entry points the program calls.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <unistd.h>

namespace zarnwick::bench {
namespace {

std::atomic<bool> counting{false};
std::mutex guard;
WorkCounts counts;
thread_local bool inside = false;  // the counter's own allocations open nothing, but stay safe

void count_open(const char* path) {
  if (!counting.load(std::memory_order_relaxed) || path == nullptr || inside) return;
  // Set before the lock is taken: the mutex is not recursive, so an open made by this thread while
  // it updates the map would otherwise wait for itself.
  inside = true;
  {
    const std::lock_guard lock(guard);
    if (std::strncmp(path, "/proc/", 6) == 0) ++counts.proc_opens;
    else ++counts.opens[path];
  }
  inside = false;
}

// A path opened relative to a folder descriptor counts as the whole path it names (a scan that
// holds /proc open still reads /proc).
void count_open_at(int dir, const char* path) {
  if (!counting.load(std::memory_order_relaxed) || path == nullptr || inside) return;
  if (dir == AT_FDCWD || path[0] == '/') return count_open(path);
  inside = true;
  char folder[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(dir);
  const ssize_t n = ::readlink(link.c_str(), folder, sizeof folder - 1);
  // readlink does not end its result with a null byte, so the length n is used. With dir open on
  // /proc, the path "12/stat" becomes "/proc/12/stat" and counts as a /proc open; an unreadable
  // link gives "?/12/stat".
  const std::string whole = (n > 0 ? std::string(folder, static_cast<std::size_t>(n)) : std::string("?")) + "/" + path;
  // Cleared before the call below, which would otherwise return without counting.
  inside = false;
  count_open(whole.c_str());
}

template <class F>
F next(const char* name) {
  // RTLD_NEXT skips the definition in this program; a plain lookup by name could find the wrapper
  // itself, which would then call itself without end. Each wrapper keeps the result in a static,
  // so the lookup is done once.
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

mode_t mode_of(int flags, va_list args) {
  // The mode argument may be read only if the caller passed one. O_TMPFILE contains the
  // O_DIRECTORY bit, so all its bits are compared; a plain O_DIRECTORY open has no mode.
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

void start_counting() {
  const std::lock_guard lock(guard);
  // Emptied before the flag goes up, so a window starts from zero.
  counts = {};
  counting = true;
}

WorkCounts stop_counting() {
  counting = false;
  const std::lock_guard lock(guard);
  return counts;
}

}  // namespace zarnwick::bench

using zarnwick::bench::count_open;
using zarnwick::bench::count_open_at;

extern "C" {

int open(const char* path, int flags, ...) {
  static const auto real = zarnwick::bench::next<int (*)(const char*, int, ...)>("open");
  va_list args;
  va_start(args, flags);
  const mode_t mode = zarnwick::bench::mode_of(flags, args);
  va_end(args);
  count_open(path);
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  static const auto real = zarnwick::bench::next<int (*)(const char*, int, ...)>("open64");
  va_list args;
  va_start(args, flags);
  const mode_t mode = zarnwick::bench::mode_of(flags, args);
  va_end(args);
  count_open(path);
  return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  static const auto real = zarnwick::bench::next<int (*)(int, const char*, int, ...)>("openat");
  va_list args;
  va_start(args, flags);
  const mode_t mode = zarnwick::bench::mode_of(flags, args);
  va_end(args);
  count_open_at(dir, path);
  return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  static const auto real = zarnwick::bench::next<int (*)(int, const char*, int, ...)>("openat64");
  va_list args;
  va_start(args, flags);
  const mode_t mode = zarnwick::bench::mode_of(flags, args);
  va_end(args);
  count_open_at(dir, path);
  return real(dir, path, flags, mode);
}

FILE* fopen(const char* path, const char* how) {
  static const auto real = zarnwick::bench::next<FILE* (*)(const char*, const char*)>("fopen");
  count_open(path);
  return real(path, how);
}

FILE* fopen64(const char* path, const char* how) {
  static const auto real = zarnwick::bench::next<FILE* (*)(const char*, const char*)>("fopen64");
  count_open(path);
  return real(path, how);
}

int SHA256_Init(SHA256_CTX* c) {
  static const auto real = zarnwick::bench::next<int (*)(SHA256_CTX*)>("SHA256_Init");
  if (zarnwick::bench::counting.load(std::memory_order_relaxed)) {
    const std::lock_guard lock(zarnwick::bench::guard);
    ++zarnwick::bench::counts.hashes;
  }
  return real(c);
}

int SHA256_Update(SHA256_CTX* c, const void* data, size_t len) {
  static const auto real = zarnwick::bench::next<int (*)(SHA256_CTX*, const void*, size_t)>("SHA256_Update");
  if (zarnwick::bench::counting.load(std::memory_order_relaxed)) {
    const std::lock_guard lock(zarnwick::bench::guard);
    zarnwick::bench::counts.hashed_bytes += len;
  }
  return real(c, data, len);
}

}  // extern "C"
