// Costs paid on every log record and every stored document: the JSON writer and parser, the
// redaction of a log message, a filtered-out log check, and one atomic write.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "lib/files.hpp"
#include "logging/logging.hpp"
#include "logging/sanitize.hpp"
#include "platform/json/json.hpp"

namespace {
namespace json = zarnwick::platform::json;

// Gives both JSON benchmarks the same input: a small header and 200 colours, "colour0" to
// "colour199". Alpha is 0.1 times the index, so it climbs to about 19.9; it only varies the
// numbers and is no real opacity.
json::Json sample_document() {
  json::Json doc = json::Json::object();
  doc["header"] = {{"schema_version", 1}, {"kind", "design"}};
  json::Json colours = json::Json::array();
  for (int k = 0; k < 200; ++k) {
    colours.push_back({{"name", "colour" + std::to_string(k)}, {"hex", "#1a2b3c"}, {"alpha", json::f32(0.1f * k)}});
  }
  doc["colours"] = colours;
  return doc;
}

void BM_WritePretty(benchmark::State& state) {
  const auto doc = sample_document();
  for (auto _ : state) benchmark::DoNotOptimize(json::write_pretty(doc));
}
BENCHMARK(BM_WritePretty);

void BM_Parse(benchmark::State& state) {
  // The text is made once before the loop, so the timing covers parsing alone.
  const std::string text = json::write_pretty(sample_document());
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
  // Rounds times text length gives the total bytes parsed, which the report turns into a rate.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse);

void BM_RedactLogMessage(benchmark::State& state) {
  ::setenv("HOME", "/home/al", 1);
  // The path lies under the HOME set just above, so the message holds a home path as well as a
  // token pair, whoever runs the benchmark.
  const std::string msg = "probe kitty --version in /home/al/.config/kitty took 12 ms (exit 0, token=abc)";
  for (auto _ : state) benchmark::DoNotOptimize(zarnwick::logging::redact_personal_data(msg));
}
BENCHMARK(BM_RedactLogMessage);

void BM_FilteredDebugRecord(benchmark::State& state) {
  ::unsetenv("SPDLOG_LEVEL");
  // Set up only after SPDLOG_LEVEL is cleared, so a level exported in the caller's shell cannot
  // carry over into this run.
  zarnwick::logging::init_logging();
  for (auto _ : state) ZW_LOG_DEBUG("zarnwick_lib::system::process", "probe {}", state.iterations());
}
BENCHMARK(BM_FilteredDebugRecord);

void BM_AtomicWrite4KiB(benchmark::State& state) {
  // The process id keeps two runs at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("zw-bench-" + std::to_string(::getpid()));
  const std::string bytes(4096, 'x');
  for (auto _ : state) {
    if (!zarnwick::lib::atomic_write(dir / "target", bytes)) state.SkipWithError("write failed");
  }
  // The timer stops when the loop ends, so this cleanup is not measured.
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AtomicWrite4KiB)->Unit(benchmark::kMicrosecond);

}  // namespace
