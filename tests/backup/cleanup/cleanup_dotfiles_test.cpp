// The three file-changing cleanups on a home of Debian's dotfiles (stowed .bashrc and foot
// folder) after a kitty apply with prompt, system information and animation: back to the
// original state, only the managed lines and files out, and the factory reset with its archive,
// also killed after every journal store and resolved by the recovery.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apply/command/apply_draft.hpp"
#include "backup/cleanup.hpp"
#include "backup/cleanup_archive.hpp"
#include "backup/cleanup/cleanup_request.hpp"
#include "backup/dotfiles_home.hpp"
#include "backup/engine.hpp"
#include "backup/ist_adopt.hpp"
#include "backup/killed_change.hpp"
#include "backup/original_state.hpp"
#include "backup/recovery.hpp"
#include "backup/snapshots.hpp"
#include "design/store/draft.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "lib/local_time.hpp"
#include "lib/paths.hpp"
#include "logging/sanitize.hpp"
#include "persistence/applied_state.hpp"
#include "support/shell_run.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;
using test_support::expect_listing_as_before;
using test_support::listing;
using ::testing::HasSubstr;

using test::run_shell;
using test::ShellRun;

// The extra object carries further request fields, such as the flags that ask for the original
// state's deletion.
Json request(std::string mode, Json extra = Json::object()) { return test_support::cleanup_request(std::move(mode), std::move(extra)); }

// Gives each test a home with real stow links and records it before anything is applied. The tests
// then apply a draft, run a cleanup through the command interface and compare the disk with
// before_apply and user_text.
class CleanupDotfiles : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // A skip here leaves SetUp and the test body does not run, but TearDown still does, which is
    // why the base class is set up first.
    if (!test_support::stow_installed()) GTEST_SKIP() << "GNU stow is not installed";
    test_support::write_debian_dotfiles(home);
    if (HasFatalFailure()) return;
    // A user's own file inside the program's folder. It belongs to the listing taken below, so a
    // restore that removed it would show up as a difference.
    home.write(".config/zarnwick/notes.txt", "mine\n");
    // The prompt's configuration stowed as a file link, fastfetch's a link to outside the home.
    home.write("dotfiles/starship/.config/starship.toml", "add_newline = false\n");
    // .config is already a real folder at this point, so stow links the single file and does not
    // fold the whole folder into one link.
    ASSERT_EQ(std::system(("cd " + home.home().string() + " && stow -d dotfiles -t . starship").c_str()), 0);
    // home.root() lies above the home folder, so this file is reachable from the home only through
    // the link made below.
    const fs::path outside = home.root() / "shared/fastfetch.jsonc";
    fs::create_directories(outside.parent_path());
    { std::ofstream(outside) << "{\n  // shared\n  \"modules\": [\"os\"]\n}\n"; }
    fs::create_directories(home.config() / "fastfetch");
    fs::create_symlink(outside, home.config() / "fastfetch/config.jsonc");
    system::testing::reset_scan_cache();
    // Taken after all the files and links are in place; anything written later counts as a change
    // against it.
    before_apply = listing(home);
    // Keyed by the paths of user_start_files(), so the text of .bashrc is found under
    // dotfiles/bash/.bashrc and not under ~/.bashrc.
    for (const fs::path& p : user_start_files()) user_text[p] = test::read_file(p);
  }
  // The observers outlive a test unless they are cleared, and some of them hold references to a
  // test's local variables. Clearing them here also covers a test that left early on a failed
  // assertion.
  void TearDown() override {
    set_step_written_observer({});
    testing::set_archive_records_observer({});
    system::testing::reset_scan_cache();
    CommandTest::TearDown();
  }

  // bash's file is named by its real place in the dotfiles, not by the stow link, so reading it
  // shows whether an edit went through the link to the user's file.
  std::vector<fs::path> user_start_files() const {
    return {home.home() / "dotfiles/bash/.bashrc", home.home() / ".zshrc", home.config() / "fish/config.fish"};
  }

  // The kitty draft applied with each shell as the user's shell in turn (an apply writes the
  // block of the active shell only).
  void apply(std::initializer_list<const char*> shells = {"/usr/bin/bash"}) {
    ASSERT_TRUE(design::store::save_draft(test_support::kitty_draft()));
    for (const char* shell : shells) {
      home.set_env("SHELL", shell);
      // The scan has to be taken anew after SHELL changes, so that the apply sees this shell as
      // the active one.
      system::testing::reset_scan_cache();
      apply::command::ApplyDraftArgs args;
      args.terminal_id = "kitty";
      auto applied = apply::command::run_apply_draft(args);
      ASSERT_TRUE(applied) << applied.error();
    }
    // Confirms that the apply produced generated files, without which the later checks for their
    // absence would prove nothing. A failed ASSERT leaves only this helper, so callers test
    // HasFatalFailure() before they go on.
    ASSERT_TRUE(fs::exists(starter()));
    ASSERT_TRUE(fs::exists(overrides() / "starship.toml"));
  }

  // Hands back the whole answer without asserting on it, because some tests expect the command to
  // fail or to succeed only in part.
  std::shared_ptr<commands::test::Answer> cleanup(const Json& r) { return call("execute_cleanup_cmd", Json{{"request", r}}); }

  fs::path overrides() const { return home.config() / "zarnwick/terminals/kitty"; }
  fs::path starter() const { return home.home() / ".local/bin/zarnwick-fetch"; }
  fs::path marker() const { return home.home() / ".local/bin/.zarnwick-fetch.managed"; }

  void expect_before_apply_listing() { (void)expect_listing_as_before(home, before_apply); }

  // The original state as an earlier version captured it, without the program's own files (an
  // apply now adds every file it writes to the original state first).
  void as_captured_before_the_generated_files() {
    // Loads the stored state, drops the records of the generated files, and installs a state
    // rebuilt from the rest with the same capture time. Afterwards the starter, its marker and the
    // per-terminal files are known only to the managed-removal list.
    const auto folders = default_ist_folders().value();
    auto state = load_original_state(folders.ist_dir).value();
    // Matches by parts of the path, so it covers the files of any terminal and everything under
    // .local/bin. kitty/zarnwick.conf matches neither part and is not dropped.
    std::erase_if(state.files, [](const lib::SavedPath& f) {
      const std::string p = f.path.string();
      return p.find("/zarnwick/terminals/") != std::string::npos || p.find("/.local/bin/") != std::string::npos;
    });
    auto rebuilt = new_original_state(state.files, state.captured_at).value();
    ASSERT_TRUE(install_original_state(folders.ist_dir, folders.archive_dir, rebuilt, std::nullopt, lib::local_now()));
  }

  // The paths of the managed-removal list the original state does not hold.
  std::vector<lib::SavedPath> leftovers() {
    // Has to run before the cleanup, since the removal list is collected from the home as it is
    // now. A removal counts as covered when its path is in the state, whatever content was
    // recorded there.
    const auto state = load_original_state(lib::ist_state_dir().value()).value();
    std::vector<lib::SavedPath> out;
    auto removals = collect_managed_removals().value();
    for (auto& r : removals) {
      const bool in_state = std::ranges::any_of(state.files, [&](const lib::SavedPath& f) { return f.path == r.path; });
      if (!in_state) out.push_back(std::move(r));
    }
    return out;
  }

  test::TempHome home;
  test::LanguageScope english_{true};
  std::map<fs::path, std::string> before_apply;
  std::map<fs::path, std::string> user_text;
};

TEST_F(CleanupDotfiles, RestoreOriginalPutsBackTheListingAndRemovesEveryGeneratedFile) {
  apply();
  if (HasFatalFailure()) return;
  // With the generated files out of the state, the cleanup has two jobs: write back the recorded
  // files and delete the leftovers.
  as_captured_before_the_generated_files();
  const auto left = leftovers();
  ASSERT_FALSE(left.empty()) << "the starter, its marker and the per-terminal files are outside the original state";
  // Read before the cleanup, to compare its count of reverted files with the number of records it
  // started from.
  const auto state = load_original_state(lib::ist_state_dir().value()).value();
  auto reply = cleanup(request("restore_original"));
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  EXPECT_EQ(reply->value["success"], true) << reply->value["summary"];
  // The count equals the records of the original state, so the leftovers deleted besides them are
  // not part of it.
  EXPECT_EQ(reply->value["files_reverted"], state.files.size());
  EXPECT_GT(reply->value["managed_layers_removed"].get<int>(), 0);
  expect_before_apply_listing();
  for (const fs::path& p : {overrides() / "starship.toml", overrides() / "fastfetch.jsonc", starter(), marker(),
                            home.config() / "mirevane/animation/play.sh", home.config() / "kitty/zarnwick.conf"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
  // The output is compared and not the status, because grep exits with 1 when it finds nothing.
  // Folders named zarnwick are left out of the search.
  EXPECT_EQ(run_shell("grep -rl 'ZARNWICK MANAGED' " + home.home().string() + " --exclude-dir=zarnwick").output, "");
  std::cout << "[ info ] " << state.files.size() << " files of the original state, " << left.size() << " leftovers\n";
}

TEST_F(CleanupDotfiles, RestoreOriginalReportsAFailedLeftoverRemovalAndKeepsTheOriginalState) {
  apply();
  if (HasFatalFailure()) return;
  as_captured_before_the_generated_files();
  const auto left = leftovers();
  ASSERT_FALSE(left.empty());
  // Something changes one leftover while the original state is written back, so the second
  // transaction's live check refuses.
  const fs::path touched = marker();
  // The file changed below must really be one of the leftovers, or the second transaction would
  // have no reason to refuse.
  ASSERT_TRUE(std::ranges::any_of(left, [&](const lib::SavedPath& l) { return l.path == touched; }));
  bool done = false;
  // Runs after a step of the first transaction has been written, when the removals are still to
  // come. std::exchange lets only the first call write; later steps leave the file alone.
  set_step_written_observer([&](std::size_t) {
    if (!std::exchange(done, true)) home.write(".local/bin/.zarnwick-fetch.managed", "changed meanwhile\n");
  });
  // Asks for the original state to be deleted and confirms it, so that keeping it can only be the
  // result of the failed removal.
  auto reply = cleanup(request("restore_original", {{"delete_ist_state", true}, {"confirmed_ist_deletion", true}}));
  set_step_written_observer({});
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  // The command itself succeeds while its result says false: a partial cleanup is reported in the
  // answer, not as a command error.
  EXPECT_EQ(reply->value["success"], false);
  EXPECT_EQ(reply->value["ist_state_kept"], true);
  const std::string summary = reply->value["summary"];
  EXPECT_THAT(summary, HasSubstr(" It was NOT deleted because the cleanup did not fully succeed."));
  // One changed file blocks all the leftovers, because they are removed in a single transaction.
  // With five leftovers the summary would say 5, not 1.
  EXPECT_THAT(summary, HasSubstr(fmt::format(" {} file(s) could NOT be deleted: ", left.size())));
  for (const auto& l : left)
    EXPECT_THAT(summary, HasSubstr(logging::tilde_path(l.path) + ": Validation failed: external change detected for"));
  EXPECT_TRUE(fs::exists(lib::ist_state_dir().value() / "original.json"));
  EXPECT_TRUE(fs::exists(starter())) << "the leftovers are untouched";
  // The first transaction stays in effect although the second was refused: the users' start files
  // are back to their old text.
  for (const fs::path& p : user_start_files()) EXPECT_EQ(test::read_file(p), user_text.at(p)) << p;
}

TEST_F(CleanupDotfiles, RemoveManagedOnlyLeavesTheUsersLinesAndValidShells) {
  // One apply per shell, as each writes the block of the active shell only; this way all three
  // start files hold a block to remove.
  apply({"/usr/bin/bash", "/usr/bin/zsh", "/usr/bin/fish"});
  if (HasFatalFailure()) return;
  for (const fs::path& p : user_start_files()) ASSERT_THAT(test::read_file(p), HasSubstr("ZARNWICK MANAGED")) << p;
  auto reply = cleanup(request("remove_managed_only"));
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  EXPECT_EQ(reply->value["success"], true);
  // This mode cuts out managed lines and files and writes nothing back from the original state,
  // hence zero.
  EXPECT_EQ(reply->value["files_reverted"], 0);
  EXPECT_GT(reply->value["managed_layers_removed"].get<int>(), 3);
  // Links met during the recursive search are not followed, but the dotfiles folder lies in the
  // home too, so the real files behind the stow links are searched. -I passes over binary files.
  const ShellRun grep = run_shell("grep -rlI -e 'ZARNWICK MANAGED' -e 'MIREVANE MANAGED' -e 'include zarnwick.conf' " +
                                  home.home().string() + " --exclude-dir=zarnwick");
  EXPECT_EQ(grep.output, "");
  // Compares the whole text, so a blank line left behind where the block was would fail as well.
  for (const fs::path& p : user_start_files()) EXPECT_EQ(test::read_file(p), user_text.at(p)) << p;
  // These options make the shells parse the files without running them. .bashrc is given by its
  // link, as a login would find it.
  for (const std::string& check : {"bash -n " + (home.home() / ".bashrc").string(), "zsh -n " + (home.home() / ".zshrc").string(),
                                   "fish --no-execute " + (home.config() / "fish/config.fish").string()}) {
    const ShellRun r = run_shell(check);
    EXPECT_EQ(r.status, 0) << check << "\n" << r.output;
  }
  for (const fs::path& p : {starter(), marker(), overrides() / "starship.toml", home.config() / "kitty/zarnwick.conf"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
  EXPECT_TRUE(fs::is_symlink(home.home() / ".bashrc")) << "the stow link stays a link";
}

// Every regular file below the folder with its mode.
std::map<fs::path, std::uint32_t> files_below(const fs::path& folder) {
  // Keys are relative to the folder, for example ".config/kitty/kitty.conf". The iterator does not
  // enter linked folders, and lstat with S_ISREG drops the links themselves, so the size of the
  // map is the number of real files.
  std::map<fs::path, std::uint32_t> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) out[e.path().lexically_relative(folder)] = st.st_mode & 07777;
  }
  return out;
}

// The checksums cover the copies and the readme comparison covers the fixed text; an archive that
// broke off early has neither file.
void expect_complete_archive(const fs::path& archive) {
  EXPECT_EQ(run_shell("cd '" + archive.string() + "' && sha256sum --quiet -c SHA256SUMS").status, 0) << archive;
  EXPECT_EQ(test::read_file(archive / "LIES-MICH.txt"), kArchiveReadmeText);
}

TEST_F(CleanupDotfiles, FactoryResetArchivesCheckedCopiesAndRemovesTheToolFiles) {
  apply();
  if (HasFatalFailure()) return;
  const fs::path starship = home.config() / "starship.toml";
  const fs::path fetch = home.config() / "fastfetch/config.jsonc";
  // Both link targets are read now, because the reset removes the links and LINKS.txt must still
  // name what they pointed to.
  const std::string starship_link = fs::read_symlink(starship).string();
  const std::string fetch_link = fs::read_symlink(fetch).string();
  const std::string kitty_conf = test::read_file(home.config() / "kitty/kitty.conf");
  // A mode unlike the usual 0644, so that a copy written with a default mode cannot pass for one
  // that kept the file's own.
  fs::permissions(home.config() / "kitty/kitty.conf", static_cast<fs::perms>(0640));
  auto reply = cleanup(request("factory_reset"));
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  EXPECT_EQ(reply->value["success"], true) << reply->value["summary"];
  const std::string shown = reply->value["archive_path"];
  ASSERT_THAT(shown, ::testing::StartsWith("~/Zarnwick-Archiv-"));
  EXPECT_THAT(reply->value["summary"].get<std::string>(),
              HasSubstr(" Your removed files are kept as a checked copy in: " + shown + "."));
  // The answer shows the path with "~/" in front; substr(2) drops those two characters, so
  // "~/Zarnwick-Archiv-X" becomes a name below the home folder.
  const fs::path archive = home.home() / shown.substr(2);
  expect_complete_archive(archive);
  EXPECT_EQ(test::read_file(archive / "LIES-MICH.txt").size(), 707u);
  const std::string links = test::read_file(archive / "LINKS.txt");
  EXPECT_THAT(links, HasSubstr(starship.string() + " -> " + starship_link + "\n"));
  EXPECT_THAT(links, HasSubstr(fetch.string() + " -> " + fetch_link + "\n"));
  // Looking up a name with at() throws when the file is missing, so the mode checks below also
  // prove that the files exist.
  const auto copies = files_below(archive);
  for (const char* listing_file : {"SHA256SUMS", "LIES-MICH.txt", "LINKS.txt", "MODES.txt"})
    EXPECT_EQ(copies.at(listing_file), 0600u) << listing_file;
  EXPECT_EQ(copies.at(".config/kitty/kitty.conf"), 0640u) << "the copy keeps the file's mode";
  EXPECT_THAT(test::read_file(archive / "MODES.txt"), HasSubstr("0640  .config/kitty/kitty.conf\n"));
  EXPECT_EQ(test::read_file(archive / ".config/kitty/kitty.conf"), kitty_conf);
  // What the links point to is the user's: neither moved nor copied, as LIES-MICH.txt says.
  EXPECT_FALSE(copies.count(fs::path("_extern") / (home.root() / "shared/fastfetch.jsonc").relative_path()));
  EXPECT_FALSE(copies.count(fs::path("dotfiles/starship/.config/starship.toml")));
  EXPECT_EQ(test::read_file(home.root() / "shared/fastfetch.jsonc"), "{\n  // shared\n  \"modules\": [\"os\"]\n}\n");
  // Only the entries below dotfiles/ are compared, since other files in the home are meant to go.
  // bash/.bashrc is among them: it gained a managed block and must have lost it again without a
  // trace.
  const auto after = listing(home);
  for (const auto& [path, entry] : before_apply)
    if (path.native().starts_with((home.home() / "dotfiles/").native())) {
      ASSERT_TRUE(after.count(path)) << path;
      EXPECT_EQ(after.at(path), entry) << path;
    }
  // The folder behind this link belongs to the user's dotfiles, so the link has to survive as a
  // link and not turn into a real folder.
  EXPECT_TRUE(fs::is_symlink(home.config() / "foot")) << "the folded folder link stays";

  // Two of these paths were links. symlink_status makes sure the link itself is gone, not merely
  // that it leads nowhere.
  for (const fs::path& p : {home.config() / "kitty/kitty.conf", home.config() / "kitty/zarnwick.conf", starship, fetch})
    EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
  EXPECT_EQ(test::read_file(home.home() / ".bashrc"), user_text.at(home.home() / "dotfiles/bash/.bashrc"))
      << "the shell file only loses its managed block";
  EXPECT_TRUE(fs::exists(home.config() / "kitty/themes/dark.conf")) << "files no adapter names stay";
}

// After an apply the user puts files of their own at two of the program's paths: every
// file-changing cleanup leaves the per-terminal prompt file in place and says so; kitty's
// zarnwick.conf stays too, except in the factory reset, which archives it like kitty.conf.
class CleanupForeignFiles : public CleanupDotfiles, public ::testing::WithParamInterface<const char*> {};

TEST_P(CleanupForeignFiles, AUsersFileAtAProgramPathIsNeverDeletedWithoutACopy) {
  const std::string mode = GetParam();
  apply();
  if (HasFatalFailure()) return;
  // Written after the apply, so the text at this path is no longer what the program put there.
  // That difference is what must keep the file from being deleted.
  const fs::path prompt = home.write(".config/zarnwick/terminals/kitty/starship.toml", "# my own prompt\n");
  const fs::path colours = home.write(".config/kitty/zarnwick.conf", "# my kitty colours\n");
  system::testing::reset_scan_cache();

  // The plan is fetched before the cleanup runs, to check that the user is told beforehand which
  // file will stay.
  const auto planned = call("get_cleanup_plan_cmd", Json{{"mode", mode}});
  ASSERT_TRUE(planned->ok) << planned->value.dump();
  std::map<std::string, Json> entries;
  // Indexed by the path as shown, with a tilde for the home folder, so the lookups below use that
  // form too.
  for (const auto& e : planned->value["files_affected"]) entries[e["path"]] = e;
  ASSERT_TRUE(entries.count("~/.config/zarnwick/terminals/kitty/starship.toml")) << planned->value.dump();
  EXPECT_EQ(entries.at("~/.config/zarnwick/terminals/kitty/starship.toml")["action"], "KeepIntact");
  EXPECT_EQ(entries.at("~/.config/zarnwick/terminals/kitty/starship.toml")["details"],
            "Zarnwick did not write this file; it stays where it is.");

  auto reply = cleanup(request(mode));
  ASSERT_TRUE(reply->ok) << reply->value.dump();
  const std::string summary = reply->value["summary"];
  EXPECT_EQ(test::read_file(prompt), "# my own prompt\n");
  EXPECT_FALSE(fs::exists(starter())) << "the program's own files still go";
  // The two foreign files part ways here: the factory reset copies kitty's zarnwick.conf into the
  // archive and removes it, which leaves one file to report. In the other modes both stay, and the
  // summary counts two.
  if (mode == "factory_reset") {
    const std::string shown = reply->value["archive_path"];
    EXPECT_EQ(test::read_file(home.home() / shown.substr(2) / ".config/kitty/zarnwick.conf"), "# my kitty colours\n");
    EXPECT_FALSE(fs::exists(colours));
    EXPECT_THAT(summary, HasSubstr(" 1 file(s) at Zarnwick's paths were not written by Zarnwick and stay where they are: "
                                   "~/.config/zarnwick/terminals/kitty/starship.toml."));
  } else {
    EXPECT_EQ(test::read_file(colours), "# my kitty colours\n");
    EXPECT_THAT(summary, HasSubstr(" 2 file(s) at Zarnwick's paths were not written by Zarnwick and stay where they are: "));
    EXPECT_THAT(summary, HasSubstr("~/.config/kitty/zarnwick.conf"));
    EXPECT_THAT(summary, HasSubstr("~/.config/zarnwick/terminals/kitty/starship.toml"));
  }
}

// The values are the mode names as they appear in the request, so the parameter can be passed on
// unchanged.
INSTANTIATE_TEST_SUITE_P(EveryFileChangingMode, CleanupForeignFiles,
                         ::testing::Values("restore_original", "remove_managed_only", "factory_reset"));

TEST_F(CleanupDotfiles, FactoryResetStopsBeforeAnyChangeWhenACopyDoesNotMatchItsHash) {
  apply();
  if (HasFatalFailure()) return;
  const auto before = listing(home);
  // Gets the records by reference before they are copied. The counter goes up only for regular
  // files, because the null test comes first, so links and missing paths do not shift the choice:
  // the first regular copy succeeds and the second fails on its hash.
  testing::set_archive_records_observer([](std::vector<lib::SavedPath>& records) {
    std::size_t regular = 0;
    for (auto& r : records)
      if (auto* reg = std::get_if<lib::SavedRegular>(&r.state); reg && ++regular == 2) reg->hash = lib::sha256_hex("other");
  });
  auto reply = cleanup(request("factory_reset"));
  // Unlike a failed leftover removal, a failed archive is an error of the command, since no file
  // has been changed yet.
  ASSERT_FALSE(reply->ok);
  EXPECT_EQ(reply->value["kind"], "snapshot_integrity_failed");
  EXPECT_THAT(reply->value["message"].get<std::string>(), HasSubstr("does not match its hash"));
  std::vector<fs::path> archives;
  for (const auto& e : fs::directory_iterator(home.home()))
    if (e.path().filename().string().starts_with("Zarnwick-Archiv-")) archives.push_back(e.path());
  ASSERT_EQ(archives.size(), 1u);
  // One file means the first copy alone: no second copy and none of the listing files, which a
  // finished archive would have.
  EXPECT_EQ(files_below(archives[0]).size(), 1u) << "the first copy stays, nothing after it";
  // The broken-off archive is excluded from the listing; apart from it the home must be exactly as
  // it was.
  EXPECT_EQ(listing(home, archives), before) << "no user file changed";
}

TEST_F(CleanupDotfiles, FactoryResetKilledAfterEveryJournalStoreResolvesToWholeFiles) {
  // Every run checks its archive with sha256sum, so without the tool the test could not tell a
  // good archive from a bad one.
  if (std::system("command -v sha256sum >/dev/null 2>&1") != 0) GTEST_SKIP() << "sha256sum is missing";
  // The recovery resolves only journals whose paths lie in the home folder: no link outside.
  fs::remove(home.config() / "fastfetch/config.jsonc");
  // The link was removed first, so this creates a regular file at the path. The home now differs
  // from before_apply, which is why this test keeps its own before and after states.
  home.write(".config/fastfetch/config.jsonc", "{\n  \"modules\": [\"os\"]\n}\n");
  apply();
  if (HasFatalFailure()) return;
  const auto snapshot = system::scan_system();
  // Collects the same targets the child's reset will collect, to learn the number of steps and the
  // state each one leads to.
  const auto targets = collect_factory_reset_targets(snapshot).value();
  const auto changes = factory_reset_changes(targets);
  ASSERT_GE(changes.size(), 4u);
  test_support::PathStates before, after;
  // For each path, before is what is on disk now and after is what the step would write. The
  // recovery must bring the paths to one of these two sides.
  for (const auto& c : changes) {
    before[c.path] = lib::read_path_state(c.path)->state;
    after[c.path] = c.state;
  }
  test_support::KillTally tally;
  std::set<fs::path> seen_archives;
  // A change drops the applied-state entries of its paths before its first write, and a rollback
  // does not bring them back; without them the next reset would leave the generated files in
  // place as the user's. Every run here starts from the record the apply left.
  const fs::path record = persistence::applied_state_path().value();
  const std::string applied = test::read_file(record);
  // k counts from 0 and matches the step number passed to the child's observer, so with n changes
  // the kills run from after the first write to after the last, n - 1.
  for (std::size_t k = 0; k < changes.size(); ++k) {
    SCOPED_TRACE("killed after step " + std::to_string(k));
    { std::ofstream(record, std::ios::binary | std::ios::trunc) << applied; }
    // The reset needs a process of its own, because SIGKILL cannot be caught. The assertion also
    // proves that step k was reached; a child that ran through would exit normally and test
    // nothing.
    ASSERT_TRUE(test_support::killed_by_sigkill(std::system(
        ("ASAN_OPTIONS=detect_leaks=0 " ZW_CLEANUP_CHILD " reset " + std::to_string(k) + " >/dev/null 2>&1").c_str())));
    // Archives of earlier runs stay in the home. insert() reports true only for a path not seen
    // before, so each archive is checked once, after the run that made it.
    for (const auto& e : fs::directory_iterator(home.home()))
      if (e.path().filename().string().starts_with("Zarnwick-Archiv-") && seen_archives.insert(e.path()).second)
        expect_complete_archive(e.path());
    // Settles the interrupted change before the next round starts and notes in the tally which way
    // it went.
    test_support::resolve_killed_change(home, before, after, tally);
    if (HasFatalFailure()) return;
  }
  // Both outcomes must occur over the whole series; if all kills ended the same way, one branch of
  // the recovery would have gone untested.
  EXPECT_GT(tally.rolled_back, 0);
  EXPECT_GT(tally.finalized, 0);
  // One new archive per kill, even for the kill after the first step: the archive is finished
  // before the first file is changed.
  EXPECT_EQ(seen_archives.size(), changes.size());
  std::cout << "[ info ] " << changes.size() << " kills: " << tally.rolled_back << " rolled back, " << tally.finalized
            << " finalised\n";
}

}  // namespace
}  // namespace zarnwick::backup
