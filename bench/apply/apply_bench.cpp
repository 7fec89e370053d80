// What a whole apply costs over the durable writes it is made of. Each round applies the draft
// to every installed terminal (the terminals, shells, fetch starter and start animation of this
// machine; no stand-ins on PATH, their start-up is not ours) with a colour changed, then does
// the same durable writes bare with atomic_write: the stored draft, the safety snapshot, every
// journal version, each target, the applied-state record and the parked drafts; and one write +
// fsync per target. Reported: the medians and the ratios apply/bare and apply/write+fsync.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

#include "apply/command/apply_draft.hpp"
#include "design/presets/builtin.hpp"
#include "design/store/draft.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "support/median.hpp"
#include "support/temp_home.hpp"

namespace {

using namespace zarnwick;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using test::median;

std::string newest_in(const fs::path& folder) {
  fs::path newest;
  fs::file_time_type when{};
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == ".json" && e.last_write_time() >= when) {
      when = e.last_write_time();
      newest = e.path();
    }
  return newest.empty() ? std::string() : lib::read_file_capped(newest, 64 << 20).value_or(std::string());
}

void copy_sample(test::TempHome& home, const fs::path& relative, const fs::path& sample) {
  auto text = lib::read_file_capped(sample, 8 << 20);
  if (text) home.write(relative, *text);
}

void BM_ApplyAllAgainstBareWrites(benchmark::State& state) {
  test::TempHome home;
  // The machine's programs only.
  home.set_env("PATH", "/usr/local/bin:/usr/bin:/bin");
  home.set_env("SHELL", "/usr/bin/bash");
  copy_sample(home, ".bashrc", "/etc/skel/.bashrc");
  copy_sample(home, ".zshrc", "/etc/zsh/newuser.zshrc.recommended");
  copy_sample(home, ".config/fish/config.fish", "/etc/fish/config.fish");
  copy_sample(home, ".config/foot/foot.ini", "/etc/xdg/foot/foot.ini");
  copy_sample(home, ".config/kitty/kitty.conf", "/usr/share/doc/kitty/examples/kitty.conf");
  design::document::DesignModel draft = design::presets::builtin_presets().front().design;
  draft.name = "Bench";
  draft.extra["v2_target_terminal"] = platform::json::Json("kitty");
  draft.global.fastfetch.run_at_start = true;
  draft.global.animation.animation_type = design::logo::AnimationType::Waves;
  draft.global.animation.play_at_start = true;

  apply::command::ApplyDraftArgs args;
  args.terminal_id = "kitty";
  args.apply_all = true;
  auto apply_round = [&](std::uint8_t shade) -> std::optional<apply::command::ApplyDraftReply> {
    draft.global.palette.roles[design::model::PaletteRole::Background] = design::model::ColorRgb{shade, 0x20, 0x30};
    if (!design::store::save_draft(draft)) return std::nullopt;
    auto reply = apply::command::run_apply_draft(args);
    if (!reply) {
      state.SkipWithError(reply.error().c_str());
      return std::nullopt;
    }
    return std::move(*reply);
  };
  // The first apply captures the original state; it is not what is measured.
  auto warm = apply_round(1);
  if (!warm) return;
  std::vector<fs::path> targets;
  for (const auto& f : warm->applied_files) targets.push_back(f);
  const std::size_t parked = [&] {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(home.data() / "zarnwick/drafts"))
      n += e.path().extension() == ".json";
    return n;
  }();

  std::vector<double> full, bare, plain;
  std::uint8_t shade = 2;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto reply = apply_round(++shade);
    const double full_s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!reply) return;

    // The documents as this round wrote them, read before the clock starts.
    const std::string draft_text = lib::read_file_capped(home.data() / "zarnwick/autosave_draft.json", 8 << 20).value_or("");
    const std::string snapshot_text = newest_in(lib::snapshots_dir().value());
    const std::string journal_text = newest_in(lib::journal_dir().value());
    const std::string record_text = lib::read_file_capped(home.data() / "zarnwick/applied-state.json", 8 << 20).value_or("");
    std::vector<std::string> contents;
    for (const auto& p : targets) contents.push_back(lib::read_file_capped(p, 8 << 20).value_or(""));
    const std::size_t stores = 2 + 2 * targets.size() + 1;  // prepared, applying, two per step, committed

    const fs::path bare_dir = home.root() / "bare";
    const auto t1 = Clock::now();
    lib::atomic_write(bare_dir / "autosave_draft.json", draft_text).value();
    lib::atomic_write(bare_dir / "kitty.json", draft_text).value();
    lib::atomic_write(bare_dir / ("snapshot" + std::to_string(shade) + ".json"), snapshot_text).value();
    for (std::size_t s = 0; s < stores; ++s) lib::atomic_write(bare_dir / "journal.json", journal_text).value();
    for (std::size_t i = 0; i < targets.size(); ++i)
      lib::atomic_write(bare_dir / ("target" + std::to_string(i)), contents[i]).value();
    lib::atomic_write(bare_dir / "applied-state.json", record_text).value();
    for (std::size_t i = 0; i < parked; ++i)
      lib::atomic_write(bare_dir / ("parked" + std::to_string(i) + ".json"), draft_text).value();
    const double bare_s = std::chrono::duration<double>(Clock::now() - t1).count();

    const auto t2 = Clock::now();
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const fs::path p = bare_dir / ("plain" + std::to_string(i));
      const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ::write(fd, contents[i].data(), contents[i].size()) != static_cast<ssize_t>(contents[i].size()) ||
          ::fsync(fd) != 0)
        state.SkipWithError("plain write failed");
      ::close(fd);
    }
    const double plain_s = std::chrono::duration<double>(Clock::now() - t2).count();

    full.push_back(full_s);
    bare.push_back(bare_s);
    plain.push_back(plain_s);
    state.SetIterationTime(full_s);
  }
  state.counters["targets"] = static_cast<double>(targets.size());
  state.counters["apply_ms"] = median(full) * 1e3;
  state.counters["bare_atomic_ms"] = median(bare) * 1e3;
  state.counters["write_fsync_ms"] = median(plain) * 1e3;
  state.counters["ratio_to_bare"] = median(full) / median(bare);
  state.counters["ratio_to_write_fsync"] = median(full) / median(plain);
}
BENCHMARK(BM_ApplyAllAgainstBareWrites)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
