#include "lib/utf8.hpp"

#include "lib/cpu.hpp"

#include <gtest/gtest.h>

namespace zarnwick::lib {
namespace {

// One U+FFFD per maximal invalid subpart, as String::from_utf8_lossy does.
TEST(LossyUtf8, ReplacesEachMaximalInvalidSubpartOnce) {
  const std::string R = "\xEF\xBF\xBD";
  struct Case { std::string in, out; bool valid; };
  const Case cases[] = {
      {"", "", true},
      {"plain ascii", "plain ascii", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"a\xFF" "b", "a" + R + "b", false},
      {"\x80\x80", R + R, false},                          // lone continuation bytes
      {"\xC0\xAF", R + R, false},                          // overlong lead never valid
      {"\xE2\x82", R, false},                              // truncated three-byte form at the end
      {"\xE2\x82" "A", R + "A", false},
      {"\xF0\x9F\x98", R, false},                          // truncated four-byte form
      {"\xF0\x9F\x98\xF0\x9F\x98\x80", R + "\xF0\x9F\x98\x80", false},
      {"\xED\xA0\x80", R + R + R, false},                  // surrogate: ED then two strays
      {"\xE0\x80\x80", R + R + R, false},                  // overlong three-byte
      {"\xF4\x90\x80\x80", R + R + R + R, false},          // above U+10FFFF
      {"\xF5\x80", R + R, false},
      {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", R + R + R + R + "A", false},
      {std::string("\0", 1), std::string("\0", 1), true},
  };
  // Both forms of the ASCII scan (32 bytes at a time where the processor has AVX2, else eight).
  for (const bool wide : {true, false}) {
    set_use_avx2(wide);
    for (const auto& c : cases) {
      EXPECT_EQ(lossy_utf8(c.in), c.out);
      EXPECT_EQ(is_valid_utf8(c.in), c.valid);
      EXPECT_TRUE(is_valid_utf8(lossy_utf8(c.in)));
      // Each case at every offset within and after the first block or two, and past the end.
      for (std::size_t before = 0; before <= 70; ++before) {
        const std::string pad_before(before, 'x'), pad_after(before + 7, 'y');
        const std::string in = pad_before + c.in + pad_after;
        SCOPED_TRACE(in);
        EXPECT_EQ(lossy_utf8(in), pad_before + c.out + pad_after);
        EXPECT_EQ(is_valid_utf8(in), c.valid);
      }
    }
  }
  set_use_avx2(true);
  EXPECT_EQ(path_to_lossy_text(std::filesystem::path("/tmp/a\xFFz")), "/tmp/a" + R + "z");
}

}  // namespace
}  // namespace zarnwick::lib
