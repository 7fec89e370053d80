// Turns one area off for the crash tests, killing itself once the given step is written:
//   disable_child <area> <step>
// Prints the reply or the rejection; exits 0 on success, 3 on a rejection.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "backup/disable_area.hpp"
#include "backup/engine.hpp"

using namespace zarnwick;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::size_t kill_after = std::strtoul(argv[2], nullptr, 10);
  backup::set_step_written_observer([kill_after](std::size_t step) {
    if (step == kill_after) ::kill(::getpid(), SIGKILL);
  });
  auto result = backup::disable_area(argv[1], true);
  if (!result) {
    std::printf("%s\n", result.error().c_str());
    return 3;
  }
  std::printf("%s\n", platform::json::write_compact(backup::disable_area_result_to_json(*result)).c_str());
  return 0;
}
