#pragma once
// The one RFC 3339 formatter and parser of the program. All times are UTC with nanoseconds.
#include <chrono>
#include <string>
#include <string_view>

#include "lib/app_error.hpp"

namespace zarnwick::lib {

using Timestamp = std::chrono::sys_time<std::chrono::nanoseconds>;

Timestamp now_utc();

// Log form: whole seconds and "Z" ("2026-01-02T03:04:05Z"); fractions are dropped.
std::string format_rfc3339_seconds(Timestamp t);
// Stored-document form with "Z": the fraction only when not zero, with 3, 6 or 9 digits
// (the fewest that show it exactly): "2026-01-02T03:04:05.120Z".
std::string format_rfc3339_z(Timestamp t);
// Same with the numeric offset "+00:00" instead of "Z".
std::string format_rfc3339_offset(Timestamp t);

// Any RFC 3339 date-time with "Z" or a numeric offset (converted to UTC), a fraction of any
// length, "T", "t" or a space between date and time. Refusals are invalid_input errors.
Result<Timestamp> parse_rfc3339(std::string_view text);

}  // namespace zarnwick::lib
