// One configuration pass over a commented config.jsonc of 12, 100 and 200 KB (logo, display,
// traffic light, a framed modules array reusing the user's entries), against the floor of
// parsing and printing the same text with the JSONC editor. The pass should stay within three
// times the floor at every size: it grows linearly with the file, as the floor does.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <string>

#include "adapters/fastfetch/generate_config.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace {

namespace ff = zarnwick::adapters::fastfetch;
namespace ds = zarnwick::design::sysinfo;
namespace jsonc = zarnwick::platform::jsonc;

// Builds a configuration of at least kib KiB. The size is checked before an entry is added, so the
// text ends slightly beyond it.
std::string make_sample(std::size_t kib) {
  std::string t =
      "// fastfetch configuration\n{\n    \"$schema\": "
      "\"https://github.com/fastfetch-cli/fastfetch/raw/dev/doc/"
      "json_schema.json\",\n    /* the logo */\n    \"logo\": { \"source\": \"arch\", \"padding\": { "
      "\"top\": 1 } },\n"
      "    \"general\": { \"thread\": true }, // faster\n"
      "    \"display\": { \"separator\": \" -> \", \"percent\": { \"type\": 9 } },\n    \"modules\": [\n";
  const char* modules[] = {"cpu", "gpu", "memory", "disk", "os", "kernel", "uptime", "shell"};
  for (int i = 0; t.size() < kib * 1024; ++i) {
    // Every third entry is a custom one and the rest take their type from the list: i = 0 is
    // custom, 1 is gpu, 2 is memory, 3 is custom, 4 is os. As 3 and 8 share no factor, all eight
    // types occur, many times over in a large file.
    if (i % 3 == 0)
      t += fmt::format(
          "        // entry {}\n        {{ \"type\": \"custom\", \"format\": \"mine {}\" }}, // own\n", i, i);
    else
      t += fmt::format(
          "        {{\n            \"type\": \"{}\", // entry {}\n            \"key\": \"Key {}\"\n        "
          "}},\n",
          modules[i % 8], i, i);
  }
  // Every entry above ends with a comma, so this last element without one closes the array
  // properly.
  t += "        \"break\"\n    ]\n}\n";
  return t;
}

// Keeps one text per size, because the library may call a benchmark function several times while
// it settles the number of iterations. An empty string means not made yet. References into a
// std::map stay valid when other sizes are added.
const std::string& sample(std::int64_t kib) {
  static std::map<std::int64_t, std::string> texts;
  auto& text = texts[kib];
  if (text.empty()) text = make_sample(static_cast<std::size_t>(kib));
  return text;
}

// The logo and separator differ from those in the sample ("arch" and " -> "), so the first pass
// has values to replace.
ds::FetchLayout layout() {
  ds::FetchLayout l;
  for (const char* m :
       {"title", "separator", "os", "kernel", "uptime", "shell", "break", "cpu", "gpu", "memory", "disk"})
    l.items.push_back(ds::new_fetch_item(m));
  // Index 2 is "os", the third name in the list above; reordering the names moves the label to
  // another module.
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

void parse_print_floor(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto doc = jsonc::parse(text);
    std::string out = doc->print();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
void BM_ParsePrintFloor(benchmark::State& state) { parse_print_floor(state, sample(state.range(0))); }
BENCHMARK(BM_ParsePrintFloor)->Arg(12)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_ConfigPass(benchmark::State& state) {
  const std::string& text = sample(state.range(0));
  const ds::FetchLayout l = layout();
  for (auto _ : state) {
    auto out = ff::render_fetch_config_text(text, l, std::nullopt);
    if (!out) state.SkipWithError("pass failed");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConfigPass)->Arg(12)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// The file after one pass, which the next save of the same design gives back byte for byte.
const std::string& written_sample(std::int64_t kib) {
  static std::map<std::int64_t, std::string> texts;
  auto& text = texts[kib];
  // Uses the same layout as BM_ConfigPassAgain; with another one the second pass would have
  // changes to make and its comparison would fail.
  if (text.empty()) text = ff::render_fetch_config_text(sample(kib), layout(), std::nullopt).value().config_text;
  return text;
}

// A floor of its own, since the written text differs from the sample and a ratio is meaningful
// only over the same text.
void BM_ParsePrintFloorAgain(benchmark::State& state) { parse_print_floor(state, written_sample(state.range(0))); }
BENCHMARK(BM_ParsePrintFloorAgain)->Arg(12)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_ConfigPassAgain(benchmark::State& state) {
  const ds::FetchLayout l = layout();
  const std::string& text = written_sample(state.range(0));
  for (auto _ : state) {
    auto out = ff::render_fetch_config_text(text, l, std::nullopt);
    // The comparison is inside the timed loop, so its small cost is part of the result.
    if (!out || out->config_text != text) state.SkipWithError("second pass changed the file");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConfigPassAgain)->Arg(12)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
