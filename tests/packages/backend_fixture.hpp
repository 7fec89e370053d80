#pragma once
// What the backend tests share: stand-ins in a temporary system folder (PATH points elsewhere),
// a password file whose login shell is /bin/sh, the record in the temporary data folder, and
// the calls the stand-ins logged.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "lib/lang_guard.hpp"
#include "packages/package_store.hpp"
#include "privilege/runner.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::test {

class BackendFixture : public ::testing::Test {
 protected:
  BackendFixture(std::string manager, std::initializer_list<std::string_view> tools,
                 std::initializer_list<const char*> cleared_env)
      : manager_(std::move(manager)), sys_(install_stand_ins(home_.root() / "sys", tools)) {
    home_.set_env("PATH", (home_.root() / "empty").string());
    home_.set_env("FAKE_PKEXEC_ROOT", home_.root().string());
    // Values from the developer's own environment would otherwise change the outcome.
    for (const char* v : {"FAKE_PKEXEC_MODE", "SHELL"}) home_.set_env(v, std::nullopt);
    for (const char* v : cleared_env) home_.set_env(v, std::nullopt);
    set_login_shell("/bin/sh");
  }
  void set_login_shell(const std::string& shell) {
    // The second account has another uid, so its bash must not count as the current user's shell.
    std::ofstream(passwd_, std::ios::trunc) << "me:x:" << ::getuid() << ":" << ::getgid() << "::/home/me:" << shell
                                            << "\nother:x:" << ::getuid() + 1 << ":0::/:/bin/bash\n";
  }
  void record(const std::string& name, bool verified = true) {
    auto s = packages::load_package_store(store_).value_or(packages::PackageStore{});
    packages::upsert_package_record(s.packages, name, manager_, verified ? std::optional<std::string>("1.0") : std::nullopt);
    packages::set_package_verified(s.packages, name, verified);
    // A failed ASSERT leaves only this helper; the calling test runs on, marked as failed.
    ASSERT_TRUE(packages::save_package_store(store_, s.packages).has_value());
  }
  std::vector<packages::PackageMetadataRecord> records() {
    return packages::load_package_store(store_).value_or(packages::PackageStore{}).packages;
  }
  // What the stand-ins logged since the last call.
  std::string calls() {
    std::string log = home_.read_fake_log();
    std::error_code ec;
    // Removing the log makes the next call return new lines only.
    std::filesystem::remove(home_.fake_log(), ec);
    return log;
  }
  std::string sys(const std::string& p) const { return (sys_ / p).string(); }

  // Stays first: members are built in declaration order, and the paths below derive from it.
  TempHome home_;
  std::string manager_;
  std::filesystem::path sys_;
  std::filesystem::path passwd_ = home_.root() / "passwd";
  std::filesystem::path store_ = home_.data() / "zarnwick/installed_packages.json";
  privilege::PkexecRunner runner_{{.folders = {sys_.string()}}};
  LanguageScope language_{true};
};

}  // namespace zarnwick::test
