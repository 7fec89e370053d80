// Writes one file over and over with atomic_write until it is killed.
//   atomic_writer_child loop <target> <ready-fd>   continue from the generation in the file
//   atomic_writer_child once <target>              one write, for tracing
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "generation.hpp"
#include "lib/files.hpp"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  const std::filesystem::path target = argv[2];
  if (mode == "once") return zarnwick::lib::atomic_write(target, zarnwick::test::generation_content(1)) ? 0 : 1;
  if (mode != "loop" || argc < 4) return 2;
  auto current = zarnwick::lib::read_file_capped(target, 1 << 24);
  unsigned long long n = current ? zarnwick::test::generation_of(*current).value_or(0) : 0;
  const int ready = std::atoi(argv[3]);
  bool told = false;
  while (true) {
    if (!zarnwick::lib::atomic_write(target, zarnwick::test::generation_content(++n))) return 1;
    if (!told) {
      (void)::write(ready, "r", 1);
      ::close(ready);
      told = true;
    }
  }
}
