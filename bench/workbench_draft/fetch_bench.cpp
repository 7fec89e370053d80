// One v2_save_draft_fastfetch with a 100 KB live config.jsonc against its floor in the same run:
// importing that file once and the two atomic writes of the draft's bytes (current draft and
// parked copy). The save reads and imports the live file on every call, so that is its floor.
#include <benchmark/benchmark.h>

#include <string>

#include "adapters/fastfetch/import.hpp"
#include "design/store/draft.hpp"
#include "lib/files.hpp"
#include "platform/json/json.hpp"
#include "support/temp_home.hpp"
#include "workbench/draft/fetch_args.hpp"
#include "workbench/draft/fetch_save.hpp"

namespace {
using namespace zarnwick;

// About 100 KB: commented module entries of the kinds the import takes over.
std::string live_config() {
  static const char* kinds[] = {"os", "kernel", "cpu", "memory", "disk", "uptime", "shell", "terminal"};
  std::string text = "// fastfetch configuration written by hand\n{\n  \"logo\": {\"type\": \"builtin\", \"source\": \"debian\"},\n"
                     "  \"display\": {\"separator\": \" > \"},\n  \"modules\": [\n";
  for (int i = 0; text.size() < 100 * 1024; ++i) {
    text += "    // line " + std::to_string(i) + ": shown with its own key text and colour, kept as the user wrote it\n";
    text += "    {\"type\": \"" + std::string(kinds[i % 8]) + "\", \"key\": \"Key number " + std::to_string(i) +
            "\", \"keyColor\": \"blue\"},\n";
  }
  text += "    \"break\"\n  ]\n}\n";
  return text;
}

struct Setup {
  Setup() {
    home.write(".config/fastfetch/config.jsonc", config);
    auto draft = design::document::new_empty_design("bench", "Bench");
    draft.extra["v2_target_terminal"] = "kitty";
    (void)design::store::save_draft(draft);
    (void)workbench::draft::save_draft_fastfetch(args);
    bytes = lib::read_file_capped(home.data() / "zarnwick" / "autosave_draft.json", 64 << 20).value_or("");
  }
  test::TempHome home;
  std::string config = live_config();
  workbench::draft::V2SaveFastfetchArgs args = *workbench::draft::deserialize_save_fastfetch_args(platform::json::Json{
      {"showLogo", true}, {"logoStyle", "distro"}, {"showSysinfo", true}, {"sysinfoStyle", "standard"},
      {"sysinfoColor", "#88c0d0"}, {"showSysinfoIcons", true}, {"groupBox", "rounded"}});
  std::string bytes;
};

void save_fastfetch(benchmark::State& state) {
  Setup setup;
  state.counters["config_bytes"] = static_cast<double>(setup.config.size());
  state.counters["draft_bytes"] = static_cast<double>(setup.bytes.size());
  for (auto _ : state) {
    auto reply = workbench::draft::save_draft_fastfetch(setup.args);
    if (!reply) state.SkipWithError("the save failed");
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(save_fastfetch)->Name("SaveDraftFastfetch/live100KB")->Unit(benchmark::kMillisecond);

void fetch_floor(benchmark::State& state) {
  Setup setup;
  const auto data = setup.home.data() / "zarnwick";
  for (auto _ : state) {
    benchmark::DoNotOptimize(adapters::fastfetch::import_fetch_config(setup.config));
    (void)lib::atomic_write(data / "autosave_draft.json", setup.bytes);
    (void)lib::atomic_write(data / "drafts" / "kitty.json", setup.bytes);
  }
}
BENCHMARK(fetch_floor)->Name("SaveDraftFastfetchFloor/live100KB")->Unit(benchmark::kMillisecond);

}  // namespace
