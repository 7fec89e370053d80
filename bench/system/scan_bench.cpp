// Cost of the system snapshot on this machine: a full scan (every version probe and the
// fc-list queries) and a call served from the cache.
#include <benchmark/benchmark.h>

#include "system/scan.hpp"

namespace {
using namespace zarnwick::system;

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

}  // namespace
