// Turns off the logo-overriding aliases of the start files under HOME once:
//   override_child FD   writes one byte to FD just before it starts, so the parent can kill it
//                       at a random moment of the change; exits 0 when done, 3 on a failure.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "adapters/registry/registry.hpp"
#include "backup/logo_override.hpp"
#include "lib/paths.hpp"

int main(int argc, char** argv) {
  using namespace zarnwick;
  if (argc != 2) return 2;
  const int ready = std::atoi(argv[1]);
  const auto registry = adapters::registry::build_adapter_registry();
  const backup::OverrideStateFolders folders{lib::ist_state_dir().value(), lib::snapshots_dir().value(),
                                             lib::journal_dir().value()};
  if (::write(ready, "x", 1) != 1) return 4;
  ::close(ready);
  auto done = backup::disable_logo_override_aliases(registry.shells, lib::user_home_dir().value(), folders, true);
  return done && !done->changed.empty() ? 0 : 3;
}
