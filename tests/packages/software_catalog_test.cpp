/*
 * Checks the software catalogue that build_software_catalog derives from a SystemInfo: which
 * package name, install command, one-click flag and manual way an entry gets for a given
 * distribution, package manager and set of detected components. Tests build a snapshot from a
 * fixture, add components and look entries up by id. The golden test compares whole catalogues as
 * JSON in English and German, and the command test follows the same path through
 * get_software_catalog_cmd on a real scan. Descriptions and recommendations depend on the active
 * language, so a test that reads them sets a LanguageScope before it builds the catalogue.
 */
#include "packages/software_catalog.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "commands/call.hpp"
#include "adapters/capabilities/capabilities.hpp"
#include "lib/lang_guard.hpp"
#include "packages/manual_install.hpp"
#include "platform/json/json.hpp"
#include "snapshots.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace zarnwick::packages {
namespace {
using platform::json::Json;
using system::DetectedComponent;
using system::SystemInfo;
using PM = system::PackageManagerKind;
using test::snapshot;

// Builds a detected component whose name equals its id. Only an available one gets a path, so an
// unavailable one looks like a program that was looked for and not found.
DetectedComponent component(std::string id, bool available, std::optional<std::string> version = std::nullopt) {
  DetectedComponent c;
  // The name is copied first because the next line moves id away; the path below is built from
  // c.id for the same reason.
  c.name = id;
  c.id = std::move(id);
  c.available = available;
  c.version = std::move(version);
  if (available) c.path = "/usr/bin/" + c.id;
  return c;
}

// Finds an entry by its exact id and returns a reference into the catalogue, so the catalogue must
// outlive the result. An unknown id fails the test and yields the first entry, which lets the
// caller go on but needs a catalogue that is not empty.
const SoftwareCatalogEntry& entry(const std::vector<SoftwareCatalogEntry>& catalog, std::string_view id) {
  for (const auto& e : catalog)
    if (e.id == id) return e;
  ADD_FAILURE() << "no entry " << id;
  return catalog.front();
}

TEST(SoftwareCatalog, TwentyFourEntriesInOrderEachWithTextsAndAWebsite) {
  zarnwick::test::LanguageScope english(true);
  // Even a default SystemInfo must give the full list: which entries exist is fixed, and only
  // their state varies with the machine.
  auto catalog = build_software_catalog(SystemInfo{});
  std::vector<std::string> ids;
  for (const auto& e : catalog) {
    ids.push_back(e.id);
    EXPECT_FALSE(e.description.empty()) << e.id;
    EXPECT_TRUE(e.recommendation && !e.recommendation->empty()) << e.id;
    EXPECT_TRUE(e.website && e.website->starts_with("https://")) << e.id;
    // A manual command and the guidance that goes with it come as a pair, both or neither.
    EXPECT_EQ(e.fallback_command.has_value(), e.fallback_guidance.has_value()) << e.id;
  }
  // The vectors are compared element by element, so the order counts. A new entry has to be added
  // here at its place, in the count of 24 in the command test and in the golden files.
  EXPECT_EQ(ids, (std::vector<std::string>{"kitty", "terminator", "alacritty", "ghostty", "konsole", "wezterm",
                                            "foot", "fish", "zsh", "bash", "nushell", "fastfetch", "starship",
                                            "onefetch", "hyfetch", "oh-my-posh", "nerd-fonts", "firacode-nerd",
                                            "hack-nerd", "matugen", "eza", "bat", "zoxide", "fzf"}));
}

TEST(SoftwareCatalog, PackagesCommandsAndManualWaysByMachine) {
  zarnwick::test::LanguageScope english(true);
  {
    // ghostty has an Arch package, so it gets a one-click install and no manual way; matugen shows
    // the reverse.
    auto arch = build_software_catalog(snapshot("arch", PM::Pacman));
    const auto& ghostty = entry(arch, "ghostty");
    EXPECT_EQ(ghostty.package_name, "ghostty");
    EXPECT_EQ(ghostty.install_command, "sudo pacman -S --needed ghostty");
    EXPECT_TRUE(ghostty.installable_1click);
    EXPECT_EQ(ghostty.fallback_command, std::nullopt);
    EXPECT_EQ(ghostty.fallback_guidance, std::nullopt);
    const auto& matugen = entry(arch, "matugen");  // no package on Arch: the AUR way
    EXPECT_EQ(matugen.package_name, std::nullopt);
    EXPECT_FALSE(matugen.installable_1click);
    EXPECT_EQ(matugen.fallback_command, "yay -S matugen-bin");
  }
  {
    // Kept in a variable because manual_install_instructions below has to judge the same machine
    // as the catalogue.
    const auto debian_snapshot = snapshot("debian", PM::Apt);
    auto debian = build_software_catalog(debian_snapshot);
    const auto& starship = entry(debian, "starship");
    EXPECT_EQ(starship.package_name, std::nullopt);
    EXPECT_EQ(starship.install_command, std::nullopt);
    EXPECT_FALSE(starship.installable_1click);
    // The catalogue must pass the manual instructions on unchanged, so they are compared with that
    // function's own answer and not with literal texts.
    auto manual = manual_install_instructions("starship", debian_snapshot);
    ASSERT_TRUE(manual);
    EXPECT_EQ(starship.fallback_command, manual->fallback_command);
    EXPECT_EQ(starship.fallback_guidance, manual->fallback_guidance);
  }
  {
    // Installed: never a manual way; with a package its command but no one-click install.
    auto s = snapshot("debian", PM::Apt);
    // starship has no Debian package while kitty has one, so the two cover an installed program
    // without and with an install command.
    s.optional_programs = {component("starship", true, "1.16.0"), component("bat", true)};
    s.terminals = {component("kitty", true, "0.26.5")};
    auto catalog = build_software_catalog(s);
    const auto& starship = entry(catalog, "starship");
    EXPECT_TRUE(starship.installed);
    EXPECT_EQ(starship.version, "1.16.0");
    EXPECT_EQ(starship.fallback_command, std::nullopt);
    const auto& kitty = entry(catalog, "kitty");
    EXPECT_TRUE(kitty.installed);
    EXPECT_EQ(kitty.install_command, "sudo apt install kitty");
    EXPECT_FALSE(kitty.installable_1click);
    EXPECT_EQ(entry(catalog, "bat").fallback_command, std::nullopt);
  }
  {
    // With zypper there is an install command but no one-click install, even for a program that is
    // not installed. A manual way, where one exists, is then offered beside the command.
    auto suse = build_software_catalog(snapshot("opensuse-tumbleweed", PM::Zypper));
    const auto& kitty = entry(suse, "kitty");
    EXPECT_EQ(kitty.package_name, "kitty");
    EXPECT_EQ(kitty.install_command, "sudo zypper install kitty");
    EXPECT_FALSE(kitty.installable_1click);
    EXPECT_EQ(kitty.fallback_command, std::nullopt);  // Kitty has no manual way
    const auto& starship = entry(suse, "starship");
    EXPECT_EQ(starship.install_command, "sudo zypper install starship");
    EXPECT_EQ(starship.fallback_command, "curl -sS https://starship.rs/install.sh | sh");  // not one click
  }
  {
    // The distribution is known but no package manager is: no entry may name a package or a
    // command, while the manual ways remain.
    auto unknown = build_software_catalog(snapshot("debian", std::nullopt));
    for (const auto& e : unknown) {
      EXPECT_EQ(e.package_name, std::nullopt) << e.id;
      EXPECT_EQ(e.install_command, std::nullopt) << e.id;
      EXPECT_FALSE(e.installable_1click) << e.id;
    }
    // A manual way can also be a download page in place of a shell command.
    EXPECT_EQ(entry(unknown, "fastfetch").fallback_command, "https://github.com/fastfetch-cli/fastfetch/releases");
  }
}

TEST(SoftwareCatalog, FontEntries) {
  // One machine's font lists and what the nerd-fonts entry must report for them. Here version
  // carries the name of the matching font family, not a version number.
  struct Case {
    std::vector<std::string> nerd_fonts, fonts;
    std::optional<PM> manager;
    bool installed;
    std::optional<std::string> version;
  };
  // In fonts the plain "JetBrains Mono" does not count, while the same name with "NF" does; in
  // nerd_fonts "Jet Brains Mono" is enough without a suffix. In the fourth row both lists have a
  // match, and the name from nerd_fonts wins.
  const Case cases[] = {
      {{}, {"DejaVu Sans", "JetBrainsMono Nerd Font"}, PM::Apt, true, "JetBrainsMono Nerd Font"},
      {{}, {"JetBrains Mono"}, PM::Apt, false, std::nullopt},
      {{}, {"JetBrains Mono NF"}, PM::Apt, true, "JetBrains Mono NF"},
      {{"Hack Nerd Font", "JetBrainsMono NFM"}, {"JetBrainsMono Nerd Font"}, PM::Pacman, true, "JetBrainsMono NFM"},
      {{"Jet Brains Mono"}, {}, std::nullopt, true, "Jet Brains Mono"},
      {{}, {}, PM::Pacman, false, std::nullopt},
  };
  for (const auto& c : cases) {
    // Rows with Pacman run on the Arch fixture; the others, including the one without a manager,
    // run on Debian.
    auto s = snapshot(c.manager == PM::Pacman ? "arch" : "debian", c.manager);
    s.nerd_fonts = c.nerd_fonts;
    s.fonts = c.fonts;
    const auto catalog = build_software_catalog(s);
    const auto& jb = entry(catalog, "nerd-fonts");
    // front() on an empty vector is undefined, so rows without fonts print an empty text.
    EXPECT_EQ(jb.installed, c.installed) << (c.fonts.empty() ? "" : c.fonts.front());
    EXPECT_EQ(jb.version, c.version);
    if (c.manager == PM::Pacman) {
      EXPECT_EQ(jb.package_name, "ttf-jetbrains-mono-nerd");
      EXPECT_EQ(jb.install_command, "sudo pacman -S --needed ttf-jetbrains-mono-nerd");
      // On Arch the one-click flag follows from the font being absent; package name and command
      // stay the same either way.
      EXPECT_EQ(jb.installable_1click, !c.installed);
      EXPECT_EQ(jb.fallback_command, std::nullopt);
    } else {
      EXPECT_EQ(jb.package_name, std::nullopt);
      EXPECT_FALSE(jb.installable_1click);
      // With no package to install, the manual way is shown exactly when the font is not there
      // yet.
      EXPECT_EQ(jb.fallback_command.has_value(), !c.installed);
    }
  }
  // Each font entry is matched on its own: an installed FiraCode must not mark Hack as installed.
  // Unlike nerd-fonts, the firacode-nerd entry reports no version.
  auto s = snapshot("arch", PM::Pacman);
  s.nerd_fonts = {"FiraCode Nerd Font Mono"};
  const auto catalog = build_software_catalog(s);
  EXPECT_TRUE(entry(catalog, "firacode-nerd").installed);
  EXPECT_EQ(entry(catalog, "firacode-nerd").version, std::nullopt);
  EXPECT_EQ(entry(catalog, "firacode-nerd").install_command, "sudo pacman -S --needed ttf-firacode-nerd");
  EXPECT_FALSE(entry(catalog, "hack-nerd").installed);
  EXPECT_TRUE(entry(catalog, "hack-nerd").installable_1click);
}

TEST(SoftwareCatalog, PackageNamesAreTheAllowList) {
  // The names come in catalogue order, and a program without a package for this machine is left
  // out, as eza and fastfetch are on Debian.
  auto debian = catalog_package_names(snapshot("debian", PM::Apt));
  auto has = [&](std::string_view name) { return std::ranges::find(debian, name) != debian.end(); };
  EXPECT_TRUE(has("alacritty"));
  EXPECT_FALSE(has("eza"));
  EXPECT_FALSE(has("fastfetch"));
  EXPECT_EQ(debian, (std::vector<std::string>{"kitty", "terminator", "alacritty", "konsole", "foot", "fish", "zsh",
                                               "bash", "bat", "zoxide", "fzf"}));
  auto arch = catalog_package_names(snapshot("arch", PM::Pacman));
  // These are package names and not entry ids: nerd-fonts appears as ttf-jetbrains-mono-nerd.
  // matugen has no Arch package and is therefore absent.
  EXPECT_EQ(arch, (std::vector<std::string>{"kitty", "terminator", "alacritty", "ghostty", "konsole", "wezterm",
                                             "foot", "fish", "zsh", "bash", "nushell", "fastfetch", "starship",
                                             "onefetch", "hyfetch", "ttf-jetbrains-mono-nerd", "ttf-firacode-nerd",
                                             "ttf-hack-nerd", "eza", "bat", "zoxide", "fzf"}));
  // Without a package manager nothing can be installed by name, so the list is empty even for
  // Arch.
  EXPECT_TRUE(catalog_package_names(snapshot("arch", std::nullopt)).empty());
}

TEST(SoftwareCatalog, DetectionIgnoresAsciiCase) {
  // Both components match the name; the first one must be returned although it is not available.
  const std::vector<DetectedComponent> terminals = {component("kitty", false), component("kitty", true)};
  EXPECT_EQ(adapters::capabilities::find_detected_terminal(terminals, "Kitty"), &terminals[0]);
  EXPECT_EQ(adapters::capabilities::find_detected_program(terminals, "KITTY"), &terminals[0]);
  // Only the case is ignored: a trailing space makes it a different name.
  EXPECT_EQ(adapters::capabilities::find_detected_program(terminals, "kitty "), nullptr);

  auto s = snapshot("debian", PM::Apt);
  s.terminals = {component("Kitty", true, "0.26.5")};
  s.shells = {component("ZSH", true, "5.9")};
  s.optional_programs = {component("Fastfetch", false, "2.1")};
  const auto catalog = build_software_catalog(s);
  EXPECT_TRUE(entry(catalog, "kitty").installed);
  EXPECT_EQ(entry(catalog, "zsh").version, "5.9");
  EXPECT_FALSE(entry(catalog, "fastfetch").installed);  // found but not available
  // A version known for an unavailable component is still passed on.
  EXPECT_EQ(entry(catalog, "fastfetch").version, "2.1");
}

// The whole catalogue of three machines in both languages, checked once by eye.
Json catalog_json(const SystemInfo& s) {
  Json out = Json::array();
  // The texts are chosen while the catalogue is built, so the caller must have its LanguageScope
  // in place before this call.
  for (const auto& e : build_software_catalog(s)) out.push_back(software_catalog_entry_to_json(e));
  return out;
}

TEST(SoftwareCatalog, GoldenCatalogues) {
  auto debian = snapshot("debian", PM::Apt);
  // alacritty is listed but not available, which must read as not installed in the golden file.
  debian.terminals = {component("kitty", true, "0.26.5"), component("alacritty", false)};
  debian.shells = {component("bash", true, "5.2.15")};
  debian.fonts = {"DejaVu Sans Mono"};
  auto arch = snapshot("arch", PM::Pacman);
  auto suse = snapshot("opensuse-tumbleweed", PM::Zypper);
  suse.terminals = {component("konsole", true, "24.08.1")};
  suse.shells = {component("bash", true, "5.2.32"), component("zsh", true, "5.9")};
  suse.optional_programs = {component("starship", true, "1.20.1")};
  suse.nerd_fonts = {"Hack Nerd Font"};
  // The first member becomes part of the file name: "debian12" in English gives
  // software_catalog_debian12_en.json.
  const std::pair<const char*, const SystemInfo*> machines[] = {{"debian12", &debian}, {"arch", &arch},
                                                                {"opensuse", &suse}};
  const auto dir = zarnwick::test::source_dir() / "tests/packages/golden";
  for (const auto& [name, s] : machines) {
    for (bool english : {true, false}) {
      zarnwick::test::LanguageScope language(english);
      const auto file = dir / (std::string("software_catalog_") + name + (english ? "_en" : "_de") + ".json");
      // dump adds no newline at the end, but the golden files have one.
      const std::string got = catalog_json(*s).dump(2) + "\n";
      // With ZW_WRITE_GOLDEN set to any value the files are rewritten and nothing is compared, so
      // a second run without it is needed to check them.
      if (std::getenv("ZW_WRITE_GOLDEN")) {
        std::ofstream(file) << got;
        continue;
      }
      EXPECT_EQ(got, zarnwick::test::read_file(file)) << file;
    }
  }
}

class SoftwareCatalogCommand : public commands::test::CommandTest {
 protected:
  // As a member, the temporary home lives for the whole test body, including the scan.
  zarnwick::test::TempHome home_;
};

TEST_F(SoftwareCatalogCommand, RepliesWithTheCatalogueOfThisMachine) {
  // An earlier test may have left a scan behind, so the cache is cleared and the first call below
  // scans anew.
  system::testing::reset_scan_cache();
  for (bool english : {false, true}) {
    zarnwick::test::LanguageScope language(english);
    auto answer = call("get_software_catalog_cmd", Json::object());
    ASSERT_TRUE(answer->ok) << answer->value.dump();
    ASSERT_TRUE(answer->value.is_array());
    // Asserted before the first element is read by index.
    ASSERT_EQ(answer->value.size(), 24u);
    EXPECT_EQ(answer->value, catalog_json(system::scan_system()));  // the same snapshot, from the cache
    const Json& kitty = answer->value[0];
    std::vector<std::string> keys;
    // Collected in the order the object holds them, because the order of the reply's members is
    // checked too.
    for (auto it = kitty.begin(); it != kitty.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "category", "description", "installed", "version",
                                               "package_name", "install_command", "fallback_command",
                                               "fallback_guidance", "installable_1click", "recommendation",
                                               "website"}));
    // The category is the same in both languages, while the recommendation follows the active one.
    EXPECT_EQ(kitty["category"], "terminal");
    EXPECT_EQ(kitty["recommendation"],
              english ? "Good choice for getting started with Zarnwick" : "Gute Wahl für den Einstieg mit Zarnwick");
  }
}

}  // namespace
}  // namespace zarnwick::packages
