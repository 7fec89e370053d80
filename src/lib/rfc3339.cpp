/*
 * Turns nanosecond timestamps into RFC 3339 text and back. The formatters share one date and time
 * part and differ in the fraction and the zone suffix. The parser moves a single index through the
 * text, checks date and time ranges once all of it is consumed, and subtracts the offset to reach
 * UTC.
 */
#include "lib/rfc3339.hpp"

#include <fmt/format.h>

namespace zarnwick::lib {
namespace {

using namespace std::chrono;

std::string date_time(Timestamp t) {
  // floor rounds towards the past, where a cast would round towards zero. One nanosecond before
  // 1970 thus falls on 1969-12-31 at 23:59:59, not on 1970-01-01.
  const auto day = floor<days>(t);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> hms(floor<seconds>(t) - day);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                     hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

std::string fraction(Timestamp t) {
  // Measured from the floored second, this is 0 to 999999999 even before 1970. 120000000 prints as
  // .120, 1000 as .000001 and 1500 as .000001500.
  const auto ns = (t - floor<seconds>(t)).count();
  if (ns == 0) return "";
  if (ns % 1000000 == 0) return fmt::format(".{:03}", ns / 1000000);
  if (ns % 1000 == 0) return fmt::format(".{:06}", ns / 1000);
  return fmt::format(".{:09}", ns);
}

// Needs exactly n digits and moves i only on success. On failure out may hold a partial number, so
// callers must not use it.
bool take_digits(std::string_view s, std::size_t& i, std::size_t n, int& out) {
  if (i + n > s.size()) return false;
  out = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const char c = s[i + k];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  i += n;
  return true;
}

bool take(std::string_view s, std::size_t& i, char c) {
  if (i >= s.size() || s[i] != c) return false;
  ++i;
  return true;
}

}  // namespace

Timestamp now_utc() { return time_point_cast<nanoseconds>(system_clock::now()); }

std::string format_rfc3339_seconds(Timestamp t) { return date_time(t) + "Z"; }
std::string format_rfc3339_z(Timestamp t) { return date_time(t) + fraction(t) + "Z"; }
std::string format_rfc3339_offset(Timestamp t) { return date_time(t) + fraction(t) + "+00:00"; }

Result<Timestamp> parse_rfc3339(std::string_view s) {
  const auto refuse = [&] {
    return Unexpected(AppError::invalid_input(fmt::format("not an RFC 3339 date and time: {:?}", std::string(s))));
  };
  std::size_t i = 0;
  int y, mo, d, h, mi, sec;
  if (!take_digits(s, i, 4, y) || !take(s, i, '-') || !take_digits(s, i, 2, mo) || !take(s, i, '-') ||
      !take_digits(s, i, 2, d))
    return refuse();
  if (i >= s.size() || (s[i] != 'T' && s[i] != 't' && s[i] != ' ')) return refuse();
  ++i;
  if (!take_digits(s, i, 2, h) || !take(s, i, ':') || !take_digits(s, i, 2, mi) || !take(s, i, ':') ||
      !take_digits(s, i, 2, sec))
    return refuse();
  long long nanos = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    const std::size_t start = i;
    long long scale = 100000000;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      // The first digit is worth 100000000 ns, so ".12" adds up to 120000000. After nine digits
      // scale is 0, and further digits are read but cut off, not rounded.
      nanos += (s[i] - '0') * scale;
      scale /= 10;
      ++i;
    }
    if (i == start) return refuse();
  }
  int offset_minutes = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    const int sign = s[i] == '-' ? -1 : 1;
    ++i;
    int oh, om;
    if (!take_digits(s, i, 2, oh) || !take(s, i, ':') || !take_digits(s, i, 2, om) || oh > 23 || om > 59)
      return refuse();
    // "+05:30" gives 330 and "-05:30" gives -330. The value is subtracted below, so 10:00+05:30
    // becomes 04:30 UTC.
    offset_minutes = sign * (oh * 60 + om);
  } else {
    return refuse();
  }
  if (i != s.size()) return refuse();
  const year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
  // A leap second (":60") is accepted and counts as the next second.
  if (!ymd.ok() || h > 23 || mi > 59 || sec > 60) return refuse();
  const sys_seconds whole = sys_days(ymd) + hours(h) + minutes(mi) + seconds(sec) - minutes(offset_minutes);
  // Nanoseconds since 1970 in 64 bits reach from 1677 to 2262; a time outside is refused
  // rather than wrapped around.
  const auto first = ceil<seconds>(Timestamp::min()).time_since_epoch();
  // One second is held back at the upper end so that adding the fraction afterwards cannot
  // overflow.
  const auto last = floor<seconds>(Timestamp::max()).time_since_epoch() - seconds(1);
  if (whole.time_since_epoch() < first || whole.time_since_epoch() > last) return refuse();
  return Timestamp(duration_cast<nanoseconds>(whole.time_since_epoch()) + nanoseconds(nanos));
}

}  // namespace zarnwick::lib
