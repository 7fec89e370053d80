// The gallery's listing of a thousand saved designs, as the page's start asks for it: the whole
// command with its reply text, and its parts (the listing from the kept summaries, the reply's
// JSON, its text), so a change to one shows where the time of the start went.
#include <benchmark/benchmark.h>

#include <string>

#include "library/gallery/gallery.hpp"
#include "platform/json/json.hpp"
#include "support/sample_designs.hpp"
#include "support/temp_home.hpp"

namespace {
using namespace zarnwick;

struct Designs {
  Designs() {
    if (!test::save_sample_designs(1000)) return;
    // The first listing writes the kept summaries the later ones read.
    ready = library::gallery::list_my_designs().has_value();
  }
  test::TempHome home;
  bool ready = false;
};

Designs& designs() {
  static Designs d;
  return d;
}

void listing(benchmark::State& state) {
  if (!designs().ready) state.SkipWithError("the designs were not saved");
  for (auto _ : state) benchmark::DoNotOptimize(library::gallery::list_my_designs());
}

void reply_json(benchmark::State& state) {
  if (!designs().ready) state.SkipWithError("the designs were not saved");
  auto list = library::gallery::list_my_designs();
  for (auto _ : state) {
    platform::json::Json out = platform::json::Json::array();
    for (const auto& s : *list) out.push_back(library::gallery::my_design_summary_to_json(s));
    benchmark::DoNotOptimize(out);
  }
}

void reply_text(benchmark::State& state) {
  if (!designs().ready) state.SkipWithError("the designs were not saved");
  auto list = library::gallery::list_my_designs();
  platform::json::Json out = platform::json::Json::array();
  for (const auto& s : *list) out.push_back(library::gallery::my_design_summary_to_json(s));
  for (auto _ : state) benchmark::DoNotOptimize(platform::json::write_compact(out));
  state.counters["bytes"] = static_cast<double>(platform::json::write_compact(out).size());
}

void whole_command(benchmark::State& state) {
  if (!designs().ready) state.SkipWithError("the designs were not saved");
  for (auto _ : state) {
    auto outcome = library::gallery::v2_list_my_designs({});
    benchmark::DoNotOptimize(outcome);
  }
}

}  // namespace

BENCHMARK(listing)->Unit(benchmark::kMillisecond);
BENCHMARK(reply_json)->Unit(benchmark::kMillisecond);
BENCHMARK(reply_text)->Unit(benchmark::kMillisecond);
BENCHMARK(whole_command)->Unit(benchmark::kMillisecond);
