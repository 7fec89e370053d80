/*
 * Checks the text helpers of the fetch wrapper on literal input: putting the real shell's name
 * into a Shell line, taking that name from a path, dropping the wrapper's own argument, choosing
 * box mode and reading a column count.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapters/fastfetch/box_wrap.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

TEST(FetchWrapper, ShellLines) {
  struct Case {
    std::string line, expected;
  };
  // Only the first whole word after the Shell label is replaced; a letter, digit, hyphen or
  // underscore joined to it makes it another word, also outside ASCII.
  const std::vector<Case> cases = {
      {"Shell: zarnwick-fetch", "Shell: fish"},
      {"Shell: zarnwick 0.1.0", "Shell: fish 0.1.0"},
      {"Shell: zarnwickx", "Shell: zarnwickx"},
      {"Shell: my-zarnwick", "Shell: my-zarnwick"},
      {"Shell: zarnwick_2", "Shell: zarnwick_2"},
      {"Shell: xzarnwick", "Shell: xzarnwick"},
      {"Terminal: zarnwick-fetch", "Terminal: zarnwick-fetch"},
      {"\x1b[34mShell\x1b[0m: \x1b[1mzarnwick", "\x1b[34mShell\x1b[0m: \x1b[1mfish"},
      {"zarnwick Shell", "zarnwick Shell"},
      {"Shell: zarnwick-fetch zarnwick-fetch", "Shell: fish zarnwick-fetch"},
      {"Shell: zarnwick, zarnwick", "Shell: fish, zarnwick"},
      {"Shell: \u00e9zarnwick", "Shell: \u00e9zarnwick"},  // a letter before it
      {"Shell: zarnwick\u00b2", "Shell: zarnwick\u00b2"},  // a number that is no decimal digit
  };
  for (const auto& c : cases) EXPECT_EQ(fix_shell_line(c.line, "fish"), c.expected) << c.line;

  EXPECT_EQ(fix_shell_lines("OS: x\r\nShell: zarnwick\n", "  fish "), "OS: x\nShell: fish\n");
  EXPECT_EQ(fix_shell_lines("a\r\nShell: zarnwick", "fish"), "a\nShell: fish");
  // Without a usable name the text comes back untouched, CR included; with one, CR LF also becomes
  // LF.
  EXPECT_EQ(fix_shell_lines("a\r\nShell: zarnwick", std::nullopt), "a\r\nShell: zarnwick");
  EXPECT_EQ(fix_shell_lines("a\r\nShell: zarnwick", "  "), "a\r\nShell: zarnwick");

  EXPECT_EQ(shell_name_of("/usr/bin/fish"), "fish");
  EXPECT_EQ(shell_name_of(" zsh "), "zsh");
  // The program's own name is no answer, since it would only replace itself; the comparison
  // respects case.
  EXPECT_EQ(shell_name_of("/opt/zarnwick-fetch"), std::nullopt);
  EXPECT_EQ(shell_name_of("/opt/zarnwick"), std::nullopt);
  EXPECT_EQ(shell_name_of("/bin/"), std::nullopt);
  EXPECT_EQ(shell_name_of(std::nullopt), std::nullopt);
  EXPECT_EQ(shell_name_of("/opt/Zarnwick"), "Zarnwick");
}

TEST(FetchWrapper, ArgumentsAndColumns) {
  std::vector<std::string_view> argv = {"zarnwick", "--fetch-wrap", "-l", "--fetch-wrap", "x"};
  // The program name and each --fetch-wrap are dropped, wherever they stand.
  EXPECT_EQ(wrapper_arguments(argv), (std::vector<std::string>{"-l", "x"}));
  EXPECT_TRUE(is_box_mode({}));
  EXPECT_TRUE(is_box_mode({"-l", "arch", "--logo-padding", "--weird"}));
  EXPECT_FALSE(is_box_mode({"-l"}));
  EXPECT_FALSE(is_box_mode({"--logo=arch"}));
  EXPECT_FALSE(is_box_mode({"-L", "x"}));
  EXPECT_FALSE(is_box_mode({"-l", "x", "--pipe", "false"}));

  EXPECT_EQ(parse_columns(" 120 "), 120u);
  EXPECT_EQ(parse_columns("+80"), 80u);
  // This is the largest 64-bit value; one more is refused below instead of wrapping to 0.
  EXPECT_EQ(parse_columns("18446744073709551615"), 18446744073709551615u);
  for (const char* bad : {"0", "-1", "80a", "+", "", "18446744073709551616", "8 0", "++8"})
    EXPECT_EQ(parse_columns(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
