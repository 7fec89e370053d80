// One v2_save_draft_colors against its floor in the same run: a fresh adapter registry and the
// two atomic writes of the same bytes (current draft and parked copy). Measured for the
// default draft and for one with a 500-item system-information layout.
#include <benchmark/benchmark.h>

#include <string>

#include "adapters/registry/registry.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "lib/files.hpp"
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

}  // namespace
