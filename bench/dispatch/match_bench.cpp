// Name matching of the dispatcher: every command name, and names that must not match.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "commands/spec.hpp"

namespace {
using zarnwick::commands::command_catalogue;
using zarnwick::commands::find_command;

std::vector<std::string> known_names() {
  std::vector<std::string> names;
  for (const auto& spec : command_catalogue()) names.emplace_back(spec.name);
  return names;
}

// Per command: capitalised first letter, trailing blank, one letter short, one letter more;
// plus the empty name and one far too long.
std::vector<std::string> unknown_names() {
  std::vector<std::string> names{"", std::string(64, 'v')};
  for (const auto& spec : command_catalogue()) {
    std::string n(spec.name);
    std::string cap = n;
    cap[0] = static_cast<char>(cap[0] - 'a' + 'A');
    names.push_back(cap);
    names.push_back(n + " ");
    names.push_back(n.substr(0, n.size() - 1));
    names.push_back(n + "s");
  }
  return names;
}

void run(benchmark::State& state, const std::vector<std::string>& names, bool expect_found) {
  std::size_t found = 0;
  for (auto _ : state) {
    for (const std::string& n : names) {
      const auto* spec = find_command(n);
      benchmark::DoNotOptimize(spec);
      found += spec != nullptr;
    }
  }
  if ((found != 0) != expect_found) state.SkipWithError("wrong match");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}

void BM_MatchKnownNames(benchmark::State& state) { run(state, known_names(), true); }
void BM_MatchUnknownNames(benchmark::State& state) { run(state, unknown_names(), false); }

BENCHMARK(BM_MatchKnownNames);
BENCHMARK(BM_MatchUnknownNames);

}  // namespace
