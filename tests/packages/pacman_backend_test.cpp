// The pacman backend against stand-ins for pacman and pkexec in a temporary folder handed to
// the backend and the runner as the system folders, and the refusing backend for other systems.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib/app_error.hpp"
#include "lib/lang_guard.hpp"
#include "packages/package_store.hpp"
#include "packages/pacman_backend.hpp"
#include "privilege/runner.hpp"
#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"
#include "backend_fixture.hpp"

namespace zarnwick::packages {
namespace {
namespace fs = std::filesystem;
using Language = test::LanguageScope;
using system::PackageManagerKind;

// Runs PacmanBackend against fake pacman and pkexec programs and compares the command lines they
// log, the values parsed from their output and the resulting package records. The fakes read what
// is installed and what -Qi prints from files the tests fill in, and modes set in the environment
// change their behaviour. A removal goes from the plan through the runner and pkexec to the
// deleted record, and an installation ends in a record with the version. The last test needs no
// fakes, because UnsupportedBackend answers each request with a refusal.
class PacmanTest : public test::BackendFixture {
 protected:
  PacmanTest() : BackendFixture("pacman", {"pkexec", "pacman"}, {"FAKE_PACMAN_MODE", "FAKE_PACMAN_VERSION"}) {
    fs::create_directories(info_);
    // The fakes are separate processes, so the environment is how they learn where the state and
    // info files are.
    home_.set_env("FAKE_PACMAN_STATE", state_.string());
    home_.set_env("FAKE_PACMAN_INFO", info_.string());
    // Creates the file empty: at the start of a test no package is installed.
    std::ofstream(state_).flush();
  }
  // Replaces the whole list of installed packages. The temporary stream closes at the end of the
  // statement, so the text is on disk before a fake reads it.
  void set_state(const std::string& lines) { std::ofstream(state_, std::ios::trunc) << lines; }

  fs::path info_ = home_.root() / "info";
  fs::path state_ = home_.root() / "pacman.state";
  PacmanBackend pacman_{store_, {{sys_.string()}, passwd_}};
};

TEST_F(PacmanTest, Query) {
  set_state("kitty 0.35.2-1\n");
  EXPECT_EQ(*pacman_.query_installed("kitty"), (PackageStatus{"kitty", true, "0.35.2-1", false}));
  // A package that is not installed is a successful answer without a version, not an error.
  EXPECT_EQ(*pacman_.query_installed("fish"), (PackageStatus{"fish", false, std::nullopt, std::nullopt}));
  // The "--" ends the options, so a name can never be read as one.
  EXPECT_EQ(calls(), "pacman -Q -- kitty\npacman -Q -- fish\n");
  struct Case {
    std::string out;
    std::optional<std::string> version;
  };
  // The version is the second word of the first line, without a carriage return. The name printed
  // is not compared, and output without a version still counts as installed.
  for (const auto& c : std::vector<Case>{{"kitty 1.0-1\r\nother 2\n", "1.0-1"},
                                         {"kitty\n", std::nullopt},
                                         {"", std::nullopt},
                                         {"kitty-git 2.0 extra\n", "2.0"}}) {
    auto a = parse_pacman_query_output(c.out);
    EXPECT_TRUE(a.installed);
    EXPECT_EQ(a.version, c.version) << c.out;
  }
  fs::remove(sys_ / "pacman");
  EXPECT_EQ(test::error_of(pacman_.query_installed("kitty")).kind(), lib::AppErrorKind::Internal)
      << "no answer is no 'not installed'";
}

TEST_F(PacmanTest, RequiredByField) {
  struct Case {
    std::string output;
    std::vector<std::string> expected;
  };
  // The field goes on over lines indented by blanks or tabs until the next field starts. In the
  // second case the names b-tool, a-tool, kitty, c-tool and z-tool are collected, kitty is dropped
  // as the package itself and the rest is sorted. "None" gives an empty list.
  const std::vector<Case> cases = {
      {"Name            : kitty\nRequired By     : None\nOptional For    : None\n", {}},
      {"Required By     : b-tool  a-tool\n                  kitty c-tool\n\tz-tool\nOptional For    : x-tool\n  y\n",
       {"a-tool", "b-tool", "c-tool", "z-tool"}},
      {"Required By     : b\r\nConflicts With  : q\r\n", {"b"}},
      {"Required By\n  late\n", {"late"}},  // no ":": the field starts all the same
      {"Depends On      : glibc\n  more\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(pacman_required_by(c.output, "kitty"), c.expected) << c.output;
}

TEST_F(PacmanTest, RemovalPlanAndRemoval) {
  set_state("kitty 1-1\n");
  // Puts a record into the store, so that the empty store at the end shows the removal deleted it.
  record("kitty");
  std::ofstream(info_ / "kitty") << "Name : kitty\nRequired By : kitty-themes\n               kitty-shell\nGroups : None\n";
  auto p = pacman_.plan_remove("kitty");
  ASSERT_TRUE(p.has_value()) << lib::describe_app_error(p.error());
  // The dependents come back sorted, although the info text names kitty-themes first.
  EXPECT_EQ(*p, (PackageRemovalPlan{"kitty", "pacman", {"-R", "--noconfirm", "--", "kitty"},
                                    {"kitty-shell", "kitty-themes"}, "Remove kitty via pacman"}));
  EXPECT_EQ(calls(), "pacman -Q -- kitty\npacman -Qi -- kitty\n");
  // A failed -Qi gives no dependents: pacman's own check decides during the removal.
  home_.set_env("FAKE_PACMAN_MODE", "qifail");
  EXPECT_TRUE(pacman_.plan_remove("kitty")->dependents.empty());
  calls();
  ASSERT_TRUE(pacman_.remove("kitty", runner_).has_value());
  // pkexec receives the full path of pacman in the system folder, not a bare name that would be
  // looked up on PATH.
  EXPECT_THAT(calls(), ::testing::HasSubstr("pkexec " + (sys_ / "pacman").string() + " -R --noconfirm -- kitty\n"));
  EXPECT_TRUE(records().empty());
}

TEST_F(PacmanTest, InstallRecordsTheVersion) {
  // Both packages go into a single command, in the order given.
  EXPECT_EQ(*pacman_.plan_install({"kitty", "fish"}),
            (PackagePlan{{"kitty", "fish"}, "pacman", {"-S", "--noconfirm", "--", "kitty", "fish"},
                         "Install kitty, fish via pacman (Arch Linux / CachyOS)"}));
  {
    Language de(false);
    EXPECT_EQ(pacman_.plan_install({"kitty"})->display_summary, "kitty über pacman installieren (Arch Linux / CachyOS)");
    EXPECT_EQ(pacman_.label(), "Pacman (Arch Linux / CachyOS)");
  }
  // The version the fake reports once the package is installed; it has to turn up in the record.
  home_.set_env("FAKE_PACMAN_VERSION", "0.35.2-1");
  ASSERT_TRUE(pacman_.install("kitty", runner_).has_value());
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0], (PackageMetadataRecord{"kitty", "pacman", records()[0].installed_at, "0.35.2-1", true}));
}

TEST(UnsupportedBackend, RefusesEverythingAndNamesTheManager) {
  test::TempHome home;
  home.set_env("FAKE_LOG", std::nullopt);
  // This text and the next one are expected unchanged in both languages, unlike the label and the
  // refusal to plan a removal.
  const std::string zypper =
      "'zypper' was detected as this system's package manager, but Zarnwick does not yet support it (only pacman, "
      "dnf, and apt are implemented and tested).";
  const std::string none = "No supported package manager (pacman, dnf, apt) could be found on this system.";
  privilege::PkexecRunner runner;
  for (bool english : {true, false}) {
    Language lang(english);
    for (const auto& [detected, msg] : std::vector<std::pair<std::optional<PackageManagerKind>, std::string>>{
             {PackageManagerKind::Zypper, zypper}, {std::nullopt, none}}) {
      UnsupportedBackend b(detected);
      const auto refused = lib::AppError::adapter_not_found(msg);
      EXPECT_EQ(test::error_of(b.query_installed("kitty")), refused);
      EXPECT_EQ(test::error_of(b.plan_install({"kitty"})), refused);
      EXPECT_EQ(test::error_of(b.install("kitty", runner)), refused);
      // Even an empty name gets the general refusal, which shows that the name is not examined
      // first.
      EXPECT_EQ(test::error_of(b.remove("", runner)), refused) << "no name check";
      EXPECT_EQ(test::error_of(b.plan_remove("kitty")),
                lib::AppError::adapter_not_found(english ? "this package manager cannot plan a removal"
                                                         : "dieser Paketmanager kann kein Entfernen planen"));
      EXPECT_EQ(b.label(), english ? "No supported package manager detected"
                                   : "Es wurde kein unterstützter Paketmanager gefunden");
      EXPECT_EQ(b.id(), "unsupported");
      EXPECT_FALSE(b.is_available({}));
    }
  }
  const std::vector<std::string> names = {"pacman", "dnf", "apt", "zypper", "apk", "xbps", "nix", "guix"};
  // The cast ties each name to the numeric position of its kind, so reordering the enum or
  // inserting a kind among these eight breaks the check.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(package_manager_kind_name(PackageManagerKind(k)), names[k]);
}

}  // namespace
}  // namespace zarnwick::packages
