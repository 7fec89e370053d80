/*
 * Asks fastfetch for its built-in logos, picks the one that fits the distribution, and measures a
 * logo's height by rendering it and counting lines. Heights and the logo list are kept in two
 * process-wide caches, because each miss means running fastfetch. A height request checks its
 * cache, then the list, then renders, and stores the outcome even when it is a failure. The page
 * commands turn the same results into JSON, but fetch the list afresh instead of using the cached
 * one.
 */
#include "adapters/fastfetch/logos.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "adapters/fastfetch/box_wrap.hpp"
#include "design/validation/text_checks.hpp"
#include "system/distribution.hpp"
#include "system/text/text.hpp"

namespace zarnwick::adapters::fastfetch {
using lib::AppError;
using Clock = std::chrono::steady_clock;

namespace {

// An absent height is a remembered failure, believed until kFailedHeightRetry has passed since at.
// A found height does not expire and leaves only by eviction or clearing.
struct HeightEntry {
  std::optional<std::size_t> height;
  Clock::time_point at;
};

// Each cache has its own lock; neither is held while fastfetch runs.
std::mutex height_mutex;
// The transparent comparison lets find and contains take a string_view without building a string.
std::map<std::string, HeightEntry, std::less<>> height_cache;
std::mutex list_mutex;
std::optional<std::vector<std::string>> list_cache;

Clock::time_point steady_now() { return Clock::now(); }
// Atomic, so the clock can be exchanged while other threads read it.
std::atomic<MonotonicNow> clock_source{&steady_now};

Clock::time_point now() { return clock_source.load()(); }

// An entry aged exactly kFailedHeightRetry counts as old, matching the "<" test in
// builtin_logo_height.
bool failed_and_old(const HeightEntry& e, Clock::time_point t) {
  return !e.height && t - e.at >= kFailedHeightRetry;
}

std::optional<std::size_t> compute_height(const FastfetchRunner& runner, std::string_view name) {
  if (!runner.executable) return std::nullopt;
  std::optional<std::vector<std::string>> logos;
  {
    std::lock_guard lock(list_mutex);
    // Copied under the lock, so the search below runs without holding it.
    logos = list_cache;
  }
  if (!logos) {
    auto fetched = list_fastfetch_logos(runner);
    // A failed or empty list is not cached, so the next height that has to be computed asks
    // fastfetch again.
    if (!fetched || fetched->empty()) return std::nullopt;
    logos = *fetched;
    std::lock_guard lock(list_mutex);
    list_cache = std::move(*fetched);
  }
  // A name that is not listed is turned away before a render is started for it.
  const bool listed = std::any_of(logos->begin(), logos->end(), [&](const std::string& logo) {
    return equals_ignoring_ascii_case(logo, name);
  });
  if (!listed) return std::nullopt;
  auto lines = render_builtin_logo(runner, name);
  // A logo without lines is a failure, not a height of zero.
  if (!lines || lines->empty()) return std::nullopt;
  return lines->size();
}

}  // namespace

std::vector<std::string> parse_logo_list(std::string_view output) {
  std::vector<std::string> names;
  for (std::string_view line : system::text::split_lines(output)) {
    // Only lines holding a ")" are read, and every quoted text on them is a candidate: 3) "Arch"
    // "arch-linux" offers two.
    if (line.find(')') == std::string_view::npos) continue;
    std::size_t pos = 0;
    while (true) {
      const std::size_t open = line.find('"', pos);
      if (open == std::string_view::npos) break;
      const std::size_t close = line.find('"', open + 1);
      if (close == std::string_view::npos) break;
      const std::string_view candidate = line.substr(open + 1, close - open - 1);
      // Continues behind the closing quote, so a closing quote is never taken for the next opening
      // one.
      pos = close + 1;
      if (design::validation::is_builtin_logo_name(candidate) &&
          std::find(names.begin(), names.end(), candidate) == names.end())
        names.emplace_back(candidate);
    }
    // Tested per line and not per name, so the result can exceed the limit by the remaining names
    // of that line.
    if (names.size() >= kLogoListLimit) break;
  }
  return names;
}

lib::Result<std::vector<std::string>> list_fastfetch_logos(const FastfetchRunner& runner) {
  auto out = run_fastfetch_text(runner, "--list-logos");
  if (!out) return std::unexpected(out.error());
  return parse_logo_list(*out);
}

DistroLogoSuggestion detect_distro_logo_for(const FastfetchContext& context,
                                            const std::optional<system::DistributionInfo>& os_release) {
  DistroLogoSuggestion s;
  // Set before the first early return, so the installed state is reported even without an
  // os-release.
  s.fastfetch_installed = context.executable.has_value();
  if (!os_release) return s;
  s.distro_name = os_release->pretty_name;
  if (!s.fastfetch_installed) return s;
  auto logos = list_fastfetch_logos(context.runner());
  if (!logos) return s;
  s.logo = distro_logo_in(*logos, *os_release);
  return s;
}

std::optional<std::string> distro_logo_in(const std::vector<std::string>& logos,
                                          const system::DistributionInfo& os_release) {
  // The order is the preference, from the distribution itself to its relatives. The views point
  // into os_release, which outlives the loop.
  std::vector<std::string_view> tries{os_release.id};
  const auto name_words = system::text::split_white(os_release.name);
  if (!name_words.empty()) tries.push_back(name_words.front());
  for (const auto& like : os_release.id_like) tries.push_back(like);
  for (std::string_view t : tries)
    if (auto hit = find_logo_ignoring_case(logos, t)) return hit;
  return std::nullopt;
}

DistroLogoSuggestion detect_distro_logo(const FastfetchContext& context) {
  return detect_distro_logo_for(context, system::read_os_release());
}

lib::Result<std::vector<std::string>> render_builtin_logo(const FastfetchRunner& runner, std::string_view name) {
  // The arguments keep the user's configuration and all modules out, so the output is the logo
  // alone and its lines can be counted.
  auto out = run_fastfetch(runner, {"-c", "none", "--logo-type", "builtin", "--logo", std::string(name), "--pipe",
                                    "false", "-s", "none"});
  if (!out) return std::unexpected(out.error());
  // fastfetch ran but reported failure; a run that could not be made has already returned its own
  // error.
  if (!out->success)
    return std::unexpected(AppError::internal(fmt::format(
        fmt::runtime(lib::lang_text("das Logo für {} konnte nicht geholt werden", "failed to fetch logo for {}")),
        name)));
  const std::string plain = strip_ansi_escapes(out->stdout_text);
  std::vector<std::string> lines;
  for (std::string_view line : system::text::split_lines(plain)) lines.emplace_back(line);
  return lines;
}

// Holds the lock twice, once to look and once to store, with the slow fastfetch run in between.
// Two callers missing the same name may both compute it, and the later result replaces the
// earlier.
std::optional<std::size_t> builtin_logo_height(const FastfetchRunner& runner, std::string_view name) {
  // Refused before the cache is touched, so invalid names take up no place in it.
  if (!design::validation::is_builtin_logo_name(name)) return std::nullopt;
  {
    // A std::mutex cannot be left unusable by a failed holder, so there is no poisoned branch.
    std::lock_guard lock(height_mutex);
    if (auto it = height_cache.find(name); it != height_cache.end()) {
      if (it->second.height) return it->second.height;
      // An expired failure falls through and is computed again.
      if (now() - it->second.at < kFailedHeightRetry) return std::nullopt;
    }
  }
  const std::optional<std::size_t> height = compute_height(runner, name);
  std::lock_guard lock(height_mutex);
  // Taken after the run, so the retry time counts from the end of the attempt and not from its
  // start.
  const Clock::time_point t = now();
  // Replacing an entry does not grow the map, so room is made only for a new name.
  if (height_cache.size() >= kLogoHeightCacheSize && !height_cache.contains(name)) {
    std::erase_if(height_cache, [&](const auto& kv) { return failed_and_old(kv.second, t); });
    while (height_cache.size() >= kLogoHeightCacheSize) {
      // Failures go before found heights, and the older goes first within each group. With
      // failures aged 10 s and 50 s and a height aged 5000 s, the 50 s failure is evicted.
      auto least = std::min_element(height_cache.begin(), height_cache.end(), [](const auto& a, const auto& b) {
        const bool a_found = a.second.height.has_value(), b_found = b.second.height.has_value();
        if (a_found != b_found) return !a_found;
        return a.second.at < b.second.at;
      });
      height_cache.erase(least);
    }
  }
  height_cache.insert_or_assign(std::string(name), HeightEntry{height, t});
  return height;
}

// Entries already stored keep the times of the former clock, so their age is then measured across
// two clocks.
void set_logo_height_clock(MonotonicNow now_fn) { clock_source.store(now_fn ? now_fn : &steady_now); }

// The locks are taken one after the other, never together.
void clear_logo_caches() {
  {
    std::lock_guard lock(height_mutex);
    height_cache.clear();
  }
  std::lock_guard lock(list_mutex);
  list_cache.reset();
}

// A copy made under the lock, in name order because the map is sorted.
std::vector<CachedLogoHeight> cached_logo_heights() {
  std::lock_guard lock(height_mutex);
  std::vector<CachedLogoHeight> out;
  for (const auto& [name, e] : height_cache) out.push_back({name, e.height, e.at});
  return out;
}

commands::Outcome list_fastfetch_logos_cmd(const commands::Args&) {
  auto logos = list_fastfetch_logos(fastfetch_context().runner());
  if (!logos) return commands::fail(logos.error());
  commands::Json list = commands::Json::array();
  for (auto& name : *logos) list.push_back(std::move(name));
  return commands::ok(std::move(list));
}

commands::Outcome suggest_distro_logo_cmd(const commands::Args&) {
  const DistroLogoSuggestion s = detect_distro_logo(fastfetch_context());
  commands::Json reply = commands::Json::object();
  // Absent values are sent as null, so the reply has the same keys in every case.
  reply["distro_name"] = s.distro_name ? commands::Json(*s.distro_name) : commands::Json(nullptr);
  reply["logo"] = s.logo ? commands::Json(*s.logo) : commands::Json(nullptr);
  reply["fastfetch_installed"] = s.fastfetch_installed;
  return commands::ok(std::move(reply));
}

}  // namespace zarnwick::adapters::fastfetch
