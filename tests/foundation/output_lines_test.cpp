// The non-blank lines of a program's output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/output_lines.hpp"

namespace zarnwick::foundation {
namespace {

using Lines = std::vector<std::string>;

TEST(TrimmedOutputLines, Table) {
  const std::pair<std::string, Lines> cases[] = {
      {"a\r\n\n  b  ", {"a", "  b"}},
      {"", {}},
      {"\n \t\r\n\u00a0\n", {}},
      {"x\ny\n", {"x", "y"}},
      {" lead\t\n\ttrail \u3000", {" lead", "\ttrail"}},
      {"no line end", {"no line end"}},
      {"a\rb\n", {"a\rb"}},  // only a carriage return before the line end belongs to it
  };
  for (const auto& [text, lines] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(trimmed_output_lines(text), lines);
  }
}

TEST(NextTrimmedLine, StepsAndEndsWithNothing) {
  const std::string text = "\n\none  \ntwo";
  std::size_t pos = 0;
  EXPECT_EQ(next_trimmed_line(text, pos), "one");
  EXPECT_EQ(next_trimmed_line(text, pos), "two");
  EXPECT_EQ(pos, text.size());
  EXPECT_EQ(next_trimmed_line(text, pos), std::nullopt);
}

}  // namespace
}  // namespace zarnwick::foundation
