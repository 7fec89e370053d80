// Reading 64 KiB of coloured art, against a floor measured in the same run (one pass decoding
// the same text to code points), and the lettered logo, which is drawn at every keystroke.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "foundation/ansi.hpp"
#include "lib/unicode.hpp"
#include "logo_gen/text_logo.hpp"

namespace {

namespace fd = zarnwick::foundation;

// lolcat-like art: every character in its own 256-colour run, some block characters.
std::string coloured_art(std::size_t bytes) {
  std::string out;
  std::size_t col = 0, k = 0;
  while (out.size() < bytes) {
    out += "\x1b[38;5;" + std::to_string(16 + k % 216) + "m";
    out += k % 3 == 0 ? "\u2584" : k % 3 == 1 ? "#" : " ";
    out += "\x1b[39m";
    if (++col == 60) {
      out += '\n';
      col = 0;
    }
    ++k;
  }
  out.resize(bytes);
  return out;
}

std::size_t decode_all(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (zarnwick::lib::decode_utf8_at(text, pos))
      ++n;
    else
      ++pos;
  }
  return n;
}

double seconds_per_call(auto&& f, int repeats) {
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < repeats; ++k) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

void BM_ParseAnsiRuns64KiB(benchmark::State& state) {
  const std::string art = coloured_art(64 * 1024);
  const double floor = seconds_per_call([&] { benchmark::DoNotOptimize(decode_all(art)); }, 200);
  const double parse = seconds_per_call([&] { benchmark::DoNotOptimize(fd::parse_ansi_runs(art, 65536, 65536)); }, 50);
  for (auto _ : state) benchmark::DoNotOptimize(fd::parse_ansi_runs(art, 65536, 65536));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * art.size()));
  // The goal: at most 10 times the floor.
  state.counters["times_floor"] = parse / floor;
}
BENCHMARK(BM_ParseAnsiRuns64KiB)->Unit(benchmark::kMicrosecond);

void BM_DecodeFloor64KiB(benchmark::State& state) {
  const std::string art = coloured_art(64 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(decode_all(art));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * art.size()));
}
BENCHMARK(BM_DecodeFloor64KiB)->Unit(benchmark::kMicrosecond);

void BM_RenderTwelveLetters(benchmark::State& state) {
  const auto size = state.range(0) ? zarnwick::design::logo::LogoSize::Small : zarnwick::design::logo::LogoSize::Large;
  state.SetLabel(state.range(0) ? "small" : "large");
  for (auto _ : state)
    benchmark::DoNotOptimize(
        zarnwick::logo_gen::render_text_logo("Zarnwick Box", zarnwick::design::logo::LogoStyle::Soft, size));
}
BENCHMARK(BM_RenderTwelveLetters)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
