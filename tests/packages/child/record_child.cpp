// Records installations over and over until it is killed:
//   package_record_child <store> <ready-fd>
// Generation g records kRecordNames[g % 5] with version "1.<g>".
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../record_generations.hpp"
#include "../stub_backend.hpp"
#include "packages/package_store.hpp"

int main(int argc, char** argv) {
  using namespace zarnwick::packages;
  if (argc < 3) return 2;
  const std::filesystem::path store = argv[1];
  const int ready = std::atoi(argv[2]);
  unsigned long long g = 0;
  zarnwick::test::StubBackend backend;
  backend.answer = [&g](std::string_view name) {
    return zarnwick::lib::Result<PackageStatus>(PackageStatus{std::string(name), true, "1." + std::to_string(g), true});
  };
  bool told = false;
  while (true) {
    ++g;
    if (!record_installed_package(store, zarnwick::test::kRecordNames[g % 5], backend)) return 1;
    if (!told) {
      (void)::write(ready, "r", 1);
      ::close(ready);
      told = true;
    }
  }
}
