// Runs one change through the engine, the way every caller does, for the crash tests:
//   transaction_child <plan.json>
// The plan holds "files": the target states, in order. Under the lock, the child takes the
// safety snapshot of those paths and runs the transaction; it prints the outcome as JSON, or
// the error's display text, and exits 0 on success, 3 on a refused or rolled-back change.
#include <cstdio>

#include "backup/engine.hpp"
#include "lib/paths.hpp"
#include "persistence/transaction_lock.hpp"

using namespace zarnwick;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto text = lib::read_file_capped(argv[1], persistence::kStoredDocumentCap);
  if (!text) return 2;
  auto plan = platform::json::parse(*text);
  if (!plan) return 2;
  auto targets = persistence::read_saved_paths((*plan)["files"]);
  if (!targets) return 2;
  std::vector<std::filesystem::path> paths;
  for (const auto& t : *targets) paths.push_back(t.path);
  auto journal = lib::journal_dir().value();
  auto lock = persistence::acquire_transaction_lock(journal);
  if (!lock) return 2;
  auto safety = persistence::write_snapshot(paths, lib::snapshots_dir().value(), "Vor dem Anwenden des Designs", std::nullopt);
  if (!safety) {
    std::printf("%s\n", lib::describe_app_error(safety.error()).c_str());
    return 3;
  }
  auto outcome = backup::run_journaled_transaction(*targets, *safety, journal);
  if (!outcome) {
    std::printf("%s\n", lib::describe_app_error(outcome.error()).c_str());
    return 3;
  }
  std::printf("%s\n", platform::json::write_compact(backup::restore_outcome_to_json(*outcome)).c_str());
  return 0;
}
