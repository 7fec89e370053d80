// Capturing the original state: real dotfiles from Debian's packages (some linked in by GNU
// stow) captured exactly, and each outcome of the capture with what it leaves on disk.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "adapters/registry/registry.hpp"
#include "backup/capture.hpp"
#include "backup/ist_backup.hpp"
#include "backup/original_state.hpp"
#include "lib/lang_guard.hpp"
#include "lib/paths.hpp"
#include "dotfiles_home.hpp"
#include "ist_fixture.hpp"
#include "support/app_error_print.hpp"
#include "support/log_capture.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using test_support::march7;
using test_support::mode_of;
using test::error_of;

// Two terminals and three shells, all marked as available. The shells carry neither a path nor a
// version, so the capture has to work without them.
system::SystemInfo desktop_snapshot() {
  system::SystemInfo s;
  s.terminals.push_back({"kitty", "kitty", "/usr/bin/kitty", "0.26.5", true});
  s.terminals.push_back({"foot", "foot", "/usr/bin/foot", "1.13.1", true});
  for (const char* shell : {"bash", "zsh", "fish"}) s.shells.push_back({shell, shell, std::nullopt, std::nullopt, true});
  return s;
}

// Every entry below the folder with its mode and bytes, to show that nothing changed.
std::map<fs::path, std::string> tree(const fs::path& folder) {
  std::map<fs::path, std::string> out;
  // An absent folder gives an empty map, so a folder that is absent before and after compares
  // equal.
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    std::string v = std::to_string(mode_of(e.path()));
    if (e.is_regular_file()) v += ":" + test::read_file(e.path());
    // Keyed by path, so the order in which the file system lists its entries has no influence on a
    // comparison.
    out[e.path()] = v;
  }
  return out;
}

class Capture : public testing::Test {
 protected:
  // Builds the context and the registry anew on each call, so a capture works with the home folder
  // in force at that moment. The time is fixed by march7(), which makes the name of the backup
  // file predictable.
  lib::Result<CaptureOutcome> capture(const system::SystemInfo& snapshot = desktop_snapshot()) {
    return capture_original_state(default_capture_context().value(), snapshot, adapters::build_adapter_registry(),
                                  march7());
  }
  // Looked up on each call and not stored, so it follows a second TempHome set up inside a test.
  // backups() is bound to the member home and does not; a test with its own home has to spell out
  // that folder.
  fs::path ist() const { return lib::ist_state_dir().value(); }
  fs::path backups() const { return home.home() / "Zarnwick-Sicherung"; }

  test::TempHome home;
  // Holds the language for the whole test, as log lines are compared with their English wording.
  test::LanguageScope english_{true};
};

TEST_F(Capture, RealDotfilesAreCapturedExactly) {
  if (!test_support::stow_installed()) GTEST_SKIP() << "GNU stow is not installed";
  const fs::path h = home.home();
  test_support::write_debian_dotfiles(home);
  // A fatal assertion inside the helper function returns from that function alone. Without this
  // line the test would go on with an incomplete home.
  if (HasFatalFailure()) return;
  const fs::path aliases = h / ".bash_aliases";
  const fs::path config_fish = h / ".config/fish/config.fish";

  auto outcome = capture();
  ASSERT_TRUE(outcome) << lib::describe_app_error(outcome.error());
  ASSERT_TRUE(std::holds_alternative<Captured>(*outcome));

  auto state = load_original_state(ist());
  ASSERT_TRUE(state) << lib::describe_app_error(state.error());
  // The reported number covers all entries of the document, including those recorded as missing.
  EXPECT_EQ(std::get<Captured>(*outcome).files, state->files.size());
  std::vector<fs::path> paths;
  for (const auto& f : state->files) {
    paths.push_back(f.path);
    // Reads the path again after the capture. Equality shows that the document matches the disk
    // and also that the capture did not alter the dotfiles.
    auto now = lib::read_path_state(f.path);
    ASSERT_TRUE(now) << lib::describe_app_error(now.error());
    EXPECT_EQ(now->state, f.state) << f.path;
  }
  // Gives the position in the document, or paths.size() when the path is absent. Such a value must
  // not be used as a subscript.
  const auto index = [&](const fs::path& p) {
    return std::find(paths.begin(), paths.end(), p) - paths.begin();
  };
  // Works because index() returns the size of the list for an unknown path.
  const auto has = [&](const fs::path& p) { return index(p) < static_cast<long>(paths.size()); };
  ASSERT_TRUE(has(h / ".bashrc"));
  ASSERT_TRUE(has(h / "dotfiles/bash/.bashrc"));
  EXPECT_LT(index(h / ".bashrc"), index(h / "dotfiles/bash/.bashrc")) << "a link before its target";
  // The link is saved as a link; the content belongs to the separate entry of its target.
  EXPECT_TRUE(std::holds_alternative<lib::SavedSymlink>(state->files[index(h / ".bashrc")].state));
  for (const fs::path rel : {".zshrc", ".config/fish/config.fish", ".config/kitty/kitty.conf", ".config/foot/foot.ini"})
    EXPECT_TRUE(has(h / rel)) << rel;
  // A candidate that does not exist is recorded as missing instead of being left out, so the
  // document also tells which files were not there at the time.
  EXPECT_TRUE(std::holds_alternative<lib::SavedMissing>(state->files[index(h / ".config/kitty/zarnwick.conf")].state));
  EXPECT_TRUE(std::holds_alternative<lib::SavedMissing>(state->files[index(h / ".config/foot/zarnwick.ini")].state));
  // The permission bits belong to the saved state: here a private file, on the next line an
  // executable one.
  EXPECT_EQ(std::get<lib::SavedRegular>(state->files[index(aliases)].state).mode, 0600u);
  EXPECT_EQ(std::get<lib::SavedRegular>(state->files[index(config_fish)].state).mode, 0755u);
  EXPECT_TRUE(has(h / ".config/kitty/themes/dark.conf")) << "the included theme is a helper";
  EXPECT_FALSE(has(h / ".zsh_history")) << "the shell history is never captured";
  EXPECT_FALSE(has(h / ".ssh/config"));

  for (const char* name : {"original.json", ".locked", "system-profile.json"}) EXPECT_EQ(mode_of(ist() / name), 0400u) << name;
  EXPECT_EQ(mode_of(ist()), 0700u);
  // The profile is loaded against the hash of the document it belongs to. The result can be an
  // error or an empty value, hence the double check before it is used.
  auto profile = system::load_system_profile(ist(), state->manifest_hash);
  ASSERT_TRUE(profile && *profile);
  EXPECT_FALSE((*profile)->late);
  EXPECT_EQ((*profile)->home, h);
  EXPECT_EQ((*profile)->system, desktop_snapshot());

  const auto listed = list_backup_files(backups());
  ASSERT_EQ(listed.size(), 1u);
  // The date and time come from the fixed moment passed by capture(), not from the clock.
  EXPECT_EQ(listed[0].name, "Ausgangszustand-2025-03-07_142501.json");
  EXPECT_EQ(mode_of(backups()), 0700u);
  // The copy in the backup folder stays writable for its owner, while the files in the state
  // folder are read-only.
  EXPECT_EQ(mode_of(listed[0].path), 0600u);

  // A machine without python3 leaves this check out; the test does not fail for it.
  if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
    const std::string cmd = "python3 " + (test::source_dir() / "tests/backup/original_state_hash.py").string() + " " +
                            (ist() / "original.json").string() + " >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "the stored document validates by the framing rule alone";
  }
}

TEST_F(Capture, SecondCaptureWritesNothing) {
  home.write(".bashrc", "# bash\n");
  ASSERT_TRUE(std::holds_alternative<Captured>(capture().value()));
  const auto before = tree(home.data() / "zarnwick");
  const auto before_backups = tree(backups());
  // The dotfile now differs from the stored state, so a second capture that wrote anything would
  // show up in the trees compared below.
  home.write(".bashrc", "# changed since\n");
  auto again = capture();
  ASSERT_TRUE(again) << lib::describe_app_error(again.error());
  EXPECT_TRUE(std::holds_alternative<AlreadyPresent>(*again));
  EXPECT_EQ(tree(home.data() / "zarnwick"), before);
  EXPECT_EQ(tree(backups()), before_backups);
}

// A capture killed between its durable steps leaves a valid document without what follows it;
// the next capture adds what is missing and never rewrites the document.
TEST_F(Capture, AnIncompleteStateIsCompletedWithoutTouchingItsDocument) {
  // Each flag undoes one step of a finished capture.
  struct Cut {
    std::string name;
    bool no_marker, writable_document, no_profile, no_backup;
  };
  // The rows move forward through the steps: marker, read-only document, profile, backup file. The
  // first lacks all four, and each following row has one more step done, until just the backup
  // file is missing.
  for (const Cut& cut : {Cut{"marker missing", true, true, true, true}, Cut{"document still 0600", false, true, true, true},
                         Cut{"profile missing", false, false, true, true}, Cut{"backup file missing", false, false, false, true}}) {
    SCOPED_TRACE(cut.name);
    // A home per case, so that nothing completed in one case helps the next. It takes the place of
    // the fixture's home, which is why the backup folder is spelled out from fresh below.
    test::TempHome fresh;
    fresh.write(".bashrc", "# bash\n");
    // Starts from a complete capture and then takes steps away, so no process has to be killed to
    // reach these states.
    ASSERT_TRUE(std::holds_alternative<Captured>(capture().value()));
    const std::string document = test::read_file(ist() / "original.json");
    // Removing a read-only file works because that needs write permission on the folder, not on
    // the file.
    if (cut.no_marker) fs::remove(ist() / ".locked");
    if (cut.writable_document) fs::permissions(ist() / "original.json", fs::perms(0600));
    if (cut.no_profile) fs::remove(ist() / "system-profile.json");
    if (cut.no_backup) fs::remove_all(fresh.home() / "Zarnwick-Sicherung");

    auto again = capture();
    ASSERT_TRUE(again) << lib::describe_app_error(again.error());
    // Completing a state counts as finding it: the outcome is not Captured, even though files were
    // written.
    EXPECT_TRUE(std::holds_alternative<AlreadyPresent>(*again));
    EXPECT_EQ(test::read_file(ist() / "original.json"), document);
    EXPECT_EQ(test::read_file(ist() / ".locked"), "locked\n");
    for (const char* name : {"original.json", ".locked", "system-profile.json"}) EXPECT_EQ(mode_of(ist() / name), 0400u) << name;
    auto state = load_original_state(ist());
    ASSERT_TRUE(state);
    auto profile = system::load_system_profile(ist(), state->manifest_hash);
    ASSERT_TRUE(profile && *profile);
    const auto listed = list_backup_files(fresh.home() / "Zarnwick-Sicherung");
    ASSERT_EQ(listed.size(), 1u);
    // The new backup file has to belong to the stored document, which the hash inside it shows.
    EXPECT_NE(test::read_file(listed[0].path).find(state->manifest_hash), std::string::npos);

    // One more capture must find nothing left to do: same bytes and modes, and no second backup
    // file.
    const auto settled = tree(fresh.data() / "zarnwick");
    ASSERT_TRUE(std::holds_alternative<AlreadyPresent>(capture().value()));
    EXPECT_EQ(tree(fresh.data() / "zarnwick"), settled) << "a complete state is left alone";
    EXPECT_EQ(list_backup_files(fresh.home() / "Zarnwick-Sicherung").size(), 1u);
  }
}

// Traces of an earlier state make the capture stop, as the present dotfiles may no longer be the
// original ones.
TEST_F(Capture, EarlierStatesRefuseWithoutCreatingAnything) {
  home.write(".bashrc", "# bash\n");
  // The content is just {}, so the file counts by its name; notes.txt beside it does not.
  home.write("Zarnwick-Sicherung/Ausgangszustand-2025-01-01_000000.json", "{}");
  home.write("Zarnwick-Sicherung/notes.txt", "not a backup file");
  fs::create_directories(lib::ist_archive_dir().value() / "damaged");
  home.write(".local/share/zarnwick/ist-archiv/damaged/original.json", "{}");
  auto outcome = capture();
  ASSERT_TRUE(outcome) << lib::describe_app_error(outcome.error());
  // The three values are: a state of the older program present, the number of backup files, and
  // the number of archived states. The damaged archive folder leaves the last at 0.
  EXPECT_EQ(*outcome, CaptureOutcome(EarlierStatesFound{false, 1, 0}));
  EXPECT_FALSE(fs::exists(ist()));

  // The older program's state counts too; a damaged archived folder does not.
  fs::remove(backups() / "Ausgangszustand-2025-01-01_000000.json");
  home.write(".local/share/mirevane/ist-state/original.json", "{}");
  EXPECT_EQ(capture().value(), CaptureOutcome(EarlierStatesFound{true, 0, 0}));
  fs::remove_all(home.data() / "mirevane");
  // notes.txt and the damaged archive folder are still there, so neither of them holds up a
  // capture.
  EXPECT_TRUE(std::holds_alternative<Captured>(capture().value()));
}

TEST_F(Capture, NothingInScope) {
  // No detected tool means no candidates. This is an outcome and not an error, and it leaves no
  // folder behind.
  EXPECT_EQ(capture(system::SystemInfo{}).value(), CaptureOutcome(NothingToCapture{}));
  EXPECT_FALSE(fs::exists(ist()));
}

// One path that cannot be read exactly fails the capture as a whole, before anything is created. A
// helper in the same position would merely be skipped.
TEST_F(Capture, RefusedPathFailsTheCaptureAndStoresNothing) {
  struct Case {
    std::string what;
    std::function<bool()> make;  // false: cannot be set up here
  };
  // The cases put something unreadable at this path or, in the link case, at its target.
  const fs::path kitty = home.config() / "kitty/kitty.conf";
  const std::vector<Case> cases = {
      {"a candidate of 9 MiB", [&] { home.write(".config/kitty/kitty.conf", std::string(9 * 1024 * 1024, '#')); return true; }},
      {"a link to a file of uid 65534",
       [&] {
         // The link itself can be read; the refusal comes from its target, which the capture
         // visits as an entry of its own.
         const fs::path target = home.write("dotfiles/kitty.conf", "font_size 11\n");
         fs::create_directories(kitty.parent_path());
         fs::create_symlink(target, kitty);
         // The user is tested first, so chown is not even tried without root and the case is
         // reported as impossible here.
         return ::geteuid() == 0 && ::chown(target.c_str(), 65534, 65534) == 0;
       }},
      {"a FIFO", [&] {
         fs::create_directories(kitty.parent_path());
         return ::mkfifo(kitty.c_str(), 0600) == 0;
       }},
      {"extended attributes", [&] {
         home.write(".config/kitty/kitty.conf", "font_size 11\n");
         // Fails on a file system without user attributes, and the case is then skipped.
         return ::setxattr(kitty.c_str(), "user.origin", "x", 1, 0) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both folders may hold leftovers of the previous case, such as the link and its foreign
    // target.
    fs::remove_all(kitty.parent_path());
    fs::remove_all(home.home() / "dotfiles");
    if (!c.make()) {
      std::cout << "[ skip ] " << c.what << ": cannot be set up on this machine\n";
      continue;
    }
    // Finds out which path is to blame. If kitty.conf itself can be read, as with the link, the
    // error has to come from the target; otherwise it comes from kitty.conf.
    auto expected = lib::read_path_state(kitty).has_value() ? lib::read_path_state(home.home() / "dotfiles/kitty.conf")
                                                            : lib::read_path_state(kitty);
    // Makes sure the case really produces a refused path before the capture is judged by it.
    ASSERT_FALSE(expected);
    auto outcome = capture();
    ASSERT_FALSE(outcome);
    // The capture passes on the message of the failed read unchanged.
    EXPECT_EQ(outcome.error().text(), expected.error().text());
    EXPECT_FALSE(fs::exists(ist())) << "not even the folder";
    EXPECT_FALSE(fs::exists(backups()));
  }
}

TEST_F(Capture, StagedReplacementIsFinishedOrLeftAlone) {
  home.write(".bashrc", "# bash\n");
  // The prepared replacement lies beside the state folder, so finishing it amounts to moving it
  // into place.
  const fs::path staging = ist().parent_path() / "ist-state.new";
  // Holds .bashrc alone. A capture with the desktop snapshot would record more paths, so equality
  // further down shows that the staged state was used and no new one taken.
  const auto staged = build_original_state({{home.home() / ".bashrc", lib::read_path_state(home.home() / ".bashrc")->state}}).value();
  fs::create_directories(staging);
  ASSERT_TRUE(write_original_state(staged, staging));
  // Carries the hash of the staged document; this match is what lets the replacement be finished.
  ASSERT_TRUE(write_system_profile(build_system_profile({}, home.home(), staged.manifest_hash), staging));

  EXPECT_EQ(capture().value(), CaptureOutcome(AlreadyPresent{}));
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_EQ(load_original_state(ist()).value(), staged);
  // Without any backup file the state in place gets one; taken away again for what follows.
  EXPECT_EQ(list_backup_files(backups()).size(), 1u);
  // A remaining backup file would count as an earlier state and make the next capture refuse.
  fs::remove_all(backups());

  // A staged profile of another state: logged, left in place, and a fresh state is captured.
  fs::permissions(ist(), fs::perms::owner_all);
  // Turns the state in place back into a staged one, leaving no state folder.
  fs::rename(ist(), staging);
  fs::permissions(staging / "system-profile.json", fs::perms::owner_all);
  fs::remove(staging / "system-profile.json");
  // A hash of 64 letters 'a' does not match the staged document, so the two files no longer belong
  // together.
  ASSERT_TRUE(write_system_profile(build_system_profile({}, home.home(), std::string(64, 'a')), staging));
  test::LogCapture log(home.root() / "log.txt");
  auto outcome = capture();
  ASSERT_TRUE(outcome) << lib::describe_app_error(outcome.error());
  EXPECT_TRUE(std::holds_alternative<Captured>(*outcome));
  // The mismatched replacement is kept, so its document is not lost, and it does not stand in the
  // way of the new capture.
  EXPECT_TRUE(fs::exists(staging / "original.json"));
  EXPECT_TRUE(load_original_state(ist()));
  EXPECT_NE(log.text().find("an interrupted change of the original state could not be finished: "), std::string::npos)
      << log.text();
}

// An empty folder counts as no state. The capture creates its own folder with mode 0700 but leaves
// the mode of an existing one as it is.
TEST_F(Capture, AnEmptyFolderIsFilledAndKeepsItsMode) {
  home.write(".bashrc", "# bash\n");
  fs::create_directories(ist());
  ::chmod(ist().c_str(), 0750);
  EXPECT_TRUE(std::holds_alternative<Captured>(capture().value()));
  EXPECT_EQ(mode_of(ist()), 0750u);
  EXPECT_TRUE(load_original_state(ist()));
}

TEST_F(Capture, SkippedHelpersAreLogged) {
  home.write(".bashrc", ". ~/big.sh\n");
  // One byte over the 1048576 allowed for a helper. The capture still succeeds, and the log is
  // where the skipped file shows up, with its path shortened to ~.
  home.write("big.sh", std::string(1048577, '#'));
  test::LogCapture log(home.root() / "log.txt");
  EXPECT_TRUE(std::holds_alternative<Captured>(capture().value()));
  EXPECT_NE(log.text().find("helper file not captured: ~/big.sh (file_too_large)"),
            std::string::npos)
      << log.text();
}

}  // namespace
}  // namespace zarnwick::backup
