#pragma once
// Version texts of the self-update: one lenient parser, their order, and the strict check of a
// version offered for installation.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_error.hpp"
#include "lib/version.hpp"

namespace zarnwick::update {

using lib::kCurrentVersion;

struct ReleaseVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::optional<std::string> pre_release;  // everything after the first "-"
  bool operator==(const ReleaseVersion&) const = default;
};

std::optional<ReleaseVersion> parse_version(std::string_view text);
// Numbers first; a release is above its pre-releases; pre-release parts by their bytes.
std::strong_ordering compare_versions(const ReleaseVersion& a, const ReleaseVersion& b);
// The trimmed text when it is exactly major.minor.patch in plain decimal; else ValidationFailed.
lib::Result<std::string> parse_offered_version(std::string_view text);

}  // namespace zarnwick::update
