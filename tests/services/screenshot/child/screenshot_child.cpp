// Saves the same screenshot again and again (a new second each time) into $HOME/Screenshots,
// writing one byte to FD after the first file is stored, so the parent kills it mid-write:
//   screenshot_child BASE64_FILE FD
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "services/screenshot/screenshot.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const int ready = std::atoi(argv[2]);
  for (std::time_t when = 1'800'000'000;; ++when) {
    if (!zarnwick::services::screenshot::save_screenshot_png(text.str(), "crash", when)) return 3;
    if (when == 1'800'000'000) {
      if (::write(ready, "x", 1) != 1) return 4;
      ::close(ready);
    }
  }
}
