// Test and preview terminals, with stand-ins for the seven programs that write down how they
// were started: arguments, working folder, process group, streams and environment.
#include "services/launch/launch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "support/processes.hpp"
#include "support/real_kitty.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"
#include "system/scan.hpp"
#include "design/store/draft.hpp"
#include "workbench/draft/edit.hpp"

namespace zarnwick::services::launch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using commands::Json;
using test::LanguageScope;
using test::TempHome;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::vector<std::string> kPrograms = {"kitty", "alacritty", "ghostty", "konsole", "terminator", "wezterm", "foot"};

// What a stand-in wrote down about its start.
struct Started {
  std::vector<std::string> args;
  std::string cwd;
  // True when the process leads a process group of its own, so signals sent to the group of the
  // test program don't reach it.
  bool own_group = false;
  // A descriptor that was closed at the start has no entry, which is different from one that
  // points to /dev/null.
  std::map<int, std::string> fds;  // descriptor -> target
  std::map<std::string, std::string> env;
  // Kept as text because it is compared with the content of terminal.pid, which is the same number
  // followed by a newline.
  std::string pid;
};

// One script under seven names. --version answers the system probe without a record.
constexpr const char* kStandIn = R"sh(#!/bin/sh
if [ "$1" = --version ]; then echo "${0##*/} 1.0.0"; exit 0; fi
for fake_fd in /proc/$$/fd/*; do
  [ -e "$fake_fd" ] && fake_fds="$fake_fds ${fake_fd##*/}=$(readlink "$fake_fd")"
done
read -r fake_stat < /proc/$$/stat
fake_out="$LAUNCH_LOG_DIR/${0##*/}.$$"
{
  for fake_a in "$@"; do printf 'arg=%s\n' "$fake_a"; done
  printf 'cwd=%s\n' "$(pwd)"
  printf 'pid=%s\n' "$$"
  printf 'stat=%s\n' "$fake_stat"
  for fake_f in $fake_fds; do printf 'fd=%s\n' "$fake_f"; done
  env | sed 's/^/env=/'
} > "$fake_out.tmp"
mv "$fake_out.tmp" "$fake_out.log"
# A terminal runs until the test lets it end, and no longer than the test's folder and the test
# itself: one that had not looked yet when its test ended (or crashed) would wait for good.
while [ -n "$LAUNCH_HOLD" ] && [ ! -e "$LAUNCH_HOLD" ] && [ -d "${LAUNCH_HOLD%/*}" ] && kill -0 "$PPID" 2>/dev/null; do
  sleep 0.05
done
)sh";

class Terminals : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    bin_ = home_.root() / "term-bin";
    fs::create_directories(bin_);
    for (const auto& p : kPrograms) install(p, kStandIn);
    logs_ = home_.root() / "launch-logs";
    fs::create_directories(logs_);
    tmp_ = home_.root() / "tmp";
    fs::create_directories(tmp_);
    home_.set_env("LAUNCH_LOG_DIR", logs_.string());
    home_.set_env("TMPDIR", tmp_.string());
    home_.set_env("PATH", bin_.string() + ":/usr/bin:/bin");
    // A marker for expect_detached: it is set in the program's environment and has to be gone from
    // that of the terminal.
    home_.set_env("GTK_PATH", "/should/not/pass");
    home_.set_env("APPDIR", std::nullopt);
    home_.set_env("LAUNCH_HOLD", release_.string());
    system::testing::reset_scan_cache();
  }
  // Every stand-in goes before its home does, whether or not it has run a line yet; the folders
  // of previews go with their terminals, removed by the program's own waiter.
  void TearDown() override {
    // Collected before the processes are ended, because afterwards there is no running process
    // left whose id could be matched with a terminal.pid.
    std::vector<fs::path> their_folders;
    for (pid_t pid : test::processes_with_env(hold_entry()))
      for (const auto& folder : preview_folders())
        if (test::read_file(folder / "terminal.pid") == std::to_string(pid) + "\n")
          their_folders.push_back(folder);
    // An expectation and not an assertion: a failure here must not skip the wait and the base
    // class's TearDown below.
    EXPECT_TRUE(test::end_processes_with_env(hold_entry())) << "stand-ins outlived SIGKILL";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Looks just at the folders matched above. Preview folders that a test made by hand have no
    // waiter, and waiting for those would use up the whole minute.
    auto left = [&] {
      return std::ranges::any_of(their_folders, [](const fs::path& f) { return fs::exists(f); });
    };
    while (left() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    CommandTest::TearDown();
  }
  std::string hold_entry() const { return "LAUNCH_HOLD=" + release_.string(); }
  // The script tests for existence, so the content is of no importance. It looks about every 0.05
  // seconds, so terminals end shortly after this call and not before it returns; callers have to
  // wait for the effect.
  void end_terminals() { std::ofstream(release_) << "end\n"; }
  void install(const std::string& name, const std::string& script) {
    // The unnamed stream is closed at the end of this statement. The file is then complete and no
    // longer open for writing, a state in which the system can refuse to execute it.
    std::ofstream(bin_ / name) << script;
    fs::permissions(bin_ / name, fs::perms::owner_all);
  }
  // The record of the one start of `program`, waited for.
  Started started(const std::string& program) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::vector<fs::path> logs;
    // Running out of time is no special case: the loop ends with an empty list and the count below
    // reports it.
    while (std::chrono::steady_clock::now() < deadline) {
      logs.clear();
      // The script writes to a .tmp file and renames it when done, so a file ending in .log is a
      // whole record and can't be read half written.
      for (const auto& e : fs::directory_iterator(logs_))
        if (e.path().filename().string().starts_with(program + ".") && e.path().extension() == ".log")
          logs.push_back(e.path());
      if (!logs.empty()) break;
      std::this_thread::sleep_for(20ms);
    }
    // Two records mean the program was started twice. The loop stops at the first record it sees,
    // so a second start that comes later goes unnoticed here.
    EXPECT_EQ(logs.size(), 1u) << program;
    Started s;
    // The caller gets empty fields to compare, and the expectation above has already marked the
    // test as failed.
    if (logs.empty()) return s;
    std::ifstream in(logs.front());
    std::string pid;
    for (std::string line; std::getline(in, line);) {
      // Splits at the first equals sign and leaves later ones in the value: "env=PATH=/a:/b" gives
      // the key "env" and the value "PATH=/a:/b", which is split once more below.
      auto eq = line.find('=');
      std::string key = line.substr(0, eq), value = line.substr(eq + 1);
      if (key == "arg") s.args.push_back(value);
      if (key == "cwd") s.cwd = value;
      // The script prints pid before stat, and the group comparison below relies on that order:
      // with stat first, pid would still be empty.
      if (key == "pid") pid = s.pid = value;
      // The name in parentheses can hold spaces, so the fields are read from behind the last
      // closing one. From "42 (kitty) S 7 42 ..." this leaves "S 7 42 ...", and the group 42
      // equals the pid.
      if (key == "stat") {
        // pid (comm) state ppid pgrp ...
        std::istringstream fields(value.substr(value.rfind(')') + 2));
        std::string state, ppid, pgrp;
        fields >> state >> ppid >> pgrp;
        s.own_group = pgrp == pid;
      }
      if (key == "fd") s.fds[std::stoi(value.substr(0, value.find('=')))] = value.substr(value.find('=') + 1);
      // An environment value with line breaks arrives as several env lines. A continuation without
      // an equals sign is stored under its own text, as find returns npos and npos + 1 wraps to 0.
      if (key == "env") s.env[value.substr(0, value.find('='))] = value.substr(value.find('=') + 1);
    }
    // With the record gone, the next call for the same program in one test counts just the newer
    // start.
    fs::remove(logs.front());
    return s;
  }
  // What a test terminal and a preview have in common: home as working folder, a group of its own,
  // no streams or descriptors of the caller and a cleaned environment.
  void expect_detached(const Started& s, const std::string& program) {
    EXPECT_EQ(s.cwd, home_.home().string());
    EXPECT_TRUE(s.own_group);
    // A closed stream is turned into an empty string, so it fails the comparison with a readable
    // message instead of throwing from at().
    for (int fd : {0, 1, 2}) EXPECT_EQ(s.fds.count(fd) ? s.fds.at(fd) : "", "/dev/null") << fd;
    for (const auto& [fd, target] : s.fds)
      if (fd > 2) EXPECT_EQ(target, (bin_ / program).string()) << "descriptor " << fd << " leaked";
    EXPECT_FALSE(s.env.contains("GTK_PATH"));
  }
  // Looks at direct children of tmp_ by name alone, so hand-made folders and links count too. The
  // order is that of the file system, so callers rely on the count or on there being one folder.
  std::vector<fs::path> preview_folders() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(tmp_))
      if (e.path().filename().string().starts_with("zarnwick-preview-")) out.push_back(e.path());
    return out;
  }
  static Checked<design::document::DesignModel> load() { return workbench::draft::load_draft_or_default(); }
  // Builds a render callback that ignores the draft and its other arguments. The texts are
  // captured by value, so the callback stays valid after this function returns; nullopt stands for
  // a tool without a text.
  static RenderTexts texts(std::optional<std::string> starship, std::optional<std::string> fastfetch) {
    return [=](const auto&, const auto&, const auto&) -> Checked<ToolTexts> { return ToolTexts{starship, fastfetch}; };
  }
  static fs::perms mode(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }

  // Has to be declared before release_, whose initializer already calls home_.root(); members are
  // initialized in the order of their declaration.
  TempHome home_;
  fs::path bin_, logs_, tmp_;
  fs::path release_ = home_.root() / "terminals-may-end";
  LanguageScope english_{true};
};

TEST_F(Terminals, TestTerminalStartsDetachedWithoutArguments) {
  // Blanks and capitals in the id are accepted: the command trims and lowers it before the lookup,
  // and answers with the plain name.
  auto answer = call("v2_launch_test_terminal", Json{{"terminalId", " FOOT "}});
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  EXPECT_EQ(answer->value, "foot");
  auto s = started("foot");
  EXPECT_TRUE(s.args.empty());
  expect_detached(s, "foot");
  // A test terminal gets PATH unchanged, whereas a preview gets its own bin folder put in front.
  EXPECT_EQ(s.env.at("PATH"), bin_.string() + ":/usr/bin:/bin");
  EXPECT_TRUE(preview_folders().empty());
}

TEST_F(Terminals, RefusalsInBothLanguages) {
  fs::remove(bin_ / "ghostty");  // Debian has no ghostty of its own
  // The file exists and is executable, so the search in PATH finds it. The start then fails
  // because the interpreter is missing, which the system reports as error 2 although the script
  // itself is there.
  install("wezterm", "#!/nonexistent/interpreter\n");
  struct Case {
    std::string id, english, german;
  };
  // One case for each stage: an id outside the table, a known id without a program, and a program
  // that is found but can't be executed.
  const Case cases[] = {
      {"xterm", "Unknown terminal: xterm", "Unbekanntes Terminal: xterm"},
      {"ghostty", "ghostty is not installed or not in PATH – it cannot be opened.",
       "ghostty ist nicht installiert oder nicht im PATH – es kann nicht geöffnet werden."},
      {"wezterm", "wezterm could not be started: No such file or directory (os error 2)",
       "wezterm konnte nicht gestartet werden: No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    for (bool english : {true, false}) {
      LanguageScope lang(english);
      auto answer = call("v2_launch_test_terminal", Json{{"terminalId", c.id}});
      EXPECT_FALSE(answer->ok);
      EXPECT_EQ(answer->value, english ? c.english : c.german);
      if (c.id == "wezterm") continue;  // the draft preview reaches the start only after its folder
      auto preview = launch_draft_preview(c.id, load, texts("x", "y"));
      ASSERT_FALSE(preview);
      EXPECT_EQ(preview.error(), english ? c.english : c.german);
    }
  }
  // The unknown and the missing terminal are refused before a folder is made, so a refusal leaves
  // nothing to clean up.
  EXPECT_TRUE(preview_folders().empty());
}

TEST_F(Terminals, DraftPreviewOfKittyAndFoot) {
  for (const std::string id : {"kitty", "foot"}) {
    SCOPED_TRACE(id);
    auto reply = launch_draft_preview(id == "kitty" ? " Kitty" : id, load, texts("format = '$all'\n", "{}\n"));
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, id);
    auto s = started(id);
    expect_detached(s, id);
    auto folders = preview_folders();
    ASSERT_EQ(folders.size(), 1u);
    const fs::path folder = folders.front();
    // The number in the name is the id of the program that launches, here the test itself, and not
    // that of the terminal, which is recorded in terminal.pid instead.
    EXPECT_THAT(folder.filename().string(),
                ::testing::MatchesRegex("zarnwick-preview-" + id + "-" + std::to_string(::getpid()) + "-[A-Za-z0-9]{6}"));
    const std::string conf = id == "kitty" ? "kitty.conf" : "foot.ini";
    EXPECT_EQ(mode(folder), fs::perms::owner_all);
    // Configuration files are for the owner to read and write, while the folders and the fetch
    // wrapper also need the execute bit.
    EXPECT_EQ(mode(folder / conf), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(folder / "starship.toml"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(folder / "bin"), fs::perms::owner_all);
    EXPECT_EQ(mode(folder / "bin/zarnwick-fetch"), fs::perms::owner_all);
    EXPECT_EQ(test::read_file(folder / "starship.toml"), "format = '$all'\n");
    EXPECT_EQ(test::read_file(folder / "fastfetch.jsonc"), "{}\n");
    EXPECT_EQ(s.env.at("STARSHIP_CONFIG"), (folder / "starship.toml").string());
    EXPECT_EQ(s.env.at("ZARNWICK_FASTFETCH_CONFIG"), (folder / "fastfetch.jsonc").string());
    EXPECT_EQ(s.env.at("ZARNWICK_FETCH_BIN"), (folder / "bin/zarnwick-fetch").string());
    // The preview's bin folder has to come first, so that its zarnwick-fetch is found ahead of one
    // elsewhere in PATH.
    EXPECT_EQ(s.env.at("PATH"), (folder / "bin").string() + ":" + bin_.string() + ":/usr/bin:/bin");
    ASSERT_FALSE(s.args.empty());
    // Looks at the last argument alone, so the options in front of the file may differ between the
    // two terminals.
    EXPECT_EQ(s.args.back(), (folder / conf).string());

    // The terminal's own loader takes the file.
    const std::string conf_path = (folder / conf).string();
    auto check = id == "kitty"
                     ? test::run_real_kitty(
                           "/usr/bin/kitty",
                           {"+runpy", "import sys; from kitty.config import load_config; load_config(sys.argv[-1])", conf_path})
                     : system::process::run_captured("/usr/bin/foot", {"--check-config", "-c", conf_path}, {}, 1 << 20, 60s);
    // A missing real terminal counts as a failure and not as a skip, so the syntax check can't
    // drop out unnoticed.
    if (system::process::is_executable_file("/usr/bin/" + id)) {
      ASSERT_TRUE(check);
      EXPECT_TRUE(check->success) << check->stderr_text;
      // A loader can complain about a setting and still exit with success, so its error text is
      // searched as well.
      EXPECT_THAT(check->stderr_text, ::testing::Not(HasSubstr("Ignoring")));
      EXPECT_THAT(check->stderr_text, ::testing::Not(HasSubstr("err:")));
    } else {
      ADD_FAILURE() << id << " is not installed (Debian package " << id << ")";
    }
    fs::remove_all(folder);
  }
}

TEST_F(Terminals, KonsoleAndADraftWithoutToolTexts) {
  auto reply = launch_draft_preview("konsole", load, texts(std::nullopt, std::nullopt));
  ASSERT_TRUE(reply) << reply.error();
  // The reply has a note behind the name because konsole takes no configuration file for the
  // preview; the last test shows that terminal_preview_launch has nothing for it.
  EXPECT_EQ(*reply, "konsole (Prompt & Systeminfo aus Entwurf; Fensterfarben erst nach Anwenden)");
  auto s = started("konsole");
  EXPECT_TRUE(s.args.empty());
  auto folders = preview_folders();
  ASSERT_EQ(folders.size(), 1u);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folders.front())) names.push_back(e.path().filename().string());
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("bin", "terminal.pid"));
  // Without a text there is neither a file nor a variable, so the tools are not pointed at a path
  // that does not exist.
  EXPECT_FALSE(s.env.contains("STARSHIP_CONFIG"));
  EXPECT_FALSE(s.env.contains("ZARNWICK_FASTFETCH_CONFIG"));
  EXPECT_TRUE(s.env.contains("ZARNWICK_FETCH_BIN"));
  EXPECT_THAT(s.env.at("PATH"), StartsWith((folders.front() / "bin").string() + ":"));

  // Two calls in the same second get folders of their own.
  ASSERT_TRUE(launch_draft_preview("konsole", load, texts(std::nullopt, std::nullopt)));
  ASSERT_TRUE(launch_draft_preview("konsole", load, texts(std::nullopt, std::nullopt)));
  // The first preview plus the two new ones: the held terminals still run, so none of the three
  // folders has been removed.
  EXPECT_EQ(preview_folders().size(), 3u);
}

// The page command: the current draft (logo colour keys read in memory), the draft's prompt
// rendered for the installed starship, and the draft file left as it was.
TEST_F(Terminals, DraftPreviewCommand) {
  test::install_stand_ins(bin_, {"starship"});
  // Needed a second time because starship was installed after the reset in SetUp.
  system::testing::reset_scan_cache();
  ASSERT_TRUE(call("v2_save_draft_prompt", Json{{"segments", {"user", "dir", "git"}}})->ok);
  auto draft = workbench::draft::load_draft_or_default();
  ASSERT_TRUE(draft) << draft.error();
  draft->extra["v2_logo_color"] = "#ff0000";
  ASSERT_TRUE(design::store::save_draft(*draft));
  const fs::path draft_file = *design::store::autosave_draft_path();
  // Read after the last save and before the preview, so a difference later can come from nothing
  // but the launch.
  const std::string before = test::read_file(draft_file);

  auto answer = call("v2_launch_draft_preview_terminal", Json{{"terminalId", " Kitty "}});
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  EXPECT_EQ(answer->value, "kitty");
  auto s = started("kitty");
  auto folders = preview_folders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(s.args.back(), (folders.front() / "kitty.conf").string());
  EXPECT_EQ(s.env.at("STARSHIP_CONFIG"), (folders.front() / "starship.toml").string());
  EXPECT_FALSE(test::read_file(folders.front() / "starship.toml").empty());
  EXPECT_EQ(test::read_file(draft_file), before);

  for (bool english : {true, false}) {
    LanguageScope lang(english);
    auto refused = call("v2_launch_draft_preview_terminal", Json{{"terminalId", "nosuchterm"}});
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->value, english ? "Unknown terminal: nosuchterm" : "Unbekanntes Terminal: nosuchterm");
  }
  // The one folder belongs to the kitty preview above, which is still held; the two refusals added
  // none.
  EXPECT_EQ(preview_folders().size(), 1u);
}

TEST_F(Terminals, DraftErrorsStopBeforeAnyFolder) {
  for (bool english : {true, false}) {
    LanguageScope lang(english);
    auto bad_font = [] {
      auto d = workbench::draft::load_draft_or_default();
      // A comma makes the family name invalid. If the draft could not be loaded, its own error is
      // handed on instead of being dereferenced.
      if (d) d->global.font.family = "Bad, Font";
      return d;
    };
    auto reply = launch_draft_preview("kitty", bad_font, texts("x", "y"));
    ASSERT_FALSE(reply);
    EXPECT_THAT(reply.error(), StartsWith(english ? "The draft is not valid for kitty: [ValidationIssue { field: Some(\"font_family\")"
                                                  : "Der Entwurf ist für kitty nicht gültig: [ValidationIssue {"));
    // Errors of the two callbacks come back word for word, without the "not valid" text that the
    // check of the draft puts in front.
    auto render_fails = [](const auto&, const auto&, const auto&) -> Checked<ToolTexts> {
      return std::unexpected("render failed");
    };
    EXPECT_EQ(launch_draft_preview("kitty", load, render_fails).error(), "render failed");
    auto load_fails = []() -> Checked<design::document::DesignModel> { return std::unexpected("draft broken"); };
    EXPECT_EQ(launch_draft_preview("kitty", load_fails, texts("x", "y")).error(), "draft broken");
  }
  EXPECT_TRUE(preview_folders().empty());
}

TEST_F(Terminals, RelativeTmpdirCountsAsUnset) {
  // None of these is an absolute path. Taken as they are, they would place the preview folders
  // relative to the working folder of the program.
  for (const char* value : {"relative/tmp", "", "."}) {
    home_.set_env("TMPDIR", value);
    EXPECT_EQ(preview_temp_root(), fs::path("/tmp")) << value;
  }
  home_.set_env("TMPDIR", std::nullopt);
  EXPECT_EQ(preview_temp_root(), fs::path("/tmp"));
  home_.set_env("TMPDIR", tmp_.string());
  EXPECT_EQ(preview_temp_root(), tmp_);
}

TEST_F(Terminals, StarterRunsTheProgramAsFetchWrapper) {
  // Quotes and a blank in the path test the quoting in the wrapper script, where either would
  // break an unquoted exec line.
  const fs::path odd = home_.root() / "it's here" / "zarn'wick";
  fs::create_directories(odd.parent_path());
  // Prints each argument in angle brackets, so that the output shows where one ends and the next
  // begins.
  std::ofstream(odd) << "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>' \"$a\"; done\n";
  fs::permissions(odd, fs::perms::owner_all);
  const fs::path folder = home_.root() / "pv";
  fs::create_directories(folder);
  auto env = write_preview_starter(folder, odd, std::string("/usr/bin:/bin"));
  ASSERT_TRUE(env) << env.error();
  // The order of the entries is part of the check; the cases below read PATH as the second one
  // with at(1).
  EXPECT_EQ(*env, (EnvEntries{{"ZARNWICK_FETCH_BIN", (folder / "bin/zarnwick-fetch").string()},
                              {"PATH", (folder / "bin").string() + ":/usr/bin:/bin"}}));
  const std::string script = test::read_file(folder / "bin/zarnwick-fetch");
  // Inside single quotes the shell has no escape, so each quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  EXPECT_EQ(script, "#!/bin/sh\nexec '" + home_.root().string() + "/it'\\''s here/zarn'\\''wick' --fetch-wrap \"$@\"\n");
  auto run = system::process::run_captured("/bin/sh", {(folder / "bin/zarnwick-fetch").string(), "a b", "c'd"}, {},
                                           1 << 16, 30s);
  ASSERT_TRUE(run && run->success);
  // The wrapper puts its own option first and passes the rest on with "$@", so "a b" stays one
  // argument and the quote in "c'd" survives.
  EXPECT_EQ(run->stdout_text, "<--fetch-wrap><a b><c'd>");
  // A second starter in the same folder is refused, nothing is overwritten.
  auto again = write_preview_starter(folder, odd, std::nullopt);
  ASSERT_FALSE(again);
  EXPECT_THAT(again.error(), StartsWith("The preview folder bin/ could not be created: File exists"));
  // Without PATH, and for a folder name PATH cannot carry, the bin folder stands alone.
  const fs::path colon = home_.root() / "a:b";
  fs::create_directories(colon);
  // A colon separates the entries of PATH, so "a:b/bin" would be read as two folders, and the
  // program's PATH is not appended to it.
  EXPECT_EQ(write_preview_starter(colon, odd, std::string("/usr/bin"))->at(1).second, (colon / "bin").string());
  const fs::path bare = home_.root() / "bare";
  fs::create_directories(bare);
  EXPECT_EQ(write_preview_starter(bare, odd, std::nullopt)->at(1).second, (bare / "bin").string());
  EXPECT_THAT(write_preview_file(bare / "bin/zarnwick-fetch", "x").error(),
              StartsWith("The preview file could not be written: File exists"));
}

TEST_F(Terminals, CleanUpRemovesOnlyOwnOldRealFolders) {
  // Two hours is old enough for removal, while a folder made just now is kept. The time compared
  // is that of the folder itself, which make sets last because creating entries inside renews it.
  const auto old_time = fs::file_time_type::clock::now() - 2h;
  auto make = [&](const std::string& name, bool old) {
    fs::path p = tmp_ / name;
    fs::create_directories(p / "bin");
    std::ofstream(p / "bin/zarnwick-fetch") << "x";
    if (old) fs::last_write_time(p, old_time);
    return p;
  };
  const fs::path outside = home_.root() / "keep-me";
  fs::create_directories(outside);
  std::ofstream(outside / "precious") << "data";
  // Made as young at first: adding the link would renew the folder's time, so it is aged
  // afterwards.
  const fs::path own_old = make("zarnwick-preview-kitty-1-aaaaaa", false);
  fs::create_directory_symlink(outside, own_old / "link-to-outside");
  fs::last_write_time(own_old, old_time);
  const fs::path fresh = make("zarnwick-preview-kitty-1-bbbbbb", false);
  const fs::path foreign = make("zarnwick-preview-kitty-1-cccccc", true);
  const fs::path other = make("other-folder", true);
  // The name fits the pattern, but it is a link and not a real folder, so it has to stay, along
  // with what it points to.
  fs::create_directory_symlink(outside, tmp_ / "zarnwick-preview-kitty-1-link");
  // Giving a folder to another user is reserved for root. Otherwise "foreign" belongs to the user
  // running the test and nothing is claimed about it.
  const bool can_chown = ::geteuid() == 0;
  if (can_chown) {
    ASSERT_EQ(::lchown(foreign.c_str(), 65534, 65534), 0);
    fs::last_write_time(foreign, old_time);
  }
  clean_up_preview_folders(tmp_);
  EXPECT_FALSE(fs::exists(own_old));
  // Removing the old folder must delete the link inside it and not follow it to the data outside.
  EXPECT_TRUE(fs::exists(outside / "precious"));
  EXPECT_TRUE(fs::exists(fresh / "bin/zarnwick-fetch"));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::is_symlink(tmp_ / "zarnwick-preview-kitty-1-link"));
  if (can_chown)
    EXPECT_TRUE(fs::exists(foreign / "bin/zarnwick-fetch"));
  else
    GTEST_SKIP() << "a folder of another user needs root to make";
}

// The preview folder goes when its terminal ends; a later start removes the folders of ended
// terminals (found by the process id the folder records) and keeps those still in use.
TEST_F(Terminals, PreviewFolderGoesWithItsTerminal) {
  auto reply = launch_draft_preview("kitty", load, texts("format = '$all'\n", std::nullopt));
  ASSERT_TRUE(reply) << reply.error();
  const std::string pid = started("kitty").pid;
  auto folders = preview_folders();
  ASSERT_EQ(folders.size(), 1u);
  // The folder records the terminal only once it runs.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!fs::exists(folders.front() / "terminal.pid") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(test::read_file(folders.front() / "terminal.pid"), pid + "\n");
  clean_up_preview_folders(tmp_);
  EXPECT_TRUE(fs::exists(folders.front())) << "its terminal still runs";
  end_terminals();
  while (fs::exists(folders.front()) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(fs::exists(folders.front()));

  // Left by a program that ended before its terminals: the ended one's folder goes, even young.
  const auto make = [&](const std::string& name, pid_t owner) {
    fs::create_directories(tmp_ / name / "bin");
    std::ofstream(tmp_ / name / "terminal.pid") << owner << "\n";
    return tmp_ / name;
  };
  pid_t gone = 0;
  {
    // A process that has ended and been waited for: its id names no process now.
    gone = ::fork();
    // Leaves the child at once, without running destructors or exit handlers, which would
    // otherwise clean up the parent's test home or print a second test result.
    if (gone == 0) ::_exit(0);
    int status = 0;
    // An ended process keeps its id until its parent has waited for it, so without this call the
    // folder would still seem to be in use.
    ASSERT_EQ(::waitpid(gone, &status, 0), gone);
  }
  const fs::path of_ended = make("zarnwick-preview-kitty-7-dddddd", gone);
  // The test's own id is certain to name a running process during the clean-up.
  const fs::path in_use = make("zarnwick-preview-kitty-7-eeeeee", ::getpid());
  clean_up_preview_folders(tmp_);
  EXPECT_FALSE(fs::exists(of_ended));
  EXPECT_TRUE(fs::exists(in_use));
}

TEST(TerminalProgram, TableAndFirstText) {
  for (const auto& p : kPrograms) EXPECT_EQ(terminal_program(p), p);
  // The table matches exactly. Trimming and lower case are the work of the launch functions, which
  // accept " Kitty".
  EXPECT_EQ(terminal_program("Kitty"), std::nullopt);
  EXPECT_EQ(terminal_program("xterm"), std::nullopt);
  namespace m = adapters::managed;
  // A removal has no text and is passed over. The block comes before the whole file in the list,
  // so its body is the answer.
  EXPECT_EQ(first_generated_text({{"/a", "", m::Remove{}}, {"/b", "", m::ManagedBlock{"body", "#"}},
                                  {"/c", "", m::Write{"whole"}}}),
            "body");
  EXPECT_EQ(first_generated_text({{"/a", "", m::RemoveBlock{"#"}}}), std::nullopt);
  EXPECT_EQ(terminal_preview_launch("konsole", "/x"), std::nullopt);
  EXPECT_EQ(terminal_preview_launch("kitty", "/x")->config_file_name, "kitty.conf");
  EXPECT_EQ(terminal_preview_launch("KITTY", "/x"), std::nullopt);
}

}  // namespace
}  // namespace zarnwick::services::launch
