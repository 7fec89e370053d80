// The dnf backend against stand-ins for rpm, dnf and pkexec in a temporary folder handed to
// the backend and the runner as the system folders; nothing real is changed.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib/app_error.hpp"
#include "lib/lang_guard.hpp"
#include "packages/dnf_backend.hpp"
#include "packages/package_store.hpp"
#include "privilege/runner.hpp"
#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"
#include "backend_fixture.hpp"

namespace zarnwick::packages {
namespace {
namespace fs = std::filesystem;
using Language = test::LanguageScope;

const std::string kVersionQuery = "rpm -q --queryformat %{VERSION}-%{RELEASE} -- ";
// The format holds a backslash and an n, not a line break: rpm expands them itself, and the log
// shows them unexpanded.
const std::string kRequiresQuery = "rpm -q --whatrequires --queryformat %{NAME}\\n -- ";

// The fake rpm takes its answers from files: state_ holds one "name version" line for each
// installed package, and requires_ holds one file per package, named after it, listing what needs
// it.
class DnfTest : public test::BackendFixture {
 protected:
  DnfTest() : BackendFixture("dnf", {"pkexec", "rpm", "dnf"}, {"FAKE_RPM_MODE", "FAKE_DNF_MODE", "FAKE_DNF_VERSION"}) {
    fs::create_directories(requires_);
    home_.set_env("FAKE_RPM_STATE", state_.string());
    home_.set_env("FAKE_RPM_REQUIRES", requires_.string());
    // Creates an empty state file, so each test starts with nothing installed.
    std::ofstream(state_).flush();
  }
  void set_state(const std::string& lines) { std::ofstream(state_, std::ios::trunc) << lines; }
  void set_requires(const std::string& name, const std::string& text) { std::ofstream(requires_ / name) << text; }

  fs::path requires_ = home_.root() / "requires";
  fs::path state_ = home_.root() / "rpm.state";
  DnfBackend dnf_{store_, {{sys_.string()}, passwd_}};
};

TEST_F(DnfTest, VersionQuery) {
  // "%{NAME}" has 7 characters, and the backslash and n make 9; a real line break would give 8.
  EXPECT_EQ(kRpmNameFormat.size(), 9u);
  struct Case {
    std::string state, mode;
    PackageStatus expected;
  };
  // Row two has kitty in the state, but rpm prints nothing; in row four the query fails. Both read
  // as not installed, with no version, and not as an error. Only a missing rpm is an error, as
  // MissingRpm shows.
  const std::vector<Case> cases = {
      {"kitty 0.31.0-1.fc39\n", "", {"kitty", true, "0.31.0-1.fc39", false}},
      {"kitty 0.31.0-1.fc39\n", "empty", {"kitty", false, std::nullopt, std::nullopt}},
      {"fish 3.7-1\n", "", {"kitty", false, std::nullopt, std::nullopt}},
      {"kitty 1-1\n", "fail", {"kitty", false, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    set_state(c.state);
    home_.set_env("FAKE_RPM_MODE", c.mode.empty() ? std::nullopt : std::optional(c.mode));
    auto s = dnf_.query_installed("kitty");
    ASSERT_TRUE(s.has_value()) << c.state << c.mode << ": " << lib::describe_app_error(s.error());
    EXPECT_EQ(*s, c.expected) << c.state << c.mode;
    // The five are -q, --queryformat, the format, -- and the name; the format must reach rpm as
    // one argument. The full match also shows that one query is enough for a status.
    EXPECT_EQ(calls(), kVersionQuery + "kitty\n") << "exactly five arguments";
  }
  EXPECT_EQ(parse_rpm_query_output(" \t1.2-3\r\n").version, "1.2-3");
}

// Each line is trimmed first, then dropped if it is empty, is the package itself, or contains
// white space or a colon, which keeps rpm's messages out of the names. What remains is sorted
// without repeats.
TEST_F(DnfTest, DependentsLines) {
  struct Case {
    std::string output;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"kitty-doc\nkitty\nkitty-doc\r\n", {"kitty-doc"}},
      {"zsh-x\n  b-tool  \nerror: something went wrong\nhas space\nkey:value\n\n", {"b-tool", "zsh-x"}},
      {"a\u00a0b\nc\u2003\n", {"c"}},  // a no-break space inside is white space too; trimmed at the end
  };
  for (const auto& c : cases) EXPECT_EQ(rpm_dependents(c.output, "kitty"), c.expected) << c.output;
  // The position moves on with each call: kitty is skipped, the last line counts without a line
  // break, and after it there is nothing more.
  std::size_t at = 0;
  const std::string out = "kitty\nfoo\nbar";
  EXPECT_EQ(next_rpm_dependent(out, at, "kitty"), "foo");
  EXPECT_EQ(next_rpm_dependent(out, at, "kitty"), "bar");
  EXPECT_EQ(next_rpm_dependent(out, at, "kitty"), std::nullopt);
}

TEST_F(DnfTest, RemovalPlanAsksRpmWhatRequires) {
  set_state("kitty 1-1\n");
  record("kitty");
  // Nothing requires it: rpm exits 1 with its "no package requires" line.
  auto p = dnf_.plan_remove("kitty");
  ASSERT_TRUE(p.has_value()) << lib::describe_app_error(p.error());
  EXPECT_EQ(*p, (PackageRemovalPlan{"kitty", "dnf", {"remove", "-y", "--", "kitty"}, {}, "Remove kitty via dnf (Fedora / RHEL)"}));
  // The version is asked before the dependents, and planning starts neither dnf nor pkexec.
  EXPECT_EQ(calls(), kVersionQuery + "kitty\n" + kRequiresQuery + "kitty\n");

  // A package that requires itself does not block its own removal, and the repeated name is listed
  // once.
  set_requires("kitty", "kitty-shell\nkitty\nkitty-shell\n");
  EXPECT_EQ(dnf_.plan_remove("kitty")->dependents, std::vector<std::string>{"kitty-shell"});
  // remove() checks the dependents itself, so a caller who skipped plan_remove() is refused as
  // well.
  EXPECT_EQ(test::error_of(dnf_.remove("kitty", runner_)),
            lib::AppError::validation_failed(
                "Package 'kitty' is needed by other packages (kitty-shell); Zarnwick will not remove it."));

  // A failed query must not pass for "nothing requires it", or a needed package could be removed;
  // planning stops with an error instead.
  home_.set_env("FAKE_RPM_MODE", "whatfail");
  // The version query ignores the mode; only the dependents query fails.
  for (bool english : {true, false}) {
    Language lang(english);
    EXPECT_EQ(test::error_of(dnf_.plan_remove("kitty")),
              lib::AppError::internal(english ? "Could not check which packages depend on 'kitty'; nothing was removed."
                                              : "Es ließ sich nicht prüfen, welche Pakete „kitty“ brauchen; es wurde "
                                                "nichts entfernt."));
  }
  // The log was last emptied after the first plan, so this covers the refused removal and both
  // failed plans: none of them got as far as asking for root rights.
  EXPECT_THAT(calls(), ::testing::Not(::testing::HasSubstr("pkexec")));
}

TEST_F(DnfTest, MissingRpm) {
  fs::remove(sys_ / "rpm");
  record("kitty");
  // Without rpm nothing can be known about the package: nothing acts on it.
  EXPECT_EQ(test::error_of(dnf_.query_installed("kitty")),
            lib::AppError::internal("Could not determine whether package 'kitty' is installed; nothing was changed."));
  // install() needs the current status first, so it fails before it runs anything.
  EXPECT_EQ(test::error_of(dnf_.install("kitty", runner_)).kind(), lib::AppErrorKind::Internal);
  for (bool english : {true, false}) {
    Language lang(english);
    EXPECT_EQ(test::error_of(dnf_.dnf_dependents("kitty")),
              lib::AppError::adapter_not_found(english ? "rpm was not found; cannot check dependents"
                                                       : "rpm wurde nicht gefunden; abhängige Pakete können nicht "
                                                         "geprüft werden"));
  }
  EXPECT_FALSE(fs::exists(home_.fake_log()));
}

TEST_F(DnfTest, InstallRecordsAndRemoveForgets) {
  // The version that the fake dnf installs; it has to turn up in the record below.
  home_.set_env("FAKE_DNF_VERSION", "0.31.0-2.fc39");
  EXPECT_EQ(*dnf_.plan_install({"g++", "kitty"}),
            (PackagePlan{{"g++", "kitty"}, "dnf", {"install", "-y", "--", "g++", "kitty"},
                         "Install g++, kitty via dnf (Fedora / RHEL)"}));
  {
    Language de(false);
    EXPECT_EQ(dnf_.plan_install({"kitty"})->display_summary, "kitty über dnf installieren (Fedora / RHEL)");
  }
  auto r = dnf_.install("g++", runner_);  // a trailing "+" is fine for dnf
  ASSERT_TRUE(r.has_value()) << lib::describe_app_error(r.error());
  // The order matters: a query before the install, pkexec with the full path of dnf, dnf itself as
  // started by pkexec, then a second query that confirms the result and supplies the version to
  // record.
  EXPECT_EQ(calls(), kVersionQuery + "g++\npkexec " + (sys_ / "dnf").string() + " install -y -- g++\n" +
                         "dnf install -y -- g++\n" + kVersionQuery + "g++\n");
  ASSERT_EQ(records().size(), 1u);
  // The time of installation is not known beforehand, so it is taken from the record itself; the
  // other fields are compared for real.
  EXPECT_EQ(records()[0], (PackageMetadataRecord{"g++", "dnf", records()[0].installed_at, "0.31.0-2.fc39", true}));
  EXPECT_EQ(test::error_of(dnf_.install("g++", runner_)),
            lib::AppError::validation_failed("Package 'g++' is already installed by Zarnwick."));
  // Both sides must be clear afterwards: the record in the store and the line in the fake rpm's
  // state.
  ASSERT_TRUE(dnf_.remove("g++", runner_).has_value());
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(test::read_file(state_), "");
  EXPECT_EQ(dnf_.id(), "dnf");
  EXPECT_EQ(dnf_.label(), "DNF (Fedora / RHEL)");
}

}  // namespace
}  // namespace zarnwick::packages
