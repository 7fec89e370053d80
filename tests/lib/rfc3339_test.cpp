/*
 * Checks that timestamps are written in three RFC 3339 forms and read back to the same instant,
 * and that other text is refused as invalid input. Expected instants are built from calendar
 * fields by at(), independently of the parser under test.
 */
#include "lib/rfc3339.hpp"

#include <gtest/gtest.h>

namespace zarnwick::lib {
namespace {

using namespace std::chrono;

// Builds an instant in UTC by adding the time of day to the day's midnight. The nanoseconds come
// last and are added, so they count forward even before 1970: half a second after 23:59:59 on
// 1969-12-31 is half a second before the epoch.
Timestamp at(int y, unsigned mo, unsigned d, int h, int mi, int s, long long ns = 0) {
  return sys_days(year_month_day{year(y), month(mo), day(d)}) + hours(h) + minutes(mi) + seconds(s) +
         nanoseconds(ns);
}

TEST(Rfc3339, FormatsTheThreeForms) {
  struct Case { Timestamp t; const char* seconds; const char* z; const char* offset; };
  // Fractions are written in groups of three digits, as few as hold the value: 120000000 ns gives
  // ".120", 1000 ns gives ".000001". The seconds form rounds down, not towards zero, or the 1969
  // row would come out as 1970-01-01T00:00:00Z.
  const Case cases[] = {
      {at(2026, 1, 2, 3, 4, 5), "2026-01-02T03:04:05Z", "2026-01-02T03:04:05Z", "2026-01-02T03:04:05+00:00"},
      {at(2026, 1, 2, 3, 4, 5, 120000000), "2026-01-02T03:04:05Z", "2026-01-02T03:04:05.120Z",
       "2026-01-02T03:04:05.120+00:00"},
      {at(2026, 1, 2, 3, 4, 5, 1000), "2026-01-02T03:04:05Z", "2026-01-02T03:04:05.000001Z",
       "2026-01-02T03:04:05.000001+00:00"},
      {at(2026, 1, 2, 3, 4, 5, 999999999), "2026-01-02T03:04:05Z", "2026-01-02T03:04:05.999999999Z",
       "2026-01-02T03:04:05.999999999+00:00"},
      {at(1969, 12, 31, 23, 59, 59, 500000000), "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.500Z",
       "1969-12-31T23:59:59.500+00:00"},
      {at(2024, 2, 29, 0, 0, 0), "2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z", "2024-02-29T00:00:00+00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_rfc3339_seconds(c.t), c.seconds);
    EXPECT_EQ(format_rfc3339_z(c.t), c.z);
    EXPECT_EQ(format_rfc3339_offset(c.t), c.offset);
    // The two forms with fractions must survive the round trip to the nanosecond; the seconds form
    // loses them and is not read back.
    EXPECT_EQ(parse_rfc3339(c.z).value(), c.t);
    EXPECT_EQ(parse_rfc3339(c.offset).value(), c.t);
  }
}

TEST(Rfc3339, ParsesOffsetsToUtcAndRefusesOtherText) {
  struct Case { const char* text; Timestamp t; };
  // An offset is subtracted to reach UTC: 05:04:05+02:00 is 03:04:05, and 23:34:05-03:30 is
  // 03:04:05 on the next day. Of ten fraction digits the first nine count.
  const Case cases[] = {
      {"2026-01-02T05:04:05+02:00", at(2026, 1, 2, 3, 4, 5)},
      {"2026-01-01T23:34:05-03:30", at(2026, 1, 2, 3, 4, 5)},
      {"2026-01-02t03:04:05z", at(2026, 1, 2, 3, 4, 5)},
      {"2026-01-02 03:04:05.1Z", at(2026, 1, 2, 3, 4, 5, 100000000)},
      {"2026-01-02T03:04:05.1234567891Z", at(2026, 1, 2, 3, 4, 5, 123456789)},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_rfc3339(c.text).value(), c.t) << c.text;
  EXPECT_EQ(format_rfc3339_z(parse_rfc3339("1677-09-22T00:00:00Z").value()), "1677-09-22T00:00:00Z");
  EXPECT_EQ(format_rfc3339_z(parse_rfc3339("2262-04-11T00:00:00.5Z").value()), "2262-04-11T00:00:00.500Z");
  // Each text breaks one rule, such as a missing offset, a day the month lacks, a dot without
  // digits, an offset without a colon or text around the timestamp. The limits are tight: the
  // latest instant lies within second 23:47:16 on 2262-04-11, so 23:47:17 is already too late.
  for (const char* bad : {"", "2026-01-02", "2026-01-02T03:04:05", "2026-13-02T03:04:05Z",
                          "2026-02-30T03:04:05Z", "2026-01-02T24:00:00Z", "2026-01-02T03:04:05.Z",
                          "2026-01-02T03:04:05+0200", "2026-01-02T03:04:05Z ", "x2026-01-02T03:04:05Z",
                          // beyond what nanoseconds since 1970 hold in 64 bits
                          "1013-03-05T14:07:00.120Z", "1677-09-21T00:12:43Z", "2262-04-11T23:47:17Z", "9999-12-31T23:59:59Z"}) {
    auto r = parse_rfc3339(bad);
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error().kind(), AppErrorKind::InvalidInput);
  }
}

}  // namespace
}  // namespace zarnwick::lib
