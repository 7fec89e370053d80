// What a whole apply costs over the durable writes it is made of. Each round stores the draft
// with a colour changed (not measured) and applies it to every installed terminal (the
// terminals, shells, fetch starter and start animation of this machine; no stand-ins on PATH,
// their start-up is not ours), and does the same durable writes bare with atomic_write; and
// one write + fsync per written target. Reported: the medians of wall and CPU time and the
// ratios apply/bare and apply/write+fsync, the CPU time the apply spends beyond its bare writes,
// and what one more apply opens and hashes (counted by work_counter, outside the program).
// It runs in a process namespace of its own: the reload it asks for reaches only the stand-ins
// it starts there (as many processes as the machine runs, one of them named "kitty").
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

#include "apply/command/apply_draft.hpp"
#include "design/presets/builtin.hpp"
#include "design/store/draft.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "platform/json/json.hpp"
#include "support/median.hpp"
#include "support/own_processes.hpp"
#include "support/temp_home.hpp"
#include "work_counter.hpp"

namespace {

using namespace zarnwick;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using test::median;

// Counted before the benchmark entered its own namespace.
std::size_t machine_processes = 0;

// The newest document in the folder. (The file clock's epoch lies in the future: a
// default-made time point is later than every file's.)
std::string newest_in(const fs::path& folder) {
  fs::path newest;
  auto when = fs::file_time_type::min();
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
  const test::StandInProcesses running(machine_processes > 2 ? machine_processes - 2 : 0, {"kitty"});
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
  // The page stores the edited draft before it asks for the apply: not part of what is measured.
  auto edit_draft = [&](std::uint8_t shade) {
    draft.global.palette.roles[design::model::PaletteRole::Background] = design::model::ColorRgb{shade, 0x20, 0x30};
    return design::store::save_draft(draft).has_value();
  };
  auto apply = [&]() -> std::optional<apply::command::ApplyDraftReply> {
    auto reply = apply::command::run_apply_draft(args);
    if (!reply) {
      state.SkipWithError(reply.error().c_str());
      return std::nullopt;
    }
    return std::move(*reply);
  };
  // The first apply captures the original state; it is not what is measured.
  if (!edit_draft(1) || !apply()) return;
  const std::size_t parked = [&] {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(home.data() / "zarnwick/drafts"))
      n += e.path().extension() == ".json";
    return n;
  }();

  // The documents an apply wrote, read back after it, and the files its transaction wrote (the
  // steps of its journal: files whose content the change leaves alone are not written).
  struct Written {
    std::string draft, snapshot, journal, record;
    std::vector<std::string> targets;
  };
  auto written_by_last_apply = [&] {
    Written w;
    w.draft = lib::read_file_capped(home.data() / "zarnwick/autosave_draft.json", 8 << 20).value_or("");
    w.snapshot = newest_in(lib::snapshots_dir().value());
    w.journal = newest_in(lib::journal_dir().value());
    w.record = lib::read_file_capped(home.data() / "zarnwick/applied-state.json", 8 << 20).value_or("");
    auto doc = platform::json::parse(w.journal);
    if (!doc || !doc->contains("steps")) state.SkipWithError("the apply left no journal");
    else
      for (const auto& step : (*doc)["steps"])
        w.targets.push_back(lib::read_file_capped(step["path"].get<std::string>(), 8 << 20).value_or(""));
    return w;
  };
  const fs::path bare_dir = home.root() / "bare";
  // The same durable writes with atomic_write alone: the stored draft and its parked copy, the
  // safety snapshot, the journal at each of its stores (prepared, applying, two per step,
  // committed), each file of a step, the applied-state record twice (its entries for the
  // targets dropped before the steps, then the new ones) and the parked drafts of apply-all.
  auto bare_writes = [&](const Written& w, std::size_t round) {
    lib::atomic_write(bare_dir / "autosave_draft.json", w.draft).value();
    lib::atomic_write(bare_dir / "kitty.json", w.draft).value();
    lib::atomic_write(bare_dir / ("snapshot" + std::to_string(round) + ".json"), w.snapshot).value();
    const std::size_t stores = 2 + 2 * w.targets.size() + 1;
    for (std::size_t s = 0; s < stores; ++s) lib::atomic_write(bare_dir / "journal.json", w.journal).value();
    for (std::size_t i = 0; i < w.targets.size(); ++i)
      lib::atomic_write(bare_dir / ("target" + std::to_string(i)), w.targets[i]).value();
    for (int k = 0; k < 2; ++k) lib::atomic_write(bare_dir / "applied-state.json", w.record).value();
    for (std::size_t i = 0; i < parked; ++i)
      lib::atomic_write(bare_dir / ("parked" + std::to_string(i) + ".json"), w.draft).value();
  };
  // Wall time and the CPU time of the whole process (its threads, user and system): the disk's
  // flushes stretch the first, hardly the second.
  auto cpu_now = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  struct Times {
    std::vector<double> wall, cpu;
  };
  auto timed = [&](Times& into, auto&& run) {
    const double c0 = cpu_now();
    const auto t0 = Clock::now();
    const bool ok = run();
    into.wall.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    into.cpu.push_back(cpu_now() - c0);
    return ok;
  };

  Times full, bare;
  std::vector<double> plain;
  Written last = written_by_last_apply();
  std::uint8_t shade = 2;
  std::size_t round = 0;
  // By turns the apply and its bare writes go first (the bare writes of the apply before),
  // so that a disk that grows slower or faster over the run weighs on both alike.
  for (auto _ : state) {
    if (!edit_draft(++shade)) return state.SkipWithError("the draft could not be stored");
    auto run_apply = [&] { return timed(full, [&] { return apply().has_value(); }); };
    auto run_bare = [&] { return timed(bare, [&] { return bare_writes(last, round), true; }); };
    if (round % 2 == 0) {
      if (!run_apply()) return;
      last = written_by_last_apply();
      run_bare();
    } else {
      run_bare();
      if (!run_apply()) return;
      last = written_by_last_apply();
    }
    ++round;

    const auto t2 = Clock::now();
    for (std::size_t i = 0; i < last.targets.size(); ++i) {
      const fs::path p = bare_dir / ("plain" + std::to_string(i));
      const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ::write(fd, last.targets[i].data(), last.targets[i].size()) != static_cast<ssize_t>(last.targets[i].size()) ||
          ::fsync(fd) != 0)
        state.SkipWithError("plain write failed");
      ::close(fd);
    }
    plain.push_back(std::chrono::duration<double>(Clock::now() - t2).count());
    state.SetIterationTime(full.wall.back());
  }
  // One more apply, counted: the opens of each file, of /proc, and the SHA-256 work.
  if (!edit_draft(++shade)) return state.SkipWithError("the draft could not be stored");
  bench::start_counting();
  const bool counted = apply().has_value();
  const bench::WorkCounts work = bench::stop_counting();
  if (!counted) return;
  last = written_by_last_apply();
  std::size_t journal_opens = 0, target_opens = 0, most_target_opens = 0;
  const std::string journals = lib::journal_dir().value().string() + "/";
  auto journal_doc = platform::json::parse(last.journal);
  for (const auto& [path, n] : work.opens)
    if (path.starts_with(journals) && path.ends_with(".json")) journal_opens += n;
  if (journal_doc)
    for (const auto& step : (*journal_doc)["steps"]) {
      const auto it = work.opens.find(step["path"].get<std::string>());
      const std::size_t n = it == work.opens.end() ? 0 : it->second;
      target_opens += n;
      most_target_opens = std::max(most_target_opens, n);
    }
  if (std::getenv("ZW_BENCH_LIST_OPENS"))
    for (const auto& [path, n] : work.opens) std::fprintf(stderr, "%4zu %s\n", n, path.c_str());
  double load[1] = {0};
  ::getloadavg(load, 1);

  state.counters["load1"] = load[0];
  state.counters["targets"] = static_cast<double>(last.targets.size());
  state.counters["apply_ms"] = median(full.wall) * 1e3;
  state.counters["bare_atomic_ms"] = median(bare.wall) * 1e3;
  state.counters["write_fsync_ms"] = median(plain) * 1e3;
  state.counters["ratio_to_bare"] = median(full.wall) / median(bare.wall);
  state.counters["ratio_to_write_fsync"] = median(full.wall) / median(plain);
  state.counters["apply_cpu_ms"] = median(full.cpu) * 1e3;
  state.counters["bare_cpu_ms"] = median(bare.cpu) * 1e3;
  state.counters["cpu_ratio"] = median(full.cpu) / median(bare.cpu);
  state.counters["cpu_beyond_bare_ms"] = (median(full.cpu) - median(bare.cpu)) * 1e3;
  state.counters["opens_target"] = static_cast<double>(target_opens);
  state.counters["opens_target_max"] = static_cast<double>(most_target_opens);
  state.counters["opens_journal"] = static_cast<double>(journal_opens);
  state.counters["opens_proc"] = static_cast<double>(work.proc_opens);
  state.counters["sha256"] = static_cast<double>(work.hashes);
  state.counters["sha256_kb"] = static_cast<double>(work.hashed_bytes) / 1024.0;
}
BENCHMARK(BM_ApplyAllAgainstBareWrites)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  machine_processes = zarnwick::test::count_processes();
  if (!zarnwick::test::enter_own_process_namespace()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
