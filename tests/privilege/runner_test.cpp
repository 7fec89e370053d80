// The privileged runner against stand-ins: pkexec and apt-get copied into a temporary folder
// that the runner is given as its system folders. Nothing here runs a real pkexec.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib/app_error.hpp"
#include "lib/lang_guard.hpp"
#include "privilege/privileged_log.hpp"
#include "privilege/runner.hpp"
#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::privilege {
namespace {
namespace fs = std::filesystem;
using lib::AppErrorKind;
using ::testing::HasSubstr;

using Language = test::LanguageScope;

// Splits on newlines without making an empty last line: "a\nb\n" gives {"a", "b"}, while the empty
// line inside "a\n\nb" is kept. Empty text gives no lines, so a test can count log entries by the
// size of the result.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    // A last line without a newline runs to the end of the text; start then becomes size + 1,
    // which ends the loop.
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

// The entry text of a log line, after checking its time stamp.
std::string entry_of(const std::string& line) {
  // The fraction of a second may be missing or have exactly 3, 6 or 9 digits, and the offset must
  // be +00:00. The space after it belongs to the match, so the rest of the line starts with the
  // entry itself.
  static const std::regex stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00 )");
  std::smatch m;
  // A bad stamp comes back as marked text instead of an exception, so the caller's comparison
  // fails and shows the line.
  if (!std::regex_search(line, m, stamp)) return "<no time stamp: " + line + ">";
  return line.substr(m.length(0));
}

// Each test gets its own temporary home, fake programs, settings and log, so nothing carries over
// from one test to the next. The fakes are steered through environment variables that the tests
// set before they call run_privileged.
class RunnerTest : public ::testing::Test {
 protected:
  RunnerTest() {
    sys_ = test::install_stand_ins(home_.root() / "sys", {"pkexec", "apt-get"});
    // The runner may look only in this folder, which holds no dnf or pacman. The refusal test
    // relies on that for its "not found" cases.
    settings_.folders = {sys_.string()};
    home_.set_env("FAKE_PKEXEC_ROOT", home_.root().string());
    home_.set_env("FAKE_DPKG_STATE", (home_.root() / "dpkg.state").string());
    home_.set_env("FAKE_PKEXEC_MODE", std::nullopt);
    // Only folders the test controls: the real system folders never take part.
    home_.set_env("PATH", (home_.root() / "empty").string());
  }
  fs::path log_path() const { return home_.data() / "zarnwick/privileged-actions.log"; }
  // Reads the file anew on each call and strips the time stamps, so tests can compare entries as
  // fixed text.
  std::vector<std::string> log_entries() const {
    std::vector<std::string> out;
    for (const auto& l : lines_of(test::read_file(log_path()))) out.push_back(entry_of(l));
    return out;
  }
  // The "--" ends the options, so what follows is taken as a package name even if it began with a
  // dash.
  PrivilegedCommand install_kitty() const { return {"Install kitty", "apt-get", {"install", "-y", "--", "kitty"}}; }
  std::string apt_path() const { return (sys_ / "apt-get").string(); }

  test::TempHome home_;
  fs::path sys_;
  PrivilegedRunSettings settings_;
  // English unless a test opens a scope of its own; the messages are compared word for word, so
  // the language must be fixed.
  Language language_{true};
};

// Looks at one successful run from three sides: the package state left behind, the calls the fakes
// recorded, and the privileged log.
TEST_F(RunnerTest, RunsTheProgramThroughPkexecAndLogsStartAndEnd) {
  auto out = run_privileged(install_kitty(), settings_);
  ASSERT_TRUE(out.has_value()) << lib::describe_app_error(out.error());
  EXPECT_EQ(test::read_file(home_.root() / "dpkg.state"), "kitty installed 1.0\n");
  // The order shows that apt-get was started by pkexec and not directly. pkexec is handed the full
  // path from the settings folder, not the bare name in the command.
  EXPECT_EQ(home_.read_fake_log(), "pkexec " + apt_path() + " install -y -- kitty\napt-get install -y -- kitty\n");
  // ElementsAre also fails on extra entries, so a run leaves exactly one START and one END.
  EXPECT_THAT(log_entries(), ::testing::ElementsAre("START Install kitty -> " + apt_path() +
                                                        R"( ["install", "-y", "--", "kitty"])",
                                                    "END exit=0 Install kitty"));
  struct stat st {};
  ASSERT_EQ(::stat(log_path().c_str(), &st), 0);
  // The mask drops the file type but keeps the setuid, setgid and sticky bits, so the log must be
  // readable and writable by its owner and carry no other mode bit.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(RunnerTest, LogEntriesQuoteTheArgumentsWithEscapes) {
  PrivilegedCommand cmd{"Odd", "apt-get", {"say \"hi\"", "back\\slash", "tab\there"}};
  // The START entry is written before the outcome is known, so a cancelled run is enough here and
  // its result can be dropped.
  home_.set_env("FAKE_PKEXEC_MODE", "cancel");
  (void)run_privileged(cmd, settings_);
  // Stops the test before entry 0 of an empty list would be read.
  ASSERT_FALSE(log_entries().empty());
  EXPECT_EQ(log_entries()[0], "START Odd -> " + apt_path() + R"( ["say \"hi\"", "back\\slash", "tab\there"])");
}

// Refusals start nothing and write no log entry.
TEST_F(RunnerTest, RefusalsBeforeAnythingStarts) {
  struct Case {
    std::string program;
    bool english;
    AppErrorKind kind;
    std::string message;
  };
  // Two checks in turn: a name off the list is ValidationFailed, a listed name that no settings
  // folder holds is PrivilegeDenied. The list holds bare names, so even the full path of an
  // allowed program is refused. dnf passes the first check and fails the second.
  const std::vector<Case> cases = {
      {"zypper", true, AppErrorKind::ValidationFailed,
       R"(Refusing to elevate privileges for program 'zypper': not on the allowed list ["pacman", "dnf", "apt-get"])"},
      {"/usr/bin/apt-get", true, AppErrorKind::ValidationFailed,
       R"(Refusing to elevate privileges for program '/usr/bin/apt-get': not on the allowed list ["pacman", "dnf", "apt-get"])"},
      {"zypper", false, AppErrorKind::ValidationFailed,
       R"(Erhöhte Rechte für „zypper“ abgelehnt: Das Programm steht nicht auf der erlaubten Liste ["pacman", "dnf", "apt-get"])"},
      {"dnf", true, AppErrorKind::PrivilegeDenied, "Program 'dnf' was not found in the system folders; nothing was run"},
      {"dnf", false, AppErrorKind::PrivilegeDenied,
       "Das Programm „dnf“ wurde in den Systemordnern nicht gefunden; es wurde nichts ausgeführt"},
  };
  for (const auto& c : cases) {
    Language lang(c.english);
    auto r = run_privileged({"Label", c.program, {"install"}}, settings_);
    ASSERT_FALSE(r.has_value()) << c.program;
    EXPECT_EQ(r.error().kind(), c.kind) << c.program;
    EXPECT_EQ(r.error().text(), c.message);
  }
  // One look after the loop covers the whole table, since nothing removes these files between the
  // cases.
  EXPECT_FALSE(fs::exists(log_path()));
  EXPECT_FALSE(fs::exists(home_.fake_log()));
}

// The program itself is looked up in the settings folders alone. A runnable apt-get on PATH must
// not make up for the one removed here.
TEST_F(RunnerTest, AptGetOnlyOnPathIsRefused) {
  fs::remove(sys_ / "apt-get");
  const auto local = test::install_stand_ins(home_.root() / "local-bin", {"apt-get"});
  home_.set_env("PATH", local.string());
  auto r = run_privileged(install_kitty(), settings_);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), AppErrorKind::PrivilegeDenied);
  EXPECT_EQ(r.error().text(), "Program 'apt-get' was not found in the system folders; nothing was run");
  EXPECT_FALSE(fs::exists(log_path()));
}

// A pkexec that is not a root-owned setuid program is never taken from PATH: whoever can
// write that folder would receive every privileged command.
TEST_F(RunnerTest, PkexecFromPathOnlyWhenRootOwnedSetuid) {
  // With the system copy gone, PATH is the only place left where a pkexec could be found.
  fs::remove(sys_ / "pkexec");
  const auto user_bin = test::install_stand_ins(home_.root() / "user-bin", {"pkexec"});
  home_.set_env("PATH", user_bin.string());
  const std::string pk = (user_bin / "pkexec").string();
  for (bool english : {true, false}) {
    Language lang(english);
    auto r = run_privileged(install_kitty(), settings_);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), AppErrorKind::PrivilegeDenied);
    EXPECT_EQ(r.error().text(),
              english ? "No supported graphical privilege elevation helper (pkexec/polkit) found on this system"
                      : "Auf diesem System wurde kein unterstütztes grafisches Werkzeug für erhöhte Rechte "
                        "(pkexec/polkit) gefunden");
  }
  // The fake records its calls, so a missing record shows that neither round started it.
  EXPECT_FALSE(fs::exists(home_.fake_log()));
  // The refusals above hold for any user; what follows needs chown to other owners, which only
  // root may do.
  if (::geteuid() != 0) GTEST_SKIP() << "a root-owned setuid copy can only be made as root";
  // Owned by another user, setuid: still refused.
  ASSERT_EQ(::chown(pk.c_str(), 65534, 65534), 0);
  // The mode is set after the owner because Linux clears the setuid bit when an executable changes
  // hands, even for root. The other way round, the file would be refused for the missing bit and
  // its owner would go untested.
  ASSERT_EQ(::chmod(pk.c_str(), 04755), 0);
  EXPECT_FALSE(run_privileged(install_kitty(), settings_).has_value());
  // Root-owned without the setuid bit: refused.
  ASSERT_EQ(::chown(pk.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(pk.c_str(), 0755), 0);
  EXPECT_FALSE(run_privileged(install_kitty(), settings_).has_value());
  // Each condition alone, setuid or owned by root, has now been refused without the fake being
  // started.
  EXPECT_FALSE(fs::exists(home_.fake_log()));
  // Root-owned and setuid, as every working pkexec is (a genuine one in /usr/local/bin too).
  ASSERT_EQ(::chmod(pk.c_str(), 04755), 0);
  // The same file at the same path is now accepted, so owner and mode made the difference and not
  // the place.
  auto r = run_privileged(install_kitty(), settings_);
  ASSERT_TRUE(r.has_value()) << lib::describe_app_error(r.error());
  EXPECT_THAT(home_.read_fake_log(), HasSubstr("pkexec " + apt_path() + " install -y -- kitty\n"));
}

TEST_F(RunnerTest, ExitCodesOfPkexecAndTheChild) {
  struct Case {
    std::string mode;
    bool english;
    AppErrorKind kind;
    std::string message;
    std::string end;
  };
  // Exit code 126 is a dismissed dialog and 127 a refused authorization, both PrivilegeDenied. A
  // death by signal has no exit code, is logged as -1 and counts as Internal. That message ends in
  // ": " because the excerpt of standard error after it is empty.
  const std::vector<Case> cases = {
      {"cancel", true, AppErrorKind::PrivilegeDenied, "Privilege elevation was cancelled or dismissed by the user",
       "END exit=126 Install kitty"},
      {"cancel", false, AppErrorKind::PrivilegeDenied,
       "Die Abfrage für erhöhte Rechte wurde abgebrochen oder geschlossen", "END exit=126 Install kitty"},
      {"denied", true, AppErrorKind::PrivilegeDenied,
       "Authorization was not granted (wrong password, or this user may not act as administrator) (pkexec exit "
       "code 127)",
       "END exit=127 Install kitty"},
      {"denied", false, AppErrorKind::PrivilegeDenied,
       "Die Berechtigung wurde nicht erteilt (falsches Passwort, oder dieser Benutzer darf nicht als "
       "Administrator handeln) (pkexec-Exit-Code 127)",
       "END exit=127 Install kitty"},
      {"signal", true, AppErrorKind::Internal, "Privileged action 'Install kitty' failed with exit code -1: ",
       "END exit=-1 Install kitty"},
      {"signal", false, AppErrorKind::Internal,
       "Die Aktion mit erhöhten Rechten „Install kitty“ ist mit Exit-Code -1 fehlgeschlagen: ",
       "END exit=-1 Install kitty"},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    // Each case starts without a log, so the two entries counted below are its own. In the first
    // round there is nothing to remove, which is no error.
    fs::remove(log_path(), ec);
    Language lang(c.english);
    home_.set_env("FAKE_PKEXEC_MODE", c.mode);
    auto r = run_privileged(install_kitty(), settings_);
    ASSERT_FALSE(r.has_value()) << c.mode;
    EXPECT_EQ(r.error().kind(), c.kind) << c.mode;
    EXPECT_EQ(r.error().text(), c.message);
    auto entries = log_entries();
    // A failed run still gets its END entry; only a time-out goes without.
    ASSERT_EQ(entries.size(), 2u) << c.mode;
    EXPECT_THAT(entries[0], ::testing::StartsWith("START Install kitty -> "));
    EXPECT_EQ(entries[1], c.end);
  }
}

// The reader keeps the first MiB and reads on, so the child is never hit by SIGPIPE.
TEST_F(RunnerTest, ThreeMebibytesOfOutputKeepOneAndTheChildEndsNormally) {
  home_.set_env("FAKE_PKEXEC_MODE", "flood");
  // The fake gets this path to show that it came through its writes. Output cut at the right size
  // would not prove that alone, as a child killed by SIGPIPE could leave the same first MiB.
  const fs::path done = home_.root() / "flood.done";
  home_.set_env("FAKE_PKEXEC_FLOOD_DONE", done.string());
  auto r = run_privileged(install_kitty(), settings_);
  ASSERT_TRUE(r.has_value()) << lib::describe_app_error(r.error());
  // The cut is exact, at 1,048,576 bytes, and exceeding it does not turn the run into a failure.
  EXPECT_EQ(r->size(), 1024u * 1024u);
  EXPECT_EQ(*r, std::string(1024 * 1024, 'x'));
  EXPECT_TRUE(fs::exists(done)) << "the child's later writes failed";
  EXPECT_EQ(log_entries().back(), "END exit=0 Install kitty");
}

TEST_F(RunnerTest, StandardErrorExcerptIsCutAt2000Characters) {
  home_.set_env("FAKE_PKEXEC_MODE", "stderr");
  const fs::path err = home_.root() / "stderr.txt";
  home_.set_env("FAKE_PKEXEC_STDERR", err.string());
  std::string body;
  // An "ä" takes two bytes in UTF-8, so these 2500 characters are 3750 bytes. A cut at 2000 bytes
  // would fall inside an "ä": 666 pairs make 1998 bytes, the next "E" is byte 1999 and byte 2000
  // is half a letter.
  for (int i = 0; i < 2500; ++i) body += (i % 2) ? "ä" : "E";  // characters, not bytes, are counted
  std::string first2000;
  for (int i = 0; i < 2000; ++i) first2000 += (i % 2) ? "ä" : "E";
  // The blank lines and spaces in front must be trimmed before counting, or they would use up four
  // of the 2000 places. The temporary stream closes at the end of the statement, so the file is
  // complete before the run.
  std::ofstream(err) << "\n\n  " << body << "\n";
  auto r = run_privileged(install_kitty(), settings_);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "Privileged action 'Install kitty' failed with exit code 1: " + first2000 + " [...]");

  // Exactly 2000 characters once trimmed, though 2004 in the file: nothing is cut, so the " [...]"
  // mark must be missing.
  std::ofstream(err, std::ios::trunc) << "\n " << first2000 << " \n";
  r = run_privileged(install_kitty(), settings_);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "Privileged action 'Install kitty' failed with exit code 1: " + first2000);
}

TEST_F(RunnerTest, TimeOutKillsTheChildAndLogsTimeoutWithoutEnd) {
  home_.set_env("FAKE_PKEXEC_MODE", "hang");
  // Short enough to keep the test quick; the message rounds the 300 ms up to "1 seconds".
  settings_.timeout = std::chrono::milliseconds(300);
  for (bool english : {true, false}) {
    std::error_code ec;
    fs::remove(log_path(), ec);
    Language lang(english);
    const auto start = std::chrono::steady_clock::now();
    auto r = run_privileged(install_kitty(), settings_);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), AppErrorKind::Internal);
    EXPECT_EQ(r.error().text(),
              english ? "[timeout] Privileged action 'Install kitty' did not finish in 1 seconds and was stopped; "
                        "its result is unknown, please check the package state"
                      : "[timeout] Die Aktion mit erhöhten Rechten „Install kitty“ ist nicht in 1 Sekunden fertig "
                        "geworden und wurde gestoppt; ihr Ergebnis ist unbekannt, bitte prüfe den Paketstand");
    auto entries = log_entries();
    // TIMEOUT takes the place of END, as there is no exit code to report for a child that was
    // stopped.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_THAT(entries[0], ::testing::StartsWith("START Install kitty -> "));
    EXPECT_EQ(entries[1], "TIMEOUT Install kitty");
  }
}

TEST(PrivilegedTimeoutText, MinutesFromAMinuteOnSecondsBelow) {
  Language en(true);
  EXPECT_EQ(privileged_timeout_text(std::chrono::seconds(1800)), "30 minutes");
  // Whole minutes with the rest dropped: 119 / 60 gives 1.
  EXPECT_EQ(privileged_timeout_text(std::chrono::seconds(119)), "1 minutes");
  EXPECT_EQ(privileged_timeout_text(std::chrono::seconds(59)), "59 seconds");
  // Less than a second is shown as 1, never as 0.
  EXPECT_EQ(privileged_timeout_text(std::chrono::milliseconds(200)), "1 seconds");
  Language de(false);
  EXPECT_EQ(privileged_timeout_text(std::chrono::seconds(1800)), "30 Minuten");
  EXPECT_EQ(privileged_timeout_text(std::chrono::seconds(5)), "5 Sekunden");
}

// The size before the append decides. A log of exactly 1,048,576 bytes still takes the new entry
// and so ends above the limit; the next append would move it away.
TEST(PrivilegedLog, RotatesOnlyAboveOneMebibyte) {
  test::TempHome home;
  const fs::path dir = home.data() / "zarnwick";
  const fs::path log = dir / "privileged-actions.log";
  const fs::path old = dir / "privileged-actions.log.1";
  fs::create_directories(dir);
  {
    std::ofstream(old) << "older\n";
    std::ofstream(log) << std::string(1048576, 'a');
  }
  append_privileged_log("TIMEOUT x");
  const std::string kept = test::read_file(log);
  ASSERT_GT(kept.size(), 1048576u);
  EXPECT_EQ(kept.substr(0, 1048576), std::string(1048576, 'a'));
  // The tail is taken straight from the file, not through lines_of, so its newline is part of the
  // comparison.
  EXPECT_EQ(entry_of(kept.substr(1048576)), "TIMEOUT x\n");
  EXPECT_EQ(test::read_file(old), "older\n");

  // One byte over the limit: the full log replaces the older ".1" file, so a single old log is
  // kept, and the entry starts a new one.
  std::ofstream(log, std::ios::trunc) << std::string(1048577, 'b');
  append_privileged_log("END exit=0 y");
  EXPECT_EQ(test::read_file(old), std::string(1048577, 'b'));
  const auto lines = lines_of(test::read_file(log));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(entry_of(lines[0]), "END exit=0 y");
  // lines_of gives the same result with or without a final newline, so that is checked on the raw
  // text.
  EXPECT_EQ(test::read_file(log).back(), '\n');
}

TEST(PrivilegedLog, CreatesTheDataFolderAndNeverFails) {
  test::TempHome home;
  append_privileged_log("START a -> /usr/bin/apt-get []");
  EXPECT_EQ(lines_of(test::read_file(home.data() / "zarnwick/privileged-actions.log")).size(), 1u);
  // A data folder that cannot be made: nothing is written, nothing breaks.
  fs::remove_all(home.data());
  // A plain file in the folder's place stops its creation even for root, whom missing permissions
  // would not stop.
  std::ofstream(home.data()) << "a file where the folder should be";
  append_privileged_log("START b -> /usr/bin/apt-get []");
  EXPECT_TRUE(fs::is_regular_file(home.data()));
}

TEST(SystemFolders, FirstExecutableInFolderOrder) {
  test::TempHome home;
  const auto a = home.root() / "a";
  const auto b = test::install_stand_ins(home.root() / "b", {"apt-get"});
  fs::create_directories(a);
  std::ofstream(a / "apt-get") << "#!/bin/sh\n";  // not executable: skipped
  // The slash at the end of the second folder must not show up doubled in the path that is found.
  const std::vector<std::string> folders = {a.string(), b.string() + "/"};
  EXPECT_EQ(find_in_system_folders("apt-get", folders), (b / "apt-get").string());
  // An empty name must not match the folder itself.
  EXPECT_EQ(find_in_system_folders("", folders), std::nullopt);
  // This file exists and is executable, so the slash in the name is what gets it refused: a name
  // may not lead into a subfolder.
  EXPECT_EQ(find_in_system_folders("b/apt-get", {home.root().string()}), std::nullopt);
  EXPECT_EQ(find_in_system_folders("missing", folders), std::nullopt);
  EXPECT_EQ(system_program_folders(), (std::vector<std::string>{"/usr/bin", "/usr/sbin", "/bin", "/sbin"}));
  // Runs against the real machine; /usr/bin comes first in the list, so it wins where /bin holds
  // sh as well.
  EXPECT_EQ(find_system_program("sh"), "/usr/bin/sh");
}

}  // namespace
}  // namespace zarnwick::privilege
