/*
 * Hands each message to spdlog as an argument, so braces in it print literally.
 */
#include "system/process/process_log.hpp"

#include <spdlog/spdlog.h>

namespace zarnwick::system::process {

void log_debug(const std::string& message) { spdlog::debug("{}", message); }
void log_warn(const std::string& message) { spdlog::warn("{}", message); }

}  // namespace zarnwick::system::process
