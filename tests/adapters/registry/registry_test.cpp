/*
 * Checks how the adapter registry is built from the environment, how names are looked up in it,
 * and how adapters read and plan while memos are alive. Many tests create a TempHome, set PATH and
 * then build the data or the registry; the order matters, because folders and the foot version are
 * taken from the environment during that build. The AdapterFactories passed in decide which places
 * get an adapter, so a small test adapter can fill chosen ones. The last tests take reference
 * answers from real adapters without a memo and compare them with the answers given under one.
 */
#include "adapters/registry/registry.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib/lang_guard.hpp"

#include "adapters/factories.hpp"
#include "adapters/registry/commands.hpp"
#include "lib/app_error.hpp"
#include "lib/files.hpp"
#include "lib/work_memo.hpp"
#include "support/temp_home.hpp"
#include "support/xvfb.hpp"
#include "system/scan.hpp"


namespace zarnwick::adapters::registry {
namespace {

namespace fs = std::filesystem;
using test::TempHome;

using LanguageGuard = test::LanguageScope;

// A terminal adapter that only knows its id; enough to occupy a place in the registry.
class IdOnlyAdapter final : public TerminalAdapter {
 public:
  // The id doubles as the display name, and the folder is what both the configuration target and
  // the file list answer, so an adapter can be recognised by the two values it was built from.
  IdOnlyAdapter(std::string id, Path folder) : id_(std::move(id)), folder_(std::move(folder)) {}
  std::string adapter_id() const override { return id_; }
  std::string adapter_display_name() const override { return id_; }
  IntegrationTarget adapter_config_paths() const override { return DedicatedFile{folder_}; }
  // An empty optional inside a successful Result: the read worked and found no settings, which is
  // not the same as a failed read.
  Result<std::optional<TerminalApplyRequest>> adapter_read_current() const override { return std::nullopt; }
  Result<std::vector<lib::SavedPath>> adapter_removal_changes(const RemovalContext&) const override {
    return std::vector<lib::SavedPath>{};
  }
  std::optional<PreviewLaunch> adapter_preview_launch(const Path&) const override { return std::nullopt; }
  Issues adapter_validate_request(const TerminalApplyRequest&) const override { return {}; }
  // Ignores the request and answers a plan with default members.
  Result<PlannedComponent> adapter_generate(const TerminalApplyRequest&) const override { return PlannedComponent{}; }
  // Reports success without writing, so this adapter leaves no file behind.
  Result<void> adapter_write_managed_file(std::string_view) const override { return {}; }
  std::vector<Path> adapter_files() const override { return {folder_}; }

 private:
  std::string id_;
  Path folder_;
};

// Has the signature of the kitty slot in AdapterFactories. The id is fixed; only the folder comes
// from the construction data.
std::shared_ptr<const TerminalAdapter> make_test_kitty(const KittyAdapterData& d) {
  return std::make_shared<IdOnlyAdapter>("kitty", d.folder);
}
// Takes only the folder as well; the probed version in the data is not used.
std::shared_ptr<const TerminalAdapter> make_test_foot(const FootAdapterData& d) {
  return std::make_shared<IdOnlyAdapter>("foot", d.folder);
}

// Fills two slots. A place whose slot stays empty gets no adapter and is reported unavailable, as
// konsole is in the look-up test.
AdapterFactories kitty_and_foot() {
  AdapterFactories f;
  f.kitty = make_test_kitty;
  f.foot = make_test_foot;
  return f;
}

// Places and adapters are separate lists: without a single factory the four adapter lists are
// empty, yet all 12 places are still listed, each marked unavailable.
TEST(AdapterRegistry, PlacesWithoutAdaptersAreEmptyAndReportedUnavailable) {
  TempHome home;
  home.set_env("PATH", home.root().string());  // no foot: nothing to probe
  auto r = build_adapter_registry(build_adapter_data(), AdapterFactories{});
  EXPECT_TRUE(r.terminals.empty());
  EXPECT_TRUE(r.shells.empty());
  EXPECT_TRUE(r.prompts.empty());
  EXPECT_TRUE(r.sysinfo.empty());
  ASSERT_EQ(r.places.size(), 12u);
  // The positions are part of the check: Konsole is the second place and starship the eleventh.
  EXPECT_EQ(r.places[1].display_name, "KDE Konsole");
  EXPECT_EQ(r.places[10].id, "starship");
  for (const auto& p : r.places) EXPECT_FALSE(p.available) << p.id;
  ASSERT_NE(r.place("FOOT"), nullptr);
  EXPECT_EQ(r.place("foot")->kind, AdapterKind::Terminal);
  // An unknown id gives null, so callers have to test the pointer before they use it.
  EXPECT_EQ(r.place("tmux"), nullptr);
  EXPECT_EQ(find_terminal_adapter(r.terminals, "kitty"), nullptr);
  LanguageGuard en(true);
  // A known place without an adapter is refused like an unknown name. The message carries the
  // lower-cased id, so "Kitty" appears as kitty.
  EXPECT_EQ(resolve_terminal_id(r, "Kitty"), std::unexpected(std::string("Unknown terminal: kitty")));
}

// The two look-ups differ in what they forgive. find_terminal_adapter ignores case but does not
// trim, so "kitty " finds nothing; resolve_terminal_id trims and lower-cases first, so "  Foot\t"
// gives foot.
TEST(AdapterRegistry, LookupFoldsAsciiCaseOnly) {
  TempHome home;
  home.set_env("PATH", home.root().string());
  auto r = build_adapter_registry(build_adapter_data(), kitty_and_foot());
  ASSERT_EQ(r.terminals.size(), 2u);
  EXPECT_EQ(r.terminals[0]->adapter_id(), "kitty");  // fixed order
  EXPECT_EQ(r.terminals[1]->adapter_id(), "foot");
  EXPECT_TRUE(r.place("kitty")->available);
  EXPECT_FALSE(r.place("konsole")->available);
  auto found = find_terminal_adapter(r.terminals, "KITTY");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found.get(), r.terminals[0].get());  // a new handle to the same adapter
  EXPECT_EQ(find_terminal_adapter(r.terminals, "kitty "), nullptr);
  EXPECT_EQ(find_terminal_adapter(r.terminals, ""), nullptr);
  EXPECT_EQ(resolve_terminal_id(r, "  Foot\t"), "foot");
  LanguageGuard de(false);
  EXPECT_EQ(resolve_terminal_id(r, "WezTerm"), std::unexpected(std::string("Unbekanntes Terminal: wezterm")));
  // The id is lower-cased with the full Unicode mapping before the (ASCII) look-up.
  EXPECT_EQ(resolve_terminal_id(r, "\u2003ÄRGER-ΣΩ "), std::unexpected(std::string("Unbekanntes Terminal: ärger-σω")));
}

// The look-up without a registry answers as the program's full registry does, for every place
// (terminals and the other kinds) and for names that are none.
TEST(AdapterRegistry, TerminalIdWithoutARegistryAnswersAsTheFullOne) {
  TempHome home;
  home.set_env("PATH", home.root().string());
  const auto full = build_adapter_registry();
  // Names that are no terminal are answered with a message, so both languages are run to show that
  // the messages agree too.
  for (bool english : {true, false}) {
    LanguageGuard language(english);
    for (const char* id : {"kitty", " Konsole", "ALACRITTY", "ghostty", "terminator", "WezTerm\t", "foot", "fish",
                           "bash", "zsh", "starship", "fastfetch", "", "tmux", "kitty2"})
      EXPECT_EQ(resolve_terminal_id(id), resolve_terminal_id(full, id)) << id;
  }
}

// Ties each folder to its source. Konsole is split: its profiles follow XDG_DATA_HOME, while its
// config_folder is the general configuration folder itself. The start files of bash and zsh and
// WezTerm's legacy file lie directly in home.
TEST(AdapterRegistry, ConstructionDataFromTheFolders) {
  TempHome home;
  home.set_env("PATH", home.root().string());
  // Set to a folder of the test's own choice, so that a value which ignored the variable would not
  // match.
  home.set_env("XDG_DATA_HOME", (home.home() / "data").string());
  // Removed so that the starship path below comes from the fallback and not from a value left in
  // the environment.
  home.set_env("STARSHIP_CONFIG", std::nullopt);
  const AdapterData d = build_adapter_data();
  EXPECT_EQ(d.kitty.folder, home.config() / "kitty");
  EXPECT_FALSE(d.kitty.include_confinement);
  EXPECT_EQ(d.konsole.profile_folder, home.home() / "data/konsole");
  EXPECT_EQ(d.konsole.config_folder, home.config());
  EXPECT_EQ(d.terminator.folder, home.config() / "terminator");
  EXPECT_EQ(d.wezterm.legacy_file, home.home() / ".wezterm.lua");
  EXPECT_EQ(d.fish.folder, home.config() / "fish");
  EXPECT_FALSE(d.fish.conf_d_mode);
  EXPECT_EQ(d.bash.start_file, home.home() / ".bashrc");
  EXPECT_EQ(d.zsh.start_file, home.home() / ".zshrc");
  EXPECT_EQ(d.starship.config_path, home.config() / "starship.toml");
  EXPECT_EQ(d.starship.timeout, std::chrono::seconds(10));
  EXPECT_EQ(d.legacy_animation_dir, home.config() / "mirevane/animation");
  // The legacy animation folder reaches the registry from the data alone, even when no factory
  // makes an adapter.
  auto r = build_adapter_registry(d, AdapterFactories{});
  ASSERT_NE(r.legacy_animation_dir, nullptr);
  EXPECT_EQ(*r.legacy_animation_dir, home.config() / "mirevane/animation");
}

// Without a home folder (no HOME, no password entry) every folder falls back: relative ".config"
// for the adapters, which their absolute-folder check then refuses, but "~/.config" for the legacy
// animation folder. Runs in a child under a user id that has no password entry.
TEST(AdapterRegistryDeathTest, FallbacksWithoutAnyUserFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take an unknown user id";
  TempHome home;
  // Set in the parent and inherited by the child: with no foot to be found, building the data
  // starts no program there.
  home.set_env("PATH", (home.root() / "empty").string());
  // The cleared variables and the new user id end with the child, so later tests keep theirs. The
  // exit code carries the result: 0 when all the folders match, 1 when one differs, 2 when setuid
  // failed.
  EXPECT_EXIT(
      {
        ::unsetenv("HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("STARSHIP_CONFIG");
        if (::setuid(54321) != 0) std::_Exit(2);
        const AdapterData d = build_adapter_data();
        const bool ok = d.kitty.folder == ".config/kitty" && d.konsole.profile_folder == ".local/share/konsole" &&
                        d.konsole.config_folder == ".config" && !d.wezterm.legacy_file &&
                        d.bash.start_file == "~/.bashrc" && d.starship.config_path == ".config/starship.toml" &&
                        d.legacy_animation_dir == "~/.config/mirevane/animation";
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A stand-in foot that logs the home it was started with.
fs::path write_logging_foot(const TempHome& home) {
  // A folder of its own, so that a test can put this foot on PATH or leave it off.
  const fs::path dir = home.root() / "footbin";
  fs::create_directories(dir);
  const fs::path script = dir / "foot";
  // Each start appends one line with the folders it saw and its arguments, then prints a version
  // line as the answer. The log's path is written into the script here, so it stays right when the
  // probe runs with another HOME; $HOME itself is expanded only when the script runs.
  std::ofstream(script) << "#!/bin/sh\n"
                           "echo \"foot HOME=$HOME XDG_CONFIG_HOME=$XDG_CONFIG_HOME $*\" >> \""
                        << home.fake_log().string() << "\"\n"
                           "echo 'foot version: 9.8.7 +pgo'\n";
  // A file made by a stream has no execute bit, and without one the script could not be started
  // from PATH.
  fs::permissions(script, fs::perms::owner_all);
  return dir;
}

// The log shows the environment the probe ran in, so the test can compare it with the real home
// and configuration folder.
TEST(AdapterRegistry, FootVersionProbeRunsUnderAThrowAwayHome) {
  TempHome home;
  const fs::path dir = write_logging_foot(home);
  home.set_env("PATH", dir.string() + ":/usr/bin:/bin");
  const AdapterData d = build_adapter_data();
  // Only the number is kept from "foot version: 9.8.7 +pgo"; the words around it are dropped.
  EXPECT_EQ(d.foot.version, "9.8.7");
  const std::string log = home.read_fake_log();
  // Needed for the two checks below, which would also hold for an empty log, that is if the probe
  // had not run at all.
  ASSERT_NE(log.find("--version"), std::string::npos) << log;
  // The space at the end closes the path, so a throw-away home whose name merely begins like the
  // real one is not taken for it.
  EXPECT_EQ(log.find("HOME=" + home.home().string() + " "), std::string::npos) << log;
  EXPECT_EQ(log.find("XDG_CONFIG_HOME=" + home.config().string()), std::string::npos) << log;
}

// The answer is kept while the program file is unchanged: the catalogue builds a registry at
// every start, and each would otherwise start foot again. A changed file is asked again.
TEST(AdapterRegistry, FootIsAskedOnceWhileItsFileIsUnchanged) {
  TempHome home;
  const fs::path dir = write_logging_foot(home);
  home.set_env("PATH", dir.string() + ":/usr/bin:/bin");
  // Counts the starts by their argument, as every probe leaves one "--version" in the log. The
  // search goes on one character after the last hit, so no hit is counted twice.
  auto probes = [&] {
    const std::string log = home.read_fake_log();
    std::size_t n = 0;
    for (std::size_t at = log.find("--version"); at != std::string::npos; at = log.find("--version", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(build_adapter_data().foot.version, "9.8.7");
  EXPECT_EQ(build_adapter_data().foot.version, "9.8.7");
  EXPECT_EQ(probes(), 1u);
  // A trailing shell comment changes the file but not what it prints. The version is therefore
  // 9.8.7 again, and only the second probe in the log shows that foot was really asked anew.
  std::ofstream(dir / "foot", std::ios::app) << "# updated\n";
  EXPECT_EQ(build_adapter_data().foot.version, "9.8.7");
  EXPECT_EQ(probes(), 2u);
}

// The registry of the readers (overview, state info) starts no foot but has the same adapters and folders.
TEST(AdapterRegistry, ReadingRegistryStartsNoProgram) {
  TempHome home;
  const fs::path dir = write_logging_foot(home);
  home.set_env("PATH", dir.string() + ":/usr/bin:/bin");
  // The argument false leaves out the probe: the version stays empty, but the folder is filled in
  // as usual.
  const AdapterData d = build_adapter_data(false);
  EXPECT_FALSE(d.foot.version);
  EXPECT_EQ(d.foot.folder, home.config() / "foot");
  const auto reading = build_reading_adapter_registry();
  // Has to be checked before the full registry is built, because that one starts foot and writes
  // to the same log.
  EXPECT_EQ(home.read_fake_log(), "");
  const auto full = build_adapter_registry();
  // The counter-check: foot was within reach on PATH, so the empty log above was not due to a
  // missing program.
  EXPECT_NE(home.read_fake_log().find("--version"), std::string::npos);
  // Stops the test on a difference, as the loop below uses one index for both lists.
  ASSERT_EQ(reading.terminals.size(), full.terminals.size());
  for (std::size_t i = 0; i < full.terminals.size(); ++i) {
    EXPECT_EQ(reading.terminals[i]->adapter_id(), full.terminals[i]->adapter_id());
    EXPECT_EQ(reading.terminals[i]->adapter_files(), full.terminals[i]->adapter_files());
  }
}

// The script logs before it answers, so an empty log proves that it was not started, which a
// missing version alone would not.
TEST(AdapterRegistry, NoFootOnPathStartsNothing) {
  TempHome home;
  write_logging_foot(home);  // exists, but not on PATH
  home.set_env("PATH", (home.root() / "empty").string());
  const AdapterData d = build_adapter_data();
  EXPECT_FALSE(d.foot.version);
  EXPECT_EQ(home.read_fake_log(), "");
}

// Asks the installed program, whose release the test does not control, so only the leading "1." is
// compared.
TEST(AdapterRegistry, RealFootVersion) {
  if (!fs::exists("/usr/bin/foot")) GTEST_SKIP() << "foot is not installed";
  TempHome home;
  home.set_env("PATH", "/usr/bin:/bin");
  const AdapterData d = build_adapter_data();
  ASSERT_TRUE(d.foot.version);
  EXPECT_TRUE(d.foot.version->starts_with("1.")) << *d.foot.version;
}

// Makes the scan entry of a component that was found. The version stays empty unless given and the
// other members keep their defaults; a test that needs an absent component clears available
// afterwards.
system::DetectedComponent available(std::string id, std::optional<std::string> version = std::nullopt) {
  system::DetectedComponent c;
  c.id = std::move(id);
  c.available = true;
  c.version = std::move(version);
  return c;
}

// The given name is trimmed and lower-cased before the report is made, so " KITTY " is reported as
// kitty. The registry holds only kitty and foot; alacritty is therefore refused, with the same
// message as in the id look-up.
TEST(CapabilityReport, ResolvesTheIdAndFillsTheMembers) {
  TempHome home;
  home.set_env("PATH", home.root().string());
  auto r = build_adapter_registry(build_adapter_data(), kitty_and_foot());
  SystemInfo s;
  // Above 0.37.0, the lowest version that the message in the Xvfb test names for the cursor trail,
  // hence "supported" below.
  s.terminals = {available("kitty", "0.37.1")};
  // Blur depends on the session and not only on the version, so X11 makes it unsupported even for
  // this kitty.
  s.session_type = system::SessionType::X11;
  LanguageGuard en(true);
  auto report = terminal_capability_report(r, s, " KITTY ");
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report->terminal_id, "kitty");
  EXPECT_EQ(report->cursor_trail.status, "supported");
  EXPECT_EQ(report->blur_support,
            (capabilities::CapabilityStatus{"unsupported",
                                            std::string("Kitty supports background blur only on Wayland (current "
                                                        "session is X11).")}));
  // The scan result lists no starship, which is why it is named as still required.
  EXPECT_EQ(report->prompt_starship.reason, "Benötigt zusätzlich: starship");
  EXPECT_EQ(terminal_capability_report(r, s, "alacritty"),
            std::unexpected(std::string("Unknown terminal: alacritty")));
}

// Goes through the command with JSON arguments instead of calling the report function: the id is
// read from terminalId, and a refusal has to arrive with its message as text.
TEST(CapabilityReport, CommandRejectsAnUnknownTerminalWithTheMessage) {
  TempHome home;
  LanguageGuard en(true);
  auto out = v2_get_terminal_capabilities(commands::Args(platform::json::Json{{"terminalId", "no-such-term"}}));
  ASSERT_FALSE(out);
  // The text of this error is a pointer, so it is tested before it is dereferenced; ASSERT ends
  // the test here if it is null.
  ASSERT_NE(out.error().text(), nullptr);
  EXPECT_EQ(*out.error().text(), "Unknown terminal: no-such-term");
}

// On this machine: kitty 0.26.5 and foot are installed, starship is not (the stand-ins are kept
// off PATH), and the session is an X11 server from Xvfb.
TEST(CapabilityReport, ThisMachineUnderXvfb) {
  if (!fs::exists("/usr/bin/kitty") || !fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "kitty or Xvfb missing";
  TempHome home;
  home.set_env("PATH", "/usr/bin:/bin");
  test::Xvfb x;
  ASSERT_TRUE(x.running());
  home.set_env("DISPLAY", x.display());
  // With this and the session type cleared, a Wayland session on the machine running the test
  // cannot decide the result; DISPLAY is left to point at Xvfb.
  home.set_env("WAYLAND_DISPLAY", std::nullopt);
  home.set_env("XDG_SESSION_TYPE", std::nullopt);
  // The scan is cached, and a result from an earlier test would otherwise be returned without a
  // look at the new environment.
  system::testing::reset_scan_cache();
  const SystemInfo s = system::scan_system();
  ASSERT_EQ(s.session_type, system::SessionType::X11);
  const auto* kitty = capabilities::find_detected_terminal(s.terminals, "kitty");
  ASSERT_NE(kitty, nullptr);
  // The exact version is part of a message expected below, so any other kitty ends the test here.
  ASSERT_EQ(kitty->version, "0.26.5");

  // The system is scanned once, but capabilities and report are built inside the loop, because
  // their texts are chosen by the language active at that moment.
  for (bool english : {true, false}) {
    LanguageGuard lang(english);
    auto report = capabilities::build_capability_report(
        "kitty", capabilities::terminal_capabilities(s, {std::string("kitty"), std::nullopt}));
    // 0.26.5 is older than 0.37.0, so the version decides here, while the blur answer below rests
    // on the session.
    EXPECT_EQ(report.cursor_trail,
              (capabilities::CapabilityStatus{
                  "unsupported", lib::lang_text("Die Cursor-Spur braucht Kitty 0.37.0 oder neuer (gefunden: 0.26.5).",
                                                "Cursor trail requires Kitty 0.37.0 or newer (detected version: 0.26.5).")}));
    EXPECT_EQ(report.blur_support,
              (capabilities::CapabilityStatus{
                  "unsupported",
                  lib::lang_text("Kitty unterstützt Hintergrund-Weichzeichnen nur unter Wayland (aktuelle Sitzung ist X11).",
                                 "Kitty supports background blur only on Wayland (current session is X11).")}));
    EXPECT_EQ(report.prompt_starship,
              (capabilities::CapabilityStatus{"partial", std::string("Benötigt zusätzlich: starship")}));
  }
  // Keeps the result of the Xvfb session from reaching later tests.
  system::testing::reset_scan_cache();
}

}  // namespace
}  // namespace zarnwick::adapters::registry

namespace zarnwick::adapters::registry {
namespace {

// Detection needs both an adapter to ask and a snapshot that says the program is available. The
// same snapshot gives true with the starship adapter and false with an empty list.
TEST(ComponentLookups, AskTheFirstAdapterOfThatIdForItsDetection) {
  SystemInfo with_starship;
  with_starship.optional_programs.push_back({"starship", "Starship", "/usr/bin/starship", "1.0.0", true});
  with_starship.optional_programs.push_back({"fastfetch", "Fastfetch", "/usr/bin/fastfetch", "2.0.0", true});
  SystemInfo without;
  // The entry is present but has no path and is marked unavailable: being listed does not count as
  // being detected.
  without.optional_programs.push_back({"starship", "Starship", std::nullopt, std::nullopt, false});

  // An empty context is enough, since the answer comes from the snapshot passed in and not from
  // the adapter's own paths.
  const std::vector<PromptAdapterHandle> prompts = {make_starship_adapter(StarshipContext{})};
  EXPECT_TRUE(starship_detected(with_starship, prompts));
  EXPECT_FALSE(starship_detected(without, prompts));
  EXPECT_FALSE(starship_detected(with_starship, {})) << "no adapter, no detection";
  EXPECT_FALSE(fastfetch_detected(with_starship, {})) << "whatever the snapshot says";
}

// The snapshot names foot before kitty, yet the result is kitty, foot: the registry's order
// counts. wezterm is listed as unavailable and drops out, and so do the adapters that the snapshot
// does not mention.
TEST(CollectDetectedAdapters, KeepsDetectedInRegistryOrder) {
  // Created before the registry, which takes its folders from the environment while it is built.
  test::TempHome home;
  const auto registry = build_adapter_registry();
  system::SystemInfo snapshot;
  auto absent = available("wezterm");
  absent.available = false;
  snapshot.terminals = {available("foot"), available("kitty"), absent};
  std::vector<std::string> ids;
  for (const auto& a : collect_detected_adapters(registry.terminals, snapshot)) ids.push_back(a->adapter_id());
  EXPECT_EQ(ids, (std::vector<std::string>{"kitty", "foot"}));
  EXPECT_TRUE(collect_detected_adapters(std::vector<TerminalAdapterHandle>{}, snapshot).empty());
}

// A tool's file in the two forms the memo tests give it by turns.
struct ToolFile {
  // Names the tool in failure messages; the plan test also uses it as the request's terminal id.
  std::string label;
  fs::path file;
  // Both have to lead to different answers, which the tests assert before they rely on it.
  std::string first, second;
  // Rewrites the file in place, and its size may stay the same: "font_size 10\n" and "font_size
  // 12\n" are both 13 bytes. A memo that went by size alone would give the old answer.
  void write(bool which) const {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::trunc) << (which ? second : first);
  }
  // As editors save: a new file renamed over the old one (a new file, whatever its size).
  void replace(bool which) const {
    fs::create_directories(file.parent_path());
    // Lies beside the target, because a rename replaces a file in one step only within one file
    // system.
    const fs::path next = file.string() + ".new";
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file; only then may it be renamed.
    std::ofstream(next, std::ios::trunc) << (which ? second : first);
    fs::rename(next, file);
  }
};

// The memo alone, and the memo beside the apply's shared reads (whose buffers the readers keep:
// there a file changes by a rename, which the shared reads see at once).
struct MemoSetting {
  const char* label;
  // Decides two things together: whether a SharedReads is alive during the round, and whether
  // files change by replace instead of write.
  bool shared;
};
constexpr MemoSetting kMemoSettings[] = {{"memo", false}, {"memo and shared reads", true}};

// An apply reads every tool's files at each of its plans, under one memo: each read sees the
// file as it is then, whether the bytes changed since the read before or not.
TEST(AdapterReads, UnderOneMemoEveryReadSeesTheFileAsItIsThen) {
  TempHome home;
  const fs::path config = home.config();
  // Turns an adapter into a function that returns one comparable string, so terminals and shells
  // fit into one table. The inner lambda holds the handle by value and so keeps the adapter alive.
  const auto terminal = [](std::shared_ptr<const TerminalAdapter> adapter) {
    return [adapter] {
      auto r = adapter->adapter_read_current();
      // A failed and an empty read look alike here. A tool that read nothing from both of its
      // texts would be caught by the ASSERT_NE below.
      if (!r || !*r) return std::string("(nothing)");
      const auto& q = **r;
      return fmt::format("{}|{}|{}|{}", q.terminal_id, q.font_size.value_or(0), q.font_family.value_or(""),
                         q.unmanaged_text);
    };
  };
  // Shells have no font to compare; the unmanaged text carries the difference between "echo one"
  // and "echo two".
  const auto shell = [](std::shared_ptr<const ShellAdapter> adapter) {
    return [adapter] {
      auto r = adapter->shell_read_current();
      if (!r || !*r) return std::string("(nothing)");
      return (*r)->shell_id + "|" + (*r)->unmanaged_text;
    };
  };
  // Each file and its read, as a comparable text.
  const std::vector<std::pair<ToolFile, std::function<std::string()>>> cases = {
      {{"kitty", config / "kitty/kitty.conf", "font_size 10\n", "font_size 12\n"},
       terminal(make_kitty_adapter({config / "kitty", std::nullopt}))},
      {{"foot", config / "foot/foot.ini", "[main]\nfont=Mono:size=10\n", "[main]\nfont=Mono:size=12\n"},
       terminal(make_foot_adapter({config / "foot", std::nullopt}))},
      {{"alacritty", config / "alacritty/alacritty.toml", "[font]\nsize = 10.0\n", "[font]\nsize = 12.0\n"},
       terminal(make_alacritty_adapter({config / "alacritty", std::nullopt}))},
      {{"terminator", config / "terminator/config", "[profiles]\n  [[default]]\n    font = Mono 10\n",
        "[profiles]\n  [[default]]\n    font = Mono 12\n"},
       terminal(make_terminator_adapter({config / "terminator"}))},
      {{"konsole", home.data() / "konsole/Zarnwick.profile", "[Appearance]\nFont=Mono,10,-1,5,50,0,0,0,0,0\n",
        "[Appearance]\nFont=Mono,12,-1,5,50,0,0,0,0,0\n"},
       terminal(make_konsole_adapter({home.data() / "konsole", config}))},
      {{"bash", home.root() / ".bashrc", "echo one\n", "echo two\n"}, shell(make_bash_adapter({home.root() / ".bashrc"}))},
      {{"zsh", home.root() / ".zshrc", "echo one\n", "echo two\n"}, shell(make_zsh_adapter({home.root() / ".zshrc"}))},
  };
  const auto write_all = [&](bool which) {
    for (const auto& [file, read] : cases) file.write(which);
  };
  // Without a memo: what each text reads as.
  std::vector<std::string> first, second;
  write_all(false);
  for (const auto& [file, read] : cases) first.push_back(read());
  write_all(true);
  for (const auto& [file, read] : cases) second.push_back(read());
  // If both texts of a tool read alike, a stale answer would go unnoticed in the rounds below.
  for (std::size_t i = 0; i < cases.size(); ++i) ASSERT_NE(first[i], second[i]) << cases[i].first.label;

  for (const auto& setting : kMemoSettings) {
    // Filled only in the shared setting. It is declared before the memo and is therefore destroyed
    // after it.
    std::optional<lib::SharedReads> reads;
    if (setting.shared) reads.emplace();
    // Works by being alive: no call names it, and the adapters are not handed it. It spans all
    // steps of one setting, and the next setting starts with a new one.
    const lib::WorkMemo memo;
    // The order covers an unchanged text (false, false), a change (false, true) and a return to a
    // text read earlier (true, false), where the answer must switch back as well.
    for (const bool which : {false, false, true, true, false, true}) {
      // All files are written before the first is read, also when the text stays the same, so a
      // newly written file with the old bytes occurs too.
      for (const auto& [file, read] : cases) setting.shared ? file.replace(which) : file.write(which);
      for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].second(), which ? second[i] : first[i])
            << setting.label << ": " << cases[i].first.label << (which ? " second" : " first");
    }
  }
}

// The same for what the terminals plan: under one memo each plan answers the file it finds and
// the request it is given, as a plan without a memo does.
TEST(AdapterReads, UnderOneMemoEveryPlanAnswersItsFileAndRequest) {
  TempHome home;
  const fs::path config = home.config();
  // The second texts differ in kind and not just in a number: foot's brings an include, and
  // terminator's has another section and a CRLF line ending.
  const std::vector<std::pair<ToolFile, std::shared_ptr<const TerminalAdapter>>> cases = {
      {{"kitty", config / "kitty/kitty.conf", "font_size 10\n", "shell_integration enabled\n"},
       make_kitty_adapter({config / "kitty", std::nullopt})},
      {{"foot", config / "foot/foot.ini", "[main]\nfont=Mono:size=10\n", "[main]\ninclude=/x.ini\n"},
       make_foot_adapter({config / "foot", std::nullopt})},
      {{"alacritty", config / "alacritty/alacritty.toml", "[font]\nsize = 10.0\n", "[window]\nopacity = 0.5\n"},
       make_alacritty_adapter({config / "alacritty", std::nullopt})},
      {{"terminator", config / "terminator/config", "[profiles]\n  [[default]]\n    font = Mono 10\n",
        "[global_config]\r\n"},
       make_terminator_adapter({config / "terminator"})},
  };
  // Captured by reference in plan, so one function serves the reference runs with write and the
  // shared round with replace.
  bool replace = false;
  // Puts the wanted text into tool i's file and plans at once, so the result has to belong to that
  // text and that size.
  const auto plan = [&](std::size_t i, bool which, float size) {
    replace ? cases[i].first.replace(which) : cases[i].first.write(which);
    TerminalApplyRequest r;
    r.terminal_id = cases[i].first.label;
    r.font_size = size;
    r.cursor_shape = "beam";
    auto planned = cases[i].second->adapter_generate(r);
    // A failed plan becomes an empty component, which keeps the results comparable. If every plan
    // of a tool failed, they would be equal and the ASSERT_NE checks below would stop the test.
    return planned ? *planned : PlannedComponent{};
  };
  // One thing changes at a time: nothing from step 0 to 1, the file to step 2, the size to step 3,
  // the file to step 4 and the size to step 5, which repeats the combination of step 0.
  const std::vector<std::pair<bool, float>> steps = {{false, 11}, {false, 11}, {true, 11}, {true, 13}, {false, 13}, {false, 11}};
  // fresh[i][k] is the plan of tool i at step k, made before this test creates a memo.
  std::vector<std::vector<PlannedComponent>> fresh(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    for (const auto& [which, size] : steps) fresh[i].push_back(plan(i, which, size));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Steps 1 and 2 differ only in the file, steps 2 and 3 only in the size. Both must change the
    // plan, or a stale one could pass as right.
    ASSERT_NE(fresh[i][1], fresh[i][2]) << cases[i].first.label;
    ASSERT_NE(fresh[i][2], fresh[i][3]) << cases[i].first.label;
  }
  for (const auto& setting : kMemoSettings) {
    std::optional<lib::SharedReads> reads;
    if (setting.shared) reads.emplace();
    // Must be set before the first plan of the round, since plan reads it at each call.
    replace = setting.shared;
    const lib::WorkMemo memo;
    // Steps run outside and tools inside, so the plans of all tools alternate under one memo,
    // whereas the reference plans were made tool by tool. An answer remembered for one tool must
    // not turn up for another.
    for (std::size_t k = 0; k < steps.size(); ++k)
      for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(plan(i, steps[k].first, steps[k].second), fresh[i][k])
            << setting.label << ": " << cases[i].first.label << " step " << k;
  }
}

}  // namespace
}  // namespace zarnwick::adapters::registry
