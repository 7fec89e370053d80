#pragma once
// Log records of the runner, under the target zarnwick_lib::system::process.
#include <string>

namespace zarnwick::system::process {

inline constexpr const char* kLogTarget = "zarnwick_lib::system::process";

void log_debug(const std::string& message);
void log_warn(const std::string& message);

}  // namespace zarnwick::system::process
