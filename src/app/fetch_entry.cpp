// The fetch wrapper's entry until the wrapper itself is part of the program.
#include <cstdio>

#include "app/startup.hpp"

namespace zarnwick::app {

int run_fetch_wrapper(std::span<const std::string_view>) {
  std::fputs("zarnwick: the fetch wrapper is not part of this build yet\n", stderr);
  return 1;
}

}  // namespace zarnwick::app
