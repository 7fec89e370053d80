#pragma once
// fastfetch's built-in logos: its list, the distribution's own logo, a logo rendered to plain
// lines, and the logo's height with two process-wide caches.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/fastfetch/runner.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"
#include "system/system_info.hpp"

namespace zarnwick::adapters::fastfetch {

inline constexpr std::size_t kLogoListLimit = 2000;
inline constexpr std::size_t kLogoHeightCacheSize = 128;
inline constexpr std::chrono::seconds kFailedHeightRetry{60};

// The names in fastfetch's "--list-logos" output, first appearance only; reading stops after
// the line on which the count reaches 2,000.
std::vector<std::string> parse_logo_list(std::string_view output);
lib::Result<std::vector<std::string>> list_fastfetch_logos(const FastfetchRunner& runner);

struct DistroLogoSuggestion {
  std::optional<std::string> distro_name;
  std::optional<std::string> logo;
  bool fastfetch_installed = false;
  bool operator==(const DistroLogoSuggestion&) const = default;
};
// Never fails: no os-release leaves the name unset, no fastfetch or no list the logo.
DistroLogoSuggestion detect_distro_logo(const FastfetchContext& context);
DistroLogoSuggestion detect_distro_logo_for(const FastfetchContext& context,
                                            const std::optional<system::DistributionInfo>& os_release);
// The first of the distribution's id, the first word of its name and its ID_LIKE entries that
// names a logo of the list (ignoring case), as the list spells it.
std::optional<std::string> distro_logo_in(const std::vector<std::string>& logos,
                                          const system::DistributionInfo& os_release);

// The logo alone, escapes removed, every line kept as printed.
lib::Result<std::vector<std::string>> render_builtin_logo(const FastfetchRunner& runner, std::string_view name);

// The line count of a built-in logo; every failure is an absent height, remembered for 60 s.
std::optional<std::size_t> builtin_logo_height(const FastfetchRunner& runner, std::string_view name);

// ---- test seams ------------------------------------------------------------------------
using MonotonicNow = std::chrono::steady_clock::time_point (*)();
// Replaces the clock of the height cache (nullptr restores the steady clock).
void set_logo_height_clock(MonotonicNow now);
// Empties both caches.
void clear_logo_caches();
struct CachedLogoHeight {
  std::string name;
  std::optional<std::size_t> height;
  std::chrono::steady_clock::time_point at;
};
std::vector<CachedLogoHeight> cached_logo_heights();

// ---- page commands ---------------------------------------------------------------------
commands::Outcome list_fastfetch_logos_cmd(const commands::Args& args);
commands::Outcome suggest_distro_logo_cmd(const commands::Args& args);

}  // namespace zarnwick::adapters::fastfetch
