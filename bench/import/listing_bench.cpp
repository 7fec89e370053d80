// Checking both listings of a 2000-entry archive against the time tar takes to print them, in
// the same run. Each round lets tar print the names and the verbose listing (into /dev/null,
// through sh), then checks the two texts tar printed once before; reported are the medians and their ratio (the goal: at most 0.1).
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "import/archive_guard.hpp"
#include "support/median.hpp"
#include "support/temp_home.hpp"

namespace {

using namespace zarnwick;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void BM_CheckListingsAgainstTar(benchmark::State& state) {
  test::TempHome home;
  const fs::path folder = home.root() / "pack";
  // "./", "./config/" and 1998 files: the 2000 entries allowed.
  for (int i = 0; i < 1998; ++i)
    home.write(fmt::format("../pack/config/file-{:04}.conf", i), fmt::format("setting_{} = {}\n", i, i * 7));
  const fs::path archive = home.root() / "pack.tar.gz";
  const std::string pack = fmt::format("tar -czf '{}' -C '{}' . 2>/dev/null", archive.string(), folder.string());
  if (std::system(pack.c_str()) != 0) {
    state.SkipWithError("tar could not pack the folder");
    return;
  }
  auto tar = import::find_archive_program("tar");
  if (!tar) {
    state.SkipWithError("tar is not installed");
    return;
  }
  auto names = import::tar_list_archive(*tar, archive, "-tf");
  auto verbose = import::tar_list_archive(*tar, archive, "-tvf");
  if (!names || !verbose) {
    state.SkipWithError("tar could not list the archive");
    return;
  }
  const std::string print = fmt::format(
      "'{0}' -tf '{1}' --force-local --quoting-style=literal >/dev/null && "
      "'{0}' -tvf '{1}' --force-local --quoting-style=literal >/dev/null",
      *tar, archive.string());
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const int printed = std::system(print.c_str());
    const auto t1 = Clock::now();
    auto totals = import::check_tar_listing(*names, *verbose);
    const auto t2 = Clock::now();
    if (printed != 0 || !totals || totals->entries != 2000) {
      state.SkipWithError("tar failed or the listing did not pass with 2000 entries");
      return;
    }
    benchmark::DoNotOptimize(totals);
    theirs.push_back(std::chrono::duration<double>(t1 - t0).count());
    ours.push_back(std::chrono::duration<double>(t2 - t1).count());
  }
  state.counters["tar_ms"] = test::median(theirs) * 1e3;
  state.counters["check_ms"] = test::median(ours) * 1e3;
  state.counters["ratio"] = test::median(ours) / test::median(theirs);
}
BENCHMARK(BM_CheckListingsAgainstTar)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
