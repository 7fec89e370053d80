/*
 * Checks how os-release text becomes a distribution record, how that record's family and the
 * programs on PATH decide the package manager, and how environment variables decide the session
 * type. The os-release tests feed fixture files, files written into a temporary home, or literal
 * text to the reader and compare the resulting fields. The family it returns is passed on to
 * package manager detection, which runs against a PATH made of stub programs. The session test
 * hands over an explicit map, so it doesn't depend on the environment of the test run.
 */
#include "system/distribution.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_home.hpp"
#include "system/session.hpp"

namespace zarnwick::system {
namespace {

namespace fs = std::filesystem;
using test::TempHome;
using PM = PackageManagerKind;

fs::path fixture(const std::string& name) {
  return test::source_dir() / "tests/system/fixtures/os-release" / name;
}

// A PATH folder holding empty executables of the given names.
fs::path stub_bin(const TempHome& home, const std::string& tag, const std::vector<std::string>& programs) {
  // Callers must pass a fresh tag for each set of programs: existing folders are reused without
  // being emptied, so stubs from an earlier set would still be found.
  fs::path dir = home.root() / ("bin-" + tag);
  fs::create_directories(dir);
  for (const auto& p : programs) {
    // The temporary stream closes at the end of this statement, so the script is complete before
    // its mode changes.
    std::ofstream(dir / p) << "#!/bin/sh\nexit 0\n";
    fs::permissions(dir / p, fs::perms::owner_all);
  }
  return dir;
}

TEST(OsRelease, PublishedFilesGiveFamilyAndPrimaryPackageManager) {
  struct Case {
    std::string file;
    std::string id;
    std::string pretty_name;
    DistributionFamily family;
    std::vector<std::string> programs;  // what such a machine has on PATH
    std::optional<PM> primary;
    // Compared in order, and the order doesn't follow the list of programs: guix before nix-env
    // still gives Nix, then Guix. Programs of one manager fold into one entry, so apt and apt-get
    // give a single Apt.
    std::vector<PM> available;
  };
  const std::vector<Case> cases = {
      {"debian",
       "debian",
       "Debian GNU/Linux 12 (bookworm)",
       DistributionFamily::Debian,
       {"apt", "apt-get"},
       PM::Apt,
       {PM::Apt}},
      {"ubuntu",
       "ubuntu",
       "Ubuntu 24.04.1 LTS",
       DistributionFamily::Debian,
       {"apt-get", "apt"},
       PM::Apt,
       {PM::Apt}},
      {"fedora",
       "fedora",
       "Fedora Linux 40 (Workstation Edition)",
       DistributionFamily::Fedora,
       {"dnf"},
       PM::Dnf,
       {PM::Dnf}},
      {"arch",
       "arch",
       "Arch Linux",
       DistributionFamily::Arch,
       {"pacman", "nix-env"},
       PM::Pacman,
       {PM::Pacman, PM::Nix}},
      {"cachyos", "cachyos", "CachyOS", DistributionFamily::Arch, {"pacman"}, PM::Pacman, {PM::Pacman}},
      {"opensuse-tumbleweed",
       "opensuse-tumbleweed",
       "openSUSE Tumbleweed",
       DistributionFamily::Suse,
       {"zypper"},
       PM::Zypper,
       {PM::Zypper}},
      {"linuxmint", "linuxmint", "Linux Mint 22", DistributionFamily::Debian, {"apt"}, PM::Apt, {PM::Apt}},
      {"pop", "pop", "Pop!_OS 22.04 LTS", DistributionFamily::Debian, {"apt", "apt-get"}, PM::Apt, {PM::Apt}},
      {"alpine", "alpine", "Alpine Linux v3.20", DistributionFamily::Alpine, {"apk"}, PM::Apk, {PM::Apk}},
      {"nixos",
       "nixos",
       "NixOS 24.05 (Uakari)",
       DistributionFamily::GenericLinux,
       {"nix-env"},
       PM::Nix,
       {PM::Nix}},
      {"rocky",
       "rocky",
       "Rocky Linux 9.4 (Blue Onyx)",
       DistributionFamily::Fedora,
       {"dnf"},
       PM::Dnf,
       {PM::Dnf}},
      {"void", "void", "Void Linux", DistributionFamily::Void, {"xbps-install"}, PM::Xbps, {PM::Xbps}},
      {"neon", "neon", "KDE neon 6.0", DistributionFamily::Debian, {"apt"}, PM::Apt, {PM::Apt}},
      {"gentoo",
       "gentoo",
       "Gentoo Linux",
       DistributionFamily::GenericLinux,
       {"guix", "nix-env"},
       PM::Nix,
       {PM::Nix, PM::Guix}},
      // Debian with only nix-env: the family's own manager is missing, the first found wins.
      {"debian",
       "debian",
       "Debian GNU/Linux 12 (bookworm)",
       DistributionFamily::Debian,
       {"nix-env"},
       PM::Nix,
       {PM::Nix}},
      {"fedora",
       "fedora",
       "Fedora Linux 40 (Workstation Edition)",
       DistributionFamily::Fedora,
       {},
       std::nullopt,
       {}},
  };
  TempHome home;
  int n = 0;
  for (const auto& c : cases) {
    // The first path doesn't exist, so each case also shows that a missing file is skipped and the
    // next one is read.
    std::vector<fs::path> files = {home.root() / "missing-os-release", fixture(c.file)};
    auto d = read_os_release_from(files);
    ASSERT_TRUE(d.has_value()) << c.file;
    EXPECT_EQ(d->id, c.id);
    EXPECT_EQ(d->pretty_name, c.pretty_name);
    EXPECT_EQ(d->family, c.family) << c.file;
    // PATH is replaced, not extended, so the host's own package managers can't leak into the
    // result. The counter serves as the tag because file names repeat: with "debian" as the tag,
    // the later nix-env case would still find the apt stub of the first.
    home.set_env("PATH", stub_bin(home, std::to_string(n++), c.programs).string());
    auto pm = detect_package_managers(d->family);
    EXPECT_EQ(pm.primary, c.primary) << c.file;
    EXPECT_EQ(pm.available, c.available) << c.file;
  }
}

TEST(OsRelease, FieldsOfOneFile) {
  auto fedora = read_os_release_from(std::vector<fs::path>{fixture("fedora")});
  ASSERT_TRUE(fedora);
  EXPECT_EQ(fedora->name, "Fedora Linux");
  EXPECT_EQ(fedora->version_id, "40");
  // A key that the file lacks stays nullopt, which differs from a key that is present with an
  // empty value.
  EXPECT_EQ(fedora->build_id, std::nullopt);
  EXPECT_TRUE(fedora->id_like.empty());
  auto arch = read_os_release_from(std::vector<fs::path>{fixture("arch")});
  EXPECT_EQ(arch->build_id, "rolling");
  EXPECT_EQ(arch->version_id, std::nullopt);
  auto suse = read_os_release_from(std::vector<fs::path>{fixture("opensuse-tumbleweed")});
  EXPECT_EQ(suse->id_like, (std::vector<std::string>{"opensuse", "suse"}));
}

TEST(OsRelease, ParsingRules) {
  struct Case {
    std::string text;
    std::string id, name, pretty;
    std::vector<std::string> id_like;
    DistributionFamily family;
  };
  // Inside double quotes a backslash is dropped before a quote, an apostrophe, a backslash or a
  // dollar sign, but kept before n. Unquoted values keep their backslashes, and an unclosed quote
  // stays in the value. A missing PRETTY_NAME takes NAME, a missing NAME takes PRETTY_NAME, and
  // with neither both become "Linux"; values that are present but empty stay empty. The last of
  // several equal keys wins. An unrecognised ID gives GenericLinux, while no ID and no ID_LIKE
  // gives Unknown. Matching the family ignores case, yet the stored ID keeps its spelling.
  const std::vector<Case> cases = {
      {"NAME='Fedora Linux'\nID=fedora",
       "fedora",
       "Fedora Linux",
       "Fedora Linux",
       {},
       DistributionFamily::Fedora},
      {"NAME=\"a\\\"b\\'c\\\\d\\$e\\nf\"\nID=x",
       "x",
       "a\"b'c\\d$e\\nf",
       "a\"b'c\\d$e\\nf",
       {},
       DistributionFamily::GenericLinux},
      {"NAME=a\\\"b\\\\c\nID=x", "x", "a\\\"b\\\\c", "a\\\"b\\\\c", {}, DistributionFamily::GenericLinux},
      {"NAME=\"half\nID=x", "x", "\"half", "\"half", {}, DistributionFamily::GenericLinux},
      {"NAME=\"\"\nPRETTY_NAME=\nID=x", "x", "", "", {}, DistributionFamily::GenericLinux},
      {"NAME=OnlyName", "", "OnlyName", "OnlyName", {}, DistributionFamily::Unknown},
      {"NAME=N\nID_LIKE=arch", "", "N", "N", {"arch"}, DistributionFamily::Arch},
      {"ID=Ubuntu", "Ubuntu", "Linux", "Linux", {}, DistributionFamily::Debian},
      {"PRETTY_NAME=\"P N\"\nID=x", "x", "P N", "P N", {}, DistributionFamily::GenericLinux},
      {"ID=neon\nID_LIKE=\"  ubuntu   debian  \"",
       "neon",
       "Linux",
       "Linux",
       {"ubuntu", "debian"},
       DistributionFamily::Debian},
      {"ID=first\nID=arch\n", "arch", "Linux", "Linux", {}, DistributionFamily::Arch},
      {"  # comment\r\n\r\n  ID = void  \r\nno equals here\n=empty key",
       "void",
       "Linux",
       "Linux",
       {},
       DistributionFamily::Void},
      {"ID=ARCH", "ARCH", "Linux", "Linux", {}, DistributionFamily::Arch},
      {"ID=archlinux", "archlinux", "Linux", "Linux", {}, DistributionFamily::GenericLinux},  // whole words
                                                                                              // only
  };
  for (const auto& c : cases) {
    auto d = parse_os_release(c.text);
    ASSERT_TRUE(d.has_value()) << c.text;
    EXPECT_EQ(d->id, c.id) << c.text;
    EXPECT_EQ(d->name, c.name) << c.text;
    EXPECT_EQ(d->pretty_name, c.pretty) << c.text;
    EXPECT_EQ(d->id_like, c.id_like) << c.text;
    EXPECT_EQ(d->family, c.family) << c.text;
  }
  // Text without a single usable entry gives no record at all, rather than one filled with the
  // defaults.
  EXPECT_FALSE(parse_os_release("# only a comment\n\n   \n").has_value());
  EXPECT_FALSE(parse_os_release("").has_value());
}

TEST(OsRelease, FallsBackToTheSecondFile) {
  TempHome home;
  auto comments = home.write("etc-os-release", "# nothing here\n\n");
  // The byte E9 followed by "b" isn't valid UTF-8, so the whole file is passed over although its
  // ID line is readable. The literal is split because "b" is a hex digit and would otherwise be
  // taken into the escape.
  auto latin1 = home.write("latin1-os-release",
                           "ID=debian\nNAME=\"D\xE9"
                           "bian\"\n");
  auto second = home.write("usr-os-release", "ID=alpine\n");
  // A file that exists but holds only comments counts as unusable, so the search goes on to the
  // next path.
  EXPECT_EQ(read_os_release_from(std::vector<fs::path>{comments, second})->id, "alpine");
  EXPECT_EQ(read_os_release_from(std::vector<fs::path>{latin1, second})->id, "alpine");
  EXPECT_EQ(read_os_release_from(std::vector<fs::path>{home.home()}), std::nullopt);  // a folder
  EXPECT_EQ(read_os_release_from(std::vector<fs::path>{comments}), std::nullopt);
  // This machine's own file reads.
  auto own = read_os_release();
  // Needs a host whose os-release file carries an ID.
  ASSERT_TRUE(own.has_value());
  EXPECT_FALSE(own->id.empty());
}

TEST(SessionType, Table) {
  struct Case {
    EnvMap env;
    SessionType expected;
  };
  // A recognised XDG_SESSION_TYPE wins over the display variables, whatever its case. It isn't
  // trimmed, so " wayland" alone is Unknown, and "mir" falls through to the display variables.
  // There WAYLAND_DISPLAY comes before DISPLAY, and being set is enough: an empty value still
  // counts.
  const std::vector<Case> cases = {
      {{{"XDG_SESSION_TYPE", "Wayland"}}, SessionType::Wayland},
      {{{"XDG_SESSION_TYPE", "TTY"}, {"DISPLAY", ":0"}}, SessionType::Tty},
      {{{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", "wayland-0"}}, SessionType::X11},
      {{{"XDG_SESSION_TYPE", "mir"}, {"DISPLAY", ":0"}}, SessionType::X11},
      {{{"XDG_SESSION_TYPE", " x11"}, {"DISPLAY", ":0"}}, SessionType::X11},
      {{{"XDG_SESSION_TYPE", " wayland"}}, SessionType::Unknown},
      {{{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}}, SessionType::Wayland},
      {{{"DISPLAY", ""}}, SessionType::X11},
      {{}, SessionType::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_session_type(c.env), c.expected);
}

}  // namespace
}  // namespace zarnwick::system
