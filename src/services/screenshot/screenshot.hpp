#pragma once
// The page's picture of its live preview, stored as a new PNG file in the user's screenshots
// folder. Nothing is ever replaced: a taken name moves on to the next counter.
#include <cstddef>
#include <ctime>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/app_error.hpp"
#include "commands/handler.hpp"

namespace zarnwick::services::screenshot {

inline constexpr std::size_t kMaxScreenshotBytes = 15 * 1024 * 1024;
inline constexpr int kMaxNameCounter = 99;

// The XDG pictures folder + "Screenshots", else home + "Screenshots".
lib::Result<std::filesystem::path> screenshot_dir();
// Lower-case ASCII letters and digits, one hyphen for every run of anything else, at most 40
// characters; "terminal" when nothing is left.
std::string screenshot_slug(std::string_view name_hint);
// "zarnwick-<slug>-YYYYmmdd-HHMMSS[-N].png" in local time; no suffix for counter 1.
std::string screenshot_file_name(std::string_view slug, std::time_t when, int counter);

// The checks in their fixed order (folder, Base64, size, PNG signature), then the first free
// name; the reply is the saved path for display ("~/..." below the home folder).
std::expected<std::string, std::string> save_screenshot_png(std::string_view png_base64, std::string_view name_hint);
std::expected<std::string, std::string> save_screenshot_png(std::string_view png_base64, std::string_view name_hint,
                                                            std::time_t when);

commands::Outcome v2_save_screenshot_png(const commands::Args& args);

}  // namespace zarnwick::services::screenshot
