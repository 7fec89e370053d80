// The data URL of a stored 15 MiB image against its floor in the same run: `base64 -w0` of the
// same file (read, encode, write to /dev/null).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "images/image_file.hpp"
#include "support/temp_home.hpp"

namespace {
using namespace zarnwick;

// Each benchmark builds its own copy before its loop, so creating the file is never timed. The
// temporary home is a member and so lives as long as the paths that point into it.
struct Setup {
  Setup() {
    folder = home.data() / "zarnwick" / "wallpapers";
    std::filesystem::create_directories(folder);
    file = folder / "wallpaper-0000000000000000.png";
    // These eight signature bytes count towards the cap; the random bytes fill only the rest.
    std::string bytes(std::string("\x89PNG\r\n\x1a\n", 8));
    // The fixed seed gives both benchmarks the same bytes in every run.
    std::mt19937_64 rng(7);
    while (bytes.size() < images::kDataUrlImageCap) bytes.push_back(static_cast<char>(rng()));
    bytes.resize(images::kDataUrlImageCap);
    // The unnamed stream closes at the end of this statement, so the file is flushed before
    // anything reads it.
    std::ofstream(file, std::ios::binary) << bytes;
  }
  test::TempHome home;
  std::filesystem::path folder, file;
};

void data_url(benchmark::State& state) {
  Setup setup;
  for (auto _ : state) {
    auto url = images::read_image_data_url(setup.file.string(), setup.folder);
    // Two layers are checked: the call itself failing, and a call that succeeds without a URL.
    if (!url || !*url) state.SkipWithError("no data URL");
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(data_url)->Name("DataUrl15MiB")->Unit(benchmark::kMillisecond)->UseRealTime();

void shell_base64(benchmark::State& state) {
  Setup setup;
  const std::string cmd = "base64 -w0 '" + setup.file.string() + "' > /dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("base64 failed");
}
// The work happens in a child process, so wall time is what counts; this process's CPU time would
// miss it.
BENCHMARK(shell_base64)->Name("Base64W0Floor")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
