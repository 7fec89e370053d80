// Captures the original state of its HOME once, then waits to be killed:
//   capture_child <ready-fd>
// The byte on <ready-fd> is written just before the capture starts.
#include <unistd.h>

#include <cstdlib>

#include "adapters/registry/registry.hpp"
#include "backup/capture.hpp"

int main(int argc, char** argv) {
  using namespace zarnwick;
  if (argc < 2) return 2;
  const int ready = std::atoi(argv[1]);
  system::SystemInfo snapshot;
  snapshot.terminals.push_back({"kitty", "kitty", "/usr/bin/kitty", "0.26.5", true});
  snapshot.shells.push_back({"bash", "bash", "/usr/bin/bash", "5.2.15", true});
  const auto registry = adapters::build_adapter_registry();
  auto context = backup::default_capture_context();
  if (!context) return 3;
  (void)::write(ready, "r", 1);
  ::close(ready);
  if (!backup::capture_original_state(*context, snapshot, registry, lib::local_now())) return 4;
  while (true) ::pause();
}
