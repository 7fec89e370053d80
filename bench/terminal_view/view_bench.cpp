// The live/draft view of kitty against its floor in the same run: the same file reads and
// imports (terminal configuration, starship.toml, fastfetch.jsonc, shell configuration, current
// draft) and the two adapter registry builds, done directly without the projections.
#include <benchmark/benchmark.h>

#include <string>

#include "adapters/fastfetch/import.hpp"
#include "adapters/registry/registry.hpp"
#include "adapters/starship/import.hpp"
#include "design/store/draft.hpp"
#include "lib/files.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"
#include "workbench/draft/edit.hpp"
#include "terminal_view/live_draft_view.hpp"

namespace {
using namespace zarnwick;

constexpr const char* kStarship = R"(format = "$username$directory$git_branch$nodejs$character"
[directory]
style = "bold #89b4fa"
)";
// Deliberately mixed JSONC: a leading comment, modules given both as bare names and as objects,
// and a trailing comma in the list, so the import handles more than strict JSON.
constexpr const char* kFastfetch = R"(// kitty's own
{
  "logo": "debian_small",
  "display": {"separator": ": "},
  "modules": [
    {"type": "os", "key": "OS", "keyColor": "#89b4fa"},
    "kernel", "uptime", "packages", "shell", "break",
    {"type": "cpu", "outputColor": "#a6e3a1"}, "gpu", "memory", "disk",
  ],
})";

// Both benchmarks build their own Setup before their timed loop, so they read identical files and
// none of the preparation is counted. The home member is constructed before the constructor body
// runs, which is why the body can already write into it, and it lives as long as the Setup does.
struct Setup {
  Setup() {
    home.set_env("SHELL", "/bin/bash");
    home.write(".config/kitty/kitty.conf", test::read_file(test::kitty_example_conf()));
    home.write(".config/zarnwick/terminals/kitty/starship.toml", kStarship);
    home.write(".config/zarnwick/terminals/kitty/fastfetch.jsonc", kFastfetch);
    home.write(".bashrc", "alias ll='ls -l'\nfastfetch\n");
    // Starts from the loaded or default draft and changes only the target terminal, so the saved
    // draft points at the same kitty whose files were written above. The floor reads it back
    // through current_draft.
    auto draft = *workbench::draft::load_draft_or_default();
    draft.extra["v2_target_terminal"] = "kitty";
    (void)design::store::save_draft(draft);
  }
  test::TempHome home;
};

void live_draft_view(benchmark::State& state) {
  Setup setup;
  for (auto _ : state) {
    auto view = terminal_view::build_live_draft_view("kitty");
    if (!view) state.SkipWithError("the view failed");
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(live_draft_view)->Name("BuildLiveDraftView")->Unit(benchmark::kMillisecond);

// Repeats the reads and imports one by one and drops each result, so the gap to BuildLiveDraftView
// is what combining them costs. A step added to or removed from the view's reading has to be
// mirrored here, or the comparison drifts.
void floor(benchmark::State& state) {
  Setup setup;
  const auto folder = setup.home.config() / "zarnwick/terminals/kitty";
  for (auto _ : state) {
    {
      // Each registry lives in its own block, so building and destroying it both fall inside the
      // iteration, once for the terminal and once more for the shell.
      const auto registry = adapters::build_adapter_registry();
      const auto kitty = adapters::find_terminal_adapter(registry.terminals, "kitty");
      benchmark::DoNotOptimize(kitty->adapter_read_current());
    }
    auto toml = lib::read_config_text(folder / "starship.toml");
    benchmark::DoNotOptimize(adapters::starship::import_starship_toml(*toml));
    auto jsonc = lib::read_config_text(folder / "fastfetch.jsonc");
    benchmark::DoNotOptimize(adapters::fastfetch::import_fetch_config(*jsonc));
    // The scan cache is not reset between iterations, so later calls can be answered from it
    // instead of probing the system again.
    benchmark::DoNotOptimize(system::scan_system());
    {
      const auto registry = adapters::build_adapter_registry();
      // Walks the whole list but reads only bash, the shell that Setup puts in SHELL and writes a
      // .bashrc for.
      for (const auto& shell : registry.shells)
        if (shell->adapter_id() == "bash") benchmark::DoNotOptimize(shell->shell_read_current());
    }
    benchmark::DoNotOptimize(design::store::current_draft());
  }
}
BENCHMARK(floor)->Name("Floor")->Unit(benchmark::kMillisecond);

}  // namespace
