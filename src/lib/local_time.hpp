#pragma once
// The local date and time of a moment, for file and folder names that carry a time stamp.
#include <ctime>
#include <string>

#include "lib/rfc3339.hpp"

namespace zarnwick::lib {

struct LocalDateTime {
  std::tm fields{};          // the broken-down local time
  long utc_offset_seconds = 0;
};

LocalDateTime local_now();
LocalDateTime to_local(Timestamp t);
// "%Y-%m-%d_%H%M%S", e.g. 2025-03-07_142501.
std::string format_file_stamp(const LocalDateTime& t);

}  // namespace zarnwick::lib
