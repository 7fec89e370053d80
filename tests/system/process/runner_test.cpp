/*
 * Runs real child processes through the lookup, environment, spawn, capture and version-probe
 * functions, and checks their results, time-outs and cleanup. TempHome supplies a scratch folder
 * and sets the variables that the called code reads, such as PATH, APPDIR and TMPDIR. The captured
 * runs reap their child themselves, which own_children verifies after time-outs, while spawn_child
 * leaves the pipe ends and the reaping to its caller. Some tests change the current folder, the
 * environment or descriptor 2 of the whole process, so they must not run side by side in one
 * process.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "logging/logging.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"

namespace zarnwick::system::process {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempHome;
using ::testing::HasSubstr;
using ::testing::Not;

// Children of this process that still exist (running or unreaped), from the kernel's list of
// each of its own threads: other processes' entries may vanish between listing and reading.
std::set<pid_t> own_children() {
  std::set<pid_t> out;
  // The kernel keeps a children list per thread, so a child started by a helper thread would be
  // missed if only the main thread's list were read.
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::istringstream pids(test::read_file(task.path() / "children"));
    for (pid_t pid = 0; pids >> pid;) out.insert(pid);
  }
  return out;
}

// The steady clock does not jump when the system time is set, so the measured time-outs stay
// comparable.
double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Writes a shell script with mode 0700, or 0600 without exec, and returns its path. The folder is
// created when needed.
fs::path make_script(const fs::path& dir, const std::string& name, const std::string& body,
                     bool exec = true) {
  fs::create_directories(dir);
  fs::path p = dir / name;
  // The temporary stream is closed at the end of this statement; a script still open for writing
  // could fail to start with "Text file busy".
  std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(p, exec ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  return p;
}

// ---- lookup ----------------------------------------------------------------------------

TEST(FindExecutable, SearchesOnlyAbsolutePathEntries) {
  TempHome home;
  fs::path bin = home.root() / "bin";
  make_script(bin, "zwtool", "exit 0");
  make_script(bin, "zwplain", "exit 0", /*exec=*/false);
  // The same name sits in the current folder and in a relative folder: never found there.
  fs::path cwd = home.root() / "cwd";
  make_script(cwd, "zwlocal", "exit 0");
  make_script(cwd / "rel", "zwlocal", "exit 0");
  // The current folder belongs to the whole process. The loop uses EXPECT rather than ASSERT, so
  // the line that restores the folder is reached even after a mismatch.
  fs::path old = fs::current_path();
  fs::current_path(cwd);

  struct Case {
    std::optional<std::string> path;
    std::string name;
    std::optional<std::string> expected;
  };
  // zwlocal exists in the current folder and in its rel folder, so the empty, "." and "rel"
  // entries would each find it if relative entries were followed. The entry with a trailing slash
  // must give the same path as the one without, with no doubled slash.
  const std::vector<Case> cases = {
      {bin.string(), "zwtool", (bin / "zwtool").string()},
      {bin.string() + "/", "zwtool", (bin / "zwtool").string()},
      {"/nonexistent:" + bin.string(), "zwtool", (bin / "zwtool").string()},
      {bin.string(), "zwplain", std::nullopt},                   // no execute bit
      {"", "zwlocal", std::nullopt},                             // empty PATH
      {":" + bin.string(), "zwlocal", std::nullopt},             // empty entry = current folder
      {"rel:.:" + bin.string(), "zwlocal", std::nullopt},        // relative entries
      {std::nullopt, "zwtool", std::nullopt},                    // PATH unset
      {bin.string(), (bin / "zwplain").string(), std::nullopt},  // absolute, not executable: no search
      {bin.string(), (bin / "zwtool").string(), (bin / "zwtool").string()},
      {home.root().string(), "bin/zwtool", (bin / "zwtool").string()},  // inner "/" is joined too
      {bin.string(), "", std::nullopt},
  };
  for (const auto& c : cases) {
    // A case without a path unsets PATH, which is a different state from setting it to an empty
    // string.
    home.set_env("PATH", c.path);
    EXPECT_EQ(find_executable(c.name), c.expected)
        << "PATH=" << c.path.value_or("<unset>") << " name=" << c.name;
  }
  fs::current_path(old);
}

TEST(FindExecutable, PassesOverEntriesUnderTheSkippedFolder) {
  TempHome home;
  fs::path app = home.root() / "app";
  make_script(app / "usr/bin", "zwtool", "exit 0");
  // "application" starts with the same letters as "app" but is another folder. It must be found,
  // so the skip has to compare whole path components and not text prefixes.
  make_script(home.root() / "application/bin", "zwtool", "exit 0");
  make_script(home.root() / "bin", "zwtool", "exit 0");
  home.set_env("PATH", (app / "usr/bin").string() + ":" + (home.root() / "application/bin").string() + ":" +
                           (home.root() / "bin").string());
  EXPECT_EQ(find_executable("zwtool", app.string()), (home.root() / "application/bin/zwtool").string());
  // A trailing slash on the skipped folder makes no difference.
  EXPECT_EQ(find_executable("zwtool", app.string() + "/"), (home.root() / "application/bin/zwtool").string());
  EXPECT_EQ(find_executable("zwtool", std::nullopt), (app / "usr/bin/zwtool").string());
  EXPECT_EQ(find_executable("zwtool", ""), (app / "usr/bin/zwtool").string());  // an empty APPDIR skips nothing
  // An absolute name is taken as it is.
  EXPECT_EQ(find_executable((app / "usr/bin/zwtool").string(), app.string()), (app / "usr/bin/zwtool").string());
}

TEST(FindExecutable, ExecutableFileFollowsLinksAndRefusesFolders) {
  TempHome home;
  fs::path tool = make_script(home.root() / "bin", "t", "exit 0");
  fs::create_symlink(tool, home.root() / "link");
  // The check looks at the link's target: a link to an executable file passes and one to a missing
  // file does not.
  fs::create_symlink(home.root() / "missing", home.root() / "dangling");
  EXPECT_TRUE(is_executable_file((home.root() / "link").string()));
  EXPECT_FALSE(is_executable_file((home.root() / "dangling").string()));
  // A folder carries execute bits too, where they mean permission to enter, so the bits alone are
  // not enough and the file type must be checked.
  EXPECT_FALSE(is_executable_file((home.root() / "bin").string()));
}

// ---- environment -----------------------------------------------------------------------

std::map<std::string, std::string> env_map(const std::vector<std::string>& list) {
  // Splits at the first "=", so a value may contain more of them: "A=b=c" gives A and "b=c". When
  // a name occurs twice, the later entry wins.
  std::map<std::string, std::string> out;
  for (const auto& e : list) out[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
  return out;
}

TEST(SanitizeChildEnv, AppImageEntriesAreStripped) {
  struct Case {
    std::string path, data_dirs;
    std::optional<std::string> want_path, want_data_dirs;
  };
  // The second case shows the difference between the two variables when each entry lies under
  // APPDIR: PATH then keeps its old value, while XDG_DATA_DIRS is removed. The third drops the
  // mount folder itself but keeps .mount_xy, and the last shows that doubled slashes and "." parts
  // do not hide an entry.
  const std::vector<Case> cases = {
      {"/tmp/.mount_x/usr/bin:/usr/bin", "/tmp/.mount_x/usr/share:/usr/share", "/usr/bin", "/usr/share"},
      {"/tmp/.mount_x/usr/bin", "/tmp/.mount_x/usr/share", "/tmp/.mount_x/usr/bin", std::nullopt},
      {"/tmp/.mount_x:/tmp/.mount_xy/bin", "/usr/share", "/tmp/.mount_xy/bin",
       "/usr/share"},  // components, not bytes
      {"/tmp//.mount_x/./bin:/bin", "/usr/share", "/bin", "/usr/share"},
  };
  for (const auto& c : cases) {
    TempHome home;
    // The trailing slash is deliberate input: the entries must still be recognised as lying under
    // this folder.
    home.set_env("APPDIR", "/tmp/.mount_x/");
    home.set_env("PATH", c.path);
    home.set_env("XDG_DATA_DIRS", c.data_dirs);
    ChildCommand command;
    sanitize_child_env(command);
    auto env = env_map(command.env.build());
    // contains is asked first because operator[] would insert an empty value, and a removed
    // variable would look like an empty one.
    EXPECT_EQ(env.contains("PATH") ? std::optional(env["PATH"]) : std::nullopt, c.want_path) << c.path;
    EXPECT_EQ(env.contains("XDG_DATA_DIRS") ? std::optional(env["XDG_DATA_DIRS"]) : std::nullopt,
              c.want_data_dirs);
    EXPECT_FALSE(env.contains("APPDIR"));
  }
}

TEST(SanitizeChildEnv, WithoutAppDirPathStaysAndListedNamesGo) {
  TempHome home;
  home.set_env("APPDIR", std::nullopt);
  // Each listed name is set first, so that its absence below proves removal and not merely that
  // the test machine never had it.
  for (auto name : removed_child_variables()) home.set_env(std::string(name), "x");
  ChildCommand command;
  sanitize_child_env(command);
  auto env = env_map(command.env.build());
  // Pins the length of the list: adding or removing a name there means changing this number too.
  EXPECT_EQ(removed_child_variables().size(), 19u);
  for (auto name : removed_child_variables()) EXPECT_FALSE(env.contains(std::string(name))) << name;
  EXPECT_EQ(env["PATH"], std::getenv("PATH"));
}

TEST(RunCaptured, ChildEnvironmentIsCleanedAndLocaleForced) {
  TempHome home;
  home.set_env("LD_PRELOAD", "/nonexistent/libzw.so");
  home.set_env("GIT_DIR", "/x");
  home.set_env("STARSHIP_SHELL", "fish");
  home.set_env("APPIMAGE", "/a.AppImage");
  home.set_env("APPDIR", "/tmp/.mount_zw");
  home.set_env("LC_ALL", "de_DE.UTF-8");
  home.set_env("LANG", "de_DE.UTF-8");
  home.set_env("ZW_KEEP", "kept");
  // STARSHIP_CONFIG is passed as an extra variable and must arrive, although the inherited
  // STARSHIP_SHELL is taken out.
  auto r = run_captured("env", {}, {{"STARSHIP_CONFIG", "/cfg/starship.toml"}}, 1 << 20, 10s);
  ASSERT_TRUE(r.has_value());
  // Splits the output of env into its NAME=value lines before they go into the map.
  auto env = env_map([&] {
    std::vector<std::string> lines;
    std::istringstream in(r->stdout_text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }());
  for (auto name : {"LD_PRELOAD", "GIT_DIR", "STARSHIP_SHELL", "APPIMAGE", "APPDIR"})
    EXPECT_FALSE(env.contains(name)) << name;
  EXPECT_EQ(env["LC_ALL"], "C");
  EXPECT_EQ(env["LANG"], "C");
  EXPECT_EQ(env["STARSHIP_CONFIG"], "/cfg/starship.toml");
  EXPECT_EQ(env["ZW_KEEP"], "kept");

  // The probe removes only the listed names; GIT_ and STARSHIP_ variables reach it, and its
  // locale wins over the caller's extra variables.
  auto p = run_probe("env", {}, 1 << 20, {{"LC_ALL", "de_DE.UTF-8"}});
  ASSERT_TRUE(p.has_value());
  EXPECT_THAT(p->stdout_text, HasSubstr("GIT_DIR=/x\n"));
  EXPECT_THAT(p->stdout_text, HasSubstr("STARSHIP_SHELL=fish\n"));
  EXPECT_THAT(p->stdout_text, HasSubstr("LC_ALL=C\n"));
  EXPECT_THAT(p->stdout_text, Not(HasSubstr("LD_PRELOAD")));
}

// ---- running ---------------------------------------------------------------------------

TEST(RunCaptured, TimeOutKillsAndReapsTheChild) {
  auto t0 = std::chrono::steady_clock::now();
  auto r = run_captured("sleep", {"60"}, {}, 1024, 1s);
  double took = seconds_since(t0);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(std::holds_alternative<TimedOut>(r.error()));
  // Only a lower bound is checked, with a little slack, so a slow machine cannot fail the test
  // here.
  EXPECT_GE(took, 0.99);
  // A killed child that nobody waited for would still be listed as a zombie, so an empty set
  // proves that it was reaped as well.
  EXPECT_TRUE(own_children().empty());
}

TEST(RunCaptured, EndlessOutputIsDrainedUnderTheCap) {
  // yes never stops writing; the call must not block on a full pipe nor keep the output.
  auto r = run_captured("yes", {}, {}, 64 * 1024, 1s);
  // yes writes far more than 64 KiB within the second, yet the error is the time-out and not the
  // size: passing the cap does not end the run early.
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(std::holds_alternative<TimedOut>(r.error()));
  EXPECT_TRUE(own_children().empty());
}

TEST(RunCaptured, OversizedOutputAndProbeCap) {
  TempHome home;
  fs::path big = home.root() / "big.txt";
  std::ofstream(big) << std::string(2 * 1024 * 1024, 'a');
  // The same 2 MiB file is an error for run_captured under a 1 MiB cap, whereas run_probe below
  // cuts the text at the cap and still reports success. That success also shows that the rest was
  // drained, since cat could not have finished otherwise.
  auto r = run_captured("cat", {big.string()}, {}, 1024 * 1024, 10s);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(std::holds_alternative<OutputTooLarge>(r.error()));

  auto p = run_probe("cat", {big.string()}, 1024 * 1024, {});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->stdout_text.size(), 1024u * 1024u);
  EXPECT_TRUE(p->success);

  // Exactly at the cap is not too large.
  auto exact = run_captured("head", {"-c", "1048576", big.string()}, {}, 1024 * 1024, 10s);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->stdout_text.size(), 1024u * 1024u);
}

TEST(RunCaptured, GrandchildHoldingThePipeDoesNotHangTheCall) {
  TempHome home;
  fs::path pidfile = home.root() / "grandchild.pid";
  // Returns 0 when the file is missing, empty or holds no usable number. The test for pid > 1
  // matters because the result goes to kill, where 0 means the caller's own process group and 1 is
  // the init process.
  auto grandchild = [&] {
    std::ifstream in(pidfile);
    pid_t pid = 0;
    return in >> pid && pid > 1 ? pid : 0;
  };
  // A call that waited for the pipe's end would return only after the grandchild ended, so it
  // must still be there when the call is back (unless a time-out came before the shell started it).
  auto held_and_kill = [&](bool started) {
    const pid_t pid = grandchild();
    // Signal 0 delivers nothing and only reports whether the process exists. Without a pid the
    // answer is true only if the caller allowed for a shell that had not got as far as writing it.
    const bool alive = pid == 0 ? !started : ::kill(pid, 0) == 0;
    if (pid != 0) ::kill(pid, SIGKILL);
    return alive;
  };
  // The child ends at once, the grandchild keeps stdout open: the readers get a second.
  auto r = run_captured("sh", {"-c", "sleep 30 & echo $! > \"$1\"; echo early", "sh", pidfile.string()}, {},
                        4096, 5s);
  // This comes before the ASSERT lines on purpose: they may leave the test, and the sleeping
  // grandchild would then live on for up to 30 seconds.
  EXPECT_TRUE(held_and_kill(true));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->stdout_text, "early\n");

  // The child itself outlives the time-out while the grandchild holds the pipe.
  fs::remove(pidfile);
  // The word after the script becomes $0 and the path becomes $1, so the path needs no quoting
  // inside the script text.
  auto t = run_captured("sh", {"-c", "sleep 30 & echo $! > \"$1\"; sleep 30", "sh", pidfile.string()}, {},
                        4096, 1s);
  EXPECT_TRUE(held_and_kill(false));
  ASSERT_FALSE(t.has_value());
  EXPECT_TRUE(std::holds_alternative<TimedOut>(t.error()));
  // The grandchild is a child of the shell and not of this process, so this looks at the shells
  // alone.
  EXPECT_TRUE(own_children().empty());
}

TEST(RunCaptured, ExitCodeAndBothStreams) {
  // A non-zero exit is not an error of the call: the result has a value, with both streams kept
  // apart and success set to false.
  auto r = run_captured("sh", {"-c", "echo out; echo err >&2; exit 1"}, {}, 1024, 10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->stdout_text, "out\n");
  EXPECT_EQ(r->stderr_text, "err\n");
  EXPECT_FALSE(r->success);

  // Death by a signal is reported in the same way as a failing exit code.
  auto killed = run_captured("sh", {"-c", "kill -9 $$"}, {}, 1024, 10s);
  ASSERT_TRUE(killed.has_value());
  EXPECT_FALSE(killed->success);

  // The printf program turns the two octal escapes into the raw bytes 0xFF and 0xFE. Each invalid
  // byte is replaced by its own U+FFFD, which is EF BF BD in UTF-8.
  auto bad = run_captured("printf", {"\\377\\376ok"}, {}, 1024, 10s);
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(bad->stdout_text, "\xEF\xBF\xBD\xEF\xBF\xBDok");
}

TEST(RunCaptured, NamesAndArgumentsAreNeverInterpreted) {
  TempHome home;
  fs::path marker = home.root() / "marker";
  // The whole string is taken as one program name, and no such file exists. A shell would have
  // split it at the semicolon and created the marker.
  auto start = run_captured("echo hi; touch " + marker.string(), {}, {}, 1024, 5s);
  ASSERT_FALSE(start.has_value());
  ASSERT_TRUE(std::holds_alternative<StartFailure>(start.error()));
  EXPECT_EQ(std::get<StartFailure>(start.error()).text, "No such file or directory (os error 2)");
  EXPECT_FALSE(run_probe("$(touch " + marker.string() + ")", {}, 1024, {}).has_value());
  fs::path plain = make_script(home.root() / "bin", "plain", "exit 0", /*exec=*/false);
  // The file exists but lacks the execute bit, so the start fails with error 13 rather than 2.
  auto denied = run_captured(plain.string(), {}, {}, 1024, 5s);
  ASSERT_FALSE(denied.has_value());
  EXPECT_EQ(std::get<StartFailure>(denied.error()).text, "Permission denied (os error 13)");

  // printf reuses its format for each further argument, so the output is the four other arguments,
  // each followed by "|". The last one would turn into file names if a shell expanded it.
  std::vector<std::string> args = {"%s|", "$(touch " + marker.string() + ")", "; touch " + marker.string(),
                                   "`touch " + marker.string() + "`", "*"};
  auto r = run_captured("printf", args, {}, 4096, 5s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->stdout_text, args[1] + "|" + args[2] + "|" + args[3] + "|*|");
  // One check at the end covers each attempt above, as they all name the same marker.
  EXPECT_FALSE(fs::exists(marker));
}

TEST(RunCaptured, StdinIsTheNullDevice) {
  // cat reads until its input ends. With the null device that happens at once; with an inherited
  // terminal it would wait until the time-out.
  auto r = run_captured("cat", {}, {}, 1024, 5s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->stdout_text, "");
  EXPECT_TRUE(r->success);
}

TEST(RunCaptured, OnlyStandardDescriptorsAreInherited) {
  // ls lists its own descriptors, so one leaked from this process would show up as an additional
  // number.
  auto r = run_captured("ls", {"/proc/self/fd"}, {}, 4096, 5s);
  ASSERT_TRUE(r.has_value());
  // 0, 1, 2 and the descriptor ls opens for the listing itself.
  EXPECT_EQ(r->stdout_text, "0\n1\n2\n3\n");
}

// Reads until the end of the pipe and then closes fd, so the caller must not close it again. The
// end comes only when each write end is closed; a read error also stops the loop.
std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

TEST(SpawnChild, PipesProcessGroupAndWorkingFolder) {
  TempHome home;
  ChildCommand cat;
  cat.program = "cat";
  cat.stdin_mode = StdioMode::Pipe;
  cat.stdout_mode = StdioMode::Pipe;
  auto started = spawn_child(cat);
  ASSERT_TRUE(started.has_value()) << started.error();
  // Five bytes fit into the pipe, so the write cannot block. The close that follows gives cat its
  // end of input; without it cat would keep running and read_all would never return.
  ASSERT_EQ(::write(started->stdin_fd, "hello", 5), 5);
  ::close(started->stdin_fd);
  EXPECT_EQ(read_all(started->stdout_fd), "hello");
  // Standard error was not asked for as a pipe, and -1 marks that there is no descriptor to close.
  EXPECT_EQ(started->stderr_fd, -1);
  auto status = wait_child(started->pid);
  ASSERT_TRUE(status.has_value());
  // wait_child returns the raw wait status, so the exit code has to be taken out with the W
  // macros.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);

  // A detached start leads its own process group, in the folder it was given.
  ChildCommand sh;
  sh.program = "sh";
  // Field 5 of the stat file is the process group. $$ keeps the pid of the main shell inside the
  // command substitution, so all three values describe the process that was started.
  sh.args = {"-c", "echo $$ $(cut -d' ' -f5 /proc/$$/stat) $(pwd)"};
  sh.stdout_mode = StdioMode::Pipe;
  sh.new_process_group = true;
  sh.cwd = home.root().string();
  auto detached = spawn_child(sh);
  ASSERT_TRUE(detached.has_value());
  std::istringstream in(read_all(detached->stdout_fd));
  std::string pid, pgrp, cwd;
  in >> pid >> pgrp >> cwd;
  EXPECT_EQ(pid, std::to_string(detached->pid));
  // A process whose group number equals its own pid is the leader of that group.
  EXPECT_EQ(pgrp, pid);
  EXPECT_EQ(cwd, home.root().string());
  ASSERT_TRUE(wait_child(detached->pid).has_value());
  EXPECT_FALSE(wait_child(detached->pid).has_value());  // reaped once, never twice
}

TEST(TryWaitChild, ReportsARunningChildThenReapsItOnce) {
  ChildCommand sh;
  sh.program = "sh";
  // read blocks until standard input ends, so the child is certain to be running at the first
  // check. It exits with 3 once the pipe is closed.
  sh.args = {"-c", "read line; exit 3"};
  sh.stdin_mode = StdioMode::Pipe;
  auto started = spawn_child(sh);
  ASSERT_TRUE(started.has_value()) << started.error();
  auto running = try_wait_child(started->pid);
  ASSERT_TRUE(running.has_value());
  // The outer value says that the query worked; the empty inner one says that the child has not
  // ended yet.
  EXPECT_FALSE(running->has_value());
  ::close(started->stdin_fd);
  std::expected<std::optional<int>, int> ended;
  // Polls every 10 ms for at most 6000 rounds, about 60 seconds, and stops early on an error or as
  // soon as a status is there.
  for (int i = 0; i < 6000; ++i) {
    ended = try_wait_child(started->pid);
    if (!ended || *ended) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(ended.has_value() && ended->has_value());
  EXPECT_TRUE(WIFEXITED(**ended) && WEXITSTATUS(**ended) == 3);
  // The successful call above already reaped the child, so the kernel no longer knows it as ours
  // and answers ECHILD.
  EXPECT_EQ(try_wait_child(started->pid), std::unexpected(ECHILD));
}

TEST(RunProbe, HangingProgramYieldsNothingAfterFiveSeconds) {
  auto t0 = std::chrono::steady_clock::now();
  // run_probe takes no time-out argument; the five seconds are its own limit.
  auto p = run_probe("sleep", {"60"}, 1024, {});
  double took = seconds_since(t0);
  EXPECT_FALSE(p.has_value());
  EXPECT_GE(took, 4.99);
  EXPECT_TRUE(own_children().empty());
}

// ---- versions --------------------------------------------------------------------------

TEST(VersionExtraction, Table) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  // A token straight after the word "version" is preferred, and otherwise the first fitting token
  // anywhere counts. In "version 12" the 12 has no dot and is passed over, so 0.9 from the next
  // line is the result. The last case has the right shape, but its 66 characters give nothing.
  const std::vector<Case> cases = {
      {"fish, version 3.6.0", "3.6.0"},
      {"zsh 5.9 (x86_64-debian-linux-gnu)", "5.9"},
      {"foot version: 1.13.1 -pgo +ime", "1.13.1"},
      {"Version: v2.4.1", "2.4.1"},
      {"tool (v1.2)", "1.2"},
      {"no digits here\nat all", std::nullopt},
      {"wezterm 20240203-110809-5046fc22", "20240203-110809-5046fc22"},
      {"Version is 1.99.0", "1.99.0"},          // "is" after "version": second pass
      {"build 2024 v1.x\nrelease 3.1", "3.1"},  // 1.x has no digit after the dot
      {"prog version\n4.5.6", "4.5.6"},         // "version" as last word of its line
      {"version 12\nother 0.9", "0.9"},
      {"x\r\n  \r\ny 7.1\r\n", "7.1"},
      {"date 20240203", std::nullopt},  // eight digits without "-"
      {"[1.2.3]", "1.2.3"},
      {std::string("v") + std::string(64, '1') + ".1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_version(c.text), c.expected) << c.text;
  // Quotes and brackets around the token go first, then a leading v, but only when a digit follows
  // it; so "v" and "vx1" stay as they are.
  EXPECT_EQ(clean_version_token("\"(v1.0)\""), "1.0");
  EXPECT_EQ(clean_version_token("v"), "v");
  EXPECT_EQ(clean_version_token("vx1"), "vx1");
  EXPECT_TRUE(is_version_like("1.2"));
  EXPECT_FALSE(is_version_like("1."));
  EXPECT_FALSE(is_version_like("a1.2"));
  // Without a dot, a date-like form also counts: eight digits before the "-" are accepted, seven
  // are not.
  EXPECT_TRUE(is_version_like("12345678-1"));
  EXPECT_FALSE(is_version_like("1234567-1"));
}

// Lists paths only, so comparing two listings reveals entries that were created or removed, but
// not a file whose contents changed.
std::string tree_listing(const fs::path& root) {
  std::string out;
  for (const auto& e : fs::recursive_directory_iterator(root)) out += e.path().string() + "\n";
  return out;
}

// The Debian package's upstream version: "5.2.15-2+b2" -> "5.2.15", "1:2.3-1" -> "2.3".
// The real database, not the stand-in that the fixture puts first on PATH.
std::optional<std::string> debian_upstream_version(const std::string& package) {
  auto r = run_captured("/usr/bin/dpkg-query", {"-W", "-f", "${Version}", package}, {}, 4096, 10s);
  // A package unknown to dpkg makes the query fail, which ends here as no value.
  if (!r || !r->success || r->stdout_text.empty()) return std::nullopt;
  std::string v = r->stdout_text;
  if (auto colon = v.find(':'); colon != std::string::npos) v = v.substr(colon + 1);
  // Cuts at the last "-" because the upstream part may itself contain one. Without any "-", rfind
  // gives npos and the whole text is kept.
  return v.substr(0, v.rfind('-'));
}

TEST(ProbeVersionIsolated, RealProgramsReportTheirPackagedVersion) {
  TempHome home;
  fs::path tmp = home.root() / "tmp";
  fs::create_directories(tmp);
  // The probes create their throw-away homes below TMPDIR. Pointing it at an empty folder makes
  // anything left behind visible at the end.
  home.set_env("TMPDIR", tmp.string());
  std::string before = tree_listing(home.home());
  int probed = 0;
  for (std::string program : {"bash", "fish", "zsh", "kitty", "foot"}) {
    auto path = find_executable(program);
    if (!path) {
      std::cout << "[ SKIPPED  ] " << program << " is not installed\n";
      continue;
    }
    auto expected = debian_upstream_version(program);
    ASSERT_TRUE(expected.has_value()) << program;
    auto got = probe_version_isolated(*path, {"--version"});
    ASSERT_TRUE(got.has_value()) << program;
    // Only the beginning is compared, since a program may print more than the package version,
    // such as the "(1)-release" that bash puts after 5.2.15.
    EXPECT_EQ(got->substr(0, expected->size()), *expected) << program << " printed " << *got;
    ++probed;
  }
  if (probed == 0) GTEST_SKIP() << "none of bash, fish, zsh, kitty, foot is installed";
  EXPECT_EQ(tree_listing(home.home()), before);
  EXPECT_TRUE(fs::is_empty(tmp)) << "throw-away homes left behind";
}

TEST(ProbeVersionIsolated, StandInsAndThrowAwayHome) {
  TempHome home;
  fs::path tmp = home.root() / "tmp";
  fs::create_directories(tmp);
  home.set_env("TMPDIR", tmp.string());
  struct Case {
    std::string program;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"wezterm", "20240203-110809-5046fc22"},
      {"starship", "1.17.1"},
      {"fastfetch", "2.8.10"},
      {"ghostty", "1.0.1"},
      {"eza", "0.20.10"},
      {"hyfetch", "1.99.0"},
      {"nu", "0.101.0"},
      {"oh-my-posh", "19.11.4"},
      {"matugen", "2.4.1"},
      {"onefetch", "2.21.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(probe_version_isolated(c.program, {"--version"}), c.expected) << c.program;

  // A failing program's output still counts; a silent one gives nothing.
  home.set_env("FAKE_STARSHIP_MODE", "noversion");
  EXPECT_EQ(probe_version_isolated("starship", {"--version"}), std::nullopt);

  // The probe sees its own HOME and XDG folders inside a fresh 0700 folder.
  fs::path seen = home.root() / "seen";
  // The script writes what it sees to a file outside its HOME, because that folder no longer
  // exists once the probe has returned. The first line is the folder's mode, the second the five
  // paths.
  fs::path script = make_script(home.root() / "bin", "showhome",
                                "stat -c '%a' \"$HOME\" > " + seen.string() +
                                    "; echo \"$HOME $XDG_CONFIG_HOME "
                                    "$XDG_DATA_HOME $XDG_STATE_HOME $XDG_CACHE_HOME\" >> " +
                                    seen.string() + "; echo showhome 1.0");
  EXPECT_EQ(probe_version_isolated(script.string(), {}), "1.0");
  std::istringstream in(test::read_file(seen));
  std::string mode, h, cfg, data, state, cache;
  in >> mode >> h >> cfg >> data >> state >> cache;
  EXPECT_EQ(mode, "700");
  EXPECT_THAT(h, ::testing::StartsWith((tmp / "zarnwick-probe-home.").string()));
  // Exactly six characters follow the fixed prefix of the folder name.
  EXPECT_EQ(h.size(), (tmp / "zarnwick-probe-home.").string().size() + 6);
  EXPECT_EQ(cfg, h + "/.config");
  EXPECT_EQ(data, h + "/.local/share");
  EXPECT_EQ(state, h + "/.local/state");
  EXPECT_EQ(cache, h + "/.cache");
  // The probe deletes its throw-away home before it returns.
  EXPECT_FALSE(fs::exists(h));

  // No usable temporary folder: nothing, and nothing started.
  home.set_env("TMPDIR", (home.root() / "missing").string());
  EXPECT_EQ(probe_version_isolated("starship", {"--version"}), std::nullopt);
}

TEST(RunProbe, ProblemsAreLoggedUnderTheRunnerTarget) {
  TempHome home;
  // The level has to be set before init_logging, and the entry for the process target is needed
  // because plain "info" would drop the debug message checked below.
  home.set_env("SPDLOG_LEVEL", "info,zarnwick_lib::system::process=debug");
  logging::init_logging();
  if (!logging::enabled(logging::Level::Debug, "zarnwick_lib::system::process"))
    GTEST_SKIP() << "the logger was set up earlier in this process with another filter";
  fs::path captured = home.root() / "stderr.txt";
  std::fflush(stderr);
  // Keeps a copy of the real standard error so that it can be put back. Swapping descriptor 2
  // itself also catches output written without going through the C stream.
  int saved = ::dup(2);
  int fd = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, 2);
  ::close(fd);
  EXPECT_FALSE(run_probe("zw-no-such-program", {"--version", "a\"b"}, 1024, {}).has_value());
  // With this folder missing, the second probe stops before it starts anything and logs the
  // warning instead of a start failure.
  home.set_env("TMPDIR", (home.root() / "missing").string());
  EXPECT_FALSE(probe_version_isolated("zw-no-such-program", {"--version"}).has_value());
  // Flushing before the swap back sends buffered text to the file; the flush before the first swap
  // keeps earlier text out of it.
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::string log = test::read_file(captured);
  // The argument a"b appears with its quote escaped, so the logged list stays unambiguous.
  EXPECT_THAT(log, HasSubstr(" DEBUG zarnwick_lib::system::process] Failed to execute probe command "
                             "\"zw-no-such-program\" with args [\"--version\", \"a\\\"b\"]: "
                             "No such file or directory (os error 2)\n"));
  EXPECT_THAT(log,
              HasSubstr(" WARN  zarnwick_lib::system::process] no throw-away HOME for the version probe of "
                        "\"zw-no-such-program\"; skipped\n"));
}

TEST(DebugForms, QuotesAndLists) {
  EXPECT_EQ(debug_quote("fc-list"), "\"fc-list\"");
  // The quote, the backslash and the line break are each written as a backslash escape, which
  // keeps the result on one line.
  EXPECT_EQ(debug_quote("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
  EXPECT_EQ(debug_list({":scalable=true", "family"}), "[\":scalable=true\", \"family\"]");
  EXPECT_EQ(debug_list({}), "[]");
}

}  // namespace
}  // namespace zarnwick::system::process
