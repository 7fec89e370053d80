// The diagnostic checks: each step on small fixtures, then the whole collection in a home with
// Debian's own sample files and our valid and broken files of every kind.
#include "diagnostics/service/checks.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapters/managed/managed_block.hpp"
#include "adapters/registry/registry.hpp"
#include "backup/capture.hpp"
#include "backup/original_state.hpp"
#include "diagnostics/service/report.hpp"
#include "lib/lang_guard.hpp"
#include "lib/local_time.hpp"
#include "lib/paths.hpp"
#include "persistence/snapshot.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"
#include "system/scan.hpp"

namespace zarnwick::diagnostics::service {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using zarnwick::test::LanguageScope;
using S = system::SystemInfo;

// Every file that put() writes starts with this text. The report tests search for the S3CR3T part
// alone, so a leak is also found when the value is shown without its key.
constexpr std::string_view kSecret = "token=S3CR3T-MARKER";

// The name is derived from the id, so "foot" becomes "foot name". Path and version stay empty
// unless a test gives them, which is how a program that was detected without either looks.
system::DetectedComponent component(std::string id, bool available, std::optional<std::string> path = std::nullopt,
                                    std::optional<std::string> version = std::nullopt) {
  return {id, id + " name", std::move(path), std::move(version), available};
}

// A folder of programs: links to the real ones named, nothing else.
fs::path programs(const fs::path& folder, std::initializer_list<std::string_view> names) {
  // A name that is not found on the current PATH is left out without an error, so the result may
  // hold fewer links than names. An empty list gives an empty folder, and as the whole PATH that
  // hides every program. create_symlink throws when a link already exists, so each call with names
  // needs a fresh folder.
  fs::create_directories(folder);
  for (auto n : names)
    if (auto real = system::process::find_executable(n)) fs::create_symlink(*real, folder / n);
  return folder;
}

// An empty snapshot shows the fallbacks, a filled one shows where each text comes from. The
// architecture is the literal x86_64 in both cases, so the test holds only where the report gives
// that value.
TEST(DiagnosticOs, FromTheSnapshot) {
  S none;
  const auto os = os_info_from(none);
  // Texts that must be present fall back to "Unknown", the distribution name to "Linux". The two
  // optional ones, version and compositor, stay empty instead of getting a placeholder.
  EXPECT_EQ(os, (DiagnosticOsInfo{"Unknown", "Linux", std::nullopt, "Unknown", "Unknown", "Unknown", std::nullopt,
                                  "Unknown", "x86_64"}));
  S some;
  some.distribution = system::DistributionInfo{"debian", {}, "Debian GNU/Linux", "Debian 12", "12", std::nullopt,
                                               system::DistributionFamily::Debian};
  // A desktop given by other_named keeps its own text, while one given by a Kind shows the name of
  // that enumerator. The second half swaps the two forms between desktop and compositor, so each
  // field is seen both ways.
  some.desktop_environment = system::DesktopEnvironment::other_named("Pantheon");
  some.session_type = system::SessionType::Wayland;
  some.compositor = system::CompositorInfo{system::CompositorKind::of(system::CompositorKind::Kind::KWinWayland), "kwin", {}};
  some.package_manager = system::PackageManagerInfo{system::PackageManagerKind::Apt, {}};
  EXPECT_EQ(os_info_from(some), (DiagnosticOsInfo{"Debian GNU/Linux", "Debian 12", "12", "Debian", "Pantheon", "Wayland",
                                                  "KWinWayland", "Apt", "x86_64"}));
  some.desktop_environment = system::DesktopEnvironment::of(system::DesktopEnvironment::Kind::Kde);
  some.compositor->name = system::CompositorKind::other_named("river");
  EXPECT_EQ(os_info_from(some).desktop_environment, "Kde");
  EXPECT_EQ(os_info_from(some).compositor, "river");
}

// The active flag has three sources: a recorded active component, the first available one when
// none is recorded, and plain availability for optional programs. A strategy is matched to a
// component by its id.
TEST(DiagnosticComponents, ActiveStatesAndStrategies) {
  zarnwick::test::TempHome home;
  S s;
  // kitty comes first but is not available, so a rule that simply took the first entry would fail
  // here. The fallback has to pass over it and reach foot.
  s.terminals = {component("kitty", false), component("foot", true, home.home().string() + "/bin/foot", "1.16"),
                 component("gnome-terminal", true)};
  s.shells = {component("bash", true, "/usr/bin/bash"), component("zsh", true)};
  // bash is available and comes first in the list, so the recorded zsh can only win if the record
  // goes before the fallback.
  s.active_shell = component("zsh", true);
  s.optional_programs = {component("starship", true), component("eza", false)};
  // gnome-terminal and bash have no strategy here. For gnome-terminal the test expects an empty
  // strategy rather than a placeholder text.
  const StrategyList strategies = {{"kitty", adapters::IncludeDirective{"/k/kitty.conf", "include x", "/k/x.conf"}},
                                   {"foot", adapters::DedicatedFile{"/f"}},
                                   {"zsh", adapters::ManagedBlockTarget{"/z", "#"}},
                                   {"starship", adapters::StructuredMerge{"/s"}}};
  auto lists = components_from(s, strategies);
  // No active terminal recorded: the first available one is active.
  ASSERT_EQ(lists.terminals.size(), 3u);
  EXPECT_FALSE(lists.terminals[0].is_active);
  EXPECT_TRUE(lists.terminals[1].is_active);
  EXPECT_FALSE(lists.terminals[2].is_active);
  EXPECT_EQ(lists.terminals[0].managed_strategy, "IncludeDirective");
  // The path was given as an absolute one below the temporary home, and comes out with that part
  // replaced by "~".
  EXPECT_EQ(lists.terminals[1], (DiagnosticComponent{"foot", "foot name", "terminal", true, "1.16", "~/bin/foot", true,
                                                     "DedicatedFile"}));
  EXPECT_EQ(lists.terminals[2].managed_strategy, std::nullopt);
  EXPECT_FALSE(lists.shells[0].is_active);
  EXPECT_TRUE(lists.shells[1].is_active);
  EXPECT_EQ(lists.shells[1].kind, "shell");
  EXPECT_TRUE(lists.optional_programs[0].is_active);
  EXPECT_FALSE(lists.optional_programs[1].is_active);
  EXPECT_EQ(lists.optional_programs[1].kind, "tool");

  // Recording an active terminal moves the flag: gnome-terminal gets it and foot, which held it
  // through the fallback, loses it.
  s.active_terminal = component("gnome-terminal", true);
  EXPECT_TRUE(components_from(s, strategies).terminals[2].is_active);
  EXPECT_FALSE(components_from(s, strategies).terminals[1].is_active);
  s.active_terminal.reset();
  // With no record and nothing available the fallback finds no candidate, so no terminal may be
  // marked active.
  for (auto& t : s.terminals) t.available = false;
  for (const auto& t : components_from(s, strategies).terminals) EXPECT_FALSE(t.is_active);
}

// The strategy says which files there are, the file name says how each is checked. A name that
// fits no known form gives no target, so the result can be shorter than the list of strategies.
TEST(DiagnosticTargets, KindsFollowTheFileName) {
  const StrategyList strategies = {
      {"kitty", adapters::IncludeDirective{"/c/kitty/kitty.conf", "include z.conf", "/c/kitty/z.conf"}},
      {"same", adapters::IncludeDirective{"/c/same.conf", "include same.conf", "/c//same.conf"}},
      {"alacritty", adapters::StructuredMerge{"/c/alacritty.TOML"}},
      {"fastfetch", adapters::StructuredMerge{"/c/config.jsonc"}},
      {"fish", adapters::ManagedBlockTarget{"/c/config.fish", "#"}},
      {"bash", adapters::ManagedBlockTarget{"/h/.bashrc", "#"}},
      {"ghostty", adapters::IncludeDirective{"/c/ghostty/config", "config-file = z", "/c/ghostty/z"}},
      {"wezterm", adapters::ManagedBlockTarget{"/c/wezterm.lua", "--"}},
      {"foot", adapters::DedicatedFile{"/c/foot.ini"}},
      {"rc", adapters::DedicatedFile{"/c/rc"}},
      {"dot", adapters::DedicatedFile{"/c/.rc"}},
      {"root", adapters::DedicatedFile{"/"}},
  };
  std::vector<std::string> got;
  // The number after the last colon is the value of the SyntaxKind enumerator. Reordering that
  // enum changes the expected texts below even when the choice of kind stays the same.
  for (const auto& t : config_targets(strategies)) got.push_back(t.component + ":" + t.path.string() + ":" +
                                                                  std::to_string(static_cast<int>(t.kind)));
  // An include strategy gives two targets, main and managed file, but "same" gives one because
  // /c/same.conf and /c//same.conf are equal as paths. The ending is compared without regard to
  // case, as alacritty.TOML shows. ".bashrc" and ".rc" count as shell start files while "rc" does
  // not, and ghostty, wezterm, foot and "/" give no target at all.
  EXPECT_EQ(got, (std::vector<std::string>{"kitty:/c/kitty/kitty.conf:2", "kitty-managed:/c/kitty/z.conf:2",
                                           "same:/c/same.conf:2", "alacritty:/c/alacritty.TOML:0",
                                           "fastfetch:/c/config.jsonc:1", "fish:/c/config.fish:3",
                                           "bash:/h/.bashrc:4", "dot:/c/.rc:4"}));
}

// The scan returns the number of the first line that cannot be a directive, counted from 1, or
// nothing. It judges the shape of a line and not its keyword: "a 1" passes.
TEST(DiagnosticDirectives, KittyAndGhosttyLinesPassStrayLinesFail) {
  for (const fs::path& sample : {zarnwick::test::installed_sample("/etc/xdg/kitty/kitty.conf", "kitty"),
                                 zarnwick::test::kitty_example_conf()})
    EXPECT_EQ(find_invalid_directive(zarnwick::test::read_file(sample)), std::nullopt) << sample;
  // These lines cover what a strict pattern could trip over: a line ending in CR LF, a value that
  // itself holds "=", a value starting with "?", and an indented key with no space around "=".
  const std::string ghostty =
      "# ghostty\nfont-family = JetBrains Mono\r\nkeybind = ctrl+a=new_tab\npalette = 0=#1d1f21\n"
      "config-file = ?zarnwick.conf\n  background=#000000\n";
  EXPECT_EQ(find_invalid_directive(ghostty), std::nullopt);
  EXPECT_EQ(find_invalid_directive("include a.conf\nglobinclude *.conf\n\n#x\nmap ctrl+c copy\n"), std::nullopt);
  EXPECT_EQ(find_invalid_directive("font_size 12\n{\nfoo bar\n"), 2u);
  EXPECT_EQ(find_invalid_directive("a 1\nb 2\n= 3\n"), 3u);
  EXPECT_EQ(find_invalid_directive("font_size 12 }\n{ x }\n"), 2u);
  EXPECT_EQ(find_invalid_directive("}\n"), 1u);
}

// The scan compares the number of block openers with the number of "end" lines. It looks at the
// first word of a line, so it needs no fish program but cannot judge blocks written on one line.
TEST(DiagnosticFish, BalanceScanCountsOnlyFirstWords) {
  LanguageScope english(true);
  // "function" and "if" open two blocks and two "end" lines close them. The last line is a
  // comment, so its "if" must not count as a third opener.
  EXPECT_EQ(fish_balance_error("function f\n  if true\n    echo\n  end\nend\n# if\n"), std::nullopt);
  EXPECT_EQ(fish_balance_error("if true\necho\n"), "Unbalanced Fish blocks: missing 1 'end' statement(s)");
  // The message carries the size of the difference without its direction: no opener and one "end"
  // gives the same text as one opener and no "end".
  EXPECT_EQ(fish_balance_error("echo\nend\n"), "Unbalanced Fish blocks: missing 1 'end' statement(s)");
  LanguageScope german(false);
  // "for" and "begin" open two blocks and nothing closes them, hence the 2. The inner
  // LanguageScope with false switches the text to German although the English one is still in
  // scope.
  EXPECT_EQ(fish_balance_error("for x in a b\nbegin\n"), "Fish-Blöcke nicht ausgeglichen: 2 'end' fehlt");
}

class DiagnosticFiles : public ::testing::Test {
 protected:
  // The name is relative to the temporary home. It matters beyond the location: for ShellStartFile
  // it decides which shell reads the content, so .zshrc and .bashrc can give different results for
  // the same text.
  ConfigValidityEntry check(const std::string& name, const std::string& content, SyntaxKind kind) {
    const fs::path p = home_.write(name, content);
    return check_config_target({"c", p, kind});
  }
  fs::path bin(std::initializer_list<std::string_view> names) {
    // The counter gives each call its own folder, since links cannot be created twice under the
    // same name. The programs are looked up on the PATH of that moment, so a call with names must
    // come before PATH is replaced.
    const fs::path folder = home_.root() / ("bin-" + std::to_string(counter_++));
    programs(folder, names);
    return folder;
  }
  // The same folders named relative to the working folder, where they really are.
  std::optional<Baseline> baseline_with_relative_folders() {
    // The working folder belongs to the whole process, so it is saved here and put back before
    // returning. HOME and XDG_DATA_HOME are not put back by this method, so call it as the last
    // step of a test.
    const fs::path cwd = fs::current_path();
    fs::current_path(home_.root());
    // Without this variable the data folder is derived from HOME, so the one relative value set
    // next makes the data folder relative too.
    home_.set_env("XDG_DATA_HOME", std::nullopt);
    home_.set_env("HOME", "home");
    auto baseline = choose_baseline();
    fs::current_path(cwd);
    return baseline;
  }
  zarnwick::test::TempHome home_;
  int counter_ = 0;
};

// Covers the ways a file can go without a syntax check, by absence, by being a folder, by size or
// by bad encoding, and what each leaves in the entry.
TEST_F(DiagnosticFiles, MissingFolderAndSizeLimit) {
  LanguageScope english(true);
  auto missing = check_config_target({"c", home_.home() / "none/x.toml", SyntaxKind::Toml});
  // A missing file is not an error: syntax counts as valid and neither size nor message is set. It
  // is writable because the nearest folder that exists, the home, can be written to.
  EXPECT_EQ(missing, (ConfigValidityEntry{"c", "~/none/x.toml", false, false, true, true, std::nullopt, std::nullopt}));
  fs::create_directories(home_.home() / "dir.toml");
  auto folder = check_config_target({"c", home_.home() / "dir.toml", SyntaxKind::Toml});
  EXPECT_TRUE(folder.exists);
  EXPECT_FALSE(folder.readable);
  EXPECT_FALSE(folder.valid_syntax);
  EXPECT_EQ(folder.syntax_error, "Read error: not a regular file");
  DiagnosticReport r;
  // One Nerd Font in the count keeps the font warning out of the list, so the exact comparison
  // below sees only warnings about files.
  r.fonts.nerd_fonts_count = 1;
  r.config_validity = {folder, missing};
  // The folder causes two warnings, one for being unreadable and one for the error text. The
  // missing file, also not readable, causes none, so existence has to be looked at first.
  EXPECT_EQ(collect_warnings(r), (std::vector<std::string>{"Configuration file ~/dir.toml is not readable.",
                                                           "Syntax error in ~/dir.toml: Read error: not a regular file"}));

  // One line is 25 bytes. For a limit of 1048576 the loop stops at 41942 lines, or 1048550 bytes,
  // which leaves 24 filler characters and the two bytes "\n=". The "+ 2" in the loop condition
  // reserves those two, so the filler length below can never go negative.
  const std::string line = "# a comment line of toml\n";
  std::string limit;
  while (limit.size() + line.size() + 2 <= kSyntaxInspectionLimit) limit += line;
  // The filler continues as a comment, so the very last byte is the only broken one. The file can
  // be refused only when it was parsed to its end.
  limit += std::string(kSyntaxInspectionLimit - limit.size() - 2, '#') + "\n=";  // broken, exactly 1 MiB
  ASSERT_EQ(limit.size(), kSyntaxInspectionLimit);
  auto checked = check("limit.toml", limit, SyntaxKind::Toml);
  EXPECT_FALSE(checked.valid_syntax);
  EXPECT_EQ(checked.file_size_bytes, kSyntaxInspectionLimit);
  // One byte more and the file is not parsed: it counts as valid although it is just as broken,
  // and the note stands in syntax_error. An entry can therefore have both valid syntax and a text
  // there.
  auto skipped = check("over.toml", limit + "\n", SyntaxKind::Toml);
  EXPECT_TRUE(skipped.valid_syntax);
  EXPECT_EQ(skipped.syntax_error, "File exceeds 1 MB inspection limit; syntax check skipped");
  // 0xFF never occurs in UTF-8. Such content is reported as a read error and not as a TOML error,
  // so it has no line or column.
  EXPECT_EQ(check("bad.toml", "a = 1\n\xff\n", SyntaxKind::Toml).syntax_error,
            "Read error: stream did not contain valid UTF-8");
}

// Lines and columns count from 1 and point to where the parser gave up, which can be after the
// real slip.
TEST_F(DiagnosticFiles, TomlAndJsoncSyntax) {
  LanguageScope english(true);
  EXPECT_EQ(check("a.toml", "[window]\nopacity = 0.9\n", SyntaxKind::Toml).syntax_error, std::nullopt);
  // In "opacity = = 0.9" the word takes columns 1 to 7 and the first "=" column 9, so the second
  // "=", the unexpected one, is at 11.
  EXPECT_EQ(check("b.toml", "[window]\nopacity = = 0.9\n", SyntaxKind::Toml).syntax_error,
            "Invalid TOML syntax error at line 2, column 11");
  // Both comment forms and trailing commas in the list and in the object must pass, which plain
  // JSON would refuse.
  EXPECT_EQ(check("c.jsonc", "// fastfetch\n{\n  /* logo */ \"logo\": null,\n  \"modules\": [\"os\",],\n}\n",
                  SyntaxKind::Jsonc)
                .syntax_error,
            std::nullopt);
  EXPECT_EQ(check("d.jsonc", "{\n  \"a\": 1\n  \"b\": 2\n}\n", SyntaxKind::Jsonc).syntax_error,
            "Invalid JSONC syntax error at line 3, column 3");
  LanguageScope german(false);
  EXPECT_EQ(check("e.toml", "x = [\n", SyntaxKind::Toml).syntax_error->rfind("Ungültiges TOML-Syntaxfehler in Zeile 2", 0),
            0u);
}

TEST_F(DiagnosticFiles, ShellStartFilesGoToTheirOwnShell) {
  if (!system::process::find_executable("zsh") || !system::process::find_executable("bash"))
    GTEST_SKIP() << "needs bash and zsh";
  LanguageScope english(true);
  // The (N) glob qualifier is zsh syntax and a syntax error in bash. The same text under two names
  // therefore shows that each file went to its own shell.
  const std::string zsh_only = "for f in ~/.zsh/*.zsh(N); do source $f; done\n";
  EXPECT_EQ(check(".zshrc", zsh_only, SyntaxKind::ShellStartFile).syntax_error, std::nullopt);
  auto as_bash = check(".bashrc", zsh_only, SyntaxKind::ShellStartFile);
  EXPECT_FALSE(as_bash.valid_syntax);
  EXPECT_THAT(*as_bash.syntax_error, ::testing::StartsWith("Shell syntax error at line 1"));
  EXPECT_EQ(check(".bashrc", zarnwick::test::read_file(zarnwick::test::installed_sample("/etc/skel/.bashrc", "bash")),
                  SyntaxKind::ShellStartFile)
                .syntax_error,
            std::nullopt);
  // A text that zsh refuses as well. Without it the pass above could also come from a check that
  // never runs zsh.
  EXPECT_FALSE(check(".zshrc", "if then fi (\n", SyntaxKind::ShellStartFile).valid_syntax);

  // Without the shell, or with one that never answers, the file passes.
  home_.set_env("PATH", bin({}).string());
  // The same broken text now passes, since nothing on PATH can judge it. A shell that is not
  // installed must not turn into a warning about the user's file.
  EXPECT_TRUE(check(".zshrc", "if then fi (\n", SyntaxKind::ShellStartFile).valid_syntax);
  EXPECT_TRUE(check(".bashrc", "if then fi (\n", SyntaxKind::ShellStartFile).valid_syntax);
  const fs::path hanging = home_.root() / "hang";
  fs::create_directories(hanging);
  // sleep is named by its full path because PATH is about to hold this folder alone. exec makes
  // the sleeping program take the place of sh, so no second process stays behind when the script
  // is stopped.
  home_.write("../hang/bash", "#!/bin/sh\nexec /bin/sleep 60\n");
  // The written file needs the execute bit, or it would not be found as a program and the test
  // would repeat the case of the missing shell.
  fs::permissions(hanging / "bash", fs::perms::owner_all);
  home_.set_env("PATH", hanging.string());
  EXPECT_TRUE(check(".bashrc", "if then fi (\n", SyntaxKind::ShellStartFile).valid_syntax);
}

// When fish is on PATH its verdict counts, otherwise the line scan answers. The wording tells them
// apart: "Fish syntax error" comes from the program, "Unbalanced Fish blocks" from the scan.
TEST_F(DiagnosticFiles, FishDecidesWhenItRuns) {
  LanguageScope english(true);
  // Valid fish that the scan would refuse: each line starts with an opener, and its "end" is never
  // the first word of a line.
  const std::string one_liners = "function ll; ls -l $argv; end\nif true; echo yes; end\n";
  const std::string unmatched_if = "if test -n x\n  echo\n";
  const std::string extra_end = "echo\nend\n";
  if (system::process::find_executable("fish")) {
    EXPECT_EQ(check("a.fish", one_liners, SyntaxKind::Fish).syntax_error, std::nullopt);
    auto broken = check("b.fish", unmatched_if, SyntaxKind::Fish);
    EXPECT_FALSE(broken.valid_syntax);
    EXPECT_THAT(*broken.syntax_error, ::testing::StartsWith("Fish syntax error"));
  }
  // An empty PATH hides fish even where it is installed, so the fallback is tested on every
  // machine, unlike the block above.
  home_.set_env("PATH", bin({}).string());
  EXPECT_EQ(check("c.fish", unmatched_if, SyntaxKind::Fish).syntax_error,
            "Unbalanced Fish blocks: missing 1 'end' statement(s)");
  EXPECT_EQ(check("d.fish", extra_end, SyntaxKind::Fish).syntax_error,
            "Unbalanced Fish blocks: missing 1 'end' statement(s)");
}

// fish's own function files: fish accepts every one, although the line scan alone would refuse
// those with one-line blocks.
TEST_F(DiagnosticFiles, FishOwnFunctionFilesAreValid) {
  if (!system::process::find_executable("fish")) GTEST_SKIP() << "needs fish";
  // ls.fish serves only to find the folder; the loop then looks at its neighbours too.
  const fs::path folder = zarnwick::test::installed_sample("/usr/share/fish/functions/ls.fish", "fish-common").parent_path();
  int files = 0, scan_alone_refuses = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() != ".fish") continue;
    ++files;
    const auto entry = check_config_target({"fish", e.path(), SyntaxKind::Fish});
    EXPECT_TRUE(entry.valid_syntax) << e.path() << ": " << entry.syntax_error.value_or("");
    // has_value() adds 1 for each file that the scan would refuse, without affecting the verdict
    // on the file.
    scan_alone_refuses += fish_balance_error(zarnwick::test::read_file(e.path())).has_value();
  }
  // The loop alone would also succeed on an almost empty folder. These two checks make sure that
  // there were many files, and that some passed only because fish was asked and not the scan.
  EXPECT_GT(files, 100);
  EXPECT_GT(scan_alone_refuses, 0);
  std::cout << "[ info ] " << files << " files, " << scan_alone_refuses << " refused by the line scan alone\n";
}

TEST_F(DiagnosticFiles, WritableFollowsTheNearestExistingFolder) {
  EXPECT_TRUE(is_path_writable(home_.home() / "a/b/c.toml"));
  // The explicit length 8 keeps the NUL byte and the "y" after it; built from the plain literal
  // the string would end at /tmp/x. A path with a NUL cannot be handed to the system, so the
  // answer is false.
  EXPECT_FALSE(is_path_writable(fs::path(std::string("/tmp/x\0y", 8))));
  // No part of this relative path exists, so there is no folder whose permission could be asked,
  // and that counts as not writable.
  EXPECT_FALSE(is_path_writable("relative-that-does-not-exist/x"));
  EXPECT_EQ(file_display_name("/a/b/kitty.conf"), "kitty.conf");
  // The root folder has no file name, and the next name is not valid UTF-8. Both get the neutral
  // word "file", so the messages stay readable and valid text.
  EXPECT_EQ(file_display_name("/"), "file");
  EXPECT_EQ(file_display_name("/a/\xff.conf"), "file");
}

// Each strategy has its own test for being in place: an include line together with its target, a
// balanced pair of markers, or plain presence of the file.
TEST_F(DiagnosticFiles, ManagedLayerByStrategy) {
  LanguageScope english(true);
  const fs::path main = home_.home() / ".config/kitty/kitty.conf", managed = home_.home() / ".config/kitty/zw.conf";
  const adapters::ManagedStrategy inc = adapters::IncludeDirective{main, "include zw.conf", managed};
  using M = ManagedLayerStatus;
  // No main file: nothing includes the managed file, even when it exists.
  home_.write(".config/kitty/zw.conf", "font_size 12\n");
  // The entry shows the path of the managed file while the text names the main file, since that is
  // where the include line would have to stand.
  EXPECT_EQ(managed_layer_entry("kitty", inc),
            (ManagedLayerEntry{"kitty", "IncludeDirective", "~/.config/kitty/zw.conf", M::not_configured,
                               "No managed include in kitty.conf"}));
  // The include line must be found despite CR LF endings, two byte order marks, leading blanks and
  // a blank at the end. The details below show the directive without any of these.
  home_.write(".config/kitty/kitty.conf", "# mine\r\n\xEF\xBB\xBF\xEF\xBB\xBF  include zw.conf \r\n");
  EXPECT_EQ(managed_layer_entry("kitty", inc).status, M::active);
  EXPECT_EQ(managed_layer_entry("kitty", inc).details, "Include directive 'include zw.conf' is active");
  fs::remove(managed);
  // The include line is still there but its target is gone. This is a state of its own, since the
  // main file now refers to nothing.
  EXPECT_EQ(managed_layer_entry("kitty", inc).status, M::missing_target);
  EXPECT_EQ(managed_layer_entry("kitty", inc).details, "kitty.conf references zw.conf, but target file is missing");
  // The directive stands in a comment, so it does not count, and the answer is the same as for a
  // file without it.
  home_.write(".config/kitty/kitty.conf", "# include zw.conf\n");
  EXPECT_EQ(managed_layer_entry("kitty", inc).details, "No managed include in kitty.conf");
  fs::remove(main);
  // A folder in place of the main file exists but cannot be read as text. That is reported as
  // damage, unlike a main file that is missing.
  fs::create_directories(main);
  EXPECT_EQ(managed_layer_entry("kitty", inc).status, M::corrupted);

  const fs::path rc = home_.home() / ".bashrc";
  const adapters::ManagedStrategy block = adapters::ManagedBlockTarget{rc, "#"};
  EXPECT_EQ(managed_layer_entry("bash", block).details, "No managed block in .bashrc");
  // The block is made by the function that also writes real ones, so the fixture follows any
  // change in the form of the markers.
  auto with_block = adapters::managed::upsert_managed_block("# mine\n", "#", "export A=1\n");
  ASSERT_TRUE(with_block);
  home_.write(".bashrc", *with_block);
  EXPECT_EQ(managed_layer_entry("bash", block),
            (ManagedLayerEntry{"bash", "ManagedBlock", "~/.bashrc", M::active, "Managed block intact in .bashrc"}));
  // A begin marker with no end marker, put before an intact block, makes the pair unbalanced. The
  // check on the next line proves that the marker is spelled as in the real block; otherwise the
  // file would only gain a comment and not be damaged.
  const std::string begin = "#" + std::string(adapters::managed::kBeginMarker) + "\n";
  ASSERT_NE(with_block->find(begin), std::string::npos);
  home_.write(".bashrc", begin + *with_block);
  auto damaged = managed_layer_entry("bash", block);
  EXPECT_EQ(damaged.status, M::corrupted);
  EXPECT_EQ(damaged.details, "Unbalanced or corrupted Zarnwick markers in .bashrc");
  DiagnosticReport r;
  r.fonts.nerd_fonts_count = 1;
  r.managed_layer = {damaged};
  // The warning takes over the details and adds a full stop. Of the states checked here, the
  // damaged one is tested for its warning.
  EXPECT_EQ(collect_warnings(r), (std::vector<std::string>{
                                     "Managed layer for bash is damaged: Unbalanced or corrupted Zarnwick markers in .bashrc."}));
  home_.write(".bashrc", "# mine\n");
  EXPECT_EQ(managed_layer_entry("bash", block).status, M::not_configured);

  const adapters::ManagedStrategy file = adapters::DedicatedFile{home_.home() / "p.profile"};
  EXPECT_EQ(managed_layer_entry("konsole", file).details, "No p.profile found");
  // For a dedicated file the content plays no role: a single "x" is enough to count as present.
  home_.write("p.profile", "x");
  EXPECT_EQ(managed_layer_entry("konsole", file).details, "Managed configuration present in p.profile");
  LanguageScope german(false);
  EXPECT_EQ(managed_layer_entry("starship", adapters::StructuredMerge{home_.home() / "s.toml"}).details,
            "Kein s.toml gefunden");
}

// Walks through all combinations of a file being present or absent in the snapshot and on disk,
// including a change of content, then through the choice of the snapshot itself.
TEST_F(DiagnosticFiles, ExternalChangesAgainstTheNewestSnapshot) {
  LanguageScope english(true);
  const StrategyList strategies = {{"bash", adapters::ManagedBlockTarget{home_.home() / ".bashrc", "#"}}};
  EXPECT_EQ(choose_baseline(), std::nullopt);
  // Without a baseline there is nothing to list files from, so the rows come from the strategies,
  // one for bash here.
  EXPECT_EQ(external_changes(std::nullopt, strategies),
            (std::vector<ExternalChangeEntry>{{"bash", "~/.bashrc", ExternalChangeStatus::no_baseline,
                                               "No baseline restore point or original state captured yet"}}));

  const fs::path same = home_.write(".config/kitty/kitty.conf", "a\nb\n");
  const fs::path changed = home_.write(".config/starship.toml", "x = 1\n");
  const fs::path deleted = home_.write(".bashrc", "rc\n");
  // This file and the next do not exist when the snapshot is taken. The snapshot has to record
  // that absence, or a file created later could not be told from one it never covered.
  const fs::path created = home_.home() / ".zshrc";
  const fs::path absent = home_.home() / ".config/fish/config.fish";
  auto folder = lib::snapshots_dir();
  ASSERT_TRUE(folder);
  // Holds only one file and must lose against the later snapshot. The short pause after it keeps
  // the two times apart, because the order of the snapshots decides which one is the baseline.
  auto older = persistence::write_snapshot({same}, *folder, "older", std::nullopt);
  ASSERT_TRUE(older);
  ::usleep(20'000);
  auto snap = persistence::write_snapshot({same, changed, deleted, created, absent}, *folder, "newest", std::nullopt);
  ASSERT_TRUE(snap);
  // The last line has no line break and still counts, which gives 3 lines now against 1 in the
  // snapshot.
  home_.write(".config/starship.toml", "x = 2\ny = 3\nz");
  fs::remove(deleted);
  home_.write(".zshrc", "new\n");
  // The label carries the first 8 characters of the snapshot's id, not the name "newest" given
  // when it was written.
  const std::string label = "Snapshot " + lib::format_uuid(snap->id).substr(0, 8);
  auto baseline = choose_baseline();
  ASSERT_TRUE(baseline);
  EXPECT_EQ(baseline->label, label);
  using X = ExternalChangeStatus;
  // strategies knows only bash, yet all five files get a row, in the order in which the snapshot
  // was given them. With a baseline the rows follow its files and not the strategies.
  EXPECT_EQ(external_changes(baseline, strategies),
            (std::vector<ExternalChangeEntry>{
                {"kitty", "~/.config/kitty/kitty.conf", X::in_sync, "In sync with " + label},
                {"starship", "~/.config/starship.toml", X::drift_detected,
                 "File changed since snapshot (current: 3 lines, baseline: 1 lines in " + label + ")"},
                {"bash", "~/.bashrc", X::drift_detected, "File was deleted externally after " + label},
                {"zsh", "~/.zshrc", X::drift_detected, "File was created externally after " + label},
                {"fish", "~/.config/fish/config.fish", X::in_sync,
                 "Unchanged (file did not exist in " + label + " and does not exist on disk)"},
            }));

  // A damaged file is left out of the listing: the newest snapshot that loads is the baseline.
  home_.write(".local/share/zarnwick/snapshots/" + lib::format_uuid(snap->id) + ".json", "{}");
  // The newest file still exists but holds an empty object and does not load, so the choice falls
  // back to the older one instead of giving up.
  baseline = choose_baseline();
  ASSERT_TRUE(baseline);
  EXPECT_EQ(baseline->label, "Snapshot " + lib::format_uuid(older->id).substr(0, 8));
}

// Captures the original state of the bash start file the way the first change does.
void capture_bash_original_state() {
  // Only bash is entered as a shell and as available, so the capture does not depend on what the
  // machine has installed.
  system::SystemInfo bash;
  bash.shells.push_back({"bash", "bash", std::nullopt, std::nullopt, true});
  auto captured = backup::capture_original_state(backup::default_capture_context().value(), bash,
                                                 adapters::build_adapter_registry(), lib::local_now());
  // A failed ASSERT leaves only this helper and the calling test goes on. The callers therefore
  // check for a baseline themselves.
  ASSERT_TRUE(captured) << lib::describe_app_error(captured.error());
  // Success can also mean another alternative of the result. The callers need a state that was
  // captured just now, so anything else fails.
  ASSERT_TRUE(std::holds_alternative<backup::Captured>(*captured));
}

TEST_F(DiagnosticFiles, OriginalStateIsTheBaselineWithoutSnapshots) {
  home_.write(".bashrc", "rc\n");
  capture_bash_original_state();
  home_.write(".bashrc", "rc\nmore\n");
  const StrategyList strategies = {{"bash", adapters::ManagedBlockTarget{home_.home() / ".bashrc", "#"}}};
  // The baseline is chosen anew for each language, since its label is made in the language set at
  // that moment and then quoted inside the details.
  for (bool english : {true, false}) {
    LanguageScope lang(english);
    auto baseline = choose_baseline();
    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->label, english ? "Original state" : "Ursprungszustand (Original)");
    const auto entries = external_changes(baseline, strategies);
    // The row is looked up by path because the original state may hold more than this one file;
    // the test makes no claim about the others or their order.
    const auto bashrc = std::ranges::find(entries, std::string("~/.bashrc"), &ExternalChangeEntry::path);
    ASSERT_NE(bashrc, entries.end());
    EXPECT_EQ(*bashrc, (ExternalChangeEntry{"bash", "~/.bashrc", ExternalChangeStatus::drift_detected,
                                            english ? "File changed since snapshot (current: 2 lines, baseline: 1 "
                                                      "lines in Original state)"
                                                    : "Datei seit der Sicherung geändert (jetzt: 2 Zeilen, vorher: 1 "
                                                      "Zeilen in Ursprungszustand (Original))"}));
  }

  // A snapshot, once there is one, comes first.
  auto snap = persistence::write_snapshot({home_.home() / ".bashrc"}, lib::snapshots_dir().value(), "s", std::nullopt);
  ASSERT_TRUE(snap);
  {
    LanguageScope english(true);
    auto baseline = choose_baseline();
    ASSERT_TRUE(baseline);
    // Both kinds of baseline exist at this point, and the label proves that the snapshot was
    // taken.
    EXPECT_EQ(baseline->label, "Snapshot " + lib::format_uuid(snap->id).substr(0, 8));
  }
  // The snapshots have to go, or they would be chosen first again and the damaged original state
  // would never be looked at.
  fs::remove_all(lib::snapshots_dir().value());

  // A damaged original state is no baseline, though it still counts as present.
  const fs::path stored = lib::ist_state_dir().value() / "original.json";
  // Gives the owner write permission, so that overwriting the file below does not depend on the
  // mode in which the capture left it.
  fs::permissions(stored, fs::perms::owner_read | fs::perms::owner_write);
  const std::string text = zarnwick::test::read_file(stored);
  // Half of the text cuts the JSON off in the middle. write() takes names relative to the home,
  // hence the conversion.
  home_.write(fs::relative(stored, home_.home()), text.substr(0, text.size() / 2));
  EXPECT_TRUE(backup::ist_state_present(lib::ist_state_dir().value()));
  EXPECT_EQ(choose_baseline(), std::nullopt);
}

TEST_F(DiagnosticFiles, RelativeFoldersMeanNoBaseline) {
  auto folder = lib::snapshots_dir();
  ASSERT_TRUE(folder);
  ASSERT_TRUE(persistence::write_snapshot({home_.write("a", "a")}, *folder, "s", std::nullopt));
  // The snapshot is found while the folders are absolute. The empty result that follows must then
  // come from the relative names and not from a snapshot that was never there.
  ASSERT_TRUE(choose_baseline());
  EXPECT_EQ(baseline_with_relative_folders(), std::nullopt);
}

// The same rule for the other source of a baseline: here no snapshot exists, so the empty result
// shows that the original state is not read through a relative folder either.
TEST_F(DiagnosticFiles, RelativeFoldersMeanNoOriginalStateBaseline) {
  home_.write(".bashrc", "rc\n");
  capture_bash_original_state();
  ASSERT_TRUE(choose_baseline());
  EXPECT_EQ(baseline_with_relative_folders(), std::nullopt);
}

// Only full support counts as available. The other three forms count against it and each must give
// a reason, while a supported feature has none.
TEST(DiagnosticCapabilities, SummaryFromTheFeatureList) {
  namespace cap = adapters::capabilities;
  LanguageScope english(true);
  const std::vector<cap::FeatureSupport> list = {
      {cap::Supported{}, "font.custom", "", 0},
      {cap::Requires{"matugen"}, "colors.material_you", "", 0},
      {cap::Unsupported{"no"}, "window.background_blur", "", 1},
      {cap::Partial{"half"}, "cursor.trail", "", 2},
      {cap::Supported{}, "tools.eza", "", 5},
  };
  // Five features, of which 2 are supported and 3 are not. Requires turns the program's name into
  // a sentence; Unsupported and Partial hand on their own text unchanged.
  EXPECT_EQ(capability_summary(list),
            (CapabilitySummary{5, 2, 3,
                               {{"font.custom", "Appearance", true, std::nullopt},
                                {"colors.material_you", "Appearance", false, "Requires installation of matugen"},
                                {"window.background_blur", "WindowEffects", false, "no"},
                                {"cursor.trail", "Cursor", false, "half"},
                                {"tools.eza", "Tools", true, std::nullopt}}}));
}

TEST(DiagnosticFonts, WithoutNerdFontsAllFiveRowsAreUnavailable) {
  zarnwick::test::TempHome home;
  LanguageScope german(false);
  // The folder is empty, so no fontconfig program can be found, whatever the machine has
  // installed.
  home.set_env("PATH", programs(home.root() / "bin", {}).string());
  const auto f = font_diagnostics();
  EXPECT_FALSE(f.fontconfig_available);
  // Every symbol keeps its row even when nothing could be tested, so readers of the report can
  // rely on a fixed set of rows. The labels follow the language, the code points do not.
  ASSERT_EQ(f.symbols_tested.size(), 5u);
  const std::vector<std::pair<std::string, std::string>> rows = {{"Git-Zweig", "U+E0A0"}, {"Ordner", "U+F07B"},
                                                                 {"Terminal-Prompt", "U+F120"},
                                                                 {"Linux-/OS-Symbol", "U+F303"},
                                                                 {"Codicon-Symbol", "U+EA85"}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(f.symbols_tested[i], (GlyphTestResult{rows[i].first, rows[i].second, false}));
  }
  DiagnosticReport r;
  r.fonts = f;
  // Fixes the count, so the warning does not depend on how fonts are counted without fontconfig.
  // The test expects it at the front of the list.
  r.fonts.nerd_fonts_count = 0;
  EXPECT_EQ(collect_warnings(r).front(),
            "Keine Nerd Fonts erkannt. Prompt-Symbole können fehlerhaft dargestellt werden.");
}

// ---- the whole collection -----------------------------------------------------------------

class DiagnosticRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // A login name that does not occur anywhere by chance, so that finding it in a report means it
    // was carried over from the environment.
    home_.set_env("USER", "zwtester");
    home_.set_env("LOGNAME", "zwtester");
    // An alacritty that reads alacritty.toml (0.13 and later), whatever this machine has: the
    // checks below are about the TOML file.
    const fs::path bin = home_.home() / ".local/alacritty-bin";
    fs::create_directories(bin);
    { std::ofstream(bin / "alacritty") << "#!/bin/sh\necho 'alacritty 0.15.1'\n"; }
    fs::permissions(bin / "alacritty", fs::perms::owner_all);
    // The folder goes in front, so this alacritty wins over an installed one, while all other
    // programs stay reachable.
    home_.set_env("PATH", bin.string() + ":" + std::getenv("PATH"));
    // The scan result is cached for the process. It must be dropped after PATH is set and before
    // the registry is built, or the strategies could follow an earlier test's machine state.
    system::testing::reset_scan_cache();
    for (const auto& [id, strategy] : collect_managed_strategies(adapters::registry::build_adapter_registry()))
      paths_[id] = std::visit(
          [](const auto& v) -> fs::path {
            // An include strategy names two files; the tests write to the user's main file. The
            // branch is decided at compile time because the member names differ between the
            // strategy types.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, adapters::IncludeDirective>) return v.main_config;
            else return v.path;
          },
          strategy);
  }
  // Drops what was scanned in this temporary home, so that the next test does not start with
  // programs and paths that no longer exist.
  void TearDown() override { system::testing::reset_scan_cache(); }
  // A file with our own content plus the secret and the home path in a comment.
  void put(const std::string& id, const std::string& content, std::string_view comment = "#") {
    // Reading paths_ with an unknown id would insert an empty path and write to a wrong place, so
    // the id is checked first.
    ASSERT_TRUE(paths_.count(id)) << id;
    fs::create_directories(paths_[id].parent_path());
    std::ofstream(paths_[id], std::ios::binary)
        << comment << " " << kSecret << " " << home_.home().string() << " zwtester\n" << content;
  }
  // Joins the JSON and the Markdown form, so one search covers both. The caller sets the language
  // beforehand. A form that fails is recorded as a test failure and adds no text.
  std::string both_forms() {
    auto json = render_diagnostic_report("json");
    auto md = render_diagnostic_report("md");
    EXPECT_TRUE(json && md);
    return (json ? json->text : "") + (md ? md->text : "");
  }
  zarnwick::test::TempHome home_;
  std::map<std::string, fs::path> paths_;
};

TEST_F(DiagnosticRun, SamplesAndBrokenFilesWithoutSecretsOrHome) {
  LanguageScope english(true);
  // The sample is valid, so the brace appended to it is the one broken line, and the last.
  put("kitty", zarnwick::test::read_file(zarnwick::test::installed_sample("/etc/xdg/kitty/kitty.conf", "kitty")) +
                   "{\n");
  put("bash", zarnwick::test::read_file(zarnwick::test::installed_sample("/etc/skel/.bashrc", "bash")));
  put("zsh", "for f in ~/.zsh/*.zsh(N); do source $f; done\n");
  put("fish", "function ll; ls -l $argv; end\n");
  put("alacritty", "[window]\nopacity = = 0.5\n");
  put("starship", "add_newline = false\n[character]\nsuccess_symbol = \"> \"\n");
  const DiagnosticReport r = run_diagnostic_checks();
  const auto entry = [&](const std::string& c) {
    // Gives back an empty entry after recording the failure, so that one missing component does
    // not stop the remaining checks.
    for (const auto& e : r.config_validity)
      if (e.component == c) return e;
    ADD_FAILURE() << "no entry " << c;
    return ConfigValidityEntry{};
  };
  const std::string kitty = zarnwick::test::read_file(paths_["kitty"]);
  // The brace is on the last line and that line ends with a line break, so the number of line
  // breaks equals the number of the bad line.
  EXPECT_EQ(entry("kitty").syntax_error,
            "Invalid kitty directive at line " + std::to_string(std::count(kitty.begin(), kitty.end(), '\n')));
  EXPECT_TRUE(entry("bash").valid_syntax) << entry("bash").syntax_error.value_or("");
  EXPECT_TRUE(entry("zsh").valid_syntax) << entry("zsh").syntax_error.value_or("");
  // The one-line function passes only when fish itself judges it; the line scan would refuse it.
  // Without fish nothing is expected here.
  if (system::process::find_executable("fish")) EXPECT_TRUE(entry("fish").valid_syntax);
  EXPECT_EQ(entry("alacritty").syntax_error, "Invalid TOML syntax error at line 3, column 11");
  EXPECT_TRUE(entry("starship").valid_syntax);
  EXPECT_EQ(entry("bash").file_size_bytes, fs::file_size(paths_["bash"]));
  EXPECT_EQ(entry("kitty").path, "~/.config/kitty/kitty.conf");
  EXPECT_FALSE(r.overall_healthy);
  EXPECT_THAT(r.warnings, ::testing::Contains("Syntax error in ~/.config/alacritty/alacritty.toml: Invalid TOML syntax "
                                              "error at line 3, column 11"));
  EXPECT_EQ(r.zarnwick_version, "1.5.1");
  // The eight characters of [0-9:] are the time as HH:MM:SS. The offset must be +00:00, so the
  // time is given in UTC and does not reveal the local zone.
  EXPECT_THAT(r.timestamp, ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}(\\.[0-9]+)?\\+00:00"));
  EXPECT_EQ(r.privacy, PrivacyFlags{});
  EXPECT_EQ(r.fonts.symbols_tested.size(), 5u);
  EXPECT_EQ(r.capabilities.total, r.capabilities.entries.size());
  // No baseline yet: one entry per adapter.
  EXPECT_EQ(r.external_changes.size(), paths_.size());
  for (const auto& x : r.external_changes) EXPECT_EQ(x.status, ExternalChangeStatus::no_baseline);

  // A baseline, then the secret-holding files change: the drift texts carry line counts only.
  auto folder = lib::snapshots_dir();
  ASSERT_TRUE(folder);
  std::vector<fs::path> all;
  // Takes in the files that were not created as well; the snapshot records them as absent.
  for (const auto& [id, p] : paths_) all.push_back(p);
  ASSERT_TRUE(persistence::write_snapshot(all, *folder, "base", std::nullopt));
  // The new content again starts with the secret, so both sides of the comparison hold it when the
  // drift texts are made.
  put("zsh", "echo changed\n");
  put("starship", "add_newline = true\n");
  for (bool english_form : {true, false}) {
    LanguageScope lang(english_form);
    const std::string text = both_forms();
    // The report is searched for the secret, the home, the folder around it and the login name, in
    // both languages, because each language has its own texts. The last check proves that drift
    // texts are really in there, so the absence of the secret says something.
    EXPECT_THAT(text, Not(HasSubstr("S3CR3T")));
    EXPECT_THAT(text, Not(HasSubstr(home_.home().string())));
    EXPECT_THAT(text, Not(HasSubstr(home_.root().string())));
    EXPECT_THAT(text, Not(HasSubstr("zwtester")));
    EXPECT_THAT(text, Not(HasSubstr("/root")));
    EXPECT_THAT(text, HasSubstr(english_form ? "File changed since snapshot" : "Datei seit der Sicherung geändert"));
  }
}

// Configuration and data folders outside the home folder, a tool installed outside it under a
// folder that carries the login name, and a desktop variable carrying a token: the report
// names none of them.
TEST_F(DiagnosticRun, XdgFoldersToolsAndDesktopNamesOutsideHomeStayAnonymous) {
  // The login name is part of the folder names themselves, so replacing the home path is not
  // enough to keep it out.
  const fs::path outside = home_.root() / "srv-zwtester";
  home_.set_env("XDG_CONFIG_HOME", (outside / "conf").string());
  home_.set_env("XDG_DATA_HOME", (outside / "data").string());
  home_.set_env("XDG_CURRENT_DESKTOP", "KDE;token=ghp_FAKE123");
  const fs::path bin = home_.root() / "opt-zwtester/bin";
  fs::create_directories(bin);
  fs::create_symlink(zarnwick::test::fakes_bin() / ".fake-common.sh", bin / ".fake-common.sh");
  fs::create_symlink(zarnwick::test::fakes_bin() / "starship", bin / "starship");
  home_.set_env("PATH", bin.string() + ":/usr/bin:/bin");
  fs::create_directories(outside / "conf/kitty");
  // Written directly and not with put(), since paths_ was filled in SetUp and still points to the
  // folders from before.
  std::ofstream(outside / "conf/kitty/kitty.conf") << "font_size 12\n";
  // SetUp may have left a scan with the old PATH and folders, so it is dropped once all variables
  // are set.
  system::testing::reset_scan_cache();
  const DiagnosticReport r = run_diagnostic_checks();
  EXPECT_EQ(r.os.desktop_environment, "KDE");
  const auto starship = std::ranges::find_if(r.optional_programs, [](const auto& c) { return c.id == "starship"; });
  ASSERT_NE(starship, r.optional_programs.end());
  // The folder opt-zwtester appears as opt-<user>: only the name is replaced and the rest of the
  // path stays useful.
  EXPECT_THAT(starship->path.value_or(""), ::testing::EndsWith("/opt-<user>/bin/starship"));
  const auto kitty = std::ranges::find_if(r.config_validity, [](const auto& e) { return e.component == "kitty"; });
  ASSERT_NE(kitty, r.config_validity.end());
  // A file in a configuration folder outside the home is shown with the variable in front, in
  // place of the folder it stands for.
  EXPECT_EQ(kitty->path, "$XDG_CONFIG_HOME/kitty/kitty.conf");
  for (bool english_form : {true, false}) {
    LanguageScope lang(english_form);
    const std::string text = both_forms();
    EXPECT_THAT(text, Not(HasSubstr("zwtester")));
    EXPECT_THAT(text, Not(HasSubstr(home_.home().string())));
    EXPECT_THAT(text, Not(HasSubstr(outside.string())));
    EXPECT_THAT(text, Not(HasSubstr("ghp_FAKE123")));
  }
}

// fastfetch's own configuration file: its check, its managed-layer row, its row while no baseline
// exists, and its drift once a snapshot holds it.
TEST_F(DiagnosticRun, FastfetchConfigurationRows) {
  ASSERT_TRUE(paths_.count("fastfetch")) << "the registry has no fastfetch adapter";
  ASSERT_EQ(paths_["fastfetch"], home_.config() / "fastfetch/config.jsonc");
  const std::string shown = "~/.config/fastfetch/config.jsonc";
  // Works for the three lists whose entries have a component member. A missing id is recorded as a
  // failure and gives an empty entry, so the end iterator is never read.
  const auto find = [](const auto& list, const std::string& id) {
    auto it = std::ranges::find_if(list, [&](const auto& e) { return e.component == id; });
    EXPECT_NE(it, list.end()) << id;
    return it == list.end() ? std::decay_t<decltype(*it)>{} : *it;
  };
  using M = ManagedLayerStatus;
  // The file does not exist in this loop, so each row shows its form for an absent file, in both
  // languages.
  for (bool english : {true, false}) {
    LanguageScope lang(english);
    const DiagnosticReport r = run_diagnostic_checks();
    EXPECT_EQ(find(r.config_validity, "fastfetch"),
              (ConfigValidityEntry{"fastfetch", shown, false, false, true, true, std::nullopt, std::nullopt}));
    EXPECT_EQ(find(r.managed_layer, "fastfetch"),
              (ManagedLayerEntry{"fastfetch", "StructuredMerge", shown, M::not_configured,
                                 english ? "No config.jsonc found" : "Kein config.jsonc gefunden"}));
    EXPECT_EQ(find(r.external_changes, "fastfetch"),
              (ExternalChangeEntry{"fastfetch", shown, ExternalChangeStatus::no_baseline,
                                   english ? "No baseline restore point or original state captured yet"
                                           : "Noch kein Wiederherstellungspunkt und kein Ursprungszustand erfasst"}));
    const auto program = std::ranges::find(r.optional_programs, std::string("fastfetch"), &DiagnosticComponent::id);
    ASSERT_NE(program, r.optional_programs.end()) << "the stand-in is on PATH";
    EXPECT_TRUE(program->installed);
    EXPECT_TRUE(program->is_active);
    EXPECT_EQ(program->managed_strategy, "StructuredMerge");
  }

  LanguageScope english(true);
  // Comments and trailing commas, as fastfetch's own files have them.
  put("fastfetch", "{\n  \"logo\": { \"type\": \"small\" }, /* ours */\n  \"modules\": [\"os\", \"kernel\",],\n}\n", "//");
  DiagnosticReport r = run_diagnostic_checks();
  auto entry = find(r.config_validity, "fastfetch");
  EXPECT_TRUE(entry.exists && entry.readable && entry.valid_syntax) << entry.syntax_error.value_or("");
  EXPECT_EQ(entry.file_size_bytes, fs::file_size(paths_["fastfetch"]));
  EXPECT_EQ(find(r.managed_layer, "fastfetch"),
            (ManagedLayerEntry{"fastfetch", "StructuredMerge", shown, M::active,
                               "Managed configuration present in config.jsonc"}));
  for (const auto& w : r.warnings) EXPECT_THAT(w, Not(HasSubstr("fastfetch"))) << w;

  // A missing comma: the error names the line and column (the first line is put's comment).
  put("fastfetch", "{\n  \"modules\": [\"os\"]\n  \"logo\": null\n}\n", "//");
  r = run_diagnostic_checks();
  entry = find(r.config_validity, "fastfetch");
  EXPECT_FALSE(entry.valid_syntax);
  EXPECT_EQ(entry.syntax_error, "Invalid JSONC syntax error at line 4, column 3");
  EXPECT_THAT(r.warnings, ::testing::Contains("Syntax error in " + shown + ": Invalid JSONC syntax error at line 4, column 3"));
  EXPECT_EQ(find(r.managed_layer, "fastfetch").status, M::active) << "the layer looks at presence only";

  // With a snapshot holding the file, its row names fastfetch and counts lines, never content.
  ASSERT_TRUE(persistence::write_snapshot({paths_["fastfetch"]}, lib::snapshots_dir().value(), "s", std::nullopt));
  put("fastfetch", "{}\n", "//");
  r = run_diagnostic_checks();
  // The snapshot holds this one file, so there is one row instead of one per adapter.
  ASSERT_EQ(r.external_changes.size(), 1u);
  EXPECT_EQ(r.external_changes[0].component, "fastfetch");
  EXPECT_EQ(r.external_changes[0].path, shown);
  EXPECT_EQ(r.external_changes[0].status, ExternalChangeStatus::drift_detected);
  // Now the comment and "{}" make 2 lines. The snapshot was taken of the broken file just before,
  // which has the comment and four more lines, 5 in all.
  EXPECT_THAT(r.external_changes[0].details, ::testing::StartsWith("File changed since snapshot (current: 2 lines, baseline: 5 lines in Snapshot "));
  EXPECT_THAT(both_forms(), Not(HasSubstr("S3CR3T")));
}

// Runs as the user nobody when the parent test starts this binary so; otherwise skipped.
TEST(DiagnosticChild, RunAndWrite) {
  const char* out = std::getenv("ZW_DIAG_CHILD_OUT");
  if (!out) GTEST_SKIP() << "only as the child of DiagnosticRun.AsAnotherUser";
  lib::ui_language_english = true;
  // The report goes to the file named in the variable and not to standard output, where the test
  // framework prints its own lines.
  std::ofstream(out) << diagnostic_report_json_text(run_diagnostic_checks());
}

// Root passes ordinary permission checks, so unreadable files cannot be shown in this process. The
// test prepares the modes as root and runs the same checks in a child under another user.
TEST_F(DiagnosticRun, UnwritableAndUnreadablePathsAsAnotherUser) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to run the checks as nobody";
  for (const fs::path& p : {home_.root(), home_.home()}) fs::permissions(p, fs::perms::all);
  put("alacritty", "[window]\n");
  // Mode 0600: the owner, root, may read and write, and the child as another user may do neither.
  fs::permissions(paths_["alacritty"], fs::perms::owner_read | fs::perms::owner_write);
  put("starship", "add_newline = false\n");
  // Mode 0604: the child may read but not write, so readable and writable are told apart.
  fs::permissions(paths_["starship"], fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  // The folders become 0705, so the child can reach the files in them but cannot create anything
  // there.
  for (const auto& e : fs::recursive_directory_iterator(home_.home()))
    if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const fs::path work = home_.root() / "out";
  fs::create_directories(work);
  fs::permissions(work, fs::perms::all);
  const fs::path out = work / "report.json";
  // The child is this same test program, limited to the one test above. The link is resolved here
  // because /proc/self/exe, read in the child chain, would name the program running there. The
  // home and its variables are handed on through the environment.
  auto run = system::process::run_captured(
      "/usr/bin/env",
      {"ZW_DIAG_CHILD_OUT=" + out.string(), "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
       fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=DiagnosticChild.*"},
      {}, 1 << 20, std::chrono::seconds(120));
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->success) << run->stdout_text << run->stderr_text;
  const std::string text = zarnwick::test::read_file(out);
  ASSERT_FALSE(text.empty()) << run->stdout_text;
  auto json = platform::json::parse(text);
  ASSERT_TRUE(json);
  std::map<std::string, platform::json::Json> by_component;
  for (const auto& e : (*json)["config_validity"]) by_component[e["component"].get<std::string>()] = e;
  const auto& alacritty = by_component["alacritty"];
  EXPECT_EQ(alacritty["exists"], true);
  EXPECT_EQ(alacritty["readable"], false);
  EXPECT_EQ(alacritty["writable"], false);
  EXPECT_THAT(alacritty["syntax_error"].get<std::string>(), ::testing::StartsWith("Read error: Permission denied"));
  EXPECT_EQ(by_component["starship"]["readable"], true);
  EXPECT_EQ(by_component["starship"]["writable"], false);
  std::vector<std::string> warnings;
  for (const auto& w : (*json)["warnings"]) warnings.push_back(w.get<std::string>());
  // Only a part of the warnings is fixed, since the others depend on the machine. The alacritty
  // file causes two of these lines, the starship file just the one about writing.
  EXPECT_THAT(warnings, ::testing::IsSupersetOf({
                            "Configuration file ~/.config/alacritty/alacritty.toml is not readable.",
                            "No write permission for path ~/.config/alacritty/alacritty.toml.",
                            "No write permission for path ~/.config/starship.toml.",
                        }));
  EXPECT_THAT(text, Not(HasSubstr(home_.home().string())));
  EXPECT_THAT(text, Not(HasSubstr("S3CR3T")));
}

}  // namespace
}  // namespace zarnwick::diagnostics::service
