#pragma once
// The desktop's wallpaper (KDE Plasma or GNOME), the check every outside image path passes
// before a palette or wallpaper use, and the wallpaper commands.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"
#include "commands/handler.hpp"

namespace zarnwick::images {

struct WallpaperDetection {
  std::optional<std::string> path;    // canonical, passed validate_image_path
  std::optional<std::string> source;  // "kde" or "gnome"
  std::optional<std::string> reason;  // "not_found", "not_an_image", "unsupported_desktop"
  bool operator==(const WallpaperDetection&) const = default;
};
// {"path", "source", "reason"}, absent values as null.
commands::Json wallpaper_detection_to_json(const WallpaperDetection& d);

inline constexpr std::uint64_t kMaxPaletteImageBytes = 134'217'728;

// Never fails: every problem ends in a reason.
WallpaperDetection detect_desktop_wallpaper();
// The canonical path of an acceptable image, or an invalid_input error in the language of now.
lib::Result<std::string> validate_image_path(std::string_view path);
// A file URI (percent-decoded) or an absolute path; nothing for anything else.
std::optional<std::string> wallpaper_uri_to_path(std::string_view value);
// The paths of the "Image=" lines of a KDE Plasma desktop settings text, in file order.
std::vector<std::string> kde_wallpaper_candidates(std::string_view settings_text);
// The path of one org.gnome.desktop.background key, through a bounded probe.
std::optional<std::string> gsettings_background_uri(const std::string& gsettings, std::string_view key);

commands::Outcome detect_wallpaper_cmd(const commands::Args& args);
commands::Outcome v2_adopt_desktop_wallpaper(const commands::Args& args);
commands::Outcome pick_wallpaper_file_cmd(const commands::Args& args);

}  // namespace zarnwick::images
