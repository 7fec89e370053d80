/*
 * Answers whether a font family can draw given code points by running fontconfig's fc-list for a
 * code point and looking the family up in the set of names it prints. check_glyph_support is the
 * guarded route: it checks its input, normalises the family and asks the cached query for each
 * code point in turn. query_glyph_support runs the tool afresh each time and leaves the cache
 * alone. Both compare against lower-cased names, so a key in another case finds nothing.
 */
#include "system/glyphs.hpp"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "system/fonts.hpp"
#include "system/process/process.hpp"
#include "system/text/text.hpp"

namespace zarnwick::system {
namespace {

using FamilySet = std::shared_ptr<const std::set<std::string>>;

// Guards both the cache and the generation: lookups share it, while storing and clearing take it
// exclusively.
std::shared_mutex glyph_lock;
std::map<std::uint32_t, FamilySet> glyph_cache;
std::uint64_t glyph_generation = 0;  // bumped by every clear; a query that saw a clear stores nothing

lib::AppError fontconfig_failed() {
  return lib::AppError::internal(
      lib::lang_text("die Abfrage bei fontconfig nach unterstützten Zeichen ist fehlgeschlagen",
                     "fontconfig query for glyph support failed"));
}

}  // namespace

lib::Result<void> validate_glyph_codepoints(const std::vector<std::uint32_t>& codepoints) {
  if (codepoints.empty() || codepoints.size() > kMaxGlyphCodepoints)
    return std::unexpected(lib::AppError::invalid_input(
        fmt::format(fmt::runtime(lib::lang_text("es werden 1 bis {} Zeichen benötigt",
                                                "between 1 and {} codepoints are required")),
                    kMaxGlyphCodepoints)));
  // Stops at the first value that is zero, a surrogate or past the Unicode range; 0xD800 gives
  // "invalid Unicode codepoint: 0xd800".
  for (auto cp : codepoints)
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return std::unexpected(
          lib::AppError::invalid_input(fmt::format("invalid Unicode codepoint: {:#x}", cp)));
  return {};
}

std::set<std::string> glyph_family_set(std::string_view fc_list_output) {
  std::set<std::string> out;
  for (const auto& family : parse_fc_list_families(fc_list_output).fonts)
    out.insert(text::unicode_lower(family));
  return out;
}

lib::Result<bool> query_glyph_support_cached(std::uint32_t codepoint, const std::string& family_key) {
  std::uint64_t started;
  {
    std::shared_lock lock(glyph_lock);
    if (auto it = glyph_cache.find(codepoint); it != glyph_cache.end()) {
      // This copy of the pointer keeps the set alive after the unlock, even if a clear drops the
      // map's own reference meanwhile.
      FamilySet set = it->second;
      lock.unlock();
      return set->contains(family_key);
    }
    started = glyph_generation;
  }
  // Runs without the lock, so a slow query holds up no lookup. Two threads that miss the same code
  // point may both run it; the later one just overwrites the entry.
  auto output = list_font_families(codepoint);
  if (!output) return std::unexpected(fontconfig_failed());
  auto set = std::make_shared<const std::set<std::string>>(glyph_family_set(*output));
  {
    std::unique_lock lock(glyph_lock);
    // A clear during the run means the result may describe the old fonts: it still answers this
    // call but is not kept.
    if (glyph_generation == started) glyph_cache[codepoint] = set;
  }
  return set->contains(family_key);
}

lib::Result<std::vector<GlyphSupportEntry>> query_glyph_support(const std::vector<std::uint32_t>& codepoints,
                                                                const std::string& family) {
  auto fc_list = process::find_executable("fc-list");
  if (!fc_list) return std::unexpected(fontconfig_failed());
  std::vector<GlyphSupportEntry> out;
  for (auto cp : codepoints) {
    // The charset pattern takes bare hex digits: code point 62259 is asked for as ":charset=f333".
    auto run = process::run_probe(*fc_list, {fmt::format(":charset={:x}", cp), "family"}, kGlyphQueryCap, {});
    if (!run || !run->success) return std::unexpected(fontconfig_failed());
    out.push_back({cp, glyph_family_set(run->stdout_text).contains(family)});
  }
  return out;
}

lib::Result<std::vector<GlyphSupportEntry>> check_glyph_support(
    std::string_view family, const std::vector<std::uint32_t>& codepoints) {
  // A missing tool is reported before the arguments are looked at, so bad input on such a system
  // still yields the capability error.
  if (!process::find_executable("fc-list"))
    return std::unexpected(lib::AppError::capability_unsupported("fc-list (fontconfig)"));
  if (auto ok = check_font_family_length(family); !ok) return std::unexpected(ok.error());
  if (auto ok = validate_glyph_codepoints(codepoints); !ok) return std::unexpected(ok.error());
  const std::string key = text::unicode_lower(text::trim(family));
  std::vector<GlyphSupportEntry> out;
  out.reserve(codepoints.size());
  for (auto cp : codepoints) {
    auto supported = query_glyph_support_cached(cp, key);
    if (!supported) return std::unexpected(supported.error());
    out.push_back({cp, *supported});
  }
  return out;
}

platform::json::Json glyph_support_json(const std::vector<GlyphSupportEntry>& entries) {
  auto arr = platform::json::Json::array();
  for (const auto& e : entries) {
    platform::json::Json o = platform::json::Json::object();
    o["codepoint"] = e.codepoint;
    o["supported"] = e.supported;
    arr.push_back(std::move(o));
  }
  return arr;
}

void clear_glyph_cache() {
  std::unique_lock lock(glyph_lock);
  glyph_cache.clear();
  ++glyph_generation;
}

}  // namespace zarnwick::system
