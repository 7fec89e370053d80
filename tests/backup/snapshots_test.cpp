// The snapshot listing, the restore preview of a snapshot and its restore, reached through the
// dispatcher as the page calls them.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "lib/lang_guard.hpp"

#include "backup/snapshots.hpp"
#include "commands/call.hpp"
#include "lib/paths.hpp"
#include "persistence/snapshot.hpp"
#include "persistence/transaction_lock.hpp"
#include "support/lock_holder.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using namespace std::chrono_literals;

// Drives the snapshot commands with snapshot files written straight into the data folder of a
// temporary home. store() builds, dates and saves a snapshot, and ok_reply() and error_reply()
// send a command and hand back its JSON. The tests spoil, rename or restore those files, then look
// at the reply, the disk and the folder listing together. Messages are expected in English unless
// a test switches the language, while the labels of safety snapshots stay German.
lib::SavedRegular regular(std::string_view content, std::uint32_t mode = 0644) {
  return lib::SavedRegular{lib::sha256_hex(content), mode, lib::to_hex(content)};
}

std::string uuid_text(const lib::Uuid& id) { return lib::format_uuid(id); }

std::string upper(std::string s) {
  // std::toupper is undefined for most negative values, hence the unsigned char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// The snapshot and journal folders are not made up front, so a test can tell from their absence or
// content what a command left on disk.
class SnapshotCommands : public commands::test::CommandTest {
 protected:
  test::LanguageScope english_{true};

  fs::path folder() const { return lib::snapshots_dir().value(); }
  fs::path journal() const { return lib::journal_dir().value(); }

  // Stores a snapshot of these states, taken at `at`, as the program would.
  persistence::Snapshot store(std::vector<lib::SavedPath> files, std::optional<std::string> label, lib::Timestamp at) {
    auto s = persistence::build_target_snapshot(std::move(files), std::move(label), std::nullopt).value();
    s.created_at = at;
    // The hash is computed after the date is set, so it belongs to the snapshot as written.
    s.manifest_hash = persistence::snapshot_manifest_hash(s).value();
    fs::create_directories(folder());
    // The loader looks a snapshot up by this name, the id in lower case, and refuses a file whose
    // inner id differs.
    std::ofstream(folder() / (uuid_text(s.id) + ".json")) << persistence::serialize_snapshot(s).value();
    return s;
  }

  // ASSERT cannot be used in a function that returns a value, so a failed check is noted and the
  // value returned anyway. The count makes sure that the command answers exactly once.
  Json ok_reply(std::string name, Json args) {
    auto a = call(std::move(name), std::move(args));
    EXPECT_EQ(a->count, 1);
    EXPECT_TRUE(a->ok) << a->value.dump();
    return a->value;
  }
  Json error_reply(std::string name, Json args) {
    auto a = call(std::move(name), std::move(args));
    EXPECT_FALSE(a->ok) << a->value.dump();
    return a->value;
  }

  test::TempHome home;
  const lib::Timestamp march5 = lib::Timestamp{std::chrono::seconds(1741183620)};  // 2025-03-05 14:07 UTC
};

TEST_F(SnapshotCommands, ListingOfAnEmptyOrMissingFolder) {
  EXPECT_EQ(ok_reply("list_snapshots_cmd", Json::object()).dump(), R"({"snapshots":[],"damaged_count":0})");
  fs::create_directories(folder());
  EXPECT_EQ(ok_reply("list_snapshots_cmd", Json::object()).dump(), R"({"snapshots":[],"damaged_count":0})");
}

TEST_F(SnapshotCommands, ListingCountsDamagedFilesAndOrdersNewestFirst) {
  const fs::path h = home.home();
  const auto older = store({{h / ".bashrc", regular("a\n")}}, "Vor dem Anwenden des Designs", march5);
  const auto newer = store({{h / ".bashrc", regular("b\n")}, {h / ".zshrc", lib::SavedMissing{}}}, std::nullopt,
                           march5 + 250ms);
  // Falls between the other two within one second, so the listing has to sort by the fraction as
  // well: .250, .100, then the whole second.
  const auto same_second = store({}, "x", march5 + 100ms);
  home.write(".local/share/zarnwick/snapshots/notes.txt", "n");
  // Neither notes.txt nor x.JSON is listed or counted as damaged; x.json with its lower-case
  // ending is.
  home.write(".local/share/zarnwick/snapshots/x.JSON", "{}");
  home.write(".local/share/zarnwick/snapshots/x.json", "{}");
  // Another id inside.
  const auto other = store({}, "o", march5);
  // The file is whole and its name a valid UUID, just not the one inside.
  fs::rename(folder() / (uuid_text(other.id) + ".json"), folder() / (uuid_text(lib::new_uuid_v4()) + ".json"));
  // One hex digit of a content changed by hand.
  const auto edited = store({{h / ".profile", regular("abc\n")}}, "e", march5);
  const fs::path edited_file = folder() / (uuid_text(edited.id) + ".json");
  std::string text = test::read_file(edited_file);
  // Contents are stored as hex, abc and a line break as 6162630a. Turning the second digit from 1
  // to 2 makes it bbc, still readable hex, so it takes the hash to notice.
  const auto at = text.find(lib::to_hex("abc\n"));
  ASSERT_NE(at, std::string::npos);
  text[at + 1] = text[at + 1] == '1' ? '2' : '1';
  std::ofstream(edited_file, std::ios::trunc) << text;

  const std::string expected_snapshots =
      R"({"id":")" + uuid_text(newer.id) + R"(","created_at":"2025-03-05T14:07:00.250Z","label":null,"file_count":2},)" +
      R"({"id":")" + uuid_text(same_second.id) + R"(","created_at":"2025-03-05T14:07:00.100Z","label":"x","file_count":0},)" +
      R"({"id":")" + uuid_text(older.id) + R"(","created_at":"2025-03-05T14:07:00Z","label":"Vor dem Anwenden des Designs","file_count":1})";
  Json reply = ok_reply("list_snapshots_cmd", Json::object());
  EXPECT_EQ(reply["damaged_count"], 3);
  EXPECT_EQ(reply["snapshots"].size(), 3u);
  const std::string listed = reply["snapshots"].dump();
  EXPECT_EQ(listed, "[" + expected_snapshots + "]");

  auto listing = list_snapshot_files(folder()).value();
  std::vector<std::string> reasons;
  for (const auto& d : listing.damaged) reasons.push_back(d.reason);
  ASSERT_EQ(reasons.size(), 3u);
  // The order in which a folder is read is not fixed, so reasons are counted, not looked up by
  // position. The page gets just their number.
  const auto count_with = [&](std::string_view text) {
    return std::count_if(reasons.begin(), reasons.end(), [&](const std::string& r) { return r.find(text) != r.npos; });
  };
  EXPECT_EQ(count_with("snapshot filename is not a valid UUID"), 1);
  EXPECT_EQ(count_with("snapshot id does not match its filename"), 1);
  EXPECT_EQ(count_with("integrity mismatch"), 1);

  // Preview and restore refuse the edited snapshot with the validation failure.
  const std::string refusal = lib::describe_app_error(persistence::load_snapshot_file(edited.id, folder()).error());
  for (const char* command : {"preview_restore_snapshot_cmd", "restore_snapshot_cmd"}) {
    SCOPED_TRACE(command);
    Json error = error_reply(command, {{"id", uuid_text(edited.id)}});
    // The loader's full description has to contain the command's message, not the other way round.
    EXPECT_NE(refusal.find(error["message"].get<std::string>()), std::string::npos) << error.dump() << " vs " << refusal;
  }
}

TEST_F(SnapshotCommands, UpperCaseFileNameIsLookedUpInLowerCase) {
  const auto s = store({}, "u", march5);
  const fs::path lower = folder() / (uuid_text(s.id) + ".json");
  const fs::path upper_name = folder() / (upper(uuid_text(s.id)) + ".json");
  fs::rename(lower, upper_name);
  Json alone = ok_reply("list_snapshots_cmd", Json::object());
  // The upper-case name parses as a UUID, but the file is then opened under the lower-case id,
  // which is not there. Once the copy exists both names lead to it, so the same snapshot is listed
  // twice and nothing counts as damaged.
  EXPECT_EQ(alone["damaged_count"], 1);
  EXPECT_TRUE(alone["snapshots"].empty());
  auto listing = list_snapshot_files(folder()).value();
  ASSERT_EQ(listing.damaged.size(), 1u);
  EXPECT_NE(listing.damaged[0].reason.find("No such file"), std::string::npos) << listing.damaged[0].reason;
  fs::copy_file(upper_name, lower);
  Json twins = ok_reply("list_snapshots_cmd", Json::object());
  EXPECT_EQ(twins["damaged_count"], 0);
  ASSERT_EQ(twins["snapshots"].size(), 2u);
  EXPECT_EQ(twins["snapshots"][0], twins["snapshots"][1]);
}

TEST_F(SnapshotCommands, PreviewAcceptsEveryUuidFormAndWritesNothing) {
  const fs::path h = home.home();
  home.write(".bashrc", "a\n");
  const auto s = store({{h / ".bashrc", regular("a\nb\n")}}, "L", march5);
  const std::string hex = uuid_text(s.id);
  std::string digits = hex;
  std::erase(digits, '-');
  for (const std::string& id : std::vector<std::string>{hex, upper(hex), digits, "{" + hex + "}", "urn:uuid:" + hex}) {
    SCOPED_TRACE(id);
    Json reply = ok_reply("preview_restore_snapshot_cmd", {{"id", id}});
    EXPECT_EQ(reply["source_id"], id) << "the id as the page sent it";
    EXPECT_EQ(reply["source_label"], "L");
    EXPECT_EQ(reply["captured_at"], "2025-03-05T14:07:00Z");
    EXPECT_EQ(reply["files"][0]["diff_kind"], "modified");
    // The diff runs from disk to snapshot, so the line b that only the snapshot has is an
    // addition.
    EXPECT_EQ(reply["files"][0]["unified_diff"], "@@ -1,1 +1,2 @@\n  a\n+ b\n");
  }
  EXPECT_EQ(test::read_file(h / ".bashrc"), "a\n");
  // Still the one stored snapshot: a preview takes no safety copy, and the absent journal folder
  // shows that it took no lock.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(journal()));
}

TEST_F(SnapshotCommands, NonUuidRefusedBeforeTheLockInBothLanguages) {
  // The lock is held throughout, so a command that wanted it before checking the id would wait and
  // then answer with another error.
  const test::FlockHolder holder(journal() / persistence::kTransactionLockFile);
  for (const char* command : {"preview_restore_snapshot_cmd", "restore_snapshot_cmd"}) {
    SCOPED_TRACE(command);
    Json error = error_reply(command, {{"id", "not-a-uuid"}});
    EXPECT_EQ(error["kind"], "invalid_input");
    EXPECT_TRUE(error["message"].get<std::string>().starts_with("Invalid input: invalid snapshot id: invalid length")) << error.dump();
    lib::ui_language_english.store(false);
    Json german = error_reply(command, {{"id", "not-a-uuid"}});
    EXPECT_TRUE(german["message"].get<std::string>().starts_with("Ungültige Eingabe: ungültige Kennung der Sicherung: ")) << german.dump();
    lib::ui_language_english.store(true);
  }
  Json missing = error_reply("restore_snapshot_cmd", Json::object());
  EXPECT_TRUE(missing.is_string()) << "the argument error of the command layer";
}

TEST_F(SnapshotCommands, RestoreTakesASafetySnapshotAndCanItselfBeRestored) {
  const fs::path h = home.home();
  home.write(".bashrc", "now\n");
  const auto labelled = store({{h / ".bashrc", regular("then\n")}}, "Vor dem Anwenden des Designs", march5);
  EXPECT_EQ(ok_reply("restore_snapshot_cmd", {{"id", upper(uuid_text(labelled.id))}}).dump(), R"({"kind":"committed"})");
  EXPECT_EQ(test::read_file(h / ".bashrc"), "then\n");

  auto listing = list_snapshot_files(folder()).value();
  ASSERT_EQ(listing.snapshots.size(), 2u);
  // The safety snapshot carries the present time and the stored one a date in 2025, so the newest
  // comes first.
  const auto safety = listing.snapshots.front();
  // German although the test runs in English: the label does not follow the chosen language.
  EXPECT_EQ(safety.label, "Vor Wiederherstellung von 'Vor dem Anwenden des Designs'");
  // Restoring the safety snapshot undoes the restore.
  EXPECT_EQ(ok_reply("restore_snapshot_cmd", {{"id", uuid_text(safety.id)}}).dump(), R"({"kind":"committed"})");
  EXPECT_EQ(test::read_file(h / ".bashrc"), "now\n");

  // A blank label gives the time form, in UTC whatever TZ says.
  home.set_env("TZ", "Pacific/Kiritimati");
  ::tzset();
  const auto blank = store({{h / ".bashrc", regular("blank\n")}}, "  ", march5);
  ASSERT_TRUE(ok_reply("restore_snapshot_cmd", {{"id", uuid_text(blank.id)}}).is_object());
  listing = list_snapshot_files(folder()).value();
  EXPECT_EQ(listing.snapshots.front().label, "Vor Wiederherstellung des Stands vom 05.03., 14:07");
  home.set_env("TZ", std::nullopt);
  ::tzset();
  // 36000 s are ten hours, which carry 14:07 past midnight to 00:07 of the next day.
  EXPECT_EQ(snapshot_time_label(lib::Timestamp{std::chrono::seconds(1741183620 + 36000)}), "06.03., 00:07");
}

TEST_F(SnapshotCommands, RestoreRefusedWhileAnotherWindowHoldsTheLock) {
  const auto s = store({}, "x", march5);
  const test::FlockHolder holder(journal() / persistence::kTransactionLockFile);
  const auto start = std::chrono::steady_clock::now();
  Json error = error_reply("restore_snapshot_cmd", {{"id", uuid_text(s.id)}});
  const auto waited = std::chrono::steady_clock::now() - start;
  // The command keeps trying for the lock before it gives up, so this test runs for at least nine
  // seconds.
  EXPECT_GE(waited, 9s);
  EXPECT_EQ(error["kind"], "validation_failed") << error.dump();
}

}  // namespace
}  // namespace zarnwick::backup
