#pragma once
// The aftermath of a change whose child was killed after one journal store: every path holds
// its old or its new state, the one interrupted transaction is resolved by the recovery
// (finalised when complete, else rolled back) to wholly new or wholly old files, and a
// finalised change is undone through its safety snapshot, ready for the next kill.
#include <sys/wait.h>

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "backup/recovery.hpp"
#include "backup/snapshots.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup::test_support {

using PathStates = std::map<std::filesystem::path, lib::SavedFileState>;

struct KillTally {
  int rolled_back = 0;
  int finalized = 0;
};

inline bool killed_by_sigkill(int status) {
  return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL);
}

inline void resolve_killed_change(const test::TempHome& home, const PathStates& old_states, const PathStates& new_states,
                                  KillTally& tally) {
  for (const auto& [path, old_state] : old_states) {
    const auto now = lib::read_path_state(path)->state;
    EXPECT_TRUE(now == old_state || now == new_states.at(path)) << path << " is a mix";
  }
  const auto journal = lib::journal_dir().value();
  const auto snapshots = lib::snapshots_dir().value();
  auto report = scan_interrupted_transactions(journal, home.home(), snapshots);
  ASSERT_TRUE(report);
  ASSERT_EQ(report->candidates.size(), 1u);
  const auto& candidate = report->candidates.front();
  const bool complete = candidate.kind == InterruptedTransactionKind::complete;
  auto resolved = resolve_interrupted_transaction(
      candidate.transaction_id, complete ? InterruptedTransactionAction::finalize : InterruptedTransactionAction::rollback,
      journal, snapshots, home.home());
  ASSERT_TRUE(resolved) << lib::describe_app_error(resolved.error());
  const auto& expected = complete ? new_states : old_states;
  for (const auto& [path, state] : expected) EXPECT_EQ(lib::read_path_state(path)->state, state) << path;
  if (!complete) {
    ++tally.rolled_back;
    return;
  }
  ++tally.finalized;
  auto back = restore_snapshot(lib::format_uuid(candidate.snapshot_id));
  ASSERT_TRUE(back) << lib::describe_app_error(back.error());
}

}  // namespace zarnwick::backup::test_support
