#pragma once
// The process-wide logger: spdlog with our own line formatter and a standard-error sink that
// writes each record in one write. Filter from SPDLOG_LEVEL (default "info"), e.g. "debug" or
// "info,zarnwick_lib::system::process=trace"; each target is an spdlog logger of that name.
// Every message passes the personal-data redaction before it is written.
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "lib/rfc3339.hpp"

namespace zarnwick::logging {

enum class Level { Error = 0, Warn = 1, Info = 2, Debug = 3, Trace = 4 };

// Installs the logger (the first start-up step). A second call is ignored. Before it, every
// record is discarded.
void init_logging();

// Whether a record of this level and target would be written; callers test it before
// formatting anything.
bool enabled(Level level, std::string_view target);
// Writes one record when its level is enabled. An empty target is a record without module path.
void write_record(Level level, std::string_view target, std::string_view message);

// The whole line of one record: "[<time>Z LEVEL target] <redacted message>\n".
std::string format_log_line(lib::Timestamp time, Level level, std::string_view module_path,
                            std::string_view message);

template <class... Args>
void log_formatted(Level level, std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  if constexpr (sizeof...(Args) == 0) {
    const fmt::string_view text = f;  // a constant message is copied as is
    write_record(level, target, std::string_view(text.data(), text.size()));
  } else {
    write_record(level, target, fmt::format(f, std::forward<Args>(args)...));
  }
}

}  // namespace zarnwick::logging

// ZW_LOG_INFO("zarnwick_lib::system::process", "started {}", name); nothing is formatted or
// evaluated when the level is filtered out.
#define ZW_LOG_AT(lvl, target, ...)                                                   \
  do {                                                                                \
    if (::zarnwick::logging::enabled(lvl, target))                                    \
      ::zarnwick::logging::log_formatted(lvl, target, __VA_ARGS__);                   \
  } while (0)
#define ZW_LOG_ERROR(target, ...) ZW_LOG_AT(::zarnwick::logging::Level::Error, target, __VA_ARGS__)
#define ZW_LOG_WARN(target, ...) ZW_LOG_AT(::zarnwick::logging::Level::Warn, target, __VA_ARGS__)
#define ZW_LOG_INFO(target, ...) ZW_LOG_AT(::zarnwick::logging::Level::Info, target, __VA_ARGS__)
#define ZW_LOG_DEBUG(target, ...) ZW_LOG_AT(::zarnwick::logging::Level::Debug, target, __VA_ARGS__)
#define ZW_LOG_TRACE(target, ...) ZW_LOG_AT(::zarnwick::logging::Level::Trace, target, __VA_ARGS__)
