// The preview identity's 48 fastfetch runs on eight workers against one worker, in the same
// run: the stand-in takes 50 ms per module, so the ratio shows what the workers buy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "support/temp_home.hpp"
#include "services/identity/identity.hpp"

namespace {
using namespace zarnwick;
namespace fs = std::filesystem;

double run_ms(const std::string& fastfetch, std::size_t workers) {
  const auto start = std::chrono::steady_clock::now();
  auto outputs = services::identity::run_fetch_workers(fastfetch, workers);
  benchmark::DoNotOptimize(outputs);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void eight_against_one(benchmark::State& state) {
  test::TempHome home;
  const fs::path bin = test::install_stand_ins(home.root() / "ff-bin", {"fastfetch"});
  fs::create_directories(home.root() / "modules");
  home.set_env("FAKE_FASTFETCH_MODULES", (home.root() / "modules").string());
  home.set_env("FAKE_FASTFETCH_MODULE_DELAY", "0.05");
  const std::string fastfetch = (bin / "fastfetch").string();
  double eight = 0, one = 0;
  for (auto _ : state) {
    eight += run_ms(fastfetch, 8);
    one += run_ms(fastfetch, 1);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_8_workers"] = eight / n;
  state.counters["ms_1_worker"] = one / n;
  state.counters["ratio"] = eight / one;
}
BENCHMARK(eight_against_one)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
