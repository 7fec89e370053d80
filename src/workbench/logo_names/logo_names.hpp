#pragma once
// The name of a built-in fastfetch logo as the user picks it: the check of a typed name, the
// choice between the requested and the detected distribution logo, and its small variant.
// Below the draft workspace, which stores a draft's distribution logo with the same choice.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnwick::workbench::logo_names {

inline constexpr std::size_t kMaxDistroLogoNameChars = 64;

// The name trimmed (possibly empty), or the refusal in the language of the moment.
std::expected<std::string, std::string> validate_distro_logo_name(std::string_view text);

// The small variant of a logo, written as in the list: a name already ending in "_small" is its
// own variant; otherwise NAME_small, then NAME_old_small. ASCII letters compare without case.
std::optional<std::string> find_small_logo_variant(std::string_view name, const std::vector<std::string>& logos);

struct PickedLogo {
  std::optional<std::string> name;
  bool small_available = false;
  bool operator==(const PickedLogo&) const = default;
};
// The requested name (trimmed) or, when it is blank or absent, the running distribution's logo;
// its small variant when `small` is set and fastfetch's list has one. A list that cannot be had
// counts as empty. The name itself is not checked against the list.
PickedLogo pick_distro_preview_logo(bool small, const std::optional<std::string>& requested);

}  // namespace zarnwick::workbench::logo_names
