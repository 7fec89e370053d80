// A second program storing designs, for the crash test.
//   store_child repeat <ready-fd>   stores the design "crash" in two versions in turn until
//                                   killed; writes one byte to ready-fd after the first store
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "design/store/store.hpp"

namespace {

using namespace zarnwick;

// Large enough that a kill often lands inside a write.
design::document::DesignModel version(char which) {
  auto d = design::document::new_empty_design("crash", std::string("Version ") + which);
  d.global.palette.name = "Palette";
  d.description = std::string(300'000, which);
  return d;
}

int repeat(int ready_fd) {
  const auto a = version('a'), b = version('b');
  for (unsigned long n = 0;; ++n) {
    if (!design::store::store_design(n % 2 ? b : a)) return 2;
    if (n == 0) {
      const char c = 'r';
      if (::write(ready_fd, &c, 1) != 1) return 3;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "repeat") return repeat(std::atoi(argv[2]));
  return 64;
}
