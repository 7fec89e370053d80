// zarnwick's own start-up, watched from outside the page: the load event of the first page,
// then the page's start-up marker (its start-up calls answered and the next frame drawn). Prints
// both as wall-clock stamps so the caller can measure from its own spawn, then exits at once.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/startup.hpp"
#include "first_paint.hpp"
#include "commands/dispatcher.hpp"

int main() {
  using namespace zarnwick;
  using bench::startup::print_stamp;
  // The steps of the window program's start, with the probe hooked in before the event loop.
  app::prepare_start();
  app::SystemWarmup warmup;
  auto created = app::create_application(false, &warmup);
  if (!created) {
    std::fprintf(stderr, "error while running Zarnwick: %s\n", created.error().c_str());
    return 1;
  }
  commands::start_command_runtime();
  auto& application = **created;
  application.on_page_loaded([&application](platform::webview::Window& window) {
    static bool seen = false;
    if (seen) return;
    seen = true;
    print_stamp("LOADED");
    application.call_page_function(window, bench::startup::kAwaitStartupMarker, [](bool ok, const std::string& result) {
      if (!ok) {
        std::fprintf(stderr, "startup probe: %s\n", result.c_str());
        std::_Exit(1);
      }
      print_stamp("PAINTED");
      std::_Exit(0);
    });
  });
  return application.run();
}
