// A process capturing the original state, killed with SIGKILL at random moments, leaves the
// state folder absent, empty or holding a state that validates, and the next capture finishes.
#include <sys/stat.h>

#include <chrono>
#include <random>

#include <gtest/gtest.h>

#include "adapters/registry/registry.hpp"
#include "backup/capture.hpp"
#include "backup/original_state.hpp"
#include "lib/paths.hpp"
#include "support/app_error_print.hpp"
#include "support/crash_child.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What the folder holds, leftover temporary files of a killed write aside.
std::vector<std::string> own_entries(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // The entry .locked does pass this filter, so a marker left without its document still shows
    // up as content and fails the check on original.json below.
    if (!name.starts_with(".zarnwick-tmp-")) out.push_back(name);
  }
  return out;
}

// The parent times one undisturbed capture, then repeats 200 rounds: clear the folders, start a
// child that captures, kill it after a random delay, judge what lies on disk, and run a capture in
// this process over it.
TEST(CaptureCrash, KilledCaptureLeavesNothingHalfDone) {
  test::TempHome home;
  std::string bashrc = "# bash\n";
  for (int i = 0; i < 80; ++i) {
    // The scripts are sourced from .bashrc, so one capture has to find and read 80 helpers of a
    // little over 2000 bytes besides the candidates themselves.
    const std::string name = "scripts/s" + std::to_string(i) + ".sh";
    home.write(name, "echo " + std::to_string(i) + "\n" + std::string(2000, '#') + "\n");
    bashrc += ". ~/" + name + "\n";
  }
  home.write(".bashrc", bashrc);
  home.write(".config/kitty/kitty.conf", test::read_file(test::kitty_example_conf()));
  const fs::path ist = lib::ist_state_dir().value();
  const fs::path backups = home.home() / "Zarnwick-Sicherung";
  system::SystemInfo snapshot;
  snapshot.terminals.push_back({"kitty", "kitty", "/usr/bin/kitty", "0.26.5", true});
  snapshot.shells.push_back({"bash", "bash", "/usr/bin/bash", "5.2.15", true});
  const auto context = default_capture_context().value();
  const auto registry = adapters::build_adapter_registry();
  // Both folders have to go. A stored state would turn the next capture into AlreadyPresent, and a
  // lone backup file would count as an earlier state and make it refuse.
  const auto reset = [&] {
    fs::remove_all(home.data() / "zarnwick");
    fs::remove_all(backups);
  };

  // How long one capture takes here: the kills spread over that time and a little beyond.
  const auto start = Clock::now();
  ASSERT_TRUE(std::holds_alternative<Captured>(
      capture_original_state(context, snapshot, registry, lib::local_now()).value()));
  // If the capture took 20000 us, the delays run from 0 to 30000 us, so some kills can also fall
  // after the last step.
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start) * 3 / 2;
  reset();

  // Seeded afresh in each run, so the same round number gets another delay next time.
  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<long> delay(0, span.count());
  int absent = 0, empty = 0, stored = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    reset();
    int ready = -1;
    const pid_t pid = test::start_reporting_child(ZW_CAPTURE_CHILD, {}, ready);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(test::kill_when_under_way(pid, ready, std::chrono::microseconds(delay(rng))));

    if (!fs::exists(ist)) {
      ++absent;
    } else {
      const auto entries = own_entries(ist);
      if (entries.empty()) {
        ++empty;
      } else {
        ASSERT_TRUE(fs::exists(ist / "original.json")) << "never .locked without original.json";
        auto loaded = load_original_state(ist);
        ASSERT_TRUE(loaded) << lib::describe_app_error(loaded.error());
        ++stored;
      }
    }
    // There is no reset before this call: it has to cope with exactly what the kill left,
    // capturing anew or accepting the document that is already stored.
    auto next = capture_original_state(context, snapshot, registry, lib::local_now());
    ASSERT_TRUE(next) << lib::describe_app_error(next.error());
    ASSERT_TRUE(std::holds_alternative<Captured>(*next) || std::holds_alternative<AlreadyPresent>(*next));
    ASSERT_TRUE(load_original_state(ist));
  }
  // How the kills spread over the three outcomes depends on timing, so the counts are printed and
  // not asserted.
  std::cout << "[ info ] 200 kills over " << span.count() << " us: folder absent " << absent << ", empty " << empty
            << ", a stored state " << stored << "\n";
}

}  // namespace
}  // namespace zarnwick::backup
