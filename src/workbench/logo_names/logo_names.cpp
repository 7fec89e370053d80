/*
 * Checks a typed logo name and settles which built-in logo to show. pick_distro_preview_logo
 * prefers the requested name, falls back to detection from the os-release data, and then asks
 * find_small_logo_variant for the small form in the same list. validate_distro_logo_name stands
 * apart: the choice does not call it.
 */
#include "workbench/logo_names/logo_names.hpp"

#include "adapters/fastfetch/logos.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/app_error.hpp"
#include "lib/unicode.hpp"
#include "system/distribution.hpp"

namespace zarnwick::workbench::logo_names {
namespace fastfetch = adapters::fastfetch;

namespace {

bool ends_with_small(std::string_view name) {
  constexpr std::string_view suffix = "_small";
  // The size test comes first because the subtraction would wrap for a name shorter than the six
  // characters of the suffix, and substr would throw.
  return name.size() >= suffix.size() &&
         fastfetch::equals_ignoring_ascii_case(name.substr(name.size() - suffix.size()), suffix);
}

}  // namespace

std::expected<std::string, std::string> validate_distro_logo_name(std::string_view text) {
  const std::string_view name = lib::trim_unicode(text);
  // Blank input is accepted, so callers must tell an empty name from a refusal.
  if (name.empty()) return std::string();
  if (design::validation::char_count(name) > kMaxDistroLogoNameChars)
    return std::unexpected(lib::lang_text("Distro-Logo-Name ist zu lang (max. 64 Zeichen).",
                                          "The distro logo name is too long (at most 64 characters)."));
  if (name.find("..") != std::string_view::npos || !design::validation::is_builtin_logo_name(name))
    return std::unexpected(lib::lang_text("Ungültiger Distro-Logo-Name (unsichere Zeichen).",
                                          "Invalid distro logo name (unsafe characters)."));
  return std::string(name);
}

std::optional<std::string> find_small_logo_variant(std::string_view name, const std::vector<std::string>& logos) {
  const std::string_view trimmed = lib::trim_unicode(name);
  if (trimmed.empty()) return std::nullopt;
  // A name that already has the suffix is returned even when the list lacks it: with an empty list
  // "arch_small" still yields "arch_small", while "arch" yields nothing.
  if (ends_with_small(trimmed)) return fastfetch::find_logo_ignoring_case(logos, trimmed).value_or(std::string(trimmed));
  for (std::string_view suffix : {"_small", "_old_small"})
    if (auto hit = fastfetch::find_logo_ignoring_case(logos, std::string(trimmed) + std::string(suffix))) return hit;
  return std::nullopt;
}

PickedLogo pick_distro_preview_logo(bool small, const std::optional<std::string>& requested) {
  const fastfetch::FastfetchContext context = fastfetch::fastfetch_context();
  // One list serves both the running distribution's logo and the small variant.
  const auto listed = fastfetch::list_fastfetch_logos(context.runner());
  std::optional<std::string> candidate;
  if (requested && !lib::trim_unicode(*requested).empty()) {
    candidate = *requested;
  } else if (context.executable && listed) {
    if (auto os_release = system::read_os_release()) candidate = fastfetch::distro_logo_in(*listed, *os_release);
  }
  const std::vector<std::string> logos = listed.value_or(std::vector<std::string>{});
  if (!candidate) return {};
  // A view into candidate, which must therefore stay unchanged until the name is copied below.
  const std::string_view trimmed = lib::trim_unicode(*candidate);
  if (trimmed.empty()) return {};
  std::optional<std::string> variant = find_small_logo_variant(trimmed, logos);
  PickedLogo picked;
  // Reported even when small is off: for "arch" with "arch_small" listed, the result is then the
  // name "arch" and true.
  picked.small_available = variant.has_value();
  picked.name = small && variant ? std::move(*variant) : std::string(trimmed);
  return picked;
}

}  // namespace zarnwick::workbench::logo_names
