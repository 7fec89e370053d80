// Parse + print of a 100 KB configuration-like document, against toml++ parsing the same text.
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <toml++/toml.h>

#include "platform/toml/toml.hpp"

namespace {

// Tables of mixed values with comments, arrays across lines, inline tables and dotted keys.
std::string document(std::size_t size) {
  std::string out = "# generated for the benchmark\ntitle = \"bench\"\nversion = 3\n\n";
  // The size is checked only between sections, so the text ends up somewhat over the requested
  // size but is never cut in the middle of a table, and it stays valid TOML.
  for (int i = 0; out.size() < size; ++i) {
    out += fmt::format("# section {}\n[module_{}]\n", i, i);
    out += fmt::format("format = \"[ $symbol $name ]($style) \" # the look\n");
    // The unsigned product wraps and the mask keeps its low 24 bits, giving scattered but
    // repeatable colours: section 0 gets 000000, section 1 gets 3779b1.
    out += fmt::format("style = 'bg:#{:06x} fg:#eeeeee bold'\n", (i * 2654435761u) & 0xFFFFFF);
    // The fraction is i % 97 written as plain digits, so section 100 has the ratio 100.3 and a
    // min_time of 100000.
    out += fmt::format("disabled = {}\nmin_time = {}\nratio = {}.{}\n", i % 2 ? "true" : "false", i * 1000, i, i % 97);
    // Two symbols are raw UTF-8 bytes, while the third keeps its backslash escape in the text for
    // the parser to decode.
    out += "symbols = { linux = \"\xEE\x9C\x92\", mac = \"\xEE\x9C\x91\", windows = \"\\u2318\" }\n";
    out += fmt::format("detect.files = [\n  \"Cargo.toml\", # rust\n  \"go.mod\",\n  'package.json',\n]\n");
    out += fmt::format("detect.extensions = [\"rs\", \"go\", \"ts\", {}]\n", i);
    out += "when = 1979-05-27T07:32:00Z\n";
    out += "notes = \"\"\"\nline one\nline \\\"two\\\"\n\"\"\"\n\n";
    // Sections 0, 10, 20 and so on are followed by one more palette entry. It comes after the
    // module's last key, because keys below this header belong to the palette.
    if (i % 10 == 0) out += fmt::format("[[palette]]\nname = \"p{}\"\ncolors = [0x1e1e2e, 0xcdd6f4, 0o755, 0b1010]\n\n", i);
  }
  return out;
}

const std::string& text() {
  // Built on the first call and shared by all benchmarks here. Each one calls text() before its
  // loop, so generating the document is not timed.
  static const std::string t = document(100 * 1024);
  return t;
}

void BM_ZarnwickParsePrint(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    auto doc = zarnwick::platform::toml::Document::parse(t);
    if (!doc) state.SkipWithError(doc.error().text().c_str());
    std::string printed = doc->print();
    benchmark::DoNotOptimize(printed.data());
  }
  // Counts input bytes only, although the measured time also covers printing.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_ZarnwickParsePrint)->Unit(benchmark::kMicrosecond);

// One value replaced in the same document: the splice and the check of the new text.
void BM_ZarnwickSetOneKey(benchmark::State& state) {
  // Parsed once outside the loop, so every edit lands on the document the previous one left
  // behind.
  auto doc = zarnwick::platform::toml::Document::parse(text());
  int i = 0;
  for (auto _ : state) {
    // The counter makes each value differ from the one it replaces: min_time of module_7 goes from
    // 7000 to 1, then 2, and the length of the replaced text changes as digits are added.
    auto r = doc->set_integer({"module_7"}, "min_time", ++i);
    if (!r) state.SkipWithError(r.error().text().c_str());
  }
}
BENCHMARK(BM_ZarnwickSetOneKey)->Unit(benchmark::kMicrosecond);

// Parses without printing, so it does less per iteration than BM_ZarnwickParsePrint on the same
// bytes.
void BM_TomlplusplusParse(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    auto table = toml::parse(t);
    benchmark::DoNotOptimize(table);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_TomlplusplusParse)->Unit(benchmark::kMicrosecond);

}  // namespace
