// execute_cleanup_cmd through the dispatcher with its real JSON request: the refusals before
// any change, the summary, the deletions of the program's own data around what an interrupted
// transaction still needs, and package removal with a stand-in backend.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/cleanup.hpp"
#include "backup/original_state.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "lib/paths.hpp"
#include "packages/package_store.hpp"
#include "packages/stub_backend.hpp"
#include "persistence/journal.hpp"
#include "persistence/transaction_lock.hpp"
#include "support/lock_holder.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;
using ::testing::HasSubstr;

// Drives the cleanup command against a temporary home and checks both the JSON reply and what is
// left on disk. Tests build a request here, send it through the fixture's cleanup() and read the
// answer's ok flag and value; package removals end in a stub backend that the fixture installs and
// the test can inspect. The base request is confirmed with its deletions off, so a test names just
// the members it is about. One test calls execute_cleanup directly to pass in an empty system
// scan.
Json request(std::string mode, Json extra = Json::object()) {
  Json r = {{"mode", mode},           {"delete_designs", false},         {"delete_snapshots", false},
            {"delete_app_data", false}, {"packages_to_remove", Json::array()}, {"confirmed", true}};
  // A key already in the base request is replaced and an unknown one is added, which is how
  // delete_ist_state and confirmed_ist_deletion get in: they have no default here.
  for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = it.value();
  return r;
}

// Runs the killed-apply child: it applies a kitty draft and is killed after the first step.
void leave_interrupted_apply() {
  const int status = std::system("ASAN_OPTIONS=detect_leaks=0 " ZW_CLEANUP_CHILD " apply 0 >/dev/null 2>&1");
  // Two outcomes count as killed, because std::system goes through a shell: either the signal
  // shows in the status itself, or the shell outlives the child and exits with 128 + 9 = 137. A
  // normal exit would mean that no transaction was left open.
  ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL)) << status;
}

// Installs the stub backend and clears the scan cache around each test. Both live outside the
// fixture object, so TearDown has to undo them or they would reach the next test.
class CleanupExecuteTest : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    system::testing::reset_scan_cache();
    backend = std::make_shared<test::StubBackend>();
    // The command and the test share this one stub, so a test can set its removal answer
    // beforehand and read removals_asked() afterwards.
    testing::set_cleanup_backend(testing::CleanupBackend{backend, std::make_shared<privilege::PkexecRunner>()});
    data = lib::app_data_dir().value();
  }
  void TearDown() override {
    testing::set_cleanup_backend(std::nullopt);
    system::testing::reset_scan_cache();
    CommandTest::TearDown();
  }
  // The dispatcher expects the payload under the key "request". The answer's value holds the
  // result when ok is true and the error otherwise.
  std::shared_ptr<commands::test::Answer> cleanup(const Json& r) { return call("execute_cleanup_cmd", Json{{"request", r}}); }
  // Stores an original state that covers just .profile, enough for it to count as present. A
  // failed ASSERT leaves this helper but not the calling test.
  void store_original_state() {
    home.write(".profile", "export EDITOR=vi\n");
    auto state = build_original_state({lib::read_path_state(home.home() / ".profile").value()});
    ASSERT_TRUE(state);
    ASSERT_TRUE(write_original_state(*state, lib::ist_state_dir().value()));
  }
  // Fills the store of packages recorded as installed by the program, which the command consults
  // before it removes anything.
  void record_packages(std::vector<packages::PackageMetadataRecord> records) {
    ASSERT_TRUE(packages::save_package_store(data / "installed_packages.json", records));
  }

  test::TempHome home;
  // True selects English and false German. A test that opens a German scope switches the replies
  // until that scope ends.
  test::LanguageScope english_{true};
  std::shared_ptr<test::StubBackend> backend;
  fs::path data;
};

TEST_F(CleanupExecuteTest, RequestReadingAndRefusalsBeforeAnyChange) {
  // Each row pairs a malformed request with the end of its expected message: missing fields, an
  // unknown mode, wrong types, and a string in place of the whole object.
  for (const auto& [r, text] : std::vector<std::pair<Json, std::string>>{
           {Json{{"mode", "keep_design"}}, "missing field `delete_designs`"},
           {[] { Json r = request("keep_design"); r.erase("confirmed"); return r; }(), "missing field `confirmed`"},
           {request("wipe_everything"),
            "unknown variant `wipe_everything`, expected one of `keep_design`, `restore_original`, `remove_managed_only`, "
            "`factory_reset`"},
           {request("keep_design", {{"packages_to_remove", "kitty"}}), "invalid type: string \"kitty\", expected a sequence"},
           {request("keep_design", {{"delete_ist_state", 1}}), "invalid type: integer `1`, expected a boolean"},
           {Json("keep_design"), "invalid type: string \"keep_design\", expected struct CleanupExecuteRequestDto"}}) {
    auto reply = cleanup(r);
    EXPECT_FALSE(reply->ok);
    // Errors in reading the request come back as a plain string, while the refusals further down
    // are objects with kind and message.
    EXPECT_EQ(reply->value, Json("invalid args `request` for command `execute_cleanup_cmd`: " + text));
  }
  // The typed reader refuses a member given twice (the page's JSON parser keeps only one).
  auto twice = system::json_read::read_text<CleanupExecuteRequest>(
      R"({"mode":"keep_design","mode":"keep_design","delete_designs":false,"delete_snapshots":false,"delete_app_data":false,"packages_to_remove":[],"confirmed":true})",
      [](const Json& v) -> system::json_read::Read<CleanupExecuteRequest> {
        // The two readers report errors in different types, so a failure is passed on by its text.
        auto r = read_cleanup_request(v);
        if (!r) return system::json_read::fail(r.error());
        return *r;
      });
  ASSERT_FALSE(twice);
  EXPECT_THAT(twice.error(), HasSubstr("duplicate field `mode`"));

  // A managed block gives remove_managed_only something to remove. That makes the unchanged file
  // at the end evidence that the refusals came before any edit.
  home.write(".bashrc", "# >>> ZARNWICK MANAGED BLOCK >>>\nx\n# <<< ZARNWICK MANAGED BLOCK <<<\n");
  const std::string bashrc = test::read_file(home.home() / ".bashrc");
  auto unconfirmed = cleanup(request("keep_design", {{"confirmed", false}}));
  ASSERT_FALSE(unconfirmed->ok);
  EXPECT_EQ(platform::json::write_compact(unconfirmed->value),
            R"({"kind":"validation_failed","message":"Validation failed: The cleanup was not confirmed."})");
  {
    test::LanguageScope german(false);
    auto again = cleanup(request("remove_managed_only", {{"confirmed", false}}));
    EXPECT_EQ(again->value["message"], "Prüfung fehlgeschlagen: Bereinigungsaktion wurde nicht bestätigt.");
  }
  // The general confirmation is set by request(), but deleting the original state also needs
  // confirmed_ist_deletion, which is left out here.
  auto second = cleanup(request("remove_managed_only", {{"delete_ist_state", true}}));
  ASSERT_FALSE(second->ok);
  EXPECT_EQ(second->value["message"],
            "Validation failed: Der Ursprungszustand wird nur mit einer eigenen, zweiten Bestätigung gelöscht.");
  // No original state was stored in this test, so there is nothing to restore from and the mode is
  // refused.
  auto missing_ist = cleanup(request("restore_original"));
  ASSERT_FALSE(missing_ist->ok);
  EXPECT_EQ(second->value["kind"], "validation_failed");
  EXPECT_EQ(missing_ist->value["message"], "Validation failed: The original state is not available or not locked.");
  EXPECT_EQ(test::read_file(home.home() / ".bashrc"), bashrc);
  EXPECT_FALSE(fs::exists(lib::snapshots_dir().value()));
}

TEST_F(CleanupExecuteTest, KeepDesignSummaryInBothLanguages) {
  // Comparing the whole compact text pins the order of the members as well as their values. No
  // original state exists yet, hence ist_state_kept false and a null path.
  auto bare = cleanup(request("keep_design"));
  ASSERT_TRUE(bare->ok) << bare->value.dump();
  EXPECT_EQ(platform::json::write_compact(bare->value),
            R"({"success":true,"mode":"keep_design","files_reverted":0,"managed_layers_removed":0,"packages_removed":[],)"
            R"("packages_failed":[],"designs_deleted":false,"snapshots_deleted":false,"app_data_deleted":false,)"
            R"("summary":"Cleanup finished (Aktuelles Design behalten). Files reset: 0, Zarnwick lines removed: 0, packages )"
            R"(uninstalled: 0, designs deleted: nein, restore points deleted: nein, Zarnwick data deleted: nein. The original )"
            R"(state was deleted permanently.","archive_path":null,"ist_state_kept":false,"ist_state_path":null})");
  store_original_state();
  // The second confirmation alone deletes nothing: delete_ist_state is not set, so the state is
  // reported as kept.
  auto kept = cleanup(request("keep_design", {{"confirmed_ist_deletion", true}}));
  ASSERT_TRUE(kept->ok);
  EXPECT_EQ(kept->value["summary"],
            "Cleanup finished (Aktuelles Design behalten). Files reset: 0, Zarnwick lines removed: 0, packages uninstalled: 0, "
            "designs deleted: nein, restore points deleted: nein, Zarnwick data deleted: nein. The original state is kept "
            "(~/.local/share/zarnwick/ist-state).");
  EXPECT_EQ(kept->value["ist_state_kept"], true);
  EXPECT_EQ(kept->value["ist_state_path"], "~/.local/share/zarnwick/ist-state");
  test::LanguageScope german(false);
  auto deutsch = cleanup(request("keep_design"));
  EXPECT_EQ(deutsch->value["summary"],
            "Bereinigung abgeschlossen (Aktuelles Design behalten). Dateien zurückgesetzt: 0, Zarnwick-Zeilen entfernt: 0, "
            "Pakete deinstalliert: 0, Designs gelöscht: nein, Wiederherstellungspunkte gelöscht: nein, Zarnwick-Daten "
            "gelöscht: nein. Der Ursprungszustand bleibt erhalten (~/.local/share/zarnwick/ist-state).");
}

TEST_F(CleanupExecuteTest, FactoryResetWithNothingDetectedOrManagedChangesNothing) {
  home.write(".config/kitty/kitty.conf", "font_size 11\n");
  CleanupExecuteRequest r;
  r.confirmed = true;
  const privilege::PkexecRunner runner;
  // Both modes run in the same home. kitty.conf is there but has no managed lines, and the empty
  // SystemInfo names no terminal, so neither run finds work.
  for (auto mode : {CleanupMode::factory_reset, CleanupMode::remove_managed_only}) {
    r.mode = mode;
    auto result = execute_cleanup(system::SystemInfo{}, r, cleanup_paths().value(), *backend, runner);
    ASSERT_TRUE(result) << lib::describe_app_error(result.error());
    EXPECT_TRUE(result->success);
    EXPECT_EQ(result->managed_layers_removed, 0u);
    EXPECT_EQ(result->archive_path, std::nullopt);
  }
  EXPECT_FALSE(fs::exists(lib::snapshots_dir().value())) << "no snapshot without a change";
  EXPECT_EQ(test::read_file(home.config() / "kitty/kitty.conf"), "font_size 11\n");
  for (const auto& e : fs::directory_iterator(home.home()))
    EXPECT_FALSE(e.path().filename().string().starts_with("Zarnwick-Archiv-")) << e.path();
}

TEST_F(CleanupExecuteTest, DeletionsSpareWhatAnInterruptedTransactionNeeds) {
  leave_interrupted_apply();
  // An ASSERT that fails inside the helper returns from the helper alone. Without this check the
  // test would go on with no open transaction.
  if (HasFatalFailure()) return;
  const fs::path journal = lib::journal_dir().value();
  const fs::path snapshots = lib::snapshots_dir().value();
  auto scan = persistence::scan_transaction_journals(journal).value();
  // The single journal left by the killed apply names the snapshot its recovery needs, and both
  // protected paths are derived from it.
  ASSERT_EQ(scan.journals.size(), 1u);
  const fs::path open_journal = persistence::journal_file_path(journal, scan.journals[0].id);
  const fs::path open_snapshot = snapshots / (lib::format_uuid(scan.journals[0].snapshot_id) + ".json");
  ASSERT_TRUE(fs::exists(open_journal));
  ASSERT_TRUE(fs::exists(open_snapshot));
  ASSERT_TRUE(fs::exists(journal / "transaction.lock"));
  // This snapshot's id is in no open journal, so it may go, whereas the journal file planted next
  // cannot be parsed and is expected to stay.
  home.write(".local/share/zarnwick/snapshots/11111111-2222-4333-8444-555555555555.json", "{}");
  home.write(".local/share/zarnwick/journal/11111111-2222-4333-8444-666666666666.json", "not a journal");
  home.write(".local/share/zarnwick/journal/done.txt", "x");
  home.write(".local/share/zarnwick/drafts/kitty.json", "{}");
  home.write(".local/share/zarnwick/logos/a.png", "png");
  home.write(".local/share/zarnwick/update_settings.json", "{}");
  // A folder among the journal files cannot be deleted like a file. It provokes the one failure
  // that the first cleanup has to report.
  fs::create_directories(journal / "quarantine");
  ASSERT_TRUE(ist_state_present(lib::ist_state_dir().value())) << "the apply captured the original state";

  test::LanguageScope german(false);
  const Json all = request("keep_design", {{"delete_designs", true}, {"delete_snapshots", true}, {"delete_app_data", true},
                                           {"delete_ist_state", true}, {"confirmed_ist_deletion", true}});
  auto first = cleanup(all);
  // A deletion that fails part-way is still an ok reply; the failure shows in success, the flags
  // and the summary.
  ASSERT_TRUE(first->ok) << first->value.dump();
  EXPECT_EQ(first->value["success"], false);
  EXPECT_EQ(first->value["designs_deleted"], true) << "no designs folder counts as deleted";
  EXPECT_EQ(first->value["snapshots_deleted"], true);
  EXPECT_EQ(first->value["app_data_deleted"], false);
  // Both confirmations were given, yet the original state stays because another deletion failed.
  EXPECT_EQ(first->value["ist_state_kept"], true);
  const std::string summary = first->value["summary"];
  EXPECT_THAT(summary, HasSubstr(" Er wurde NICHT gelöscht, weil die Bereinigung nicht vollständig gelungen ist."));
  EXPECT_THAT(summary, HasSubstr(" 1 Datei(en) konnten NICHT gelöscht werden: ~/.local/share/zarnwick/journal/quarantine: "
                                 "Is a directory."));
  // The unreadable journal is spared along with the open one, its snapshot and the lock file.
  for (const fs::path& p : {open_journal, open_snapshot, journal / "transaction.lock", journal / "quarantine",
                            journal / "11111111-2222-4333-8444-666666666666.json"})
    EXPECT_TRUE(fs::exists(p)) << p;
  // The failure does not stop the remaining deletions: unneeded snapshots, drafts, logos and
  // settings are gone although app_data_deleted is false.
  for (const fs::path& p : {snapshots / "11111111-2222-4333-8444-555555555555.json", journal / "done.txt",
                            data / "drafts", data / "logos", data / "update_settings.json"})
    EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::exists(lib::ist_state_dir().value() / "original.json"));

  // Without the failing folder the original state goes, with both confirmations.
  fs::remove(journal / "quarantine");
  home.write(".local/share/zarnwick/designs/d1.json", "{}");
  // The same request now succeeds, this time with a real design file to delete. The transaction is
  // still open, so its journal and snapshot must survive again.
  auto second = cleanup(all);
  ASSERT_TRUE(second->ok);
  EXPECT_EQ(second->value["success"], true) << second->value.dump();
  EXPECT_EQ(second->value["ist_state_kept"], false);
  EXPECT_EQ(second->value["ist_state_path"], nullptr);
  EXPECT_FALSE(fs::exists(lib::ist_state_dir().value()));
  EXPECT_EQ(second->value["designs_deleted"], true);
  EXPECT_FALSE(fs::exists(data / "designs/d1.json"));
  EXPECT_THAT(second->value["summary"].get<std::string>(), HasSubstr(" Der Ursprungszustand wurde endgültig gelöscht."));
  EXPECT_TRUE(fs::exists(open_journal));
  EXPECT_TRUE(fs::exists(open_snapshot));

  // Removes even the protected snapshot, so that the folder itself is missing. Unlike a missing
  // designs folder, this is reported as not deleted.
  fs::remove_all(snapshots);
  auto third = cleanup(request("keep_design", {{"delete_snapshots", true}}));
  EXPECT_EQ(third->value["snapshots_deleted"], false) << "no snapshots folder";
}

TEST_F(CleanupExecuteTest, PackagesOnlyTheProgramInstalledAndCatalogued) {
  // All three are recorded as installed, but zzz-private is not in the catalog, so it passes the
  // first check and fails the second.
  record_packages({{"kitty", "apt", "2025-03-09T14:15:02+00:00", std::string("0.26"), true},
                   {"eza", "apt", "2025-03-09T14:16:02+00:00", std::nullopt, true},
                   {"zzz-private", "apt", "2025-03-09T14:17:02+00:00", std::nullopt, true}});
  const fs::path store = data / "installed_packages.json";
  const std::string stored = test::read_file(store);
  {
    test::LanguageScope german(false);
    // The unrecorded htop refuses the whole request. The malformed name before it does not decide
    // the outcome; on its own it counts as a failed package, as the mixed run below shows.
    auto foreign = cleanup(request("keep_design", {{"packages_to_remove", {"bad name", "htop"}}}));
    ASSERT_FALSE(foreign->ok);
    EXPECT_EQ(foreign->value["message"],
              "Prüfung fehlgeschlagen: Paket 'htop' wurde nicht durch Zarnwick installiert. Deinstallation von "
              "Systempaketen ist streng untersagt!");
  }
  // kitty would be removable, but one uncatalogued name stops the request before the backend is
  // asked about either.
  auto uncatalogued = cleanup(request("keep_design", {{"packages_to_remove", {"kitty", "zzz-private"}}}));
  ASSERT_FALSE(uncatalogued->ok);
  EXPECT_EQ(uncatalogued->value["message"],
            "Validation failed: The package 'zzz-private' is not in Zarnwick's catalog and will not be removed.");
  EXPECT_TRUE(backend->removals_asked().empty()) << "a refusal comes before any removal";
  EXPECT_EQ(test::read_file(store), stored);

  // The stub refuses eza and accepts other names, giving one success and one backend failure in
  // the same run.
  backend->removal = [](std::string_view name) -> lib::Result<void> {
    if (name == "eza") return std::unexpected(lib::AppError::internal("pkexec was dismissed"));
    return {};
  };
  // Of three names, "bad name" fails before reaching the backend, kitty is removed and eza is
  // refused by the stub. That makes one removed, two failed and two backend calls, in request
  // order. The app data deletion asked for as well must leave the package store in place.
  auto mixed = cleanup(request("keep_design", {{"packages_to_remove", {"bad name", "kitty", "eza"}}, {"delete_app_data", true}}));
  ASSERT_TRUE(mixed->ok) << mixed->value.dump();
  EXPECT_EQ(platform::json::write_compact(mixed->value["packages_removed"]), R"(["kitty"])");
  EXPECT_EQ(platform::json::write_compact(mixed->value["packages_failed"]),
            R"([["bad name","Invalid package name: 'bad name'"],["eza","Internal error: pkexec was dismissed"]])");
  EXPECT_EQ(mixed->value["success"], false);
  EXPECT_THAT(mixed->value["summary"].get<std::string>(), HasSubstr("packages uninstalled: 1,"));
  EXPECT_EQ(backend->removals_asked(), (std::vector<std::string>{"kitty", "eza"}));
  EXPECT_TRUE(fs::exists(store)) << "the record stays while a package failed";
}

TEST_F(CleanupExecuteTest, PackageLockHeldElsewhere) {
  if (std::system("command -v flock >/dev/null 2>&1") != 0) GTEST_SKIP() << "flock is not installed";
  record_packages({{"kitty", "apt", "2025-03-09T14:15:02+00:00", std::nullopt, true}});
  // Holds the package lock from outside the command until the test ends, so the last cleanup also
  // runs while it is taken.
  const test::FlockHolder other_window(data / "packages.lock");
  auto locked = cleanup(request("keep_design", {{"packages_to_remove", {"kitty"}}}));
  ASSERT_FALSE(locked->ok);
  EXPECT_EQ(platform::json::write_compact(locked->value),
            R"({"kind":"internal","message":"Internal error: Another Zarnwick window is installing or removing a package. )"
            R"(Please wait until it is done."})");
  EXPECT_TRUE(backend->removals_asked().empty());
  auto free_run = cleanup(request("keep_design"));
  EXPECT_TRUE(free_run->ok) << "no packages listed: no package lock taken";
}

}  // namespace
}  // namespace zarnwick::backup
