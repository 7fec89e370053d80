#pragma once
// The built-in German handbook: written to the cache folder and handed to the desktop's opener,
// optionally at a chapter.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/handler.hpp"

namespace zarnwick::services::manual {

inline constexpr std::string_view kManualFileName = "zarnwick-handbuch-de.html";

// The handbook's HTML text.
std::string_view manual_html();

// XDG_CACHE_HOME (trimmed) when it is an absolute path, else HOME + ".cache" when HOME is an
// absolute path; a relative value would put the handbook below the working folder.
std::expected<std::filesystem::path, std::string> manual_cache_base();
// cache base + "zarnwick/manual".
std::expected<std::filesystem::path, std::string> manual_dir();
// The trimmed anchor when it has 1 to 64 ASCII letters, digits and hyphens.
std::optional<std::string> accepted_anchor(std::optional<std::string_view> anchor);
// The opener's one argument: "file://" + percent-encoded path + "#" + anchor, or the plain path.
std::string manual_open_argument(const std::filesystem::path& file, const std::optional<std::string>& anchor);

// Writes the handbook and starts xdg-open on it; the reply is the file's path as text.
// `lang` is accepted and not used: the German handbook is always opened.
std::expected<std::string, std::string> open_manual(std::optional<std::string_view> lang,
                                                    std::optional<std::string_view> anchor);

commands::Outcome v2_open_manual(const commands::Args& args);

}  // namespace zarnwick::services::manual
