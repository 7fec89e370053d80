// What a restore of the original state targets besides the stored files (the generated files,
// and only those the program can tell are its own), which emptied folders it removes, and the
// three commands' replies as the page receives them.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "backup/original_state.hpp"
#include "backup/restore.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "lib/paths.hpp"
#include "persistence/journal.hpp"
#include "persistence/transaction_lock.hpp"
#include "support/temp_home.hpp"
#include "system/profile.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;

// Lays out small home folders in a temporary place, runs the planning, the folder cleanup and the
// restore commands on them, and compares paths, disk contents and replies with fixed expectations.
// The first tests call the backup functions directly, the RestoreCommands tests go through the
// commands. Most of the latter begin with capture(), which stores an original state that differs
// from the disk, so that a restore has something to change.
lib::SavedRegular regular(std::string_view content, std::uint32_t mode = 0644) {
  return lib::SavedRegular{lib::sha256_hex(content), mode, lib::to_hex(content)};
}

// Strips the home folder from the planned paths so that the table can use short names. It also
// checks that each target's state is SavedMissing: restoring a generated file means deleting it.
std::vector<std::string> relative(const std::vector<persistence::SavedPath>& targets, const fs::path& home) {
  std::vector<std::string> out;
  for (const auto& t : targets) {
    out.push_back(t.path.lexically_relative(home).string());
    EXPECT_TRUE(std::holds_alternative<lib::SavedMissing>(t.state)) << t.path;
  }
  return out;
}

// One row of the table below, with names relative to the home folder. The order of listed counts,
// because it is compared as a whole vector.
struct ArtefactCase {
  std::string name;
  std::vector<std::string> files;                          // written with some content
  std::vector<std::pair<std::string, std::string>> links;  // name, target
  std::vector<std::string> listed;
};

TEST(GeneratedArtefacts, OnlyWhatTheProgramCanTellIsItsOwn) {
  const std::string t = ".config/zarnwick/terminals/";
  const std::string bin = ".local/bin/";
  const std::string anim = ".config/mirevane/animation/";
  // The marker decides about the starter: without one the starter is taken for the user's, and a
  // marker that is a link counts as none even though it leads to a real file. In the terminal
  // folders foot/notes.txt and stray.toml stay out. The wezterm file is written first but expected
  // last, so the order of writing has no influence.
  const std::vector<ArtefactCase> cases = {
      {"nothing generated", {}, {}, {}},
      {"starter with its marker", {bin + "zarnwick-fetch", bin + ".zarnwick-fetch.managed"}, {},
       {bin + "zarnwick-fetch", bin + ".zarnwick-fetch.managed"}},
      {"marker alone", {bin + ".zarnwick-fetch.managed"}, {}, {bin + ".zarnwick-fetch.managed"}},
      {"the user's starter without a marker", {bin + "zarnwick-fetch"}, {}, {}},
      {"marker that is a link", {bin + "zarnwick-fetch", "elsewhere"}, {{bin + ".zarnwick-fetch.managed", "../../elsewhere"}}, {}},
      {"foot before wezterm, starship before fastfetch",
       {t + "wezterm/starship.toml", t + "foot/fastfetch.jsonc", t + "foot/starship.toml", t + "foot/notes.txt", t + "stray.toml"},
       {},
       {t + "foot/starship.toml", t + "foot/fastfetch.jsonc", t + "wezterm/starship.toml"}},
      {"a link named starship.toml, dangling", {}, {{t + "kitty/starship.toml", "/nonexistent"}}, {t + "kitty/starship.toml"}},
      {"a linked terminal folder is not looked into", {"real/starship.toml"}, {{t + "kitty", "../../../real"}}, {}},
      {"terminals folder that is a link", {"real/kitty/starship.toml"}, {{".config/zarnwick/terminals", "../../real"}}, {}},
      {"animation files in their order", {anim + "frames.ansi", anim + "play.sh", anim + "notes"}, {},
       {anim + "play.sh", anim + "frames.ansi"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempHome home;
    for (const auto& f : c.files) home.write(f, "x\n");
    for (const auto& [name, target] : c.links) {
      // A link needs its parent folder made first, but its target need not exist, which the
      // dangling row relies on. A relative target is resolved from the link's folder:
      // ../../elsewhere in .local/bin is elsewhere in the home folder.
      fs::create_directories((home.home() / name).parent_path());
      fs::create_symlink(target, home.home() / name);
    }
    EXPECT_EQ(relative(list_generated_artefacts(), home.home()), c.listed);
  }
}

// Planning joins the stored entries with the generated files found on disk and drops a generated
// file whose path is already stored. Spelling does not matter for the match: the doubled and the
// trailing slash below still mean the same starship.toml.
TEST(GeneratedArtefacts, FollowTheOriginalStateOncePerPath) {
  test::TempHome home;
  const fs::path h = home.home();
  home.write(".local/bin/zarnwick-fetch", "#!/bin/sh\n");
  home.write(".local/bin/.zarnwick-fetch.managed", "managed-by-zarnwick\n");
  home.write(".config/zarnwick/terminals/kitty/starship.toml", "format = '$all'\n");
  // The stored state knows the starter (as missing) and, spelt differently, the override.
  const std::vector<persistence::SavedPath> files = {
      {h / ".bashrc", regular("# mine\n")},
      {h / ".local/bin/zarnwick-fetch", lib::SavedMissing{}},
      {fs::path(h.string() + "/.config//zarnwick/terminals/kitty/starship.toml/"), regular("x = 1\n")},
  };
  const auto targets = plan_original_state_restore(files);
  // Three stored entries plus three generated files on disk make six, less the starter and
  // starship.toml that are in both: 4.
  ASSERT_EQ(targets.size(), 4u);
  // The stored state wins over the deletion planned for a generated file, or starship.toml would
  // vanish instead of going back to x = 1.
  EXPECT_EQ(std::vector(targets.begin(), targets.begin() + 3), files) << "the stored entries first and as stored";
  EXPECT_EQ(targets[3].path, h / ".local/bin/.zarnwick-fetch.managed");
  EXPECT_EQ(saved_paths_to_paths(targets),
            (std::vector<fs::path>{files[0].path, files[1].path, files[2].path, h / ".local/bin/.zarnwick-fetch.managed"}));
}

// A folder goes once nothing is left in it, and then its parent is tried. The three parts share
// one home and build on each other, so their order matters.
TEST(EmptiedFolders, RemovedWhereEmptyKeptWhereTheUserHasFiles) {
  test::TempHome home;
  const fs::path z = home.config() / "zarnwick";
  fs::create_directories(home.config() / "mirevane/animation");
  fs::create_directories(z / "terminals/kitty");
  home.write(".config/zarnwick/terminals/foot/mine.conf", "x\n");
  remove_legacy_animation_dir();
  EXPECT_FALSE(fs::exists(home.config() / "mirevane"));
  EXPECT_FALSE(fs::exists(z / "terminals/kitty"));
  EXPECT_TRUE(fs::exists(z / "terminals/foot/mine.conf"));

  // With mine.conf gone the next call can climb from foot through terminals to zarnwick, while a
  // file of the user's now keeps mirevane.
  fs::remove(z / "terminals/foot/mine.conf");
  home.write(".config/mirevane/theirs.txt", "x\n");
  remove_legacy_animation_dir();
  EXPECT_FALSE(fs::exists(z)) << "the terminals folder and its parent go once empty";
  EXPECT_FALSE(fs::exists(home.config() / "mirevane/animation"));
  EXPECT_TRUE(fs::exists(home.config() / "mirevane/theirs.txt"));

  // A linked terminals folder is not cleaned up.
  fs::create_directories(home.home() / "real/kitty");
  fs::create_directories(z);
  // Seen through the link, real/kitty looks like an emptied terminal folder. Following the link
  // would delete a folder outside the program's own tree.
  fs::create_symlink(home.home() / "real", z / "terminals");
  remove_legacy_animation_dir();
  EXPECT_TRUE(fs::exists(home.home() / "real/kitty"));
  EXPECT_TRUE(fs::is_symlink(z / "terminals"));
}

// gtest makes a new fixture object, and so a new home, for each test. A test that needs a stored
// original state calls capture() first; the refusal test leaves it out to reach the replies for an
// absent state.
class RestoreCommands : public commands::test::CommandTest {
 protected:
  // An original state of two files: the .bashrc as it was, and the kitty include that was not there.
  void capture() {
    // The disk gets the state after an apply, while the original state is spelt out by hand, not
    // read from disk. A failed assertion returns from capture() alone, so callers check
    // HasFatalFailure() before going on.
    home.write(".bashrc", "# zarnwick block\n# mine\n");
    home.write(".config/kitty/zarnwick.conf", "background #000000\n");
    auto state = build_original_state({{bashrc(), regular("# mine\n")}, {include(), lib::SavedMissing{}}});
    ASSERT_TRUE(state);
    ASSERT_TRUE(write_original_state(*state, lib::ist_state_dir().value()));
  }
  fs::path bashrc() const { return home.home() / ".bashrc"; }
  fs::path include() const { return home.config() / "kitty/zarnwick.conf"; }
  std::string reply(const std::shared_ptr<commands::test::Answer>& a) { return platform::json::write_compact(a->value); }

  test::TempHome home;
};

// Pins the exact text of the replies, key order included. The previews must come before the
// restore, which removes the very differences they report.
TEST_F(RestoreCommands, RepliesByteForByte) {
  capture();
  if (HasFatalFailure()) return;
  const std::string captured_at = lib::format_rfc3339_z(load_original_state(lib::ist_state_dir().value())->captured_at);
  // The marker is not part of the stored state. It enters the plan as a generated file, which
  // makes three targets out of two stored entries.
  home.write(".local/bin/.zarnwick-fetch.managed", "managed-by-zarnwick\n");
  const std::string h = home.home().string();
  const auto expected_preview = [&](bool english) {
    const auto say = [&](std::string_view de, std::string_view en) { return std::string(english ? en : de); };
    // In a raw string \n is a backslash and an n, just as JSON escapes a line break. For .bashrc
    // two lines on disk become one, hence @@ -1,2 +1,1 @@ with 0 added and 1 removed. All three
    // files differ from the saved state, so total, changed and drift are each 3.
    return R"({"source_id":"ist-state","source_label":"Ursprungszustand","captured_at":")" + captured_at +
           R"(","files":[{"path":")" + h +
           R"(/.bashrc","component":"bash","current_state":"regular","target_state":"regular","diff_kind":"modified","lines_added":0,"lines_removed":1,"unified_diff":"@@ -1,2 +1,1 @@\n- # zarnwick block\n  # mine\n","semantic_summary":")" +
           say(".bashrc: 0 Zeile(n) hinzugefügt, 1 Zeile(n) entfernt.", ".bashrc: 0 line(s) added, 1 line(s) removed.") +
           R"(","is_externally_modified":true},{"path":")" + h +
           R"(/.config/kitty/zarnwick.conf","component":"kitty","current_state":"regular","target_state":"missing","diff_kind":"deleted","lines_added":0,"lines_removed":1,"unified_diff":"@@ -1,1 +1,0 @@\n- background #000000\n","semantic_summary":")" +
           say("zarnwick.conf wird entfernt (war in der Sicherung nicht vorhanden).",
               "zarnwick.conf will be removed (it was not in the backup).") +
           R"(","is_externally_modified":true},{"path":")" + h +
           R"(/.local/bin/.zarnwick-fetch.managed","component":"system","current_state":"regular","target_state":"missing","diff_kind":"deleted","lines_added":0,"lines_removed":1,"unified_diff":"@@ -1,1 +1,0 @@\n- managed-by-zarnwick\n","semantic_summary":")" +
           say(".zarnwick-fetch.managed wird entfernt (war in der Sicherung nicht vorhanden).",
               ".zarnwick-fetch.managed will be removed (it was not in the backup).") +
           R"(","is_externally_modified":true}],"total_files":3,"changed_files_count":3,"external_drift_count":3,"is_safe_to_restore":true,"warnings":[")" +
           say("3 Datei(en) auf der Festplatte weichen vom gesicherten Stand ab und werden überschrieben (vorher wird "
               "automatisch ein Wiederherstellungspunkt angelegt).",
               "3 file(s) on disk differ from the saved state and will be overwritten (a restore point is created "
               "automatically first).") +
           R"("]})";
  };
  for (bool english : {true, false}) {
    test::LanguageScope language(english);
    auto preview = call("preview_restore_ist_state_cmd", Json::object());
    ASSERT_TRUE(preview->ok) << reply(preview);
    EXPECT_EQ(reply(preview), expected_preview(english)) << "english " << english;
  }
  EXPECT_EQ(test::read_file(bashrc()), "# zarnwick block\n# mine\n") << "the preview changes nothing";
  test::LanguageScope language(true);
  auto restored = call("restore_ist_state_cmd", Json::object());
  ASSERT_TRUE(restored->ok) << reply(restored);
  EXPECT_EQ(reply(restored), R"({"kind":"committed"})");
  EXPECT_EQ(test::read_file(bashrc()), "# mine\n");
  EXPECT_FALSE(fs::exists(include()));
  EXPECT_FALSE(fs::exists(home.home() / ".local/bin/.zarnwick-fetch.managed"));

  // Any spelling of a known terminal; the whole state is restored again.
  home.write(".bashrc", "# changed\n");
  auto v2 = call("v2_restore_ist", Json{{"terminalId", "  KITTY "}});
  ASSERT_TRUE(v2->ok) << reply(v2);
  // The name comes back trimmed and in lower case. It does not narrow the restore: .bashrc is
  // listed too, and so is zarnwick.conf, although it was already gone.
  EXPECT_EQ(reply(v2), R"({"terminal_id":"kitty","restored_files":[")" + bashrc().string() + R"(",")" +
                           include().string() + R"("],"journal_warning":null})");
  EXPECT_EQ(test::read_file(bashrc()), "# mine\n");
}

// usermod -m: the home folder moved after the apply. The restore writes into the home it runs
// in, never into the old one, and refuses a state whose paths would land outside it.
TEST_F(RestoreCommands, AMovedHomeIsRestoredWhereItIsNow) {
  const fs::path old_home = home.home();
  capture();
  if (HasFatalFailure()) return;
  const fs::path ist = lib::ist_state_dir().value();
  {
    auto state = load_original_state(ist).value();
    // The stored paths are absolute and lie in the old home. The profile beside them records which
    // home that was, with the time and hash of the same state.
    system::SystemProfile profile;
    profile.captured_at = state.captured_at;
    profile.home = old_home;
    profile.ist_manifest_hash = state.manifest_hash;
    ASSERT_TRUE(write_system_profile(profile, ist));
  }
  const fs::path moved = home.root() / "moved";
  fs::rename(old_home, moved);
  // The stored state moved along inside the home folder. These variables must change before the
  // next command, since one left behind would still lead to the old place.
  home.set_env("HOME", moved.string());
  home.set_env("XDG_CONFIG_HOME", (moved / ".config").string());
  home.set_env("XDG_DATA_HOME", (moved / ".local/share").string());
  home.set_env("XDG_CACHE_HOME", (moved / ".cache").string());

  test::LanguageScope language(true);
  auto v2 = call("v2_restore_ist", Json{{"terminalId", "kitty"}});
  ASSERT_TRUE(v2->ok) << reply(v2);
  EXPECT_EQ(reply(v2), R"({"terminal_id":"kitty","restored_files":[")" + (moved / ".bashrc").string() + R"(",")" +
                           (moved / ".config/kitty/zarnwick.conf").string() + R"("],"journal_warning":null})");
  EXPECT_EQ(test::read_file(moved / ".bashrc"), "# mine\n");
  EXPECT_FALSE(fs::exists(moved / ".config/kitty/zarnwick.conf"));
  EXPECT_FALSE(fs::exists(old_home)) << "nothing is written at the old place";

  // A path outside the home it was captured in would land outside this one: refused, unwritten.
  auto state = load_original_state(lib::ist_state_dir().value()).value();
  const fs::path stray = home.root() / "elsewhere/.profile";
  // The stray path has no part below the old home that could be carried over. One such entry
  // refuses the whole state, so nothing is half moved.
  auto moved_state = move_original_state_home(
      OriginalIstState{state.header, state.captured_at, {{stray, regular("x\n")}}, state.manifest_hash}, old_home, moved);
  ASSERT_FALSE(moved_state);
  EXPECT_NE(moved_state.error().text().find("Nothing was restored"), std::string::npos) << moved_state.error().text();
  // Links: an absolute target in the old home moves with it, a relative one stays as it is.
  auto links = move_original_state_home(
      OriginalIstState{state.header,
                       state.captured_at,
                       {{old_home / ".bashrc", lib::SavedSymlink{"h", lib::to_hex((old_home / "dotfiles/.bashrc").native())}},
                        {old_home / ".zshrc", lib::SavedSymlink{"h", lib::to_hex("dotfiles/.zshrc")}}},
                       state.manifest_hash},
      old_home, moved);
  ASSERT_TRUE(links);
  EXPECT_EQ(links->files[0].path, moved / ".bashrc");
  // Targets are kept as hex of the path's bytes, so the expected path is encoded as well. The
  // relative target can stay, as it is resolved from the link's folder, which moved too.
  EXPECT_EQ(std::get<lib::SavedSymlink>(links->files[0].state).target_hex, lib::to_hex((moved / "dotfiles/.bashrc").native()));
  EXPECT_EQ(std::get<lib::SavedSymlink>(links->files[1].state).target_hex, lib::to_hex("dotfiles/.zshrc"));
}

// Losing the journal at the very end does not turn a finished restore into an error: the files are
// back, so the reply is a success with a warning. Each round undoes its own damage, because the
// second language runs in the same home.
TEST_F(RestoreCommands, JournalThatCannotBeFinishedIsAWarning) {
  capture();
  if (HasFatalFailure()) return;
  const fs::path journal = lib::journal_dir().value();
  const fs::path aside = home.root() / "journal-aside";
  for (bool english : {true, false}) {
    test::LanguageScope language(english);
    home.write(".bashrc", "# changed\n");
    // Once the last file is written the journal folder is replaced by a file: the commit cannot be stored.
    set_step_written_observer([&](std::size_t step) {
      // Steps count from 0, so the two stored files give steps 0 and 1. Acting on step 0 would
      // break the journal while a file was still to be written.
      if (step != 1) return;
      fs::rename(journal, aside);
      std::ofstream(journal) << "in the way\n";
    });
    auto v2 = call("v2_restore_ist", Json{{"terminalId", "kitty"}});
    // The observer refers to local variables of this test, so it must be cleared before they go
    // out of scope.
    set_step_written_observer({});
    // A folder cannot be renamed over a plain file, so the file goes first.
    fs::remove(journal);
    fs::rename(aside, journal);
    ASSERT_TRUE(v2->ok) << reply(v2);
    EXPECT_EQ(v2->value["journal_warning"],
              english ? "Original state restored, but the journal entry could not be saved."
                      : "Ursprungszustand wiederhergestellt, aber der Journal-Eintrag konnte nicht gespeichert werden.");
    EXPECT_EQ(v2->value["restored_files"].size(), 2u);
    EXPECT_EQ(test::read_file(bashrc()), "# mine\n");
    // The journal left says applying, all steps applied; closing it lets the next restore run.
    auto scan = persistence::scan_transaction_journals(journal).value();
    ASSERT_EQ(scan.journals.size(), 1u);
    // Otherwise the next round would start with an unfinished journal, and its count of one could
    // not hold.
    fs::remove(persistence::journal_file_path(journal, scan.journals.front().id));
  }
}

// Without capture() each command meets an empty store. The answers differ in form: the first two
// commands send an object whose kind is the same in both languages, v2_restore_ist a plain string.
TEST_F(RestoreCommands, RefusalsInBothLanguages) {
  home.write(".bashrc", "# mine\n");
  for (bool english : {true, false}) {
    test::LanguageScope language(english);
    // No original state yet: all three refuse, say what is missing and write nothing.
    const std::string message = english ? "The original state is not safely stored: no original state has been captured yet"
                                        : "Der Ursprungszustand ist nicht sicher gespeichert: es wurde noch kein Ursprungszustand erfasst";
    for (const char* name : {"preview_restore_ist_state_cmd", "restore_ist_state_cmd"}) {
      auto a = call(name, Json::object());
      ASSERT_FALSE(a->ok) << name;
      EXPECT_EQ(reply(a), R"({"kind":"ist_state_missing","message":")" + message + "\"}") << name;
    }
    // The page's restore says what is missing, not the reader's bare error.
    auto v2 = call("v2_restore_ist", Json{{"terminalId", "kitty"}});
    ASSERT_FALSE(v2->ok);
    EXPECT_EQ(v2->value, english ? "no original state has been captured yet" : "es wurde noch kein Ursprungszustand erfasst");
    // An unknown terminal is refused before anything else; no lock is taken.
    auto unknown = call("v2_restore_ist", Json{{"terminalId", " NoSuchTerm "}});
    ASSERT_FALSE(unknown->ok);
    EXPECT_EQ(unknown->value, english ? "Unknown terminal: nosuchterm" : "Unbekanntes Terminal: nosuchterm");
  }
  auto missing = call("v2_restore_ist", Json::object());
  EXPECT_FALSE(missing->ok);
  // Every way out let the lock go: another process gets it at once.
  const fs::path lock = lib::journal_dir().value() / persistence::kTransactionLockFile;
  // The file stays after the lock is released, so it shows that a lock was taken at some point,
  // not that one is held.
  ASSERT_TRUE(fs::exists(lock));
  // With -n flock gives up at once instead of waiting. It opens the file itself, so a lock still
  // held by this process would give a non-zero status.
  EXPECT_EQ(std::system(("flock -n '" + lock.string() + "' true").c_str()), 0);
  EXPECT_EQ(test::read_file(bashrc()), "# mine\n");
  EXPECT_FALSE(fs::exists(lib::snapshots_dir().value()));
}

TEST_F(RestoreCommands, UnknownTerminalTakesNoLockAndRestoresNothing) {
  capture();
  if (HasFatalFailure()) return;
  test::LanguageScope language(true);
  // An original state exists this time, so only the unknown name stands in the way. It begins with
  // wezterm, so matching a terminal by prefix would let it through.
  auto unknown = call("v2_restore_ist", Json{{"terminalId", "wezterminal"}});
  ASSERT_FALSE(unknown->ok);
  EXPECT_EQ(test::read_file(bashrc()), "# zarnwick block\n# mine\n");
  EXPECT_FALSE(fs::exists(lib::journal_dir().value())) << "the lock file lives in the journal folder";
}

}  // namespace
}  // namespace zarnwick::backup
