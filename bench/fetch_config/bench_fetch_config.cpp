// One configuration pass over a 100 KB commented config.jsonc (logo, display, traffic light,
// a framed modules array reusing the user's entries), against the floor of parsing and printing
// the same text with the JSONC editor. The pass should stay within three times the floor.
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "adapters/fastfetch/generate_config.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace {

namespace ff = zarnwick::adapters::fastfetch;
namespace ds = zarnwick::design::sysinfo;
namespace jsonc = zarnwick::platform::jsonc;

const std::string& sample() {
  static const std::string text = [] {
    std::string t =
        "// fastfetch configuration\n{\n    \"$schema\": \"https://github.com/fastfetch-cli/fastfetch/raw/dev/doc/"
        "json_schema.json\",\n    /* the logo */\n    \"logo\": { \"source\": \"arch\", \"padding\": { \"top\": 1 } },\n"
        "    \"general\": { \"thread\": true }, // faster\n"
        "    \"display\": { \"separator\": \" -> \", \"percent\": { \"type\": 9 } },\n    \"modules\": [\n";
    const char* modules[] = {"cpu", "gpu", "memory", "disk", "os", "kernel", "uptime", "shell"};
    for (int i = 0; t.size() < 100 * 1024; ++i) {
      if (i % 3 == 0)
        t += fmt::format("        // entry {}\n        {{ \"type\": \"custom\", \"format\": \"mine {}\" }}, // own\n", i, i);
      else
        t += fmt::format("        {{\n            \"type\": \"{}\", // entry {}\n            \"key\": \"Key {}\"\n        }},\n",
                         modules[i % 8], i, i);
    }
    t += "        \"break\"\n    ]\n}\n";
    return t;
  }();
  return text;
}

ds::FetchLayout layout() {
  ds::FetchLayout l;
  for (const char* m : {"title", "separator", "os", "kernel", "uptime", "shell", "break", "cpu", "gpu", "memory", "disk"})
    l.items.push_back(ds::new_fetch_item(m));
  l.items[2].label = "System";
  l.modules_policy = ds::MergePolicy::Replace;
  l.group_box = ds::GroupBoxStyle::ConnectedRounded;
  l.group_titles = {"Software", "Hardware"};
  l.logo = ds::FetchLogoBuiltin{"debian"};
  l.logo_color = zarnwick::design::model::NativeColor{"blue"};
  l.logo_position = ds::LogoSide::Left;
  l.separator = " | ";
  l.default_bar = ds::BarMode::Bar;
  l.bar_traffic_light = true;
  return l;
}

void BM_ParsePrintFloor(benchmark::State& state) {
  const std::string& text = sample();
  for (auto _ : state) {
    auto doc = jsonc::parse(text);
    std::string out = doc->print();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParsePrintFloor);

void BM_ConfigPass(benchmark::State& state) {
  const std::string& text = sample();
  const ds::FetchLayout l = layout();
  for (auto _ : state) {
    auto out = ff::render_fetch_config_text(text, l, std::nullopt);
    if (!out) state.SkipWithError("pass failed");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConfigPass);

}  // namespace
