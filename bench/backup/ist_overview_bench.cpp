// The backup dialog's overview runs on the window's thread, so it must stay cheap at the
// limits: 1000 helper files referenced from ~/.bashrc (five folders of 200) and five archived
// states beside the active one. Measured against a Python script doing the same reading
// (json.load of the six state documents, SHA-256 over the helper files) in the same run;
// reported as the median of each and their ratio (the goal: at most 2).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "adapters/registry/registry.hpp"
#include "backup/capture.hpp"
#include "backup/ist_adopt.hpp"
#include "backup/ist_overview.hpp"
#include "lib/paths.hpp"
#include "support/median.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace {

using namespace zarnwick;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double python_round_seconds(const fs::path& data, const fs::path& listing, int rounds) {
  const std::string cmd = "python3 " + std::string(ZW_OVERVIEW_REFERENCE) + " " + data.string() + " " +
                          listing.string() + " " + std::to_string(rounds);
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (!pipe) return -1;
  char buffer[64] = {};
  const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
  if (::pclose(pipe) != 0 || !read) return -1;
  return std::stod(buffer);
}

void BM_IstOverviewAgainstPython(benchmark::State& state) {
  test::TempHome home;
  std::string bashrc = "# bash\n";
  std::vector<fs::path> helpers;
  for (int folder = 0; folder < 5; ++folder) {
    const std::string name = ".config/theme" + std::to_string(folder);
    bashrc += "source ~/" + name + "/init.sh\n";
    for (int i = 0; i < 200; ++i) {
      std::string content = "# helper " + std::to_string(i) + "\n";
      content.resize(512 + (i * 37) % 1024, 'x');
      helpers.push_back(home.write(name + "/" + (i == 0 ? std::string("init.sh") : "f" + std::to_string(i) + ".sh"),
                                   content));
    }
  }
  home.write(".bashrc", bashrc);
  system::SystemInfo snapshot = system::scan_system();
  const auto registry = adapters::build_adapter_registry();
  auto folders = backup::default_ist_folders().value();
  // The first capture, then five replacements: six documents, five of them archived.
  lib::LocalDateTime t = lib::local_now();
  if (!backup::capture_original_state(backup::default_capture_context().value(), snapshot, registry, t)) {
    state.SkipWithError("capture failed");
    return;
  }
  for (int i = 0; i < 5; ++i) {
    t.fields.tm_sec = (t.fields.tm_sec + 1) % 60;
    if (!backup::set_new_original_state(snapshot, true, folders, t)) {
      state.SkipWithError("replacing the state failed");
      return;
    }
  }
  auto info = backup::build_ist_state_info(snapshot, registry).value();
  if (!info || info->files.size() < 1000) {
    state.SkipWithError("the helpers were not captured");
    return;
  }
  const fs::path listing = home.root() / "helpers.txt";
  {
    std::ofstream out(listing);
    for (const auto& h : helpers) out << h.string() << "\n";
  }

  std::vector<double> ours;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto reply = backup::get_ist_overview_cmd(commands::Args());
    ours.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    if (!reply || (*reply)["archive"].size() != 5) {
      state.SkipWithError("the overview failed");
      return;
    }
    benchmark::DoNotOptimize(reply);
  }
  const double python = python_round_seconds(home.data() / "zarnwick", listing, 20);
  if (python <= 0) {
    state.SkipWithError("python3 reference failed");
    return;
  }
  const double median = test::median(ours);
  state.counters["overview_ms"] = median * 1e3;
  state.counters["python_ms"] = python * 1e3;
  state.counters["ratio"] = median / python;
}

BENCHMARK(BM_IstOverviewAgainstPython)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
