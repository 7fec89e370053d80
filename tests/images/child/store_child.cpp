// Stores distinct PNG-headed images into a folder for ever; writes one byte to the given
// descriptor after the first stored file, so the parent kills it in the middle of later writes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "images/background.hpp"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::filesystem::path folder = argv[1];
  std::uint64_t n = std::strtoull(argv[2], nullptr, 10);
  const int ready = std::atoi(argv[3]);
  // A 1 × 1 PNG header, then a body that differs per image.
  const std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90\x77\x53\xde", 33);
  for (bool first = true;; first = false, ++n) {
    std::string bytes = header + std::string(256 * 1024, static_cast<char>('a' + n % 26)) + std::to_string(n);
    if (!zarnwick::images::store_wallpaper_bytes(bytes, folder)) return 3;
    if (first) {
      if (::write(ready, "x", 1) != 1) return 4;
      ::close(ready);
    }
  }
}
