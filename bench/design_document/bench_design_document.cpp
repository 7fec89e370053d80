// Writing and reading a complete design, the work behind every draft save and load.
#include <string>

#include <benchmark/benchmark.h>

#include "design/document/design_fixtures.hpp"
#include "design/document/document.hpp"
#include "platform/json/json.hpp"

namespace doc = zarnwick::design::document;

// The design is built once, outside the timing. The output string is new in each round, so the
// cost of growing it is part of the result.
static void BM_WriteFullDesign(benchmark::State& state) {
  const doc::DesignModel design = zarnwick::design::fixtures::full_design();
  for (auto _ : state) {
    std::string out;
    auto ok = doc::write_design_json(design, out);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_WriteFullDesign);

// The text comes from the writer, applied to the same fixture as above, so this reads the form
// that is stored. Bytes per second refer to the length of that text.
static void BM_ReadFullDesign(benchmark::State& state) {
  std::string text;
  (void)doc::write_design_json(zarnwick::design::fixtures::full_design(), text);
  for (auto _ : state) {
    auto design = doc::parse_stored_design(text, "bench.json");
    benchmark::DoNotOptimize(design);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadFullDesign);
