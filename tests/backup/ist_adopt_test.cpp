// Replacing the active original state: restoring a backup file (from this home or another
// one) with or without making it the original state, capturing a fresh one, and adopting an
// earlier one; the replaced state always lands read-only in the archive.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include <gtest/gtest.h>

#include "adapters/registry/registry.hpp"
#include "backup/capture.hpp"
#include "backup/capture_scope.hpp"
#include "backup/ist_adopt.hpp"
#include "backup/ist_backup.hpp"
#include "backup/ist_backup_check.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "lib/paths.hpp"
#include "persistence/journal.hpp"
#include "ist_fixture.hpp"
#include "ist_fixture_backup.hpp"
#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;
using test_support::march7;
using test_support::names_in;
using test_support::mode_of;
using test_support::package_text;
using test_support::regular;


// Runs the replacement of the stored original state inside a temporary home, mostly through
// commands and partly by calling the install, adopt and capture functions directly. A test puts
// files into the home, triggers a restore, capture or adoption, then reads the active folder, the
// archive and the user's own files back from disk. The folder helpers ask default_ist_folders() on
// every call, so they name the same places the code under test uses. The portability test at the
// end stands outside the fixture because it needs two homes, one after the other.
class IstAdopt : public commands::test::CommandTest {
 protected:
  IstFolders folders() const { return default_ist_folders().value(); }
  fs::path ist() const { return folders().ist_dir; }
  fs::path archive() const { return folders().archive_dir; }
  fs::path app_data() const { return home.data() / "zarnwick"; }
  // The current state stored as the active original state.
  OriginalIstState store_active(const std::string& bashrc) {
    // The file goes to disk first because the state is built by reading it back. A test that calls
    // this therefore also has .bashrc overwritten in its home.
    home.write(".bashrc", bashrc);
    auto state = new_original_state({lib::read_path_state(home.home() / ".bashrc").value()}, lib::now_utc()).value();
    // The folder has to exist before the state is written into it. EXPECT is used because the
    // ASSERT macros need a function returning void, and this one returns the state for later
    // comparison.
    EXPECT_TRUE(persistence::create_private_folders(ist()));
    EXPECT_TRUE(write_original_state(state, ist()));
    return state;
  }
  // Expects success exactly when confirmed is true. A confirmed call that should be refused for
  // another reason has to use call() directly, as the notes.txt case below does.
  Json restore(const std::string& text, bool confirmed, bool adopt) {
    auto answer = call("restore_from_ist_backup_cmd", Json{{"text", text}, {"confirmed", confirmed}, {"adoptAsIst", adopt}});
    EXPECT_EQ(answer->ok, confirmed) << answer->value.dump();
    return answer->value;
  }

  test::TempHome home;
  // The exact messages below are English, so the language is pinned for the whole test. A local
  // German scope overrides it until that scope ends.
  test::LanguageScope english_{true};
};

TEST_F(IstAdopt, UnconfirmedRestoreTouchesNothing) {
  // The backup text differs from the file on disk, so a restore that ran despite the refusal would
  // show in the final content check.
  const std::string text = package_text({regular(home.home() / ".bashrc", "# old\n")}, home.home());
  home.write(".bashrc", "# now\n");
  // Adoption is requested as well, to show that the missing confirmation stops both the restore
  // and the adoption.
  auto refused = restore(text, false, true);
  EXPECT_EQ(refused.value("kind", ""), "validation_failed");
  EXPECT_EQ(refused.value("message", ""), "Validation failed: Restoring from a backup file needs an explicit confirmation.");
  EXPECT_FALSE(fs::exists(app_data())) << "not even the journal folder";
  EXPECT_EQ(test::read_file(home.home() / ".bashrc"), "# now\n");
  test::LanguageScope german{false};
  EXPECT_EQ(restore(text, false, false).value("message", ""),
            "Prüfung fehlgeschlagen: Das Wiederherstellen aus einer Sicherungsdatei braucht eine ausdrückliche Bestätigung.");
}

TEST_F(IstAdopt, HostileModesAndUpperCaseHexRestoreSafely) {
  const fs::path h = home.home();
  home.write(".bashrc", "# now\n");
  // The content is packed before its hex digits are altered, so the hashes in the package still
  // belong to the lower-case form.
  std::string text = package_text({regular(h / ".bashrc", "# from the backup\n", 04777)}, h);
  const std::string key = "\"content_hex\": \"";
  // The key ends with the opening quote, so the loop starts on the first hex digit and stops at
  // the closing quote. toupper leaves 0-9 alone; the letter o, for example, goes from 6f to 6F and
  // still means the same byte.
  for (auto i = text.find(key) + key.size(); text[i] != '"'; ++i) text[i] = static_cast<char>(std::toupper(text[i]));

  auto reply = restore(text, true, false);
  // The whole reply is compared, so an additional key would fail here too. adopt_error is null
  // because adoption was not requested, not because one succeeded.
  EXPECT_EQ(reply, (Json{{"outcome", Json{{"kind", "committed"}}}, {"adopted", false}, {"adopt_error", nullptr}}));
  EXPECT_EQ(test::read_file(h / ".bashrc"), "# from the backup\n");
  // 04777 loses setuid (04000) and write for others (0002), which leaves 0775. Write permission
  // for the group stays.
  EXPECT_EQ(mode_of(h / ".bashrc"), 0775u) << "setuid and world-writable bits are cleared";
  EXPECT_FALSE(fs::exists(ist())) << "without adoption the original state stays as it was";
  // The successful restore took one snapshot. This count is the baseline for the refused call that
  // follows.
  ASSERT_EQ(names_in(folders().snapshots_dir).size(), 1u);

  // Nothing this machine could restore: refused before any snapshot.
  auto nothing = call("restore_from_ist_backup_cmd",
                      Json{{"text", package_text({regular(h / "notes.txt", "x")}, h)}, {"confirmed", true}, {"adoptAsIst", false}});
  ASSERT_FALSE(nothing->ok);
  EXPECT_EQ(nothing->value.value("message", ""),
            "Validation failed: This backup file holds no file that Zarnwick could restore on this machine.");
  // Still one snapshot: the check for restorable files comes before the snapshot is taken.
  EXPECT_EQ(names_in(folders().snapshots_dir).size(), 1u);
}

TEST_F(IstAdopt, AdoptionArchivesTheOldStateAndRebasesTheProfile) {
  const fs::path h = home.home();
  // Kept in memory so that the archived copy can be compared with it after the active folder has
  // been replaced.
  const auto old_state = store_active("# active\n");
  system::SystemInfo before;
  // The package carries this system description. The adopted profile must keep it unchanged while
  // its home and manifest hash are replaced by the local ones.
  before.shells.push_back({"bash", "bash", "/usr/bin/bash", "5.1", true});
  // The backup comes from /home/anna, so its .bashrc has to be moved into this test's home before
  // it can be restored or adopted.
  const std::string text = package_text({regular("/home/anna/.bashrc", "# anna\n")}, fs::path("/home/anna"), before);

  auto reply = restore(text, true, true);
  EXPECT_EQ(reply["adopted"], Json(true)) << reply.dump();
  EXPECT_EQ(test::read_file(h / ".bashrc"), "# anna\n");

  const auto archived = names_in(archive());
  ASSERT_EQ(archived.size(), 1u);
  // 0400 leaves the owner read access only, so the archived state cannot be changed by an ordinary
  // write.
  EXPECT_EQ(mode_of(archive() / archived[0] / "original.json"), 0400u);
  EXPECT_EQ(load_original_state(archive() / archived[0]).value(), old_state);
  // The full list is compared: a missing profile, a missing lock marker or a stray temporary file
  // would each fail the test.
  EXPECT_EQ(names_in(ist()), (std::vector<std::string>{".locked", "original.json", "system-profile.json"}));
  auto active = load_original_state(ist()).value();
  ASSERT_EQ(active.files.size(), 1u);
  EXPECT_EQ(active.files[0].path, h / ".bashrc");
  // The profile is loaded against the hash of the active manifest, because a profile describes one
  // particular state. The hash therefore has to be that of the newly built state.
  auto profile = system::load_system_profile(ist(), active.manifest_hash).value();
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->home, h);
  EXPECT_EQ(profile->ist_manifest_hash, active.manifest_hash);
  EXPECT_EQ(profile->system, before);
  // The staging folder sits next to the active one and becomes it by a rename, so nothing may
  // remain under the staging name.
  EXPECT_FALSE(fs::exists(ist().parent_path() / "ist-state.new"));

  // Two adoptions in one second: the plain stamp, then -2.
  auto parsed = parse_ist_backup(text, h, {h / ".bashrc"}).value();
  // Without a profile the adoption must store none. The final check also shows that the profile
  // from the earlier adoption does not linger in the active folder.
  parsed.profile.reset();
  // Both calls get the same fixed time. The first archives the state from the restore above as
  // 2025-03-07_142501; the second archives the first one's state, finds that name taken and
  // appends -2.
  ASSERT_TRUE(adopt_restored_files(parsed, folders(), march7()));
  ASSERT_TRUE(adopt_restored_files(parsed, folders(), march7()));
  const auto now = names_in(archive());
  // The names are counted instead of comparing the whole list, because the archive also holds the
  // entry made by the restore command, whose time stamp this test does not fix.
  EXPECT_EQ(std::count(now.begin(), now.end(), "2025-03-07_142501"), 1);
  EXPECT_EQ(std::count(now.begin(), now.end(), "2025-03-07_142501-2"), 1);
  EXPECT_EQ(names_in(ist()), (std::vector<std::string>{".locked", "original.json"})) << "no profile, none stored";
}

TEST_F(IstAdopt, LeftoverStagingIsRemovedWithoutFollowingLinks) {
  const fs::path h = home.home();
  const fs::path staging = ist().parent_path() / "ist-state.new";
  home.write("keep/inner.txt", "mine\n");
  // create_symlink does not create parent folders, and no state has been stored in this home yet.
  fs::create_directories(ist().parent_path());
  // Here the staging path itself is a link to a user folder. Cleanup has to remove the link;
  // deleting through it would take keep/inner.txt along.
  fs::create_symlink(h / "keep", staging);
  auto state = new_original_state({test_support::missing(h / ".zshrc")}, lib::now_utc()).value();
  // Nothing is active yet, so this first install has no state to archive. The second one below
  // does, which is why only that one is expected to report archived_to.
  ASSERT_TRUE(install_original_state(ist(), archive(), state, std::nullopt, march7()));
  EXPECT_EQ(test::read_file(h / "keep/inner.txt"), "mine\n");

  // Second form of leftover: a real folder with a link inside and a half-written original.json.
  // Recursive removal must delete the link as an entry and not descend into its target.
  fs::create_directories(staging);
  fs::create_symlink(h / "keep", staging / "link");
  home.write(".local/share/zarnwick/ist-state.new/original.json", "half");
  auto installed = install_original_state(ist(), archive(), state, std::nullopt, march7());
  ASSERT_TRUE(installed) << lib::describe_app_error(installed.error());
  EXPECT_TRUE(installed->archived_to);
  EXPECT_EQ(test::read_file(h / "keep/inner.txt"), "mine\n");
  EXPECT_FALSE(fs::exists(staging));
}

TEST_F(IstAdopt, CrashBetweenTheRenamesIsFinishedByTheNextCapture) {
  const fs::path h = home.home();
  store_active("# old\n");
  // Its content differs from the "# old" file on disk, so the last check can tell the interrupted
  // install apart from a fresh capture of the home.
  auto next = new_original_state({regular(h / ".bashrc", "# next\n")}, lib::now_utc()).value();
  // The crash happens in a child process, so the test runner survives. Both processes work on the
  // same temporary home on disk.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The observer is set after the fork and so exists only in the child. SIGKILL runs no
    // destructors, which also keeps the child from cleaning up the temporary home the parent still
    // needs.
    set_install_between_renames_observer([] { ::raise(SIGKILL); });
    (void)install_original_state(ist(), archive(), next, std::nullopt, march7());
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Death by SIGKILL proves that the observer was reached. If the install had run through, the
  // child would have exited with 0 and the checks below would not be about a crash.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // The state between the renames: the old state has already moved to the archive, while the new
  // one has not yet taken the active place.
  EXPECT_FALSE(fs::exists(ist()));
  EXPECT_EQ(names_in(archive()), (std::vector<std::string>{"2025-03-07_142501"}));

  system::SystemInfo snapshot;
  // Bash is reported as present, so a regular capture would have something to record if the
  // interrupted install were not picked up.
  snapshot.shells.push_back({"bash", "bash", std::nullopt, std::nullopt, true});
  auto outcome = capture_original_state(default_capture_context().value(), snapshot, adapters::build_adapter_registry(),
                                        march7());
  ASSERT_TRUE(outcome) << lib::describe_app_error(outcome.error());
  // AlreadyPresent instead of Captured shows the order inside the capture: it first completes the
  // pending install, then finds an active state and leaves it alone.
  EXPECT_TRUE(std::holds_alternative<AlreadyPresent>(*outcome));
  EXPECT_EQ(load_original_state(ist()).value(), next);
}

TEST_F(IstAdopt, SetNewStateTakesWhatAFirstCaptureWould) {
  const fs::path h = home.home();
  auto refused = call("set_new_ist_state_cmd", Json{{"confirmed", false}});
  ASSERT_FALSE(refused->ok);
  EXPECT_EQ(refused->value.value("message", ""), "Validation failed: A new original state needs an explicit confirmation.");
  EXPECT_FALSE(fs::exists(app_data()));

  store_active("# first\n");
  // The sourced path makes aliases.sh a helper of .bashrc. The capture has to follow that
  // reference, not just the fixed list of managed files.
  home.write(".bashrc", "# today\nsource ~/.config/myshell/aliases.sh\n");
  home.write(".config/myshell/aliases.sh", "alias l=ls\n");
  // This scans the real machine, so the test needs an installed bash. The assertion on the helper
  // path fails early and says so if it is missing.
  const auto snapshot = system::scan_system();
  // The expected list is computed from the capture's own candidate and path functions, before the
  // command runs, so the comparison holds for whatever programs the machine has.
  const auto expected = collect_capture_paths(collect_capture_candidates(adapters::build_adapter_registry(), snapshot), h);
  ASSERT_TRUE(std::any_of(expected.begin(), expected.end(),
                          [&](const fs::path& p) { return p == h / ".config/myshell/aliases.sh"; }))
      << "bash is detected and its helper referenced";

  auto answer = call("set_new_ist_state_cmd", Json{{"confirmed", true}});
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  std::vector<std::string> keys;
  // The keys are collected in iteration order and compared in order. file_count comes before
  // archived_to, so the reply keeps insertion order and is not sorted by name.
  for (auto it = answer->value.begin(); it != answer->value.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"file_count", "archived_to", "backup_file", "backup_error"}));
  EXPECT_EQ(answer->value["file_count"], Json(expected.size()));
  EXPECT_TRUE(answer->value["backup_error"].is_null());
  auto active = load_original_state(ist()).value();
  std::vector<fs::path> paths;
  for (const auto& f : active.files) paths.push_back(f.path);
  EXPECT_EQ(paths, expected);
  const fs::path archived = answer->value["archived_to"].get<std::string>();
  EXPECT_EQ(archived.parent_path(), archive());
  EXPECT_EQ(mode_of(archived / "original.json"), 0400u);
  const fs::path backup = answer->value["backup_file"].get<std::string>();
  auto again = parse_ist_backup(test::read_file(backup), h, {h / ".bashrc"});
  ASSERT_TRUE(again) << lib::describe_app_error(again.error());
  // An equal captured_at shows that the backup file holds the new state and not the one just
  // archived. Passing .bashrc alone as managed is enough for this.
  EXPECT_EQ(again->captured_at, active.captured_at);
}

TEST_F(IstAdopt, EarlierStatesAreListedAndAdopted) {
  const fs::path h = home.home();
  const fs::path legacy = home.data() / "mirevane/ist-state";
  auto candidates = call("get_previous_ist_candidates_cmd", Json::object());
  ASSERT_TRUE(candidates->ok);
  // With nothing stored, legacy is null while both lists are empty arrays, so a caller can tell
  // the two kinds apart.
  EXPECT_EQ(candidates->value, (Json{{"backups", Json::array()}, {"legacy", nullptr}, {"archive", Json::array()}}));

  // The older version's state, written by our own writer.
  home.write(".bashrc", "# legacy\n");
  // One file this machine manages and one it does not. The listing counts both, while the adoption
  // keeps .bashrc and reports notes.txt as skipped, hence 2 there and 1 here.
  auto old = new_original_state({lib::read_path_state(h / ".bashrc").value(), regular(h / "notes.txt", "x")},
                                lib::now_utc())
                 .value();
  ASSERT_TRUE(persistence::create_private_folders(legacy));
  ASSERT_TRUE(write_original_state(old, legacy));
  home.write(".bashrc", "# active\n");
  store_active("# active\n");

  candidates = call("get_previous_ist_candidates_cmd", Json::object());
  ASSERT_TRUE(candidates->ok);
  EXPECT_EQ(candidates->value["legacy"]["file_count"], Json(2));
  EXPECT_EQ(candidates->value["legacy"]["path"], Json(legacy.native()));

  auto adopted = call("adopt_previous_ist_cmd", Json{{"source", "legacy"}, {"name", nullptr}});
  ASSERT_TRUE(adopted->ok) << adopted->value.dump();
  EXPECT_EQ(adopted->value["file_count"], Json(1));
  EXPECT_EQ(adopted->value["skipped"],
            (Json::array({Json{{"path", (h / "notes.txt").native()}, {"reason", "not a file Zarnwick manages on this machine"}}})));
  EXPECT_EQ(test::read_file(h / ".bashrc"), "# active\n") << "adoption changes no user file";
  EXPECT_TRUE(fs::exists(legacy / "original.json")) << "the older version's folder is only read";

  candidates = call("get_previous_ist_candidates_cmd", Json::object());
  ASSERT_EQ(candidates->value["archive"].size(), 1u);
  // The id is taken from the listing and passed back unchanged, so this also checks that listed
  // ids pass the name rule. The single entry is the "# active" state that the legacy adoption
  // replaced.
  const std::string id = candidates->value["archive"][0]["id"].get<std::string>();
  auto back = call("adopt_previous_ist_cmd", Json{{"source", "archive"}, {"name", id}});
  ASSERT_TRUE(back->ok) << back->value.dump();
  // The file on disk still reads "# active", so a match means the archived state is active again
  // and the "# legacy" one is not.
  EXPECT_EQ(load_original_state(ist()).value().files[0].state, lib::read_path_state(h / ".bashrc").value().state);

  struct Case {
    Json args;
    std::string message;
  };
  // An empty name counts as a bad name, while an absent one gets its own message. Slashes, dots
  // alone and spaces are refused, which keeps a name from leading out of the archive or backup
  // folder.
  for (const auto& c : std::vector<Case>{
           {Json{{"source", "archive"}, {"name", "a/b"}}, "Invalid input: not the name of an archived state"},
           {Json{{"source", "archive"}, {"name", ".."}}, "Invalid input: not the name of an archived state"},
           {Json{{"source", "archive"}, {"name", "2025 03"}}, "Invalid input: not the name of an archived state"},
           {Json{{"source", "archive"}, {"name", ""}}, "Invalid input: not the name of an archived state"},
           {Json{{"source", "archive"}}, "Invalid input: an archived state has to be named"},
           {Json{{"source", "backup"}}, "Invalid input: a backup file has to be named"},
           {Json{{"source", "backup"}, {"name", "../x.json"}}, "Invalid input: not the name of a backup file"},
       }) {
    SCOPED_TRACE(c.args.dump());
    auto refused = call("adopt_previous_ist_cmd", c.args);
    ASSERT_FALSE(refused->ok);
    EXPECT_EQ(refused->value.value("message", ""), c.message);
  }
  test::LanguageScope german{false};
  EXPECT_EQ(call("adopt_previous_ist_cmd", Json{{"source", "archive"}, {"name", "a b"}})->value.value("message", ""),
            "Ungültige Eingabe: kein Name eines archivierten Stands");

  // Every file in a folder this machine does not manage: refused, nothing changes.
  fs::remove_all(legacy);
  ASSERT_TRUE(persistence::create_private_folders(legacy));
  ASSERT_TRUE(write_original_state(new_original_state({regular(h / "notes.txt", "x")}, lib::now_utc()).value(), legacy));
  // The German scope is still alive here; the scope created last decides the language.
  test::LanguageScope english{true};
  // The name is left out entirely, whereas the earlier legacy call passed null. Both forms are
  // accepted for this source.
  auto none = call("adopt_previous_ist_cmd", Json{{"source", "legacy"}});
  EXPECT_EQ(none->value.value("message", ""),
            "Validation failed: this earlier original state holds no file that Zarnwick manages on this machine");
}


// The text and the old home's path are declared outside the block because they must outlive the
// first home. The second home is created after the first is gone, so nothing can be read from the
// old place by accident.
TEST(IstPortability, ExportedUnderOneHomeRestoredAndAdoptedUnderAnother) {
  std::string text;
  fs::path old_home;
  {
    test::TempHome a;
    old_home = a.home();
    a.write("dotfiles/bash/.bashrc", "# stowed bash\n");
    // Three kinds of link are exported: this one relative, .zshrc absolute inside the home, and
    // kitty.conf absolute to a file outside it. The first must stay as written, the second be
    // rewritten, the third be skipped.
    fs::create_symlink("dotfiles/bash/.bashrc", old_home / ".bashrc");
    a.write("dotfiles/zsh/.zshrc", "# zsh\n");
    fs::create_symlink(old_home / "dotfiles/zsh/.zshrc", old_home / ".zshrc");
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the capture reads it.
    std::ofstream(a.root() / "elsewhere.conf") << "font_size 9\n";
    fs::create_directories(old_home / ".config/kitty");
    fs::create_symlink(a.root() / "elsewhere.conf", old_home / ".config/kitty/kitty.conf");
    system::SystemInfo snapshot;
    // The snapshot is made by hand, so kitty and both shells count as present whether or not the
    // test machine has them.
    snapshot.terminals.push_back({"kitty", "kitty", "/usr/bin/kitty", "0.26.5", true});
    for (const char* shell : {"bash", "zsh"}) snapshot.shells.push_back({shell, shell, std::nullopt, std::nullopt, true});
    auto captured = capture_original_state(default_capture_context().value(), snapshot,
                                           adapters::build_adapter_registry(), march7());
    ASSERT_TRUE(captured && std::holds_alternative<Captured>(*captured));
    auto exported = export_ist_backup(march7());
    ASSERT_TRUE(exported) << lib::describe_app_error(exported.error());
    text = test::read_file(*exported);
  }

  test::TempHome b;
  commands::test::CommandRuntime runtime;
  test::LanguageScope english{true};
  const fs::path h = b.home();
  auto inspected = runtime.call("inspect_ist_backup_cmd", Json{{"text", text}});
  ASSERT_TRUE(inspected->ok) << inspected->value.dump();
  EXPECT_EQ(inspected->value["source_home"], Json(old_home.native()));
  // Skipped entries name the path as it was on the old machine, not where it would land in this
  // home.
  const Json out_link = Json{{"path", (old_home / ".config/kitty/kitty.conf").native()},
                             {"reason", "a link that points outside the home directory is not restored"}};
  const Json& skipped = inspected->value["skipped"];
  // Searched for instead of comparing the whole list, so other skipped entries do not matter.
  EXPECT_NE(std::find(skipped.begin(), skipped.end(), out_link), skipped.end()) << skipped.dump();

  auto restored = runtime.call("restore_from_ist_backup_cmd", Json{{"text", text}, {"confirmed", true}, {"adoptAsIst", true}});
  ASSERT_TRUE(restored->ok) << restored->value.dump();
  EXPECT_EQ(restored->value["adopted"], Json(true)) << restored->value.dump();
  EXPECT_EQ(fs::read_symlink(h / ".bashrc"), fs::path("dotfiles/bash/.bashrc")) << "stow's relative link stays";
  EXPECT_EQ(fs::read_symlink(h / ".zshrc"), h / "dotfiles/zsh/.zshrc") << "moved into this home";
  // symlink_status looks at the link itself. A plain exists() follows links and would also report
  // false for a dangling one, hiding a link that had been restored after all.
  EXPECT_FALSE(fs::exists(fs::symlink_status(h / ".config/kitty/kitty.conf")));

  const fs::path ist = lib::ist_state_dir().value();
  auto active = load_original_state(ist).value();
  for (const auto& f : active.files) EXPECT_TRUE(path_within(f.path, h)) << f.path;
  auto profile = system::load_system_profile(ist, active.manifest_hash).value();
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->home, h);

  // The same file adopted from the backup folder: the first state goes into the archive.
  b.write("Zarnwick-Sicherung/Ausgangszustand-2025-03-07_142501.json", text);
  auto adopted = runtime.call("adopt_previous_ist_cmd",
                              Json{{"source", "backup"}, {"name", "Ausgangszustand-2025-03-07_142501.json"}});
  ASSERT_TRUE(adopted->ok) << adopted->value.dump();
  EXPECT_EQ(adopted->value["file_count"], Json(active.files.size()));
  EXPECT_NE(std::find(adopted->value["skipped"].begin(), adopted->value["skipped"].end(), out_link),
            adopted->value["skipped"].end());
  // The restore found no earlier state in this home and archived nothing. The single entry is the
  // state that the second adoption replaced.
  EXPECT_EQ(list_archived_states(lib::ist_archive_dir().value()).size(), 1u);
}

}  // namespace
}  // namespace zarnwick::backup
