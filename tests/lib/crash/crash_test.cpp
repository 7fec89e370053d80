// A writer killed with SIGKILL at random moments leaves its target holding one whole
// generation, never a mix, a short file or nothing.
#include <chrono>
#include <random>

#include <gtest/gtest.h>

#include "generation.hpp"
#include "lib/files.hpp"
#include "support/crash_child.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::lib {
namespace {
namespace fs = std::filesystem;

TEST(AtomicWriteCrash, KilledWriterLeavesOldOrNewContent) {
  test::TempHome home;
  const fs::path target = home.home() / "state" / "target.json";
  ASSERT_TRUE(atomic_write(target, test::generation_content(0)).has_value());
  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 15000);
  unsigned long long last = 0;
  const int rounds = 200;
  for (int round = 0; round < rounds; ++round) {
    int ready = -1;
    const pid_t pid = test::start_reporting_child(ZW_WRITER_CHILD, {"loop", target.string()}, ready);
    ASSERT_GT(pid, 0);
    // Once the first write landed, kill at a random moment of the following ones.
    ASSERT_TRUE(test::kill_when_under_way(pid, ready, std::chrono::microseconds(delay_us(rng)))) << "round " << round;

    auto content = read_file_capped(target, 1 << 24);
    ASSERT_TRUE(content.has_value()) << "round " << round;
    const auto gen = test::generation_of(*content);
    ASSERT_TRUE(gen.has_value()) << "target holds a mix or a partial write after round " << round;
    EXPECT_GT(*gen, last) << "round " << round;
    last = *gen;
  }
  // Temporary files of killed writers may stay behind; they never replace the target.
  std::cout << "[ info ] " << rounds << " kills, last generation " << last << "\n";
}

// strace shows the order of the durable steps: data written, file fsynced, renamed, folder fsynced.
TEST(AtomicWriteCrash, FlushesFileThenRenamesThenFlushesFolder) {
  if (::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  test::TempHome home;
  const fs::path log = home.root() / "trace.log";
  const fs::path target = home.home() / "t.txt";
  // LeakSanitizer cannot run under ptrace.
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=write,fsync,fdatasync,rename,renameat,renameat2,openat -o " +
                          log.string() + " " ZW_WRITER_CHILD " once " + target.string() + " >/dev/null 2>&1";
  ASSERT_EQ(::system(cmd.c_str()), 0);
  const std::string trace = test::read_file(log);
  const auto tmp_open = trace.find(".zarnwick-tmp-");
  const auto w = trace.find("write(", tmp_open);
  const auto f1 = trace.find("fsync(", w);
  const auto r = trace.find("rename", f1);
  const auto dir_open = trace.find("O_DIRECTORY", r);
  const auto f2 = trace.find("fsync(", dir_open);
  for (auto pos : {tmp_open, w, f1, r, dir_open, f2}) ASSERT_NE(pos, std::string::npos) << trace;
  EXPECT_EQ(test::generation_of(test::read_file(target)), 1u);
}

}  // namespace
}  // namespace zarnwick::lib
