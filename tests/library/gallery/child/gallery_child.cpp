// A second program renaming a saved design, for the crash test.
//   gallery_child rename <ready-fd>   renames the design "crash" back and forth until killed;
//                                     writes one byte to ready-fd after the first rename
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "design/store/store.hpp"
#include "library/gallery/gallery.hpp"

namespace {

using namespace zarnwick;

int rename_loop(int ready_fd) {
  for (unsigned long n = 0;; ++n) {
    if (!library::gallery::rename_my_design("crash", n % 2 ? "Version b" : "Version a")) return 2;
    if (n == 0) {
      const char c = 'r';
      if (::write(ready_fd, &c, 1) != 1) return 3;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "rename") return rename_loop(std::atoi(argv[2]));
  return 64;
}
