// A change of its HOME for the cleanup's crash tests:
//   cleanup_child apply [k]   applies a kitty draft
//   cleanup_child reset [k]   runs a factory reset
// With k the child kills itself with SIGKILL once step k's file is written and its journal
// stored. It prints the outcome as JSON, or the error's display text (exit 3).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "apply/command/apply_draft.hpp"
#include "backup/cleanup.hpp"
#include "design/document/document.hpp"
#include "design/store/draft.hpp"
#include "packages/package_lock.hpp"
#include "system/scan.hpp"

using namespace zarnwick;

namespace {

int run_apply() {
  auto draft = design::document::new_empty_design("c1", "Kind");
  draft.extra["v2_target_terminal"] = platform::json::Json("kitty");
  if (!design::store::save_draft(draft)) return 4;
  apply::command::ApplyDraftArgs args;
  args.terminal_id = "kitty";
  auto applied = apply::command::run_apply_draft(args);
  if (!applied) {
    std::printf("%s\n", applied.error().c_str());
    return 3;
  }
  std::printf("applied\n");
  return 0;
}

int run_reset() {
  auto paths = backup::cleanup_paths();
  if (!paths) return 4;
  backup::CleanupExecuteRequest request;
  request.mode = backup::CleanupMode::factory_reset;
  request.confirmed = true;
  const auto snapshot = system::scan_system();
  auto handle = packages::select_package_backend(snapshot);
  auto result = backup::execute_cleanup(snapshot, request, *paths, *handle.backend, *handle.runner);
  if (!result) {
    std::printf("%s\n", lib::describe_app_error(result.error()).c_str());
    return 3;
  }
  std::printf("%s\n", platform::json::write_compact(backup::cleanup_result_to_json(*result)).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return 2;
  if (argc == 3) {
    const std::size_t k = std::strtoul(argv[2], nullptr, 10);
    backup::set_step_written_observer([k](std::size_t step) {
      if (step == k) std::raise(SIGKILL);
    });
  }
  const std::string_view what = argv[1];
  if (what == "apply") return run_apply();
  if (what == "reset") return run_reset();
  return 2;
}
