/*
 * Checks that new ids are well-formed and distinct, that the accepted spellings of one id give the
 * same value, and that a refusal says what is wrong and where. Formatting and parsing are tested
 * against each other, with two bytes of a known id checked directly.
 */
#include "lib/uuid.hpp"

#include <set>

#include <gtest/gtest.h>

namespace zarnwick::lib {
namespace {

TEST(Uuid, NewIdsAreVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const Uuid id = new_uuid_v4();
    const std::string text = format_uuid(id);
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[14], '4');
    // The first digit of the fourth group holds the variant: its top two bits are 10, which leaves
    // 8, 9, a or b.
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
    EXPECT_EQ(parse_uuid(text).value(), id);
    seen.insert(text);
  }
  // A set drops duplicates, so a repeated id would make it smaller than 200.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Uuid, ReadsEveryTextForm) {
  const Uuid expected = parse_uuid("0f5c2a3e-1b7d-4c9e-8a41-2d6f0e9b7c13").value();
  EXPECT_EQ(expected.bytes[0], 0x0f);
  EXPECT_EQ(expected.bytes[15], 0x13);
  for (const char* text : {"0F5C2A3E-1B7D-4C9E-8A41-2D6F0E9B7C13", "0f5c2a3e1b7d4c9e8a412d6f0e9b7c13",
                           "0F5C2A3E1B7D4C9E8A412D6F0E9B7C13", "{0f5c2a3e-1b7d-4c9e-8a41-2d6f0e9b7c13}",
                           "urn:uuid:0f5c2a3e-1b7d-4c9e-8a41-2d6f0e9b7c13", "URN:UUID:0F5C2A3E-1B7D-4C9E-8A41-2D6F0E9B7C13"}) {
    auto id = parse_uuid(text);
    ASSERT_TRUE(id) << text << ": " << id.error().text();
    EXPECT_EQ(*id, expected) << text;
    // Whatever form was read, the output is lower case with hyphens and no braces or prefix.
    EXPECT_EQ(format_uuid(*id), "0f5c2a3e-1b7d-4c9e-8a41-2d6f0e9b7c13");
  }
}

TEST(Uuid, RefusalsNameTheFault) {
  struct Case {
    const char* text;
    const char* fault;
  };
  // Positions count from 1 and lengths are in bytes: the two bytes of "\xc3\xa9" bring 34
  // characters to a valid 36, so the fault is found at byte 35 and not by the length.
  for (const Case& c : {Case{"", "found 0 characters"}, Case{"0f5c2a3e-1b7d-4c9e-8a41-2d6f0e9b7c1", "found 35"},
                        Case{"0f5c2a3e-1b7d-4c9e-8a41-2d6f0e9b7c1g", "\"g\" at position 36"},
                        Case{"0f5c2a3e_1b7d-4c9e-8a41-2d6f0e9b7c13", "expected `-` at position 9"},
                        Case{"{0f5c2a3e-1b7d-4c9e-8a41-2d6f0e9b7c13", "must end with `}`"},
                        Case{"{0f5c2a3e1b7d4c9e8a412d6f0e9b7c13}", "must be hyphenated"},
                        Case{"x.json", "found 6"},
                        Case{"0f5c2a3e-1b7d-4c9e-8a41-2d6f0e9b7c\xc3\xa9", "byte 0xc3 at position 35"},
                        Case{"0f5c2a3e\xc3\xa9" "1b7d4c9e8a412d6f0e9b7c", "byte 0xc3 at position 9"}}) {
    auto id = parse_uuid(c.text);
    ASSERT_FALSE(id) << c.text;
    EXPECT_EQ(id.error().kind(), AppErrorKind::InvalidInput);
    EXPECT_NE(id.error().text().find(c.fault), std::string::npos) << c.text << ": " << id.error().text();
  }
}

}  // namespace
}  // namespace zarnwick::lib
