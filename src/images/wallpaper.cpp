/*
 * Finds the picture the desktop shows as its wallpaper and decides whether an image path from
 * outside may be used. Detection picks a source by the desktop's name, collects candidate paths
 * from Plasma's settings file or from gsettings, and takes the first one that validate_image_path
 * accepts. Both sources pass their raw values through wallpaper_uri_to_path. Problems during
 * detection end as a reason string, which the adopting command turns into a message for the user.
 * Nothing is remembered between calls.
 */
#include "images/wallpaper.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "design/validation/text_checks.hpp"
#include "images/background.hpp"
#include "images/image_file.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "system/image_header.hpp"
#include "system/process/process.hpp"

namespace zarnwick::images {
namespace fs = std::filesystem;
using lib::lang_text;

namespace {

// 2 MiB; a larger settings file is treated like a missing one.
constexpr std::uint64_t kAppletsrcCap = 2'097'152;
// 256 KiB from the start of an image, in which its dimensions are looked for.
constexpr std::size_t kImageHeadBytes = 262'144;
constexpr std::size_t kProbeCap = 65'536;

lib::Unexpected refuse(std::string_view german, std::string_view english) {
  return lib::Unexpected(lib::AppError::invalid_input(lang_text(german, english)));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two bytes read as an unsigned hexadecimal number, a leading "+" allowed as the standard
// parser allows it.
int two_hex(char a, char b) {
  // Only the first place may hold the sign: "+a" gives 10, "a+" gives -1.
  const int low = hex_value(b);
  if (low < 0) return -1;
  if (a == '+') return low;
  const int high = hex_value(a);
  return high < 0 ? -1 : high * 16 + low;
}

// Decodes in a single pass, so "%2520" becomes "%20" and not a space. An escape that is cut short
// or has no valid digits stays as written. The result is raw bytes and need not be UTF-8.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      if (const int v = two_hex(s[i + 1], s[i + 2]); v >= 0) {
        out.push_back(static_cast<char>(v));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A missing, oversized or unreadable file gives nothing, which detection later reports as
// "not_found".
std::optional<std::string> kde_settings_text() {
  auto config = lib::user_config_dir();
  if (!config) return std::nullopt;
  const fs::path file = *config / "plasma-org.kde.plasma.desktop-appletsrc";
  struct stat st {};
  // The type is checked before the file is opened, as opening a pipe could block. stat follows
  // links, so a linked settings file is accepted.
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kAppletsrcCap)
    return std::nullopt;
  auto text = lib::read_text_file(file);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace

commands::Json wallpaper_detection_to_json(const WallpaperDetection& d) {
  using commands::Json;
  auto text_or_null = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
  Json out = Json::object();
  out["path"] = text_or_null(d.path);
  out["source"] = text_or_null(d.source);
  out["reason"] = text_or_null(d.reason);
  return out;
}

std::optional<std::string> wallpaper_uri_to_path(std::string_view value) {
  // gsettings prints its value in quotes and with a line feed, which has to go first or the
  // closing quote would not be last. Single quotes are removed before double ones, so a value with
  // double quotes outside and single ones inside keeps the inner pair and is refused below.
  std::string_view v = lib::trim_unicode(value);
  while (!v.empty() && v.front() == '\'') v.remove_prefix(1);
  while (!v.empty() && v.back() == '\'') v.remove_suffix(1);
  while (!v.empty() && v.front() == '"') v.remove_prefix(1);
  while (!v.empty() && v.back() == '"') v.remove_suffix(1);
  if (v.empty()) return std::nullopt;
  if (v.size() > 6 && v.starts_with("file://")) {
    std::string_view rest = v.substr(7);
    if (rest.size() > 8 && rest.starts_with("localhost")) rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    return lib::lossy_utf8(percent_decode(rest));
  }
  // A plain path is not percent-decoded: "%20" in it is part of the file name.
  if (v.front() == '/') return std::string(v);
  return std::nullopt;
}

// Section headers are ignored, so the lines of all sections count and duplicates stay. The key
// must begin the trimmed line: "PreviewImage=" does not match.
std::vector<std::string> kde_wallpaper_candidates(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    line = lib::trim_unicode(line);
    if (!line.starts_with("Image=")) continue;
    if (auto path = wallpaper_uri_to_path(line.substr(6))) out.push_back(std::move(*path));
  }
  return out;
}

std::optional<std::string> gsettings_background_uri(const std::string& gsettings, std::string_view key) {
  auto out = system::process::run_probe(gsettings, {"get", "org.gnome.desktop.background", std::string(key)},
                                        kProbeCap, {});
  if (!out || !out->success) return std::nullopt;
  return wallpaper_uri_to_path(out->stdout_text);
}

// Callers have to go on with the returned path, since the checks below were made on that one and
// not on the text passed in.
lib::Result<std::string> validate_image_path(std::string_view path) {
  const std::string_view trimmed = lib::trim_unicode(path);
  if (trimmed.size() > 4096 || !design::validation::is_single_line_text(trimmed))
    return refuse("der Bildpfad muss 1 bis 4096 Zeichen lang sein und darf keine Steuerzeichen enthalten",
                  "image path must be 1–4096 characters without control characters");
  if (trimmed.front() != '/') return refuse("der Bildpfad muss absolut sein", "image path must be absolute");
  std::error_code ec;
  // Resolves links and "..", and fails for a missing file. Size, content and extension are
  // therefore those of the target: a link "wall" to "a.png" is judged as "a.png".
  const fs::path canonical = fs::canonical(fs::path(trimmed), ec);
  if (ec)
    return refuse("die Bilddatei gibt es nicht oder sie ist nicht lesbar", "image file does not exist or is not readable");
  struct stat st {};
  if (::stat(canonical.c_str(), &st) != 0) return refuse("die Bilddatei ist nicht lesbar", "image file is not readable");
  // Folders are refused here too, so a wallpaper setting that names a folder ends as
  // "not_an_image" in the detection.
  if (!S_ISREG(st.st_mode)) return refuse("der Bildpfad muss eine normale Datei sein", "image path must be a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > kMaxPaletteImageBytes)
    return refuse("die Bilddatei ist größer als 128 MiB", "image file is larger than 128 MiB");
  const std::string head = lib::read_file_head(canonical, kImageHeadBytes, true).value_or(std::string());
  const auto dims = system::read_image_dimensions(head);
  // Dimensions are held to the limits only if they were found; an image without readable ones
  // still has to pass the extension check.
  if (dims.found)
    if (auto e = system::image_size_error(system::check_image_dimensions(head), dims.width, dims.height))
      return lib::Unexpected(std::move(*e));
  const std::string ext = canonical.extension().string();
  // extension() includes the dot, so ".png" is passed on as "png". Without an extension there is
  // nothing to cut, and substr(1) on the empty text would throw.
  if (!system::is_supported_image_extension(ext.empty() ? std::nullopt : std::optional<std::string_view>(std::string_view(ext).substr(1))))
    return lib::Unexpected(lib::AppError::invalid_input(
        fmt::format(fmt::runtime(lang_text("nicht unterstützter Bildtyp (erlaubt: {})", "unsupported image type (allowed: {})")),
                    "png, jpg, jpeg, webp, bmp, gif, tif, tiff")));
  return lib::path_to_lossy_text(canonical);
}

WallpaperDetection detect_desktop_wallpaper() {
  const char* raw = std::getenv("XDG_CURRENT_DESKTOP");
  const std::string desktop = upper_ascii(raw ? raw : "");
  WallpaperDetection d;
  std::vector<std::string> candidates;
  // The variable can be a list such as "ubuntu:GNOME", hence the search within it. A value naming
  // both desktops is treated as KDE.
  if (desktop.find("KDE") != std::string::npos || desktop.find("PLASMA") != std::string::npos) {
    d.source = "kde";
    if (auto text = kde_settings_text()) candidates = kde_wallpaper_candidates(*text);
  } else if (desktop.find("GNOME") != std::string::npos) {
    d.source = "gnome";
    if (auto gsettings = system::process::find_executable("gsettings"))
      for (std::string_view key : {"picture-uri-dark", "picture-uri"})
        if (auto path = gsettings_background_uri(*gsettings, key)) candidates.push_back(std::move(*path));
  } else {
    d.reason = "unsupported_desktop";
    return d;
  }
  if (candidates.empty()) {
    d.reason = "not_found";
    return d;
  }
  for (const auto& candidate : candidates)
    if (auto ok = validate_image_path(candidate)) {
      d.path = std::move(*ok);
      return d;
    }
  // There were candidates, but each was refused. The single causes, such as a deleted file or one
  // that is too large, are dropped.
  d.reason = "not_an_image";
  return d;
}

commands::Outcome detect_wallpaper_cmd(const commands::Args&) {
  return commands::ok(wallpaper_detection_to_json(detect_desktop_wallpaper()));
}

// The target folder is settled before the desktop is asked, so detection does not run when there
// is no place to import to.
commands::Outcome v2_adopt_desktop_wallpaper(const commands::Args&) {
  auto folder = wallpapers_dir();
  if (!folder) return commands::fail_message(std::move(folder.error()));
  const WallpaperDetection d = detect_desktop_wallpaper();
  if (!d.path) {
    if (d.reason == "not_an_image")
      return commands::fail_message(
          lang_text("Das Desktop-Hintergrundbild ist keine einzelne Bilddatei. Bitte eine Datei wählen.",
                    "The desktop wallpaper is not a single image file. Please choose a file."));
    if (d.reason == "unsupported_desktop")
      return commands::fail_message(
          lang_text("Das Hintergrundbild dieses Desktops lässt sich nicht erkennen. Bitte eine Datei wählen.",
                    "The wallpaper of this desktop cannot be detected. Please choose a file."));
    // The remaining reason is "not_found". A new reason in the detection would get this text too,
    // unless it has a branch above.
    return commands::fail_message(
        lang_text("Es wurde kein Desktop-Hintergrundbild gefunden. Bitte eine Datei wählen.",
                  "No desktop wallpaper was found. Please choose a file."));
  }
  auto pick = import_wallpaper_file(*d.path, *folder);
  if (!pick) return commands::fail_message(std::move(pick.error()));
  return commands::ok(image_pick_to_json(*pick));
}

// Hands back the bare path without checking or importing it; null stands for no choice.
commands::Outcome pick_wallpaper_file_cmd(const commands::Args&) {
  auto chosen = choose_image_file();
  return commands::ok(chosen ? Json(*chosen) : Json(nullptr));
}

}  // namespace zarnwick::images
