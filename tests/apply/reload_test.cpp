// Telling running terminals to reload: only the current user's processes of exactly the name
// are signalled, a process that ended after the scan is not, and a reload command is judged by
// its exit and stopped at its deadline.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "apply/reload.hpp"
#include "apply/running_script.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::apply {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::Child;
using testing::line_count;
using testing::ScriptFolder;
using testing::wait_lines;

class Reload : public ::testing::Test {
 protected:
  test::LanguageScope english_{true};
  ScriptFolder folder;
  // Other programs named kitty may run on this machine: the scripts get a name of their own.
  const std::string name = "zwkitty" + std::to_string(::getpid() % 100000);
};

TEST_F(Reload, ProcessNameAndStartTime) {
  const fs::path log = folder.path() / "own.log";
  Child child({folder.script(name, log).string()}, log);
  ASSERT_TRUE(wait_lines(log, 1));
  EXPECT_EQ(read_process_name(child.pid()), name);
  const auto started = read_process_start_time(child.pid());
  ASSERT_TRUE(started);
  EXPECT_EQ(read_process_start_time(child.pid()), started);
  const pid_t pid = child.pid();
  child.stop();
  EXPECT_FALSE(read_process_name(pid));
  EXPECT_FALSE(read_process_start_time(pid));
}

TEST_F(Reload, SignalsOnlyTheUsersProcessesOfExactlyTheName) {
  const fs::path own_log = folder.path() / "own.log";
  const fs::path other_log = folder.path() / "other.log";
  const fs::path prefix_log = folder.path() / "prefix.log";
  std::ofstream(other_log) << "";
  ::chmod(other_log.c_str(), 0666);
  Child own({folder.script(name, own_log).string()}, own_log);
  Child prefixed({folder.script(name + "x", prefix_log).string()}, prefix_log);
  const bool can_switch = ::geteuid() == 0 && std::system("command -v runuser >/dev/null 2>&1") == 0;
  std::optional<Child> other;
  if (can_switch) {
    // A script of its own: rewriting the first one would change what its shell is still reading.
    const fs::path other_script = folder.script(name, other_log, "other");
    other.emplace(std::vector<std::string>{"runuser", "-u", "nobody", "--", other_script.string()}, other_log);
  }
  ASSERT_TRUE(wait_lines(own_log, 1));
  ASSERT_TRUE(wait_lines(prefix_log, 1));
  if (can_switch) ASSERT_TRUE(wait_lines(other_log, 1));

  const auto result = signal_processes("kitty", {name, SIGUSR1});
  EXPECT_EQ(result, (ReloadResult{ReloadStatus::reloaded, "sent signal 10 to 1 running '" + name + "' process(es)", "kitty"}));
  EXPECT_TRUE(wait_lines(own_log, 2)) << "the trap ran";
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(line_count(prefix_log), 1) << "a longer name is not the name";
  if (can_switch)
    EXPECT_EQ(line_count(other_log), 1) << "another user's process is left alone";
  else
    std::cout << "[ skip ] the other user's process: needs root and runuser\n";
  own.stop();

  EXPECT_EQ(signal_processes("kitty", {name, SIGUSR1}),
            (ReloadResult{ReloadStatus::not_reloaded, "no running '" + name + "' process found", "kitty"}));
  test::LanguageScope german(false);
  EXPECT_EQ(signal_processes("kitty", {name, SIGUSR1}).message, "kein laufendes „" + name + "“ gefunden");
}

// `kitty +runpy`, `kitty +kitten ssh` and the version probes run as processes named kitty and
// die of SIGUSR1: only a process that catches it, or keeps it blocked for a signalfd as the
// kitty window does, is signalled; one that ignores it is left alone as well.
TEST_F(Reload, OnlyAProcessThatTakesTheSignalIsSignalled) {
  const auto python = [&](const std::string& sub, const fs::path& log, const std::string& body) {
    const fs::path p = folder.path() / sub / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/usr/bin/python3\nimport os, signal, time\nlog = open('" << log.string()
                     << "', 'a', buffering=1)\n" << body << "log.write(f'{os.getpid()}\\n')\nwhile True:\n"
                     << "    time.sleep(0.05)\n"
                     << (body.empty() ? "" : "    if signal.SIGUSR1 in signal.sigpending():\n"
                                             "        signal.sigwait({signal.SIGUSR1})\n        log.write('usr1\\n')\n");
    ::chmod(p.c_str(), 0755);
    return p;
  };
  const fs::path trapped_log = folder.path() / "trapped.log", blocked_log = folder.path() / "blocked.log";
  const fs::path fatal_log = folder.path() / "fatal.log", ignored_log = folder.path() / "ignored.log";
  Child trapped({folder.script(name, trapped_log, "trapped").string()}, trapped_log);
  Child blocked({python("blocked", blocked_log, "signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1})\n").string()},
                blocked_log);
  Child fatal({python("fatal", fatal_log, "").string()}, fatal_log);
  Child ignored({folder.script(name, ignored_log, "ignored", testing::Usr1::ignored).string()}, ignored_log);
  for (const auto& log : {trapped_log, blocked_log, fatal_log, ignored_log}) ASSERT_TRUE(wait_lines(log, 1)) << log;
  const auto running = [](const Child& c) { return ::waitpid(c.pid(), nullptr, WNOHANG) == 0; };

  EXPECT_EQ(signal_processes("kitty", {name, SIGUSR1}),
            (ReloadResult{ReloadStatus::reloaded, "sent signal 10 to 2 running '" + name + "' process(es)", "kitty"}));
  EXPECT_TRUE(wait_lines(trapped_log, 2));
  EXPECT_TRUE(wait_lines(blocked_log, 2));
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(running(fatal)) << "left alone, still running";
  EXPECT_TRUE(running(ignored));

  trapped.stop();
  blocked.stop();
  EXPECT_EQ(signal_processes("kitty", {name, SIGUSR1}),
            (ReloadResult{ReloadStatus::not_reloaded, "no running '" + name + "' process takes signal 10; none was signalled",
                          "kitty"}));
  EXPECT_TRUE(running(fatal));
  test::LanguageScope german(false);
  EXPECT_EQ(signal_processes("kitty", {name, SIGUSR1}).message,
            "kein laufendes „" + name + "“ nimmt das Signal 10 an; sie wurden nicht benachrichtigt");
}

TEST_F(Reload, AProcessEndingAfterTheScanIsNotSignalled) {
  const fs::path log = folder.path() / "own.log";
  Child child({folder.script(name, log).string()}, log);
  ASSERT_TRUE(wait_lines(log, 1));
  auto candidates = collect_reload_candidates(name);
  ASSERT_TRUE(candidates);
  ASSERT_EQ(candidates->size(), 1u);
  EXPECT_EQ(candidates->front().pid, child.pid());
  child.stop();
  EXPECT_EQ(signal_reload_candidates("kitty", {name, SIGUSR1}, *candidates),
            (ReloadResult{ReloadStatus::not_reloaded, "the '" + name + "' process ended before it could be signalled", "kitty"}));
}

TEST_F(Reload, CommandsAreJudgedByTheirExit) {
  EXPECT_EQ(run_reload_command("x", {"true", {}}),
            (ReloadResult{ReloadStatus::reloaded, "'true' exited successfully", "x"}));
  const auto three = run_reload_command("x", {"sh", {"-c", "exit 3"}});
  EXPECT_EQ(three.status, ReloadStatus::failed);
  EXPECT_EQ(three.message, "'sh' exited with exit status: 3");
  const auto missing = run_reload_command("x", {"/nonexistent/reload", {}});
  EXPECT_EQ(missing.status, ReloadStatus::failed);
  EXPECT_TRUE(missing.message.starts_with("failed to run '/nonexistent/reload': ")) << missing.message;
}

TEST_F(Reload, ACommandIsStoppedAtTenSeconds) {
  const auto begin = std::chrono::steady_clock::now();
  const auto slow = run_reload_command("x", {"sleep", {"3600"}});
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(slow, (ReloadResult{ReloadStatus::failed, "'sleep' did not finish within 10 s and was stopped", "x"}));
  EXPECT_GE(took, 10s);
}

TEST_F(Reload, OnlyComponentsWithFilesAndAnAction) {
  std::vector<PlannedComponent> components(3);
  components[0].component = "kitty";
  components[0].reload = adapters::ReloadSignal{"zw-no-such-process", SIGUSR1};
  components[0].files.push_back(adapters::managed::new_planned_file("/tmp/x", "x", "y"));
  components[1].component = "foot";  // no action
  components[1].files.push_back(adapters::managed::new_planned_file("/tmp/y", "y", "z"));
  components[2].component = "wezterm";  // no files
  components[2].reload = adapters::ReloadCommand{"true", {}};
  const auto results = reload_running_terminals(components);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].component, "kitty");
  EXPECT_EQ(results[0].status, ReloadStatus::not_reloaded);
}

// The process table is read once for every component: each still gets the processes of its own
// name, and a second component of the same name finds them too.
TEST_F(Reload, ComponentsOfSeveralNamesAreServedByOneScan) {
  const std::string other = name + "b";
  const fs::path log = folder.path() / "own.log";
  const fs::path other_log = folder.path() / "other.log";
  Child own({folder.script(name, log).string()}, log);
  Child second({folder.script(other, other_log).string()}, other_log);
  ASSERT_TRUE(wait_lines(log, 1));
  ASSERT_TRUE(wait_lines(other_log, 1));
  std::vector<PlannedComponent> components(3);
  const char* labels[] = {"kitty", "second", "again"};
  for (std::size_t i = 0; i < 3; ++i) {
    components[i].component = labels[i];
    components[i].files.push_back(adapters::managed::new_planned_file("/tmp/x", "x", "y"));
  }
  components[0].reload = adapters::ReloadSignal{name, SIGUSR1};
  components[1].reload = adapters::ReloadSignal{other, SIGUSR1};
  components[2].reload = adapters::ReloadSignal{name, SIGUSR1};
  const auto results = reload_running_terminals(components);
  ASSERT_EQ(results.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string& n = i == 1 ? other : name;
    EXPECT_EQ(results[i], (ReloadResult{ReloadStatus::reloaded, "sent signal 10 to 1 running '" + n + "' process(es)",
                                        labels[i]}));
  }
  // Two signals that reach the script before its trap has run merge into one: the replies above
  // say each component signalled it; the log shows it was reached.
  EXPECT_TRUE(wait_lines(log, 2));
  EXPECT_TRUE(wait_lines(other_log, 2));
}

}  // namespace
}  // namespace zarnwick::apply
