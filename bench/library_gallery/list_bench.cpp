// The gallery's listing of saved designs, as the page's start asks for it: the whole command
// with its reply text as the window sends it, and its parts (the listing from the kept
// summaries, the reply's text), so a change to one shows where the time of the start went. The
// whole command runs at 10, 100, 1,000 and 3,000 designs in every round with its floor, the least
// a listing from kept summaries does (read the folder and the summaries' file, stat every
// design); while the listing is linear its ratio to the floor is the same at every size. The
// closing lines print the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "design/store/store.hpp"
#include "lib/files.hpp"
#include "library/gallery/gallery.hpp"
#include "library/gallery/summary_index.hpp"
#include "platform/json/json.hpp"
#include "platform/webview/webview.hpp"
#include "support/median.hpp"
#include "support/sample_designs.hpp"
#include "support/temp_home.hpp"

namespace {
using namespace zarnwick;
using Clock = std::chrono::steady_clock;

test::TempHome& home() {
  static test::TempHome h;
  return h;
}

// Each count has data and cache folders of its own, chosen before each benchmark runs.
bool use_designs(int count) {
  static std::map<int, bool> ready;
  const auto base = home().root() / ("designs-" + std::to_string(count));
  home().set_env("XDG_DATA_HOME", (base / "data").string());
  home().set_env("XDG_CACHE_HOME", (base / "cache").string());
  auto [at, fresh] = ready.try_emplace(count, false);
  // The first listing writes the kept summaries the later ones read.
  if (fresh) at->second = test::save_sample_designs(count) && library::gallery::list_my_designs().has_value();
  return at->second;
}

// What every listing from kept summaries does at the least.
std::size_t floor_work() {
  auto ids = design::store::list_design_files();
  auto folder = design::store::designs_dir();
  auto index = library::gallery::summary_index_file();
  if (!ids || !folder || !index) return 0;
  std::size_t seen = lib::read_text_file_capped(*index, 64ull << 20).value_or(std::string()).size();
  for (const auto& id : *ids) seen += lib::file_stamp(*folder / (id + ".json")) ? 1 : 0;
  return seen;
}

struct Figures {
  double listing_ms, floor_ms;
};
std::map<int, Figures> figures;

// What the page's call costs: the command, its reply's text as the window writes it, and
// dropping both.
std::size_t page_call() {
  auto outcome = library::gallery::v2_list_my_designs({});
  if (!outcome) return 0;
  return platform::json::write_compact(platform::webview::reply_envelope(true, std::move(*outcome))).size();
}

template <class F>
double timed_ms(F&& f) {
  const auto t0 = Clock::now();
  benchmark::DoNotOptimize(f());
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Every round lists each count once and does its floor beside it, the counts and the two in
// turns of order, so a change in the machine's load meets all of them alike; each pair is timed
// after one untimed pair of its own.
void listing_against_floor(benchmark::State& state) {
  const int counts[] = {10, 100, 1000, 3000};
  for (int count : counts)
    if (!use_designs(count)) {
      state.SkipWithError("the designs were not saved");
      return;
    }
  std::map<int, std::vector<double>> listing, floor;
  int turn = 0;
  for (auto _ : state) {
    double round_ms = 0;
    for (int step = 0; step < 4; ++step) {
      const int count = counts[(turn + step) % 4];
      (void)use_designs(count);
      // Warm, as the page's later listings are: the size before leaves the caches full of its
      // own data, which would weigh on the small listings most.
      benchmark::DoNotOptimize(page_call());
      benchmark::DoNotOptimize(floor_work());
      double l = 0, f = 0;
      if ((turn + step) % 2 == 0) {
        l = timed_ms(page_call);
        f = timed_ms(floor_work);
      } else {
        f = timed_ms(floor_work);
        l = timed_ms(page_call);
      }
      listing[count].push_back(l);
      floor[count].push_back(f);
      round_ms += l;
    }
    ++turn;
    state.SetIterationTime(round_ms / 1e3);
  }
  for (int count : counts) {
    figures[count] = Figures{test::median(listing[count]), test::median(floor[count])};
    state.counters["ratio_" + std::to_string(count)] = figures[count].listing_ms / figures[count].floor_ms;
  }
}

void listing(benchmark::State& state) {
  if (!use_designs(static_cast<int>(state.range(0)))) state.SkipWithError("the designs were not saved");
  for (auto _ : state) benchmark::DoNotOptimize(library::gallery::list_my_designs());
}

void reply_text(benchmark::State& state) {
  if (!use_designs(1000)) state.SkipWithError("the designs were not saved");
  const platform::json::Json reply = platform::webview::reply_envelope(true, *library::gallery::v2_list_my_designs({}));
  for (auto _ : state) benchmark::DoNotOptimize(platform::json::write_compact(reply));
  state.counters["bytes"] = static_cast<double>(platform::json::write_compact(reply).size());
}

void whole_command(benchmark::State& state) {
  if (!use_designs(static_cast<int>(state.range(0)))) state.SkipWithError("the designs were not saved");
  for (auto _ : state) benchmark::DoNotOptimize(page_call());
}

}  // namespace

BENCHMARK(listing_against_floor)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(listing)->Arg(10)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(reply_text)->Unit(benchmark::kMillisecond);
BENCHMARK(whole_command)->Arg(10)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (figures.empty()) return 0;
  double low = 0, high = 0;
  for (const auto& [count, f] : figures) {
    const double ratio = f.listing_ms / f.floor_ms;
    low = low == 0 ? ratio : std::min(low, ratio);
    high = std::max(high, ratio);
    std::printf("%5d designs: listing %.3f ms, floor %.3f ms, ratio %.2f\n", count, f.listing_ms, f.floor_ms, ratio);
  }
  std::printf("ratio to the floor from %.2f to %.2f: spread %.1f %% (goal at most 10 %%)\n", low, high,
              (high / low - 1) * 100);
  return 0;
}
