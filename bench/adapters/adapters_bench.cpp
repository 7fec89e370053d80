// Building a registry (with and without foot's version probe), evaluating the capability
// catalogue, and inserting a hook line into a large configuration file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "adapters/managed/edits.hpp"
#include "adapters/registry/registry.hpp"

namespace {
using namespace zarnwick::adapters;

// Runs with the PATH the benchmark was started with, so the result depends on what is installed on
// the machine.
void BM_RegistryWithFootProbe(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(registry::build_adapter_registry());
}
BENCHMARK(BM_RegistryWithFootProbe)->Unit(benchmark::kMillisecond);

void BM_RegistryWithoutFoot(benchmark::State& state) {
  // The value is copied into a string because setenv may invalidate the pointer that getenv
  // returned. The copy is what PATH is set back to after the loop, for the benchmarks that run
  // later in the same process.
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent", 1);
  for (auto _ : state) benchmark::DoNotOptimize(registry::build_adapter_registry());
  ::setenv("PATH", saved.c_str(), 1);
}
BENCHMARK(BM_RegistryWithoutFoot)->Unit(benchmark::kMicrosecond);

void BM_CapabilityCatalogue(benchmark::State& state) {
  zarnwick::system::SystemInfo s;
  for (const char* id : {"kitty", "konsole", "foot"}) {
    zarnwick::system::DetectedComponent c;
    c.id = id;
    c.available = true;
    c.version = "0.37.1";
    s.terminals.push_back(c);
  }
  s.session_type = zarnwick::system::SessionType::Wayland;
  for (auto _ : state)
    benchmark::DoNotOptimize(capabilities::terminal_capabilities(s, {std::string("kitty"), std::nullopt}));
}
BENCHMARK(BM_CapabilityCatalogue)->Unit(benchmark::kMicrosecond);

void BM_HookLineIntoLargeFile(benchmark::State& state) {
  std::string text;
  // The 20000 key lines stand before the only section header and come to about 749 KB. Their
  // brackets, braces and quotes sit inside values, where they must not be taken for structure.
  for (int i = 0; i < 20000; ++i) text += "key_" + std::to_string(i) + " = \"value [x] {y}\" # comment\n";
  text += "[section]\nz = 1\n";
  for (auto _ : state) benchmark::DoNotOptimize(managed::apply_hook_line(text, "include zarnwick.conf"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HookLineIntoLargeFile)->Unit(benchmark::kMillisecond);

}  // namespace
