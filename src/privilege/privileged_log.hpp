#pragma once
// The log of every action run with administrator rights: privileged-actions.log in the data
// folder, one timestamped line per entry, the previous content kept in privileged-actions.log.1.
#include <cstdint>
#include <string_view>

namespace zarnwick::privilege {

inline constexpr std::uint64_t kPrivilegedLogRotateAbove = 1024 * 1024;

// Appends "<RFC 3339 time> <entry>\n" in one write. Never fails: a log problem must not stop
// or fail a privileged run.
void append_privileged_log(std::string_view entry);

}  // namespace zarnwick::privilege
