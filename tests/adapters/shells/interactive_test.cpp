// The rendered blocks run by the real shells, interactive, inside a pseudo-terminal, with a
// throw-away HOME and the stand-ins for starship and the fetch starter.
#include <gtest/gtest.h>

#include "adapters/factories.hpp"
#include "adapters/shells/shell_test_support.hpp"

namespace zarnwick::adapters::shells {
namespace {

using testing::count_lines;
using testing::write_text;

// One parameter set of the suite. The shell name does triple duty: it is the program that gets
// started, the shell_id of the request and the suffix of the test name.
struct ShellCase {
  std::string shell;
  std::string start_file;  // relative to HOME
};

// A test calls prepare_home(), then install(), then run(): the shell reads its start file as it
// opens, so the files have to be there first. googletest builds a new fixture object for each
// test, so home_ and the log read through it start afresh.
class Interactive : public ::testing::TestWithParam<ShellCase> {
 protected:
  // GTEST_SKIP here also keeps the test body from running, so a machine without one of the shells
  // reports a skip and not a failure.
  void SetUp() override {
    if (testing::program(GetParam().shell).empty()) GTEST_SKIP() << GetParam().shell << " is not installed";
    if (testing::program("script").empty()) GTEST_SKIP() << "script (util-linux) is not installed";
  }

  // The fish adapter takes its configuration folder, the other two the start file itself. The fish
  // folder has to stay the parent of the start_file given for fish below, because install() writes
  // to start_file.
  std::shared_ptr<const ShellAdapter> adapter() const {
    const auto& c = GetParam();
    if (c.shell == "fish") return make_fish_adapter(FishAdapterData{home_.config() / "fish", false});
    StartFileAdapterData data{home_.home() / c.start_file};
    return c.shell == "bash" ? make_bash_adapter(data) : make_zsh_adapter(data);
  }

  // Renders the request into the shell's start file, as the apply engine would.
  void install(const ShellApplyRequest& request) {
    // ASSERT_TRUE needs a function returning void, and it leaves only this helper; the calling
    // test goes on after a refused request.
    auto plan = adapter()->shell_render_block(request);
    ASSERT_TRUE(plan) << plan.error().text();
    const auto& block = std::get<managed::ManagedBlock>(plan->files[0].desired);
    // Merging into an empty text leaves the start file with the block alone, so no other line can
    // influence what the shell does.
    write_text(home_.home() / GetParam().start_file, *managed::upsert_managed_block("", "#", block.body));
  }

  // The fetch starter in ~/.local/bin and the per-terminal files of kitty.
  void prepare_home() {
    write_text(home_.home() / ".local/bin/zarnwick-fetch",
               "#!/bin/sh\nexec " + (test::fakes_bin() / "zarnwick-fetch").string() + " \"$@\"\n", true);
    // The marker that tells our starter from a user's own script of the same name;
    // AUsersOwnStarterIsNeverAliasedAsFastfetch takes it away again.
    write_text(home_.home() / ".local/bin/.zarnwick-fetch.managed", "managed\n");
    // An empty file is enough, since the tests compare the exported path and not the content.
    write_text(kitty_dir() / "starship.toml", "");
    write_text(kitty_dir() / "fastfetch.jsonc", "{}");
  }

  // Has to match the TERM value in run(): xterm-kitty goes with the folder "kitty".
  Path kitty_dir() const { return home_.config() / "zarnwick/terminals/kitty"; }

  // Runs the commands in a new interactive shell and returns the terminal output. With no
  // fetch_bin, ZARNWICK_FETCH_BIN names a path under "stale" that no test creates.
  std::string run(const std::string& commands, const std::string& fetch_bin = "") {
    const std::string& sh = GetParam().shell;
    // The single quotes hand $ and double quotes untouched to the shell under test. The commands
    // themselves must therefore contain no single quote, which would end the word early.
    const std::string quoted = "'" + commands + "'";
    // Imitates a kitty opened from an alacritty session: the variables arrive already set to the
    // other terminal's folder, so the block has to replace or drop them.
    const Path other = home_.config() / "zarnwick/terminals/alacritty";
    // Despite -c, -i makes bash and zsh read .bashrc and .zshrc, and makes bash expand aliases.
    // Without it the installed block would go unread there.
    return testing::run_in_pty(sh + " -i -c " + quoted,
                               {{"HOME", home_.home().string()},
                                {"TERM", "xterm-kitty"},
                                {"STARSHIP_CONFIG", (other / "starship.toml").string()},
                                {"ZARNWICK_FASTFETCH_CONFIG", (other / "fastfetch.jsonc").string()},
                                {"ZARNWICK_FETCH_BIN",
                                 fetch_bin.empty() ? (home_.home() / "stale/zarnwick-fetch").string() : fetch_bin},
                                {"SHELL", "/bin/sh"}});  // script(1) starts the command through $SHELL
  }

  ShellApplyRequest hostile_request() const {
    ShellApplyRequest r;
    r.shell_id = GetParam().shell;
    // If the block left this open to expansion, either substitution would create a file in HOME;
    // the closing "it's" tests the quote character as well.
    r.env_vars["ZW_HOSTILE"] = "$(touch \"$HOME/pwned-env\") `touch \"$HOME/pwned-env2\"` it's";
    // Put between single quotes without escaping, this would end the alias after "echo ", run
    // touch as a command of its own and hide the leftover quote behind #.
    r.aliases["zwh"] = "echo '; touch \"$HOME/pwned-alias\" #";
    r.prompt_hook = "starship";
    r.tool_integrations = {"fastfetch"};
    return r;
  }

  test::TempHome home_;
};

TEST_P(Interactive, ExportsTheTerminalsFilesAndRunsTheFetchOnce) {
  prepare_home();
  install(hostile_request());
  const std::string out = run("echo \"SC=$STARSHIP_CONFIG\"; echo \"FC=$ZARNWICK_FASTFETCH_CONFIG\"; "
                              "echo \"H=$ZW_HOSTILE\"; fastfetch --probe");
  // The other terminal's inherited files are dropped, kitty's exported.
  EXPECT_NE(out.find("SC=" + (kitty_dir() / "starship.toml").string()), std::string::npos) << out;
  EXPECT_NE(out.find("FC=" + (kitty_dir() / "fastfetch.jsonc").string()), std::string::npos) << out;
  // The value has to come back character for character, with both substitutions still plain text.
  EXPECT_NE(out.find("H=$(touch \"$HOME/pwned-env\") `touch \"$HOME/pwned-env2\"` it's"), std::string::npos) << out;

  // Read before the second run() below, whose shell start would add to the counts.
  const std::string log = home_.read_fake_log();
  EXPECT_EQ(count_lines(log, "starship init " + GetParam().shell), 1) << log;
  EXPECT_EQ(count_lines(log, "starship env STARSHIP_CONFIG=" + (kitty_dir() / "starship.toml").string()), 1) << log;
  // Started once when the shell opened; the user's fastfetch then goes through the starter,
  // not through the stale ZARNWICK_FETCH_BIN.
  EXPECT_EQ(count_lines(log, "zarnwick-fetch"), 1) << log;
  EXPECT_EQ(count_lines(log, "zarnwick-fetch --probe"), 1) << log;
  // Two, because both the start-up run and the --probe run must see kitty's file.
  EXPECT_EQ(count_lines(log, "zarnwick-fetch env ZARNWICK_FASTFETCH_CONFIG=" + (kitty_dir() / "fastfetch.jsonc").string()),
            2)
      << log;
  for (const char* name : {"pwned-env", "pwned-env2", "pwned-alias"})
    EXPECT_FALSE(std::filesystem::exists(home_.home() / name)) << name;

  // Without files of its own the terminal keeps no other terminal's override.
  std::filesystem::remove_all(kitty_dir());
  // The brackets make an empty value provable: a bare "SC=" would also match a path that was kept.
  const std::string bare = run("echo \"SC=[$STARSHIP_CONFIG]\"; echo \"FC=[$ZARNWICK_FASTFETCH_CONFIG]\"");
  EXPECT_NE(bare.find("SC=[]"), std::string::npos) << bare;
  EXPECT_NE(bare.find("FC=[]"), std::string::npos) << bare;
}

TEST_P(Interactive, AWorkingFetchBinIsPreferred) {
  prepare_home();
  const Path bin = home_.home() / "bin/my-fetch";
  // Without arguments $* is empty and the logged line is "my-fetch " with its trailing blank,
  // which is the text counted for the start-up run.
  write_text(bin, "#!/bin/sh\necho \"my-fetch $*\" >>\"$FAKE_LOG\"\n", true);
  install(hostile_request());
  run("fastfetch --probe", bin.string());
  const std::string log = home_.read_fake_log();
  EXPECT_EQ(count_lines(log, "my-fetch "), 1) << log;  // the start-up run
  EXPECT_EQ(count_lines(log, "my-fetch --probe"), 1) << log;
  EXPECT_EQ(count_lines(log, "zarnwick-fetch"), 0) << log;
}

// A zarnwick-fetch of the user's own (no marker of ours beside it) is never what "fastfetch" runs.
TEST_P(Interactive, AUsersOwnStarterIsNeverAliasedAsFastfetch) {
  prepare_home();
  std::filesystem::remove(home_.home() / ".local/bin/.zarnwick-fetch.managed");
  write_text(home_.home() / ".local/bin/zarnwick-fetch", "#!/bin/sh\necho \"users-script $*\" >>\"$FAKE_LOG\"\n", true);
  install(hostile_request());
  // With no alias, fastfetch may be missing altogether: its error text is dropped, and true ends
  // the command list with status 0 either way.
  run("fastfetch --probe 2>/dev/null; true");
  // Looks for --probe because only the typed fastfetch passes it.
  EXPECT_EQ(count_lines(home_.read_fake_log(), "users-script --probe"), 0) << home_.read_fake_log();
}

TEST_P(Interactive, PlaysTheAnimationOncePerShellTree) {
  prepare_home();
  // The folder name holds a blank, an apostrophe and a substitution, so the path survives only if
  // the block quotes it as one word.
  const Path player = home_.home() / "anim dir/it's $(touch pwned)/play.sh";
  // Logs the variable as the player sees it; "play.sh 1" below thus shows that it was exported
  // before the player started.
  write_text(player, "echo \"play.sh $MRV_ANIMATION_DONE\" >>\"$FAKE_LOG\"\n");
  ShellApplyRequest r = hostile_request();
  r.animation_player = player;
  install(r);
  const std::string& sh = GetParam().shell;
  // The inner shell reads the same start file again but inherits MRV_ANIMATION_DONE=1, so the log
  // must still show a single play.
  const std::string out = run("echo \"DONE=$MRV_ANIMATION_DONE\"; " + sh + " -i -c \"echo nested\"");
  EXPECT_NE(out.find("DONE=1"), std::string::npos) << out;
  EXPECT_NE(out.find("nested"), std::string::npos) << out;
  const std::string log = home_.read_fake_log();
  EXPECT_EQ(count_lines(log, "play.sh 1"), 1) << log;
  // The player stands in for the fetch at start-up.
  EXPECT_EQ(count_lines(log, "zarnwick-fetch"), 0) << log;
  EXPECT_FALSE(std::filesystem::exists(player.parent_path().parent_path() / "pwned"));
  EXPECT_FALSE(std::filesystem::exists(home_.home() / "pwned"));
}

INSTANTIATE_TEST_SUITE_P(Shells, Interactive,
                         ::testing::Values(ShellCase{"bash", ".bashrc"}, ShellCase{"zsh", ".zshrc"},
                                           ShellCase{"fish", ".config/fish/config.fish"}),
                         [](const auto& info) { return info.param.shell; });

}  // namespace
}  // namespace zarnwick::adapters::shells
