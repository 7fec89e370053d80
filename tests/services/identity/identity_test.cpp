// The preview identity: the value filter, the probe over fixture roots and this machine, and
// the page command with the fastfetch stand-in.
#include "services/identity/identity.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/statvfs.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/call.hpp"
#include "commands/spec.hpp"
#include "commands/dispatch_internal.hpp"
#include "services/machine/machine.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"
#include "system/scan.hpp"

namespace zarnwick::services::identity {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using commands::Json;
using test::LanguageScope;
using test::TempHome;

// ---- the value filter ----------------------------------------------------------------------

TEST(FilterIdentityValue, HidesAddressesSerialsAndUuids) {
  struct Case {
    std::string in;
    // Without a value the filter must drop the whole text, not just cut out the part that matched.
    std::optional<std::string> out;
  };
  const std::string long_text(200, 'x');
  const Case cases[] = {
      {"   ", std::nullopt},
      {"\x01\x02\t\n", std::nullopt},
      {" \u00a0Debian\x07 12\u2003", "Debian 12"},
      {"inet 192.168.1.1 up", std::nullopt},
      {"link fe80::1%eth0", std::nullopt},
      {"lo ::1", std::nullopt},
      {"http://10.0.0.5:8080/x", std::nullopt},
      {"mac aa:bb:cc:dd:ee:ff", std::nullopt},
      {"mac aa-bb-cc-dd-ee-ff", std::nullopt},
      {"cisco aabb.ccdd.eeff", std::nullopt},
      {"(::ffff:192.0.2.1)", std::nullopt},
      {"at 12:30", "at 12:30"},
      {"Linux 6.8.0-45-generic", "Linux 6.8.0-45-generic"},
      {"10.0.0.5:123456", "10.0.0.5:123456"},
      {"server:8080", "server:8080"},
      {"256.1.1.1", "256.1.1.1"},
      {"id a1b2c3d4e5f6", std::nullopt},
      {"aabbccddeeff", "aabbccddeeff"},
      {"123456789012", "123456789012"},
      {"uuid 123e4567-e89b-12d3-a456-426614174000", std::nullopt},
      {"disk S4EWNF0M123456", std::nullopt},
      {"abcdefg12345", "abcdefg12345"},
      {"ABC1234567-X", "ABC1234567-X"},
      {"[S4EWNF0M123456]", std::nullopt},
      {long_text, std::string(120, 'x')},
      {std::string(130, 'a') + "\u00e4", std::string(120, 'a')},
      // Bytes that are no UTF-8 become U+FFFD before a control between them goes, so the two
      // never join into a C1 control (U+0083) or the 8-bit CSI (U+009B).
      {"\xc2\n\x83", "\ufffd\ufffd"},
      {"Disk \xc2\x01\x9b" "EVIL", "Disk \ufffd\ufffd" "EVIL"},
      // The cut at 120 characters falls on a space: trimmed after the cut too.
      {[] { std::string t; for (int i = 0; i < 24; ++i) t += "word "; return t + "end"; }(),
       [] { std::string t; for (int i = 0; i < 24; ++i) t += "word "; return t.substr(0, 119); }()},
  };
  for (const auto& c : cases) EXPECT_EQ(filter_identity_value(c.in), c.out) << c.in;
  // 120 characters, not bytes.
  std::string umlauts;
  // Each umlaut takes two bytes in UTF-8, so the 120 that remain make up the 240 bytes expected
  // below.
  for (int i = 0; i < 130; ++i) umlauts += "\u00e4";
  auto cut = filter_identity_value(umlauts);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), 240u);
}

// ---- the probe over fixture roots ---------------------------------------------------------

class FixtureRoot : public ::testing::Test {
 protected:
  // A subfolder, so that the mount folders made by real_dir() stay outside the probed tree.
  fs::path root() const { return home_.root() / "machine"; }
  // Creates missing parent folders and replaces an existing file, so a test can change one value
  // and probe again.
  void write(const std::string& rel, const std::string& content) {
    fs::path p = root() / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  // Passes neither a home folder nor a user name: the user stays absent, and no home file system
  // can stand in for a missing disk.
  PreviewIdentity probe(const system::SystemInfo& info = {}) {
    fs::create_directories(root());
    return collect_system_identity({root(), std::nullopt, std::nullopt}, info);
  }
  // A real folder, so that statvfs answers for it as a mount point.
  std::string real_dir(const std::string& name) {
    fs::path p = home_.root() / "mnt" / name;
    fs::create_directories(p);
    return p.string();
  }
  TempHome home_;
  // Labels such as "Drive 2" depend on the language, so the fixture fixes it to English; a test
  // can open a German scope inside.
  LanguageScope english_{true};
};

TEST_F(FixtureRoot, EmptyRootGivesOnlyAbsentValues) {
  auto id = probe();
  EXPECT_EQ(id, PreviewIdentity{});
  // Absent values are written as null and not left out, while the lists and maps stay as empty
  // containers. The text is compared as a whole, so the key order is fixed too.
  EXPECT_EQ(services::machine::encode_preview_identity(id),
            R"({"user":null,"host":null,"os_pretty":null,"kernel":null,"shell":null,"terminal":null,)"
            R"("de_wm":null,"cpu":null,"gpu":null,"memory":null,"disk":null,"disks":[],"uptime":null,)"
            R"("packages":null,"fastfetch_values":{},"fastfetch_rows":{}})");
}

TEST_F(FixtureRoot, HostKernelCpuGpuMemoryUptime) {
  // Only the first line counts, without its carriage return. This file is read because
  // proc/sys/kernel/hostname does not exist yet.
  write("etc/hostname", "box\r\nsecond\n");
  write("proc/sys/kernel/osrelease", " 6.1.0-18-amd64\n");
  // The key must be exactly "model name" once the tab before the colon is trimmed, so "model name
  // x" is passed over and the first exact match wins.
  write("proc/cpuinfo", "processor\t: 0\nflags\nmodel name x: no\nmodel name\t: AMD Ryzen 7 5800X\nmodel name: Other\n");
  // A connector folder, not a card: if it were accepted, its driver would come out as the GPU.
  write("sys/class/drm/card0-DP-1/device/uevent", "DRIVER=connector\n");
  write("sys/class/drm/card0/device/other", "");
  write("sys/class/drm/card1/device/uevent", "PCI_ID=1\nDRIVER=aa:bb:cc:dd:ee:ff\n");
  write("sys/class/drm/card2/device/uevent", "DRIVER=amdgpu\n");
  // Never shown, since the search ends at the first card with a usable driver, which is card2.
  write("sys/class/drm/card3/device/uevent", "DRIVER=i915\n");
  // The junk line is skipped and the next MemAvailable is taken, plus sign included. 16303540 -
  // 10847448 = 5456092 KiB in use, which is 5.2 GiB of 15.5 GiB.
  write("proc/meminfo", "MemTotal:       16303540 kB\nMemFree: x\nMemAvailable: junk\nMemAvailable:   +10847448 kB\n");
  // Fractions of a second are cut off: 3599 seconds are 59 full minutes, where rounding up would
  // already give 1h 0m.
  write("proc/uptime", "3599.9 100.0\n");
  auto id = probe();
  EXPECT_EQ(id.host, "box");
  EXPECT_EQ(id.kernel, "Linux 6.1.0-18-amd64");
  EXPECT_EQ(id.cpu, "AMD Ryzen 7 5800X");
  EXPECT_EQ(id.gpu, "amdgpu");  // card0 has no uevent, card1's driver is hidden
  EXPECT_EQ(id.memory, "5.2 GiB / 15.5 GiB");
  EXPECT_EQ(id.uptime, "0h 59m");

  // 90061 = 86400 + 3600 + 60 + 1, so one of each unit, and the last second is dropped. The day
  // part appears only from one full day on.
  write("proc/uptime", "90061\n");
  write("proc/sys/kernel/hostname", "");  // read, empty: etc/hostname is not asked
  write("proc/cpuinfo", "model name : S4EWNF0M123456\nmodel name : fine\n");
  // More memory available than there is in total must count as 0 in use; a plain unsigned
  // subtraction would wrap to a huge number.
  write("proc/meminfo", "MemTotal: 100 kB\nMemAvailable: 200 kB\n");
  id = probe();
  EXPECT_EQ(id.uptime, "1d 1h 1m");
  EXPECT_EQ(id.host, std::nullopt);
  EXPECT_EQ(id.cpu, std::nullopt);  // the first model name line decides
  EXPECT_EQ(id.memory, "0.0 GiB / 0.0 GiB");
  // A file that is not UTF-8 counts as unreadable as a whole, unlike the value filter, which swaps
  // bad bytes for U+FFFD and keeps the rest.
  write("proc/sys/kernel/osrelease", std::string("\xff\xfe", 2));  // not UTF-8
  EXPECT_EQ(probe().kernel, std::nullopt);
}

TEST_F(FixtureRoot, PackagesFirstCountAboveZero) {
  // Package b is removed and only its configuration files remain, so two of the three entries
  // count as installed.
  write("var/lib/dpkg/status",
        "Package: a\nStatus: install ok installed\n\nPackage: b\nStatus: deinstall ok config-files\n\n"
        "Package: c\nStatus: install ok installed\n");
  EXPECT_EQ(probe().packages, "2 (dpkg)");
  fs::create_directories(root() / "var/lib/pacman/local");
  EXPECT_EQ(probe().packages, "2 (dpkg)");  // an empty pacman database counts 0
  // With entries present pacman goes before dpkg, although the dpkg file still counts 2.
  for (int i = 0; i < 900; ++i) fs::create_directories(root() / "var/lib/pacman/local" / ("pkg-" + std::to_string(i)));
  // A plain file next to the package folders; only folders count, so the result is 900 and not
  // 901.
  write("var/lib/pacman/local/ALPM_DB_VERSION", "9\n");
  EXPECT_EQ(probe().packages, "900 (pacman)");
}

TEST_F(FixtureRoot, DesktopAndCompositor) {
  using DE = system::DesktopEnvironment;
  using CK = system::CompositorKind;
  // Builds a snapshot with just these two fields. The raw compositor name is set to "raw" to show
  // that it never reaches the text: an unknown compositor reads "Unknown".
  auto with = [](std::optional<DE> de, std::optional<CK> wm) {
    system::SystemInfo info;
    info.desktop_environment = std::move(de);
    if (wm) info.compositor = system::CompositorInfo{*wm, "raw", std::nullopt};
    return info;
  };
  // An unknown desktop leaves the compositor's name alone, and equal names are not repeated.
  // Otherwise the compositor follows the desktop in parentheses.
  EXPECT_EQ(probe(with(DE::of(DE::Kind::Unknown), CK::of(CK::Kind::Hyprland))).de_wm, "Hyprland");
  EXPECT_EQ(probe(with(DE::of(DE::Kind::Hyprland), CK::of(CK::Kind::Hyprland))).de_wm, "Hyprland");
  EXPECT_EQ(probe(with(DE::of(DE::Kind::Gnome), CK::of(CK::Kind::Mutter))).de_wm, "GNOME (Mutter / GNOME Shell)");
  EXPECT_EQ(probe(with(DE::of(DE::Kind::Kde), CK::of(CK::Kind::KWinWayland))).de_wm, "KDE Plasma (KWin (Wayland))");
  EXPECT_EQ(probe(with(DE::of(DE::Kind::Kde), CK::of(CK::Kind::Unknown))).de_wm, "KDE Plasma (Unknown)");
  EXPECT_EQ(probe(with(DE::other_named("Pantheon"), std::nullopt)).de_wm, "Pantheon");
  // An empty desktop name counts as absent, so the result is no value and not an empty string.
  EXPECT_EQ(probe(with(DE::other_named(""), std::nullopt)).de_wm, std::nullopt);
  EXPECT_EQ(probe(with(std::nullopt, std::nullopt)).de_wm, std::nullopt);

  system::SystemInfo info;
  // The shell has a version and the terminal has none, which covers both forms: "fish 3.6.0" and
  // plain "kitty".
  info.active_shell = system::DetectedComponent{"fish", "fish", std::nullopt, "3.6.0", true};
  info.active_terminal = system::DetectedComponent{"kitty", "kitty", std::nullopt, std::nullopt, true};
  info.distribution = system::DistributionInfo{};
  info.distribution->pretty_name = "Debian GNU/Linux 12 (bookworm)";
  auto id = probe(info);
  EXPECT_EQ(id.shell, "fish 3.6.0");
  EXPECT_EQ(id.terminal, "kitty");
  EXPECT_EQ(id.os_pretty, "Debian GNU/Linux 12 (bookworm)");
  info.active_shell->version.reset();
  EXPECT_EQ(probe(info).shell, "fish");
}

TEST_F(FixtureRoot, MountsGiveOneDiskPerDeviceInOrder) {
  // These folders exist so that their usage can be read. Two of them, home and bind, share the
  // device sda2 below, and only home may appear in the list.
  const std::string data = real_dir("data"), backup = real_dir("boot-backup"), home = real_dir("home"),
                    bind = real_dir("mnt/bind"), spaced = real_dir("My Disk"), generated = real_dir("1234abcd");
  // Holds the four characters \040, the octal form the mount table uses for a space; the expected
  // mount point further down has the real space.
  std::string spaced_written = home_.root().string() + "/mnt/My\\040Disk";
  // For nvme0n1p2 the root mount wins although another path of the same device comes first. Loop
  // and zram devices, tmpfs, overlay, /boot/efi and the snap folder are left out, as are the
  // missing folder and the line with too few fields.
  write("proc/mounts",
        "/dev/sdb1 " + data + " ext4 rw 0 0\n"
        "/dev/sdc1 " + backup + " ext4 rw 0 0\n"
        "/dev/sda2 " + home + " btrfs rw 0 0\n"
        "/dev/sda2 " + bind + " btrfs rw 0 0\n"
        "/dev/nvme0n1p2 " + data + "/../data ext4 rw 0 0\n"
        "/dev/nvme0n1p2 / EXT4 rw 0 0\n"
        "/dev/sdd1 " + spaced_written + " vfat rw 0 0\n"
        "/dev/disk/S4EWNF0M123456 " + generated + " xfs rw 0 0\n"
        "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
        "/dev/zram1 /var/cache ext4 rw 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "overlay /var/lib/docker/overlay2/x overlay rw 0 0\n"
        "/dev/sde1 /var/tmp tmpfs rw 0 0\n"
        "/dev/sda1 /boot/efi vfat rw 0 0\n"
        "/dev/sdf1 /snap/core/1 ext4 rw 0 0\n"
        "/dev/sdg1 " + home_.root().string() + "/mnt/zz-missing ext4 rw 0 0\n"
        "short line\n");
  auto id = probe();
  std::vector<std::string> points;
  for (const auto& d : id.disks) points.push_back(d.mountpoint);
  std::vector<std::string> expected = {"/", generated, backup, data, home, home_.root().string() + "/mnt/My Disk"};
  // The root file system stays in front, and the rest follow in byte order of their paths.
  std::sort(expected.begin() + 1, expected.end());
  EXPECT_EQ(points, expected);
  ASSERT_FALSE(id.disks.empty());
  EXPECT_EQ(id.disks[0].label, "/");
  // The figures depend on the machine, so only their form is checked. The type keeps the spelling
  // of the mount table, here in capitals.
  EXPECT_THAT(id.disks[0].usage, ::testing::MatchesRegex(R"([0-9.]+ [GT]iB / [0-9.]+ [GT]iB \([0-9]+%\) - EXT4)"));
  // The single disk value is the usage of the first listed disk, so it changes if the order does.
  EXPECT_EQ(id.disk, id.disks[0].usage);
  // The number in "Drive 2" is the place in the list: digits sort before letters, so 1234abcd
  // comes right after the root.
  for (const auto& d : id.disks) {
    if (d.mountpoint == generated) EXPECT_EQ(d.label, "Drive 2");  // name looks generated, device hidden
    if (d.mountpoint == data) EXPECT_EQ(d.label, "data");
    if (d.mountpoint == backup) EXPECT_THAT(d.usage, ::testing::EndsWith(" - ext4"));
  }
  {
    LanguageScope german(false);
    // Labels are made during the probe, so the list has to be collected again after the language
    // changes.
    for (const auto& d : probe().disks)
      if (d.mountpoint == generated) EXPECT_EQ(d.label, "Laufwerk 2");
  }
  // Without a listed disk, the home folder's file system stands in.
  write("proc/mounts", "tmpfs /run tmpfs rw 0 0\n");
  // The second field is the home folder. No mount row belongs to this value, so the text ends
  // after the percentage without a file system type.
  auto home_only = collect_system_identity({root(), fs::path("/"), std::nullopt}, {});
  EXPECT_TRUE(home_only.disks.empty());
  ASSERT_TRUE(home_only.disk);
  EXPECT_THAT(*home_only.disk, ::testing::MatchesRegex(R"([0-9.]+ [GT]iB / [0-9.]+ [GT]iB \([0-9]+%\))"));
}

TEST(DiskUsage, FormatsAndRounds) {
  // The argument is in KiB: 1048576 make one GiB, and from 1024 GiB on the unit changes to TiB.
  // 123456789 / 1048576 is about 117.738, shown as 117.74.
  EXPECT_EQ(format_gib(1024ull * 1048576), "1.00 TiB");
  EXPECT_EQ(format_gib(1048576), "1.00 GiB");
  EXPECT_EQ(format_gib(123456789), "117.74 GiB");
  // A backslash at the end has no three octal digits after it and stays as it is.
  EXPECT_EQ(unescape_mount_field("/media/My\\040Disk\\"), "/media/My Disk\\");
  // 8 is no octal digit, so \08 is left alone, while the lone byte 0xff becomes U+FFFD. The
  // expected literal is split because a b right after \xbd would be read as part of the hex
  // escape.
  EXPECT_EQ(unescape_mount_field("a\\777b\\08"), std::string("a\xef\xbf\xbd" "b\\08"));  // 0777 & 0xff = 0xff
  // The whole key has to match, so MemTotalX is passed over, and the last line counts without a
  // line break.
  EXPECT_EQ(meminfo_kib("MemTotalX: 5\nMemTotal: 7 kB", "MemTotal"), 7u);
  // The explicit length keeps the NUL inside the string; a C call would stop there and ask about
  // /tm instead.
  EXPECT_EQ(disk_usage(std::string("/tm\0p", 5)), std::nullopt);
  EXPECT_EQ(disk_usage("/no/such/folder"), std::nullopt);
  auto root = disk_usage("/");
  ASSERT_TRUE(root);
  struct statvfs st {};
  ASSERT_EQ(statvfs("/", &st), 0);
  // Used space is the total minus f_bfree, which includes the blocks reserved for root; f_bavail
  // would give a larger share in use.
  const unsigned long long total = st.f_frsize * st.f_blocks, total_kib = total / 1024,
                           used = total_kib - st.f_frsize * st.f_bfree / 1024;
  // Adding half the total rounds to the nearest percent: 101 of 200 KiB gives (10100 + 100) / 200
  // = 51. total / 2048 is that half, as total is in bytes.
  EXPECT_EQ(root->pct, std::min<unsigned long long>(100, (used * 100 + total / 2048) / total_kib));
}

// ---- this machine -------------------------------------------------------------------------

TEST(ThisMachine, PackagesMatchDpkgQuery) {
  // Skips where a pacman database exists as well, since its count would be shown in place of the
  // one from dpkg.
  if (!fs::exists("/var/lib/dpkg/status") || fs::exists("/var/lib/pacman/local"))
    GTEST_SKIP() << "not a dpkg machine";
  TempHome home;  // the snapshot reads below HOME
  // The doubled backslash hands \n to dpkg-query as two characters, which it turns into a line
  // break after each package.
  auto out = system::process::run_captured("/usr/bin/dpkg-query", {"-W", "-f", "${Status}\\n"}, {}, 64 << 20, 60s);
  ASSERT_TRUE(out && out->success);
  std::istringstream lines(out->stdout_text);
  std::size_t installed = 0;
  // The comparison adds 1 or 0, so packages with only configuration files left are not counted.
  for (std::string line; std::getline(lines, line);) installed += line == "install ok installed";
  auto id = collect_system_identity({"/", std::nullopt, "tester"}, system::scan_system());
  EXPECT_EQ(id.packages, std::to_string(installed) + " (dpkg)");
  EXPECT_EQ(id.user, "tester");
  EXPECT_TRUE(id.kernel && id.kernel->starts_with("Linux "));
  EXPECT_TRUE(id.memory && id.uptime);
}

// ---- the page command ----------------------------------------------------------------------

class PreviewIdentityCommand : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    fs::path bin = test::install_stand_ins(home_.root() / "ff-bin", {"fastfetch"});
    home_.set_env("PATH", bin.string() + ":/usr/bin:/bin");
    modules_ = home_.root() / "modules";
    fs::create_directories(modules_);
    home_.set_env("FAKE_FASTFETCH_MODULES", modules_.string());
    home_.set_env("USER", "tester");
    // A fastfetch below APPDIR is passed over, so a value inherited from the environment must not
    // influence the search.
    home_.set_env("APPDIR", std::nullopt);
    // Comes after the environment changes, so that no snapshot from an earlier test is reused with
    // other values.
    system::testing::reset_scan_cache();
  }
  void module(const std::string& name, const std::string& output) { std::ofstream(modules_ / name) << output; }
  std::shared_ptr<commands::test::Answer> ask() { return call("v2_get_preview_identity", Json::object()); }

  TempHome home_;
  fs::path modules_;
  LanguageScope english_{true};
};

TEST_F(PreviewIdentityCommand, ValuesAndRowsFromTheModules) {
  // The value is the text after the colon. Here it also replaces nothing in os_pretty: the module
  // values have a map of their own.
  module("os", "OS: Debian GNU/Linux 12 (bookworm) x86_64\n");
  // A module with empty output gets no key at all, just like wm below, whose lines have no colon.
  module("kernel", "");
  module("wm", "no colon here\nnor here\n");
  module("display", "Display (DELL U2720Q): 3840x2160 @ 60 Hz\r\nDisplay (BenQ): 1920x1080\n");
  // The filter works line by line here: the line with the address goes, and the other two are
  // joined with a comma.
  module("sound", "Sound 1: HDA Intel\nSound 2: out 10.0.0.5:8080\nSound 3: USB Audio\n");
  module("bluetooth", "Bluetooth: aa:bb:cc:dd:ee:ff\n");
  // The name comes from the parentheses; the second disk has none and is called "Drive 2" by its
  // place. The third value looks like a serial number, so its row disappears.
  module("physicaldisk",
         "Physical Disk (Samsung SSD 980): 931.51 GiB [SSD]\nPhysical Disk: 1.82 TiB [HDD]\nDisk (x): S4EWNF0M123456\n");
  module("diskio", "garbage\n");
  module("battery", "Battery: 100% [AC Connected]\n");
  // Battery prints a good line but ends with exit code 1, so its output is discarded.
  std::ofstream(modules_ / "battery.exit") << "1\n";
  module("terminal", "Terminal: kitty\n");
  // Terminal has an output file too, but a run that has to be stopped gives no value, so the key
  // is missing from the map.
  std::ofstream(modules_ / "terminal.hang") << "";

  const auto started = std::chrono::steady_clock::now();
  auto answer = ask();
  const auto took = std::chrono::steady_clock::now() - started;
  // The command must reply exactly once, even with failing and hanging modules among its runs.
  ASSERT_EQ(answer->count, 1);
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  const Json& v = answer->value;
  EXPECT_EQ(v["user"], "tester");
  EXPECT_EQ(v["fastfetch_values"],
            Json::parse(R"({"display":"3840x2160 @ 60 Hz, 1920x1080","os":"Debian GNU/Linux 12 (bookworm) x86_64",)"
                        R"("physicaldisk":"931.51 GiB [SSD], 1.82 TiB [HDD]","sound":"HDA Intel, USB Audio"})"));
  EXPECT_EQ(v["fastfetch_rows"], Json::parse(R"({"physicaldisk":[{"name":"Samsung SSD 980","value":"931.51 GiB [SSD]"},)"
                                             R"({"name":"Drive 2","value":"1.82 TiB [HDD]"}]})"));
  // The hanging module costs its two seconds and no more.
  EXPECT_GE(took, 2s);
  // Every module ran once; the configuration reached physicaldisk; no run is left behind.
  std::ifstream pids(modules_ / "pids");
  std::set<std::string> ran;
  for (std::string pid, name; pids >> pid >> name;) {
    // insert reports false for a name already in the set, which is how a second run of the same
    // module shows up.
    EXPECT_TRUE(ran.insert(name).second) << name;
    // Signal 0 sends nothing and only tests whether the process exists. A child that ended without
    // being waited for would still be found, so this also checks that the runs were reaped.
    EXPECT_NE(::kill(std::stoi(pid), 0), 0) << name << " still runs";
  }
  // Modules without an output file are started and recorded as well, so the count must match the
  // full module list.
  EXPECT_EQ(ran.size(), preview_fetch_modules().size());
  // Compares the length alone, so a change to the configuration text has to change this number
  // too.
  EXPECT_EQ(test::read_file(modules_ / "physicaldisk.stdin").size(), 74u);
}

TEST_F(PreviewIdentityCommand, GermanFallbackRowNamesAndTwoCallsAtOnce) {
  // Lives to the end of the test, because the answers arrive later, inside pump_until().
  LanguageScope german(false);
  module("physicaldisk", "Physical Disk: 1 TiB\nPhysical Disk: 2 TiB\n");
  module("cpu", "CPU: AMD Ryzen 7 5800X (16) @ 4.85 GHz\n");
  auto [c1, a1] = commands::test::fake_reply();
  auto [c2, a2] = commands::test::fake_reply();
  // Both commands are dispatched before the loop is pumped, so the second starts without waiting
  // for the first one's answer.
  commands::dispatch_command({"v2_get_preview_identity", Json::object(), std::move(c1)});
  commands::dispatch_command({"v2_get_preview_identity", Json::object(), std::move(c2)});
  pump_until({a1, a2});
  ASSERT_TRUE(a1->ok && a2->ok);
  // Memory and disk use move between the calls; fastfetch's values do not.
  EXPECT_EQ(a1->value["fastfetch_values"], a2->value["fastfetch_values"]);
  EXPECT_EQ(a1->value["fastfetch_rows"], a2->value["fastfetch_rows"]);
  EXPECT_EQ(a1->value["packages"], a2->value["packages"]);
  // Neither disk line has a name in parentheses, so both rows take the German word and their place
  // in the list.
  EXPECT_EQ(a1->value["fastfetch_rows"]["physicaldisk"],
            Json::parse(R"([{"name":"Laufwerk 1","value":"1 TiB"},{"name":"Laufwerk 2","value":"2 TiB"}])"));
  EXPECT_EQ(a1->value["fastfetch_values"]["cpu"], "AMD Ryzen 7 5800X (16) @ 4.85 GHz");
}

TEST_F(PreviewIdentityCommand, WithoutFastfetchBothMapsAreEmpty) {
  home_.set_env("PATH", "/usr/bin:/bin");
  // Without USER the name comes from LOGNAME.
  home_.set_env("USER", std::nullopt);
  home_.set_env("LOGNAME", "logname-user");
  auto answer = ask();
  ASSERT_TRUE(answer->ok);
  EXPECT_EQ(answer->value["fastfetch_values"], Json::object());
  EXPECT_EQ(answer->value["fastfetch_rows"], Json::object());
  EXPECT_EQ(answer->value["user"], "logname-user");
  EXPECT_TRUE(answer->value["kernel"].is_string());
  std::vector<std::string> keys;
  // The expected order is not alphabetical, so the check also relies on Json keeping keys in the
  // order they were added.
  for (auto it = answer->value.begin(); it != answer->value.end(); ++it) keys.push_back(it.key());
  EXPECT_THAT(keys, ::testing::ElementsAre("user", "host", "os_pretty", "kernel", "shell", "terminal", "de_wm", "cpu",
                                           "gpu", "memory", "disk", "disks", "uptime", "packages", "fastfetch_values",
                                           "fastfetch_rows"));
  // The AppImage's own folder is passed over.
  fs::path bin = test::install_stand_ins(home_.root() / "app/usr/bin", {"fastfetch"});
  home_.set_env("PATH", bin.string() + ":/usr/bin:/bin");
  module("os", "OS: Bundled\n");
  home_.set_env("APPDIR", (home_.root() / "app").string());
  EXPECT_EQ(ask()->value["fastfetch_values"], Json::object());
  // PATH and the program stay the same; only APPDIR goes, which shows that it alone caused the
  // empty map above.
  home_.set_env("APPDIR", std::nullopt);
  EXPECT_EQ(ask()->value["fastfetch_values"]["os"], "Bundled");
}

TEST_F(PreviewIdentityCommand, FailedThreadStartAndJoinFailureFollowTheLanguage) {
  for (bool english : {true, false}) {
    LanguageScope lang(english);
    testing::fail_worker_start(3);
    auto answer = ask();
    // Switched off before the checks, since a failing ASSERT leaves the test at once and would
    // carry the setting into later tests.
    testing::fail_worker_start(0);
    ASSERT_FALSE(answer->ok);
    // On failure the value is the message itself as a string, made of a translated prefix and a
    // reason that is left open here.
    EXPECT_THAT(answer->value.get<std::string>(),
                ::testing::StartsWith(english ? "System values could not be read: " : "Systemwerte konnten nicht gelesen werden: "));

    // Covers the other way to fail: the background task is cancelled, and the reply must carry the
    // same translated prefix. The task number varies, so it is matched by a pattern.
    commands::cancel_next_blocking_for_test(1);
    auto joined = run(*commands::find_command("v2_get_preview_identity"), Json::object());
    ASSERT_FALSE(joined->ok);
    EXPECT_THAT(joined->value.get<std::string>(),
                ::testing::MatchesRegex((english ? "System values could not be read: " : "Systemwerte konnten nicht gelesen werden: ") +
                                        std::string("task [0-9]+ was cancelled")));
  }
}

}  // namespace
}  // namespace zarnwick::services::identity
