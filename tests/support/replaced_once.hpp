#pragma once
// A stored text with one piece of it replaced: the rows of the tables that judge every variant of
// a document the program wrote. A piece the text does not hold fails the test.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace zarnwick::test {

inline std::string replaced_once(std::string text, std::string_view what, std::string_view with) {
  const auto at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace zarnwick::test
