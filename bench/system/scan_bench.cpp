// Cost of the system snapshot on this machine: a full scan (every version probe and the
// fc-list queries), a call served from the cache, and a full scan whose program versions are
// kept from an earlier one against its floor, the two fc-list queries it runs, done bare.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/median.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"
#include "system/scan.hpp"

extern char** environ;

namespace {
using namespace zarnwick::system;
using Clock = std::chrono::steady_clock;

void BM_ScanSystemCold(benchmark::State& state) {
  for (auto _ : state) {
    testing::reset_scan_cache();
    benchmark::DoNotOptimize(scan_system());
  }
}
BENCHMARK(BM_ScanSystemCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScanSystemCached(benchmark::State& state) {
  testing::reset_scan_cache();
  scan_system();
  for (auto _ : state) benchmark::DoNotOptimize(scan_system());
}
BENCHMARK(BM_ScanSystemCached)->Unit(benchmark::kMicrosecond);

// One fc-list run with its output read to the end, nothing more.
bool bare_fc_list(const std::string& program, const char* pattern) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  std::string p(pattern), f("family");
  char* argv[] = {const_cast<char*>(program.c_str()), p.data(), f.data(), nullptr};
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  char buf[4096];
  while (rc == 0 && ::read(fds[0], buf, sizeof buf) > 0) {
  }
  ::close(fds[0]);
  int status = 0;
  return rc == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ScanKeptVersionsAgainstFcList(benchmark::State& state) {
  zarnwick::test::TempHome home;  // the kept versions live in its cache folder
  const auto fc_list = process::find_executable("fc-list");
  if (!fc_list) {
    state.SkipWithError("fc-list is not installed");
    return;
  }
  testing::reset_scan_cache();
  scan_system();  // probes every program once and keeps the answers
  std::vector<double> scan, sequential, side_by_side;
  for (auto _ : state) {
    testing::reset_scan_cache();
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(scan_system());
    const auto t1 = Clock::now();
    bool ok = bare_fc_list(*fc_list, ":scalable=true") && bare_fc_list(*fc_list, ":scalable=true:spacing=mono");
    const auto t2 = Clock::now();
    bool mono = false;
    std::thread other([&] { mono = bare_fc_list(*fc_list, ":scalable=true:spacing=mono"); });
    ok = bare_fc_list(*fc_list, ":scalable=true") && ok;
    other.join();
    const auto t3 = Clock::now();
    if (!ok || !mono) state.SkipWithError("fc-list failed");
    scan.push_back(std::chrono::duration<double>(t1 - t0).count());
    sequential.push_back(std::chrono::duration<double>(t2 - t1).count());
    side_by_side.push_back(std::chrono::duration<double>(t3 - t2).count());
    state.SetIterationTime(scan.back());
  }
  using zarnwick::test::median;
  state.counters["scan_ms"] = median(scan) * 1e3;
  state.counters["fc_list_two_ms"] = median(sequential) * 1e3;
  state.counters["fc_list_side_by_side_ms"] = median(side_by_side) * 1e3;
  state.counters["ratio_to_two"] = median(scan) / median(sequential);
  state.counters["ratio_to_side_by_side"] = median(scan) / median(side_by_side);
}
BENCHMARK(BM_ScanKeptVersionsAgainstFcList)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
