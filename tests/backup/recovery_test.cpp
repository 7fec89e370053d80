// Interrupted changes: their classification by what the files hold, the three resolutions, the
// path check, leftover temporary files and the quarantine of unreadable journals; the commands
// through the dispatcher, and recovery of every journal the crash harness leaves.
#include "backup/recovery.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "lib/lang_guard.hpp"

#include "backup/engine.hpp"
#include "backup/original_state.hpp"
#include "backup/step_paths.hpp"
#include "commands/call.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "persistence/saved_state.hpp"
#include "persistence/transaction_lock.hpp"
#include "support/lock_holder.hpp"
#include "support/temp_home.hpp"
#include "support/transaction_crash.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using namespace persistence;
using commands::Json;
using St = TransactionStepStatus;
using Kind = InterruptedTransactionKind;
using Action = InterruptedTransactionAction;
using test::crash::regular;
using namespace std::chrono_literals;

// Compared word for word with the error text, bare for a direct call and after "Validation failed:
// " for the command, so a change of the message has to be made here too.
const std::string kCompleteRefusal =
    "this change was written completely; only its commit marker is missing. Keep it (finalize), or go back through the "
    "safety snapshot in Backups — an automatic rollback would silently undo a finished change";
const std::string kDivergedRefusal =
    "a file was changed by something else after Zarnwick wrote it; rolling back would overwrite that change. Close this "
    "operation (the files stay as they are), or go back through the safety snapshot in Backups";
// Expected for a journal without steps, for a diverged one and, in the kill loop, for the kinds
// other than complete and unconfirmed.
const std::string kFinalizeRefusal = "cannot finalize: not every file has its final content";

// One file of a hand-made journal. old_state goes into the snapshot and the first fingerprint,
// desired only into the second fingerprint, and now is what the disk holds when the test starts,
// so the three can contradict each other on purpose.
struct StepSpec {
  std::string name;  // below the home folder
  lib::SavedFileState old_state, desired, now;
  // What the journal claims about the step. It is independent of now: applied together with the
  // old content describes a file that something put back later.
  St status;
};

// Builds interrupted journals by hand instead of killing a process, so that a test can choose file
// contents and step statuses independently. make() lays out the disk, kind_of() asks for the
// classification, resolve() acts on it and stored() reads back what that left in the journal.
class Recovery : public commands::test::CommandTest {
 protected:
  // The refusal texts are compared in English. Tests that look at the German ones switch the flag
  // by hand and have to switch it back before their next comparison.
  test::LanguageScope english_{true};

  fs::path journal() const { return lib::journal_dir().value(); }
  fs::path snapshots() const { return lib::snapshots_dir().value(); }

  // A journal as a crash leaves it: the safety snapshot of the old states, the steps with the
  // given statuses, and the files as `now` says.
  TransactionJournal make(const std::vector<StepSpec>& specs, TransactionStatus status) {
    std::vector<fs::path> paths;
    for (const auto& s : specs) {
      paths.push_back(home.home() / s.name);
      // The old content has to be on disk before write_snapshot runs, because the snapshot is
      // taken from the files themselves.
      EXPECT_TRUE(write_saved_state({paths.back(), s.old_state}));
    }
    auto taken = write_snapshot(paths, snapshots(), "t", std::nullopt);
    EXPECT_TRUE(taken) << lib::describe_app_error(taken.error());
    const Snapshot snapshot = taken.value();
    std::vector<TransactionStep> steps;
    // The steps start as pending, and the wanted statuses are set on the finished journal below.
    // That allows combinations such as a prepared journal whose file already has its new content.
    for (std::size_t i = 0; i < specs.size(); ++i)
      steps.push_back({paths[i], file_state_fingerprint(specs[i].old_state).value(),
                       file_state_fingerprint(specs[i].desired).value(), St::pending});
    auto made = new_transaction_journal(snapshot.id, std::move(steps));
    EXPECT_TRUE(made) << lib::describe_app_error(made.error());
    auto j = made.value();
    j.status = status;
    for (std::size_t i = 0; i < specs.size(); ++i) j.steps[i].status = specs[i].status;
    EXPECT_TRUE(save_transaction_journal(j, journal()));
    // Comes last, after snapshot and journal. For {"a", a, a2, a2} the file goes from "old a" to
    // "new a" while the snapshot keeps "old a"; written earlier, the new content would end up in
    // the snapshot.
    for (std::size_t i = 0; i < specs.size(); ++i) EXPECT_TRUE(write_saved_state({paths[i], specs[i].now}));
    return j;
  }

  // A failed classification is already recorded by the EXPECT. The partial returned then only
  // gives the caller some value to go on with and does not hide the failure.
  Kind kind_of(const TransactionJournal& j) {
    auto c = classify_interrupted_transaction(j, snapshots());
    EXPECT_TRUE(c) << lib::describe_app_error(c.error());
    return c ? c->kind : Kind::partial;
  }

  // Only the id is handed over, so the journal is read from disk again. Changes a test makes to
  // the file count, and changes to its copy of j do not.
  lib::Result<ResolveOutcome> resolve(const TransactionJournal& j, Action action) {
    return resolve_interrupted_transaction(j.id, action, journal(), snapshots(), home.home());
  }

  // After a resolution the caller's j is out of date, so checks on the resulting status go through
  // this fresh load.
  TransactionJournal stored(const TransactionJournal& j) {
    return load_transaction_journal(journal_file_path(journal(), j.id)).value();
  }

  // The path check accepts the steps (an empty refusal) or refuses them with that text.
  static void expect_path_check(const std::vector<TransactionStep>& steps, const fs::path& h, const std::string& refusal) {
    auto r = check_step_paths(steps, h);
    if (refusal.empty()) {
      EXPECT_TRUE(r) << lib::describe_app_error(r.error());
    } else {
      // A failed ASSERT returns from this helper only, so a caller that loops over cases goes on
      // to the next one.
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().kind(), lib::AppErrorKind::SecurityViolation);
      EXPECT_EQ(r.error().text(), refusal);
    }
  }

  // Sends the arguments as JSON through the dispatcher. The returned value is the result when ok
  // is true and the error when it is false; a mismatch is reported with that value dumped and the
  // test goes on.
  Json reply(std::string name, Json args, bool ok = true) {
    auto a = call(std::move(name), std::move(args));
    EXPECT_EQ(a->ok, ok) << a->value.dump();
    return a->value;
  }

  test::TempHome home;
  // The old and new contents differ from each other and between the two files, so a restore of the
  // wrong version or into the wrong file shows up in the bytes.
  const lib::SavedFileState a = regular("old a\n"), a2 = regular("new a\n");
  const lib::SavedFileState b = regular("old b\n"), b2 = regular("new b\n");
};

TEST_F(Recovery, CompleteIsFinalizedWithoutWritingAndNotRolledBack) {
  // Both files hold their desired content and both steps say applied; only the journal status is
  // still applying. That combination is what makes it complete.
  auto j = make({{"a", a, a2, a2, St::applied}, {"b", b, b2, b2, St::applied}}, TransactionStatus::applying);
  EXPECT_EQ(kind_of(j), Kind::complete);
  auto refused = resolve(j, Action::rollback);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_EQ(refused.error().text(), kCompleteRefusal);
  // Finalizing must not touch the files. Equal bytes would not reveal a rewrite, so the
  // modification time is compared as well.
  const auto before = fs::last_write_time(home.home() / "a");
  EXPECT_EQ(resolve(j, Action::finalize), ResolveOutcome::finalized);
  EXPECT_EQ(stored(j).status, TransactionStatus::committed);
  EXPECT_EQ(fs::last_write_time(home.home() / "a"), before);
  EXPECT_EQ(test::read_file(home.home() / "a"), "new a\n");
  // Finished now: no second resolution.
  auto again = resolve(j, Action::abandon);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), "transaction does not require recovery");
  // A committed journal must no longer hold up the next change.
  EXPECT_TRUE(ensure_no_pending_transactions(journal()));
}

TEST_F(Recovery, FileBackAtSnapshotAfterAllAppliedIsDiverged) {
  // The step of b says applied, yet the file holds the old content again, so something else
  // changed it after the write. With the step still at applying, the same contents count as
  // partial, as the mixed journal further down shows.
  auto j = make({{"a", a, a2, a2, St::applied}, {"b", b, b2, b, St::applied}}, TransactionStatus::applying);
  EXPECT_EQ(kind_of(j), Kind::diverged);
  auto refused = resolve(j, Action::rollback);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), kDivergedRefusal);
  // Rollback and finalize are both refused for this kind, and neither refusal changes the journal,
  // so abandoning it still works below.
  auto no_finalize = resolve(j, Action::finalize);
  ASSERT_FALSE(no_finalize);
  EXPECT_EQ(no_finalize.error().text(), kFinalizeRefusal);
  lib::ui_language_english.store(false);
  EXPECT_EQ(resolve(j, Action::finalize).error().text(),
            "kann nicht abschließen: Nicht jede Datei hat ihren endgültigen Inhalt");
  // Has to be back to English before any further text is compared.
  lib::ui_language_english.store(true);
  // Closing it leaves the files as they are.
  EXPECT_EQ(resolve(j, Action::abandon), ResolveOutcome::abandoned);
  EXPECT_EQ(stored(j).status, TransactionStatus::abandoned);
  // Abandoning changes the status of the journal but leaves the step as it was recorded.
  EXPECT_EQ(stored(j).steps[1].status, St::applied);
  EXPECT_EQ(test::read_file(home.home() / "b"), "old b\n");
}

TEST_F(Recovery, PreparedWithDesiredContentIsUnconfirmedAndFinalizedThroughEveryTransition) {
  // For a the old, desired and present contents are the same, and such a file counts as having its
  // desired content. b was written but its step never got past pending, so the contents are final
  // while the statuses do not confirm it.
  auto j = make({{"a", a, a, a, St::pending}, {"b", b, b2, b2, St::pending}}, TransactionStatus::prepared);
  EXPECT_EQ(kind_of(j), Kind::unconfirmed);
  EXPECT_EQ(resolve(j, Action::finalize), ResolveOutcome::finalized);
  const auto after = stored(j);
  EXPECT_EQ(after.status, TransactionStatus::committed);
  // Finalizing brings the steps from pending to applied too, so the committed journal does not
  // contradict itself.
  for (const auto& s : after.steps) EXPECT_EQ(s.status, St::applied);
}

TEST_F(Recovery, KindsOfTheOtherJournals) {
  // A journal without steps is the edge case: no file lacks its final content, yet finalizing is
  // refused, and a rollback succeeds with nothing to restore.
  auto none = make({}, TransactionStatus::prepared);
  EXPECT_EQ(kind_of(none), Kind::nothing_written);
  EXPECT_EQ(resolve(none, Action::finalize).error().text(), kFinalizeRefusal);
  EXPECT_EQ(resolve(none, Action::rollback), ResolveOutcome::rolled_back);
  EXPECT_EQ(stored(none).status, TransactionStatus::rolled_back);

  // The journal status decides here before the contents do. The file is at its snapshot content,
  // which by itself would suggest that nothing was written.
  auto back = make({{"a", a, a2, a, St::applying}}, TransactionStatus::rollback_required);
  EXPECT_EQ(kind_of(back), Kind::rollback_interrupted);

  // One file is new and the other still old with its step at applying, the normal picture of a
  // crash between two writes. The rollback has to restore c and leave d as it is.
  auto mixed = make({{"c", a, a2, a2, St::applied}, {"d", b, b2, b, St::applying}}, TransactionStatus::applying);
  EXPECT_EQ(kind_of(mixed), Kind::partial);
  EXPECT_EQ(resolve(mixed, Action::rollback), ResolveOutcome::rolled_back);
  EXPECT_EQ(test::read_file(home.home() / "c"), "old a\n");
  EXPECT_EQ(test::read_file(home.home() / "d"), "old b\n");

  // This content matches neither fingerprint, so it cannot come from the change, and the file is
  // diverged even though its step was only at applying.
  auto foreign = make({{"e", a, a2, regular("someone else\n"), St::applying}}, TransactionStatus::applying);
  EXPECT_EQ(kind_of(foreign), Kind::diverged);
}

TEST_F(Recovery, ScanCommandReportsCandidatesUnreadableAndDamaged) {
  // The one journal that should be listed as a candidate: a is written, b is not.
  auto partial = make({{"a", a, a2, a2, St::applied}, {"b", b, b2, b, St::pending}}, TransactionStatus::applying);
  auto orphan_snapshot = make({{"c", a, a2, a, St::pending}}, TransactionStatus::prepared);
  // The journal itself still parses, but without its snapshot it cannot be classified. The scan
  // lists it under unreadable, with its id, and not among the damaged files.
  fs::remove(snapshots() / (lib::format_uuid(orphan_snapshot.snapshot_id) + ".json"));
  // Not even valid JSON, so there is no id to report, and the entry under damaged_journals carries
  // the path instead.
  std::ofstream(journal() / "x.json") << "{";
  const fs::path temp = home.home() / ".zarnwick-tmp-abcdef";
  std::ofstream(temp) << "left";
  // Eleven minutes is past the ten a temporary file must have aged before it is reported. It lies
  // in the home folder itself, the same folder as the files of the journal.
  ASSERT_EQ(std::system(("touch -d '11 minutes ago' " + temp.string()).c_str()), 0);

  Json r = reply("scan_interrupted_transactions_cmd", Json::object());
  ASSERT_EQ(r["candidates"].size(), 1u) << r.dump();
  const Json& c = r["candidates"][0];
  EXPECT_EQ(c["transaction_id"], lib::format_uuid(partial.id));
  EXPECT_EQ(c["snapshot_id"], lib::format_uuid(partial.snapshot_id));
  EXPECT_EQ(c["created_at"], lib::format_rfc3339_z(partial.created_at));
  EXPECT_EQ(c["status"], "applying");
  EXPECT_EQ(c["kind"], "partial");
  const std::string h = home.home().string();
  // The two fields come from different sources: state from comparing the file with the
  // fingerprints, step from what the journal says. For b both agree that it was not written.
  EXPECT_EQ(c["files"].dump(), R"([{"path":")" + h + R"(/a","state":"desired_content","step":"applied"},{"path":")" + h +
                                   R"(/b","state":"snapshot_content","step":"pending"}])");
  EXPECT_EQ(c["orphaned_temp_files"].dump(), R"([")" + temp.string() + R"("])");
  ASSERT_EQ(r["unreadable"].size(), 1u);
  EXPECT_EQ(r["unreadable"][0]["transaction_id"], lib::format_uuid(orphan_snapshot.id));
  // The reason must be the loader's own error, so the expected text is produced by making the same
  // load fail again.
  EXPECT_EQ(r["unreadable"][0]["reason"],
            lib::describe_app_error(load_snapshot_file(orphan_snapshot.snapshot_id, snapshots()).error()));
  ASSERT_EQ(r["damaged_journals"].size(), 1u);
  EXPECT_EQ(r["damaged_journals"][0]["path"], (journal() / "x.json").string());

  // Only abandoning is possible without the snapshot.
  EXPECT_FALSE(resolve(orphan_snapshot, Action::rollback));
  // The action is given in its object form here, {"abandon": null}, and as a plain string below;
  // both have to be accepted.
  EXPECT_EQ(reply("resolve_interrupted_transaction_cmd",
                  {{"transactionId", lib::format_uuid(orphan_snapshot.id)}, {"action", {{"abandon", nullptr}}}}),
            "abandoned");
  // The rollback removes the old temporary file.
  EXPECT_EQ(reply("resolve_interrupted_transaction_cmd",
                  {{"transactionId", lib::format_uuid(partial.id)}, {"action", "rollback"}}),
            "rolled_back");
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(test::read_file(home.home() / "a"), "old a\n");
  // The abandoned and the rolled back journal both stay out of the candidates.
  EXPECT_EQ(reply("scan_interrupted_transactions_cmd", Json::object())["candidates"].size(), 0u);
}

TEST_F(Recovery, ResolveCommandRefusals) {
  auto j = make({{"a", a, a2, a2, St::applied}}, TransactionStatus::applying);
  const std::string id = lib::format_uuid(j.id);
  Json bad_action = reply("resolve_interrupted_transaction_cmd", {{"transactionId", id}, {"action", "undo"}}, false);
  // An unknown action is answered with a bare string, while the other refusals here are objects
  // with kind and message. A caller has to handle both shapes.
  ASSERT_TRUE(bad_action.is_string()) << bad_action.dump();
  EXPECT_NE(bad_action.get<std::string>().find("unknown variant `undo`, expected one of `rollback`, `finalize`, `abandon`"),
            std::string::npos)
      << bad_action;
  Json bad_id = reply("resolve_interrupted_transaction_cmd", {{"transactionId", "nope"}, {"action", "finalize"}}, false);
  EXPECT_EQ(bad_id.dump(), R"({"kind":"invalid_input","message":"Invalid input: not a transaction id"})");
  Json rollback = reply("resolve_interrupted_transaction_cmd", {{"transactionId", id}, {"action", "rollback"}}, false);
  EXPECT_EQ(rollback["kind"], "validation_failed");
  // The command puts the kind of the error before the same text that the direct call returns.
  EXPECT_EQ(rollback["message"], "Validation failed: " + kCompleteRefusal);

  // A journal whose file name is another id.
  const lib::Uuid other = lib::new_uuid_v4();
  // The copy still contains the id of j, so file name and content disagree. Even abandoning, which
  // is possible for other unreadable journals, is refused for it.
  fs::copy_file(journal_file_path(journal(), j.id), journal_file_path(journal(), other));
  EXPECT_EQ(resolve_interrupted_transaction(other, Action::abandon, journal(), snapshots(), home.home()).error().text(),
            "journal id does not match its filename");
  // Taken away again so that the copy cannot influence the scan below.
  fs::remove(journal_file_path(journal(), other));

  // A transaction this process is running is neither listed nor resolved.
  register_running_transaction(j.id);
  EXPECT_EQ(reply("scan_interrupted_transactions_cmd", Json::object())["candidates"].size(), 0u);
  Json running = reply("resolve_interrupted_transaction_cmd", {{"transactionId", id}, {"action", "finalize"}}, false);
  EXPECT_EQ(running["message"], "Validation failed: this transaction is still running");
  unregister_running_transaction(j.id);
  // The same request that was refused a moment ago now succeeds, which shows that the refusal left
  // the journal unchanged.
  EXPECT_EQ(reply("resolve_interrupted_transaction_cmd", {{"transactionId", id}, {"action", "finalize"}}), "finalized");
}

TEST_F(Recovery, PathCheck) {
  const fs::path h = home.home();
  // By its text out/x lies inside the home folder; only following the link shows that it ends in
  // /etc. The check must not stop at comparing path prefixes.
  fs::create_symlink("/etc", h / "out");
  struct Case {
    fs::path path;
    std::string refusal;  // empty: accepted
  };
  // A ".." that climbs out of the home folder, a relative path and an empty one are refused as not
  // clean. "/./" and "//" lead nowhere else and are accepted, and so is a file whose folders do
  // not exist yet.
  const std::vector<Case> cases = {
      {h / "../etc/x", "transaction step path is not a clean absolute path: " + (h / "../etc/x").string()},
      {"relative/x", "transaction step path is not a clean absolute path: relative/x"},
      {"", "transaction step path is not a clean absolute path: "},
      {fs::path(h.string() + "/./a//b"), ""},
      {h / "new/deeper/file", ""},
      {h / "out/x", "transaction step path is outside the user home directory: " + (h / "out/x").string()},
      {"/etc/x", "transaction step path is outside the user home directory: /etc/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    // The fingerprints stay empty because only the path is judged here.
    expect_path_check({{c.path, "", "", St::pending}}, h, c.refusal);
  }
  // A home folder reached through a link is compared in its resolved form.
  fs::create_symlink(h, home.root() / "home-link");
  // The step names the real folder while the home folder is passed as a link to it, so their texts
  // do not share a prefix. Without resolving the home folder first the step would be refused.
  EXPECT_TRUE(check_step_paths({{h / ".bashrc", "", "", St::pending}}, home.root() / "home-link"));

  // In a scan such a journal is unreadable, and it can still be abandoned.
  auto j = make({{"a", a, a2, a, St::pending}}, TransactionStatus::prepared);
  // The file is edited as text so that only the path is wrong, while id, snapshot and fingerprints
  // remain as make() wrote them.
  std::string text = test::read_file(journal_file_path(journal(), j.id));
  const std::string from = (h / "a").string();
  text.replace(text.find(from), from.size(), (h / "../a").string());
  std::ofstream(journal_file_path(journal(), j.id), std::ios::trunc) << text;
  auto report = scan_interrupted_transactions(journal(), h, snapshots()).value();
  ASSERT_EQ(report.unreadable.size(), 1u);
  EXPECT_EQ(report.unreadable[0].reason, "Security violation: transaction step path is not a clean absolute path: " +
                                             (h / "../a").string());
  EXPECT_EQ(resolve(j, Action::rollback).error().kind(), lib::AppErrorKind::SecurityViolation);
  // Abandoning writes no file of the change, so the bad path does not stand in its way, whereas
  // the rollback just above must refuse it.
  EXPECT_EQ(resolve(j, Action::abandon), ResolveOutcome::abandoned);
}

// Paths a stow home and a link out of the home folder make journals name.
TEST_F(Recovery, PathsThroughTheUsersOwnLinks) {
  // The home folder lies directly below home.root(), so a folder beside it, such as outside, is
  // out of the home folder but still within the test's own tree.
  const fs::path h = home.home();
  const fs::path out = home.root() / "outside";
  fs::create_directories(out);
  std::ofstream(out / "zshrc") << "x";
  std::ofstream(out / "other") << "x";
  fs::create_symlink(out / "zshrc", h / ".zshrc");
  // A relative target counts from the folder of the link: ../outside/other seen from the home
  // folder is home.root()/outside/other.
  fs::create_symlink("../outside/other", h / ".bashrc");
  fs::create_symlink("/etc/hostname", h / ".profile");
  home.write("dotfiles/fish/.config/fish/config.fish", "x");
  fs::create_directories(h / ".config/fish");
  // From .config/fish two levels up is the home folder, so the link ends in
  // dotfiles/fish/.config/fish/config.fish, the layout stow creates.
  fs::create_symlink("../../dotfiles/fish/.config/fish/config.fish", h / ".config/fish/config.fish");
  // The second argument is the link through which the change reached the path. Leaving it out
  // gives a step that has only its target.
  const auto step = [](fs::path p, std::optional<fs::path> via = std::nullopt) {
    return TransactionStep{std::move(p), "", "", St::pending, std::move(via)};
  };
  const std::string outside = "transaction step path is outside the user home directory: ";
  struct Case {
    std::string name;
    std::vector<TransactionStep> steps;
    std::string refusal;  // empty: accepted
  };
  // The first path contains ".." but never leaves the home folder, unlike the one refused in
  // PathCheck. A target outside needs a link within the home folder that leads to exactly that
  // file, named by the step or being a step itself. The plain out/zshrc is refused although .zshrc
  // points to it, because the check does not search for links.
  const std::vector<Case> cases = {
      {"a stow target as older versions joined it", {step(h / ".config/fish/../../dotfiles/fish/.config/fish/config.fish")}, ""},
      {"confirmed by the link it was reached through", {step(out / "zshrc", h / ".zshrc")}, ""},
      {"a relative link out of the home folder", {step(out / "other", h / ".bashrc")}, ""},
      {"confirmed by a link among the steps", {step(h / ".zshrc"), step(out / "zshrc")}, ""},
      {"no link leads there", {step(out / "zshrc")}, outside + (out / "zshrc").string()},
      {"the link leads elsewhere", {step(out / "zshrc", h / ".bashrc")}, outside + (out / "zshrc").string()},
      {"the named link is no link", {step(out / "zshrc", out / "other")}, outside + (out / "zshrc").string()},
      {"the link lies outside the home folder", {step(out / "zshrc", home.root() / "link")}, outside + (out / "zshrc").string()},
      {"a link to a system file", {step("/etc/hostname", h / ".profile")}, ""},
  };
  // Points to the right file but lies outside the home folder itself, so it must not confirm
  // anything. It may be created after the table, since the cases only hold paths and the links are
  // read in the loop.
  fs::create_symlink(out / "zshrc", home.root() / "link");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = check_step_paths(c.steps, h);
    if (c.refusal.empty()) {
      EXPECT_TRUE(r) << lib::describe_app_error(r.error());
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), c.refusal);
    }
  }
  // A journal of an older version without the link: confirmed by the link the original state holds.
  auto state = build_original_state({{h / ".zshrc", lib::read_path_state(h / ".zshrc")->state},
                                     {out / "zshrc", lib::read_path_state(out / "zshrc")->state}});
  ASSERT_TRUE(state);
  fs::create_directories(lib::ist_state_dir().value());
  auto stored = write_original_state(*state, lib::ist_state_dir().value());
  ASSERT_TRUE(stored) << lib::describe_app_error(stored.error());
  // The very step refused above under "no link leads there". The difference is the original state
  // stored just now, which records .zshrc as a link to that file.
  EXPECT_TRUE(check_step_paths({step(out / "zshrc")}, h));
}

// A configuration folder that is a link (as a dotfiles repository makes it) or that the
// environment puts outside the home folder: the way the change recorded decides, and only that
// way as it still is.
TEST_F(Recovery, PathsOutsideTheHomeByTheWayTheChangeRecorded) {
  const fs::path h = home.home();
  const fs::path ext = home.root() / "dotfiles-config";
  const fs::path xdg = home.root() / "xdg-config";
  // The same file name exists in four places, so a refusal below cannot come from a missing file
  // but only from the way that leads to it.
  for (const fs::path& f : {ext / "kitty/kitty.conf", ext / "moved/kitty/kitty.conf", xdg / "kitty/kitty.conf",
                            h / "dotfiles/config/kitty/kitty.conf"}) {
    fs::create_directories(f.parent_path());
    std::ofstream(f) << "x";
  }
  // .config has to become a link in the cases, which is impossible while a folder of that name
  // exists.
  fs::remove_all(h / ".config");
  // The route is read from the links as they are at this moment, so a case has to arrange them
  // before the call. What it changes afterwards plays the part of a change made after the journal
  // was written.
  const auto recorded = [&](fs::path p, std::optional<fs::path> via = std::nullopt) {
    std::vector<TransactionStep> steps = {{std::move(p), "", "", St::pending, std::move(via)}};
    record_step_routes(steps, {}, h);
    return steps;
  };
  const auto relink = [&](const fs::path& target) {
    // Removes the link and not what it points to, so the folders behind it survive for the later
    // cases.
    fs::remove(h / ".config");
    fs::create_symlink(target, h / ".config");
  };
  const std::string outside = "transaction step path is outside the user home directory: ";
  const std::string changed = "transaction step path no longer leads where the change wrote (a link on the way changed): ";
  struct Case {
    std::string name;
    // A function and not a finished list, because the cases share one home folder and each needs
    // its own links and environment right before its check.
    std::function<std::vector<TransactionStep>()> journal;  // sets the home up, then the journal's steps
    std::string refusal;                                     // empty: accepted
  };
  const fs::path kitty = h / ".config/kitty/kitty.conf";
  const std::vector<Case> cases = {
      {"a folder link into the home folder", [&] { relink(h / "dotfiles/config"); return recorded(kitty); }, ""},
      {"a folder link out of it, as recorded", [&] { relink(ext); return recorded(kitty); }, ""},
      {"the same with a relative link", [&] { relink("../dotfiles-config"); return recorded(kitty); }, ""},
      {"re-pointed after the change",
       [&] {
         relink(ext);
         auto steps = recorded(kitty);
         // ext/moved also contains kitty/kitty.conf, so the path still leads to an existing file.
         // It is refused because .config now points elsewhere than recorded.
         relink(ext / "moved");
         return steps;
       },
       changed + kitty.string()},
      {"a link on the way that was a folder then",
       [&] {
         // When the route is recorded, kitty is a real folder and .config is the only link on the
         // way. Later kitty itself becomes a link out of the home folder. The recorded link is
         // unchanged, so comparing only the recorded links would miss the new one.
         fs::create_directories(h / "cfg-real/kitty");
         relink(h / "cfg-real");
         auto steps = recorded(h / ".config/kitty/kitty.conf");
         fs::remove_all(h / "cfg-real/kitty");
         fs::create_symlink(ext / "kitty", h / "cfg-real/kitty");
         return steps;
       },
       changed + kitty.string()},
      {"a path the change never went to",
       [&] {
         relink(ext);
         auto steps = recorded(kitty);
         // The route stays genuine but the path is exchanged for a file it does not lead to. A
         // valid route must not vouch for a different target.
         steps[0].path = ext / "moved/kitty/kitty.conf";
         return steps;
       },
       outside + (ext / "moved/kitty/kitty.conf").string()},
      {"a way that starts outside the home folder",
       [&] {
         relink(ext);
         // The route is present but empty, which is not the same as having none. The way begins at
         // the outside path itself, so no link from the home folder or the configuration folder
         // leads to it.
         return std::vector<TransactionStep>{{ext / "kitty/kitty.conf", "", "", St::pending, ext / "kitty/kitty.conf",
                                              std::vector<RouteLink>{}}};
       },
       outside + (ext / "kitty/kitty.conf").string()},
      {"the configuration folder outside the home folder, as the environment names it",
       [&] {
         home.set_env("XDG_CONFIG_HOME", xdg.string());
         return recorded(xdg / "kitty/kitty.conf");
       },
       ""},
      {"the same after the environment changed",
       [&] {
         // Recorded while the variable names the outside folder and checked after it is gone. The
         // environment at the time of the check decides, so the recorded route alone does not
         // help.
         home.set_env("XDG_CONFIG_HOME", xdg.string());
         auto steps = recorded(xdg / "kitty/kitty.conf");
         home.set_env("XDG_CONFIG_HOME", std::nullopt);
         return steps;
       },
       outside + (xdg / "kitty/kitty.conf").string()},
      {"an older journal, no way recorded", [&] {
         // Without a recorded route a path through a folder link out of the home folder is
         // refused, although the same path with its route is accepted above.
         relink(ext);
         return std::vector<TransactionStep>{{kitty, "", "", St::pending}};
       },
       outside + kitty.string()},
      {"an older journal inside the home folder", [&] {
         // The link stays within the home folder, so no route is needed and old journals of this
         // kind remain usable.
         relink(h / "dotfiles/config");
         return std::vector<TransactionStep>{{kitty, "", "", St::pending}};
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two of the cases change the variable, so it is set back before each one. c.journal() runs
    // after this line and may set it again.
    home.set_env("XDG_CONFIG_HOME", (h / ".config").string());
    expect_path_check(c.journal(), h, c.refusal);
  }
  // The way as stored: what the journal holds is what is checked.
  relink(ext);
  auto j = make({{".config/kitty/kitty.conf", a, a2, a, St::pending}}, TransactionStatus::prepared);
  // make() builds its steps without a route, and .config leads out of the home folder, so this
  // journal is expected among the unreadable ones.
  EXPECT_FALSE(scan_interrupted_transactions(journal(), h, snapshots()).value().unreadable.empty())
      << "written without a way";
  auto steps = j.steps;
  record_step_routes(steps, {}, h);
  ASSERT_TRUE(steps[0].route);
  // An entry holds a link and its target. Only .config is a link on this way, so the list has
  // exactly one pair, leading to ext.
  EXPECT_EQ(*steps[0].route, (std::vector<RouteLink>{{h / ".config", ext}}));
  // A second journal with its own id over the same snapshot. The first one stays on disk and stays
  // unreadable, which is why exactly one candidate is expected below.
  auto again = new_transaction_journal(j.snapshot_id, steps).value();
  ASSERT_TRUE(save_transaction_journal(again, journal()));
  const TransactionJournal loaded = stored(again);
  // The route has to survive saving and loading, because the later check works from the stored
  // journal and not from this copy.
  EXPECT_EQ(loaded.steps[0].route, steps[0].route);
  auto report = scan_interrupted_transactions(journal(), h, snapshots()).value();
  ASSERT_EQ(report.candidates.size(), 1u);
  EXPECT_EQ(report.candidates[0].transaction_id, again.id);
  relink(ext / "moved");
  // The scan accepted the journal a moment ago, but the link has changed since. Resolving has to
  // check the way again and must not rely on the earlier scan.
  EXPECT_EQ(resolve(again, Action::rollback).error().kind(), lib::AppErrorKind::SecurityViolation);
  relink(ext);
  // With the link back in place the same journal can be rolled back, so the refusal did not use it
  // up.
  EXPECT_EQ(resolve(again, Action::rollback), ResolveOutcome::rolled_back);
}

// The first scan that holds the lock itself removes what killed writes left, whatever its age and
// wherever the program writes: beside a finished journal's files, in its own folders (also those
// written without the transaction lock: drafts, the backup folder) and in TMPDIR. What a running
// writer holds stays.
TEST_F(Recovery, FirstScanRemovesLeftovers) {
  const fs::path tmp = home.root() / "tmp";
  fs::create_directories(tmp);
  home.set_env("TMPDIR", tmp.string());
  auto j = make({{"dir/a", a, a2, a2, St::applied}}, TransactionStatus::applying);
  // make() saved it as applying. Saved again as committed, it is a finished change that still
  // tells the scan that dir is a folder the program wrote to.
  j.status = TransactionStatus::committed;
  ASSERT_TRUE(save_transaction_journal(j, journal()));
  const fs::path d = home.home() / "dir";
  const fs::path data = lib::app_data_dir().value();
  const fs::path backups = lib::backup_export_dir().value();
  for (const fs::path& f : {data / "drafts", backups}) fs::create_directories(f);
  std::ofstream(d / ".zarnwick-tmp-abc123") << "half";
  // The target does not exist. A leftover link has to be removed as a link, without being
  // followed.
  fs::create_symlink("target", d / ".zarnwick-tmp-link00");
  std::ofstream(journal() / ".zarnwick-tmp-jjjjjj") << "{";
  std::ofstream(snapshots() / ".zarnwick-tmp-ssssss") << "{";
  std::ofstream(data / ".zarnwick-tmp-aaaaaa") << "{";
  std::ofstream(data / "drafts/.zarnwick-tmp-dddddd") << "{";
  std::ofstream(backups / ".zarnwick-tmp-bbbbbb") << "{";
  std::ofstream(d / "mine.txt") << "the user's";
  // Two levels below the data and cache folders, not through a link, and only files and links.
  const fs::path cache = lib::app_cache_dir().value();
  // data/a/b is two levels below the data folder and still searched, data/a/b/c is three levels
  // below and not.
  for (const fs::path& f : {data / "designs", data / "a/b/c", cache, home.home() / "elsewhere"}) fs::create_directories(f);
  for (int i = 0; i < 50; ++i) std::ofstream(data / "designs" / ("my-" + std::to_string(i) + ".json")) << "{}";
  for (const fs::path& f : {data / "designs/.zarnwick-tmp-design", data / "a/b/.zarnwick-tmp-deep00",
                            data / "a/b/c/.zarnwick-tmp-deeper", cache / ".zarnwick-tmp-cache0",
                            home.home() / "elsewhere/.zarnwick-tmp-linked"})
    std::ofstream(f) << "{";
  // Through this link the leftover in elsewhere would be only one level below the data folder. It
  // must survive because the search does not follow links.
  fs::create_directory_symlink(home.home() / "elsewhere", data / "linked");
  // Has the name of a leftover but is a folder, and in these places only files and links are
  // removed.
  fs::create_directory(data / ".zarnwick-tmp-folder");
  fs::create_directories(tmp / "zarnwick-fastfetch-test.AbCdEf");
  std::ofstream(tmp / "zarnwick-fastfetch-test.AbCdEf/config.jsonc") << "{}";
  // Contains a subfolder, so the removal has to take the whole tree. The folder after it has the
  // same kind of ending but another beginning and must stay.
  fs::create_directories(tmp / "zarnwick-starship-test.AbCdEf/cache");
  fs::create_directories(tmp / "other.AbCdEf");
  // A check of another window and a draft being written right now.
  auto running = lib::create_held_temp_folder("zarnwick-fastfetch-test.");
  ASSERT_TRUE(running);
  auto writing = lib::create_temp_beside(data / "drafts");
  ASSERT_TRUE(writing);

  // The reply is of no interest here; the effect on disk is checked below.
  reply("scan_interrupted_transactions_cmd", Json::object());
  // symlink_status looks at the entry itself. A plain exists() follows the link, whose target is
  // missing, and would report it as gone even if it were still there.
  for (const fs::path gone : {d / ".zarnwick-tmp-abc123", d / ".zarnwick-tmp-link00", journal() / ".zarnwick-tmp-jjjjjj",
                              snapshots() / ".zarnwick-tmp-ssssss", data / ".zarnwick-tmp-aaaaaa",
                              data / "drafts/.zarnwick-tmp-dddddd", backups / ".zarnwick-tmp-bbbbbb",
                              data / "designs/.zarnwick-tmp-design", data / "a/b/.zarnwick-tmp-deep00",
                              cache / ".zarnwick-tmp-cache0", tmp / "zarnwick-fastfetch-test.AbCdEf",
                              tmp / "zarnwick-starship-test.AbCdEf"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone;
  for (const fs::path kept : {d / "mine.txt", d / "a", tmp / "other.AbCdEf", running->path, writing->path()})
    EXPECT_TRUE(fs::exists(kept)) << kept << " (still in use)";
  for (const fs::path kept : {data / "a/b/c/.zarnwick-tmp-deeper", home.home() / "elsewhere/.zarnwick-tmp-linked",
                              data / ".zarnwick-tmp-folder", data / "designs/my-49.json"})
    EXPECT_TRUE(fs::exists(kept)) << kept << " (not the program's, or out of reach)";
  // The test made this folder and holds a plain descriptor for it, so it removes the one and
  // closes the other itself.
  fs::remove_all(running->path);
  ::close(running->fd);
}

TEST_F(Recovery, OrphanedTemporaryFiles) {
  const fs::path d = home.home() / "dir";
  fs::create_directories(d);
  // Sets the modification time through touch, which accepts wordings such as "tomorrow" as well as
  // an age.
  auto aged = [&](const std::string& name, const std::string& age) {
    std::ofstream(d / name) << "x";
    EXPECT_EQ(std::system(("touch -d '" + age + "' '" + (d / name).string() + "'").c_str()), 0);
  };
  aged(".zarnwick-tmp-nine00", "9 minutes ago");
  // The limit includes ten minutes: nine is too young, ten counts. Time that passes before the
  // check only makes the file older, so the result does not depend on the speed of the test.
  aged(".zarnwick-tmp-ten000", "10 minutes ago");
  // The bare prefix without any ending counts as a temporary file, while the name one part
  // shorter, .zarnwick-tm, does not, however old it is.
  aged(".zarnwick-tmp-", "11 minutes ago");
  // A time in the future gives no age of ten minutes, so the file is left out and not treated as
  // very old.
  aged(".zarnwick-tmp-future", "tomorrow");
  aged(".zarnwick-tm", "1 hour ago");
  fs::create_directory(d / ".zarnwick-tmp-folder");
  ASSERT_EQ(std::system(("touch -h -d '1 hour ago' '" + (d / ".zarnwick-tmp-folder").string() + "'").c_str()), 0);
  fs::create_symlink(d / ".zarnwick-tmp-ten000", d / ".zarnwick-tmp-link00");
  // With -h touch ages the link itself and not its target, so the link is left out for being a
  // link and not for being young.
  ASSERT_EQ(std::system(("touch -h -d '1 hour ago' '" + (d / ".zarnwick-tmp-link00").string() + "'").c_str()), 0);
  // Two steps share a folder, yet its files may appear only once in the result. The third step's
  // folder does not exist and is passed over without an error.
  const std::vector<TransactionStep> steps = {{d / "one", "", "", St::pending}, {d / "two", "", "", St::pending},
                                              {home.home() / "missing/x", "", "", St::pending}};
  EXPECT_EQ(find_orphaned_temp_files(steps), (std::vector<fs::path>{d / ".zarnwick-tmp-", d / ".zarnwick-tmp-ten000"}));
}

TEST_F(Recovery, QuarantineOfDamagedJournals) {
  fs::create_directories(journal() / "quarantine");
  std::ofstream(journal() / "x.json") << "not json";
  // x.json and x.json.1 are taken, so the journal moved later has to become x.json.2 without
  // overwriting either.
  std::ofstream(journal() / "quarantine/x.json") << "1";
  std::ofstream(journal() / "quarantine/x.json.1") << "2";
  auto readable = make({{"a", a, a2, a, St::pending}}, TransactionStatus::prepared);
  home.write("elsewhere.json", "{");
  const std::string refusal = "this is not an unreadable journal file of this installation";
  // Three ways to be refused: a journal that can be read, a file that cannot be read but lies
  // outside the journal folder, and one that is already in quarantine.
  for (const fs::path& p : {journal_file_path(journal(), readable.id), home.home() / "elsewhere.json",
                            journal() / "quarantine/x.json"}) {
    SCOPED_TRACE(p.string());
    Json r = reply("quarantine_damaged_journal_cmd", {{"path", p.string()}}, false);
    EXPECT_EQ(r["kind"], "validation_failed");
    EXPECT_TRUE(r["message"].get<std::string>().ends_with(refusal)) << r.dump();
  }
  lib::ui_language_english.store(false);
  EXPECT_TRUE(reply("quarantine_damaged_journal_cmd", {{"path", (home.home() / "elsewhere.json").string()}}, false)["message"]
                  .get<std::string>()
                  .ends_with(": das ist keine unlesbare Journal-Datei dieser Installation"));
  lib::ui_language_english.store(true);
  Json moved = reply("quarantine_damaged_journal_cmd", {{"path", (journal() / "x.json").string()}});
  // The reply is the new path, with the first free number after the two names already taken.
  EXPECT_EQ(moved, (journal() / "quarantine/x.json.2").string());
  EXPECT_EQ(test::read_file(journal() / "quarantine/x.json.2"), "not json");
  EXPECT_FALSE(fs::exists(journal() / "x.json"));
  // The quarantine folder now holds three files, among them the unreadable one, and none of them
  // is reported, so the scan does not descend into it.
  EXPECT_EQ(scan_transaction_journals(journal()).value().unreadable.size(), 0u);
}

// Every command that takes the transaction lock gives up after about ten seconds while another
// process holds it.
class LockedOut : public Recovery, public testing::WithParamInterface<std::string> {};

TEST_P(LockedOut, RefusedAfterTheLockWait) {
  // Holds the lock for the whole test, so the command can never get it and has to run into its
  // time limit.
  const test::FlockHolder holder(journal() / kTransactionLockFile);
  Json args = Json::object();
  // Neither the random id here nor x.json below belongs to an existing file. A command that looked
  // for its journal before asking for the lock would answer at once and fail the check of the
  // time.
  if (GetParam() == "resolve_interrupted_transaction_cmd")
    args = {{"transactionId", lib::format_uuid(lib::new_uuid_v4())}, {"action", "abandon"}};
  if (GetParam() == "quarantine_damaged_journal_cmd") args = {{"path", (journal() / "x.json").string()}};
  const auto start = std::chrono::steady_clock::now();
  Json r = reply(GetParam(), args, false);
  const auto waited = std::chrono::steady_clock::now() - start;
  // Nine seconds and not ten leave some room for the timing. There is no upper bound, so a slow
  // machine does not make the test fail.
  EXPECT_GE(waited, 9s);
  EXPECT_EQ(r["kind"], "validation_failed") << r.dump();
}

INSTANTIATE_TEST_SUITE_P(Commands, LockedOut,
                         testing::Values("scan_interrupted_transactions_cmd", "resolve_interrupted_transaction_cmd",
                                         "quarantine_damaged_journal_cmd"));

// The harness's kill loop, resolved the way the user would: scan, then the action its kind
// allows, with the refused ones tried first.
class RecoveryAfterKill : public test::crash::TransactionCrash,
                          public testing::WithParamInterface<test::crash::KillPoint> {
 protected:
  // The refusal texts compared in recover() are English, so the flag is set before the harness
  // starts.
  void SetUp() override {
    lib::ui_language_english.store(true);
    TransactionCrash::SetUp();
  }

  // The journal passed in is ignored on purpose: recovery has to find it by scanning the folder,
  // as the program does after a restart.
  void recover(TransactionJournal) override {
    const fs::path journal = lib::journal_dir().value();
    auto report = scan_interrupted_transactions(journal, home.home(), lib::snapshots_dir().value());
    ASSERT_TRUE(report) << lib::describe_app_error(report.error());
    ASSERT_TRUE(report->unreadable.empty()) << report->unreadable.front().reason;
    ASSERT_EQ(report->candidates.size(), 1u);
    const auto& c = report->candidates.front();
    // The kind from the harness's own knowledge of old and new states.
    std::size_t old_count = 0, new_count = 0;
    // Only the first `used` targets belong to the current plan; counting others would spoil the
    // comparison with `used` below.
    for (std::size_t i = 0; i < used; ++i) {
      const auto now = state_now(targets[i].path);
      // A target whose new state equals its old one counts as new (the desired check comes first).
      if (now == targets[i].new_state) ++new_count;
      else if (now == targets[i].old_state) ++old_count;
    }
    // The same file contents mean complete or unconfirmed depending on this flag, so one step
    // short of applied is enough to change the kind.
    bool all_applied = true;
    for (const auto& s : c.files) all_applied = all_applied && s.step == St::applied;
    Kind expected = Kind::partial;
    // The order matters: an interrupted rollback is recognised by its status whatever the files
    // hold, then all new is tested before all old. With three files, two new and one old, neither
    // count reaches three and the kind stays partial.
    if (c.status == TransactionStatus::rollback_required) expected = Kind::rollback_interrupted;
    else if (new_count == used) expected = all_applied ? Kind::complete : Kind::unconfirmed;
    else if (old_count == used) expected = Kind::nothing_written;
    EXPECT_EQ(c.kind, expected) << interrupted_kind_name(c.kind);
    ++kinds[std::string(interrupted_kind_name(c.kind))];

    const auto act = [&](Action action) {
      return resolve_interrupted_transaction(c.transaction_id, action, journal, lib::snapshots_dir().value(), home.home());
    };
    if (c.kind == Kind::complete) {
      // The refused rollback is tried first and must leave files and journal alone, otherwise the
      // finalize after it would not succeed.
      EXPECT_EQ(act(Action::rollback).error().text(), kCompleteRefusal);
      EXPECT_EQ(act(Action::finalize), ResolveOutcome::finalized);
      EXPECT_TRUE(all_new());
    } else {
      // An unconfirmed change may be finalized. Trying that here would succeed and settle the
      // journal, and the rollback below would have nothing left to resolve.
      if (c.kind != Kind::unconfirmed) {
        EXPECT_EQ(act(Action::finalize).error().text(), kFinalizeRefusal);
      }
      auto rolled = act(Action::rollback);
      ASSERT_TRUE(rolled) << lib::describe_app_error(rolled.error());
      EXPECT_EQ(*rolled, ResolveOutcome::rolled_back);
      EXPECT_TRUE(all_old()) << "every file is back at its snapshot bytes";
    }
    // The engine accepts the next change; the file is put back as recovery left it.
    const auto settled = state_now(targets[0].path);
    auto lock = acquire_transaction_lock(journal);
    ASSERT_TRUE(lock);
    auto safety = write_snapshot({targets[0].path}, lib::snapshots_dir().value(), std::nullopt, std::nullopt);
    ASSERT_TRUE(safety);
    // Proves that the resolved journal no longer blocks the engine. The lock taken above stays
    // held while the change runs, and its snapshot is written first because the transaction refers
    // to it.
    auto next = run_journaled_transaction({{targets[0].path, regular("next\n")}}, *safety, journal);
    EXPECT_TRUE(next) << lib::describe_app_error(next.error());
    EXPECT_TRUE(write_saved_state({targets[0].path, settled}));
  }

  void TearDown() override {
    lib::ui_language_english.store(false);
    std::string seen;
    // Lists how often each kind came up, for example " complete=2 partial=5", so a reader of the
    // log can see whether the kill points reached the different kinds.
    for (const auto& [k, n] : kinds) seen += " " + k + "=" + std::to_string(n);
    if (!seen.empty()) std::cout << "[ info ] kinds resolved:" << seen << "\n";
  }

  // Filled by recover() and printed in TearDown. It belongs to one test instance, so the numbers
  // are those of a single shard.
  std::map<std::string, int> kinds;
};

TEST_P(RecoveryAfterKill, EveryJournalIsClassifiedAndResolved) {
  const auto& k = GetParam();
  // The plan has to exist before the kill loop starts. Rollback runs use nine targets, plain
  // changes use the whole list.
  write_plan(k.rollback ? 9 : targets.size(), k.rollback);
  kill_at_each(k.call, k.shard, k.shards, !k.rollback);
}

INSTANTIATE_TEST_SUITE_P(EveryDurableCall, RecoveryAfterKill, testing::ValuesIn(test::crash::kill_points()),
                         [](const testing::TestParamInfo<test::crash::KillPoint>& info) {
                           // Gives names such as Change_<call>_0. GoogleTest needs them unique, so
                           // the shard number keeps apart the instances that share a call, and the
                           // prefix separates changes from rollbacks.
                           return std::string(info.param.rollback ? "Rollback_" : "Change_") + info.param.call + "_" +
                                  std::to_string(info.param.shard);
                         });

}  // namespace
}  // namespace zarnwick::backup
