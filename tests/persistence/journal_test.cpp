/*
 * Checks the transaction journal, which lists the steps of an apply and how far each has got.
 * journal_of builds journals in any state; the JournalRules tests check consistency and
 * transitions in memory, and the JournalDisk tests save, load, scan and prune files in a folder
 * under a temporary home. Further tests hold a WorkMemo or SharedReads, under which work is
 * reused, and require the same answers as a full reading of what the disk holds now. A journal
 * moves from prepared through applying to committed, or through rollback_required to rolled_back.
 */
#include "persistence/journal.hpp"

#include <filesystem>

#include <fstream>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "lib/files.hpp"
#include "lib/work_memo.hpp"

#include "support/replaced_once.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::persistence {
namespace {

namespace fs = std::filesystem;
using S = TransactionStatus;
using St = TransactionStepStatus;

// Both have the 64 hex digits a fingerprint needs. Steps use this one as the state before and kFpB
// as the desired state, so the two can be told apart in the stored text.
const std::string kFpA(64, 'a');
const std::string kFpB(64, 'b');

// Builds a journal in any state, including inconsistent ones: it is made with pending steps, and
// the wanted statuses are then set directly, past the functions that guard transitions. Step i
// gets the path /home/u/f followed by i. Each call draws a new id.
TransactionJournal journal_of(std::vector<St> step_statuses, S status = S::prepared) {
  std::vector<TransactionStep> steps;
  for (std::size_t i = 0; i < step_statuses.size(); ++i) {
    steps.push_back({"/home/u/f" + std::to_string(i), kFpA, kFpB, St::pending});
  }
  auto j = new_transaction_journal(lib::new_uuid_v4(), std::move(steps)).value();
  j.status = status;
  for (std::size_t i = 0; i < step_statuses.size(); ++i) j.steps[i].status = step_statuses[i];
  return j;
}

// Folds a result into one string, so a table can compare success and refusal in a single check.
std::string error_text(const lib::Result<void>& r) { return r ? std::string("ok") : r.error().text(); }

TEST(JournalRules, ConsistencyTable) {
  const std::string inconsistent = "transaction status and step statuses are inconsistent";
  struct Case {
    S status;
    std::vector<St> steps;
    bool ok;
  };
  // As the rows show, prepared goes with pending steps only, applying does not accept a rolled
  // back step, and committed needs its steps applied, where having none also passes. rolled_back
  // may leave a step pending but not applied, while abandoned accepts a step caught halfway.
  const std::vector<Case> cases = {
      {S::prepared, {St::pending, St::pending}, true},        {S::prepared, {St::pending, St::applying}, false},
      {S::applying, {St::applied, St::applying, St::pending}, true}, {S::applying, {St::applied, St::rolled_back}, false},
      {S::committed, {St::applied, St::applied}, true},       {S::committed, {St::applied, St::pending}, false},
      {S::rollback_required, {St::rolled_back, St::applied, St::pending}, true},
      {S::rolled_back, {St::rolled_back, St::pending}, true}, {S::rolled_back, {St::rolled_back, St::applied}, false},
      {S::abandoned, {St::applying, St::rolled_back}, true},  {S::committed, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(transaction_status_name(c.status)));
    auto r = validate_transaction_journal(journal_of(c.steps, c.status));
    EXPECT_EQ(error_text(r), c.ok ? "ok" : inconsistent);
  }

  auto dup = journal_of({St::pending, St::pending});
  dup.steps[1].path = dup.steps[0].path;
  EXPECT_EQ(error_text(validate_transaction_journal(dup)), "transaction contains a duplicate path");
  auto doubled = journal_of({St::pending, St::pending});
  doubled.steps[0].path = "/home/u/f";
  doubled.steps[1].path = "/home//u/f";
  EXPECT_EQ(error_text(validate_transaction_journal(doubled)), "ok") << "only identical bytes are duplicates";
  // The duplicate check compares bytes, but the lookup compares paths, for which repeated slashes
  // are equal. Both steps match the request, though neither is spelled like it, and the first one
  // is returned.
  EXPECT_EQ(find_transaction_step(doubled, "/home/u//f").value(), &doubled.steps[0]) << "found as paths, first one";

  // A few steps are compared pairwise, many through a set: both find the same first fault.
  for (const std::size_t n : {std::size_t{3}, std::size_t{40}}) {
    SCOPED_TRACE(n);
    // Indices count from the end so that both sizes run the same cases. With n = 3 the last step
    // is 2 and the one before it is step 1, which is also the step whose path is repeated.
    auto many = journal_of(std::vector<St>(n, St::pending));
    EXPECT_EQ(error_text(validate_transaction_journal(many)), "ok");
    // The path of step 1 with a doubled slash: other bytes, so no duplicate.
    many.steps[n - 1].path = "/home/u//f1";
    EXPECT_EQ(error_text(validate_transaction_journal(many)), "ok");
    many.steps[n - 1].path = many.steps[1].path;
    // The last step now has two faults, a repeated path and a bad fingerprint; the path is
    // reported, so it is checked first within a step.
    many.steps[n - 1].desired_fingerprint = "x";
    EXPECT_EQ(error_text(validate_transaction_journal(many)), "transaction contains a duplicate path");
    // This fault sits one step earlier than the duplicate. It is reported in its place, because
    // steps are judged in order and the repeated path shows only at the last one.
    many.steps[n - 2].expected_before_fingerprint = "x";
    EXPECT_EQ(error_text(validate_transaction_journal(many)), "transaction contains an invalid fingerprint");
  }

  // Capital hex digits are accepted; the length must be 64 exactly, so 63 and 65 are both refused.
  for (auto [fp, ok] : {std::pair{std::string(64, 'F'), true}, {std::string(63, 'a'), false}, {std::string(65, 'a'), false}}) {
    auto j = journal_of({St::pending});
    j.steps[0].desired_fingerprint = fp;
    EXPECT_EQ(error_text(validate_transaction_journal(j)), ok ? "ok" : "transaction contains an invalid fingerprint");
  }
  auto bad_header = journal_of({});
  // The header is checked too: a journal under the header of a snapshot is refused whatever its
  // steps say.
  bad_header.header.kind = StoredDocumentKind::snapshot;
  EXPECT_EQ(error_text(validate_transaction_journal(bad_header)), "stored document has the wrong kind");
}

// Takes one journal along the whole way to a finished rollback and tries calls that come too early
// or too late. A refused call must leave the journal unchanged, because the calls after it rely on
// the state reached so far.
TEST(JournalRules, InMemoryTransitions) {
  auto j = journal_of({St::pending, St::pending});
  EXPECT_EQ(error_text(mark_step_applying(j, j.steps[0].path)), "expected transaction status Applying, got Prepared");
  EXPECT_EQ(error_text(commit_journal(j)), "expected transaction status Applying, got Prepared");
  const auto stamped = j.updated_at;
  ASSERT_TRUE(begin_applying(j));
  // Not strictly later, since two readings of the clock can be equal.
  EXPECT_GE(j.updated_at, stamped);
  // A step has to pass through applying before it is applied. That mark is what later separates a
  // begun step, which must be restored, from an untouched one.
  EXPECT_EQ(error_text(mark_step_applied(j, j.steps[0].path)), "invalid transaction step transition");
  EXPECT_EQ(error_text(mark_step_applying(j, "/elsewhere")), "transaction step not found");
  ASSERT_TRUE(mark_step_applying(j, j.steps[0].path));
  ASSERT_TRUE(mark_step_applied(j, j.steps[0].path));
  // Step 0 is applied, but step 1 is still pending.
  EXPECT_EQ(error_text(commit_journal(j)), "cannot commit before every transaction step is applied");
  EXPECT_EQ(error_text(mark_step_rolled_back(j, j.steps[0].path)),
            "expected transaction status RollbackRequired, got Applying");
  ASSERT_TRUE(require_rollback(j));
  ASSERT_TRUE(require_rollback(j)) << "may be repeated";
  // Step 1 was never begun, so there is nothing to restore.
  EXPECT_EQ(error_text(mark_step_rolled_back(j, j.steps[1].path)), "only begun transaction steps can be rolled back");
  // Step 0 was applied and is not yet rolled back, which blocks the end of the rollback.
  EXPECT_EQ(error_text(finish_rollback(j)), "cannot finish rollback while a begun step is not restored");
  ASSERT_TRUE(mark_step_rolled_back(j, j.steps[0].path));
  // Step 1 may stay pending: only begun steps have to be restored.
  ASSERT_TRUE(finish_rollback(j));
  EXPECT_EQ(j.status, S::rolled_back);
  // A finished rollback cannot be reopened, although repeating the call was allowed before the
  // end.
  EXPECT_EQ(error_text(require_rollback(j)), "invalid transition to rollback_required");
}

class JournalDisk : public testing::Test {
 protected:
  // `count` committed journals, finished a minute apart from `base` on.
  std::vector<TransactionJournal> store_committed(int count, lib::Timestamp base) {
    std::vector<TransactionJournal> committed;
    for (int i = 0; i < count; ++i) {
      auto j = journal_of({St::applied}, S::committed);
      // Set by hand because pruning goes by updated_at. Index 0 is the oldest, so tests can tell
      // by index which files must go first.
      j.updated_at = base + std::chrono::minutes(i);
      EXPECT_TRUE(save_transaction_journal(j, folder));
      committed.push_back(j);
    }
    return committed;
  }

  test::TempHome home;
  // Members are initialised in the order of their declaration, so home has to come first. The
  // folder is not created here; saving a journal works without it.
  fs::path folder = home.data() / "zarnwick/journal";
};

TEST_F(JournalDisk, StoredFormAndRoundTrip) {
  auto j = journal_of({St::pending});
  ASSERT_TRUE(save_transaction_journal(j, folder));
  const fs::path file = journal_file_path(folder, j.id);
  EXPECT_EQ(file.filename().string(), lib::format_uuid(j.id) + ".json");
  // Only the owner may read and write a journal.
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
  const std::string text = test::read_file(file);
  EXPECT_NE(text.back(), '\n');
  // Pins the order of members, the indentation and the end of the text. A step without via, route
  // or created folders writes none of these members.
  EXPECT_NE(text.find("\"status\": \"prepared\",\n  \"steps\": [\n    {\n      \"path\": \"/home/u/f0\",\n"
                      "      \"expected_before_fingerprint\": \"" + kFpA + "\",\n      \"desired_fingerprint\": \"" + kFpB +
                      "\",\n      \"status\": \"pending\"\n    }\n  ]\n}"),
            std::string::npos)
      << text;
  auto loaded = load_transaction_journal(file).value();
  EXPECT_EQ(loaded.id, j.id);
  EXPECT_EQ(loaded.snapshot_id, j.snapshot_id);
  EXPECT_EQ(loaded.created_at, j.created_at);
  EXPECT_EQ(loaded.steps[0].path, j.steps[0].path);

  // Text after the document, an object without the needed members and a document cut short by one
  // character must all be reported as the same kind of error.
  for (const std::string& bad : std::vector<std::string>{text + "x", R"({"status":"exploded"})", text.substr(0, text.size() - 1)}) {
    auto r = parse_transaction_journal(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), lib::AppErrorKind::Serialisation);
  }
  std::string unknown_status = text;
  // The 10 is the length of "prepared" with its two quotes.
  unknown_status.replace(unknown_status.find("\"prepared\""), 10, "\"exploded\"");
  EXPECT_NE(parse_transaction_journal(unknown_status).error().text().find("unknown variant `exploded`"), std::string::npos);
}

// Each row stores a journal, then the same journal changed, and expects the store's answer.
TEST_F(JournalDisk, StoreProtectsImmutableFieldsAndTransitions) {
  struct Case {
    std::string name;
    S from_status;
    std::vector<St> from_steps;
    std::function<void(TransactionJournal&)> change;
    std::string expected;
  };
  // Makes a change that sets the journal's status and its leading step statuses and leaves the
  // rest alone. Both arguments are captured by value, because the returned function outlives this
  // call.
  auto to = [](S s, std::vector<St> steps) {
    return [s, steps](TransactionJournal& j) {
      j.status = s;
      for (std::size_t i = 0; i < steps.size(); ++i) j.steps[i].status = steps[i];
    };
  };
  // In these rows committed and rolled_back accept no other status, while rollback_required may
  // still be abandoned. The status may stay the same with a newer time. A step path may be
  // respelled with a doubled slash, since it is compared as a path, but a fingerprint in capitals
  // counts as changed, since its text is compared.
  const std::vector<Case> cases = {
      {"prepared to applying", S::prepared, {St::pending}, to(S::applying, {St::pending}), "ok"},
      {"same status, new time", S::applying, {St::applied}, [](auto& j) { j.updated_at += std::chrono::seconds(5); }, "ok"},
      {"step applying while prepared", S::prepared, {St::pending}, to(S::prepared, {St::applying}),
       "transaction status and step statuses are inconsistent"},
      {"applying back to prepared", S::applying, {St::pending}, to(S::prepared, {St::pending}),
       "invalid transaction status transition"},
      {"committed to rollback", S::committed, {St::applied}, to(S::rollback_required, {St::applied}),
       "invalid transaction status transition"},
      {"rolled back to abandoned", S::rolled_back, {St::pending}, to(S::abandoned, {St::pending}),
       "invalid transaction status transition"},
      {"rollback required to abandoned", S::rollback_required, {St::applied}, to(S::abandoned, {St::applied}), "ok"},
      {"pending straight to applied", S::applying, {St::pending}, to(S::applying, {St::applied}),
       "invalid transaction step transition"},
      {"applied back to pending", S::rollback_required, {St::applied}, to(S::rollback_required, {St::pending}),
       "invalid transaction step transition"},
      {"applying to rolled back", S::rollback_required, {St::applying}, to(S::rollback_required, {St::rolled_back}), "ok"},
      {"snapshot id", S::prepared, {St::pending}, [](auto& j) { j.snapshot_id = lib::new_uuid_v4(); },
       "immutable transaction fields changed"},
      {"created at", S::prepared, {St::pending}, [](auto& j) { j.created_at += std::chrono::nanoseconds(1); },
       "immutable transaction fields changed"},
      {"step count", S::prepared, {St::pending}, [](auto& j) { j.steps.push_back({"/x", kFpA, kFpA, St::pending}); },
       "immutable transaction fields changed"},
      {"step path", S::prepared, {St::pending}, [](auto& j) { j.steps[0].path = "/other"; },
       "immutable transaction step fields changed"},
      {"step path spelled with a doubled slash", S::prepared, {St::pending}, [](auto& j) { j.steps[0].path = "/home//u/f0"; },
       "ok"},
      {"fingerprint case", S::prepared, {St::pending}, [](auto& j) { j.steps[0].desired_fingerprint = std::string(64, 'B'); },
       "immutable transaction step fields changed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The new id gives each row a file of its own, so no row meets what an earlier one stored.
    auto j = journal_of(c.from_steps, c.from_status);
    ASSERT_TRUE(save_transaction_journal(j, folder));
    const std::string before = test::read_file(journal_file_path(folder, j.id));
    auto changed = j;
    c.change(changed);
    EXPECT_EQ(error_text(save_transaction_journal(changed, folder)), c.expected);
    if (c.expected != "ok") EXPECT_EQ(test::read_file(journal_file_path(folder, j.id)), before) << "file unchanged";
  }

  // Another writer changed the stored file since: a store judges what the disk holds, not what
  // it wrote itself (the file rewritten in place, then replaced by a rename).
  auto j = journal_of({St::applied}, S::applying);
  ASSERT_TRUE(save_transaction_journal(j, folder));
  const fs::path file = journal_file_path(folder, j.id);
  auto committed = j;
  committed.status = S::committed;
  // The id is unchanged, so this overwrites the same journal behind the store's back, now as
  // committed.
  std::ofstream(file, std::ios::trunc) << serialize_transaction_journal(committed).value();
  auto undo = j;
  undo.status = S::rollback_required;
  // From applying, which this process stored, a rollback could be required; from committed, which
  // the disk holds now, it cannot.
  EXPECT_EQ(error_text(save_transaction_journal(undo, folder)), "invalid transaction status transition");
  auto moved = j;
  moved.snapshot_id = lib::new_uuid_v4();
  const fs::path other = folder / "other";
  std::ofstream(other) << serialize_transaction_journal(moved).value();
  fs::rename(other, file);
  // j is exactly what was stored at first. It is refused because the file now names another
  // snapshot, which shows that the comparison is with the disk.
  EXPECT_EQ(error_text(save_transaction_journal(j, folder)), "immutable transaction fields changed");
}

TEST_F(JournalDisk, ScanAndPrune) {
  EXPECT_TRUE(scan_transaction_journals(folder)->journals.empty()) << "a missing folder scans empty";
  EXPECT_EQ(prune_finished_journals(folder).value(), 0u);

  const auto base = lib::parse_rfc3339("2026-03-05T14:07:00Z").value();
  // Two more than the 50 finished journals that pruning keeps.
  const std::vector<TransactionJournal> committed = store_committed(52, base);
  auto late = journal_of({St::applying}, S::applying);
  late.created_at = base + std::chrono::hours(2);
  auto early = journal_of({St::pending}, S::prepared);
  early.created_at = base;
  // The later journal is stored first, so the order expected from the scan must come from
  // created_at and not from the order of writing.
  ASSERT_TRUE(save_transaction_journal(late, folder));
  ASSERT_TRUE(save_transaction_journal(early, folder));
  // x.json is not JSON and a.json is no whole journal, so both must be reported as unreadable. The
  // ending is matched in lower case, which leaves out x.JSON as well as notes.txt, and the
  // subfolder is passed over.
  home.write(".local/share/zarnwick/journal/x.json", "{not json");
  home.write(".local/share/zarnwick/journal/a.json", R"({"header":{"schema_version":3,"kind":"transaction_journal"}})");
  home.write(".local/share/zarnwick/journal/x.JSON", "ignored");
  home.write(".local/share/zarnwick/journal/notes.txt", "ignored");
  fs::create_directories(folder / "quarantine");

  auto scan = scan_transaction_journals(folder).value();
  // The 52 committed journals are finished, so only the two unfinished ones come back.
  ASSERT_EQ(scan.journals.size(), 2u);
  EXPECT_EQ(scan.journals[0].id, early.id) << "oldest created_at first";
  EXPECT_EQ(scan.journals[1].id, late.id);
  ASSERT_EQ(scan.unreadable.size(), 2u);
  EXPECT_EQ(scan.unreadable[0].path, folder / "a.json") << "sorted by path";
  EXPECT_EQ(scan.unreadable[1].path, folder / "x.json");
  EXPECT_TRUE(scan.unreadable[1].reason.starts_with("Serialisation error: ")) << scan.unreadable[1].reason;

  // 52 finished less the 50 that are kept makes 2. Unfinished and unreadable files are neither
  // counted nor deleted.
  EXPECT_EQ(prune_finished_journals(folder).value(), 2u);
  EXPECT_FALSE(fs::exists(journal_file_path(folder, committed[0].id))) << "oldest updated_at deleted";
  EXPECT_FALSE(fs::exists(journal_file_path(folder, committed[1].id)));
  EXPECT_TRUE(fs::exists(journal_file_path(folder, committed[2].id)));
  for (auto name : {"x.json", "a.json", "x.JSON", "notes.txt"}) EXPECT_TRUE(fs::exists(folder / name)) << name;
  EXPECT_TRUE(fs::exists(journal_file_path(folder, late.id)));
  // Exactly 50 finished ones are left, so a second run deletes nothing.
  EXPECT_EQ(prune_finished_journals(folder).value(), 0u);
}

// The pending check and the pruning read little more than the status of a finished journal;
// each file still gets the answer of the full reading and check, within an apply or not:
// unreadable with the same reason, pending, or finished and then pruned when it is the oldest.
TEST_F(JournalDisk, ScanAndPruneJudgeEachFileAsTheFullReadingDoes) {
  const auto base = lib::parse_rfc3339("2026-03-05T14:07:00Z").value();
  // Pruning keeps 50 finished journals. With these and one more that is an hour older, the file
  // under test must go exactly when it is judged valid and finished; otherwise nothing is deleted.
  store_committed(50, base);
  auto j = journal_of({St::applied, St::applied}, S::committed);
  j.updated_at = base - std::chrono::hours(1);
  // Fills the optional members of a step, so that the quick reading has to get past a route and
  // created folders as well.
  j.steps[1].via = fs::path("/home/u/link");
  j.steps[1].route = std::vector<RouteLink>{{"/home/u/link", "/opt/f1"}};
  j.steps[1].created_folders = {"/home/u/new"};
  const std::string text = serialize_transaction_journal(j).value();
  const auto replaced = [&](std::string_view what, std::string_view with) { return test::replaced_once(text, what, with); };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"finished", text},
      {"with an unknown member", replaced("\"id\": ", "\"note\": [1], \"id\": ")},
      {"a path twice", replaced("\"/home/u/f1\"", "\"/home/u/f0\"")},
      {"a path twice as a tree reads it", replaced("\"/home/u/f1\"", "\"/home/u/f0\", \"seen\": 1")},
      {"a path written with escapes", replaced("\"/home/u/f1\"", "\"\\/home\\/u\\u002ff1\"")},
      {"a path twice, once written with escapes", replaced("\"/home/u/f1\"", "\"\\/home/u/f\\u0030\"")},
      {"a fingerprint written with an escape", replaced(kFpB, "\\u0062" + std::string(63, 'b'))},
      {"a fingerprint too short", replaced(kFpB, std::string(63, 'b'))},
      {"a fingerprint too short through an escape", replaced(kFpB, "\\u0062" + std::string(62, 'b'))},
      {"a step still pending", replaced("\"applied\"", "\"pending\"")},
      {"another kind of document", replaced("\"transaction_journal\"", "\"snapshot\"")},
      {"a route's link that is no text", replaced("\"link\": \"/home/u/link\"", "\"link\": 7")},
      {"a folder repeated", replaced("\"/home/u/new\"", "\"/home/u/new\", \"/home/u/new\"")},
      {"not finished", replaced("\"status\": \"committed\"", "\"status\": \"applying\"")},
      {"not finished and a path twice", replaced("\"status\": \"committed\"", "\"status\": \"rollback_required\"")
                                            .replace(text.find("\"/home/u/f1\""), 12, "\"/home/u/f0\"")},
  };
  const fs::path file = journal_file_path(folder, j.id);
  for (const bool in_apply : {false, true}) {
    for (const auto& [name, case_text] : cases) {
      SCOPED_TRACE(name + (in_apply ? " (within an apply)" : ""));
      // The full parse and check is the yardstick: what scan and prune must answer is worked out
      // from it and not listed in the table.
      auto full = parse_transaction_journal(case_text);
      // A parse error is carried over into the result of the check, so both kinds of refusal are
      // compared in the same way below.
      lib::Result<void> valid = full ? validate_transaction_journal(*full) : lib::Result<void>(lib::Unexpected(full.error()));
      std::ofstream(file, std::ios::trunc) << case_text;
      // Begins after the file is written and ends with this round, so nothing read for one case is
      // remembered in the next.
      std::optional<lib::WorkMemo> memo;
      if (in_apply) memo.emplace();
      const auto scan = scan_transaction_journals(folder).value();
      if (!valid) {
        ASSERT_EQ(scan.unreadable.size(), 1u);
        EXPECT_EQ(scan.unreadable[0].reason, lib::describe_app_error(valid.error()));
        EXPECT_TRUE(scan.journals.empty());
      } else {
        EXPECT_TRUE(scan.unreadable.empty());
        // full can be read here because valid holds only when the parse succeeded. A finished
        // journal is not returned by the scan, so it gives an empty list and no complaint.
        ASSERT_EQ(scan.journals.size(), is_finished(full->status) ? 0u : 1u);
        // The pending journal must come back whole, not just the parts needed to judge it.
        if (!scan.journals.empty()) EXPECT_EQ(serialize_transaction_journal(scan.journals[0]).value(), case_text);
      }
      // valid has to be tested first, since full holds no journal after a failed parse.
      const bool pruned = valid && is_finished(full->status);
      EXPECT_EQ(prune_finished_journals(folder).value(), pruned ? 1u : 0u);
      EXPECT_EQ(fs::exists(file), !pruned);
      // The file is already gone if it was pruned; removing a missing file is not an error.
      fs::remove(file);
    }
  }
  // Within an apply a journal the pruning read in outline is read whole where a store must
  // check against it.
  j.updated_at = base + std::chrono::hours(2);
  // Two hours after base is later than the last of the 50 others, at 49 minutes. The pruning
  // therefore looks at this file but deletes one of the others.
  std::ofstream(file) << serialize_transaction_journal(j).value();
  const lib::WorkMemo memo;
  EXPECT_EQ(prune_finished_journals(folder).value(), 1u) << "the oldest of the others";
  EXPECT_TRUE(fs::exists(file));
  auto changed = j;
  changed.status = S::abandoned;
  // A committed journal cannot be abandoned, so the store must know the stored status.
  EXPECT_EQ(error_text(save_transaction_journal(changed, folder)), "invalid transaction status transition");
  changed.status = S::committed;
  changed.snapshot_id = lib::new_uuid_v4();
  // The status is unchanged this time. The refusal needs the stored snapshot id, which pruning has
  // no use for, so the outline alone would not do.
  EXPECT_EQ(error_text(save_transaction_journal(changed, folder)), "immutable transaction fields changed");
}

// Within an apply the stores reuse the text of a step that has not changed: after every change
// of any member, each store still writes what a fresh serialisation (a thread without the
// apply's memo) writes.
TEST(JournalWithinAnApply, EveryStoreWritesTheJournalAsAFreshSerialisation) {
  const auto fresh = [](const TransactionJournal& j) {
    std::string text;
    // join waits for the thread to end, so text is complete when it is returned and the captured
    // references stay valid throughout.
    std::thread([&] { text = serialize_transaction_journal(j).value(); }).join();
    return text;
  };
  auto j = journal_of({St::pending, St::pending, St::pending});
  // Step 1 gets a way in and a route, step 2 created folders, so the changes below have these
  // members to alter.
  j.steps[1].via = fs::path("/home/u/link");
  j.steps[1].route = std::vector<RouteLink>{{"/home/u/link", "/opt/f1"}};
  j.steps[2].created_folders = {"/home/u/new", "/home/u/new/deeper"};
  // The changes add up: each one edits the journal the one before it left, so their order matters.
  // "back as it was before" undoes the doubled slash, and a text kept from earlier may fit again.
  // A path that itself looks like a status line would mislead a store that found the status by
  // searching the text. Serialising does not check consistency, so a step may go back to pending
  // here.
  const std::vector<std::pair<std::string, std::function<void(TransactionJournal&)>>> changes = {
      {"as made", [](auto&) {}},
      {"applying", [](auto& t) { t.status = S::applying; }},
      {"a step applying", [](auto& t) { t.steps[0].status = St::applying; }},
      {"that step applied", [](auto& t) { t.steps[0].status = St::applied; }},
      {"a route's target", [](auto& t) { (*t.steps[1].route)[0].target = "/opt/other"; }},
      {"a route's link", [](auto& t) { (*t.steps[1].route)[0].link = "/home/u/link2"; }},
      {"no route", [](auto& t) { t.steps[1].route.reset(); }},
      {"the way in", [](auto& t) { t.steps[1].via = fs::path("/home/u/elsewhere"); }},
      {"a created folder", [](auto& t) { t.steps[2].created_folders[1] = "/home/u/new/other"; }},
      {"one folder fewer", [](auto& t) { t.steps[2].created_folders.pop_back(); }},
      {"a path spelled with a doubled slash", [](auto& t) { t.steps[2].path = "/home//u/f2"; }},
      {"a fingerprint", [](auto& t) { t.steps[1].desired_fingerprint = kFpA; }},
      {"the time", [](auto& t) { t.updated_at += std::chrono::seconds(1); }},
      {"back as it was before", [](auto& t) { t.steps[2].path = "/home/u/f2"; }},
      {"a path with quotes, a tab and umlauts", [](auto& t) { t.steps[0].path = "/home/u/\"ä\"\t\\f0"; }},
      {"a path with what looks like a status line",
       [](auto& t) { t.steps[0].path = "/home/u/\n      \"status\": \"applied\"\n      \"status\": \"f0"; }},
      {"that step rolled back", [](auto& t) { t.steps[0].status = St::rolled_back; }},
      {"and pending again", [](auto& t) { t.steps[0].status = St::pending; }},
      {"committed", [](auto& t) {
         t.status = S::committed;
         for (auto& step : t.steps) step.status = St::applied;
       }},
      {"another journal's id", [](auto& t) { t.id = lib::new_uuid_v4(); }},
      {"another snapshot", [](auto& t) { t.snapshot_id = lib::new_uuid_v4(); }},
      {"made a moment later", [](auto& t) { t.created_at += std::chrono::nanoseconds(1); }},
      {"an older schema", [](auto& t) { t.header.schema_version = 0; }},
      {"two steps changing places", [](auto& t) { std::swap(t.steps[0], t.steps[2]); }},
      {"one of them applying", [](auto& t) { t.steps[0].status = St::applying; }},
  };
  // One memo spans all the rounds, so each serialisation meets the step texts kept from earlier
  // ones.
  const lib::WorkMemo memo;
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    change(j);
    EXPECT_EQ(serialize_transaction_journal(j).value(), fresh(j));
  }
  // The list shrinks to one step and then to none; nothing kept for the removed steps may show up
  // in the text.
  for (const std::size_t steps : {std::size_t{1}, std::size_t{0}}) {
    j.steps.resize(steps);
    EXPECT_EQ(serialize_transaction_journal(j).value(), fresh(j)) << steps << " step(s)";
  }
}

// Within an apply the pruning takes the journals the pending check read, but only while a file
// holds the very bytes read then: one rewritten in between is judged as it is now.
TEST_F(JournalDisk, WithinAnApplyThePruneJudgesWhatTheDiskHoldsNow) {
  const auto base = lib::parse_rfc3339("2026-03-05T14:07:00Z").value();
  const std::vector<TransactionJournal> committed = store_committed(52, base);
  const lib::WorkMemo memo;
  // All 52 are finished, so none is pending. The call is needed for what it leaves in the memo.
  ASSERT_TRUE(scan_transaction_journals(folder).value().journals.empty());
  // The oldest one finished last now (another window's change, written in place).
  auto renewed = committed[0];
  // Five hours after base is later than all the others, which end at 51 minutes.
  renewed.updated_at = base + std::chrono::hours(5);
  std::ofstream(journal_file_path(folder, renewed.id), std::ios::trunc) << serialize_transaction_journal(renewed).value();
  // There are still 52 finished journals, so two must go. With the old bytes in mind that would be
  // 0 and 1; as the disk stands it is 1 and 2.
  EXPECT_EQ(prune_finished_journals(folder).value(), 2u);
  EXPECT_TRUE(fs::exists(journal_file_path(folder, committed[0].id)));
  EXPECT_FALSE(fs::exists(journal_file_path(folder, committed[1].id)));
  EXPECT_FALSE(fs::exists(journal_file_path(folder, committed[2].id)));
  EXPECT_TRUE(fs::exists(journal_file_path(folder, committed[3].id)));
}

// The same while the apply shares its reads of the journals (writes kept as written): a journal
// replaced in between is judged as the disk holds it now.
TEST_F(JournalDisk, WithinAnApplySharingItsReadsThePruneJudgesWhatTheDiskHoldsNow) {
  const auto base = lib::parse_rfc3339("2026-03-05T14:07:00Z").value();
  // Writes beside the file and renames over it, so the path leads to a new file, where the test
  // above rewrote the old one in place.
  const auto replace = [](const fs::path& file, const std::string& bytes) {
    const fs::path next = file.string() + ".next";
    std::ofstream(next, std::ios::trunc) << bytes;
    fs::rename(next, file);
  };
  for (const bool sharing : {false, true}) {
    SCOPED_TRACE(sharing ? "reads shared" : "reads not shared");
    // Each round starts with no journals, or those left from the first would add to the 52 and
    // change the counts.
    fs::remove_all(folder);
    const lib::WorkMemo memo;
    std::optional<lib::SharedReads> reads;
    // Begun before the journals are stored, so the stores themselves already run while reads are
    // shared.
    if (sharing) reads.emplace(folder, lib::SharedReads::Writes::keep);
    const std::vector<TransactionJournal> committed = store_committed(52, base);
    ASSERT_TRUE(scan_transaction_journals(folder).value().journals.empty());
    auto renewed = committed[0];
    renewed.updated_at = base + std::chrono::hours(5);
    replace(journal_file_path(folder, renewed.id), serialize_transaction_journal(renewed).value());
    const fs::path same = journal_file_path(folder, committed[3].id);
    // Replaced by a file with the same bytes: a new file alone must not change the judgement, so
    // journal 3 is kept below.
    replace(same, test::read_file(same));
    EXPECT_EQ(prune_finished_journals(folder).value(), 2u);
    EXPECT_TRUE(fs::exists(journal_file_path(folder, committed[0].id)));
    EXPECT_FALSE(fs::exists(journal_file_path(folder, committed[1].id)));
    EXPECT_FALSE(fs::exists(journal_file_path(folder, committed[2].id)));
    EXPECT_TRUE(fs::exists(same));
    // A direct load must also see the replaced file and not the text stored through this process.
    EXPECT_EQ(load_transaction_journal(journal_file_path(folder, renewed.id)).value().updated_at, renewed.updated_at);
  }
}


// A journal is read without a tree when its text has the journal's own shape; any other text is
// read as a tree, so each row gets the answer of the tree: the same journal, or its refusal.
TEST(JournalReading, EveryTextGetsTheAnswerOfTheFullReading) {
  auto j = journal_of({St::applied, St::applying, St::pending}, S::applying);
  // Quotes, a tab and a backslash need escapes in JSON, so reading has to decode this path to get
  // it back.
  j.steps[0].path = "/home/u/\"ä\"\t\\f0";
  j.steps[1].via = fs::path("/home/u/link");
  j.steps[1].route = std::vector<RouteLink>{{"/home/u/link", "/opt/f1"}, {"/opt/f1", "/srv/f1"}};
  // An empty route differs from no route at all, and the reading must keep the two apart.
  j.steps[2].route = std::vector<RouteLink>{};
  j.steps[2].created_folders = {"/home/u/new", "/home/u/new/deeper"};
  const std::string text = serialize_transaction_journal(j).value();
  const std::string same = serialize_transaction_journal(j).value();
  const auto replaced = [&](std::string_view what, std::string_view with) { return test::replaced_once(text, what, with); };
  const std::string route_hop = "\"link\": \"/home/u/link\"";
  // The status is cut out together with the comma before it and put back in front of id with a
  // comma after it, so the text stays valid JSON.
  std::string reordered = replaced(",\n  \"status\": \"applying\"", "");
  reordered.insert(reordered.find("\"id\": "), "\"status\": \"applying\",\n  ");
  struct Case {
    std::string name;
    std::string text;
    std::string refusal;  // empty: reads as `j`
  };
  // Unknown members are skipped at every level shown, but a key repeated inside one is still
  // refused. The schema version has to be a plain 32-bit integer: 1.0 and -0 are refused for the
  // way they are written, and 4294967296 is 2 to the power of 32, one more than fits. A via of
  // null is refused, although leaving via out is allowed.
  const std::vector<Case> cases = {
      {"as written", text, ""},
      {"members in another order", reordered, ""},
      {"escapes where the text has none", replaced("\"/home/u/link\"", "\"\\/home\\/u\\u002flink\""), ""},
      {"an unknown member", replaced("\"id\": ", "\"note\": {\"a\": [1, 2.5, null]}, \"id\": "), ""},
      {"an unknown member of a step", replaced("\"expected_before", "\"seen\": true, \"expected_before"), ""},
      {"an unknown member of a route's link", replaced(route_hop, "\"hops\": 2, " + route_hop), ""},
      {"a repeated key inside an unknown member", replaced("\"id\": ", "\"note\": {\"a\": 1, \"a\": 2}, \"id\": "),
       "duplicate field `a`"},
      {"a repeated member", replaced("\"id\": ", "\"status\": \"prepared\", \"id\": "), "duplicate field `status`"},
      {"a repeated member of a route's link", replaced(route_hop, route_hop + ", " + route_hop), "duplicate field `link`"},
      {"a repeated member of a step", replaced("\"expected_before", "\"status\": \"applied\", \"expected_before"),
       "duplicate field `status`"},
      {"a missing member", replaced("\"snapshot_id\"", "\"snapshot\""), "missing field `snapshot_id`"},
      {"a step without status", replaced("\"status\": \"pending\"", "\"state\": \"pending\""), "missing field `status`"},
      {"a schema version with a fraction", replaced("\"schema_version\": 1", "\"schema_version\": 1.0"), "expected u32"},
      {"a negative zero schema version", replaced("\"schema_version\": 1", "\"schema_version\": -0"), "expected u32"},
      {"a schema version beyond 32 bits", replaced("\"schema_version\": 1", "\"schema_version\": 4294967296"), "expected u32"},
      {"no way in", replaced("\"via\": \"/home/u/link\"", "\"via\": null"), "invalid type: null"},
      {"a folder that is no text", replaced("\"/home/u/new/deeper\"", "7"), "invalid type: integer `7`"},
      {"an unknown step status", replaced("\"pending\"", "\"waiting\""), "unknown variant `waiting`"},
      {"a time that is none", replaced("\"created_at\": \"", "\"created_at\": \"x"), "expected an RFC 3339 time"},
      {"text after the document", text + " {}", "trailing characters"},
      {"a document that ends early", text.substr(0, text.size() - 1), "EOF while parsing"},
  };
  // Journals are compared by their text below, which needs one journal to give the same text each
  // time it is serialised.
  ASSERT_EQ(text, same);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = parse_transaction_journal(c.text);
    if (c.refusal.empty()) {
      ASSERT_TRUE(read) << read.error().text() << "\n" << c.text;
      // However the input was spelled or ordered, writing the result again must give the text as
      // the store writes it.
      EXPECT_EQ(serialize_transaction_journal(*read).value(), text);
      // native() compares the bytes; comparing the paths themselves would let a repeated slash
      // pass.
      EXPECT_EQ(read->steps[0].path.native(), j.steps[0].path.native());
      EXPECT_EQ(read->steps[2].route, std::optional<std::vector<RouteLink>>(std::vector<RouteLink>{}));
      EXPECT_EQ(read->header, j.header);
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().kind(), lib::AppErrorKind::Serialisation);
      // Only the telling part of the message is looked for, so the rest of its wording may vary.
      EXPECT_NE(read.error().text().find(c.refusal), std::string::npos) << read.error().text();
    }
  }
}

}  // namespace
}  // namespace zarnwick::persistence
