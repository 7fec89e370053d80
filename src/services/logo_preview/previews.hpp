#pragma once
// Previews of fastfetch's own logos: the running distribution's (or a chosen one), normal or
// small, and any built-in logo by name. fastfetch prints the logo; the preview is its text
// without colours. Nothing is written.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/handler.hpp"

namespace zarnwick::services::logo_preview {

using commands::Json;

struct DistroLogoPreview {
  std::optional<std::string> distro;
  std::vector<std::string> lines;
  bool small_available = false;
  bool operator==(const DistroLogoPreview&) const = default;
};

// Which throw-away design carries the previewed logo.
enum class PreviewDesign { Distro, Builtin };

// The logo as fastfetch prints it, trailing white space removed from every line; empty without
// a name, without fastfetch or when its run fails.
std::vector<std::string> logo_preview_lines(const std::optional<std::string>& name, PreviewDesign design);

// `distro`: the checked name, or nothing for the running distribution's logo. Kept in the
// program's cache folder under distro_logo_cache_key.
DistroLogoPreview preview_distro_logo(bool small, const std::optional<std::string>& distro);
// What a kept logo depends on: os-release's distribution, the request, fastfetch's path and
// version; none without fastfetch or its version.
std::optional<std::string> distro_logo_cache_key(bool small, const std::optional<std::string>& distro);
// The name is used as given, also in the reply.
DistroLogoPreview preview_builtin_logo(const std::string& name);

Json serialize_distro_logo_preview(const DistroLogoPreview& preview);

// ---- page commands ---------------------------------------------------------------------
commands::Outcome v2_preview_distro_logo(const commands::Args& args);
commands::Outcome v2_preview_builtin_logo(const commands::Args& args);

}  // namespace zarnwick::services::logo_preview
