/*
 * Breaks a UTC moment down into the system's local calendar fields and renders them as a stamp
 * that sorts by time as text.
 */
#include "lib/local_time.hpp"

#include <chrono>

namespace zarnwick::lib {

LocalDateTime to_local(Timestamp t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(t));
  LocalDateTime out;
  ::localtime_r(&secs, &out.fields);
  // Seconds east of UTC, daylight saving included: 7200 for UTC+2.
  out.utc_offset_seconds = out.fields.tm_gmtoff;
  return out;
}

LocalDateTime local_now() { return to_local(now_utc()); }

std::string format_file_stamp(const LocalDateTime& t) {
  char buf[64];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d_%H%M%S", &t.fields);
  return std::string(buf, n);
}

}  // namespace zarnwick::lib
