// zarnwick-fetch: the fetch wrapper alone, small enough to run at every terminal start.
#include <string_view>
#include <vector>

#include "adapters/fastfetch/box_wrap.hpp"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv, argv + argc);
  return zarnwick::adapters::fastfetch::run_fetch_wrapper(args);
}
