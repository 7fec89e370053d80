#pragma once
// Runs the real kitty for a check. A run that ends silently without any output (as a kitty does
// when something else on the machine sends every kitty of the user SIGUSR1 before it takes the
// signal) is tried again.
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
