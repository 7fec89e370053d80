// The check at the end of `make test`: what still carries the run's marker is named and ended,
// processes of other runs and of nobody's run are left alone, and the check never fails the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "support/temp_home.hpp"
#include "system/process/process.hpp"

namespace zarnwick::test {
namespace {

namespace process = system::process;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kRun = "leftovers-" + std::to_string(::getpid());

struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid > 0) process::kill_and_reap(pid);
  }
};

// A process with `run` (or no marker) in its environment, once it has come to `sleep`.
pid_t start(const std::optional<std::string>& run, const std::string& script) {
  process::ChildCommand c;
  c.program = "/bin/sh";
  c.args = {"-c", script};
  if (run)
    c.env.set("ZW_TEST_RUN", *run);
  else
    c.env.remove("ZW_TEST_RUN");
  c.new_process_group = true;
  auto started = process::spawn_child(c);
  if (!started) return -1;
  const std::string cmdline = "/proc/" + std::to_string(started->pid) + "/cmdline";
  for (int i = 0; i < 6000 && !read_file(cmdline).starts_with("sleep"); ++i)
    std::this_thread::sleep_for(10ms);
  return started->pid;
}

process::CapturedOutput check() {
  const std::string script = (source_dir() / "scripts/test-leftovers").string();
  // The check runs with the marker itself, as under make.
  auto out = process::run_captured("bash", {script, kRun, "1"}, {{"ZW_TEST_RUN", kRun}}, 1 << 16, 120s);
  return out ? *out : process::CapturedOutput{};
}

TEST(TestLeftovers, NamesAndEndsOnlyTheRunsOwn) {
  Child plain{start(kRun, "exec sleep 61")};
  Child deaf{start(kRun, "trap '' TERM; exec sleep 62")};  // ended by SIGKILL after the grace
  Child other_run{start("another-run", "exec sleep 63")};
  Child no_run{start(std::nullopt, "exec sleep 64")};
  ASSERT_GT(plain.pid, 0);
  ASSERT_GT(deaf.pid, 0);
  ASSERT_GT(other_run.pid, 0);
  ASSERT_GT(no_run.pid, 0);

  const auto first = check();
  EXPECT_TRUE(first.success) << first.stderr_text;
  EXPECT_THAT(first.stdout_text,
              HasSubstr("make test: left running: pid " + std::to_string(plain.pid) + ": sleep 61\n"));
  EXPECT_THAT(first.stdout_text,
              HasSubstr("make test: left running: pid " + std::to_string(deaf.pid) + ": sleep 62\n"));
  EXPECT_THAT(first.stdout_text,
              HasSubstr("make test: ended 2 processes the run had left running (listed above)\n"));
  EXPECT_THAT(first.stdout_text, Not(HasSubstr("sleep 63")));
  EXPECT_THAT(first.stdout_text, Not(HasSubstr("sleep 64")));

  // The two ended, by SIGTERM and by SIGKILL; the others run on.
  auto ended_by = [](Child& c) {
    int status = 0;
    const pid_t pid = std::exchange(c.pid, -1);
    return ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  };
  EXPECT_EQ(ended_by(plain), SIGTERM);
  EXPECT_EQ(ended_by(deaf), SIGKILL);
  EXPECT_EQ(::waitpid(other_run.pid, nullptr, WNOHANG), 0);
  EXPECT_EQ(::waitpid(no_run.pid, nullptr, WNOHANG), 0);

  const auto second = check();
  EXPECT_TRUE(second.success) << second.stderr_text;
  EXPECT_EQ(second.stdout_text, "make test: no process of the run is left running\n");
}

}  // namespace
}  // namespace zarnwick::test
