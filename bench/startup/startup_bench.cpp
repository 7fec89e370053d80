// Time from process start to the page's first load event, on the display of the environment
// (run through measure.sh, which provides Xvfb and a throw-away home).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

extern char** environ;

namespace {

long long realtime_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Spawns the probe and returns the nanoseconds from just before the spawn to its load event.
long long one_start(const std::string& probe) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  char* argv[] = {const_cast<char*>(probe.c_str()), nullptr};
  long long started = realtime_ns();
  pid_t pid = -1;
  int rc = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t n;
  while (rc == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  if (rc == 0) waitpid(pid, nullptr, 0);
  auto at = text.find("LOADED ");
  if (at == std::string::npos) return -1;
  return std::atoll(text.c_str() + at + 7) - started;
}

void StartupToFirstLoad(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs a display: run bench/startup/measure.sh");
    return;
  }
  std::string probe = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zw_startup_probe").string();
  for (auto _ : state) {
    long long ns = one_start(probe);
    if (ns < 0) {
      state.SkipWithError("the probe did not report its load event");
      return;
    }
    state.SetIterationTime(static_cast<double>(ns) / 1e9);
  }
}
BENCHMARK(StartupToFirstLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
