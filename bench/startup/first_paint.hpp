#pragma once
// What both start-up probes share: the page-side waits they run once the page has loaded, and
// the wall-clock stamps they print, so the benchmark measures both programs the same way.
#include <time.h>

#include <cstdio>

namespace zarnwick::bench::startup {

// Resolves once the page has set its start-up marker, which it does after its start-up calls
// were answered and the next frame was drawn. A marker set before the call resolves at once.
inline constexpr const char* kAwaitStartupMarker = R"js(
const root = document.documentElement;
if (root.dataset.zwStartup !== "done") {
  await new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (root.dataset.zwStartup === "done") {
        observer.disconnect();
        resolve();
      }
    });
    observer.observe(root, { attributes: true, attributeFilter: ["data-zw-startup"] });
  });
}
return true;
)js";

// An empty page has no start-up calls: its first paint is the next frame drawn after the load
// (the task queued from the frame callback runs once that frame is drawn).
inline constexpr const char* kAwaitNextFrame = R"js(
await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
return true;
)js";

// One line "WHAT <CLOCK_REALTIME nanoseconds>" on standard output, flushed at once.
inline void print_stamp(const char* what) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::printf("%s %lld\n", what, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stdout);
}

}  // namespace zarnwick::bench::startup
