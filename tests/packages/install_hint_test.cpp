/*
 * Pins the path from a program id to an install command: the name lookup weighs kind, manager and
 * distribution, and the formatter puts the name into the manager's command. Both give an empty
 * optional when there is no answer, and a name can exist where a command does not, as with Nix. On
 * apt a version gate also decides about three programs, and it relies on the major and minor
 * parser tested at the end. Most distributions come from os-release fixtures, with single fields
 * changed to reach a boundary.
 */
#include "packages/install_hint.hpp"

#include <gtest/gtest.h>

#include "snapshots.hpp"

namespace zarnwick::packages {
namespace {
using system::DistributionInfo;
using PM = system::PackageManagerKind;
using test::os_release;

// Builds a distribution by hand for cases without a fixture. Leaving out version_id keeps it
// empty, which the gate treats differently from a version it cannot read.
DistributionInfo distro(std::string id, std::vector<std::string> id_like = {},
                        std::optional<std::string> version_id = std::nullopt) {
  DistributionInfo d;
  d.id = std::move(id);
  d.id_like = std::move(id_like);
  d.version_id = std::move(version_id);
  return d;
}

TEST(FormatInstallCommand, OneTemplatePerManagerAndNoneForNixAndGuix) {
  // The last row has no manager at all and must give nothing, just like Nix and Guix, which are
  // known but have no command here.
  const std::pair<std::optional<PM>, std::optional<std::string>> cases[] = {
      {PM::Pacman, "sudo pacman -S --needed kitty"}, {PM::Dnf, "sudo dnf install kitty"},
      {PM::Apt, "sudo apt install kitty"},           {PM::Zypper, "sudo zypper install kitty"},
      {PM::Apk, "sudo apk add kitty"},               {PM::Xbps, "sudo xbps-install -S kitty"},
      {PM::Nix, std::nullopt},                       {PM::Guix, std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [manager, expected] : cases) EXPECT_EQ(format_install_command(manager, "kitty"), expected);
}

TEST(PackageNameForTool, DistributionsAndManagers) {
  DistributionInfo debian12 = os_release("debian");
  // A Debian without a version counts as new enough: eza and fastfetch are refused for the
  // unchanged fixture but offered for this copy.
  DistributionInfo testing = debian12;
  testing.version_id.reset();
  DistributionInfo ubuntu2404 = os_release("ubuntu");
  DistributionInfo ubuntu2410 = ubuntu2404;
  ubuntu2410.version_id = "24.10";
  DistributionInfo fedora = os_release("fedora");
  fedora.id_like = {"rhel"};  // a Fedora naming rhel stays Fedora
  const DistributionInfo rocky = os_release("rocky");
  const DistributionInfo mint = os_release("linuxmint");
  // Its own id says nothing about Red Hat, so the dnf rule can only reach it through id_like.
  DistributionInfo rhel_child = distro("eurolinux", {"centos"});

  struct Case {
    // An empty kind matches without regard to kind, as the Guix row for kitty shows. A kind that
    // is set must agree with the table, so kitty asked for as a Tool gives nothing.
    std::optional<LookupKind> kind;
    const char* id;
    PM manager;
    // Points at the locals above, which outlive the table. Null means the distribution is unknown,
    // and the apt gate then refuses eza.
    const DistributionInfo* distribution;
    std::optional<std::string> expected;
  };
  using K = LookupKind;
  // The rows sit on both sides of each apt boundary. Ubuntu 24.04 offers eza and alacritty but not
  // fastfetch, which arrives with 24.10; Debian 12 offers alacritty alone of the three.
  const Case cases[] = {
      // Red Hat rebuilds: only the two standard shells.
      {K::Terminal, "kitty", PM::Dnf, &rocky, std::nullopt},
      {K::Tool, "starship", PM::Dnf, &rocky, std::nullopt},
      {K::Shell, "zsh", PM::Dnf, &rocky, "zsh"},
      {K::Shell, "bash", PM::Dnf, &rhel_child, "bash"},
      {K::Shell, "fish", PM::Dnf, &rocky, std::nullopt},
      {K::Tool, "zsh", PM::Dnf, &rocky, std::nullopt},
      {K::Terminal, "kitty", PM::Dnf, &fedora, "kitty"},
      {K::Terminal, "wezterm", PM::Dnf, &fedora, "wezterm"},
      {K::Terminal, "kitty", PM::Apt, &rocky, "kitty"},  // the rule is dnf's alone
      // The apt gate.
      {K::Tool, "eza", PM::Apt, &mint, std::nullopt},
      {K::Terminal, "alacritty", PM::Apt, &mint, std::nullopt},
      {K::Tool, "fastfetch", PM::Apt, &mint, std::nullopt},
      {K::Terminal, "alacritty", PM::Apt, &debian12, "alacritty"},
      {K::Tool, "eza", PM::Apt, &debian12, std::nullopt},
      {K::Tool, "fastfetch", PM::Apt, &debian12, std::nullopt},
      {K::Tool, "eza", PM::Apt, &ubuntu2404, "eza"},
      {K::Terminal, "alacritty", PM::Apt, &ubuntu2404, "alacritty"},
      {K::Tool, "fastfetch", PM::Apt, &ubuntu2404, std::nullopt},
      {K::Tool, "eza", PM::Apt, &ubuntu2410, "eza"},
      {K::Terminal, "alacritty", PM::Apt, &ubuntu2410, "alacritty"},
      {K::Tool, "fastfetch", PM::Apt, &ubuntu2410, "fastfetch"},
      {K::Tool, "eza", PM::Apt, &testing, "eza"},
      {K::Terminal, "alacritty", PM::Apt, &testing, "alacritty"},
      {K::Tool, "fastfetch", PM::Apt, &testing, "fastfetch"},
      {K::Tool, "eza", PM::Apt, nullptr, std::nullopt},
      {K::Tool, "eza", PM::Dnf, &debian12, "eza"},  // the gate is apt's alone
      // The table's own cells.
      {K::Terminal, "kitty", PM::Nix, nullptr, "kitty"},
      {std::nullopt, "kitty", PM::Guix, nullptr, "kitty"},
      {K::Terminal, "ghostty", PM::Pacman, nullptr, "ghostty"},
      {K::Terminal, "ghostty", PM::Apt, &debian12, std::nullopt},
      {K::Font, "hack-nerd", PM::Pacman, nullptr, "ttf-hack-nerd"},
      {K::Font, "firacode-nerd", PM::Pacman, nullptr, "ttf-firacode-nerd"},
      {K::Font, "hack-nerd", PM::Apt, &debian12, std::nullopt},
      {K::Tool, "starship", PM::Zypper, nullptr, "starship"},
      {K::Tool, "starship", PM::Apt, &debian12, std::nullopt},
      {K::Tool, "bat", PM::Nix, nullptr, std::nullopt},
      {K::Shell, "nushell", PM::Pacman, nullptr, "nushell"},
      {K::Shell, "nushell", PM::Dnf, nullptr, std::nullopt},
      {K::Tool, "kitty", PM::Pacman, nullptr, std::nullopt},  // listed under another kind
      {K::Terminal, "Kitty", PM::Pacman, nullptr, std::nullopt},  // ids compare exactly
      {K::Tool, "matugen", PM::Pacman, nullptr, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(package_name_for_tool(c.kind, c.id, c.manager, c.distribution), c.expected)
        << c.id << " under " << system::enum_name(c.manager) << " on "
        << (c.distribution ? c.distribution->id : "nothing");
}

// Asks the gate directly. An Ubuntu without a version is refused, whereas a Debian without one
// passes in the table above.
TEST(AptPackageAvailable, OnlyDebianAndUbuntuThemselvesAndOnlyTheThreePrograms) {
  DistributionInfo ubuntu = distro("ubuntu");
  EXPECT_FALSE(apt_package_available("eza", &ubuntu));  // Ubuntu without a version
  ubuntu.version_id = "25.04";
  EXPECT_TRUE(apt_package_available("fastfetch", &ubuntu));
  ubuntu.version_id = "22.10";
  EXPECT_FALSE(apt_package_available("alacritty", &ubuntu));
  // The parser turns "24" into {24, 0}, which sorts before the {24, 4} of 24.04, so eza is still
  // refused.
  ubuntu.version_id = "24";
  EXPECT_FALSE(apt_package_available("eza", &ubuntu));  // 24 alone is 24.0
  // A code name does not parse as a number, and an unreadable version is refused like a missing
  // one.
  ubuntu.version_id = "noble";
  EXPECT_FALSE(apt_package_available("eza", &ubuntu));
  DistributionInfo debian = distro("debian", {}, "13");
  EXPECT_TRUE(apt_package_available("fastfetch", &debian));
  // False here only means that kitty is not one of the gated programs. The name lookup still
  // offers kitty under apt, so a caller must not put this question for ungated programs.
  EXPECT_FALSE(apt_package_available("kitty", &debian));
  // Unlike a missing version, one that is present but unreadable closes the gate for Debian too.
  debian.version_id = "trixie";
  EXPECT_FALSE(apt_package_available("alacritty", &debian));
}

TEST(ParseMajorMinor, Table) {
  using P = std::pair<std::uint32_t, std::uint32_t>;
  // A missing minor counts as 0, but a dot with nothing after it fails. "24.04" gives {24, 4}
  // because the leading zero is dropped, and anything after a second dot is ignored, so "1.2.x"
  // passes. A plus sign is accepted before either number. 4294967295 is the largest value 32 bits
  // hold, and one more must fail instead of wrapping to 0.
  const std::pair<const char*, std::optional<P>> cases[] = {
      {"24.04", P{24, 4}},   {"12", P{12, 0}},      {"24.", std::nullopt},  {"+13", P{13, 0}},
      {"1.2.3", P{1, 2}},    {"1.2.x", P{1, 2}},    {"", std::nullopt},     {"+", std::nullopt},
      {"-1", std::nullopt},  {"1a", std::nullopt},  {".4", std::nullopt},   {"4294967295", P{4294967295u, 0}},
      {"4294967296", std::nullopt}, {"1.+2", P{1, 2}}, {"1.b", std::nullopt}, {" 1", std::nullopt},
  };
  // The quotes in the message keep the empty text and the leading space visible when a row fails.
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_major_minor(text), expected) << '"' << text << '"';
}

}  // namespace
}  // namespace zarnwick::packages
