#include "system/detection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>

#include "support/temp_home.hpp"

namespace zarnwick::system {
namespace {

namespace fs = std::filesystem;
using test::TempHome;
using DE = DesktopEnvironment::Kind;
using CK = CompositorKind::Kind;

// The rows fix which variable wins. In a list such as "Budgie:GNOME" an unknown name is passed
// over for a known one, ignoring case and surrounding blanks; with no known name the whole text is
// kept, blanks included. A set but blank XDG_CURRENT_DESKTOP still hides DESKTOP_SESSION: "plasma"
// there yields nothing, and it takes KDE_FULL_SESSION to give Kde. ORIGINAL_XDG_CURRENT_DESKTOP
// and XDG_SESSION_DESKTOP each beat DESKTOP_SESSION, and the Hyprland marker beats SWAYSOCK.
TEST(DesktopDetection, Table) {
  struct Case {
    EnvMap env;
    std::optional<DesktopEnvironment> expected;
  };
  auto of = [](DE k) { return std::optional(DesktopEnvironment::of(k)); };
  const std::vector<Case> cases = {
      {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, of(DE::Gnome)},
      {{{"XDG_CURRENT_DESKTOP", "KDE"}}, of(DE::Kde)},
      {{{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}}, of(DE::Cinnamon)},
      {{{"XDG_CURRENT_DESKTOP", "Budgie:GNOME"}}, of(DE::Gnome)},
      {{{"XDG_CURRENT_DESKTOP", "plasma"}}, of(DE::Kde)},
      {{{"XDG_CURRENT_DESKTOP", " xfce : foo"}}, of(DE::Xfce)},
      {{{"XDG_CURRENT_DESKTOP", "Pantheon"}}, DesktopEnvironment::other_named("Pantheon")},
      {{{"XDG_CURRENT_DESKTOP", " LXDE "}}, DesktopEnvironment::other_named(" LXDE ")},
      {{{"XDG_CURRENT_DESKTOP", ""}, {"DESKTOP_SESSION", "plasma"}}, std::nullopt},
      {{{"XDG_CURRENT_DESKTOP", "  "}, {"DESKTOP_SESSION", "plasma"}, {"KDE_FULL_SESSION", "true"}},
       of(DE::Kde)},
      {{{"ORIGINAL_XDG_CURRENT_DESKTOP", "COSMIC"}, {"DESKTOP_SESSION", "gnome"}}, of(DE::Cosmic)},
      {{{"XDG_SESSION_DESKTOP", "sway"}, {"DESKTOP_SESSION", "gnome"}}, of(DE::Sway)},
      {{{"DESKTOP_SESSION", "mate"}}, of(DE::Mate)},
      {{{"SWAYSOCK", "/run/sway.sock"}}, of(DE::Sway)},
      {{{"HYPRLAND_INSTANCE_SIGNATURE", "x"}, {"SWAYSOCK", "y"}}, of(DE::Hyprland)},
      {{{"GNOME_DESKTOP_SESSION_ID", "this-is-deprecated"}}, of(DE::Gnome)},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_desktop(c.env), c.expected) << c.env.begin()->second;
}

// A /proc stand-in whose entries have the given comm texts.
fs::path fake_proc(const TempHome& home, const std::string& tag, const std::vector<std::string>& comms) {
  fs::path proc = home.root() / ("proc-" + tag);
  fs::create_directories(proc);
  std::ofstream(proc / "uptime") << "1.0 1.0\n";  // a plain file is skipped
  for (std::size_t i = 0; i < comms.size(); ++i) {
    // Numeric folder names stand for processes, from 100 upwards. The comm text ends in a line
    // break as the kernel's does, so the scan has to trim it.
    fs::create_directories(proc / std::to_string(100 + i));
    std::ofstream(proc / std::to_string(100 + i) / "comm") << comms[i] << "\n";
  }
  return proc;
}

TEST(CompositorDetection, Rules) {
  TempHome home;
  // "KWin_Wayland_wr" has fifteen characters, the most comm can hold, and its mixed case must come
  // back in lower case. "kwin_waylandx" in the other folder must not match, so a plain prefix test
  // would fail the rows that expect nothing.
  auto kwin_proc = fake_proc(home, "kwin", {"bash", "KWin_Wayland_wr"});
  auto none_proc = fake_proc(home, "none", {"bash", "kwin_waylandx", "systemd"});
  struct Case {
    EnvMap env;
    SessionType session;
    std::optional<DesktopEnvironment> desktop;
    fs::path proc;
    std::optional<CompositorInfo> expected;
  };
  auto info = [](CK k, std::string raw) {
    return std::optional(CompositorInfo{CompositorKind::of(k), std::move(raw), std::nullopt});
  };
  auto de = [](DE k) { return std::optional(DesktopEnvironment::of(k)); };
  // Markers in the environment come first, then the pair of desktop and session, then the process
  // scan. Rows with none_proc show an answer reached without the scan, or that the scan found
  // nothing. Kde on a Tty has no fixed answer, so the same row gives KWin with kwin_proc and
  // nothing with none_proc. Xfce has a fixed answer on X11 but is scanned for on Wayland. The last
  // row checks that a missing proc folder is no error.
  const std::vector<Case> cases = {
      {{{"SWAYSOCK", "s"}}, SessionType::Wayland, de(DE::Sway), none_proc, info(CK::Sway, "sway")},
      {{{"HYPRLAND_INSTANCE_SIGNATURE", "h"}, {"SWAYSOCK", "s"}},
       SessionType::Unknown,
       std::nullopt,
       none_proc,
       info(CK::Hyprland, "hyprland")},
      {{}, SessionType::X11, de(DE::Kde), none_proc, info(CK::KWinX11, "kwin_x11")},
      {{}, SessionType::Wayland, de(DE::Kde), none_proc, info(CK::KWinWayland, "kwin_wayland")},
      {{},
       SessionType::Tty,
       de(DE::Kde),
       kwin_proc,
       info(CK::KWinWayland, "kwin_wayland_wr")},  // process scan
      {{}, SessionType::Tty, de(DE::Kde), none_proc, std::nullopt},
      {{}, SessionType::X11, de(DE::Gnome), none_proc, info(CK::Mutter, "mutter")},
      {{}, SessionType::Unknown, de(DE::Gnome), none_proc, info(CK::Mutter, "mutter")},
      {{}, SessionType::X11, de(DE::Xfce), none_proc, info(CK::Xfwm4, "xfwm4")},
      {{}, SessionType::Wayland, de(DE::Xfce), kwin_proc, info(CK::KWinWayland, "kwin_wayland_wr")},
      {{}, SessionType::Wayland, de(DE::Cosmic), none_proc, info(CK::CosmicComp, "cosmic-comp")},
      {{}, SessionType::X11, std::nullopt, kwin_proc, info(CK::KWinWayland, "kwin_wayland_wr")},
      {{}, SessionType::X11, std::nullopt, home.root() / "no-proc", std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(detect_compositor(c.env, c.session, c.desktop, c.proc), c.expected) << "case " << i;
  }
  // gnome-shell stands for Mutter; the first match in listing order ends the scan.
  auto gs = scan_compositor_processes(fake_proc(home, "gs", {"gnome-shell"}));
  EXPECT_EQ(gs, info(CK::Mutter, "gnome-shell"));
}

DetectedComponent comp(const std::string& id, bool available) {
  return {id, id, available ? std::optional<std::string>("/usr/bin/" + id) : std::nullopt, std::nullopt,
          available};
}

// A process chain in a /proc stand-in: pid -> (name, parent).
fs::path fake_tree(const TempHome& home, const std::string& tag,
                   const std::vector<std::tuple<int, std::string, int>>& procs) {
  // For {400, "bash", 300} the file tree-<tag>/400/stat reads "400 (bash) S 300 1 1 0 -1": the
  // parent is the second field after the closing parenthesis.
  fs::path proc = home.root() / ("tree-" + tag);
  for (const auto& [pid, name, parent] : procs) {
    fs::create_directories(proc / std::to_string(pid));
    std::ofstream(proc / std::to_string(pid) / "stat")
        << pid << " (" << name << ") S " << parent << " 1 1 0 -1\n";
  }
  return proc;
}

// The tests may themselves run inside a terminal whose markers they inherit, and a marker outranks
// the process walk. A marker newly read by the detection has to be added here too, or results
// would depend on where the tests were started.
void clear_terminal_env(TempHome& home) {
  home.set_env("TERM_PROGRAM", std::nullopt);
  for (const char* v :
       {"KITTY_PID", "KITTY_WINDOW_ID", "KONSOLE_VERSION", "KONSOLE_DBUS_SERVICE", "ALACRITTY_LOG",
        "ALACRITTY_WINDOW_ID", "ALACRITTY_SOCKET", "GHOSTTY_BIN_DIR", "GHOSTTY_RESOURCES_DIR",
        "FOOT_SERVER_PATH", "TERMINATOR_UUID", "WEZTERM_PANE", "WEZTERM_EXECUTABLE"})
    home.set_env(v, std::nullopt);
}

// Each block removes the stronger hint to expose the next rule: TERM_PROGRAM, then the markers in
// table order, then the process walk, then the first available terminal.
TEST(ActiveTerminal, OrderOfRules) {
  TempHome home;
  clear_terminal_env(home);
  // Table order: kitty konsole alacritty ghostty foot wezterm gnome-terminal xfce4-terminal terminator
  std::vector<DetectedComponent> all = {comp("kitty", false),         comp("konsole", true),
                                        comp("alacritty", true),      comp("ghostty", false),
                                        comp("foot", true),           comp("wezterm", true),
                                        comp("gnome-terminal", true), comp("xfce4-terminal", false),
                                        comp("terminator", true)};
  // The name is cut to fifteen characters, as the kernel does, so the walk has to recognise
  // "gnome-terminal-" with its trailing hyphen.
  auto gnome_tree =
      fake_tree(home, "gnome", {{500, "zarnwick", 400}, {400, "bash", 300}, {300, "gnome-terminal-", 1}});
  auto wez_tree = fake_tree(home, "wez", {{500, "zarnwick", 400}, {400, "wezterm-gui", 1}});
  auto plain_tree = fake_tree(home, "plain", {{500, "zarnwick", 1}});
  auto active = [&](const fs::path& proc) {
    auto t = detect_active_terminal(all, proc, 500);
    return t ? t->id : std::string("<none>");
  };

  home.set_env("TERM_PROGRAM", "WezTerm");
  EXPECT_EQ(active(plain_tree), "wezterm");
  home.set_env("TERM_PROGRAM", "my-foot-build");  // the id inside the value counts
  EXPECT_EQ(active(plain_tree), "foot");
  home.set_env("TERM_PROGRAM", "kitty");  // kitty is not available: markers and walk decide
  EXPECT_EQ(active(gnome_tree), "gnome-terminal");
  home.set_env("TERM_PROGRAM", std::nullopt);

  home.set_env("KITTY_WINDOW_ID", "1");  // kitty not on PATH: its marker does not count
  // The tree alone would give gnome-terminal, so this answer shows that a marker beats the walk.
  home.set_env("WEZTERM_PANE", "0");
  EXPECT_EQ(active(gnome_tree), "wezterm");
  home.set_env("ALACRITTY_SOCKET", "");  // present even when empty; alacritty's row comes first
  EXPECT_EQ(active(gnome_tree), "alacritty");
  clear_terminal_env(home);

  EXPECT_EQ(active(gnome_tree), "gnome-terminal");  // shortened name of gnome-terminal-server
  EXPECT_EQ(active(wez_tree), "wezterm");
  EXPECT_EQ(active(plain_tree), "konsole");  // started from a launcher: the first available

  std::vector<DetectedComponent> none = {comp("kitty", false), comp("foot", false)};
  EXPECT_FALSE(detect_active_terminal(none, plain_tree, 500).has_value());
}

TEST(ActiveTerminal, ProcessWalkLimits) {
  TempHome home;
  clear_terminal_env(home);
  // konsole is the first available terminal and foot appears only in the trees, so "foot" means
  // the walk reached it and "konsole" means it gave up before.
  std::vector<DetectedComponent> terms = {comp("kitty", false), comp("konsole", true), comp("foot", true)};
  // Eleven generations: foot is the eleventh process and is never read.
  std::vector<std::tuple<int, std::string, int>> chain;
  // Pids 1000 to 1009 each name the next one as parent, ending at foot with pid 1010. The first
  // stat reads "1000 (p(0)) S 1001", where cutting at the first closing parenthesis would lose the
  // parent.
  for (int i = 0; i < 10; ++i) chain.emplace_back(1000 + i, "p(" + std::to_string(i) + ")", 1001 + i);
  chain.emplace_back(1010, "foot", 0);
  auto deep = fake_tree(home, "deep", chain);
  EXPECT_EQ(detect_active_terminal(terms, deep, 1000)->id, "konsole");
  // Ten generations: foot is the tenth and is found; names with parentheses use the last ")".
  auto ten = fake_tree(home, "ten", {{1, "init", 0}});
  // Two entries go, foot at 1010 and the process at 1009, so that foot can take pid 1009 as the
  // tenth process.
  chain.pop_back();
  chain.pop_back();
  chain.emplace_back(1009, "foot", 1);
  ten = fake_tree(home, "ten2", chain);
  EXPECT_EQ(detect_active_terminal(terms, ten, 1000)->id, "foot");
  // A chain that reaches pid 1 stops there; a parent equal to itself stops; a bad stat stops.
  auto to_init = fake_tree(home, "init", {{700, "bash", 1}, {1, "foot", 0}});
  EXPECT_EQ(detect_active_terminal(terms, to_init, 700)->id, "konsole");
  auto self_loop = fake_tree(home, "loop", {{700, "bash", 700}});
  EXPECT_EQ(detect_active_terminal(terms, self_loop, 700)->id, "konsole");
  auto plus = fake_tree(home, "plus", {{700, "bash", 0}});
  // fake_tree can write only plain numbers, so the signed parent is written by hand. "+800" has to
  // be read as 800 for the walk to reach foot.
  std::ofstream(plus / "700" / "stat") << "700 (bash) S +800 1\n";
  fs::create_directories(plus / "800");
  std::ofstream(plus / "800" / "stat") << "800 (foot) S 1 1\n";
  EXPECT_EQ(detect_active_terminal(terms, plus, 700)->id, "foot");
}

// The script prints the same line whatever its arguments are, so the text must not contain a
// single quote. The stream is a temporary that closes at the end of its statement; a script still
// open for writing could not be executed.
fs::path stub(const fs::path& dir, const std::string& name, const std::string& version_line) {
  fs::create_directories(dir);
  std::ofstream(dir / name) << "#!/bin/sh\necho '" << version_line << "'\n";
  fs::permissions(dir / name, fs::perms::owner_all);
  return dir / name;
}

TEST(ShellDetection, TableShellsThenLoginShellList) {
  TempHome home;
  fs::path bin = home.root() / "bin";
  auto zsh = stub(bin, "zsh", "zsh 5.9 (x86_64-debian-linux-gnu)");
  auto dash = stub(home.root() / "other", "dash", "dash 0.5.12");
  stub(home.root() / "other", "sh", "sh 1.0");
  stub(home.root() / "other", "git-shell", "git 2.0");
  // PATH holds nothing but this folder, so bash counts as unavailable even on a machine that has
  // it, and dash can be found through the list alone.
  home.set_env("PATH", bin.string());
  // Of these lines just dash adds a row to the four fixed ones. The comment and the blank line are
  // skipped, sh and git-shell are left out although they can be run, the second dash with its
  // trailing slash is a duplicate, zsh is already in the table, and ksh does not exist.
  auto shells_file =
      home.write("shells", "# /etc/shells\n" + (home.root() / "other/sh").string() + "\n" +
                               (home.root() / "other/git-shell").string() + "\n" + dash.string() + "\n" +
                               dash.string() + "/\n" + zsh.string() + "\n/nonexistent/ksh\n\n");
  auto shells = detect_shells(shells_file);
  ASSERT_EQ(shells.size(), 5u);
  EXPECT_EQ(shells[0], (DetectedComponent{"fish", "Fish", std::nullopt, std::nullopt, false}));
  EXPECT_EQ(shells[1].id, "bash");
  EXPECT_FALSE(shells[1].available);
  EXPECT_EQ(shells[2], (DetectedComponent{"zsh", "Zsh", zsh.string(), "5.9", true}));
  EXPECT_EQ(shells[3], (DetectedComponent{"nushell", "Nushell", std::nullopt, std::nullopt, false}));
  EXPECT_EQ(shells[4], (DetectedComponent{"dash", "dash", dash.string(), "0.5.12", true}));

  // The active shell.
  home.set_env("SHELL", "/opt/elsewhere/zsh");  // matched by id
  EXPECT_EQ(detect_active_shell(shells), shells[2]);
  home.set_env("SHELL", dash.string());
  EXPECT_EQ(detect_active_shell(shells), shells[4]);
  // xonsh is in neither the table nor the list, so its row is built from SHELL and its version
  // probed. "0.14.0" is joined to the name by a slash and passed over; the separate word "1.2.3"
  // is taken.
  auto xonsh = stub(home.root() / "x", "xonsh", "xonsh/0.14.0 1.2.3");
  home.set_env("SHELL", xonsh.string());
  EXPECT_EQ(detect_active_shell(shells),
            (DetectedComponent{"xonsh", "xonsh", xonsh.string(), "1.2.3", true}));
  home.set_env("SHELL", "/bin/fish");  // not available: a new component
  auto fish = detect_active_shell(shells);
  EXPECT_EQ(fish->id, "fish");
  EXPECT_EQ(fish->path, "/bin/fish");
  home.set_env("SHELL", "   ");  // blank: none, the password entry is not asked
  EXPECT_FALSE(detect_active_shell(shells).has_value());
  home.set_env("SHELL", std::nullopt);  // the password entry's login shell
  EXPECT_TRUE(detect_active_shell(shells).has_value());

  // A missing list adds nothing.
  EXPECT_EQ(detect_shells(home.root() / "missing").size(), 4u);
}

TEST(OptionalPrograms, BatFallsBackToBatcat) {
  TempHome home;
  fs::path bin = home.root() / "bin";
  auto batcat = stub(bin, "batcat", "bat 0.22.1");
  // The system folders are left out so that an fzf or bat installed on the machine cannot change
  // the result.
  home.set_env("PATH", (bin.string() + ":" + test::fakes_bin().string()));
  auto programs = detect_optional_programs();
  ASSERT_EQ(programs.size(), 10u);
  EXPECT_EQ(programs[7], (DetectedComponent{"bat", "bat", batcat.string(), "0.22.1", true}));
  EXPECT_EQ(programs[0].id, "starship");
  EXPECT_EQ(programs[0].version, "1.17.1");
  EXPECT_EQ(programs[0].name, "Starship Prompt");
  EXPECT_EQ(programs[9], (DetectedComponent{"fzf", "fzf", std::nullopt, std::nullopt, false}));
  // Once bat itself exists it wins over batcat, and the next detection sees it although the
  // earlier one had settled on batcat.
  auto bat = stub(bin, "bat", "bat 0.24.0");
  EXPECT_EQ(detect_optional_programs()[7].path, bat.string());
}

// A probe started ahead answers the first detection of that path only; once the program file is
// replaced, the detection after runs it again and sees what it prints now.
TEST(VersionPrefetch, AnswersOneProbeOfThePath) {
  TempHome home;
  fs::path bin = home.root() / "bin";
  fs::create_directories(bin);
  auto runs = home.root() / "runs";
  auto v = home.write("v", "1.16.2");
  // Each run adds one line to the runs file, then prints the version held in v, so the answer can
  // change while the program file stays the same. The script needs nothing but shell built-ins, as
  // PATH has no other tools. v has no final line break, which makes read report failure after
  // filling the variable; the semicolon lets echo run anyway.
  std::ofstream(bin / "foot") << "#!/bin/sh\necho x >> '" << runs.string() << "'\n"
                              << "read v < '" << v.string() << "'; echo \"foot $v\"\n";
  fs::permissions(bin / "foot", fs::perms::owner_all);
  home.set_env("PATH", bin.string());
  auto lines = [&] {
    std::ifstream in(runs);
    return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
  };

  prefetch_versions();
  home.write("v", "1.17.0");  // written after the prefetch may have run: either answer is a real one
  auto first = detect_terminals();
  EXPECT_EQ(lines(), 1);  // the prefetched run served the scan
  auto foot = std::find_if(first.begin(), first.end(), [](const auto& c) { return c.id == "foot"; });
  ASSERT_NE(foot, first.end());
  EXPECT_TRUE(foot->version == "1.16.2" || foot->version == "1.17.0") << foot->version.value_or("none");

  home.write("v", "1.18.0");
  EXPECT_EQ(lines(), 1);
  auto same = detect_terminals();
  EXPECT_EQ(lines(), 1) << "an unchanged program is not probed again";
  // An update renames a new file over the old one.
  fs::copy_file(bin / "foot", home.root() / "foot.new");
  fs::rename(home.root() / "foot.new", bin / "foot");
  auto second = detect_terminals();
  EXPECT_EQ(lines(), 2);
  foot = std::find_if(second.begin(), second.end(), [](const auto& c) { return c.id == "foot"; });
  EXPECT_EQ(foot->version, "1.18.0");
}

TEST(TerminalDetection, RealTerminalsAndStandIns) {
  TempHome home;
  auto terms = detect_terminals();
  ASSERT_EQ(terms.size(), 9u);
  const char* ids[] = {"kitty",   "konsole",        "alacritty",      "ghostty",   "foot",
                       "wezterm", "gnome-terminal", "xfce4-terminal", "terminator"};
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(terms[i].id, ids[i]);
  EXPECT_EQ(terms[3].version, "1.0.1");                     // the ghostty stand-in
  EXPECT_EQ(terms[5].version, "20240203-110809-5046fc22");  // wezterm's date-style version
  if (terms[0].available) EXPECT_TRUE(terms[0].version.has_value());
  // The log is new with this TempHome, so the probe has to run during this test. An unchanged
  // program already probed in the same process would not be run again and would leave no line.
  EXPECT_NE(home.read_fake_log().find("wezterm --version"), std::string::npos);
}

}  // namespace
}  // namespace zarnwick::system
