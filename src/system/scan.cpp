#include "system/scan.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "logging/logging.hpp"
#include "system/detection.hpp"
#include "system/distribution.hpp"
#include "system/fonts.hpp"
#include "system/version_store.hpp"
#include "system/glyphs.hpp"
#include "system/process/process.hpp"
#include "system/session.hpp"

namespace zarnwick::system {
namespace {

using Clock = std::chrono::steady_clock;

struct Cache {
  ScanKey key;
  Clock::time_point taken_at;
  std::shared_ptr<const SystemInfo> snapshot;  // never changed once made: shared, not copied
};

std::shared_mutex cache_lock;  // guards `cache`, `generation` and the clock
std::optional<Cache> cache;
std::uint64_t generation = 0;  // bumped by every invalidation
std::function<Clock::time_point()> clock_override;
std::mutex scan_lock;  // serialises full scans; taken before cache_lock

Clock::time_point now_locked() { return clock_override ? clock_override() : Clock::now(); }

std::optional<std::string> raw_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

// Caller holds cache_lock (shared or exclusive).
bool fresh_locked(const ScanKey& key) {
  if (!cache || cache->key != key) return false;
  auto age = std::chrono::duration_cast<std::chrono::seconds>(now_locked() - cache->taken_at);
  return age.count() < 30;
}

void clear_system_scan_cache() { cache.reset(); }  // caller holds cache_lock exclusively

template <class T>
std::string debug_opt(const std::optional<T>& v, auto show) {
  return v ? fmt::format("Some({})", show(*v)) : std::string("None");
}

void log_detected(const SystemInfo& s) {
  if (!logging::enabled(logging::Level::Info, "zarnwick_lib::system")) return;
  auto quoted = [](const std::string& t) { return process::debug_quote(t); };
  std::optional<std::string> distro;
  if (s.distribution) distro = s.distribution->pretty_name;
  std::optional<CompositorKind> compositor;
  if (s.compositor) compositor = s.compositor->name;
  std::optional<std::string> term, shell;
  if (s.active_terminal) term = s.active_terminal->id;
  if (s.active_shell) shell = s.active_shell->id;
  logging::log_formatted(
      logging::Level::Info, "zarnwick_lib::system",
      "System detected: distro={}, desktop={}, session={}, compositor={}, active_term={}, active_shell={}",
      debug_opt(distro, quoted),
      debug_opt(s.desktop_environment, [](const auto& d) { return debug_form(d); }),
      enum_name(s.session_type), debug_opt(compositor, [](const auto& c) { return debug_form(c); }),
      debug_opt(term, quoted), debug_opt(shell, quoted));
}

}  // namespace

ScanKey current_scan_key() {
  return {raw_env("PATH"), raw_env("HOME"), raw_env("XDG_CONFIG_HOME"), raw_env("TERM_PROGRAM")};
}

bool system_scan_key_matches(const ScanKey& key) {
  std::shared_lock lock(cache_lock);
  return cache && cache->key == key;
}

SystemInfo detect_system() {
  SystemInfo s;
  // The groups wait mostly for their probes' children (or read /proc), so they run side by
  // side; each fills its own members, in the order the steps need within the group.
  FontLists fonts;
  process::run_side_by_side(5, [&](std::size_t group) {
    switch (group) {
      case 0:
        fonts = detect_installed_fonts();
        break;
      case 1:
        s.terminals = detect_terminals();
        break;
      case 2:
        s.shells = detect_shells();
        s.active_shell = detect_active_shell(s.shells);
        break;
      case 3:
        s.optional_programs = detect_optional_programs();
        break;
      default: {
        s.distribution = read_os_release();
        std::optional<DistributionFamily> family;
        if (s.distribution) family = s.distribution->family;
        EnvMap env = read_desktop_env();
        s.session_type = detect_session_type(env);
        s.desktop_environment = detect_desktop(env);
        s.compositor = detect_compositor(env, s.session_type, s.desktop_environment);
        s.package_manager = detect_package_managers(family);
      }
    }
  });
  s.active_terminal = detect_active_terminal(s.terminals);
  s.fonts = std::move(fonts.fonts);
  s.nerd_fonts = std::move(fonts.nerd_fonts);
  if (auto known = known_versions()) known->save();
  return s;
}

std::shared_ptr<const SystemInfo> scan_system_shared() {
  const ScanKey key = current_scan_key();
  {
    std::shared_lock lock(cache_lock);
    if (fresh_locked(key)) return cache->snapshot;
  }
  std::lock_guard scanning(scan_lock);
  std::uint64_t started_generation;
  {
    std::shared_lock lock(cache_lock);
    if (fresh_locked(key)) return cache->snapshot;
    started_generation = generation;
  }
  auto fresh = std::make_shared<const SystemInfo>(detect_system());
  log_detected(*fresh);
  {
    std::unique_lock lock(cache_lock);
    // An invalidation while this scan ran means the scan may have missed what changed.
    if (generation == started_generation) {
      auto taken_at = now_locked();
      clear_system_scan_cache();
      cache = Cache{key, taken_at, fresh};
    }
  }
  return fresh;
}

SystemInfo scan_system() { return *scan_system_shared(); }

void invalidate_system_scan() {
  {
    std::unique_lock lock(cache_lock);
    clear_system_scan_cache();
    ++generation;
  }
  clear_monospace_font_cache();
  clear_glyph_cache();
}

namespace testing {
void set_scan_clock(std::function<Clock::time_point()> clock) {
  std::unique_lock lock(cache_lock);
  clock_override = std::move(clock);
}
void reset_scan_cache() {
  std::unique_lock lock(cache_lock);
  clear_system_scan_cache();
}
}  // namespace testing

}  // namespace zarnwick::system
