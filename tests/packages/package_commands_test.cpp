// The five package commands through their handlers, with the real JSON arguments, against
// stand-ins for apt, dnf, pacman and pkexec. PATH holds the same stand-ins, so the system scan
// finds the package manager the test wants; nothing real is run or changed.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "packages/package_commands.hpp"
#include "packages/package_store.hpp"
#include "packages/software_catalog.hpp"
#include "support/log_capture.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace zarnwick::packages {
namespace {
namespace fs = std::filesystem;
using platform::json::Json;
using Language = test::LanguageScope;
using ::testing::HasSubstr;

struct Reply {
  bool ok = false;
  Json value;  // the reply, or the failure's text
};

// Flattens a handler's outcome so that tests can compare it directly. A failure that carries no
// plain text becomes a fixed marker, so it cannot pass for an expected message.
Reply reply_of(const commands::Outcome& o) {
  if (o) return {true, *o};
  const auto* text = o.error().text();
  return {false, text ? Json(*text) : Json("not a plain text")};
}

class PackageCommands : public ::testing::Test {
 protected:
  PackageCommands() {
    home_.set_env("FAKE_PKEXEC_ROOT", home_.root().string());
    home_.set_env("FAKE_DPKG_STATE", (home_.root() / "dpkg.state").string());
    home_.set_env("FAKE_RPM_STATE", (home_.root() / "rpm.state").string());
    home_.set_env("FAKE_PACMAN_STATE", (home_.root() / "pacman.state").string());
    for (const char* v : {"FAKE_PKEXEC_MODE", "FAKE_APT_SIM", "FAKE_RPM_REQUIRES", "FAKE_PACMAN_INFO", "SHELL"})
      home_.set_env(v, std::nullopt);
    // The state files start out empty, which means that no package is installed yet.
    for (const char* f : {"dpkg.state", "rpm.state", "pacman.state"}) std::ofstream(home_.root() / f).flush();
    use({"pkexec", "apt-get", "dpkg-query"});
    system::testing::reset_scan_cache();
  }
  ~PackageCommands() override {
    testing::set_package_command_settings(std::nullopt);
    system::testing::reset_scan_cache();
  }
  // The stand-ins of one package manager, as the system folder and as PATH.
  void use(const std::vector<std::string_view>& tools,
           std::chrono::milliseconds lock_poll = std::chrono::milliseconds(100), long give_up = 9) {
    // The folder is emptied first, so tools from an earlier call cannot be found next to the new
    // ones.
    fs::remove_all(sys_);
    for (auto tool : tools) test::install_stand_ins(sys_, {tool});
    // PATH becomes this one folder. A package manager of the real machine therefore cannot be
    // detected, and ordinary shell tools are out of reach as well.
    home_.set_env("PATH", sys_.string());
    PackageCommandSettings s;
    s.environment = {{sys_.string()}, "/etc/passwd"};
    // How often to try the lock and how long to go on before giving up. The lock test lowers the
    // limit to 0 to get the refusal at once.
    s.lock_wait = {lock_poll, give_up};
    // A fixed allow-list of two names keeps most tests independent of the real catalogue; the
    // dispatcher test puts the real one back.
    s.catalog_names = [](const system::SystemInfo&) { return std::vector<std::string>{"kitty", "fish"}; };
    testing::set_package_command_settings(s);
    // Must follow the change of PATH, or the next scan could still report the previous manager.
    system::testing::reset_scan_cache();
  }
  Reply summary() { return reply_of(get_package_manager_summary_cmd(commands::Args(Json::object()))); }
  Reply plan_install(Json names) {
    return reply_of(plan_package_installation_cmd(commands::Args(Json{{"packages", std::move(names)}})));
  }
  Reply plan_remove(const std::string& name) {
    return reply_of(plan_package_removal_cmd(commands::Args(Json{{"name", name}})));
  }
  Reply install(const std::string& name) {
    return reply_of(install_package_confirmed_cmd(commands::Args(Json{{"name", name}})));
  }
  Reply remove(const std::string& name) {
    return reply_of(remove_package_confirmed_cmd(commands::Args(Json{{"name", name}})));
  }
  // A store that cannot be loaded reads as an empty list, so tests can ask for records before
  // anything was installed.
  std::vector<PackageMetadataRecord> records() { return load_package_store(store_).value_or(PackageStore{}).packages; }
  void record(const std::string& name, const std::string& manager, bool verified) {
    auto s = load_package_store(store_).value_or(PackageStore{});
    upsert_package_record(s.packages, name, manager, "1");
    set_package_verified(s.packages, name, verified);
    ASSERT_TRUE(save_package_store(store_, s.packages).has_value());
  }
  std::string privileged_log() const {
    std::error_code ec;
    return fs::exists(privileged_log_, ec) ? test::read_file(privileged_log_) : "";
  }
  // A program that only a fresh scan can see.
  void add_zypper() {
    // The content hardly matters: the scan looks for an executable of this name, hence the
    // permissions set below.
    std::ofstream(sys_ / "zypper") << "#!/bin/sh\nexit 0\n";
    fs::permissions(sys_ / "zypper", fs::perms::owner_all);
  }
  // Zypper serves as a probe for the scan cache. If the file was added or deleted after a scan and
  // the answer does not change, the cached snapshot is still in use.
  bool scan_sees_zypper() {
    const auto pm = system::scan_system().package_manager;
    return pm && std::ranges::find(pm->available, system::PackageManagerKind::Zypper) != pm->available.end();
  }

  // Must stay the first member, because the paths below are computed from it and members are
  // initialised in the order of their declaration.
  test::TempHome home_;
  fs::path sys_ = home_.root() / "sys";
  fs::path store_ = home_.data() / "zarnwick/installed_packages.json";
  fs::path privileged_log_ = home_.data() / "zarnwick/privileged-actions.log";
  // English is the default for every test here; a test that needs German opens a scope of its own
  // on top.
  Language language_{true};
};

TEST_F(PackageCommands, InstallationPlanLimitsAndCatalogue) {
  Json many = Json::array();
  // 65 names are one more than the limit. They are all in the catalogue, so only the count can be
  // the reason for the refusal.
  for (int i = 0; i < 65; ++i) many.push_back("kitty");
  for (bool english : {true, false}) {
    Language lang(english);
    auto r = plan_install(many);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, english ? "Too many packages at once (at most 64)." : "Zu viele Pakete auf einmal (höchstens 64).");
  }
  EXPECT_EQ(home_.read_fake_log(), "") << "no backend asked";
  // Taking one away leaves exactly 64, the largest number allowed. The plan keeps all 64, so
  // repeated names are not merged.
  many.erase(many.begin());
  auto r64 = plan_install(many);
  ASSERT_TRUE(r64.ok) << r64.value.dump();
  EXPECT_EQ(r64.value["packages"].size(), 64u);

  // Names compare exactly, and one name outside the catalogue refuses the whole request, although
  // "kitty" alone would pass.
  auto refused = plan_install(Json{"kitty", "Kitty"});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "The package 'Kitty' is not in Zarnwick's catalog and will not be installed or removed.");

  auto plan = plan_install(Json{"kitty"});
  ASSERT_TRUE(plan.ok) << plan.value.dump();
  // Comparing the dumped text fixes the order of the members as well as their values.
  EXPECT_EQ(plan.value.dump(),
            R"x({"packages":["kitty"],"program":"apt-get","args":["install","-y","--","kitty"],)x"
            R"x("display_summary":"Install kitty via apt (Debian / Ubuntu)","command":"pkexec apt-get install -y -- kitty"})x");
  // No names pass the catalogue; the backend's answer is the reply.
  EXPECT_EQ(plan_install(Json::array()).value, "Validation failed: No packages specified for installation");
}

TEST_F(PackageCommands, OutsideTheCatalogueNothingIsAsked) {
  for (bool english : {true, false}) {
    Language lang(english);
    const std::string msg =
        english ? "The package 'bat' is not in Zarnwick's catalog and will not be installed or removed."
                : "Das Paket 'bat' gehört nicht zum Katalog von Zarnwick und wird nicht installiert oder entfernt.";
    // Planning a removal is covered too: the catalogue is checked before any backend is asked,
    // even when nothing would be changed.
    for (const auto& r : {install("bat"), remove("bat"), plan_remove("bat")}) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.value, msg);
    }
  }
  EXPECT_EQ(home_.read_fake_log(), "");
  EXPECT_EQ(privileged_log(), "");
  // A refused name must not even create the store file.
  EXPECT_FALSE(fs::exists(store_));
}

// The page's rows reach the handlers, and the software catalogue of this machine is the
// allow-list: fastfetch is not packaged for Debian 12, kitty is.
TEST_F(PackageCommands, ThroughTheDispatcherTheSoftwareCatalogueIsTheAllowList) {
  auto settings = package_command_settings();
  settings.catalog_names = catalog_package_names;
  testing::set_package_command_settings(settings);
  const auto allowed = catalog_package_names(system::scan_system());
  // These two conditions carry the test: if kitty were missing or fastfetch allowed, the refusals
  // and successes below would prove nothing.
  ASSERT_NE(std::ranges::find(allowed, "kitty"), allowed.end());
  ASSERT_EQ(std::ranges::find(allowed, "fastfetch"), allowed.end());

  commands::test::CommandRuntime runtime;
  const std::string refusal =
      "The package 'fastfetch' is not in Zarnwick's catalog and will not be installed or removed.";
  // The allowed kitty comes first, so this also shows that the later name is checked and no
  // partial plan is returned.
  auto plan = runtime.call("plan_package_installation", Json{{"packages", {"kitty", "fastfetch"}}});
  EXPECT_FALSE(plan->ok);
  EXPECT_EQ(plan->value, refusal);
  for (const char* name : {"plan_package_removal", "install_package_confirmed", "remove_package_confirmed"}) {
    auto r = runtime.call(name, Json{{"name", "fastfetch"}});
    EXPECT_FALSE(r->ok) << name;
    EXPECT_EQ(r->value, refusal) << name;
  }
  EXPECT_EQ(privileged_log(), "");

  auto kitty = runtime.call("plan_package_installation", Json{{"packages", {"kitty"}}});
  ASSERT_TRUE(kitty->ok) << kitty->value.dump();
  EXPECT_EQ(kitty->value["command"], "pkexec apt-get install -y -- kitty");
  auto installed = runtime.call("install_package_confirmed", Json{{"name", "kitty"}});
  ASSERT_TRUE(installed->ok) << installed->value.dump();
  // Asserted before the first record is read, since indexing an empty list would be undefined.
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].name, "kitty");
  auto removed = runtime.call("remove_package_confirmed", Json{{"name", "kitty"}});
  ASSERT_TRUE(removed->ok) << removed->value.dump();
  EXPECT_TRUE(records().empty());
}

TEST_F(PackageCommands, SummaryListsEveryRecord) {
  record("kitty", "apt", true);
  // An unverified record must still be listed, with its flag passed on as false.
  record("fish", "apt", false);
  auto r = summary();
  ASSERT_TRUE(r.ok) << r.value.dump();
  EXPECT_EQ(r.value["id"], "apt");
  EXPECT_EQ(r.value["name"], "APT (Debian / Ubuntu)");
  EXPECT_EQ(r.value["available"], true);
  ASSERT_EQ(r.value["installed_by_mrv"].size(), 2u);
  EXPECT_EQ(r.value["installed_by_mrv"][1]["name"], "fish");
  EXPECT_EQ(r.value["installed_by_mrv"][1]["verified"], false);
  std::vector<std::string> keys;
  for (auto it = r.value.begin(); it != r.value.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "available", "installed_by_mrv"}));

  // No package manager at all: the refusing backend, reported as unavailable.
  use({"pkexec"});
  Language de(false);
  auto none = summary();
  ASSERT_TRUE(none.ok);
  EXPECT_EQ(none.value["id"], "unsupported");
  EXPECT_EQ(none.value["name"], "Es wurde kein unterstützter Paketmanager gefunden");
  EXPECT_EQ(none.value["available"], false);
  EXPECT_EQ(install("kitty").value,
            "No adapter found for: No supported package manager (pacman, dnf, apt) could be found on this system.");
}

TEST_F(PackageCommands, ADismissedRemovalKeepsTheSnapshotCache) {
  std::ofstream(home_.root() / "dpkg.state") << "kitty installed 1\n";
  record("kitty", "apt", true);
  // This scan fills the cache before zypper exists. Without it the check after the removal would
  // scan afresh and find zypper.
  ASSERT_FALSE(scan_sees_zypper());
  add_zypper();
  home_.set_env("FAKE_PKEXEC_MODE", "cancel");
  Language de(false);
  auto r = remove("kitty");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, "Privilege elevation denied: Die Abfrage für erhöhte Rechte wurde abgebrochen oder geschlossen");
  EXPECT_FALSE(scan_sees_zypper()) << "the cached snapshot is kept";
  // The dismissed removal must leave the record as it was, still present and still verified.
  EXPECT_TRUE(records().at(0).verified);
}

TEST_F(PackageCommands, TheLockOfAnotherWindow) {
  // With a limit of 0 the command does not outwait the other holder, so it must report the busy
  // lock.
  use({"pkexec", "apt-get", "dpkg-query"}, std::chrono::milliseconds(100), 0);
  const auto lock = home_.data() / "zarnwick/packages.lock";
  // The folder has to exist before flock can create the lock file in it.
  fs::create_directories(lock.parent_path());
  const auto ready = home_.root() / "ready";
  const std::string hold = "PATH=/usr/bin:/bin flock -x '" + lock.string() + "' sh -c 'touch \"" + ready.string() + "\"; sleep 2' &";
  ASSERT_EQ(std::system(hold.c_str()), 0);
  // Waits for the lock to be really held, at most 6000 times 10 ms, or about a minute. Without
  // this the installation could get there first.
  for (int i = 0; i < 6000 && !fs::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto r = install("kitty");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, "Another Zarnwick window is installing or removing a package. Please wait until it is done.");
  EXPECT_EQ(home_.read_fake_log(), "") << "nothing was asked";
  // A longer wait outlasts the other window: the installation goes on.
  use({"pkexec", "apt-get", "dpkg-query"}, std::chrono::milliseconds(100), 9);
  auto later = install("kitty");
  EXPECT_TRUE(later.ok) << later.value.dump();

  // A link at the lock path is refused before anything runs, and nothing is written through it.
  fs::remove(lock);
  const auto target = home_.root() / "elsewhere";
  // The target does not exist, so opening the path through the link would create it; its absence
  // afterwards shows that the link was not followed.
  fs::create_symlink(target, lock);
  auto linked = install("fish");
  EXPECT_EQ(linked.value, "Could not create the lock file: Too many levels of symbolic links");
  EXPECT_FALSE(fs::exists(target));
}

struct Manager {
  std::string id;
  std::vector<std::string_view> tools;
  std::string version_env, version;
};

// Runs install, repeated install, removal plan and removal for each manager. Every round has to
// end with no records and an empty log, because the next one uses the same home.
TEST_F(PackageCommands, EndToEndForEachManager) {
  const std::vector<Manager> managers = {
      {"apt", {"pkexec", "apt-get", "dpkg-query"}, "FAKE_APT_VERSION", "0.26.5-5"},
      {"dnf", {"pkexec", "dnf", "rpm"}, "FAKE_DNF_VERSION", "0.31.0-1.fc39"},
      {"pacman", {"pkexec", "pacman"}, "FAKE_PACMAN_VERSION", "0.35.2-1"},
  };
  logging::init_logging();
  // Whether info lines are written depends on the active log level, so the check for the
  // confirmation line is made only when they are.
  const bool info_logged = logging::enabled(logging::Level::Info, kPackageLogTarget);
  for (const auto& m : managers) {
    SCOPED_TRACE(m.id);
    use(m.tools);
    home_.set_env(m.version_env, m.version);
    ASSERT_EQ(summary().value["id"], m.id);
    // Fills the cache without zypper, so that seeing it after the installation proves the cache
    // was cleared.
    ASSERT_FALSE(scan_sees_zypper());
    add_zypper();
    test::LogCapture log(home_.root() / (m.id + ".log"));
    auto r = install("kitty");
    ASSERT_TRUE(r.ok) << r.value.dump();
    EXPECT_EQ(r.value, Json(nullptr));
    EXPECT_TRUE(scan_sees_zypper()) << "a scan right after the installation detects afresh";
    ASSERT_EQ(records().size(), 1u);
    // The time is taken from the record itself because it cannot be predicted; the comparison is
    // really about name, manager, version and the verified flag.
    EXPECT_EQ(records()[0], (PackageMetadataRecord{"kitty", m.id, records()[0].installed_at, m.version, true}));
    EXPECT_THAT(privileged_log(), HasSubstr(" START Install kitty via "));
    EXPECT_THAT(privileged_log(), HasSubstr(" END exit=0 Install kitty via "));
    if (info_logged)
      EXPECT_THAT(log.text(), HasSubstr("zarnwick_lib::packages] package installation confirmed by the user: kitty"));

    // The refusal comes from Zarnwick's own record of the first installation and must also reach
    // the log, with the package name in front.
    auto again = install("kitty");
    EXPECT_EQ(again.value, "Validation failed: Package 'kitty' is already installed by Zarnwick.");
    EXPECT_THAT(log.text(), HasSubstr("package installation failed: kitty: Validation failed: Package 'kitty' is "
                                      "already installed by Zarnwick."));

    auto plan = plan_remove("kitty");
    ASSERT_TRUE(plan.ok) << plan.value.dump();
    EXPECT_EQ(plan.value["name"], "kitty");
    EXPECT_EQ(plan.value["dependents"], Json::array());
    EXPECT_THAT(plan.value["command"].get<std::string>(), HasSubstr(" -- kitty"));
    // The displayed command must match the program and arguments in the same plan, so that the
    // user confirms what those fields describe.
    EXPECT_EQ(plan.value["command"], pkexec_command_text(plan.value["program"].get<std::string>(),
                                                         plan.value["args"].get<std::vector<std::string>>()));

    // Now the probe runs the other way: zypper is gone from the folder but still in the snapshot
    // cached after the installation, until the removal clears it.
    fs::remove(sys_ / "zypper");
    ASSERT_TRUE(scan_sees_zypper()) << "cached";
    auto removed = remove("kitty");
    ASSERT_TRUE(removed.ok) << removed.value.dump();
    EXPECT_TRUE(records().empty());
    EXPECT_FALSE(scan_sees_zypper()) << "the cache was cleared";
    EXPECT_THAT(privileged_log(), HasSubstr(" END exit=0 Remove package kitty installed by Zarnwick"));
    // The next manager writes similar entries, and its substring checks could otherwise be met by
    // those of this round.
    fs::remove(privileged_log_);
  }
}

}  // namespace
}  // namespace zarnwick::packages
