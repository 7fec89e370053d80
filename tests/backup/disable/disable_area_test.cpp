// v2_disable_area and v2_preview_disable_area through the dispatcher in a temporary HOME: the
// prompt and then the system information go from real bash, zsh and fish start files, one
// terminal's include line goes from kitty's example configuration, and bad input, a missing
// confirmation, foreign links and broken tasks are refused without anything written or held.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapters/managed/managed_block.hpp"
#include "apply/command/apply_draft.hpp"
#include "backup/disable_area.hpp"
#include "design/store/draft.hpp"
#include "commands/call.hpp"
#include "commands/spec.hpp"
#include "lib/lang_guard.hpp"
#include "lib/paths.hpp"
#include "persistence/transaction_lock.hpp"
#include "support/shell_run.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
namespace managed = adapters::managed;
using platform::json::Json;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// Expected word for word in the previews of both shell areas, prompt and sysinfo, even when
// nothing is left to turn off. A terminal area carries a null notice instead.
const std::string kShellNotice =
    "Zarnwick no longer starts Starship or Fastfetch and no longer sets its own paths. The design mixed into the "
    "shared file stays. To get back to the look from before Zarnwick, use 'Restore original state'.";

using test::run_shell;
using test::ShellRun;

// Joins the text before and after the managed block, which is the part that belongs to the user.
// Text that does not split counts as outside in full, so the helper works on a file both before
// and after its block has gone.
std::string outside_block(const std::string& text) {
  auto split = managed::split_at_managed_block(text, "#");
  return split ? split->before + split->after : text;
}

class DisableAreaTest : public commands::test::CommandTest {
 protected:
  // The detection section of a shell block compares TERM with xterm-kitty, so the variable must be
  // set before an apply or a shell start. The temporary home is a member and therefore already
  // exists when this runs.
  void SetUp() override {
    CommandTest::SetUp();
    home.set_env("TERM", "xterm-kitty");
  }

  fs::path bashrc() const { return home.home() / ".bashrc"; }
  fs::path zshrc() const { return home.home() / ".zshrc"; }
  fs::path config_fish() const { return home.config() / "fish/config.fish"; }
  fs::path conf_d() const { return home.config() / "fish/conf.d/zarnwick.fish"; }
  fs::path bin() const { return home.home() / ".local/bin"; }

  // A kitty draft with a starship prompt and fastfetch at start, applied with each shell as
  // the user's shell in turn (an apply writes the block of the active shell only).
  void apply_prompt_and_sysinfo(std::initializer_list<const char*> shells = {"/usr/bin/bash"}) {
    // The target terminal stored in the draft has to agree with the terminal_id passed to the
    // apply below. The layout is an optional: it needs emplace() before its lines can be assigned,
    // and one line with a single directory module is enough.
    auto draft = design::document::new_empty_design("d1", "Abend");
    draft.extra["v2_target_terminal"] = Json("kitty");
    draft.global.prompt.prompt_type = design::model::PromptType::Starship;
    draft.global.prompt.layout.emplace();
    draft.global.prompt.layout->lines = {{design::model::LayoutItem{.module = "directory"}}};
    draft.global.fastfetch.run_at_start = true;
    // An ASSERT in this helper leaves only the helper, not the test that called it. Callers
    // therefore check for themselves that the apply reached the files.
    ASSERT_TRUE(design::store::save_draft(draft));
    // SHELL picks the start file that an apply writes. The scan cache is reset after each change
    // of SHELL, so that the second and third round do not work with the shell found in the first
    // one.
    for (const char* shell : shells) {
      home.set_env("SHELL", shell);
      system::testing::reset_scan_cache();
      apply::command::ApplyDraftArgs args;
      args.terminal_id = "kitty";
      auto applied = apply::command::run_apply_draft(args);
      ASSERT_TRUE(applied) << applied.error();
    }
  }

  // Goes through the dispatcher like a real call. On a rejection the answer has ok == false and
  // its value is the message string rather than an object, so tests look at ok before they read
  // any key.
  std::shared_ptr<commands::test::Answer> disable(const std::string& area, bool confirmed = true) {
    return call("v2_disable_area", Json{{"area", area}, {"confirmed", confirmed}});
  }
  std::shared_ptr<commands::test::Answer> preview(const std::string& area) {
    return call("v2_preview_disable_area", Json{{"area", area}});
  }

  // Syntax checks and interactive starts of the three shells; what the stand-ins were asked.
  std::string check_shells() {
    // These three only parse the files and run nothing, so a block cut in the wrong place, such as
    // an if without its fi, shows up here before a shell is started.
    std::vector<std::string> checks = {"bash -n " + bashrc().string(), "zsh -n " + zshrc().string(),
                                       "fish --no-execute " + config_fish().string()};
    // The conf.d file disappears once both areas are off, and fish would report a missing path as
    // an error.
    if (fs::exists(conf_d())) checks.push_back("fish --no-execute " + conf_d().string());
    for (const auto& c : checks) {
      const ShellRun r = run_shell(c);
      // EXPECT rather than ASSERT, because the function returns a string and ASSERT works only in
      // functions returning void.
      EXPECT_EQ(r.status, 0) << c << "\n" << r.output;
    }
    std::error_code ec;
    // Clears what earlier starts logged, so that the returned text covers this call alone. The
    // error code overload keeps a log that does not exist yet from throwing.
    fs::remove(home.fake_log(), ec);
    for (const char* shell : {"bash", "zsh", "fish"}) {
      // script provides the pseudo-terminal an interactive shell expects, and its -e option hands
      // on the exit status of the shell.
      const ShellRun r = run_shell(fmt::format("script -qec '{} -i -c true' /dev/null", shell));
      EXPECT_EQ(r.status, 0) << shell << "\n" << r.output;
      // A shell can print an error from its start file and still exit with 0, so the output is
      // searched as well.
      for (const char* bad : {"error", "Error", "not found", "No such file", "syntax"})
        EXPECT_THAT(r.output, Not(HasSubstr(bad))) << shell;
    }
    return home.read_fake_log();
  }

  test::TempHome home;
  // The true stands for English, the language of the expected messages. Tests that need German
  // open a scope of their own inside.
  test::LanguageScope english_{true};
};

// Follows one home through the whole sequence: apply for three shells, turn the prompt off, turn
// the system information off, then ask again. The second step builds on the files the first one
// left, so the order of the blocks matters.
TEST_F(DisableAreaTest, PromptThenSysinfoWithRealShells) {
  // The start files are kept as they were before any apply, because at the end they must come back
  // byte for byte.
  const std::string bash_before = test::read_file(test::installed_sample("/etc/skel/.bashrc", "bash"));
  const std::string zsh_before =
      test::read_file(test::installed_sample("/etc/zsh/newuser.zshrc.recommended", "zsh-common"));
  const std::string fish_before = "# mine\nset -gx ZW_USER_VALUE 1\n";
  home.write(".bashrc", bash_before);
  home.write(".zshrc", zsh_before);
  home.write(".config/fish/config.fish", fish_before);
  home.write(".config/kitty/kitty.conf", test::read_file(test::kitty_example_conf()));
  apply_prompt_and_sysinfo({"/usr/bin/bash", "/usr/bin/zsh", "/usr/bin/fish"});
  // Stops here if an apply failed inside the helper. Otherwise the later checks that starship is
  // gone would pass on files that never had it.
  for (const fs::path& p : {bashrc(), zshrc(), config_fish()})
    ASSERT_THAT(test::read_file(p), HasSubstr("starship init")) << p;
  // A starter that only reports that it was started, and an older-layout conf.d file.
  ASSERT_TRUE(fs::exists(bin() / ".zarnwick-fetch.managed"));
  // Only the starter is replaced. The marker beside it stays as the apply wrote it, and turning
  // off the system information deletes a starter only when that marker is there.
  home.write(".local/bin/zarnwick-fetch", "#!/bin/sh\necho fetch-starter >>\"$FAKE_LOG\"\n");
  // The blocks test the starter with -x, so without the execute bit it would be skipped and never
  // reach the log.
  fs::permissions(bin() / "zarnwick-fetch", fs::perms(0755));
  // This file has no managed block around its lines, yet both areas must be taken out of it. The
  // prompt step removes the inner starship block, the sysinfo step the alias block, and then only
  // the empty interactive shell test is left, so the file goes.
  home.write(".config/fish/conf.d/zarnwick.fish",
             "# Written by an older Zarnwick\nif status is-interactive\n    if type -q starship\n"
             "        starship init fish | source\n    end\n    if test -x \"$HOME/.local/bin/zarnwick-fetch\"\n"
             "        alias fastfetch \"$HOME/.local/bin/zarnwick-fetch\"\n    end\nend\n");
  // The counter-check for the two later runs: starship and the starter are both reached now, so
  // their absence from a later log means something.
  const std::string log_applied = check_shells();
  EXPECT_THAT(log_applied, HasSubstr("starship init bash"));
  EXPECT_THAT(log_applied, HasSubstr("fetch-starter"));
  // Taken after the apply and before the first turn-off, so each comparison sees only what turning
  // off did to the text around the block.
  std::map<fs::path, std::string> outside;
  for (const fs::path& p : {bashrc(), zshrc(), config_fish()}) outside[p] = outside_block(test::read_file(p));

  // The preview names the three start files and the conf.d file, and says what goes.
  auto shown = preview("prompt");
  ASSERT_TRUE(shown->ok) << shown->value.dump();
  // The array is compared with its order: bash, zsh, the conf.d file, then config.fish. The
  // starter and its marker are absent, since the prompt does not own them.
  EXPECT_EQ(shown->value["affected_paths"],
            Json::array({bashrc().string(), zshrc().string(), conf_d().string(), config_fish().string()}));
  EXPECT_TRUE(shown->value["has_changes"].get<bool>());
  EXPECT_EQ(shown->value["notice"], kShellNotice);
  bool shows_init = false;
  // A removed line is shown as a minus sign followed by the line with the indentation it has
  // inside the block.
  for (const auto& line : shown->value["diff_lines"])
    shows_init = shows_init || line.get<std::string>() == "-             eval \"$(starship init bash)\"";
  EXPECT_TRUE(shows_init) << shown->value["diff_lines"].dump();

  auto prompt = disable("prompt");
  ASSERT_TRUE(prompt->ok) << prompt->value.dump();
  // Comparing the dumps pins the whole answer, including the two null fields, which must be
  // present rather than left out. The changed files must be the very list the preview announced.
  EXPECT_EQ(prompt->value.dump(), Json({{"area", "prompt"},
                                        {"changed_files", shown->value["affected_paths"]},
                                        {"verified", true},
                                        {"detail", nullptr},
                                        {"journal_warning", nullptr}})
                                      .dump());
  // Only half of each block may go: the starship start and its configuration variable disappear,
  // the starter stays, and the user's text around the block is unchanged.
  for (const fs::path& p : {bashrc(), zshrc(), config_fish()}) {
    const std::string text = test::read_file(p);
    EXPECT_THAT(text, Not(HasSubstr("starship init"))) << p;
    EXPECT_THAT(text, Not(HasSubstr("STARSHIP_CONFIG"))) << p;
    EXPECT_THAT(text, HasSubstr("zarnwick-fetch")) << p;
    EXPECT_EQ(outside_block(text), outside[p]) << p;
  }
  EXPECT_THAT(test::read_file(conf_d()), Not(HasSubstr("starship")));
  const std::string log_prompt = check_shells();
  EXPECT_THAT(log_prompt, Not(HasSubstr("starship")));
  EXPECT_THAT(log_prompt, HasSubstr("fetch-starter"));

  // The snapshot before it carries the area.
  bool labelled = false;
  // The folder may hold other snapshots too, so one match is enough. The label is German although
  // the test runs in English: it is stored text and does not follow the language.
  for (const auto& e : fs::directory_iterator(lib::snapshots_dir().value()))
    labelled = labelled || test::read_file(e.path()).find("\"label\": \"Vor dem Abschalten von prompt\"") != std::string::npos;
  EXPECT_TRUE(labelled);

  auto sysinfo = disable("sysinfo");
  ASSERT_TRUE(sysinfo->ok) << sysinfo->value.dump();
  // The same four files again, now followed by the starter and its marker. A marker left without a
  // starter can still be cleaned up by a later turn-off, while a starter without its marker is
  // left alone.
  EXPECT_EQ(sysinfo->value["changed_files"],
            Json::array({bashrc().string(), zshrc().string(), conf_d().string(), config_fish().string(),
                         (bin() / "zarnwick-fetch").string(), (bin() / ".zarnwick-fetch.managed").string()}));
  // Emptied blocks are gone: the files are the user's own again, ending in one line feed.
  EXPECT_EQ(test::read_file(bashrc()), bash_before);
  EXPECT_EQ(test::read_file(zshrc()), zsh_before);
  EXPECT_EQ(test::read_file(config_fish()), fish_before);
  for (const fs::path& p : {bashrc(), zshrc(), config_fish()}) {
    const std::string text = test::read_file(p);
    EXPECT_TRUE(text.ends_with("\n") && !text.ends_with("\n\n")) << p;
  }
  // Unlike the start files this one held no text of the user, so it is deleted instead of being
  // left empty.
  EXPECT_FALSE(fs::exists(conf_d()));
  EXPECT_FALSE(fs::exists(bin() / "zarnwick-fetch"));
  EXPECT_FALSE(fs::exists(bin() / ".zarnwick-fetch.managed"));
  // The terminal's own generated file belongs to the area terminal:kitty and is not touched by the
  // shell areas.
  EXPECT_TRUE(fs::exists(home.config() / "kitty/zarnwick.conf"));
  const std::string log_sysinfo = check_shells();
  EXPECT_THAT(log_sysinfo, Not(HasSubstr("starship")));
  EXPECT_THAT(log_sysinfo, Not(HasSubstr("fetch-starter")));

  // Nothing is left to turn off.
  auto again = preview("sysinfo");
  ASSERT_TRUE(again->ok);
  // With nothing to do the lists are empty arrays, not null, and the notice is still sent.
  EXPECT_EQ(again->value.dump(), Json({{"area", "sysinfo"},
                                       {"has_changes", false},
                                       {"affected_paths", Json::array()},
                                       {"diff_lines", Json::array()},
                                       {"notice", kShellNotice}})
                                     .dump());
}

// Turns off one terminal and checks it twice: by the text of kitty.conf and, where kitty is
// installed, by the colours its own loader reads from the file.
TEST_F(DisableAreaTest, KittyIncludeLineGoesAndKittyReadsTheOriginalColours) {
  const std::string original = test::read_file(test::kitty_example_conf());
  const fs::path conf = home.write(".config/kitty/kitty.conf", original);
  home.write(".bashrc", "# mine\n");
  apply_prompt_and_sysinfo();
  // Proves that the apply really changed kitty.conf. Without that, finding no include line later
  // would say nothing.
  ASSERT_NE(test::read_file(conf), original);

  auto shown = preview("terminal:kitty");
  ASSERT_TRUE(shown->ok) << shown->value.dump();
  // Only the user's kitty.conf is listed. The generated file it included is neither changed nor
  // deleted, and no shell notice applies.
  EXPECT_EQ(shown->value["affected_paths"], Json::array({conf.string()}));
  EXPECT_EQ(shown->value["notice"], nullptr);
  // The blanks around the area are trimmed, and the answer below names it without them.
  auto off = disable(" terminal:kitty ");
  ASSERT_TRUE(off->ok) << off->value.dump();
  // Written out as text to fix the order of the fields as well. Only the path goes through Json,
  // which adds the quotes and any escapes.
  EXPECT_EQ(off->value.dump(), "{\"area\":\"terminal:kitty\",\"changed_files\":[" + Json(conf.string()).dump() +
                                   "],\"verified\":true,\"detail\":null,\"journal_warning\":null}");
  const std::string after = test::read_file(conf);
  EXPECT_THAT(after, Not(HasSubstr("zarnwick.conf")));
  // Once the include line is gone kitty no longer reads this file, so it can stay where it is.
  EXPECT_TRUE(fs::exists(home.config() / "kitty/zarnwick.conf"));
  // The shells keep their prompt.
  EXPECT_THAT(test::read_file(bashrc()), HasSubstr("starship init"));

  // Everything above holds without kitty. The skip ends the test here and leaves out only the
  // comparison through the loader.
  if (run_shell("command -v kitty").status != 0) GTEST_SKIP() << "kitty is not installed: its own loader is not asked";
  const fs::path copy = home.root() / "original.conf";
  // The stream is a temporary that closes at the end of this statement, so the copy is complete
  // before kitty opens it.
  std::ofstream(copy) << original;
  // Five named colours plus color0 to color15 make 21 values, printed by one command in a fixed
  // order so that two outputs can be compared as text.
  std::string colours = "o.foreground, o.background, o.cursor, o.selection_background, o.selection_foreground";
  for (int i = 0; i < 16; ++i) colours += fmt::format(", o.color{}", i);
  // An apply running in another test signals every kitty of the user to reload; this one
  // only reads and must not be ended by that.
  const std::string read_colours =
      "trap '' USR1; kitty +runpy 'import sys; from kitty.config import load_config; o = load_config(sys.argv[-1]); print(" + colours +
      ")' ";
  // The file to read is appended as the last argument, which the script picks up as sys.argv[-1].
  // An ignored signal stays ignored across exec, so the trap set in the shell also holds for
  // kitty.
  const ShellRun before_colours = run_shell(read_colours + copy.string());
  const ShellRun after_colours = run_shell(read_colours + conf.string());
  ASSERT_EQ(before_colours.status, 0) << before_colours.output;
  ASSERT_EQ(after_colours.status, 0) << after_colours.output;
  // Two runs that both printed something useless would also be equal, so real colour values are
  // required first.
  EXPECT_THAT(before_colours.output, HasSubstr("Color("));
  EXPECT_EQ(after_colours.output, before_colours.output);
}

// Covers everything that must end before the lock and the snapshot: unknown areas, a missing
// confirmation, and known areas with nothing to take back.
TEST_F(DisableAreaTest, BadAreasAndMissingConfirmationTouchNothing) {
  home.write(".bashrc", "# mine\n");
  struct Case {
    Json args;
    std::string rejection;
  };
  // The names are case-sensitive, and a message quotes the input untrimmed, as ' nope ' shows. The
  // second case is also unconfirmed but reports the unknown area, so the area is checked before
  // the confirmation. ' prompt ' is accepted after trimming and fails only for want of the
  // confirmation.
  const Case cases[] = {
      {Json{{"area", "Prompt"}, {"confirmed", true}}, "Invalid input: Unknown area to turn off: 'Prompt'"},
      {Json{{"area", "terminal:Kitty"}, {"confirmed", false}}, "Invalid input: Unknown area to turn off: 'terminal:Kitty'"},
      {Json{{"area", "terminal:"}, {"confirmed", true}}, "Invalid input: Unknown area to turn off: 'terminal:'"},
      {Json{{"area", " nope "}, {"confirmed", true}}, "Invalid input: Unknown area to turn off: ' nope '"},
      {Json{{"area", " prompt "}, {"confirmed", false}}, "Turning off needs an explicit confirmation."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    auto answer = call("v2_disable_area", c.args);
    ASSERT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, c.rejection);
  }
  // Leaving the field out is not the same as false: the call is refused with a message that names
  // the field, and no default is assumed.
  auto missing = call("v2_disable_area", Json{{"area", "prompt"}});
  ASSERT_FALSE(missing->ok);
  EXPECT_THAT(missing->value.get<std::string>(), HasSubstr("confirmed"));
  auto bad_preview = preview("terminal:Kitty");
  ASSERT_FALSE(bad_preview->ok);
  EXPECT_EQ(bad_preview->value, "Invalid input: Unknown area to turn off: 'terminal:Kitty'");
  {
    // Applies up to the closing brace only. Here the messages do follow the language, unlike the
    // task prefixes tested at the end.
    test::LanguageScope german(false);
    EXPECT_EQ(disable("Prompt")->value, "Invalid input: Unbekannter Bereich zum Abschalten: 'Prompt'");
    EXPECT_EQ(disable("sysinfo", false)->value, "Abschalten erfordert eine ausdrückliche Bestätigung.");
  }
  // Nothing was locked (no journal folder) or snapshotted.
  EXPECT_FALSE(fs::exists(lib::journal_dir().value()));
  // Both folders must still be absent, not merely empty, so a call that was refused may not even
  // create them.
  EXPECT_FALSE(fs::exists(lib::snapshots_dir().value()));

  // A terminal without anything to take back: no change, no snapshot.
  auto foot = preview("terminal:foot");
  ASSERT_TRUE(foot->ok) << foot->value.dump();
  EXPECT_EQ(foot->value.dump(),
            R"({"area":"terminal:foot","has_changes":false,"affected_paths":[],"diff_lines":[],"notice":null})");
  auto foot_off = disable("terminal:foot");
  ASSERT_TRUE(foot_off->ok) << foot_off->value.dump();
  // An empty turn-off counts as a success with verified true. It skips the snapshot, as the check
  // after it shows.
  EXPECT_EQ(foot_off->value.dump(),
            R"({"area":"terminal:foot","changed_files":[],"verified":true,"detail":null,"journal_warning":null})");
  EXPECT_FALSE(fs::exists(lib::snapshots_dir().value()));

  // A start file without a managed block is the user's alone, whatever it starts.
  home.write(".zshrc", "eval \"$(starship init zsh)\"\n");
  // Here .zshrc starts starship by the user's own line and .bashrc has no block either, so the
  // plan must come out empty.
  auto unmanaged = preview("prompt");
  ASSERT_TRUE(unmanaged->ok);
  EXPECT_FALSE(unmanaged->value["has_changes"].get<bool>());
}

TEST_F(DisableAreaTest, LinkedStartFilesAndForeignLinks) {
  // ~/.bashrc links into a dotfiles folder: the end of the chain is edited, the link stays.
  const std::string user = "# mine\nalias ll='ls -l'\n";
  // Holds nothing but the prompt start. With that taken out only the empty case frame is left,
  // which counts as empty, so the whole block goes from a file that has no other line in it.
  const std::string block_text =
      "case $- in\n    *i*)\n        if command -v starship &>/dev/null; then\n"
      "            eval \"$(starship init bash)\"\n        fi\n        ;;\nesac\n";
  const std::string with_block = managed::upsert_managed_block(user, "#", block_text).value();
  const fs::path real = home.write("dotfiles/bashrc", with_block);
  fs::create_symlink(real, bashrc());
  // A start file with CRLF line ends keeps them; a block with more than the prompt stays.
  const std::string crlf_user = "# zsh of mine\r\nbindkey -e\r\n";
  // The added alias is a setting of neither area and must keep this block alive.
  home.write(".zshrc", managed::upsert_managed_block(crlf_user, "#", block_text + "alias ll='ls -l'\n").value());
  auto off = disable("prompt");
  ASSERT_TRUE(off->ok) << off->value.dump();
  // The changed file is reported under its real path in the dotfiles folder, not under the name of
  // the link.
  EXPECT_EQ(off->value["changed_files"], Json::array({real.string(), zshrc().string()}));
  EXPECT_TRUE(fs::is_symlink(bashrc()));
  EXPECT_EQ(test::read_file(real), user);
  // The if block of three lines goes, while the emptied case frame stays because the alias after
  // it keeps the block. Building the expected text with the same function gives it the same
  // markers and line ends.
  EXPECT_EQ(test::read_file(zshrc()),
            managed::upsert_managed_block(crlf_user, "#", "case $- in\n    *i*)\n        ;;\nesac\nalias ll='ls -l'").value());
  // Looks at the bytes directly, since the comparison above would also pass if the shared function
  // had written plain line feeds on both sides.
  EXPECT_THAT(test::read_file(zshrc()), HasSubstr("\r\nalias ll='ls -l'\r\n"));

  // A link of another user in the chain refuses the plan; nothing is written, the lock is free.
  if (::geteuid() != 0) GTEST_SKIP() << "handing a link to another user needs root";
  // Removes the link itself and not the file it points to. The block taken out earlier is then
  // written back, so there is something to turn off again.
  fs::remove(bashrc());
  home.write("dotfiles/bashrc", with_block);
  const fs::path middle = home.home() / "middle-link";
  // Builds the chain .bashrc, middle-link, dotfiles/bashrc. Only the middle link gets another
  // owner, so checking just the first link or just the final file would miss it.
  fs::create_symlink(real, middle);
  fs::create_symlink(middle, bashrc());
  // lchown changes the link, whereas chown would follow it and change the owner of the real file.
  ASSERT_EQ(::lchown(middle.c_str(), 65534, 65534), 0);
  auto refused = disable("prompt");
  ASSERT_FALSE(refused->ok);
  // The message names the link that broke the rule, not the start file the plan began with.
  EXPECT_EQ(refused->value,
            "Validation failed: refusing to manage a file not owned by the current user: " + middle.string());
  auto refused_preview = preview("prompt");
  ASSERT_FALSE(refused_preview->ok);
  EXPECT_EQ(refused_preview->value, refused->value);
  EXPECT_EQ(test::read_file(real), with_block);
  // The async policy forces a thread of its own. With the default policy the call could run inside
  // get() on the test's thread. The lock is a temporary, gone before the lambda returns.
  auto other_thread = std::async(std::launch::async, [] {
    return persistence::acquire_transaction_lock(lib::journal_dir().value()).has_value();
  });
  EXPECT_TRUE(other_thread.get());
}

// A starter deleted by hand leaves its marker behind. Turning off then has one deletion to do and
// must not fail over the starter that is not there.
TEST_F(DisableAreaTest, MarkerWithoutStarterDeletesOnlyTheMarker) {
  const fs::path marker = home.write(".local/bin/.zarnwick-fetch.managed", "managed-by-zarnwick\n");
  auto shown = preview("sysinfo");
  ASSERT_TRUE(shown->ok) << shown->value.dump();
  // A deleted file appears as a single line with its path instead of its contents. The words in
  // brackets stay German in an English session.
  EXPECT_EQ(shown->value.dump(), "{\"area\":\"sysinfo\",\"has_changes\":true,\"affected_paths\":[" +
                                     Json(marker.string()).dump() + "],\"diff_lines\":[" +
                                     Json("- [Datei entfernen] " + marker.string()).dump() + "],\"notice\":" +
                                     Json(kShellNotice).dump() + "}");
  auto off = disable("sysinfo");
  ASSERT_TRUE(off->ok) << off->value.dump();
  EXPECT_EQ(off->value["changed_files"], Json::array({marker.string()}));
  EXPECT_FALSE(fs::exists(marker));
  // The folder stays even when its last file has gone, as it is the user's.
  EXPECT_TRUE(fs::exists(bin()));

  // Without a regular marker a starter stays.
  home.write(".local/bin/zarnwick-fetch", "#!/bin/sh\n");
  // The marker's name is free again after the turn-off. The link leads to a regular file, but it
  // is the marker itself that must be one, so it does not permit deleting the starter.
  fs::create_symlink(bin() / "zarnwick-fetch", marker);
  auto kept = preview("sysinfo");
  ASSERT_TRUE(kept->ok);
  EXPECT_FALSE(kept->value["has_changes"].get<bool>());
}

// The prefix for a task that broke off is the same German text under both languages, so the loop
// expects identical answers for English and German.
TEST_F(DisableAreaTest, BrokenTasksCarryTheGermanPrefixes) {
  for (bool english : {true, false}) {
    test::LanguageScope language(english);
    struct Case {
      const char* command;
      Json args;
      const char* prefix;
    };
    const Case cases[] = {
        {"v2_disable_area", Json{{"area", "prompt"}, {"confirmed", true}}, "Abschalten fehlgeschlagen: "},
        {"v2_preview_disable_area", Json{{"area", "prompt"}}, "Vorschau fehlgeschlagen: "},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.command);
      // Cancels the next blocking task only, so it has to be armed again for each case and
      // directly before the call it is meant for.
      commands::cancel_next_blocking_for_test(1);
      auto answer = run(*commands::find_command(c.command), c.args);
      ASSERT_FALSE(answer->ok);
      ASSERT_TRUE(answer->value.is_string());
      // MatchesRegex must match the whole string, so nothing may follow the cancellation text. The
      // task number varies and is left open.
      EXPECT_THAT(answer->value.get<std::string>(),
                  MatchesRegex(std::string(c.prefix) + "task [0-9]+ was cancelled"));
    }
  }
}

}  // namespace
}  // namespace zarnwick::backup
