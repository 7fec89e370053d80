/*
 * Pins the fallback instructions for programs the package manager does not offer, and the hint
 * assembled from them. The instructions depend on the program id and the distribution, with a
 * general row when no distribution is known; their guidance follows the current language while the
 * command does not. The hint builder asks for a package first, then for the manual way, and
 * otherwise falls back to the reason given in the request. Tests that compare guidance therefore
 * fix the language before asking for it.
 */
#include "packages/manual_install.hpp"

#include <gtest/gtest.h>

#include "lib/lang_guard.hpp"
#include "packages/install_hint.hpp"
#include "snapshots.hpp"

namespace zarnwick::packages {
namespace {
using PM = system::PackageManagerKind;
using test::snapshot;

// Shared by the table and the language test, so a change to this wording has to be made in one
// place only.
constexpr const char* kDebianFastfetchEn =
    "Fastfetch is in the package sources only from Debian 13 on. Download the file 'fastfetch-linux-amd64.deb' "
    "from the release page and open it with a double click.";
constexpr const char* kArchPackageEn = "Official Arch Linux package from the extra repository.";

// The same id gives different answers by family. For fastfetch, Mint and Ubuntu get the extra
// package source, while Debian and Fedora get the release page, and Debian alone gets its own
// text.
TEST(ManualInstall, RowsByIdThenFamily) {
  // The expected texts are English, so the language must be fixed before the first lookup.
  zarnwick::test::LanguageScope english(true);
  const system::SystemInfo none;  // no distribution: every "otherwise" row
  const auto mint = snapshot("linuxmint", PM::Apt);
  const auto debian = snapshot("debian", PM::Apt);
  const auto fedora = snapshot("fedora", PM::Dnf);
  const auto cachy = snapshot("cachyos", PM::Pacman);
  const auto ubuntu = snapshot("ubuntu", PM::Apt);

  struct Case {
    const char* id;
    // Points at the snapshots above, which must stay alive until the loop has finished.
    const system::SystemInfo* system;
    const char* command;
    const char* guidance;  // nullptr: not checked
  };
  // Arch rows come in three sorts: official packages with the shared Arch text, AUR packages
  // through yay, and programs such as starship and nushell that keep a general command even there.
  // The id "nerd-fonts" stands for a group, and its command installs the JetBrains Mono package.
  const Case cases[] = {
      {"hyfetch", &none, "pip install hyfetch", "Can be installed with Python pip ('pip install hyfetch') or from GitHub."},
      {"fastfetch", &none, "https://github.com/fastfetch-cli/fastfetch/releases",
       "Can be installed from the official Fastfetch release page."},
      {"bat", &none, "https://github.com/sharkdp/bat/releases", nullptr},
      {"fastfetch", &mint,
       "sudo add-apt-repository -y ppa:zhangsongcui3371/fastfetch && sudo apt update && sudo apt install -y fastfetch",
       nullptr},
      {"fastfetch", &ubuntu,
       "sudo add-apt-repository -y ppa:zhangsongcui3371/fastfetch && sudo apt update && sudo apt install -y fastfetch",
       nullptr},
      {"fastfetch", &debian, "https://github.com/fastfetch-cli/fastfetch/releases", kDebianFastfetchEn},
      {"fastfetch", &fedora, "https://github.com/fastfetch-cli/fastfetch/releases",
       "Can be installed from the official Fastfetch release page."},
      {"bat", &debian, "sudo apt install -y bat", "On Ubuntu/Debian available as the package 'bat' (command 'batcat')."},
      {"starship", &debian, "curl -sS https://starship.rs/install.sh | sh", nullptr},
      {"starship", &fedora, "sudo dnf copr enable atim/starship && sudo dnf install starship", nullptr},
      {"starship", &cachy, "curl -sS https://starship.rs/install.sh | sh",
       "Starship is available through the official install script from its website."},
      {"ghostty", &fedora, "sudo dnf copr enable pgdev/ghostty && sudo dnf install ghostty", nullptr},
      {"ghostty", &debian, "https://ghostty.org/docs/install/binary", nullptr},
      {"hyfetch", &cachy, "sudo pacman -S --needed hyfetch", kArchPackageEn},
      {"hack-nerd", &cachy, "sudo pacman -S --needed ttf-hack-nerd", kArchPackageEn},
      {"firacode-nerd", &cachy, "sudo pacman -S --needed ttf-firacode-nerd", kArchPackageEn},
      {"nerd-fonts", &cachy, "sudo pacman -S --needed ttf-jetbrains-mono-nerd", kArchPackageEn},
      {"matugen", &cachy, "yay -S matugen-bin",
       "On Arch/CachyOS it can be installed from the AUR ('yay -S matugen-bin') or with Cargo ('cargo install "
       "matugen')."},
      {"oh-my-posh", &cachy, "yay -S oh-my-posh-bin",
       "Can be installed from the AUR ('yay -S oh-my-posh-bin') or with the official curl script."},
      {"matugen", &debian, "cargo install matugen", nullptr},
      {"oh-my-posh", &debian, "curl -s https://ohmyposh.dev/install.sh | bash -s", nullptr},
      {"hack-nerd", &debian, "curl -fsSL https://raw.githubusercontent.com/getnf/getnf/main/install.sh | bash", nullptr},
      {"fzf", &fedora, "git clone --depth 1 https://github.com/junegunn/fzf.git ~/.fzf && ~/.fzf/install", nullptr},
      {"nushell", &cachy, "cargo install nu", nullptr},
  };
  for (const auto& c : cases) {
    auto got = manual_install_instructions(c.id, *c.system);
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(got.has_value()) << c.id;
    EXPECT_EQ(got->fallback_command, c.command) << c.id;
    // The guard is needed because comparing a string with a null character pointer is undefined
    // behaviour.
    if (c.guidance) {
      EXPECT_EQ(got->fallback_guidance, c.guidance) << c.id;
    }
    // Also covers the rows whose wording is not compared: a command must always come with some
    // explanation.
    EXPECT_FALSE(got->fallback_guidance.empty()) << c.id;
  }
}

// An empty result is the normal answer for these ids. "Starship" is listed because ids compare
// exactly: in lower case it does have a manual way.
TEST(ManualInstall, ProgramsWithoutAManualWay) {
  const system::SystemInfo none;
  for (const char* id : {"kitty", "konsole", "alacritty", "terminator", "eza", "zsh", "bash", "fish", "Starship"})
    EXPECT_FALSE(manual_install_instructions(id, none).has_value()) << id;
  // Repeats the question with real distributions, so that no family row brings back a manual way
  // for a program that has none in general.
  for (auto [fixture, manager] : {std::pair{"arch", PM::Pacman}, {"debian", PM::Apt}, {"fedora", PM::Dnf},
                                  {"opensuse-tumbleweed", PM::Zypper}, {"linuxmint", PM::Apt}})
    for (const char* id : {"kitty", "zsh"})
      EXPECT_FALSE(manual_install_instructions(id, snapshot(fixture, manager)).has_value()) << id << " " << fixture;
}

TEST(ManualInstall, GuidanceFollowsTheLanguageOfTheMomentAndTheCommandDoesNot) {
  const auto debian = snapshot("debian", PM::Apt);
  // Declared outside the two blocks so that both results can be compared after each language scope
  // has ended.
  std::optional<ManualInstall> en, de;
  {
    zarnwick::test::LanguageScope english(true);
    en = manual_install_instructions("fastfetch", debian);
  }
  {
    // False selects German. The snapshot is the same as before, so a difference in the result can
    // only come from the language.
    zarnwick::test::LanguageScope german(false);
    de = manual_install_instructions("fastfetch", debian);
  }
  ASSERT_TRUE(en && de);
  EXPECT_EQ(en->fallback_command, de->fallback_command);
  EXPECT_EQ(en->fallback_guidance, kDebianFastfetchEn);
  EXPECT_EQ(de->fallback_guidance,
            "Fastfetch ist erst ab Debian 13 in den Paketquellen. Lade die Datei 'fastfetch-linux-amd64.deb' von der "
            "Release-Seite und öffne sie per Doppelklick.");
}

// Builds the request the hint tests start from; they then change single fields. Without a
// snapshot, or with one that names no manager, package_manager stays empty.
InstallHintRequest starship_request(std::optional<system::SystemInfo> system) {
  InstallHintRequest r;
  r.reason = "Needed for the prompt.";
  r.id = "starship";
  r.name = "Starship";
  r.effect = "Colors the prompt.";
  r.target_section = "prompt";
  r.lookup_kind = LookupKind::Tool;
  // Must come before the move below, which hands the snapshot over to the request.
  if (system && system->package_manager) r.package_manager = system->package_manager->primary;
  r.system = std::move(system);
  return r;
}

// Walks through the outcomes in order of preference: a package with its command, the manual way,
// and the bare reason.
TEST(BuildInstallHint, PackageOrManualWayOrTheReason) {
  zarnwick::test::LanguageScope english(true);
  auto debian = build_install_hint(starship_request(snapshot("debian", PM::Apt)));
  EXPECT_EQ(debian.id, "starship");
  EXPECT_EQ(debian.name, "Starship");
  EXPECT_EQ(debian.effect, "Colors the prompt.");
  EXPECT_EQ(debian.target_section, "prompt");
  EXPECT_EQ(debian.kind, BuildingBlockKind::Program);
  EXPECT_FALSE(debian.installed);
  // Starship has no apt package in the table, so the hint falls through to the manual way.
  EXPECT_EQ(debian.package, std::nullopt);
  // The expected values come from the lookup itself, so this checks that the builder passes them
  // on unchanged and leaves the wording to the table test.
  auto manual = manual_install_instructions("starship", snapshot("debian", PM::Apt));
  ASSERT_TRUE(manual);
  EXPECT_EQ(debian.command, manual->fallback_command);
  EXPECT_EQ(debian.guidance, manual->fallback_guidance);
  // Debian counts as untested here while Arch below counts as tested. The flag does not depend on
  // a package: the Arch hint without a lookup kind has none and is still tested.
  EXPECT_FALSE(debian.tested);
  EXPECT_FALSE(debian.installable_by_zarnwick);

  auto arch = build_install_hint(starship_request(snapshot("arch", PM::Pacman)));
  EXPECT_EQ(arch.package, "starship");
  EXPECT_EQ(arch.command, "sudo pacman -S --needed starship");
  // When a package is found, the guidance is the reason from the request and not a manual text.
  EXPECT_EQ(arch.guidance, "Needed for the prompt.");
  EXPECT_TRUE(arch.tested);
  EXPECT_TRUE(arch.installable_by_zarnwick);

  // No package manager: only the reason.
  auto unknown = build_install_hint(starship_request(snapshot("debian", std::nullopt)));
  EXPECT_EQ(unknown.package, std::nullopt);
  EXPECT_EQ(unknown.command, std::nullopt);
  EXPECT_EQ(unknown.guidance, "Needed for the prompt.");
  EXPECT_FALSE(unknown.installable_by_zarnwick);

  // A manager but no snapshot: the manual way needs the snapshot, so the reason stays.
  auto bare = starship_request(std::nullopt);
  // Set by hand because the helper takes the manager from the snapshot, and there is none here.
  bare.package_manager = PM::Apt;
  auto no_snapshot = build_install_hint(bare);
  EXPECT_EQ(no_snapshot.command, std::nullopt);
  EXPECT_EQ(no_snapshot.guidance, "Needed for the prompt.");

  // Without a lookup kind the package table is not asked.
  auto kindless = starship_request(snapshot("arch", PM::Pacman));
  kindless.lookup_kind.reset();
  auto manual_arch = build_install_hint(kindless);
  EXPECT_EQ(manual_arch.package, std::nullopt);
  EXPECT_EQ(manual_arch.command, "curl -sS https://starship.rs/install.sh | sh");
  EXPECT_TRUE(manual_arch.tested);
  // Having pacman is not enough: without a package name Zarnwick has nothing it could install
  // itself.
  EXPECT_FALSE(manual_arch.installable_by_zarnwick);

  // Nix has the package but no command; it is not a manager the system installs with.
  auto nix = starship_request(snapshot("nixos", PM::Nix));
  // Kitty replaces starship because it has a Nix package but no manual way, so the missing command
  // cannot be filled from there and the reason remains.
  nix.id = "kitty";
  nix.lookup_kind = LookupKind::Terminal;
  auto nix_hint = build_install_hint(nix);
  EXPECT_EQ(nix_hint.package, "kitty");
  EXPECT_EQ(nix_hint.command, std::nullopt);
  EXPECT_EQ(nix_hint.guidance, "Needed for the prompt.");
  EXPECT_FALSE(nix_hint.installable_by_zarnwick);
}

}  // namespace
}  // namespace zarnwick::packages
