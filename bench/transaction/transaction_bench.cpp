// What the transaction protocol costs over the durable writes it is made of. Each round runs,
// in the same folders and alternating, (1) write_snapshot + run_journaled_transaction over 20
// files of 1-8 KB, (2) the same durable writes done bare with atomic_write: the snapshot once,
// the journal as often as the engine stores it, each target once, and (3) one write + fsync
// per target. Reported: the medians and the ratios engine/bare and engine/plain.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

#include "backup/engine.hpp"
#include "lib/paths.hpp"
#include "persistence/journal.hpp"
#include "support/median.hpp"
#include "support/temp_home.hpp"

namespace {

using namespace zarnwick;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string content(std::size_t i, std::size_t round) {
  const std::size_t size = 1024 + (i * 2731) % 7168;
  std::string out = "# file " + std::to_string(i) + " round " + std::to_string(round) + "\n";
  while (out.size() < size) out.push_back(static_cast<char>('a' + (out.size() + round) % 26));
  return out;
}

using test::median;

void BM_TransactionAgainstBareWrites(benchmark::State& state) {
  test::TempHome home;
  constexpr std::size_t kFiles = 20;
  std::vector<fs::path> paths;
  for (std::size_t i = 0; i < kFiles; ++i) {
    paths.push_back(home.home() / (".config/tool" + std::to_string(i) + "/config"));
    lib::atomic_write(paths.back(), content(i, 0)).value();
  }
  const fs::path journal = lib::journal_dir().value();
  const fs::path snapshots = lib::snapshots_dir().value();
  const std::size_t stores = 2 + 2 * kFiles + 1;  // prepared, applying, two per step, committed
  std::vector<double> engine, bare, plain;
  std::size_t round = 0;
  for (auto _ : state) {
    ++round;
    std::vector<persistence::SavedPath> targets;
    for (std::size_t i = 0; i < kFiles; ++i) {
      const std::string c = content(i, round);
      targets.push_back({paths[i], lib::SavedRegular{lib::sha256_hex(c), 0644, lib::to_hex(c)}});
    }
    double engine_s = 0, bare_s = 0, plain_s = 0;
    auto run_engine = [&] {
      const auto t0 = Clock::now();
      auto safety = persistence::write_snapshot(paths, snapshots, "Vor dem Anwenden des Designs", std::nullopt).value();
      auto outcome = backup::run_journaled_transaction(targets, safety, journal);
      if (!outcome) state.SkipWithError(lib::describe_app_error(outcome.error()).c_str());
      engine_s = std::chrono::duration<double>(Clock::now() - t0).count();
    };
    // Documents of the sizes the engine writes, built before any clock starts.
    const auto like = persistence::build_target_snapshot(persistence::capture_path_states(paths).value(),
                                                         "Vor dem Anwenden des Designs", std::nullopt).value();
    const std::string snapshot_text = persistence::serialize_snapshot(like).value();
    std::vector<persistence::TransactionStep> steps;
    for (std::size_t i = 0; i < kFiles; ++i) {
      steps.push_back({paths[i], persistence::file_state_fingerprint(like.files[i].state).value(),
                       persistence::file_state_fingerprint(targets[i].state).value(),
                       persistence::TransactionStepStatus::pending});
    }
    const std::string journal_text = persistence::serialize_transaction_journal(
        persistence::new_transaction_journal(like.id, std::move(steps)).value()).value();
    // The same durable writes, bare: the snapshot once, the journal as often as the engine
    // stores it, each target once.
    auto run_bare = [&] {
      const fs::path bare_dir = home.data() / "bare";
      const auto t0 = Clock::now();
      lib::atomic_write(bare_dir / ("snapshot" + std::to_string(round) + ".json"), snapshot_text).value();
      for (std::size_t s = 0; s < stores; ++s) lib::atomic_write(bare_dir / "journal.json", journal_text).value();
      for (std::size_t i = 0; i < kFiles; ++i) lib::atomic_write(paths[i], content(i, round + 1000)).value();
      bare_s = std::chrono::duration<double>(Clock::now() - t0).count();
    };
    auto run_plain = [&] {
      const auto t0 = Clock::now();
      for (std::size_t i = 0; i < kFiles; ++i) {
        const std::string c = content(i, round + 2000);
        const int fd = ::open(paths[i].c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0 || ::write(fd, c.data(), c.size()) != static_cast<ssize_t>(c.size()) || ::fsync(fd) != 0)
          state.SkipWithError("plain write failed");
        ::close(fd);
      }
      plain_s = std::chrono::duration<double>(Clock::now() - t0).count();
    };
    // Alternate which runs first, so neither profits from the other's flushed journal.
    if (round % 2 == 1) {
      run_engine();
      run_bare();
      run_plain();
    } else {
      run_plain();
      run_bare();
      // The engine's snapshot must see what it then replaces.
      for (std::size_t i = 0; i < kFiles; ++i) lib::atomic_write(paths[i], content(i, round - 1)).value();
      run_engine();
    }
    // The engine's next round starts from what its snapshot will capture.
    for (std::size_t i = 0; i < kFiles; ++i) lib::atomic_write(paths[i], content(i, round)).value();

    engine.push_back(engine_s);
    bare.push_back(bare_s);
    plain.push_back(plain_s);
    state.SetIterationTime(engine_s);
  }
  state.counters["engine_ms"] = median(engine) * 1e3;
  state.counters["bare_atomic_ms"] = median(bare) * 1e3;
  state.counters["write_fsync_ms"] = median(plain) * 1e3;
  state.counters["ratio_to_bare"] = median(engine) / median(bare);
  state.counters["ratio_to_write_fsync"] = median(engine) / median(plain);
}
BENCHMARK(BM_TransactionAgainstBareWrites)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
