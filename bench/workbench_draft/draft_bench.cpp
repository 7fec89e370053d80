// One v2_save_draft_colors against its floor in the same run: a fresh adapter registry and the
// two atomic writes of the same bytes (current draft and parked copy). Measured for the
// default draft and for one with a 500-item system-information layout, apart and in
// interleaved rounds (the edit and its floor one after the other, by turns first, so that a
// disk whose flushes slow down or speed up weighs on both alike) with the median of each; there
// the floor writes the bytes the edit before it wrote, so the draft stays the edit's.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <string>
#include <vector>

#include "adapters/registry/registry.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "lib/files.hpp"
#include "support/median.hpp"
#include "support/temp_home.hpp"
#include "workbench/draft/colors.hpp"
#include "workbench/draft/edit.hpp"

namespace {
using namespace zarnwick;

// A home with a stored draft for kitty: the default draft, optionally with `fetch_items` lines.
struct Setup {
  explicit Setup(int fetch_items) {
    auto draft = *workbench::draft::load_draft_or_default();
    if (fetch_items > 0) {
      draft.global.fastfetch.layout = design::sysinfo::FetchLayout{};
      for (int i = 0; i < fetch_items; ++i) {
        auto item = design::sysinfo::new_fetch_item(i % 2 ? "cpu" : "memory");
        item.label = "Label " + std::to_string(i);
        draft.global.fastfetch.layout->items.push_back(std::move(item));
      }
    }
    draft.extra["v2_target_terminal"] = "kitty";
    (void)design::store::save_draft(draft);
    std::string text;
    (void)design::document::write_design_json(draft, text);
    bytes = text;
  }
  test::TempHome home;
  std::string bytes;
};

void save_colors(benchmark::State& state) {
  Setup setup(static_cast<int>(state.range(0)));
  const commands::Args args[] = {
      commands::Args(commands::Json{{"terminalId", "kitty"}, {"bgHex", "#2e3440"}, {"fgHex", "#d8dee9"}}),
      commands::Args(commands::Json{{"terminalId", "kitty"}, {"bgHex", "#1e1e2e"}, {"fgHex", "#cdd6f4"}}),
  };
  std::size_t n = 0;
  for (auto _ : state) {
    auto outcome = workbench::draft::v2_save_draft_colors(args[n++ % 2]);
    if (!outcome) state.SkipWithError("the command failed");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(save_colors)->Name("SaveDraftColors")->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

void floor(benchmark::State& state) {
  Setup setup(static_cast<int>(state.range(0)));
  const auto data = setup.home.data() / "zarnwick";
  for (auto _ : state) {
    benchmark::DoNotOptimize(adapters::registry::build_adapter_registry());
    (void)lib::atomic_write(data / "autosave_draft.json", setup.bytes);
    (void)lib::atomic_write(data / "drafts" / "kitty.json", setup.bytes);
  }
}
BENCHMARK(floor)->Name("Floor")->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

void save_colors_against_floor(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Setup setup(static_cast<int>(state.range(0)));
  const auto data = setup.home.data() / "zarnwick";
  const commands::Args args[] = {
      commands::Args(commands::Json{{"terminalId", "kitty"}, {"bgHex", "#2e3440"}, {"fgHex", "#d8dee9"}}),
      commands::Args(commands::Json{{"terminalId", "kitty"}, {"bgHex", "#1e1e2e"}, {"fgHex", "#cdd6f4"}}),
  };
  // Wall time, and the CPU time of this thread (user and system), which the disk's flushes do
  // not stretch.
  struct Times {
    std::vector<double> wall, cpu;
  };
  auto cpu_now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  auto timed = [&](Times& into, auto&& run) {
    const double c0 = cpu_now();
    const auto t0 = Clock::now();
    run();
    into.wall.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    into.cpu.push_back(cpu_now() - c0);
  };
  Times edits, floors;
  std::size_t n = 0;
  auto edit = [&] {
    timed(edits, [&] {
      auto outcome = workbench::draft::v2_save_draft_colors(args[n % 2]);
      if (!outcome) state.SkipWithError("the command failed");
      benchmark::DoNotOptimize(outcome);
    });
  };
  // The bytes the last edit wrote, to the same two files: the draft stays as the edit left it.
  auto floor = [&] {
    const std::string bytes = lib::read_file_capped(data / "autosave_draft.json", 64 << 20).value_or(setup.bytes);
    timed(floors, [&] {
      benchmark::DoNotOptimize(adapters::registry::build_adapter_registry());
      (void)lib::atomic_write(data / "autosave_draft.json", bytes);
      (void)lib::atomic_write(data / "drafts" / "kitty.json", bytes);
    });
  };
  for (auto _ : state) {
    if (n % 2) {
      floor();
      edit();
    } else {
      edit();
      floor();
    }
    ++n;
    state.SetIterationTime(edits.wall.back());
  }
  state.counters["edit_ms"] = test::median(edits.wall) * 1e3;
  state.counters["floor_ms"] = test::median(floors.wall) * 1e3;
  state.counters["ratio"] = test::median(edits.wall) / test::median(floors.wall);
  state.counters["edit_cpu_ms"] = test::median(edits.cpu) * 1e3;
  state.counters["floor_cpu_ms"] = test::median(floors.cpu) * 1e3;
  state.counters["cpu_ratio"] = test::median(edits.cpu) / test::median(floors.cpu);
}
BENCHMARK(save_colors_against_floor)
    ->Name("SaveDraftColorsAgainstFloor")
    ->Arg(0)
    ->Arg(500)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
