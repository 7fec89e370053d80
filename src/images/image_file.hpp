#pragma once
// The image plumbing shared by logos, background images and wallpapers: recognising an image
// by its first bytes, the data URL the page shows it as, the desktop's file dialog, the logo
// store and the confined reader of stored images.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/handler.hpp"

namespace zarnwick::images {

using commands::Json;

struct ImageKind {
  std::string_view extension;  // "png", "jpg", "webp", "gif"
  std::string_view mime;
  bool operator==(const ImageKind&) const = default;
};

inline constexpr std::uint64_t kLogoImageCap = 5'242'880;
inline constexpr std::uint64_t kDataUrlImageCap = 15'728'640;

// PNG, JPEG or WebP by the leading bytes; GIF is not among them.
std::optional<ImageKind> detect_image_kind(std::string_view bytes);
// "GIF87a" or "GIF89a" at the start.
std::optional<ImageKind> detect_gif(std::string_view bytes);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64_encode(std::string_view bytes);
// "data:" + mime + ";base64," + Base64 of the bytes.
std::string image_data_url(std::string_view mime, std::string_view bytes);

// A stored image as the page gets it.
struct ImagePick {
  std::string path;  // lossy UTF-8 of the stored file's absolute path
  std::string data_url;
  bool operator==(const ImagePick&) const = default;
};
// {"path", "data_url"}.
Json image_pick_to_json(const ImagePick& pick);
// null for nothing chosen, else the object above.
Json serialize_image_pick(const std::optional<ImagePick>& pick);

// The desktop's file dialog (kdialog, else zenity), waited for until it closes; nothing when the
// user cancelled or no dialog could be shown. Never fails.
std::optional<std::string> choose_image_file();

// "<prefix>" + the first 16 hex digits of the content's SHA-256 + "." + extension.
std::string content_file_name(std::string_view prefix, std::string_view bytes, std::string_view extension);

// Nothing chosen, the stored logo, or the refusal text.
std::expected<std::optional<ImagePick>, std::string> pick_logo_image();

// The data URL of a stored image below `base`; nothing for every path it does not serve.
std::expected<std::optional<std::string>, std::string> read_image_data_url(std::string_view path,
                                                                           const std::filesystem::path& base);

// The system's own text of an error (an Io error's text, else its English display text).
std::string error_text(const lib::AppError& e);

commands::Outcome v2_pick_logo_image_file(const commands::Args& args);
commands::Outcome v2_read_logo_image_data_url(const commands::Args& args);

}  // namespace zarnwick::images
