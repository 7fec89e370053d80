// Start-file lines that force fastfetch's logo: the line rules, the scan of real start files,
// the import's start files, and turning aliases off through the transaction engine.
#include "adapters/fastfetch/override_check/override_check.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "adapters/fastfetch/language.hpp"
#include "adapters/registry/registry.hpp"
#include "backup/capture.hpp"
#include "backup/original_state.hpp"
#include "backup/snapshots.hpp"
#include "commands/call.hpp"
#include "lib/local_time.hpp"
#include "lib/paths.hpp"
#include "support/lock_holder.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {
namespace fs = std::filesystem;
using Kind = LogoOverrideKind;

// Start file and script are dropped here, so the tables can state an expected finding as line and
// kind alone. The defaulted comparison lets EXPECT_EQ compare whole vectors, order included.
struct Hit {
  std::size_t line;
  Kind kind;
  bool operator==(const Hit&) const = default;
};

// Passes the text in memory under the name of a .bashrc, so the rules run without that file
// existing on disk. The root is the home folder against which script paths in the text are
// resolved.
std::vector<Hit> hits(const std::string& text, const Path& root = "/home/u") {
  std::vector<Hit> out;
  for (const auto& f : find_logo_overrides({{"/home/u/.bashrc", text}}, root)) out.push_back({f.line, f.kind});
  return out;
}

// Builds filler of an exact length, which the cases at the edge of the 30-line body limit depend
// on.
std::string lines(std::size_t count, const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += line + "\n";
  return out;
}

TEST(FindLogoOverrides, LineRules) {
  struct Case {
    std::string text;
    std::vector<Hit> expected;
  } cases[] = {
      {"alias fastfetch='fastfetch --logo arch'\n", {{1, Kind::alias_inline}}},
      {"alias ff='fastfetch --logo arch'\n", {}},
      {"abbr -a fastfetch fastfetch -l arch\n", {{1, Kind::alias_inline}}},
      {"abbr --add fastfetch 'fastfetch --logo-type small'\n", {{1, Kind::alias_inline}}},
      {"abbr fastfetch fastfetch --logo-padding 2\n", {{1, Kind::alias_inline}}},
      {"alias fastfetch=fastfetch\n", {}},
      {"alias fastfetch\n", {}},
      {"alias fastfetchx='fastfetch --logo arch'\n", {}},
      {"\n   \nfastfetch --logo arch\nfastfetch\n# fastfetch --logo arch\n  # alias fastfetch='fastfetch -l x'\n",
       {{3, Kind::direct_call}}},
      {"sudo fastfetch --logo=arch\n(fastfetch -l arch)\n", {{1, Kind::direct_call}, {2, Kind::direct_call}}},
      {"echo 'fastfetch is nice' --logo\n", {{1, Kind::direct_call}}},
      {"echo fastfetch-is-nice --logo\n", {}},
      {"alias fastfetch='fastfetch --logo arch'\r\nx=1\r\n", {{1, Kind::alias_inline}}},
      {"fastfetch -l arch", {{1, Kind::direct_call}}},
      {"function fastfetch\n    # keep\n    echo hi\n    command fastfetch --logo debian $argv\nend\n", {{1, Kind::function}}},
      {"fastfetch() { command fastfetch --logo arch \"$@\"; }\n", {{1, Kind::function}}},
      {"function fastfetch() { fastfetch; }\n", {}},
      {"fastfetch () {\n  command fastfetch -l arch\n}\n", {{1, Kind::function}}},
      {"function fastfetch {\n  echo\n}\nfastfetch --logo x\n", {{4, Kind::direct_call}}},
      // After a body match the scan goes on after that line.
      {"function fastfetch\n fastfetch --logo a\n fastfetch --logo b\nend\n", {{1, Kind::function}, {3, Kind::direct_call}}},
      // The body is at most 30 lines.
      {"function fastfetch\n" + lines(29, "echo") + "fastfetch --logo arch\nend\n", {{1, Kind::function}}},
      {"function fastfetch\n" + lines(30, "echo") + "fastfetch --logo arch\nend\n", {{32, Kind::direct_call}}},
  };
  for (const auto& c : cases) EXPECT_EQ(hits(c.text), c.expected) << c.text;
}

// The helpers work on single words: quotes, parentheses and semicolons are trimmed from both ends
// first, so a word made of quotes alone becomes empty.
TEST(FindLogoOverrides, WordRules) {
  EXPECT_EQ(trim_quotes_and_parens("(\"'fastfetch';)"), "fastfetch");
  EXPECT_EQ(trim_quotes_and_parens("\"\""), "");
  // Options still wearing a quote or a parenthesis must be recognised, as words are cut from raw
  // shell text, for example from a subshell like (fastfetch -l arch).
  for (std::string_view yes : {"-l", "--logo", "--logo-type", "'--logo=x'", "(--logo"}) EXPECT_TRUE(is_logo_option(yes)) << yes;
  // The short option must be exactly -l, in lower case and with nothing attached; a long one must
  // begin with --logo, so the shorter --log fails.
  for (std::string_view no : {"-L", "--log", "-logo", "x--logo", "-la"}) EXPECT_FALSE(is_logo_option(no)) << no;
  // U+3000 IDEOGRAPHIC SPACE separates words too.
  EXPECT_TRUE(line_runs_fastfetch_with_logo("fastfetch\xe3\x80\x80--logo"));
  // Without a separator this is one word, so neither the program name nor the option is seen.
  EXPECT_FALSE(line_runs_fastfetch_with_logo("fastfetch--logo"));
}

class OverrideFiles : public testing::Test {
 protected:
  Path script(const std::string& relative, const std::string& text) { return home.write(relative, text); }
  test::TempHome home;
};

// An alias or function may force the logo indirectly, through a script it names. The finding then
// keeps the line in the start file and adds the script's path. The cases without a finding each
// differ from ff.sh in one property that rules the script out.
TEST_F(OverrideFiles, AliasAndFunctionThroughAScript) {
  const Path h = home.home();
  // The commented call must not count, so the match has to come from the third line of the script.
  const Path ff = script("bin/ff.sh", "#!/bin/sh\n# fastfetch -l old\nfastfetch --logo-type small \"$@\"\n");
  script("bin/plain.sh", "#!/bin/sh\n# fastfetch --logo arch\nfastfetch\n");
  // Lies beside the home folder but holds a matching call, so the missing finding comes from its
  // location and not from its content.
  const Path outside = home.root() / "outside.sh";
  std::ofstream(outside) << "fastfetch --logo arch\n";
  // The target would qualify on its own, so this case shows that a script reached through a
  // symbolic link is not followed.
  fs::create_symlink(ff, h / "bin/link.sh");
  // The match stands on the first line and the filler pushes the file past 64 KiB. An empty result
  // therefore means that the file was refused as a whole, not read up to the limit.
  script("bin/big.sh", "fastfetch --logo arch\n" + std::string(64 * 1024, '#'));
  // The case with ~/../ leads back to the very same ff.sh and still expects nothing: a path with a
  // parent step is not accepted, even when it ends inside the home folder.
  struct Case {
    std::string line;
    std::optional<LogoOverrideFinding> expected;
  } cases[] = {
      {"alias fastfetch='~/bin/ff.sh'", LogoOverrideFinding{h / ".bashrc", 1, Kind::alias_script, ff}},
      {"alias fastfetch=\"$HOME/bin/ff.sh --fast\"", LogoOverrideFinding{h / ".bashrc", 1, Kind::alias_script, ff}},
      {"abbr -a fastfetch ${HOME}/bin/ff.sh", LogoOverrideFinding{h / ".bashrc", 1, Kind::alias_script, ff}},
      {"alias fastfetch='" + ff.string() + "'", LogoOverrideFinding{h / ".bashrc", 1, Kind::alias_script, ff}},
      {"fastfetch() { ~/bin/ff.sh; }", LogoOverrideFinding{h / ".bashrc", 1, Kind::function, ff}},
      {"alias fastfetch='~/bin/plain.sh'", std::nullopt},
      {"alias fastfetch='" + outside.string() + "'", std::nullopt},
      {"alias fastfetch='~/../" + h.filename().string() + "/bin/ff.sh'", std::nullopt},
      {"alias fastfetch='~/bin/link.sh'", std::nullopt},
      {"alias fastfetch='~/bin/big.sh'", std::nullopt},
      {"alias fastfetch='~/bin/missing.sh'", std::nullopt},
  };
  for (const auto& c : cases) {
    // The start file's text is handed over directly; what is read from disk here are the scripts
    // it names.
    const auto found = find_logo_overrides({{h / ".bashrc", c.line + "\n"}}, h);
    if (c.expected) EXPECT_EQ(found, std::vector{*c.expected}) << c.line;
    else EXPECT_TRUE(found.empty()) << c.line;
  }
  // Words are tried in order and the bare x is passed over, so the first usable path wins. In the
  // next check an absolute path outside the home folder and a relative path both give nothing.
  EXPECT_EQ(resolve_alias_script("x ~/bin/ff.sh /etc/passwd", h), ff);
  EXPECT_EQ(resolve_alias_script("/etc/passwd relative/x", h), std::nullopt);
}

// Unlike scripts behind an alias, start files may be symbolic links: the link is scanned and
// reported under its own path, not its target's. Folders, missing files and oversized files are
// skipped without failing the scan, and findings follow the order of the input.
TEST_F(OverrideFiles, ScanReadsOnlySmallRegularFiles) {
  const Path h = home.home();
  const Path a = home.write("a", "fastfetch --logo a\n");
  // The call on the first line would match, so the absent finding is due to the size, which is
  // over 512 KiB.
  const Path big = home.write("big", "fastfetch --logo a\n" + std::string(512 * 1024, '#'));
  fs::create_symlink(a, h / "link");
  fs::create_directories(h / "folder");
  const Path latin1 = home.write("latin1", "# \xe9t\xe9\nfastfetch -l x\n");
  const auto found = scan_start_files_for_logo_overrides({a, big, h / "link", h / "folder", h / "missing", latin1}, h);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].start_file, a);
  EXPECT_EQ(found[1].start_file, h / "link");
  EXPECT_EQ(found[2].start_file, latin1);
  EXPECT_EQ(found[2].line, 2u);
}

TEST_F(OverrideFiles, ImportStartFiles) {
  const Path h = home.home();
  home.write(".config/fish/config.fish", "");
  // Five more files than are taken. The two-digit names make alphabetical order equal numerical
  // order, so the cut falls after 19.fish.
  for (int i = 0; i < 25; ++i) home.write(fmt::format(".config/fish/conf.d/{:02}.fish", i), "");
  home.write(".config/fish/conf.d/notes.fish.bak", "");
  home.write(".config/fish/conf.d/upper.FISH", "");
  // Empty options mean the user's own home and config folders.
  auto own = collect_import_shell_start_files({});
  ASSERT_TRUE(own);
  EXPECT_EQ(own->root, h);
  ASSERT_EQ(own->paths.size(), 23u) << "config.fish, 20 of conf.d, .zshrc, .bashrc";
  EXPECT_EQ(own->paths.front(), home.config() / "fish/config.fish");
  EXPECT_EQ(own->paths[1], home.config() / "fish/conf.d/00.fish");
  EXPECT_EQ(own->paths[20], home.config() / "fish/conf.d/19.fish");
  EXPECT_EQ(own->paths[21], h / ".zshrc") << "the user's own candidates are kept even when missing";
  EXPECT_EQ(own->paths[22], h / ".bashrc");

  // An unpacked package: only what it names, only small regular files inside it.
  const Path pkg = home.root() / "pkg";
  fs::create_directories(pkg / "home" / "fish");
  std::ofstream(pkg / "home/.bashrc") << "fastfetch -l x\n";
  // The link points to a file inside the package and is still left out, because inside a package
  // links are not taken at all.
  fs::create_symlink(pkg / "home/.bashrc", pkg / "home/.zshrc");
  // One byte over 1 MiB, so config.fish is dropped and .bashrc remains as the single path.
  std::ofstream(pkg / "home/fish/config.fish") << std::string(1024 * 1024 + 1, '#');
  EXPECT_FALSE(collect_import_shell_start_files({.package_root = pkg})) << "no home root inside a package";
  auto inside = collect_import_shell_start_files({.fish_folder = pkg / "home/fish", .home_root = pkg / "home", .package_root = pkg});
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->paths, std::vector<Path>{pkg / "home/.bashrc"});
  // A home root outside the package is no error: the call succeeds and yields no paths.
  auto escaping = collect_import_shell_start_files({.home_root = h, .package_root = pkg});
  ASSERT_TRUE(escaping);
  // The file has to exist for the next check; otherwise an empty list could simply mean that it
  // was missing.
  home.write(".bashrc", "x\n");
  EXPECT_TRUE(collect_import_shell_start_files({.home_root = h, .package_root = pkg})->paths.empty())
      << "files outside the package are never taken";
  EXPECT_EQ(import_home_root(std::nullopt), h);
  EXPECT_EQ(import_config_root(std::nullopt), home.config());
  // With a package given, the config root must not fall back to the user's own folder, or files of
  // the user would be mixed into the import.
  EXPECT_EQ(import_config_root(pkg), std::nullopt);
}

// A line may be commented out when the alias is its single command and ends on that line.
// Otherwise the comment would swallow a second command, or cut a quoted value or a continuation in
// two.
TEST(AliasLineCanBeDisabled, ShellQuoting) {
  // In shell terms, one trailing backslash continues the line and disqualifies it, while two are
  // an escaped backslash and do not. In the last alias the escaped backslash leaves the next quote
  // free to close the value, so the later quote belongs to a comment and opens nothing.
  struct Case {
    std::string_view line;
    bool ok;
  } cases[] = {
      {"alias fastfetch='fastfetch --logo arch'", true},
      {"  alias fastfetch=\"fastfetch -l 'x;y'\"  # mine; really", true},
      {"alias fastfetch=fastfetch\\ --logo\\ arch", true},
      {"alias fastfetch='fastfetch --logo arch' && echo", false},
      {"alias fastfetch='fastfetch --logo arch'; echo", false},
      {"alias fastfetch='fastfetch --logo arch' | cat", false},
      {"alias fastfetch='fastfetch --logo arch' \\", false},
      {"alias fastfetch='fastfetch --logo arch' \\\\", true},
      {"alias fastfetch='fastfetch --logo arch", false},
      {"alias fastfetch=\"fastfetch --logo \\\"arch\"", true},
      {"alias fastfetch=\"fastfetch --logo \\\"arch", false},
      {"alias fastfetch=\"a\\\\\" # \"", true},
      {"   ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(alias_line_can_be_disabled(c.line), c.ok) << c.line;
}

// ---- turning aliases off ------------------------------------------------------------------

std::string disabled(std::string_view indent, std::string_view rest) {
  // The mark goes between indentation and command, so the original line comes back by removing the
  // mark alone.
  return std::string(indent) + std::string(kOverrideDisabledMark) + std::string(rest);
}

// Gives every test the same three start files, each with an old text and the text expected after
// the aliases are turned off. Lines that must survive are built into both.
class DisableOverrides : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // A real skeleton file puts the aliases behind ordinary shell code, so expected line numbers
    // are offsets from its length.
    skel = test::read_file(test::installed_sample("/etc/skel/.bashrc", "bash"));
    // Lines that stay as they are: unquoted & ; | after the alias, a line continuation.
    const std::string kept =
        "alias fastfetch='fastfetch --logo arch' && echo hi\n"
        "alias fastfetch='fastfetch --logo arch'; echo\n"
        "alias fastfetch='fastfetch --logo arch' | cat\n"
        "alias fastfetch='fastfetch --logo arch' \\\n  && true\n"
        "fastfetch() { command fastfetch --logo arch; }\n"
        "fastfetch --logo arch\n";
    // After the skeleton come the ll alias at +1, the two qualifying aliases at +2 and +3, and the
    // kept lines from +4 to +10.
    bash_old = skel + "alias ll='ls -l'\n" + "alias fastfetch='fastfetch --logo arch'\n" +
               "    alias fastfetch=\"fastfetch -l debian\"   # indented\n" + kept;
    // Counting line feeds gives the right offset because the skeleton ends with one.
    skel_lines = static_cast<std::size_t>(std::count(skel.begin(), skel.end(), '\n'));
    bash_new = skel + "alias ll='ls -l'\n" + disabled("", "alias fastfetch='fastfetch --logo arch'\n") +
               disabled("    ", "alias fastfetch=\"fastfetch -l debian\"   # indented\n") + kept;
    // Mixes the awkward cases of line endings: CRLF throughout and a last line without any ending.
    // The abbr without an expansion sets no logo and must stay.
    zsh_old = "# zsh\r\nalias fastfetch='fastfetch --logo arch'\r\nbindkey -e\r\nabbr fastfetch\r\nalias fastfetch='fastfetch -l x'";
    zsh_new = "# zsh\r\n" + disabled("", "alias fastfetch='fastfetch --logo arch'\r\n") + "bindkey -e\r\nabbr fastfetch\r\n" +
              disabled("", "alias fastfetch='fastfetch -l x'");
    // The abbr sits inside an if block with a tab in front, so turning it off must leave the block
    // parseable. The function below is found by detection but is not turned off.
    fish_old = "if status is-interactive\n\tabbr -a fastfetch fastfetch -l arch\nend\nfunction fastfetch\n  command fastfetch --logo x $argv\nend\n";
    fish_new = "if status is-interactive\n" + disabled("\t", "abbr -a fastfetch fastfetch -l arch\n") +
               "end\nfunction fastfetch\n  command fastfetch --logo x $argv\nend\n";
    // The files must exist before the mode is set. The narrow mode 0600 lets a test notice when
    // rewriting .bashrc changes its permissions.
    write_all();
    ::chmod(bashrc().c_str(), 0600);
  }

  void write_all() {
    home.write(".bashrc", bash_old);
    home.write(".zshrc", zsh_old);
    home.write(".config/fish/config.fish", fish_old);
  }
  Path bashrc() const { return home.home() / ".bashrc"; }
  Path zshrc() const { return home.home() / ".zshrc"; }
  Path fish() const { return home.config() / "fish/config.fish"; }

  OverrideStateFolders folders() const {
    return {lib::ist_state_dir().value(), lib::snapshots_dir().value(), lib::journal_dir().value()};
  }
  // Captures the original state first unless a test does without it.
  void capture_original() {
    // Makes repeated calls harmless: disable() comes through here each time it is confirmed, and
    // the capture is made once per home.
    if (!with_original || backup::ist_state_present(lib::ist_state_dir().value())) return;
    // The shells are listed by hand, so the capture covers all three start files whatever the
    // machine would report.
    system::SystemInfo shells;
    for (const char* shell : {"bash", "zsh", "fish"}) shells.shells.push_back({shell, shell, std::nullopt, std::nullopt, true});
    auto captured = backup::capture_original_state(backup::default_capture_context().value(), shells,
                                                   registry::build_adapter_registry(), lib::local_now());
    ASSERT_TRUE(captured) << lib::describe_app_error(captured.error());
    // A successful result can hold another outcome than a capture, so the alternative is checked
    // too. A failing ASSERT leaves this helper but does not stop the calling test.
    ASSERT_TRUE(std::holds_alternative<backup::Captured>(*captured));
  }
  // Without confirmation the capture is skipped, so a refusal can be checked on a home where
  // nothing has run yet. The registry is kept in a local because its shells are passed on to the
  // call.
  lib::Result<OverrideDisableResult> disable(bool confirmed = true) {
    if (confirmed) capture_original();
    const auto registry = registry::build_adapter_registry();
    return disable_logo_override_aliases(registry.shells, home.home(), folders(), confirmed);
  }
  void expect_untouched() {
    EXPECT_EQ(test::read_file(bashrc()), bash_old);
    EXPECT_EQ(test::read_file(zshrc()), zsh_old);
    EXPECT_EQ(test::read_file(fish()), fish_old);
  }

  test::TempHome home;
  std::string skel, bash_old, bash_new, zsh_old, zsh_new, fish_old, fish_new;
  std::size_t skel_lines = 0;
  bool with_original = true;
};

TEST_F(DisableOverrides, DisableThroughTheDispatcher) {
  using commands::Json;
  const Json confirmed{{"confirmed", true}};
  // Without an original state nothing is read, locked or written.
  with_original = false;
  // The message follows the language, while the kind must be the same in both, since callers can
  // rely on it.
  for (bool english : {true, false}) {
    Language lang(english);
    auto refused = call("disable_fastfetch_logo_override_cmd", confirmed);
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->value,
              (Json{{"kind", "ist_state_missing"},
                    {"message", english ? "The original state is not safely stored: no original state has been captured yet"
                                        : "Der Ursprungszustand ist nicht sicher gespeichert: es wurde noch kein "
                                          "Ursprungszustand erfasst"}}));
  }
  EXPECT_FALSE(fs::exists(lib::journal_dir().value()));
  EXPECT_FALSE(fs::exists(lib::snapshots_dir().value()));
  expect_untouched();

  // The flag has to be set before the capture, which otherwise returns early and leaves the
  // confirmed call below refused for want of an original state.
  with_original = true;
  capture_original();
  // The original state exists now, so the missing confirmation is the one reason left for the
  // refusal.
  auto unconfirmed = call("disable_fastfetch_logo_override_cmd", Json{{"confirmed", false}});
  EXPECT_FALSE(unconfirmed->ok);
  EXPECT_EQ(unconfirmed->value.value("kind", ""), "validation_failed");
  expect_untouched();

  auto answer = call("disable_fastfetch_logo_override_cmd", confirmed);
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  EXPECT_EQ(test::read_file(bashrc()), bash_new);
  const std::size_t b = skel_lines;
  ASSERT_TRUE(answer->value["snapshot_id"].is_string()) << answer->value.dump();
  const std::string id = answer->value["snapshot_id"].get<std::string>();
  // Changes are listed as fish, bash, zsh. The id cannot be known beforehand, so it is taken from
  // the answer and then checked against the stored file.
  EXPECT_EQ(answer->value, (Json{{"changed", Json::array({Json{{"file", fish().string()}, {"lines", {2}}},
                                                          Json{{"file", bashrc().string()}, {"lines", {b + 2, b + 3}}},
                                                          Json{{"file", zshrc().string()}, {"lines", {2, 5}}}})},
                                 {"snapshot_id", id}}));
  EXPECT_TRUE(fs::exists(lib::snapshots_dir().value() / (id + ".json"))) << "the safety snapshot is stored under its id";
}

// Detection works without a captured original state and reports more than disabling would change:
// the aliases at b + 4 to b + 7, the functions and the direct call are findings too. Line b + 8 is
// the continuation of the alias above it and gives none.
TEST_F(DisableOverrides, DetectThroughTheDispatcher) {
  auto answer = call("detect_fastfetch_logo_override_cmd", commands::Json::object());
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  using commands::Json;
  // The script is null throughout because these start files contain the logo options themselves.
  auto finding = [](std::string kind, const Path& file, std::size_t line) {
    return Json{{"kind", kind}, {"start_file", file.string()}, {"line", line}, {"script", nullptr}};
  };
  const std::size_t b = skel_lines;
  const Json expected = Json::array({
      finding("alias_inline", fish(), 2), finding("function", fish(), 4),
      finding("alias_inline", bashrc(), b + 2), finding("alias_inline", bashrc(), b + 3),
      finding("alias_inline", bashrc(), b + 4), finding("alias_inline", bashrc(), b + 5),
      finding("alias_inline", bashrc(), b + 6), finding("alias_inline", bashrc(), b + 7),
      finding("function", bashrc(), b + 9), finding("direct_call", bashrc(), b + 10),
      finding("alias_inline", zshrc(), 2), finding("alias_inline", zshrc(), 5),
  });
  EXPECT_EQ(answer->value, expected) << answer->value.dump(1);
  // Comparing the text also pins the order of the keys and that an absent script is written as
  // null.
  EXPECT_EQ(answer->value[0].dump(), R"({"kind":"alias_inline","start_file":")" + fish().string() + R"(","line":2,"script":null})");
}

// True when the command exits with 0, so a shell that is not installed counts as a failure as
// well. The options used here parse the file without running it.
bool syntax_ok(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

TEST_F(DisableOverrides, CommentsOutOnlyQualifyingAliasLines) {
  // Checking the old files first means that a syntax error found afterwards must come from the
  // change.
  for (const auto& [check, file] : {std::pair{"bash -n ", bashrc()}, std::pair{"zsh -n ", zshrc()}, std::pair{"fish --no-execute ", fish()}})
    ASSERT_TRUE(syntax_ok(check + file.string())) << check << file;
  auto done = disable();
  ASSERT_TRUE(done) << lib::describe_app_error(done.error());
  EXPECT_EQ(test::read_file(bashrc()), bash_new);
  EXPECT_EQ(test::read_file(zshrc()), zsh_new) << "CRLF kept, still no final line feed";
  EXPECT_EQ(test::read_file(fish()), fish_new);
  for (const auto& [check, file] : {std::pair{"bash -n ", bashrc()}, std::pair{"zsh -n ", zshrc()}, std::pair{"fish --no-execute ", fish()}})
    EXPECT_TRUE(syntax_ok(check + file.string())) << check << file;
  struct stat st{};
  ASSERT_EQ(::stat(bashrc().c_str(), &st), 0);
  // The mask removes the file type bits and keeps permissions and special bits, so 0600 can be
  // compared directly.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_TRUE(done->snapshot_id);
  const std::size_t b = skel_lines;
  EXPECT_EQ(done->changed, (std::vector<OverrideFileChange>{
                               {fish(), {2}}, {bashrc(), {b + 2, b + 3}}, {zshrc(), {2, 5}}}));
  const auto json = override_disable_result_to_json(*done);
  EXPECT_EQ(json["changed"][1], (platform::json::Json{{"file", bashrc().string()}, {"lines", {b + 2, b + 3}}}));
  EXPECT_EQ(json["snapshot_id"], lib::format_uuid(*done->snapshot_id));

  // A second run finds the marked lines to be comments and the remaining aliases unfit, so it
  // changes nothing and makes no snapshot.
  auto again = disable();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->changed.empty());
  EXPECT_FALSE(again->snapshot_id);
  EXPECT_EQ(override_disable_result_to_json(*again).dump(), R"({"changed":[],"snapshot_id":null})");

  // The safety snapshot gives every byte back.
  auto restored = backup::restore_snapshot(lib::format_uuid(*done->snapshot_id));
  ASSERT_TRUE(restored) << lib::describe_app_error(restored.error());
  expect_untouched();
}

// Detection reads through links, but disabling must neither rewrite the target nor replace the
// link with a regular file. The other two start files are still changed, hence the two entries.
TEST_F(DisableOverrides, LinkedStartFileIsLeftAlone) {
  // The regular file has to go first, since creating a link fails where a file already exists.
  fs::remove(zshrc());
  const Path target = home.write("dotfiles/zshrc", zsh_old);
  fs::create_symlink(target, zshrc());
  auto done = disable();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->changed.size(), 2u);
  EXPECT_EQ(test::read_file(target), zsh_old);
  EXPECT_TRUE(fs::is_symlink(zshrc()));
}

TEST_F(DisableOverrides, Refusals) {
  {
    Language lang(true);
    auto unconfirmed = disable(false);
    ASSERT_FALSE(unconfirmed);
    EXPECT_EQ(unconfirmed.error().kind(), lib::AppErrorKind::ValidationFailed);
    EXPECT_EQ(unconfirmed.error().text(), "Turning off an alias needs an explicit confirmation.");
  }
  {
    Language lang(false);
    auto unconfirmed = disable(false);
    ASSERT_FALSE(unconfirmed);
    EXPECT_EQ(unconfirmed.error().text(), "Das Abschalten eines Alias braucht eine ausdrückliche Bestätigung.");
  }
  EXPECT_FALSE(fs::exists(lib::journal_dir().value())) << "not even the lock was taken";
  expect_untouched();

  // Another program changes .bashrc after it was read: nothing is written anywhere.
  set_override_snapshot_observer([this] { home.write(".bashrc", bash_old + "# edited\n"); });
  // The observer edits .bashrc in every round, between reading and writing. The whole operation
  // must then stop, including for the two files that did not change.
  for (bool english : {true, false}) {
    Language lang(english);
    auto changed = disable();
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().kind(), lib::AppErrorKind::ValidationFailed);
    EXPECT_EQ(changed.error().text(), english ? bashrc().string() + " changed in the meantime; nothing more was touched"
                                              : bashrc().string() + " wurde inzwischen geändert; es wurde nichts weiter angefasst");
    // Takes the edit back, so the second round and the check after the loop start from the same
    // text.
    home.write(".bashrc", bash_old);
  }
  // The observer holds a pointer to this fixture and is stored outside it, so it must be cleared
  // before the test ends.
  set_override_snapshot_observer({});
  expect_untouched();
  // The folder exists by now because the lock lives in it, so the check looks for journal files
  // and not for an empty folder.
  for (const auto& e : fs::directory_iterator(lib::journal_dir().value()))
    EXPECT_NE(e.path().extension(), ".json") << "no journal was stored: " << e.path();

  // Last: the holder's own child keeps the lock for the rest of this test.
  const auto snapshots = std::distance(fs::directory_iterator(lib::snapshots_dir().value()), fs::directory_iterator());
  {
    // Holds the same lock file that the transaction needs, so disable() must refuse instead of
    // going on without it.
    test::FlockHolder other(lib::journal_dir().value() / "transaction.lock");
    auto locked = disable();
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error().kind(), lib::AppErrorKind::ValidationFailed);
  }
  // Compared with the earlier count and not with zero, as previous steps may have left snapshots.
  // An equal count shows that a run refused at the lock stores none.
  EXPECT_EQ(std::distance(fs::directory_iterator(lib::snapshots_dir().value()), fs::directory_iterator()), snapshots);
  expect_untouched();
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
