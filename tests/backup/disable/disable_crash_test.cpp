// Turning the system information off, killed with SIGKILL after each step the engine stored:
// every file is wholly old or wholly new, the interrupted transaction is offered, rolling back
// gives the files from before, finalising the ones after, and a fresh turn-off then succeeds.
#include <sys/wait.h>

#include <map>

#include <gtest/gtest.h>

#include "adapters/managed/managed_block.hpp"
#include "backup/disable_area.hpp"
#include "backup/recovery.hpp"
#include "lib/paths.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
namespace managed = adapters::managed;

// Records presence as well as text: a missing path becomes nullopt, which differs from an empty
// file. symlink_status looks at the path itself, so a dangling link would count as present.
std::map<fs::path, std::optional<std::string>> contents(const std::vector<fs::path>& paths) {
  std::map<fs::path, std::optional<std::string>> out;
  for (const auto& p : paths) out[p] = fs::exists(fs::symlink_status(p)) ? std::optional(test::read_file(p)) : std::nullopt;
  return out;
}

TEST(DisableCrash, KilledAfterEachStepIsOldOrNewAndRecoverable) {
  // Both blocks hold nothing but the starter call, so turning off empties them and each start file
  // shrinks to the user's one line.
  const std::string posix_block =
      "case $- in\n    *i*)\n        if [ -x \"$HOME/.local/bin/zarnwick-fetch\" ]; then\n"
      "            \"$HOME/.local/bin/zarnwick-fetch\"\n        fi\n        ;;\nesac\n";
  const std::string fish_block =
      "if status is-interactive\n    if test -x \"$HOME/.local/bin/zarnwick-fetch\"\n"
      "        \"$HOME/.local/bin/zarnwick-fetch\"\n    end\nend\n";
  // Five files change, so steps 0 to 4 each stop the child after a different write. Only after
  // step 4 is everything in place.
  for (std::size_t step = 0; step < 5; ++step) {
    // A change whose every step is written is finalised; an unfinished one rolled back.
    for (auto action : {step == 4 ? InterruptedTransactionAction::finalize : InterruptedTransactionAction::rollback}) {
      SCOPED_TRACE(::testing::Message() << "step " << step << (action == InterruptedTransactionAction::rollback ? " rollback" : " finalize"));
      // Every round needs a fresh home, because the journal and files of the round before would
      // spoil the count of interrupted transactions.
      test::TempHome home;
      home.write(".bashrc", managed::upsert_managed_block("# bash of mine\n", "#", posix_block).value());
      home.write(".zshrc", managed::upsert_managed_block("# zsh of mine\n", "#", posix_block).value());
      home.write(".config/fish/config.fish", managed::upsert_managed_block("# fish\n", "#", fish_block).value());
      home.write(".local/bin/zarnwick-fetch", "#!/bin/sh\n");
      home.write(".local/bin/.zarnwick-fetch.managed", "managed-by-zarnwick\n");
      // Planned before the child runs, in the same home, so its targets describe the new state
      // each file may be found in.
      auto planned = plan_area_disable(DisableArea{DisableArea::Kind::sysinfo, {}});
      ASSERT_TRUE(planned);
      // Three start files, the starter and its marker. There is no conf.d file here.
      ASSERT_EQ(planned->size(), 5u);
      std::vector<fs::path> paths;
      for (const auto& t : *planned) paths.push_back(t.path);
      const auto before = contents(paths);

      // system() goes through a shell, so the kill arrives either as a signal or as an exit status
      // of 128 plus the signal number: 137 for SIGKILL. A normal end with 0 or a rejection with 3
      // fails the check.
      const int status = std::system((std::string(ZW_DISABLE_CHILD) + " sysinfo " + std::to_string(step)).c_str());
      ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) > 128)) << status;

      // Each file as it was or as the plan wanted it, never anything else.
      for (const auto& t : *planned) {
        const bool exists = fs::exists(fs::symlink_status(t.path));
        // The plan wants this path gone. Finding it is fine as long as its text is still the old
        // one.
        if (std::holds_alternative<lib::SavedMissing>(t.state)) {
          if (exists) {
            EXPECT_TRUE(before.at(t.path) == test::read_file(t.path)) << t.path;
          }
          continue;
        }
        ASSERT_TRUE(exists) << t.path;
        auto now = lib::read_path_state(t.path);
        ASSERT_TRUE(now);
        EXPECT_TRUE(now->state == t.state || before.at(t.path) == test::read_file(t.path)) << t.path;
      }
      auto report = scan_interrupted_transactions(lib::journal_dir().value(), home.home(), lib::snapshots_dir().value());
      ASSERT_TRUE(report);
      // The killed run must be offered exactly once, and its id is needed to resolve it.
      ASSERT_EQ(report->candidates.size(), 1u);
      auto resolved = resolve_interrupted_transaction(report->candidates[0].transaction_id, action,
                                                      lib::journal_dir().value(), lib::snapshots_dir().value(), home.home());
      ASSERT_TRUE(resolved) << lib::describe_app_error(resolved.error());
      if (action == InterruptedTransactionAction::rollback) {
        // The turn-off is repeated after the rollback to show that neither a lock nor a journal
        // entry is left in its way.
        EXPECT_TRUE(contents(paths) == before);
        auto again = disable_area("sysinfo", true);
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(again->changed_files.size(), 5u);
      }
      // True on both ways: finalising keeps the new files, and after a rollback the repeated
      // turn-off has produced them.
      EXPECT_EQ(test::read_file(home.home() / ".bashrc"), "# bash of mine\n");
      EXPECT_EQ(test::read_file(home.config() / "fish/config.fish"), "# fish\n");
      EXPECT_FALSE(fs::exists(home.home() / ".local/bin/.zarnwick-fetch.managed"));
    }
  }
}

}  // namespace
}  // namespace zarnwick::backup
