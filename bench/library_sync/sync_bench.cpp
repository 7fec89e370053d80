// compute_sync_state against its floor in the same run: one plan_draft_apply of the same draft
// (the sync state plans it once and renders the prompt and system information a second time).
// The default draft for kitty, applied once, so every zone compares files with the record; in a
// process namespace of its own, so that the apply's reload reaches no program of the user.
#include <benchmark/benchmark.h>

#include "apply/command/apply_draft.hpp"
#include "apply/scope.hpp"
#include "design/store/draft.hpp"
#include "support/own_processes.hpp"
#include "support/temp_home.hpp"
#include "workbench/draft/edit.hpp"
#include "library/sync/sync.hpp"

namespace {
using namespace zarnwick;

struct Setup {
  Setup() {
    home.write(".config/kitty/kitty.conf", "font_size 11\n");
    auto loaded = workbench::draft::load_draft_or_default();
    if (!loaded) return;
    draft = *loaded;
    draft.extra["v2_target_terminal"] = "kitty";
    (void)design::store::save_draft(draft);
    apply::command::ApplyDraftArgs args;
    args.terminal_id = "kitty";
    applied = apply::command::run_apply_draft(args).has_value();
    draft.extra["v2_apply_all"] = false;
  }
  test::TempHome home;
  design::document::DesignModel draft;
  bool applied = false;
};

void sync_state(benchmark::State& state) {
  Setup setup;
  if (!setup.applied) state.SkipWithError("the apply failed");
  for (auto _ : state) {
    auto s = library::sync::compute_sync_state("kitty");
    if (!s) state.SkipWithError("the sync state failed");
    benchmark::DoNotOptimize(s);
  }
}

void one_plan(benchmark::State& state) {
  Setup setup;
  if (!setup.applied) state.SkipWithError("the apply failed");
  for (auto _ : state) {
    auto plan = apply::plan_draft_apply("kitty", setup.draft, false);
    if (!plan) state.SkipWithError("the plan failed");
    benchmark::DoNotOptimize(plan);
  }
}

}  // namespace

BENCHMARK(one_plan)->Unit(benchmark::kMillisecond);
BENCHMARK(sync_state)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (!zarnwick::test::enter_own_process_namespace()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
