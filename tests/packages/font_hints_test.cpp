// The four Nerd Font install hints: which are installed (any variant of the family), and a
// package with its command only where pacman is the primary package manager.
#include <gtest/gtest.h>

#include "commands/call.hpp"
#include "packages/font_hints.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::packages {
namespace {

using platform::json::Json;
using system::PackageManagerKind;

// Two families are passed in under long and short suffixes, "JetBrainsMono Nerd Font Mono" and
// "MesloLGS NF", so rows 0 and 3 must come back installed while rows 1 and 2 must not.
TEST(FontInstallHints, InstalledByPrefixPackagesOnlyWithPacman) {
  const std::vector<std::string> nerd = {"JetBrainsMono Nerd Font Mono", "MesloLGS NF"};
  const auto pacman = font_install_hints(nerd, PackageManagerKind::Pacman);
  // The size is asserted first because the rows are indexed up to 3 below.
  ASSERT_EQ(pacman.size(), 4u);
  std::vector<std::string> keys;
  for (const auto& h : pacman) keys.push_back(h.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"jetbrains-mono", "firacode", "hack", "meslo"}));
  EXPECT_TRUE(pacman[0].installed);
  EXPECT_FALSE(pacman[1].installed);
  EXPECT_FALSE(pacman[2].installed);
  EXPECT_TRUE(pacman[3].installed);
  EXPECT_EQ(pacman[2].name, "Hack Nerd Font");
  EXPECT_EQ(pacman[2].package, "ttf-hack-nerd");
  EXPECT_EQ(pacman[2].command, "sudo pacman -S --needed ttf-hack-nerd");

  // The empty optional stands for a system on which no manager was found. It must behave like dnf
  // and apt: the rows remain, but without package and command.
  for (auto manager : {std::optional(PackageManagerKind::Dnf), std::optional(PackageManagerKind::Apt),
                       std::optional<PackageManagerKind>()}) {
    for (const auto& h : font_install_hints({}, manager)) {
      EXPECT_FALSE(h.installed);
      EXPECT_FALSE(h.package);
      EXPECT_FALSE(h.command);
    }
  }
  // This lookup takes the family id "meslolgs", not the row key "meslo" seen above, and an unknown
  // family gives an empty result.
  EXPECT_EQ(nerd_font_pacman_package("meslolgs"), "ttf-meslo-nerd");
  EXPECT_FALSE(nerd_font_pacman_package("sourcecodepro"));
}

class FontInstallHintsCommand : public commands::test::CommandTest {
 protected:
  test::TempHome home;
};

TEST_F(FontInstallHintsCommand, FourRowsThroughTheDispatcher) {
  auto answer = call("font_install_hints_cmd", Json::object());
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  ASSERT_EQ(answer->value.size(), 4u);
  for (const auto& row : answer->value) {
    // Collecting the keys into a vector makes their order part of the check, and shows that
    // package and command stay in the row as null instead of being left out.
    std::vector<std::string> members;
    for (auto it = row.begin(); it != row.end(); ++it) members.push_back(it.key());
    EXPECT_EQ(members, (std::vector<std::string>{"key", "name", "installed", "package", "command"}));
    // This machine is no pacman machine.
    EXPECT_TRUE(row["package"].is_null());
    EXPECT_TRUE(row["command"].is_null());
  }
}

}  // namespace
}  // namespace zarnwick::packages
