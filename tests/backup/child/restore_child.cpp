// Restores the original state of its HOME, for the crash tests:
//   restore_child [k]
// With k the child kills itself with SIGKILL once step k's file is written and its journal
// stored. It prints the outcome as JSON, or the error's display text (exit 3).
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "backup/restore.hpp"

using namespace zarnwick;

int main(int argc, char** argv) {
  if (argc > 2) return 2;
  if (argc == 2) {
    const std::size_t k = std::strtoul(argv[1], nullptr, 10);
    backup::set_step_written_observer([k](std::size_t step) {
      if (step == k) std::raise(SIGKILL);
    });
  }
  auto outcome = backup::restore_original_state();
  if (!outcome) {
    std::printf("%s\n", lib::describe_app_error(outcome.error()).c_str());
    return 3;
  }
  std::printf("%s\n", platform::json::write_compact(backup::restore_outcome_to_json(*outcome)).c_str());
  return 0;
}
