// Verifying a downloaded release of the largest allowed size (400 MiB) against what b2sum
// needs to hash the same file, in the same run and from the same page cache. Each round runs
// b2sum once and the verifier once, alternating; reported are the medians and their ratio
// (the goal: at most 1.5).
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "support/median.hpp"
#include "support/temp_home.hpp"
#include "update/install.hpp"
#include "update/minisign.hpp"

namespace {

using namespace zarnwick;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using test::median;

bool run(const std::string& command) { return std::system((command + " </dev/null >/dev/null 2>&1").c_str()) == 0; }

void BM_VerifyAgainstB2sum(benchmark::State& state) {
  test::TempHome home;
  const fs::path file = home.root() / "Zarnwick_1.6.0_amd64.AppImage";
  {
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < update::kAppImageLimit / block.size(); ++i) {
      for (std::size_t j = 0; j < block.size(); j += 64) block[j] = static_cast<char>(i * 131 + j);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  const fs::path pub = home.root() / "k.pub", key = home.root() / "k.key", sig = home.root() / "f.minisig";
  if (!run(fmt::format("minisign -G -W -f -p '{}' -s '{}'", pub.string(), key.string())) ||
      !run(fmt::format("minisign -S -s '{}' -m '{}' -x '{}'", key.string(), file.string(), sig.string()))) {
    state.SkipWithError("minisign could not make a key or a signature");
    return;
  }
  auto public_key = update::parse_minisign_public_key(test::read_file(pub));
  auto signature = update::parse_minisign_signature(test::read_file(sig));
  if (!public_key || !signature) {
    state.SkipWithError("the key or signature did not parse");
    return;
  }
  const std::string b2sum = fmt::format("b2sum '{}'", file.string());
  run(b2sum);  // into the page cache
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    auto t0 = Clock::now();
    run(b2sum);
    auto t1 = Clock::now();
    auto verified = update::verify_minisign_file(file, *signature, *public_key);
    auto t2 = Clock::now();
    if (!verified) {
      state.SkipWithError("the file did not verify");
      return;
    }
    theirs.push_back(std::chrono::duration<double>(t1 - t0).count());
    ours.push_back(std::chrono::duration<double>(t2 - t1).count());
  }
  state.counters["b2sum_ms"] = median(theirs) * 1e3;
  state.counters["verify_ms"] = median(ours) * 1e3;
  state.counters["ratio"] = median(ours) / median(theirs);
}
BENCHMARK(BM_VerifyAgainstB2sum)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
