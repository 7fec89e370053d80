#pragma once
// Moves logo images from the folder older versions used (user configuration folder +
// zarnwick/logos) into the data folder's logos folder, once per start.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zarnwick::app {

enum class LogLevel { Debug, Info, Warn };
using LogFn = std::function<void(LogLevel level, std::string_view target, const std::string& message)>;

inline constexpr std::string_view kLogoTarget = "zarnwick_lib::v2::logo";
inline constexpr std::uint64_t kLogoCopyCap = 16u * 1024 * 1024;

// Moves what can be moved from `legacy` to `target`; returns the number of images counted.
std::size_t migrate_logo_images(const std::filesystem::path& legacy, const std::filesystem::path& target,
                                const LogFn& log);

// With the two folders from the environment; nothing when either cannot be determined.
std::size_t migrate_legacy_logos(const LogFn& log);

}  // namespace zarnwick::app
