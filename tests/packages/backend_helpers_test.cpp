// The pieces all backends share: the login-shell guard on a given password text, the reading
// of an apt-get simulation, the refusal of a needed package and the program lookup.
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib/app_error.hpp"
#include "lib/lang_guard.hpp"
#include "packages/managed_backend.hpp"
#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::packages {
namespace {
namespace fs = std::filesystem;
using ::testing::ElementsAre;

using Language = test::LanguageScope;

// The arguments are the package, the password text, the uid to look up and a fallback shell, which
// counts when no row matches the uid.
TEST(LoginShell, ReadsThePasswordTextAndShell) {
  Language en(true);
  // For uid 1000 the first row is skipped although its uid fits, since it has no shell field. The
  // third row matches because "+1000" reads as 1000, and its shell is trimmed of blanks and the
  // carriage return.
  const std::string passwd =
      "short:x:1000:1000\n"                // too few fields
      "bad:x:abc:1:x:/home/bad:/usr/bin/zsh\n"  // no number
      "me:x:+1000:1000::/home/me:  /usr/bin/fish \r\n"
      "again:x:1000:1000::/home/again:/usr/bin/zsh\n";
  EXPECT_EQ(test::error_of(check_login_shell("fish", passwd, 1000, std::nullopt)),
            lib::AppError::validation_failed("'fish' is your login shell (/usr/bin/fish); Zarnwick will not remove it."));
  EXPECT_TRUE(check_login_shell("zsh", passwd, 1000, std::nullopt).has_value()) << "the first matching line counts";
  EXPECT_TRUE(check_login_shell("fish", passwd, 1001, std::nullopt).has_value());
  // No row has uid 1001, so the fallback /bin/zsh decides and zsh is refused; the line before has
  // no fallback and passes.
  EXPECT_FALSE(check_login_shell("zsh", passwd, 1001, "/bin/zsh").has_value());
  EXPECT_FALSE(check_login_shell("dash", "", 0, "dash").has_value());
  EXPECT_TRUE(check_login_shell("nu", "", 0, "/usr/bin/nu").has_value()) << "the shell nu is the package nushell";
  // A shell path ending in the package name does not block every package: tcsh passes.
  EXPECT_TRUE(check_login_shell("tcsh", "", 0, "/bin/tcsh").has_value());
  // A last row without a newline is still read: it protects bash for uid 0 but not for uid 1.
  EXPECT_TRUE(check_login_shell("bash", "x:x:0:0:x:/:/bin/bash", 1, std::nullopt).has_value());
  EXPECT_FALSE(check_login_shell("bash", "x:x:0:0:x:/:/bin/bash", 0, std::nullopt).has_value());
}

// Only lines whose first word is exactly "Remv" count. The name loses its ":amd64" suffix, repeats
// merge, and the package being removed is left out, so three Remv lines yield just vim-gtk3.
TEST(BackendHelpers, AptSimulationRemovals) {
  EXPECT_THAT(apt_simulated_removals("Remv vim [2:9.0]\nRemv vim-gtk3:amd64 [1]\r\nRemv vim-gtk3:amd64 [1]\n"
                                     "Inst vim-tiny (2:9.0 Debian:12 [amd64])\n",
                                     "vim"),
              ElementsAre("vim-gtk3"));
  // "Remove foo" and the lines without a name are dropped, a missing version does no harm, and c,
  // a, b come back sorted.
  EXPECT_THAT(apt_simulated_removals("Remv\nRemove foo\nRemv    \nRemv c [1]\nRemv a [1]\nRemv b\n", "x"),
              ElementsAre("a", "b", "c"));
  EXPECT_TRUE(apt_simulated_removals("", "x").empty());
  Language en(true);
  // The names appear in the order given, b, a, c; sorting is left to whoever collects them.
  EXPECT_EQ(refuse_needed_package("p", {"b", "a", "c"}),
            lib::AppError::validation_failed("Package 'p' is needed by other packages (b, a, c); Zarnwick will not remove it."));
  // The removal summary is expected in English even inside this scope.
  Language de(false);
  EXPECT_EQ(new_package_removal_plan("kitty", "apt-get", {"remove"}, {}, "apt").display_summary, "Remove kitty via apt");
}

TEST(BackendHelpers, LocateProgramPrefersTheSystemFolders) {
  test::TempHome home;
  const auto sbin = test::install_stand_ins(home.root() / "sbin", {"apt-get"});
  const auto path_bin = test::install_stand_ins(home.root() / "path-bin", {"apt-get", "dpkg-query"});
  home.set_env("PATH", path_bin.string());
  // Both folders hold apt-get, so this shows the given folder winning; dpkg-query exists only on
  // PATH and is found there.
  EXPECT_EQ(locate_program("apt-get", {sbin.string()}), (sbin / "apt-get").string());
  EXPECT_EQ(locate_program("dpkg-query", {sbin.string()}), (path_bin / "dpkg-query").string());
  EXPECT_EQ(locate_program("missing", {sbin.string()}), std::nullopt);
  // A name with "/" skips the folders; an absolute one is tested as it is.
  EXPECT_EQ(locate_program((path_bin / "apt-get").string(), {sbin.string()}), (path_bin / "apt-get").string());
  // The file does exist at that place under the root, so an empty result shows that a relative
  // name with a slash is not joined to the folder.
  EXPECT_EQ(locate_program("sbin/apt-get", {home.root().string()}), std::nullopt);
}

}  // namespace
}  // namespace zarnwick::packages
