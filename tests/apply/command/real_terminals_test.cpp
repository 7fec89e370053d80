// The real terminals take what an apply wrote: a running kitty on an X server of its own reloads
// on the apply's SIGUSR1 and shows the new colours (read back through its remote control, turned
// on from the command line only), and Konsole itself lists the written profile.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "design/presets/builtin.hpp"
#include "design/store/draft.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "support/gallery_colours.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"
#include "system/scan.hpp"
#include "workbench/draft/colors.hpp"

namespace zarnwick::apply::command {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;
using namespace std::chrono_literals;
namespace process = system::process;

// Xvfb on the first free display, which it picks itself and names once it takes clients.
class XServer {
 public:
  XServer() {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::dup2(ready[1], 3);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", "800x600x24",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    std::string number;
    char c = 0;
    while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::optional<std::string>& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::optional<std::string> display_;
};

class RealTerminalsAfterApply : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    system::testing::reset_scan_cache();
    home.set_env("SHELL", "/usr/bin/bash");
  }
  void TearDown() override {
    CommandTest::TearDown();
    system::testing::reset_scan_cache();
  }
  // A built-in design as the draft of `terminal`, its background `bg`.
  void store_draft(const std::string& terminal, const std::string& bg) {
    auto d = design::presets::builtin_presets().front().design;
    d.name = "Abendrot";
    d.extra["v2_target_terminal"] = Json(terminal);
    ASSERT_TRUE(design::store::save_draft(d));
    ASSERT_TRUE(call("v2_save_draft_colors", Json{{"terminalId", terminal}, {"bgHex", bg}})->ok);
  }
  std::shared_ptr<commands::test::Answer> apply(const std::string& terminal) {
    return call("v2_apply_draft", Json{{"terminalId", terminal}, {"applyAll", false}});
  }

  test::TempHome home;
  test::LanguageScope english_{true};
};

// Every colour `kitty @ get-colors` names over the socket, none while it does not answer.
std::map<std::string, std::string> kitty_colours(const std::string& socket) {
  std::map<std::string, std::string> out;
  auto run = process::run_captured("kitty", {"@", "--to", "unix:" + socket, "get-colors"}, {}, 1 << 16, 20s);
  if (!run || !run->success) return out;
  const std::string& text = run->stdout_text;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (const std::size_t space = line.find(' '); space != std::string::npos)
      out[line.substr(0, space)] = line.substr(line.find_last_of(' ') + 1);
    at = end + 1;
  }
  return out;
}

// What `kitty @ get-colors` says for one colour, empty while it does not answer.
std::string kitty_colour(const std::string& socket, const std::string& name) {
  const auto all = kitty_colours(socket);
  const auto it = all.find(name);
  return it == all.end() ? "" : it->second;
}

// Polls `probe` until it gives `wanted` or the child has ended (then reaped: `child` becomes -1);
// a wait for a real program, not a bound on its speed: the deadline only keeps a hung program
// from holding the test forever.
template <class Probe>
std::string wait_for(Probe probe, const std::string& wanted, pid_t& child) {
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  std::string last;
  while (std::chrono::steady_clock::now() < deadline) {
    last = probe();
    if (last == wanted) return last;
    auto ended = process::try_wait_child(child);
    if (!ended || *ended) {
      child = -1;
      return last;
    }
    std::this_thread::sleep_for(100ms);
  }
  return last;
}

// A kitty window with its remote control on a socket of the test's own, ended with the test.
class KittyWindow {
 public:
  explicit KittyWindow(std::string socket) : socket_(std::move(socket)) {}
  ~KittyWindow() {
    if (pid > 0) process::kill_and_reap(pid);
  }
  KittyWindow(const KittyWindow&) = delete;
  KittyWindow& operator=(const KittyWindow&) = delete;

  // Started until it shows the user's background. Once its remote control answers, kitty has
  // its signal handling in place: the apply's SIGUSR1 reloads. A start that ends before that
  // (killed by a signal of an older build running at the same time) is tried again.
  std::string start(const std::string& display, const std::string& background) {
    process::ChildCommand kitty;
    kitty.program = "kitty";
    kitty.args = {"-o", "allow_remote_control=yes", "--listen-on", "unix:" + socket_};
    kitty.env.set("DISPLAY", display);
    kitty.new_process_group = true;
    std::string shown;
    for (int attempt = 0; attempt < 5 && shown != background; ++attempt) {
      if (pid > 0) process::kill_and_reap(std::exchange(pid, -1));
      auto started = process::spawn_child(kitty);
      if (!started) return started.error();
      pid = started->pid;
      shown = wait_for([&] { return colour("background"); }, background, pid);
    }
    return shown;
  }
  std::string colour(const std::string& name) const { return kitty_colour(socket_, name); }
  std::map<std::string, std::string> colours() const { return kitty_colours(socket_); }

  pid_t pid = -1;

 private:
  std::string socket_;
};

std::string reload_result(const Json& reply) {
  for (const auto& c : reply["components"])
    if (c["component"] == "kitty") return c["result"].get<std::string>();
  return "";
}

TEST_F(RealTerminalsAfterApply, RunningKittyShowsTheAppliedColoursAfterTheReload) {
  XServer x;
  if (!x.display()) GTEST_SKIP() << "no X server: Xvfb could not be started";
  home.write(".config/kitty/kitty.conf", "background #102a3c\nforeground #f0e6c8\n");
  store_draft("kitty", "#3a1f5c");
  KittyWindow window((home.root() / "kitty.sock").string());
  ASSERT_EQ(window.start(*x.display(), "#102a3c"), "#102a3c") << "kitty did not start with the user's own colours";
  // Beside the window a kitty that is no window (as `kitty +kitten ssh` is): SIGUSR1 would end it.
  process::ChildCommand sleeper;
  sleeper.program = "kitty";
  sleeper.args = {"+runpy", "import time; time.sleep(600)"};
  sleeper.new_process_group = true;
  struct Reap {
    pid_t pid = -1;
    ~Reap() {
      if (pid > 0) process::kill_and_reap(pid);
    }
  } sleeping;
  auto slept = process::spawn_child(sleeper);
  ASSERT_TRUE(slept) << slept.error();
  sleeping.pid = slept->pid;
  const fs::path comm = fs::path("/proc") / std::to_string(sleeping.pid) / "comm";
  ASSERT_EQ(test::read_file(comm), "kitty\n") << "the apply would not see it as a kitty";

  auto reply = apply("kitty");
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  EXPECT_EQ(reload_result(reply->value), "reloaded") << reply->value.dump();
  EXPECT_EQ(wait_for([&] { return window.colour("background"); }, "#3a1f5c", window.pid), "#3a1f5c");
  auto ended = process::try_wait_child(sleeping.pid);
  ASSERT_TRUE(ended);
  EXPECT_FALSE(*ended) << "the kitty that is no window lives on; it ended with " << ended->value_or(-1);
}

// Each gallery preset loaded as the page loads it and applied: the running kitty shows a cursor
// that can be seen on the preset's background, and a light preset's ANSI colours are those of a
// light palette.
TEST_F(RealTerminalsAfterApply, RunningKittyShowsEveryGalleryPresetWithAVisibleCursor) {
  XServer x;
  if (!x.display()) GTEST_SKIP() << "no X server: Xvfb could not be started";
  home.write(".config/kitty/kitty.conf", "background #102a3c\n");
  KittyWindow window((home.root() / "kitty.sock").string());
  ASSERT_EQ(window.start(*x.display(), "#102a3c"), "#102a3c") << "kitty did not start with the user's own colours";
  const Json golden = test::golden_preset_calls();
  ASSERT_TRUE(golden.is_object());
  const auto light_palettes = test::light_palette_ansi();
  int shown = 0;
  for (const auto& [preset, calls] : golden.items()) {
    if (preset == "no-such-look") continue;
    SCOPED_TRACE(preset);
    std::string bg;
    for (const Json& c : calls) {
      if (c["cmd"] == "v2_load_preset") bg = c["args"]["bgHex"];
      const auto answer = call(c["cmd"].get<std::string>(), c.contains("args") ? c["args"] : Json::object());
      ASSERT_TRUE(answer->ok) << c["cmd"] << " " << answer->value.dump();
    }
    auto reply = apply("kitty");
    ASSERT_TRUE(reply->ok) << reply->value.dump();
    EXPECT_EQ(reload_result(reply->value), "reloaded") << reply->value.dump();
    // One whole answer that shows the new background (kitty answers nothing while it reloads).
    std::map<std::string, std::string> colours;
    const auto answered = [&] {
      colours = window.colours();
      return colours.count("cursor") ? colours["background"] : std::string();
    };
    ASSERT_EQ(wait_for(answered, bg, window.pid), bg) << "no cursor colour, or not the preset's background";
    const double contrast =
        workbench::draft::contrast_ratio(test::hex_colour(colours.at("cursor")), test::hex_colour(bg));
    EXPECT_GE(contrast, 3.0) << "cursor " << colours.at("cursor") << " on " << bg;
    std::string ansi_text;
    std::vector<std::string> ansi;
    for (int i = 0; i < 16; ++i) {
      const auto it = colours.find("color" + std::to_string(i));
      ansi.push_back(it == colours.end() ? "" : it->second);
      ansi_text += " " + ansi.back();
    }
    if (test::light_background(test::hex_colour(bg)))
      EXPECT_NE(std::find(light_palettes.begin(), light_palettes.end(), ansi), light_palettes.end())
          << "ANSI colours of no light palette:" << ansi_text;
    std::cout << "[ info ] " << preset << ": background " << bg << ", cursor " << colours.at("cursor") << " ("
              << fmt::format("{:.2f}", contrast) << ":1), ANSI" << ansi_text << "\n";
    ++shown;
  }
  EXPECT_EQ(shown, 9);
}

TEST_F(RealTerminalsAfterApply, KonsoleListsTheWrittenProfile) {
  store_draft("konsole", "#3a1f5c");
  const process::EnvList offscreen = {{"QT_QPA_PLATFORM", "offscreen"}};
  auto before = process::run_captured("konsole", {"--list-profiles"}, offscreen, 1 << 16, 60s);
  ASSERT_TRUE(before && before->success) << (before ? before->stderr_text : "konsole did not run");
  EXPECT_EQ(before->stdout_text.find("Zarnwick\n"), std::string::npos);

  auto reply = apply("konsole");
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  auto after = process::run_captured("konsole", {"--list-profiles"}, offscreen, 1 << 16, 60s);
  ASSERT_TRUE(after && after->success) << (after ? after->stderr_text : "konsole did not run");
  EXPECT_NE(after->stdout_text.find("Zarnwick\n"), std::string::npos) << after->stdout_text;
}

}  // namespace
}  // namespace zarnwick::apply::command
