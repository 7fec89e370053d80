/*
 * Runs journaled file changes against a throwaway home folder and checks what each one leaves in
 * the files, the stored journal and the applied-state record. A test takes a safety snapshot of
 * the paths, passes target states with it to the transaction, then reads the results back from
 * disk. The snapshot has to come first and fit the disk, since a path that differs from it counts
 * as changed from outside. An observer called after each written step lets a test look at the
 * journal or edit files in the middle of a change. Other tests build a journal by hand to stand
 * for a run that was cut off.
 */
#include "backup/engine.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "backup/recovery.hpp"
#include "lib/lang_guard.hpp"
#include "lib/work_memo.hpp"
#include "persistence/applied_state.hpp"
#include "persistence/transaction_lock.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using namespace persistence;
using St = TransactionStepStatus;

// The hash is taken over the raw bytes and the content is kept as hex, so the two have to describe
// the same text. InconsistentTargetFailsAfterItsStepBegan breaks this on purpose.
lib::SavedRegular regular(std::string_view content, std::uint32_t mode = 0644) {
  return lib::SavedRegular{lib::sha256_hex(content), mode, lib::to_hex(content)};
}
// Hash and hex cover the target string itself, not the file it leads to, so a relative target such
// as a.conf is recorded as written.
lib::SavedSymlink symlink_to(std::string_view target) { return {lib::sha256_hex(target), lib::to_hex(target)}; }

// Gives each test two existing files and one absent path, so that overwriting, deleting and
// creating can all be tried from the same start.
class Engine : public testing::Test {
 protected:
  void SetUp() override {
    a = home.write("a.conf", "old a\n");
    b = home.write("b.conf", "old b\n");
    c = home.home() / "c.conf";  // absent
  }
  // The observer is set through a free function and outlives the fixture. The lambdas capture the
  // fixture or locals of the test body by reference, so one left in place would be called on dead
  // objects by the next test.
  void TearDown() override { set_step_written_observer({}); }

  // Records the paths as they are at the moment of the call, absent ones included. Call it before
  // an edit that should count as external, and again once a committed change has altered the
  // files.
  Snapshot snapshot_of(const std::vector<fs::path>& paths) {
    auto s = write_snapshot(paths, snapshots, "Vor dem Anwenden des Designs", std::nullopt);
    EXPECT_TRUE(s) << lib::describe_app_error(s.error());
    return *s;
  }
  // A journal folder that was never made gives an empty list, because directory_iterator throws on
  // a missing folder; the refusal tests rely on this. The iteration order is unspecified, so
  // taking at(0) is meaningful only when a single journal exists.
  std::vector<fs::path> journal_files() const {
    std::vector<fs::path> out;
    if (!fs::exists(journal)) return out;
    for (const auto& e : fs::directory_iterator(journal))
      if (e.path().extension() == ".json") out.push_back(e.path());
    return out;
  }
  // Reads the journal back from disk, so the checks see what was stored and not an object in
  // memory. Called from an observer, it shows the journal as it is between two steps.
  TransactionJournal only_journal() const {
    auto files = journal_files();
    EXPECT_EQ(files.size(), 1u);
    return load_transaction_journal(files.at(0)).value();
  }

  // home has to be declared before snapshots and journal: members are initialised in order of
  // declaration, and both initialisers call home.data().
  test::TempHome home;
  fs::path snapshots = home.data() / "zarnwick/snapshots";
  fs::path journal = home.data() / "zarnwick/journal";
  fs::path a, b, c;
};

// One run covers four kinds of change: new content with a new mode, a deletion, a new file and a
// new symlink.
TEST_F(Engine, WritesEveryTargetAndCommits) {
  const fs::path link = home.home() / "link";
  // Both entries are recorded before the run, one for a target and one for a path the change does
  // not touch, so that dropping too many entries would show as well as dropping too few.
  record_applied_files({{a, regular("old a\n")}, {home.home() / "other", regular("o")}});
  const Snapshot safety = snapshot_of({a, b, c, link});
  const std::vector<SavedPath> targets = {
      {a, regular("new a\n", 0600)}, {b, lib::SavedMissing{}}, {c, regular("created\n", 0755)}, {link, symlink_to("a.conf")}};
  auto r = run_journaled_transaction(targets, safety, journal);
  ASSERT_TRUE(r) << lib::describe_app_error(r.error());
  EXPECT_EQ(*r, RestoreOutcome(Committed{}));
  for (const auto& t : targets) EXPECT_TRUE(path_matches_saved_state(t).value()) << t.path;
  const auto j = only_journal();
  EXPECT_EQ(j.status, TransactionStatus::committed);
  EXPECT_EQ(j.snapshot_id, safety.id);
  for (const auto& s : j.steps) EXPECT_EQ(s.status, St::applied);
  // a is first in the snapshot and first in the targets, so index 0 is the same path in both. The
  // state before comes from the snapshot and the desired state from the target.
  EXPECT_EQ(j.steps[0].expected_before_fingerprint, file_state_fingerprint(safety.files[0].state).value());
  EXPECT_EQ(j.steps[0].desired_fingerprint, file_state_fingerprint(targets[0].state).value());
  auto record = load_applied_state_or_empty();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->files.count(a.string()), 0u) << "entries of the change are dropped; the write stage records them";
  EXPECT_EQ(record->files.count((home.home() / "other").string()), 1u);
  EXPECT_TRUE(ensure_no_pending_transactions(journal));
  EXPECT_EQ(platform::json::write_compact(restore_outcome_to_json(*r)), R"({"kind":"committed"})");
}

// Journals name paths their recovery accepts: a stow target joined to its link's folder is
// recorded in normal form, and a file outside the home folder with the user's link to it.
// Within an apply (its memo active) the journal and the snapshot are written as outside one:
// each stored journal holds the statuses of its moment, and every file is the text the plain
// serialisation (a thread without the memo) gives for what it holds.
TEST_F(Engine, WithinAnApplyTheStoredFilesAreThePlainSerialisation) {
  const lib::WorkMemo memo;
  const Snapshot safety = snapshot_of({a, b, c});
  std::vector<std::string> stored;
  // Three steps give three texts here, each read after its file was written. The read after the
  // call returns adds the committed journal, which makes four.
  set_step_written_observer([&](std::size_t) { stored.push_back(test::read_file(journal_files().at(0))); });
  ASSERT_TRUE(run_journaled_transaction({{a, regular("new a\n")}, {b, regular("new b\n")}, {c, regular("c\n")}}, safety,
                                        journal));
  stored.push_back(test::read_file(journal_files().at(0)));
  ASSERT_EQ(stored.size(), 4u);
  // The join comes before the return, so text is complete when it is read and the reference
  // captured by the thread stays valid.
  const auto plain = [](auto serialize) {
    std::string text;
    std::thread([&] { text = serialize(); }).join();
    return text;
  };
  for (std::size_t k = 0; k < stored.size(); ++k) {
    const TransactionJournal j = parse_transaction_journal(stored[k]).value();
    EXPECT_EQ(j.status, k < 3 ? TransactionStatus::applying : TransactionStatus::committed);
    // For k = 0 the steps read applied, pending, pending; for k = 1 applied, applied, pending. At
    // k = 2 all three are applied while the journal is still applying, and only k = 3 shows it
    // committed.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(j.steps[i].status, i <= k ? St::applied : St::pending) << k << " " << i;
    // Parsing the stored text and serialising it again has to give the same bytes, so a stale or
    // differently formatted piece in the file would show here.
    EXPECT_EQ(stored[k], plain([&] { return serialize_transaction_journal(j).value(); }));
  }
  const std::string snapshot_text = test::read_file(snapshots / (lib::format_uuid(safety.id) + ".json"));
  EXPECT_EQ(snapshot_text, plain([&] { return serialize_snapshot(parse_snapshot(snapshot_text).value()).value(); }));
}

// Targets come as the plan gives them: each path once and in normal form, or a path spelled
// otherwise or given twice with the same state. Every way each path is one step in normal form.
TEST_F(Engine, EachTargetPathIsOneStepInNormalForm) {
  // The folder not-there does not exist, so the system could not walk this path. Only normalising
  // the text, where not-there/.. cancels out and the dot drops away, leads to a.conf.
  const fs::path a_otherwise = home.home() / "not-there/.././a.conf";
  struct Case {
    std::string name;
    std::vector<SavedPath> targets;
  };
  const std::vector<Case> cases = {
      {"as the plan gives them", {{a, regular("new a\n")}, {b, regular("new b\n")}}},
      {"a target given twice", {{a, regular("new a\n")}, {b, regular("new b\n")}, {a, regular("new a\n")}}},
      {"a path spelled otherwise", {{a_otherwise, regular("new a\n")}, {b, regular("new b\n")}}},
      {"a path given twice, once spelled otherwise", {{a, regular("new a\n")}, {a_otherwise, regular("new a\n")}, {b, regular("new b\n")}}},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    // The case before left new content in both files, so they are reset before the snapshot is
    // taken. A journal folder per case keeps the count of files at one.
    home.write("a.conf", "old a\n");
    home.write("b.conf", "old b\n");
    const fs::path folder = home.data() / ("zarnwick/journal-" + std::to_string(k));
    const Snapshot safety = snapshot_of({a, b});
    auto r = run_journaled_transaction(cases[k].targets, safety, folder);
    ASSERT_TRUE(r) << lib::describe_app_error(r.error());
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".json") files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    const auto j = load_transaction_journal(files[0]).value();
    ASSERT_EQ(j.steps.size(), 2u);
    // native() compares the exact spelling. Comparing fs::path objects goes element by element and
    // would let a doubled slash pass as equal.
    EXPECT_EQ(j.steps[0].path.native(), a.native());
    EXPECT_EQ(j.steps[1].path.native(), b.native());
    EXPECT_EQ(test::read_file(a), "new a\n");
    EXPECT_EQ(test::read_file(b), "new b\n");
  }
}

TEST_F(Engine, RecordsNormalPathsAndTheLinkOutOfTheHomeFolder) {
  const fs::path out = home.root() / "outside";
  fs::create_directories(out);
  std::ofstream(out / "zshrc") << "old z\n";
  fs::create_symlink(out / "zshrc", home.home() / ".zshrc");
  home.write("dotfiles/fish/.config/fish/config.fish", "old f\n");
  // The folder has to exist for the path below to resolve on disk as well, since each component
  // before a .. is really visited.
  fs::create_directories(home.config() / "fish");
  // From .config/fish the two .. steps lead back to the home folder, so the normal form is
  // dotfiles/fish/.config/fish/config.fish below it.
  const fs::path joined = home.config() / "fish/../../dotfiles/fish/.config/fish/config.fish";
  const Snapshot safety = snapshot_of({joined, out / "zshrc"});
  const std::vector<SavedPath> targets = {{joined, regular("new f\n")}, {out / "zshrc", regular("new z\n")}};
  // The journal is checked while the change is still running, which is the form a crash would
  // leave for recovery. A failed ASSERT in here leaves only the lambda, not the test.
  set_step_written_observer([&](std::size_t) {
    const auto j = only_journal();
    ASSERT_EQ(j.steps.size(), 2u);
    EXPECT_EQ(j.steps[0].path, home.home() / "dotfiles/fish/.config/fish/config.fish");
    EXPECT_FALSE(j.steps[0].via);
    EXPECT_EQ(j.steps[1].path, out / "zshrc");
    EXPECT_EQ(j.steps[1].via, home.home() / ".zshrc");
    EXPECT_TRUE(check_step_paths(j.steps, home.home()));
  });
  // The last argument names the user's links. It is what gives the second step its via; the first
  // step's file lies in the home folder and gets none.
  auto r = run_journaled_transaction(targets, safety, journal, {home.home() / ".zshrc"});
  ASSERT_TRUE(r) << lib::describe_app_error(r.error());
  EXPECT_EQ(test::read_file(home.home() / "dotfiles/fish/.config/fish/config.fish"), "new f\n");
  EXPECT_EQ(test::read_file(out / "zshrc"), "new z\n");
  // The write went to the file outside, and the link leading to it was not replaced by a regular
  // file.
  EXPECT_TRUE(fs::is_symlink(home.home() / ".zshrc"));
}

// A file outside the home folder that no recordable way leads to is not written: its recovery
// would refuse the journal. A folder link out of the home folder is recorded and written.
TEST_F(Engine, WritesOutsideTheHomeFolderOnlyWhereTheWayIsRecorded) {
  const fs::path ext = home.root() / "dotfiles-config";
  fs::create_directories(ext / "kitty");
  std::ofstream(ext / "kitty/kitty.conf") << "old k\n";
  std::ofstream(ext / "stray.conf") << "old s\n";
  // The config folder has to go first, since a symlink cannot be created under a name that is
  // taken. Afterwards the kitty path is spelled inside the home folder while its file lies outside
  // it.
  fs::remove_all(home.config());
  fs::create_symlink(ext, home.config());
  const fs::path kitty = home.config() / "kitty/kitty.conf";
  const Snapshot safety = snapshot_of({kitty, ext / "stray.conf"});
  // kitty.conf alone would be accepted, as the last run of this test shows, but stray.conf in the
  // same list stops the whole change before a journal or a file is written. That is why the second
  // round can use the same snapshot.
  for (bool english : {true, false}) {
    test::LanguageScope language(english);
    auto r = run_journaled_transaction({{kitty, regular("new k\n")}, {ext / "stray.conf", regular("new s\n")}}, safety,
                                       journal);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ValidationFailed);
    const std::string path = (ext / "stray.conf").string();
    EXPECT_EQ(r.error().text(),
              english ? path + " lies outside the home folder, and no way there through it can be recorded, so an "
                               "interrupted change could not be taken back there. Nothing was changed. Reach the file "
                               "through a link in the home folder or keep it in the home folder."
                      : path + " liegt außerhalb des Home-Ordners, und kein Weg dorthin über den Home-Ordner lässt sich "
                               "festhalten; eine unterbrochene Änderung ließe sich dort nicht zurücknehmen. Es wurde "
                               "nichts geändert. Lege die Datei in den Home-Ordner oder erreiche sie über eine "
                               "Verknüpfung darin.");
    EXPECT_TRUE(journal_files().empty());
    EXPECT_EQ(test::read_file(ext / "kitty/kitty.conf"), "old k\n");
  }
  set_step_written_observer([&](std::size_t) {
    const auto j = only_journal();
    ASSERT_TRUE(j.steps[0].route);
    // A route lists each link on the way with the folder it leads to. Here that is one pair, since
    // the config folder is the only link passed.
    EXPECT_EQ(*j.steps[0].route, (std::vector<RouteLink>{{home.config(), ext}}));
    EXPECT_TRUE(check_step_paths(j.steps, home.home()));
  });
  // The targets may be fewer than the paths in the snapshot, so the snapshot that includes
  // stray.conf still serves.
  ASSERT_TRUE(run_journaled_transaction({{kitty, regular("new k\n")}}, safety, journal));
  EXPECT_EQ(test::read_file(ext / "kitty/kitty.conf"), "new k\n");
}

// The folders a change's writes create go again, when empty, with its rollback and with a later
// change that deletes its files; folders that were there before, or that hold something else, stay.
TEST_F(Engine, FoldersAChangeCreatedGoWithItsFiles) {
  test::LanguageScope english(true);
  const fs::path h = home.home();
  fs::create_directories(h / "mine");
  // deep needs both new and new/deeper, beside only new, and kept lies in a folder that already
  // exists. This difference decides which step records which folders.
  const fs::path deep = h / "new/deeper/file.conf", beside = h / "new/other.conf", kept = h / "mine/x.conf";
  {
    const Snapshot safety = snapshot_of({deep, beside, kept, b});
    // Index 2 is the third step, so all three new files are in place when b is edited. The fourth
    // step then finds b changed and the whole change is rolled back.
    set_step_written_observer([&](std::size_t i) {
      if (i == 2) home.write("b.conf", "edited");
    });
    auto r = run_journaled_transaction(
        {{deep, regular("d")}, {beside, regular("o")}, {kept, regular("k")}, {b, regular("new b")}}, safety, journal);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ApplyRolledBack);
    const auto j = only_journal();
    // The folders are listed from the outside in, so removing them has to run backwards: new is
    // empty only once new/deeper is gone.
    EXPECT_EQ(j.steps[0].created_folders, (std::vector<fs::path>{h / "new", h / "new/deeper"}));
    EXPECT_TRUE(j.steps[1].created_folders.empty()) << "made by the step before";
    EXPECT_TRUE(j.steps[2].created_folders.empty());
    EXPECT_FALSE(fs::exists(h / "new"));
    EXPECT_TRUE(fs::is_directory(h / "mine")) << "there before";
    fs::remove(journal_files().at(0));
    set_step_written_observer({});
  }
  home.write("b.conf", "old b\n");
  // The first round ends with new removed, so the second creates it afresh. There notes.txt keeps
  // new alive while new/deeper, which is empty, still goes.
  for (bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "a file of the user's beside" : "nothing else there");
    const Snapshot before = snapshot_of({deep, beside});
    ASSERT_TRUE(run_journaled_transaction({{deep, regular("d")}, {beside, regular("o")}}, before, journal));
    if (foreign) home.write("new/notes.txt", "mine");
    // A second snapshot is needed because the first recorded both files as absent; against that
    // one the deletion would be refused as an external change.
    const Snapshot applied = snapshot_of({deep, beside});
    ASSERT_TRUE(run_journaled_transaction({{deep, lib::SavedMissing{}}, {beside, lib::SavedMissing{}}}, applied, journal));
    EXPECT_FALSE(fs::exists(h / "new/deeper"));
    EXPECT_EQ(fs::exists(h / "new"), foreign);
  }
}

TEST_F(Engine, RefusalsBeforeAnythingIsWritten) {
  test::LanguageScope english(true);
  const Snapshot safety = snapshot_of({a, b});
  struct Case {
    std::string name;
    std::vector<SavedPath> targets;
    std::function<void()> before;
    std::string text;
  };
  // In the last case a comes first and would be fine, yet it stays old: all targets are compared
  // with the snapshot before the first write. A path given twice is refused here because its two
  // states differ; with equal states it becomes one step.
  const std::vector<Case> cases = {
      {"target absent from the snapshot", {{a, regular("x")}, {c, regular("y")}}, [] {},
       "restore target is absent from the safety snapshot manifest: " + c.string()},
      {"duplicate targets", {{a, regular("x")}, {a, regular("y")}}, [] {}, "transaction contains a duplicate path"},
      {"edited since the snapshot", {{a, regular("x")}, {b, regular("y")}}, [&] { home.write("b.conf", "edited"); },
       "external change detected for " + b.string()},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    cs.before();
    auto r = run_journaled_transaction(cs.targets, safety, journal);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ValidationFailed);
    EXPECT_EQ(r.error().text(), cs.text);
    EXPECT_TRUE(journal_files().empty()) << "no journal";
    EXPECT_EQ(test::read_file(a), "old a\n");
  }
  test::LanguageScope german(false);
  EXPECT_EQ(run_journaled_transaction({{c, regular("y")}}, safety, journal).error().text(),
            "das Wiederherstellungsziel fehlt im Verzeichnis der Sicherheitskopie: " + c.string());

  // The label is covered by the integrity check too. The list of targets is empty, so this also
  // shows that the snapshot is verified before an empty change is reported as committed.
  Snapshot tampered = safety;
  tampered.label = "anders";
  EXPECT_EQ(run_journaled_transaction({}, tampered, journal).error().kind(), lib::AppErrorKind::SnapshotIntegrityFailed);
}

TEST_F(Engine, PendingWorkBlocksEveryNonEmptyChange) {
  const Snapshot safety = snapshot_of({a});
  // Stands for a run that crashed: saved as applying and never finished. The fingerprints are only
  // of the right length and match no content, which does not matter because the journal's status
  // is what blocks.
  auto crashed = new_transaction_journal(safety.id, {{a, std::string(64, 'a'), std::string(64, 'b'), St::pending}}).value();
  ASSERT_TRUE(begin_applying(crashed));
  ASSERT_TRUE(save_transaction_journal(crashed, journal));
  EXPECT_EQ(run_journaled_transaction({}, safety, journal).value(), RestoreOutcome(Committed{}))
      << "an empty change needs no journal";
  EXPECT_EQ(journal_files().size(), 1u);
  auto r = run_journaled_transaction({{a, regular("x")}}, safety, journal);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), lib::AppErrorKind::InterruptedTransaction);
  EXPECT_EQ(r.error().text(),
            "1 interrupted transaction(s) must be resolved first (restore the earlier state, keep the current state, or "
            "close them) and 0 unreadable journal file(s) set aside before anything new is written");
  // While its id is registered, the stored journal counts as work in progress and not as
  // interrupted. It has to be unregistered again, or the checks below would no longer count it.
  register_running_transaction(crashed.id);
  EXPECT_TRUE(ensure_no_pending_transactions(journal)) << "a journal of a transaction running here is not interrupted";
  unregister_running_transaction(crashed.id);
  // A lone brace is not complete JSON. Such a file is counted apart from the interrupted journals,
  // so the message then names one of each.
  home.write(".local/share/zarnwick/journal/broken.json", "{");
  EXPECT_NE(ensure_no_pending_transactions(journal).error().text().find("1 interrupted transaction(s)"), std::string::npos);
  EXPECT_NE(ensure_no_pending_transactions(journal).error().text().find("and 1 unreadable journal file(s)"),
            std::string::npos);
  EXPECT_EQ(test::read_file(a), "old a\n");
}

TEST_F(Engine, LaterStepSeesAnExternalChangeAndEverythingIsRolledBack) {
  test::LanguageScope english(true);
  const Snapshot safety = snapshot_of({a, b, c});
  // The edit comes after step 0, so the comparison before the first write has already passed. It
  // is the new comparison just before step 1 that finds it.
  set_step_written_observer([&](std::size_t i) {
    if (i == 0) home.write("b.conf", "edited by someone else");
  });
  auto r = run_journaled_transaction({{a, regular("new a")}, {b, regular("new b")}, {c, regular("new c")}}, safety, journal);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ApplyRolledBack);
  EXPECT_EQ(r.error().text(), "Validation failed: restore refused: external change detected for " + b.string());
  EXPECT_EQ(test::read_file(a), "old a\n") << "the first file is back";
  EXPECT_EQ(test::read_file(b), "edited by someone else") << "the foreign edit stays";
  EXPECT_FALSE(fs::exists(c));
  const auto j = only_journal();
  EXPECT_EQ(j.status, TransactionStatus::rolled_back);
  EXPECT_EQ(j.steps[0].status, St::rolled_back);
  // b was refused before its step was marked as begun, so the rollback has nothing to undo there.
  // This is also what keeps the foreign edit from being overwritten with old content.
  EXPECT_EQ(j.steps[1].status, St::pending);
  EXPECT_EQ(j.steps[2].status, St::pending);
  EXPECT_TRUE(ensure_no_pending_transactions(journal));
}

// A write that fails (as on a full disk) and the rollback it causes speak one language: the
// inner error in the reply's language too.
TEST_F(Engine, AFailedWriteIsReportedInOneLanguage) {
  test::LanguageScope german(false);
  const fs::path blocked = home.home() / "sub/c.conf";
  const Snapshot safety = snapshot_of({a, blocked});
  set_step_written_observer([&](std::size_t i) {
    // With a regular file named sub in the way, the folder for c.conf cannot be made. The path
    // itself was recorded as absent and still is, so the failure is an I/O error and not an
    // external change.
    if (i == 0) home.write("sub", "a file where the folder should be");
  });
  auto r = run_journaled_transaction({{a, regular("new a")}, {blocked, regular("new c")}}, safety, journal);
  ASSERT_FALSE(r);
  ASSERT_EQ(r.error().kind(), lib::AppErrorKind::ApplyRolledBack);
  const std::string message = lib::localize_app_error(r.error()).message;
  EXPECT_NE(message.find("Die Änderung ist fehlgeschlagen und wurde rückgängig gemacht"), std::string::npos) << message;
  EXPECT_NE(message.find("Fehler beim Lesen oder Schreiben: "), std::string::npos) << message;
  // The rollback message wraps the inner error, so an English part could survive inside a German
  // sentence; both layers are searched for it.
  for (const char* english : {"I/O error", "The change failed"}) EXPECT_EQ(message.find(english), std::string::npos) << message;
  EXPECT_EQ(test::read_file(a), "old a\n");
}

TEST_F(Engine, RollbackRefusesAFileEditedAfterItWasWritten) {
  test::LanguageScope english(true);
  const Snapshot safety = snapshot_of({a, b});
  // The edit of b stops the change at step 1, and the edit of a then stops the rollback, since a
  // no longer holds what the change wrote. That is why the reply carries two errors.
  set_step_written_observer([&](std::size_t i) {
    if (i == 0) {
      home.write("a.conf", "edited after apply");
      home.write("b.conf", "edited too");
    }
  });
  auto r = run_journaled_transaction({{a, regular("new a")}, {b, regular("new b")}}, safety, journal);
  ASSERT_FALSE(r);
  ASSERT_EQ(r.error().kind(), lib::AppErrorKind::ApplyRollbackFailed);
  const auto j = only_journal();
  // This detail belongs to a failed rollback, so the kind is asserted above before the pointer is
  // used.
  const auto* f = r.error().rollback_failure();
  EXPECT_EQ(f->restore_error, "Validation failed: restore refused: external change detected for " + b.string());
  EXPECT_EQ(f->rollback_error, "Validation failed: rollback refused because the file diverged after apply: " + a.string());
  EXPECT_EQ(f->transaction_id, lib::format_uuid(j.id));
  EXPECT_EQ(f->location, journal_file_path(journal, j.id).string());
  EXPECT_EQ(j.status, TransactionStatus::applying) << "refused before anything was written";
  EXPECT_EQ(test::read_file(a), "edited after apply");
  // The journal stays applying, so later changes are blocked until the user settles this one.
  EXPECT_FALSE(ensure_no_pending_transactions(journal));
}

TEST_F(Engine, InconsistentTargetFailsAfterItsStepBegan) {
  test::LanguageScope english(true);
  const Snapshot safety = snapshot_of({a, b});
  lib::SavedRegular wrong = regular("new b");
  // The content is valid hex but the hash belongs to another text. This is found only when b is
  // about to be written, so a has already been changed and has to be put back.
  wrong.hash = lib::sha256_hex("something else");
  auto r = run_journaled_transaction({{a, regular("new a")}, {b, wrong}}, safety, journal);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ApplyRolledBack);
  EXPECT_EQ(r.error().text(), "Snapshot integrity check failed: integrity mismatch for " + b.string());
  EXPECT_EQ(test::read_file(a), "old a\n");
  EXPECT_EQ(test::read_file(b), "old b\n");
  const auto j = only_journal();
  EXPECT_EQ(j.status, TransactionStatus::rolled_back);
  EXPECT_EQ(j.steps[1].status, St::rolled_back) << "it was marked applying before the write was refused";
}

// The state before and the desired state are the same, both absent. Removing a file that is not
// there has to count as done and not as a failure.
TEST_F(Engine, MissingTargetForAnAbsentPathChangesNothing) {
  const Snapshot safety = snapshot_of({c});
  EXPECT_EQ(run_journaled_transaction({{c, lib::SavedMissing{}}}, safety, journal).value(), RestoreOutcome(Committed{}));
  EXPECT_FALSE(fs::exists(c));
}

// A snapshot whose digits were stored in upper case restores and verifies.
TEST_F(Engine, SnapshotWithUpperCaseDigitsRestores) {
  const Snapshot target_snapshot = snapshot_of({a, b, c});
  const fs::path file = snapshots / (lib::format_uuid(target_snapshot.id) + ".json");
  std::string text = test::read_file(file);
  // The text is stored as hex, here 6f6c6420610a, which becomes 6F6C6420610A. Both stand for the
  // same bytes, so the integrity check on loading and the restored file must not depend on the
  // case of the digits.
  const std::string lower = lib::to_hex("old a\n");
  std::string upper = lower;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  text.replace(text.find(lower), lower.size(), upper);
  lib::atomic_write(file, text).value();
  auto target = load_snapshot_file(target_snapshot.id, snapshots);
  ASSERT_TRUE(target) << lib::describe_app_error(target.error());

  home.write("a.conf", "changed since\n");
  home.write("c.conf", "appeared meanwhile\n");
  // The files have changed since the target snapshot, so the change needs a second one of the
  // present state: one says where to go, the other what is there now and what a rollback would
  // return to.
  const Snapshot safety = snapshot_of({a, b, c});
  auto r = run_snapshot_transaction(*target, safety, journal);
  ASSERT_TRUE(r) << lib::describe_app_error(r.error());
  EXPECT_EQ(test::read_file(a), "old a\n");
  EXPECT_FALSE(fs::exists(c)) << "a path the snapshot recorded as missing is removed";

  // The altered label breaks the snapshot's integrity, and the call fails before a.conf is touched
  // even though the safety snapshot is fresh.
  Snapshot broken = *target;
  broken.label = "anders";
  home.write("a.conf", "changed again\n");
  EXPECT_FALSE(run_snapshot_transaction(broken, snapshot_of({a, b, c}), journal));
  EXPECT_EQ(test::read_file(a), "changed again\n");
}

// The rollback a user asks for after a crash: begun steps go back, pending ones are left alone,
// and the applied-state entries of the begun paths are dropped.
TEST_F(Engine, RollingBackAnInterruptedJournal) {
  const Snapshot safety = snapshot_of({a, b});
  const SavedPath new_a{a, regular("new a\n")};
  // Builds by hand what a crash leaves just after the first write: a has its new content while its
  // step still says applying, and b was never begun.
  auto j = new_transaction_journal(safety.id, {{a, file_state_fingerprint(safety.files[0].state).value(),
                                                file_state_fingerprint(new_a.state).value(), St::pending},
                                               {b, file_state_fingerprint(safety.files[1].state).value(),
                                                file_state_fingerprint(regular("new b")).value(), St::pending}})
               .value();
  ASSERT_TRUE(save_transaction_journal(j, journal));
  ASSERT_TRUE(begin_applying(j));
  // The step is marked and the journal saved before the file is written. In the other order a
  // crash between the two would leave a changed file whose step still looks pending and would be
  // left alone.
  ASSERT_TRUE(mark_step_applying(j, a));
  ASSERT_TRUE(save_transaction_journal(j, journal));
  ASSERT_TRUE(write_saved_state(new_a));
  record_applied_files({new_a, {b, regular("old b\n")}});

  // Loaded from disk, as a restarted program would have it, and not taken from the object that
  // made it.
  auto stored = load_transaction_journal(journal_file_path(journal, j.id)).value();
  ASSERT_TRUE(roll_back_transaction(stored, safety, journal));
  EXPECT_EQ(test::read_file(a), "old a\n");
  EXPECT_EQ(test::read_file(b), "old b\n");
  const auto after = only_journal();
  EXPECT_EQ(after.status, TransactionStatus::rolled_back);
  EXPECT_EQ(after.steps[0].status, St::rolled_back);
  EXPECT_EQ(after.steps[1].status, St::pending);
  auto record = load_applied_state_or_empty();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->files.count(a.string()), 0u);
  EXPECT_EQ(record->files.count(b.string()), 1u) << "a pending step's entry stays";
  // Once rolled back, a journal cannot enter rollback again, so asking a second time gives an
  // error and does not write the files once more.
  EXPECT_EQ(roll_back_transaction(stored, safety, journal).error().text(), "invalid transition to rollback_required");
}

TEST_F(Engine, OutcomeJson) {
  // Parsed from upper case and written in lower case, so an id has one spelling in the output
  // whatever its source used.
  const auto id = lib::parse_uuid("0F5C2A3E-1B7D-4C9E-8A41-2D6F0E9B7C13").value();
  EXPECT_EQ(platform::json::write_compact(restore_outcome_to_json(FilesRestoredJournalPersistenceFailed{id})),
            R"({"kind":"files_restored_journal_persistence_failed","transaction_id":"0f5c2a3e-1b7d-4c9e-8a41-2d6f0e9b7c13"})");
}

TEST_F(Engine, CommitPrunesFinishedJournalsBeyondFifty) {
  const Snapshot safety = snapshot_of({a});
  const auto old = lib::parse_rfc3339("2020-01-01T00:00:00Z").value();
  std::vector<lib::Uuid> ids;
  for (int i = 0; i < 50; ++i) {
    auto j = new_transaction_journal(safety.id, {}).value();
    j.status = TransactionStatus::committed;
    // The journals are one minute apart, so ids[0] is clearly the oldest. The fresh commit makes
    // 51, one more than is kept, and only that oldest one goes while ids[1] stays.
    j.updated_at = old + std::chrono::minutes(i);
    ASSERT_TRUE(save_transaction_journal(j, journal));
    ids.push_back(j.id);
  }
  ASSERT_TRUE(run_journaled_transaction({{a, regular("new")}}, safety, journal));
  EXPECT_EQ(journal_files().size(), 50u);
  EXPECT_FALSE(fs::exists(journal_file_path(journal, ids[0])));
  EXPECT_TRUE(fs::exists(journal_file_path(journal, ids[1])));
}

}  // namespace
}  // namespace zarnwick::backup
