// zarnwick's start-up up to the page's first load event, then an immediate exit. Prints the
// wall-clock time of that event so the caller can measure from its own spawn.
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "app/startup.hpp"

int main() {
  using namespace zarnwick;
  app::prepare_start();
  auto created = app::create_application();
  if (!created) {
    std::fprintf(stderr, "error while running Zarnwick: %s\n", created.error().c_str());
    return 1;
  }
  (*created)->on_page_loaded([](platform::webview::Window&) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::printf("LOADED %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    std::_Exit(0);
  });
  return (*created)->run();
}
