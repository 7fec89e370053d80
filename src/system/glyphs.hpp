#pragma once
// Which code points a font family can draw, as fontconfig tells it.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::system {

struct GlyphSupportEntry {
  std::uint32_t codepoint = 0;
  bool supported = false;
  bool operator==(const GlyphSupportEntry&) const = default;
};

inline constexpr std::size_t kMaxGlyphCodepoints = 64;
inline constexpr std::size_t kGlyphQueryCap = 1024 * 1024;

lib::Result<void> validate_glyph_codepoints(const std::vector<std::uint32_t>& codepoints);
// The lower-cased family names of an fc-list output.
std::set<std::string> glyph_family_set(std::string_view fc_list_output);
// Through the process-wide cache (one fc-list run per code point not cached yet).
lib::Result<bool> query_glyph_support_cached(std::uint32_t codepoint, const std::string& family_key);
// Without the cache, for the diagnostics; `family` is already lower case.
lib::Result<std::vector<GlyphSupportEntry>> query_glyph_support(const std::vector<std::uint32_t>& codepoints,
                                                                const std::string& family);
// The work of check_glyph_support_cmd: the checks in order, then one answer per code point.
lib::Result<std::vector<GlyphSupportEntry>> check_glyph_support(std::string_view family,
                                                                const std::vector<std::uint32_t>& codepoints);
// [{"codepoint":62259,"supported":true}]
platform::json::Json glyph_support_json(const std::vector<GlyphSupportEntry>& entries);

// Empties the cache (after fonts were installed or removed).
void clear_glyph_cache();

}  // namespace zarnwick::system
