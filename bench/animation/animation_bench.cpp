// The generation part of a draft view for the largest animations (typewriter on a 100 × 60
// logo; 160 custom frames of 100 × 60) with the current files on disk, against its floor in
// the same run: reading the three files and comparing them with texts already in memory.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "animation/animation.hpp"
#include "lib/files.hpp"
#include "support/temp_home.hpp"

namespace {
using namespace zarnwick;
using design::logo::AnimationType;

// Setup and view both pass this list, so the files on disk and the state checked against them come
// from the same capabilities.
const std::vector<animation::FeatureSupport> kCaps = {
    {adapters::capabilities::Supported{}, "animation.startup", "", 0}};

design::document::DesignModel largest(bool custom) {
  auto d = design::document::new_empty_design("b", "B");
  d.global.animation.play_at_start = true;
  d.global.logo.mode = design::logo::LogoMode::Custom;
  d.global.logo.manual_align = true;
  d.global.logo.color_override = design::model::ColorRgb{200, 120, 40};
  d.global.logo.gradient_to = design::model::ColorRgb{20, 60, 220};
  std::string line;
  // The characters run from '!' to 'z' and then start again: i = 89 gives 'z', i = 90 gives '!'
  // and i = 99 gives '*'. The row has no blanks, but it does hold quotes and a backslash.
  for (int i = 0; i < 100; ++i) line += static_cast<char>('!' + i % 90);
  d.global.logo.custom_art.assign(60, line);
  if (custom) {
    d.global.animation.animation_type = AnimationType::CustomFrames;
    d.global.animation.frame_delay_ms = 50;
    for (int k = 0; k < 160; ++k) {
      std::vector<std::string> frame;
      // Each row is two colour runs of 50 characters. The frame number k and the row number j are
      // part of the first colour, so no two of the 160 × 60 = 9600 rows are equal.
      for (int j = 0; j < 60; ++j)
        frame.push_back("\x1b[38;2;" + std::to_string(k) + ";" + std::to_string(j) + ";9m" + line.substr(0, 50) +
                        "\x1b[0m\x1b[34m" + line.substr(50) + "\x1b[0m");
      d.global.animation.custom_frames.push_back(std::move(frame));
    }
  } else {
    d.global.animation.animation_type = AnimationType::Typewriter;
  }
  return d;
}

// Generates the files once and stores them in a temporary home. home is declared first, so it
// exists before the other members are built and is destroyed after them.
struct Setup {
  explicit Setup(bool custom) : design(largest(custom)) {
    auto frames = std::get<animation::AnimationFrames>(animation::generate_animation_frames(design, kCaps));
    files = *animation::build_animation_files(frames, false);
    folder = home.config() / "mirevane/animation";
    std::filesystem::create_directories(folder);
    const auto names = animation::animation_file_names(folder);
    // The names come in the order player, manifest, frames, and floor lists its texts in the same
    // order. Each temporary stream closes at the end of its statement, so the files are complete
    // before anything reads them.
    std::ofstream(names[0]) << files.player;
    std::ofstream(names[1]) << files.manifest;
    std::ofstream(names[2]) << files.frames;
  }
  test::TempHome home;
  design::document::DesignModel design;
  animation::AnimationFiles files;
  std::filesystem::path folder;
};

void view(benchmark::State& state) {
  Setup setup(state.range(0) == 1);
  for (auto _ : state) {
    auto g = animation::animation_generation_state(setup.design, setup.folder, kCaps);
    // Only the case where nothing has to be regenerated is measured; a dirty state or a notice
    // would mean that different work was timed.
    if (g.dirty || g.notice) state.SkipWithError("the files on disk should be current");
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(view)->Name("AnimationViewGeneration")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void floor(benchmark::State& state) {
  Setup setup(state.range(0) == 1);
  const auto names = animation::animation_file_names(setup.folder);
  const std::array<const std::string*, 3> texts = {&setup.files.player, &setup.files.manifest, &setup.files.frames};
  for (auto _ : state) {
    bool same = true;
    for (std::size_t i = 0; i < 3; ++i) {
      auto bytes = lib::read_file_capped(names[i], texts[i]->size() + 1);
      // The file is read before this test, so all three reads take place even after a mismatch. A
      // failed read counts as a difference and is not dereferenced.
      same = same && bytes && *bytes == *texts[i];
    }
    benchmark::DoNotOptimize(same);
  }
}
BENCHMARK(floor)->Name("Floor")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
