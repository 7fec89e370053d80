#include "lib/cpu.hpp"

#include <atomic>

namespace zarnwick::lib {
namespace {

bool has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // may run before the library's own start-up did it
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

std::atomic<bool> wide{has_avx2()};

}  // namespace

bool use_avx2() { return wide.load(std::memory_order_relaxed); }

void set_use_avx2(bool on) { wide.store(on && has_avx2(), std::memory_order_relaxed); }

}  // namespace zarnwick::lib
