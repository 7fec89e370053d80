#pragma once
// Runs the real kitty for a check. An apply in a test running at the same time reloads every
// kitty process of the user with SIGUSR1, which ends a kitty that has not installed its handler
// yet (it dies silently); such a run is tried again.
#include <chrono>
#include <string>
#include <vector>

#include "system/process/process.hpp"

namespace zarnwick::test {

inline auto run_real_kitty(const std::string& program, const std::vector<std::string>& args) {
  auto out = system::process::run_captured(program, args, {}, 1 << 20, std::chrono::seconds(60));
  for (int attempt = 1; attempt < 5 && out && !out->success && out->stdout_text.empty() && out->stderr_text.empty();
       ++attempt)
    out = system::process::run_captured(program, args, {}, 1 << 20, std::chrono::seconds(60));
  return out;
}

}  // namespace zarnwick::test
