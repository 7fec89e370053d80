/*
 * Parses, orders and vets version texts. `parse_version` accepts loose spellings and fills the
 * record that `compare_versions` orders. `parse_offered_version` uses the same parser, then
 * demands that the numbers print back to the same text.
 */
#include "update/version.hpp"

#include <fmt/format.h>

#include "lib/unicode.hpp"
#include "system/text/text.hpp"
#include "update/escape.hpp"

namespace zarnwick::update {
namespace {

constexpr std::size_t kMaxOfferedLength = 20;

}  // namespace

std::optional<ReleaseVersion> parse_version(std::string_view text) {
  text = lib::trim_unicode(text);
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  ReleaseVersion out;
  std::string_view core = text;
  // Cut at the first dash: "1.2.0-rc-1" keeps "rc-1". A bare "1.2.0-" yields an empty pre-release
  // that is still present, so it ranks below 1.2.0.
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    out.pre_release = std::string(text.substr(dash + 1));
    core = text.substr(0, dash);
  }
  std::uint64_t* fields[] = {&out.major, &out.minor, &out.patch};
  std::size_t start = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = core.find('.', start);
    const auto piece = core.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    const auto n = system::text::parse_plus_decimal(piece);
    if (!n) return std::nullopt;
    *fields[i] = *n;
    if (dot == std::string_view::npos) break;  // missing pieces count as 0
    start = dot + 1;
  }
  return out;
}

std::strong_ordering compare_versions(const ReleaseVersion& a, const ReleaseVersion& b) {
  // Numbers, not text, are compared, so 1.10.0 is above 1.9.0.
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  if (!a.pre_release && !b.pre_release) return std::strong_ordering::equal;
  if (!a.pre_release) return std::strong_ordering::greater;
  if (!b.pre_release) return std::strong_ordering::less;
  // "rc.10" comes before "rc.9", since the byte '1' is below '9'.
  const int c = a.pre_release->compare(*b.pre_release);  // byte order: char_traits<char> compares unsigned
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

lib::Result<std::string> parse_offered_version(std::string_view text) {
  const std::string_view trimmed = lib::trim_unicode(text);
  auto refuse = [&] {
    return lib::Unexpected(lib::AppError::validation_failed(fmt::format(
        fmt::runtime(lib::lang_text("keine gültige Versionsnummer: {}", "not a valid release version: {}")),
        quote_debug(text))));
  };
  // The length is measured in bytes after trimming, while the refusal quotes the text as it came.
  if (trimmed.empty() || trimmed.size() > kMaxOfferedLength) return refuse();
  for (char c : trimmed)
    if ((c < '0' || c > '9') && c != '.') return refuse();
  const auto v = parse_version(trimmed);
  if (!v || v->pre_release) return refuse();
  if (fmt::format("{}.{}.{}", v->major, v->minor, v->patch) != trimmed) return refuse();
  return std::string(trimmed);
}

}  // namespace zarnwick::update
