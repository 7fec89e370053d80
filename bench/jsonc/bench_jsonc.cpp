// Parse + print of a 100 KB fastfetch-style configuration through the JSONC tree, against
// nlohmann reading the same text with comments ignored.
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "platform/jsonc/jsonc.hpp"

namespace {

namespace jsonc = zarnwick::platform::jsonc;

const std::string& sample() {
  // Built on the first call and kept for the whole process, so the benchmarks all read one
  // identical text and none times its making.
  static const std::string text = [] {
    std::string t =
        "// fastfetch configuration\n{\n    \"$schema\": \"https://github.com/fastfetch-cli/fastfetch/raw/dev/doc/"
        "json_schema.json\",\n    /* the logo */\n    \"logo\": { \"source\": \"arch\", \"padding\": { \"top\": 1 } },\n"
        "    \"modules\": [\n";
    // The size is checked before an entry is added, so the text passes 100 KiB by less than one
    // entry, plus the closing lines.
    for (int i = 0; t.size() < 100 * 1024; ++i) {
      t += fmt::format(
          "        // entry {}\n        {{\n            \"type\": \"custom\", // generated\n"
          "            \"key\": \"\\u2502 Key {}\",\n            \"format\": \"{{#38;5;{}}}── Title {} ──\",\n"
          "            \"percent\": {{ \"type\": 6, \"green\": 30.5, \"yellow\": 70 }},\n"
          "            \"temp\": true, \"folders\": null\n        }},\n",
          i, i, i % 256, i);
    }
    // Every entry ends in a comma, so this last plain string closes the list without a trailing
    // one.
    t += "        \"break\"\n    ]\n}\n";
    return t;
  }();
  return text;
}

void BM_JsoncParsePrint(benchmark::State& state) {
  const std::string& text = sample();
  for (auto _ : state) {
    auto doc = jsonc::parse(text);
    std::string out = doc->print();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsoncParsePrint);

// Parses to a value without printing, which makes it the closer match for the nlohmann runs below.
void BM_JsoncPlainValue(benchmark::State& state) {
  const std::string& text = sample();
  for (auto _ : state) {
    auto v = jsonc::parse_value(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsoncPlainValue);

template <class J>
void BM_NlohmannIgnoreComments(benchmark::State& state) {
  const std::string& text = sample();
  for (auto _ : state) {
    // No callback, no exceptions (bad input would give a discarded value), and comments skipped,
    // which this text needs.
    J v = J::parse(text, nullptr, false, true);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// The ordered type keeps keys as written, while the plain one sorts them, so both ways of storing
// objects are measured.
BENCHMARK(BM_NlohmannIgnoreComments<nlohmann::ordered_json>);
BENCHMARK(BM_NlohmannIgnoreComments<nlohmann::json>);

}  // namespace
