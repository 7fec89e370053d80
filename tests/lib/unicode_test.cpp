#include "lib/unicode.hpp"

#include <gtest/gtest.h>

namespace zarnwick::lib {
namespace {

TEST(Unicode, TrimRemovesWhiteSpacePropertyOnly) {
  struct Case { std::string in, out; };
  const std::vector<Case> cases = {
      {"  a b  ", "a b"},
      {"\t\r\n\v\fa\x0b", "a"},
      {"\u00a0\u2003a\u3000", "a"},           // no-break, em and ideographic spaces
      {"\u0085a\u2028", "a"},                 // next line, line separator
      {"\u200ba\u200b", "\u200ba\u200b"},     // zero-width space is not White_Space
      {"\ufeffa", "\ufeffa"},                 // nor is the byte-order mark
      {"\xff a \xff", "\xff a \xff"},         // invalid bytes stay
      {"   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode(c.in), c.out) << c.in;
}

TEST(Unicode, DecodeRefusesOverlongAndSurrogates) {
  for (std::string bad : {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
    std::size_t pos = 0;
    EXPECT_FALSE(decode_utf8_at(bad, pos).has_value());
    EXPECT_EQ(pos, 0u);
  }
  std::string ok = "\xf0\x9f\x98\x80";
  std::size_t pos = 0;
  EXPECT_EQ(decode_utf8_at(ok, pos), U'\U0001F600');
  EXPECT_EQ(pos, 4u);
}

}  // namespace
}  // namespace zarnwick::lib
