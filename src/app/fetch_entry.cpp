// The program's fetch-wrapper entry: the same wrapper that zarnwick-fetch runs.
#include "adapters/fastfetch/box_wrap.hpp"
#include "app/startup.hpp"

namespace zarnwick::app {

int run_fetch_wrapper(std::span<const std::string_view> args) { return adapters::fastfetch::run_fetch_wrapper(args); }

}  // namespace zarnwick::app
