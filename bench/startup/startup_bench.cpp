// zarnwick's start-up against a bare WebKitGTK window, both spawned the same way in the same run
// on the display of the environment (run through measure.sh, which provides Xvfb, a throw-away
// home and the stand-in programs the start-up calls ask). zarnwick counts up to the page's
// start-up marker (start-up calls answered, next frame drawn), the bare window up to the first
// frame drawn after loading an empty page.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

// A start that has not painted by then has hung; the benchmark stops rather than waits.
constexpr long long kGiveUpNs = 60'000'000'000LL;

long long realtime_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Start {
  double load_ms = 0;   // spawn to the page's load event
  double paint_ms = 0;  // spawn to the first paint as the program defines it
};

std::optional<long long> stamp(const std::string& text, const std::string& what) {
  auto at = text.find(what + " ");
  if (at == std::string::npos) return std::nullopt;
  return std::atoll(text.c_str() + at + what.size() + 1);
}

// Spawns `program` and reads its stamps. Reads until every holder of the pipe is gone (the
// web processes inherit it), so no start overlaps the next one.
std::optional<Start> one_start(const std::string& program) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  long long started = realtime_ns();
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  while (rc == 0) {
    long long left = started + kGiveUpNs - realtime_ns();
    pollfd fd{out[0], POLLIN, 0};
    if (left <= 0 || poll(&fd, 1, static_cast<int>(left / 1000000) + 1) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  if (rc == 0) waitpid(pid, nullptr, 0);
  auto loaded = stamp(text, "LOADED");
  auto painted = stamp(text, "PAINTED");
  if (!loaded || !painted) return std::nullopt;
  return Start{static_cast<double>(*loaded - started) / 1e6, static_cast<double>(*painted - started) / 1e6};
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Every pair of the whole run, for the closing line.
std::vector<double> all_zarnwick, all_bare;

void GalleryFirstPaintAgainstBareWebView(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs a display: run bench/startup/measure.sh");
    return;
  }
  auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  std::string zarnwick = (folder / "zw_startup_probe").string();
  std::string bare = (folder / "zw_startup_bare_window").string();
  // One untimed start of each fills the file-system caches and zarnwick's first-run folders. A
  // failed start stays failed for the later repetitions instead of waiting out its time again.
  static bool warmed = false;
  static const char* failed = nullptr;
  if (!warmed && !failed) {
    if (!one_start(bare)) failed = "the bare window did not report its first paint";
    else if (!one_start(zarnwick)) failed = "zarnwick did not report its start-up marker";
    warmed = true;
  }
  if (failed) {
    state.SkipWithError(failed);
    return;
  }
  std::vector<double> z_paint, z_load, b_paint;
  bool zarnwick_first = false;
  for (auto _ : state) {
    // Alternating order, so neither program always follows the other.
    zarnwick_first = !zarnwick_first;
    std::optional<Start> z, b;
    if (zarnwick_first) {
      z = one_start(zarnwick);
      b = one_start(bare);
    } else {
      b = one_start(bare);
      z = one_start(zarnwick);
    }
    if (!z || !b) {
      failed = !z ? "zarnwick did not report its start-up marker" : "the bare window did not report its first paint";
      state.SkipWithError(failed);
      return;
    }
    state.SetIterationTime(z->paint_ms / 1e3);
    z_paint.push_back(z->paint_ms);
    z_load.push_back(z->load_ms);
    b_paint.push_back(b->paint_ms);
  }
  all_zarnwick.insert(all_zarnwick.end(), z_paint.begin(), z_paint.end());
  all_bare.insert(all_bare.end(), b_paint.begin(), b_paint.end());
  state.counters["zarnwick_ms"] = median(z_paint);
  state.counters["zarnwick_load_ms"] = median(z_load);
  state.counters["bare_ms"] = median(b_paint);
  state.counters["ratio"] = median(z_paint) / median(b_paint);
}
BENCHMARK(GalleryFirstPaintAgainstBareWebView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!all_zarnwick.empty()) {
    double z = median(all_zarnwick), b = median(all_bare);
    std::printf("start-up over %zu pairs (medians): zarnwick to the gallery's first paint %.1f ms, bare WebKitGTK window to its first paint %.1f ms, ratio %.2f (goal: at most 1.10)\n",
                all_zarnwick.size(), z, b, z / b);
  }
  return 0;
}
