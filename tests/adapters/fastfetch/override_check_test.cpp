// Start-file lines that force fastfetch's logo: the line rules and the scan of real start files.
#include "adapters/fastfetch/override_check/override_check.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "adapters/fastfetch/language.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {
namespace fs = std::filesystem;
using Kind = LogoOverrideKind;

struct Hit {
  std::size_t line;
  Kind kind;
  bool operator==(const Hit&) const = default;
};

std::vector<Hit> hits(const std::string& text, const Path& root = "/home/u") {
  std::vector<Hit> out;
  for (const auto& f : find_logo_overrides({{"/home/u/.bashrc", text}}, root)) out.push_back({f.line, f.kind});
  return out;
}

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

TEST(FindLogoOverrides, WordRules) {
  EXPECT_EQ(trim_quotes_and_parens("(\"'fastfetch';)"), "fastfetch");
  EXPECT_EQ(trim_quotes_and_parens("\"\""), "");
  for (std::string_view yes : {"-l", "--logo", "--logo-type", "'--logo=x'", "(--logo"}) EXPECT_TRUE(is_logo_option(yes)) << yes;
  for (std::string_view no : {"-L", "--log", "-logo", "x--logo", "-la"}) EXPECT_FALSE(is_logo_option(no)) << no;
  // U+3000 IDEOGRAPHIC SPACE separates words too.
  EXPECT_TRUE(line_runs_fastfetch_with_logo("fastfetch\xe3\x80\x80--logo"));
  EXPECT_FALSE(line_runs_fastfetch_with_logo("fastfetch--logo"));
}

class OverrideFiles : public testing::Test {
 protected:
  Path script(const std::string& relative, const std::string& text) { return home.write(relative, text); }
  test::TempHome home;
};

TEST_F(OverrideFiles, AliasAndFunctionThroughAScript) {
  const Path h = home.home();
  const Path ff = script("bin/ff.sh", "#!/bin/sh\n# fastfetch -l old\nfastfetch --logo-type small \"$@\"\n");
  script("bin/plain.sh", "#!/bin/sh\n# fastfetch --logo arch\nfastfetch\n");
  const Path outside = home.root() / "outside.sh";
  std::ofstream(outside) << "fastfetch --logo arch\n";
  fs::create_symlink(ff, h / "bin/link.sh");
  script("bin/big.sh", "fastfetch --logo arch\n" + std::string(64 * 1024, '#'));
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
    const auto found = find_logo_overrides({{h / ".bashrc", c.line + "\n"}}, h);
    if (c.expected) EXPECT_EQ(found, std::vector{*c.expected}) << c.line;
    else EXPECT_TRUE(found.empty()) << c.line;
  }
  EXPECT_EQ(resolve_alias_script("x ~/bin/ff.sh /etc/passwd", h), ff);
  EXPECT_EQ(resolve_alias_script("/etc/passwd relative/x", h), std::nullopt);
}

TEST_F(OverrideFiles, ScanReadsOnlySmallRegularFiles) {
  const Path h = home.home();
  const Path a = home.write("a", "fastfetch --logo a\n");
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

TEST(AliasLineCanBeDisabled, ShellQuoting) {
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

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
