// Back to the original state on a home folder of Debian's dotfiles: a kitty draft with prompt,
// system information and animation is applied, then the original state is restored exactly;
// the restore is killed after each step in turn and every crash is resolved to whole files.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "apply/command/apply_draft.hpp"
#include "backup/original_state.hpp"
#include "backup/recovery.hpp"
#include "backup/restore.hpp"
#include "backup/snapshots.hpp"
#include "design/document/document.hpp"
#include "design/store/draft.hpp"
#include "dotfiles_home.hpp"
#include "killed_change.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "lib/paths.hpp"
#include "persistence/journal.hpp"
#include "persistence/snapshot.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;

using test_support::kitty_draft;
using test_support::expect_listing_as_before;
using test_support::listing;

std::string kind_performed(const lib::SavedFileState& before, const lib::SavedFileState& after) {
  if (before == after) return "identical";
  if (std::holds_alternative<lib::SavedMissing>(before)) return "created";
  if (std::holds_alternative<lib::SavedMissing>(after)) return "deleted";
  if (before.index() != after.index()) return "type_changed";
  return "modified";
}

class RestoreRoundTrip : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (!test_support::stow_installed()) GTEST_SKIP() << "GNU stow is not installed";
    test_support::write_debian_dotfiles(home);
    if (HasFatalFailure()) return;
    // A folder of the user's beside the ones Zarnwick makes and removes again.
    home.write(".config/zarnwick/notes.txt", "mine\n");
    before_apply = listing(home);
    ASSERT_TRUE(design::store::save_draft(kitty_draft()));
    apply::command::ApplyDraftArgs args;
    args.terminal_id = "kitty";
    auto applied = apply::command::run_apply_draft(args);
    ASSERT_TRUE(applied) << applied.error();
    for (const auto& c : applied->components) EXPECT_NE(c.result, "failed") << c.component << ": " << c.detail.value_or("");
    after_apply = listing(home);
  }

  fs::path overrides() const { return home.config() / "zarnwick/terminals/kitty"; }
  fs::path starter() const { return home.home() / ".local/bin/zarnwick-fetch"; }
  fs::path marker() const { return home.home() / ".local/bin/.zarnwick-fetch.managed"; }
  fs::path animation() const { return home.config() / "mirevane/animation"; }

  // Every listed path as before the apply; only folders the restore leaves in place are new.
  void expect_original_listing() {
    for (auto& folder : expect_listing_as_before(home, before_apply)) left_folders.insert(std::move(folder));
  }

  std::size_t snapshot_count(std::string_view label) {
    std::size_t n = 0;
    const auto listed = list_snapshot_files(lib::snapshots_dir().value()).value();
    for (const auto& s : listed.snapshots) n += s.label == label;
    return n;
  }

  test::TempHome home;
  test::LanguageScope english_{true};
  std::map<fs::path, std::string> before_apply, after_apply;
  std::set<std::string> left_folders;  // made by the apply, not the restore's to remove
};

TEST_F(RestoreRoundTrip, RestoresTheListingTakenBeforeTheApply) {
  for (const fs::path& p : {overrides() / "starship.toml", starter(), marker()}) ASSERT_TRUE(fs::exists(p)) << p;
  const bool animated = fs::exists(animation() / "play.sh");
  ASSERT_NE(after_apply, before_apply);

  // The preview just before names the kind each file then goes through.
  auto preview = call("preview_restore_ist_state_cmd", Json::object());
  ASSERT_TRUE(preview->ok) << preview->value.dump();
  EXPECT_EQ(preview->value["source_id"], "ist-state");
  EXPECT_EQ(preview->value["source_label"], "Ursprungszustand");
  // The review and the saved state speak of the same files: one count.
  auto info = call("get_ist_state_info", Json::object());
  ASSERT_TRUE(info->ok) << info->value.dump();
  EXPECT_EQ(info->value["files"].size(), preview->value["total_files"].get<std::size_t>()) << info->value.dump();
  std::map<fs::path, lib::SavedFileState> pre;
  for (const auto& f : preview->value["files"]) pre[f["path"].get<std::string>()] = lib::read_path_state(f["path"].get<std::string>())->state;

  auto restored = call("restore_ist_state_cmd", Json::object());
  ASSERT_TRUE(restored->ok) << restored->value.dump();
  EXPECT_EQ(platform::json::write_compact(restored->value), R"({"kind":"committed"})");
  std::size_t changed = 0;
  for (const auto& f : preview->value["files"]) {
    const fs::path p = f["path"].get<std::string>();
    const std::string performed = kind_performed(pre.at(p), lib::read_path_state(p)->state);
    EXPECT_EQ(f["diff_kind"], performed) << p;
    changed += performed != "identical";
  }
  EXPECT_GE(changed, 6u);

  expect_original_listing();
  for (const fs::path& p : {overrides(), starter(), marker(), home.config() / "zarnwick/terminals", home.config() / "mirevane"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
  EXPECT_TRUE(fs::exists(home.config() / "zarnwick/notes.txt")) << "a folder holding a user file stays";
  EXPECT_TRUE(left_folders.empty()) << "the folders the apply created go with its files";
  EXPECT_EQ(snapshot_count(kOriginalRestoreSafetyLabel), 1u);
  std::cout << "[ info ] " << preview->value["files"].size() << " targets, " << changed << " changed, animation files "
            << (animated ? "generated" : "not generated") << "; folders kept:";
  for (const auto& f : left_folders) std::cout << " " << f;
  std::cout << "\n";

  // A second restore finds everything in place and succeeds with its own safety snapshot.
  auto again = call("restore_ist_state_cmd", Json::object());
  ASSERT_TRUE(again->ok) << again->value.dump();
  expect_original_listing();
  EXPECT_EQ(snapshot_count(kOriginalRestoreSafetyLabel), 2u);
}

// Runs the restore child, killed after step k's journal store; returns its exit status.
int run_killed_restore(std::size_t k) {
  const std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 " ZW_RESTORE_CHILD " ") + std::to_string(k) + " >/dev/null 2>&1";
  return std::system(cmd.c_str());
}

TEST_F(RestoreRoundTrip, KilledAfterEveryStepResolvesToWholeFiles) {
  const auto state = load_original_state(lib::ist_state_dir().value()).value();
  const auto targets = plan_original_state_restore(state.files);
  ASSERT_GE(targets.size(), 6u);
  std::map<fs::path, lib::SavedFileState> applied, original;
  for (const auto& t : targets) {
    applied[t.path] = lib::read_path_state(t.path)->state;
    original[t.path] = t.state;
  }
  test_support::KillTally tally;
  for (std::size_t k = 0; k < targets.size(); ++k) {
    SCOPED_TRACE("killed after step " + std::to_string(k));
    ASSERT_TRUE(test_support::killed_by_sigkill(run_killed_restore(k)));
    test_support::resolve_killed_change(home, applied, original, tally);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(tally.rolled_back, 0);
  EXPECT_GT(tally.finalized, 0);
  std::cout << "[ info ] " << targets.size() << " kills: " << tally.rolled_back << " rolled back, " << tally.finalized
            << " finalised\n";

  auto fresh = restore_original_state();
  ASSERT_TRUE(fresh) << lib::describe_app_error(fresh.error());
  for (const auto& t : targets) EXPECT_EQ(lib::read_path_state(t.path)->state, original.at(t.path)) << t.path;
  expect_original_listing();
}

}  // namespace
}  // namespace zarnwick::backup
