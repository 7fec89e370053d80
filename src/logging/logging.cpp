#include "logging/logging.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <spdlog/cfg/env.h>
#include <spdlog/details/os.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "logging/sanitize.hpp"

namespace zarnwick::logging {
namespace {

constexpr std::string_view kLevelNames[] = {"ERROR", "WARN ", "INFO ", "DEBUG", "TRACE"};

spdlog::level::level_enum to_spdlog(Level l) {
  switch (l) {
    case Level::Error: return spdlog::level::err;
    case Level::Warn: return spdlog::level::warn;
    case Level::Info: return spdlog::level::info;
    case Level::Debug: return spdlog::level::debug;
    case Level::Trace: return spdlog::level::trace;
  }
  return spdlog::level::info;
}

Level from_spdlog(spdlog::level::level_enum l) {
  switch (l) {
    case spdlog::level::trace: return Level::Trace;
    case spdlog::level::debug: return Level::Debug;
    case spdlog::level::info: return Level::Info;
    case spdlog::level::warn: return Level::Warn;
    default: return Level::Error;
  }
}

class LineFormatter final : public spdlog::formatter {
 public:
  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
    const auto time = std::chrono::time_point_cast<std::chrono::nanoseconds>(msg.time);
    const std::string line = format_log_line(time, from_spdlog(msg.level),
                                             std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                                             std::string_view(msg.payload.data(), msg.payload.size()));
    dest.append(line.data(), line.data() + line.size());
  }
  std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<LineFormatter>(); }
};

// One write(2) per record (retried only for what a short write left), so lines of different
// threads never interleave; a failed write loses the line.
class StderrSink final : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t buf;
    formatter_->format(msg, buf);
    const char* p = buf.data();
    std::size_t left = buf.size();
    while (left > 0) {
      const ssize_t n = ::write(STDERR_FILENO, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  void flush_() override {}
};

struct State {
  std::shared_ptr<StderrSink> sink;
  std::shared_mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<spdlog::logger>> loggers;
};

std::atomic<bool> g_install_started{false};
std::atomic<State*> g_state{nullptr};
// The most verbose level any target may have: a cheaper test before the logger lookup.
std::atomic<int> g_max_level{static_cast<int>(Level::Info)};

std::shared_ptr<spdlog::logger> logger_for(State& st, std::string_view target) {
  const std::string name(target);
  {
    std::shared_lock lock(st.mutex);
    if (auto it = st.loggers.find(name); it != st.loggers.end()) return it->second;
  }
  std::unique_lock lock(st.mutex);
  if (auto it = st.loggers.find(name); it != st.loggers.end()) return it->second;
  auto logger = std::make_shared<spdlog::logger>(name, st.sink);
  spdlog::initialize_logger(logger);  // takes the level SPDLOG_LEVEL gives this name
  logger->set_formatter(std::make_unique<LineFormatter>());
  logger->set_error_handler([](const std::string&) {});
  st.loggers.emplace(name, logger);
  return logger;
}

// The most verbose level named anywhere in the filter text (spdlog's own syntax).
int most_verbose_level(const std::string& filter) {
  if (filter.empty()) return static_cast<int>(Level::Info);
  int most = static_cast<int>(Level::Error);
  bool global = false;
  std::size_t start = 0;
  while (start <= filter.size()) {
    const auto comma = filter.find(',', start);
    std::string item = filter.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const auto eq = item.find('=');
    std::string level = eq == std::string::npos ? item : item.substr(eq + 1);
    for (char& c : level) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto l = spdlog::level::from_str(level);
    if (l != spdlog::level::off || level == "off") {  // spdlog ignores unknown level names
      if (eq == std::string::npos) global = true;
      if (l != spdlog::level::off) most = std::max(most, static_cast<int>(from_spdlog(l)));
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (!global) most = std::max(most, static_cast<int>(Level::Info));
  return most;
}

}  // namespace

std::string format_log_line(lib::Timestamp time, Level level, std::string_view module_path, std::string_view message) {
  std::string line = "[";
  line += lib::format_rfc3339_seconds(time);
  line += ' ';
  line += kLevelNames[static_cast<int>(level)];
  line += ' ';
  line += module_path.empty() ? std::string_view("-") : module_path;
  line += "] ";
  line += logging::redact_personal_data(message);
  line += '\n';
  return line;
}

void init_logging() {
  if (g_install_started.exchange(true)) return;  // a second installation is ignored
  try {
    const std::string filter = spdlog::details::os::getenv("SPDLOG_LEVEL");
    spdlog::cfg::load_env_levels();
    // Our loggers live in our own table: spdlog's registry already holds its default logger
    // under the empty name, which records without a module path would collide with.
    spdlog::set_automatic_registration(false);
    auto* st = new State;  // lives for the whole process
    st->sink = std::make_shared<StderrSink>();
    st->sink->set_formatter(std::make_unique<LineFormatter>());
    g_max_level = most_verbose_level(filter);
    g_state = st;
  } catch (...) {
    return;  // no logger: records stay discarded
  }
  ZW_LOG_DEBUG("zarnwick_lib::logging", "Logging initialised (level={})", "info");
}

bool enabled(Level level, std::string_view target) {
  State* st = g_state.load(std::memory_order_acquire);
  if (!st || static_cast<int>(level) > g_max_level.load(std::memory_order_relaxed)) return false;
  try {
    return logger_for(*st, target)->should_log(to_spdlog(level));
  } catch (...) {
    return false;
  }
}

void write_record(Level level, std::string_view target, std::string_view message) {
  State* st = g_state.load(std::memory_order_acquire);
  if (!st) return;
  try {
    logger_for(*st, target)->log(to_spdlog(level), spdlog::string_view_t(message.data(), message.size()));
  } catch (...) {
    // a record that cannot be written is lost; the program goes on
  }
}

}  // namespace zarnwick::logging
