#pragma once
// Background images: the wallpaper folder that holds every image a design uses as its terminal
// background (under content-derived names, so a design never depends on a file the user moves),
// the ways an image gets into it, and the draft command that edits the background settings.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "design/document/document.hpp"
#include "images/image_file.hpp"
#include "commands/handler.hpp"
#include "workbench/live/markers.hpp"

namespace zarnwick::images {

// Draft marker: the user removed the background image on purpose.
inline constexpr std::string_view kBackgroundImageClearedKey = workbench::live::markers::kBackgroundImageCleared;

// The data folder's "wallpapers"; the error as its English display text.
std::expected<std::filesystem::path, std::string> wallpapers_dir();

// Stores PNG, JPEG or WebP bytes (1 byte to 15 MiB, acceptable dimensions) as
// "wallpaper-<16 hex>.<ext>"; an existing regular file of that name is kept as it is.
std::expected<ImagePick, std::string> store_wallpaper_bytes(std::string_view bytes, const std::filesystem::path& folder);
// Reads an absolute image path (links followed) and stores its bytes.
std::expected<ImagePick, std::string> import_wallpaper_file(std::string_view path, const std::filesystem::path& folder);

// Sets the marker to true, or removes it.
void set_background_image_cleared_flag(design::document::DesignModel& draft, bool cleared);

commands::Outcome v2_pick_background_image_file(const commands::Args& args);
commands::Outcome v2_import_background_image_bytes(const commands::Args& args);
commands::Outcome v2_read_background_image_data_url(const commands::Args& args);
commands::Outcome v2_save_draft_background_image(const commands::Args& args);

}  // namespace zarnwick::images
