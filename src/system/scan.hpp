#pragma once
// The one producer of SystemInfo, with its process-wide 30-second cache.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "system/system_info.hpp"

namespace zarnwick::system {

// PATH, HOME, XDG_CONFIG_HOME and TERM_PROGRAM as raw bytes; absent when unset.
struct ScanKey {
  std::optional<std::string> path, home, xdg_config_home, term_program;
  bool operator==(const ScanKey&) const = default;
};
ScanKey current_scan_key();

// A copy of the cached snapshot when it is younger than 30 whole seconds and was made with
// the same key; otherwise a full scan (one at a time; concurrent callers share it).
SystemInfo scan_system();
// The same snapshot without the copy; it is never changed, a later scan makes a new one.
std::shared_ptr<const SystemInfo> scan_system_shared();
// The full detection, without the cache.
SystemInfo detect_system();

bool system_scan_key_matches(const ScanKey& key);
// Empties the cache after a package was installed or removed, and with it the kept monospace
// font list and the glyph cache. A scan that was running when this happened does not store
// its result.
void invalidate_system_scan();

namespace testing {
// Replaces the clock of the cache (nullptr restores the steady clock).
void set_scan_clock(std::function<std::chrono::steady_clock::time_point()> clock);
// Empties the cache without touching the font caches.
void reset_scan_cache();
}  // namespace testing

}  // namespace zarnwick::system
