#pragma once
// What an apply reads and hashes, counted from outside the program: this benchmark puts its own
// open, fopen and SHA-256 entry points in front of the C library's and OpenSSL's, and counts
// while a counting window is open.
#include <cstddef>
#include <map>
#include <string>

namespace zarnwick::bench {

struct WorkCounts {
  std::map<std::string, std::size_t> opens;  // by path, for reading or writing
  std::size_t proc_opens = 0;                // below /proc
  std::size_t hashes = 0;                    // SHA-256 computations begun
  std::size_t hashed_bytes = 0;
};

void start_counting();
WorkCounts stop_counting();

}  // namespace zarnwick::bench
