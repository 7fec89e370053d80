// The apt backend and the guards every backend shares, against stand-ins for dpkg-query,
// apt-get and pkexec in a temporary folder handed to the backend and the runner as the system
// folders. The stand-ins keep the "installed" packages in a test file; nothing real is changed.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib/app_error.hpp"
#include "lib/lang_guard.hpp"
#include "packages/apt_backend.hpp"
#include "packages/package_store.hpp"
#include "privilege/runner.hpp"
#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"
#include "backend_fixture.hpp"

namespace zarnwick::packages {
namespace {
namespace fs = std::filesystem;
using lib::AppErrorKind;
using ::testing::ElementsAre;

using Language = test::LanguageScope;

// The start of what one status query leaves in the call log; tests append the package name and a
// newline. The format ends in a real newline, so each logged query takes up two lines.
const std::string kQuery = "dpkg-query -W -f=${db:Status-Status} ${Version}\n -- ";

class AptTest : public test::BackendFixture {
 protected:
  // sim_ and state_ have their values before this body runs, so it can use them. The state file
  // starts out empty, which means that no package is installed.
  AptTest() : BackendFixture("apt", {"pkexec", "apt-get", "dpkg-query"}, {"FAKE_APT_GET_MODE", "FAKE_DPKG_QUERY_MODE"}) {
    fs::create_directories(sim_);
    home_.set_env("FAKE_DPKG_STATE", state_.string());
    home_.set_env("FAKE_APT_SIM", sim_.string());
    std::ofstream(state_, std::ios::trunc).flush();
  }
  void set_state(const std::string& lines) { std::ofstream(state_, std::ios::trunc) << lines; }
  // The file is named after the action and the package, as in remove-kitty. Without one, the
  // simulation reports no removals.
  void set_sim(const std::string& file, const std::string& text) { std::ofstream(sim_ / file) << text; }
  std::string privileged_log() { return test::read_file(home_.data() / "zarnwick/privileged-actions.log"); }

  fs::path sim_ = home_.root() / "sim";
  fs::path state_ = home_.root() / "dpkg.state";
  // Built from members of the base fixture, which exist by then. The password file is handed in as
  // well, so the login-shell guard reads a file that the tests can rewrite.
  AptBackend apt_{store_, {{sys_.string()}, passwd_}};
};

TEST_F(AptTest, QueryReadsTheFirstLineOfDpkgQuery) {
  // That is 3 for "-f=", 19 for the status field, 1 for the space, 10 for the version field and 1
  // for the newline; a newline written as a backslash and an n would make it 35.
  EXPECT_EQ(kDpkgQueryFormat.size(), 34u);
  struct Case {
    std::string state;
    std::string mode;
    PackageStatus expected;
  };
  // Only the status "installed" counts: config-files means the package was removed and its
  // configuration left behind, so no version is given. The last field is false for an installed
  // package without a record and empty for one that is not installed.
  const std::vector<Case> cases = {
      {"kitty installed 0.26.5-5\n", "", {"kitty", true, "0.26.5-5", false}},
      {"kitty installed\n", "", {"kitty", true, std::nullopt, false}},
      {"kitty installed 0.26.5-5\n", "crlf", {"kitty", true, "0.26.5-5", false}},
      {"kitty config-files 0.26.5-5\n", "", {"kitty", false, std::nullopt, std::nullopt}},
      {"kitty not-installed\n", "", {"kitty", false, std::nullopt, std::nullopt}},
      {"fish installed 3.6\n", "", {"kitty", false, std::nullopt, std::nullopt}},  // exits 1: not found
      {"kitty installed 1\n", "fail", {"kitty", false, std::nullopt, std::nullopt}},  // ran and failed
  };
  for (const auto& c : cases) {
    set_state(c.state);
    home_.set_env("FAKE_DPKG_QUERY_MODE", c.mode.empty() ? std::nullopt : std::optional(c.mode));
    auto s = apt_.query_installed("kitty");
    ASSERT_TRUE(s.has_value()) << c.state << c.mode << ": " << lib::describe_app_error(s.error());
    EXPECT_EQ(*s, c.expected) << c.state << c.mode;
    // calls() hands over the log and starts it afresh, so each case sees just its own query. The
    // four arguments are -W, the format, -- and the name.
    EXPECT_EQ(calls(), kQuery + "kitty\n") << "exactly four arguments";
  }
  home_.set_env("FAKE_DPKG_QUERY_MODE", std::nullopt);
  set_state("kitty installed 0.26\n");
  record("kitty", true);
  // The flag follows the verified mark in the record, not the mere presence of a record.
  EXPECT_EQ(apt_.query_installed("kitty")->verified_record, true);
  record("kitty", false);
  EXPECT_EQ(apt_.query_installed("kitty")->verified_record, false);
}

TEST_F(AptTest, BadNamesAreRefusedBeforeAnythingRuns) {
  for (bool english : {true, false}) {
    Language lang(english);
    // For apt-get a trailing minus asks for removal and a trailing plus for installation, even
    // behind the -- that ends the options. Such names must therefore be refused before they reach
    // it.
    for (const std::string& name : std::vector<std::string>{"g++", "foo-", "-x", "a/b", ""}) {
      const std::string msg = english ? "Invalid package name: '" + name + "'" : "Ungültiger Paketname: „" + name + "“";
      const auto refused = lib::AppError::validation_failed(msg);
      EXPECT_EQ(test::error_of(apt_.query_installed(name)), refused);
      EXPECT_EQ(test::error_of(apt_.install(name, runner_)), refused);
      EXPECT_EQ(test::error_of(apt_.remove(name, runner_)), refused);
      EXPECT_EQ(test::error_of(apt_.plan_remove(name)), refused);
      // plan_install checks each name, so a valid kitty in front does not carry the bad one
      // through.
      EXPECT_EQ(test::error_of(apt_.plan_install({"kitty", name})),
                lib::AppError::validation_failed(english ? "Invalid package name for installation: '" + name + "'"
                                                         : "Ungültiger Paketname zum Installieren: „" + name + "“"));
    }
    EXPECT_EQ(test::error_of(apt_.plan_install({})),
              lib::AppError::validation_failed(english ? "No packages specified for installation"
                                                       : "Es wurden keine Pakete zum Installieren angegeben"));
  }
  EXPECT_FALSE(fs::exists(home_.fake_log()));
  EXPECT_TRUE(is_valid_package_name("g++"));  // only apt refuses a trailing sign
}

TEST_F(AptTest, InstallPlanNamesEveryPackage) {
  auto p = apt_.plan_install({"kitty", "fish"});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(*p, (PackagePlan{{"kitty", "fish"},
                             "apt-get",
                             {"install", "-y", "--", "kitty", "fish"},
                             "Install kitty, fish via apt (Debian / Ubuntu)"}));
  Language de(false);
  EXPECT_EQ(apt_.plan_install({"kitty"})->display_summary, "kitty über apt installieren (Debian / Ubuntu)");
  EXPECT_EQ(apt_.id(), "apt");
  EXPECT_EQ(apt_.label(), "APT (Debian / Ubuntu)");
}

TEST_F(AptTest, InstallSimulatesRunsThroughPkexecAndRecordsTheConfirmedPackage) {
  auto r = apt_.install("kitty", runner_);
  ASSERT_TRUE(r.has_value()) << lib::describe_app_error(r.error());
  EXPECT_EQ(calls(), kQuery + "kitty\n" + "apt-get -s install -- kitty\n" + "pkexec " + sys("apt-get") +
                         " install -y -- kitty\n" + "apt-get install -y -- kitty\n" + kQuery + "kitty\n");
  auto rec = records();
  ASSERT_EQ(rec.size(), 1u);
  // installed_at is compared with itself, because the time cannot be known beforehand.
  EXPECT_EQ(rec[0], (PackageMetadataRecord{"kitty", "apt", rec[0].installed_at, "1.0", true}));
  EXPECT_THAT(privileged_log(), ::testing::HasSubstr(" START Install kitty via apt (Debian / Ubuntu) -> " +
                                                     sys("apt-get") + R"( ["install", "-y", "--", "kitty"])" + "\n"));
  // A second installation is refused: the program installed it.
  for (bool english : {true, false}) {
    // The record is verified by now, so the refusal names Zarnwick as the installer; without such
    // a record the package counts as pre-existing.
    Language lang(english);
    EXPECT_EQ(test::error_of(apt_.install("kitty", runner_)),
              lib::AppError::validation_failed(english ? "Package 'kitty' is already installed by Zarnwick."
                                                       : "Das Paket „kitty“ hat Zarnwick schon installiert."));
  }
}

TEST_F(AptTest, InstallNeverTakesOverAPreExistingPackage) {
  set_state("kitty installed 0.26\n");
  const auto msg = lib::AppError::validation_failed(
      "Package 'kitty' is already installed on the system as a pre-existing package. Zarnwick will not overwrite "
      "or take ownership of pre-existing system components.");
  // An unconfirmed record gives no ownership, so both rounds must be refused with the same
  // message.
  for (bool unconfirmed_record : {false, true}) {
    if (unconfirmed_record) record("kitty", false);
    for (bool english : {true, false}) {
      Language lang(english);
      EXPECT_EQ(test::error_of(apt_.install("kitty", runner_)), msg);
    }
  }
  // Two rounds in two languages make four queries and nothing else: the refusal comes before the
  // simulation.
  EXPECT_EQ(calls(), kQuery + "kitty\n" + kQuery + "kitty\n" + kQuery + "kitty\n" + kQuery + "kitty\n");
}

TEST_F(AptTest, InstallPreCheck) {
  // The simulation would remove b, a:amd64 and kitty itself, and the message names "a, b": the
  // architecture is cut off, kitty is left out and the rest is sorted.
  set_sim("install-kitty", "Inst kitty (1 Debian:12 [amd64])\nRemv b [1]\nRemv a:amd64 [2]\nRemv kitty [0]\n");
  for (bool english : {true, false}) {
    Language lang(english);
    EXPECT_EQ(test::error_of(apt_.install("kitty", runner_)),
              lib::AppError::validation_failed(
                  english ? "Installing 'kitty' would remove other packages (a, b); Zarnwick will not install it."
                          : "Die Installation von „kitty“ würde andere Pakete entfernen (a, b); Zarnwick installiert "
                            "es nicht."));
  }
  // Removing only an older build of itself is no reason to refuse.
  set_sim("install-kitty", "Remv kitty:amd64 [0]\nInst kitty (1 Debian:12 [amd64])\n");
  EXPECT_TRUE(apt_.install("kitty", runner_).has_value());
  // The run above installed kitty and recorded it. Both traces must go, or the next attempts would
  // be refused as already installed before they reach the simulation. Calling calls() empties the
  // log, so the pkexec check at the end covers only what follows.
  set_state("");
  fs::remove(store_);
  calls();

  // A simulation that fails stops the installation; it is not read as an empty list of removals.
  home_.set_env("FAKE_APT_GET_MODE", "simfail");
  for (bool english : {true, false}) {
    Language lang(english);
    EXPECT_EQ(test::error_of(apt_.install("kitty", runner_)),
              lib::AppError::internal(english ? "Could not simulate the installation of 'kitty'; nothing was installed."
                                              : "Die Installation von „kitty“ ließ sich nicht probeweise durchspielen; "
                                                "es wurde nichts installiert."));
  }
  home_.set_env("FAKE_APT_GET_MODE", std::nullopt);

  // A missing apt-get gives adapter_not_found, a different kind of error from a simulation that
  // ran and failed.
  fs::remove(sys_ / "apt-get");
  for (bool english : {true, false}) {
    Language lang(english);
    EXPECT_EQ(test::error_of(apt_.install("kitty", runner_)),
              lib::AppError::adapter_not_found(english ? "apt-get was not found; cannot check the installation"
                                                       : "apt-get wurde nicht gefunden; die Installation kann nicht "
                                                         "geprüft werden"));
  }
  set_state("kitty installed 2\n");
  EXPECT_TRUE(apt_.query_installed("kitty")->installed) << "dpkg-query still answers";
  EXPECT_THAT(calls(), ::testing::Not(::testing::HasSubstr("pkexec")));
  EXPECT_TRUE(records().empty());
}

TEST_F(AptTest, AFailedOrUnconfirmedInstallation) {
  home_.set_env("FAKE_PKEXEC_MODE", "cancel");
  EXPECT_EQ(test::error_of(apt_.install("kitty", runner_)).text(), "Privilege elevation was cancelled or dismissed by the user");
  EXPECT_FALSE(fs::exists(store_)) << "a failed run leaves no record";
  home_.set_env("FAKE_PKEXEC_MODE", std::nullopt);

  // The package manager ran but the package is not there: an unconfirmed record, never removed.
  home_.set_env("FAKE_APT_GET_MODE", "ghost");
  auto r = apt_.install("kitty", runner_);
  ASSERT_FALSE(r.has_value());
  EXPECT_THAT(r.error().text(), ::testing::StartsWith("Package 'kitty' ran through the package manager"));
  ASSERT_EQ(records().size(), 1u);
  EXPECT_FALSE(records()[0].verified);
  // Even when kitty turns up later, the unconfirmed record gives no right to remove it.
  set_state("kitty installed 1\n");
  EXPECT_EQ(test::error_of(apt_.plan_remove("kitty")),
            lib::AppError::internal("Refusing to remove pre-existing system package 'kitty'! Zarnwick only "
                                    "uninstalls packages it installed itself."));
}

TEST_F(AptTest, RemovalPlanGuards) {
  // The set-up grows step by step to reach one guard after another: not installed, not installed
  // by Zarnwick, login shell, and finally the apt-get simulation.
  for (bool english : {true, false}) {
    Language lang(english);
    EXPECT_EQ(test::error_of(apt_.plan_remove("kitty")), lib::AppError::validation_failed("Package 'kitty' is not installed."));
  }
  set_state("kitty installed 1\nfish installed 3\nnushell installed 0.9\n");
  for (bool english : {true, false}) {
    Language lang(english);
    EXPECT_EQ(test::error_of(apt_.plan_remove("kitty")),
              lib::AppError::internal("Refusing to remove pre-existing system package 'kitty'! Zarnwick only "
                                      "uninstalls packages it installed itself."));
  }
  record("kitty", true);
  record("fish", true);
  record("nushell", true);
  // kitty-doc comes twice, the second time with ":all" and a carriage return, and is reported
  // once. The line for kitty itself is not a dependent.
  set_sim("remove-kitty", "Remv kitty-doc [1]\nRemv kitty:amd64 [1]\nRemv kitty-doc:all [1]\r\nRemv kitty-shell [1]\n");
  auto p = apt_.plan_remove("kitty");
  ASSERT_TRUE(p.has_value()) << lib::describe_app_error(p.error());
  // A plan succeeds in spite of dependents and lists them, whereas remove refuses in the same
  // situation.
  EXPECT_EQ(*p, (PackageRemovalPlan{"kitty", "apt-get", {"remove", "-y", "--", "kitty"}, {"kitty-doc", "kitty-shell"},
                                    "Remove kitty via apt"}));
  {
    Language de(false);
    // The plan's summary stays English in both languages, unlike the text that remove writes to
    // the log.
    EXPECT_EQ(apt_.plan_remove("kitty")->display_summary, "Remove kitty via apt");
  }
  // The login shell, from the password file and from SHELL; "nu" is the package "nushell".
  struct Shell {
    std::string passwd_shell;
    // The value for SHELL, or nothing to unset it. In the second case fish is found only through
    // this variable, since the password file says /bin/sh.
    std::optional<std::string> env;
    std::string package;
    std::string shown;
  };
  for (const auto& c : std::vector<Shell>{{"/usr/bin/fish", std::nullopt, "fish", "/usr/bin/fish"},
                                          {"/bin/sh", "/opt/fish/bin/fish", "fish", "/opt/fish/bin/fish"},
                                          {"/home/me/.cargo/bin/nu", std::nullopt, "nushell", "/home/me/.cargo/bin/nu"}}) {
    set_login_shell(c.passwd_shell);
    home_.set_env("SHELL", c.env);
    for (bool english : {true, false}) {
      Language lang(english);
      EXPECT_EQ(test::error_of(apt_.plan_remove(c.package)),
                lib::AppError::validation_failed(
                    english ? "'" + c.package + "' is your login shell (" + c.shown + "); Zarnwick will not remove it."
                            : "„" + c.package + "“ ist deine Anmelde-Shell (" + c.shown + "); Zarnwick entfernt es nicht."));
    }
  }
  // fish was refused above for being the login shell; once neither source names it, the plan goes
  // through.
  set_login_shell("/bin/sh");
  home_.set_env("SHELL", std::nullopt);
  EXPECT_TRUE(apt_.plan_remove("fish").has_value());

  // Unknown dependents stop the plan, because an empty list would read as "nobody needs it".
  home_.set_env("FAKE_APT_GET_MODE", "simfail");
  for (bool english : {true, false}) {
    Language lang(english);
    EXPECT_EQ(test::error_of(apt_.plan_remove("kitty")),
              lib::AppError::internal(english ? "Could not check which packages depend on 'kitty'; nothing was removed."
                                              : "Es ließ sich nicht prüfen, welche Pakete „kitty“ brauchen; es wurde "
                                                "nichts entfernt."));
  }
  fs::remove(sys_ / "apt-get");
  for (bool english : {true, false}) {
    Language lang(english);
    EXPECT_EQ(test::error_of(apt_.plan_remove("kitty")),
              lib::AppError::adapter_not_found(english ? "apt-get was not found; cannot check dependents"
                                                       : "apt-get wurde nicht gefunden; abhängige Pakete können nicht "
                                                         "geprüft werden"));
  }
}

TEST_F(AptTest, RemoveRunsOnlyForAnOwnUnneededPackage) {
  set_state("kitty installed 1\n");
  record("kitty", true);
  set_sim("remove-kitty", "Remv kitty [1]\nRemv kitty-shell [1]\nRemv b-tool [1]\n");
  for (bool english : {true, false}) {
    Language lang(english);
    EXPECT_EQ(test::error_of(apt_.remove("kitty", runner_)),
              lib::AppError::validation_failed(
                  english ? "Package 'kitty' is needed by other packages (b-tool, kitty-shell); Zarnwick will not "
                            "remove it."
                          : "Das Paket „kitty“ wird von anderen Paketen gebraucht (b-tool, kitty-shell); Zarnwick "
                            "entfernt es nicht."));
  }
  // The refusal must come before pkexec starts, and it must leave the record verified.
  EXPECT_TRUE(records().at(0).verified);
  EXPECT_THAT(calls(), ::testing::Not(::testing::HasSubstr("pkexec")));

  // Without this file the simulation names no other package, so the same call now succeeds and the
  // record goes together with the package.
  fs::remove(sim_ / "remove-kitty");
  {
    Language de(false);
    auto r = apt_.remove("kitty", runner_);
    ASSERT_TRUE(r.has_value()) << lib::describe_app_error(r.error());
  }
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(test::read_file(state_), "");
  // The description in the log follows the language; the program and its arguments do not change.
  EXPECT_THAT(privileged_log(), ::testing::HasSubstr(" START Von Zarnwick installiertes Paket kitty entfernen -> " +
                                                     sys("apt-get") + R"( ["remove", "-y", "--", "kitty"])" + "\n"));
}

TEST_F(AptTest, RemovingAVanishedPackageOnlyForgetsIt) {
  record("kitty", true);
  record("fish", true);
  // The record says that Zarnwick installed kitty, but the system no longer has it. remove then
  // succeeds by dropping that one record and leaves the one for fish alone.
  ASSERT_TRUE(apt_.remove("kitty", runner_).has_value());
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].name, "fish");
  ASSERT_TRUE(apt_.remove("bat", runner_).has_value()) << "no record, nothing to forget";
  // One status query for each call and no apt-get, not even a simulation.
  EXPECT_EQ(calls(), kQuery + "kitty\n" + kQuery + "bat\n");
}

TEST_F(AptTest, AFailedRemovalRestoresTheRecordUnlessItTimedOut) {
  set_state("kitty installed 1\n");
  record("kitty", true);
  // A cancelled prompt means that apt-get did not run, so the record must be verified afterwards,
  // or a later attempt would be refused.
  home_.set_env("FAKE_PKEXEC_MODE", "cancel");
  EXPECT_EQ(test::error_of(apt_.remove("kitty", runner_)).kind(), AppErrorKind::PrivilegeDenied);
  EXPECT_TRUE(records().at(0).verified);

  home_.set_env("FAKE_PKEXEC_MODE", "hang");
  privilege::PkexecRunner impatient({.folders = {sys_.string()}, .timeout = std::chrono::milliseconds(200)});
  auto r = apt_.remove("kitty", impatient);
  ASSERT_FALSE(r.has_value());
  EXPECT_THAT(r.error().text(), ::testing::StartsWith("[timeout] "));
  // After a time-out it is open how far the removal got. The record stays but is no longer
  // verified, so Zarnwick gives up its claim to the package.
  EXPECT_FALSE(records().at(0).verified);
  EXPECT_EQ(test::error_of(apt_.plan_remove("kitty")).kind(), AppErrorKind::Internal) << "now refused as not its own";
}

// A query without an answer says nothing about the package: nothing may act on it.
TEST_F(AptTest, AnUnansweredQueryChangesNothing) {
  set_state("kitty installed 1\n");
  record("kitty", true);
  const auto unknown_en =
      lib::AppError::internal("Could not determine whether package 'kitty' is installed; nothing was changed.");
  const auto unknown_de = lib::AppError::internal(
      "Ob das Paket „kitty“ installiert ist, ließ sich nicht feststellen; es wurde nichts geändert.");
  // Without the program there is no answer at all. That differs from a query that ran and failed,
  // which counts as "not installed" in the first test.
  fs::remove(sys_ / "dpkg-query");
  for (bool english : {true, false}) {
    Language lang(english);
    const auto& unknown = english ? unknown_en : unknown_de;
    EXPECT_EQ(test::error_of(apt_.query_installed("kitty")), unknown);
    EXPECT_EQ(test::error_of(apt_.install("fish", runner_)), lib::AppError::internal(
        english ? "Could not determine whether package 'fish' is installed; nothing was changed."
                : "Ob das Paket „fish“ installiert ist, ließ sich nicht feststellen; es wurde nichts geändert."));
    // If the missing answer were read as "not installed", remove would take kitty for vanished and
    // delete its record.
    EXPECT_EQ(test::error_of(apt_.remove("kitty", runner_)), unknown);
    EXPECT_EQ(test::error_of(apt_.plan_remove("kitty")), unknown);
  }
  EXPECT_EQ(records().size(), 1u) << "the record is kept";
  EXPECT_FALSE(fs::exists(home_.fake_log())) << "nothing ran";

  // A query that hangs is killed at the probe's time-out: the same answer.
  test::install_stand_ins(sys_, {"dpkg-query"});
  home_.set_env("FAKE_DPKG_QUERY_MODE", "hang");
  EXPECT_EQ(test::error_of(apt_.remove("kitty", runner_)), unknown_en);
  EXPECT_EQ(records().size(), 1u);
  EXPECT_THAT(calls(), ::testing::Not(::testing::HasSubstr("pkexec")));
}

TEST_F(AptTest, AnUnreadableRecordStopsEverythingButThePlan) {
  // One byte above the limit: 1,048,577 spaces. The path is made relative to the home folder for
  // write.
  home_.write(fs::relative(store_, home_.home()), std::string(1024 * 1024 + 1, ' '));
  const std::string msg = "package record is not a plain file of at most 1 MiB: " + store_.string();
  // The status answer includes what the record says, so even a plain query fails, and the next
  // three calls fail with the same text.
  EXPECT_EQ(test::error_of(apt_.query_installed("kitty")), lib::AppError::validation_failed(msg));
  EXPECT_EQ(test::error_of(apt_.install("kitty", runner_)), lib::AppError::validation_failed(msg));
  EXPECT_EQ(test::error_of(apt_.remove("kitty", runner_)), lib::AppError::validation_failed(msg));
  EXPECT_EQ(test::error_of(apt_.plan_remove("kitty")), lib::AppError::validation_failed(msg));
  // Planning an installation looks at the names alone and needs no record.
  EXPECT_TRUE(apt_.plan_install({"kitty"}).has_value());
}

TEST_F(AptTest, AvailableFromTheSnapshotOrTheProgram) {
  system::SystemInfo none;
  system::SystemInfo listed;
  // Dnf is the main manager here and Apt only appears further down the list, which is enough.
  listed.package_manager = system::PackageManagerInfo{system::PackageManagerKind::Dnf,
                                                      {system::PackageManagerKind::Dnf, system::PackageManagerKind::Apt}};
  EXPECT_TRUE(apt_.is_available(none));
  // Either source is enough: with the program gone, the empty snapshot gives false while the one
  // that lists Apt still gives true.
  fs::remove(sys_ / "apt-get");
  EXPECT_FALSE(apt_.is_available(none));
  EXPECT_TRUE(apt_.is_available(listed));
  const auto path_bin = test::install_stand_ins(home_.root() / "path-bin", {"apt-get"});
  home_.set_env("PATH", path_bin.string());
  EXPECT_TRUE(apt_.is_available(none)) << "found on PATH";
}

// ---- read only, on this machine's own package database ------------------------------

std::pair<std::string, int> shell_output(const std::string& command) {
  // Returns the output with the raw status from pclose: 0 stands for exit code 0, and -1 comes
  // back when popen fails. For a pipeline, it is the status of the last command.
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return {"", -1};
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  return {out, ::pclose(p)};
}

TEST(AptOnThisMachine, RealDpkgQueryGivesBashsVersion) {
  if (!fs::exists("/usr/bin/dpkg-query")) GTEST_SKIP() << "not a dpkg system";
  test::TempHome home;
  // No folders are passed, so the machine's real programs are used. The record file would lie in
  // the temporary home and is not there, hence the false in the expected status.
  AptBackend apt(home.data() / "zarnwick/installed_packages.json");
  // The single quotes keep the shell from expanding ${Version} itself, and without a newline in
  // the format the output is the bare version.
  auto [expected, rc] = shell_output("/usr/bin/dpkg-query -W -f='${Version}' bash");
  ASSERT_EQ(rc, 0);
  auto s = apt.query_installed("bash");
  ASSERT_TRUE(s.has_value()) << lib::describe_app_error(s.error());
  EXPECT_EQ(*s, (PackageStatus{"bash", true, expected, false}));
  auto missing = apt.query_installed("zarnwick-no-such-package");
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->installed);
}

TEST(AptOnThisMachine, RealDependentsEqualTheSimulatedRemovals) {
  if (!fs::exists("/usr/bin/apt-get")) GTEST_SKIP() << "not an apt system";
  test::TempHome home;
  AptBackend apt(home.data() / "zarnwick/installed_packages.json");
  // Must be installed and needed by some other package, or the test fails at the check for an
  // empty list.
  const std::string lib_name = "libsodium23";  // installed by the set-up script
  const auto start = std::chrono::steady_clock::now();
  // sed takes the name from each Remv line up to a space or colon, grep drops the library itself,
  // and sort -u in the C locale gives byte order without repeats, the form expected from
  // apt_dependents. rc belongs to sort, so a failing apt-get shows only as empty output.
  auto [sim, rc] = shell_output("LC_ALL=C LANG=C /usr/bin/apt-get -s remove -- " + lib_name +
                                " | sed -n 's/^Remv \\([^ :]*\\).*/\\1/p' | grep -vx " + lib_name + " | LC_ALL=C sort -u");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(rc, 0);
  std::vector<std::string> expected;
  for (std::size_t at = 0; at < sim.size();) {
    auto nl = sim.find('\n', at);
    expected.push_back(sim.substr(at, nl - at));
    at = nl + 1;
  }
  ASSERT_FALSE(expected.empty()) << lib_name << " has no dependents here";
  auto deps = apt.apt_dependents(lib_name);
  // took measures the same simulation run from the shell. Only when that was slow too is a missing
  // answer blamed on the machine; otherwise the assertion below fails.
  if (!deps && took > std::chrono::seconds(4))
    GTEST_SKIP() << "apt-get -s took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                 << " ms on this loaded machine, longer than the probe's time-out";
  ASSERT_TRUE(deps.has_value()) << lib::describe_app_error(deps.error());
  EXPECT_EQ(*deps, expected);
}

}  // namespace
}  // namespace zarnwick::packages
