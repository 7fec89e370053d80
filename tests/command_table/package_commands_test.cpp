// The package commands through the dispatcher, with their catalogue rows and real JSON
// arguments, against the stand-ins for apt and pkexec (as the system folder and as PATH).
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "commands/spec.hpp"
#include "lib/lang_guard.hpp"
#include "packages/package_commands.hpp"
#include "packages/package_store.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"
#include "commands/call.hpp"

namespace zarnwick::commands::test {
namespace {
namespace fs = std::filesystem;

class PackageCommandsDispatch : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    const auto sys = zarnwick::test::install_stand_ins(home_.root() / "sys", {"pkexec", "apt-get", "dpkg-query"});
    home_.set_env("PATH", sys.string());
    home_.set_env("FAKE_PKEXEC_ROOT", home_.root().string());
    home_.set_env("FAKE_DPKG_STATE", (home_.root() / "dpkg.state").string());
    for (const char* v : {"FAKE_PKEXEC_MODE", "FAKE_APT_SIM", "SHELL"}) home_.set_env(v, std::nullopt);
    // Creates the state file empty, so that it exists before the first command runs and no package
    // is recorded in it.
    std::ofstream(home_.root() / "dpkg.state").flush();
    packages::PackageCommandSettings s;
    s.environment = {{sys.string()}, "/etc/passwd"};
    // Only kitty is in this catalogue; that is what makes the later request for bat fail.
    s.catalog_names = [](const system::SystemInfo&) { return std::vector<std::string>{"kitty"}; };
    packages::testing::set_package_command_settings(s);
    // Comes after the environment is set, so a scan cached by an earlier test is not used for this
    // one.
    system::testing::reset_scan_cache();
  }
  // The settings and the scan cache outlive the fixture, so both are reset here; otherwise later
  // tests in the same process would still be pointed at this test's folder.
  void TearDown() override {
    packages::testing::set_package_command_settings(std::nullopt);
    system::testing::reset_scan_cache();
    CommandTest::TearDown();
  }
  // The catalogue's row of `name` with `handler` in it.
  std::shared_ptr<Answer> run_row(std::string_view name, Handler handler, Json args) {
    // Works on a copy, so the replaced handler does not reach the catalogue itself. The name must
    // exist there, because the result is dereferenced unchecked.
    CommandSpec spec = *find_command(name);
    spec.handler = handler;
    return run(spec, std::move(args));
  }
  zarnwick::test::TempHome home_;
  zarnwick::test::LanguageScope english_{true};
};

TEST_F(PackageCommandsDispatch, SummaryPlansAndConfirmedChanges) {
  auto summary = call("get_package_manager_summary", Json::object());
  ASSERT_TRUE(summary->ok) << summary->value.dump();
  EXPECT_EQ(summary->value.dump(),
            R"x({"id":"apt","name":"APT (Debian / Ubuntu)","available":true,"installed_by_mrv":[]})x");

  Json many = Json::array();
  // 65 is one over the limit of 64. Every entry is the same catalogue name, so the refusal can
  // only come from the count, and repeats count towards it.
  for (int i = 0; i < 65; ++i) many.push_back("kitty");
  auto too_many = run_row("plan_package_installation", packages::plan_package_installation_cmd, Json{{"packages", many}});
  EXPECT_FALSE(too_many->ok);
  EXPECT_EQ(too_many->value, Json("Too many packages at once (at most 64)."));
  auto plan = run_row("plan_package_installation", packages::plan_package_installation_cmd,
                      Json{{"packages", Json{"kitty"}}});
  ASSERT_TRUE(plan->ok);
  EXPECT_EQ(plan->value["command"], "pkexec apt-get install -y -- kitty");

  auto outside = run_row("install_package_confirmed", packages::install_package_confirmed_cmd, Json{{"name", "bat"}});
  EXPECT_FALSE(outside->ok);
  EXPECT_EQ(outside->value, Json("The package 'bat' is not in Zarnwick's catalog and will not be installed or removed."));
  // The refusal happens before anything is written to the log of privileged actions.
  EXPECT_FALSE(fs::exists(home_.data() / "zarnwick/privileged-actions.log"));

  auto installed = run_row("install_package_confirmed", packages::install_package_confirmed_cmd, Json{{"name", "kitty"}});
  ASSERT_TRUE(installed->ok) << installed->value.dump();
  EXPECT_EQ(installed->value, Json(nullptr));
  auto after = call("get_package_manager_summary", Json::object());
  ASSERT_EQ(after->value["installed_by_mrv"].size(), 1u);
  EXPECT_EQ(after->value["installed_by_mrv"][0]["verified"], true);

  auto removal = run_row("plan_package_removal", packages::plan_package_removal_cmd, Json{{"name", "kitty"}});
  ASSERT_TRUE(removal->ok) << removal->value.dump();
  // Comparing the dumped text also pins the order of the keys, not just their values.
  EXPECT_EQ(removal->value.dump(),
            R"x({"name":"kitty","program":"apt-get","args":["remove","-y","--","kitty"],"dependents":[],)x"
            R"x("display_summary":"Remove kitty via apt","command":"pkexec apt-get remove -y -- kitty"})x");
  auto removed = run_row("remove_package_confirmed", packages::remove_package_confirmed_cmd, Json{{"name", "kitty"}});
  ASSERT_TRUE(removed->ok) << removed->value.dump();
  // A fresh summary shows the list empty again, as it was before the installation.
  EXPECT_EQ(call("get_package_manager_summary", Json::object())->value["installed_by_mrv"], Json::array());

  auto missing = run_row("remove_package_confirmed", packages::remove_package_confirmed_cmd, Json::object());
  EXPECT_EQ(missing->value, Json("invalid args `name` for command `remove_package_confirmed`: command "
                                 "remove_package_confirmed missing required key name"));
}

}  // namespace
}  // namespace zarnwick::commands::test
