// Stores distinct PNG-headed images into a folder:
//   store_child FOLDER SEED FD   for ever, writing one byte to FD after the first stored file,
//                                so the parent kills it in the middle of later writes;
//   store_child once FOLDER SEED one image, then exits 0.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "images/background.hpp"

namespace {

// A 1 × 1 PNG header, then a body that differs per image.
std::string image(std::uint64_t n) {
  const std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90\x77\x53\xde", 33);
  return header + std::string(256 * 1024, static_cast<char>('a' + n % 26)) + std::to_string(n);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "once")
    return zarnwick::images::store_wallpaper_bytes(image(std::strtoull(argv[3], nullptr, 10)), argv[2]) ? 0 : 3;
  if (argc != 4) return 2;
  const std::filesystem::path folder = argv[1];
  std::uint64_t n = std::strtoull(argv[2], nullptr, 10);
  const int ready = std::atoi(argv[3]);
  for (bool first = true;; first = false, ++n) {
    if (!zarnwick::images::store_wallpaper_bytes(image(n), folder)) return 3;
    if (first) {
      if (::write(ready, "x", 1) != 1) return 4;
      ::close(ready);
    }
  }
}
