/*
 * Recognises images by their first bytes, encodes them as data URLs, and carries the file dialog
 * and the logo folder's commands. A picked logo is checked, copied into the logo folder under a
 * name made from its content, and returned with its new path and data URL. Reading back goes the
 * other way: read_image_data_url takes a path and a base folder and serves only regular image
 * files within that folder. The background commands use the same dialog, naming and reading
 * helpers, so a change to these affects both kinds of image.
 */
#include "images/image_file.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "adapters/terminal_rules.hpp"
#include "design/validation/text_checks.hpp"
#include "images/texts.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "system/image_header.hpp"
#include "system/process/process.hpp"

namespace zarnwick::images {
namespace fs = std::filesystem;
namespace process = system::process;
using lib::lang_text;

namespace {

constexpr ImageKind kPng{"png", "image/png"};
constexpr ImageKind kJpeg{"jpg", "image/jpeg"};
constexpr ImageKind kWebp{"webp", "image/webp"};
constexpr ImageKind kGif{"gif", "image/gif"};

// A process ended by a signal has no exit code; -1 keeps it apart from 0 and from the 1 that
// choose_image_file tests for.
int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

std::optional<std::string> chosen_path(const process::DialogResult& r) {
  // Output counts only after exit code 0. Trimming removes the line end that follows the printed
  // path, and empty output is treated as no choice.
  if (exit_code(r.status) != 0) return std::nullopt;
  std::string text = lib::lossy_utf8(r.out);
  std::string trimmed(lib::trim_unicode(text));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::string too_large_logo() {
  return lang_text("Bilddatei ist zu groß (max. 5 MB) oder keine reguläre Datei.",
                   "The image file is too large (max. 5 MB) or not a regular file.");
}

// GIF is accepted for logos and when reading an image back, but not by detect_image_kind alone,
// which the wallpaper import uses.
std::optional<ImageKind> kind_with_gif(std::string_view bytes) {
  if (auto gif = detect_gif(bytes)) return gif;
  return detect_image_kind(bytes);
}

// Component-wise: `inner` is `outer` or lies below it.
bool lies_inside(const fs::path& inner, const fs::path& outer) {
  // Comparing components instead of characters keeps "/a/bc" from counting as inside "/a/b". Both
  // paths must be resolved beforehand, because ".." is compared here like an ordinary name.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty() && std::next(o) == outer.end()) break;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// Two Base64 characters for every 12-bit value: one lookup per half of a 3-byte group.
constexpr std::array<char, 8192> make_pair_table() {
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::array<char, 8192> t{};
  for (std::size_t v = 0; v < 4096; ++v) {
    // The upper 6 bits select the first character and the lower 6 the second: 1238 is 19 * 64 + 22
    // and gives "TW".
    t[2 * v] = kAlphabet[v >> 6];
    t[2 * v + 1] = kAlphabet[v & 63];
  }
  return t;
}
constexpr auto kPairs = make_pair_table();

// Standard Base64 with "=" padding, appended to `out`.
void append_base64(std::string& out, std::string_view bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const std::size_t head = out.size();
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8. The
  // resize may move the buffer, so the write pointer is taken after it, and bytes must not point
  // into out.
  out.resize(head + (n + 2) / 3 * 4);
  char* o = out.data() + head;
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3, o += 4) {
    // "Man" is 0x4d616e; its halves 0x4d6 and 0x16e look up "TW" and "Fu".
    const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    std::memcpy(o, &kPairs[2 * (v >> 12)], 2);
    std::memcpy(o + 2, &kPairs[2 * (v & 0xfff)], 2);
  }
  if (const std::size_t rest = n - i; rest > 0) {
    // Missing bytes count as zero. One byte left gives two characters and "==", two bytes give
    // three and "=": "Ma" becomes "TWE=".
    const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (rest == 2 ? std::uint32_t{in[i + 1]} << 8 : 0);
    std::memcpy(o, &kPairs[2 * (v >> 12)], 2);
    // For an index below 64 the second character of the pair is the single character wanted, so no
    // separate alphabet is needed.
    o[2] = rest == 2 ? kPairs[2 * ((v >> 6) & 63) + 1] : '=';
    o[3] = '=';
  }
}

}  // namespace

std::optional<ImageKind> detect_image_kind(std::string_view b) {
  if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return kPng;
  if (b.size() >= 3 && b.substr(0, 3) == "\xff\xd8\xff") return kJpeg;
  // The four bytes between the two tags hold the RIFF size and are not compared. The length test
  // must come first, since substr throws when its start lies beyond the end.
  if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return kWebp;
  return std::nullopt;
}

std::optional<ImageKind> detect_gif(std::string_view b) {
  if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) return kGif;
  return std::nullopt;
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  append_base64(out, bytes);
  return out;
}

std::string image_data_url(std::string_view mime, std::string_view bytes) {
  std::string out;
  // 5 and 8 are the lengths of "data:" and ";base64,", so the buffer has its final size from the
  // start.
  out.reserve(5 + mime.size() + 8 + (bytes.size() + 2) / 3 * 4);
  out.append("data:").append(mime).append(";base64,");
  append_base64(out, bytes);
  return out;
}

Json image_pick_to_json(const ImagePick& pick) {
  Json out = Json::object();
  out["path"] = pick.path;
  out["data_url"] = pick.data_url;
  return out;
}

Json serialize_image_pick(const std::optional<ImagePick>& pick) {
  return pick ? image_pick_to_json(*pick) : Json(nullptr);
}

std::optional<std::string> choose_image_file() {
  const char* home = std::getenv("HOME");
  // A home path that is not valid UTF-8 is not passed on; the dialog then starts in the current
  // folder.
  const std::string start = home && lib::is_valid_utf8(home) ? std::string(home) : std::string(".");
  if (auto kdialog = process::find_executable("kdialog")) {
    auto r = process::run_dialog(*kdialog, {"--getopenfilename", start, "Images (*.png *.jpg *.jpeg *.webp *.bmp *.svg *.gif)"});
    if (r) {
      if (auto path = chosen_path(*r)) return path;
      // Exit code 1 is taken as a cancelled dialog and ends the search, so the user does not get a
      // second one. Any other outcome without a path, such as a crash, goes on to zenity.
      if (exit_code(r->status) == 1) return std::nullopt;
    }
  }
  if (auto zenity = process::find_executable("zenity")) {
    auto r = process::run_dialog(*zenity, {"--file-selection", "--title=Wallpaper auswählen",
                                  "--file-filter=Images | *.png *.jpg *.jpeg *.webp *.bmp *.svg *.gif"});
    if (r) return chosen_path(*r);
  }
  return std::nullopt;
}

std::string content_file_name(std::string_view prefix, std::string_view bytes, std::string_view extension) {
  // The first 16 hex digits of the SHA-256 stand for 64 bits of the content; equal bytes with the
  // same prefix and extension give the same name.
  return fmt::format("{}{}.{}", prefix, lib::sha256_hex(bytes).substr(0, 16), extension);
}

std::string error_text(const lib::AppError& e) {
  // I/O errors give their bare text, because callers put it into a sentence of their own.
  if (const auto* io = e.io_error()) return io->text;
  return lib::describe_app_error(e);
}

// An empty optional means that nothing was chosen and is a success; errors carry the text to show.
std::expected<std::optional<ImagePick>, std::string> pick_logo_image() {
  auto chosen = choose_image_file();
  if (!chosen) return std::optional<ImagePick>();
  auto folder = lib::logos_dir();
  if (!folder) return std::unexpected(lib::describe_app_error(folder.error()));
  if (!design::validation::is_safe_path_text(*chosen))
    return std::unexpected(lang_text("Bitte eine gültige lokale Bilddatei (.png, .jpg, .webp, .gif) wählen.",
                                     "Please choose a valid local image file (.png, .jpg, .webp, .gif)."));
  const fs::path source(*chosen);
  struct stat st {};
  // lstat does not follow links, so a symbolic link is refused as not regular, unlike in
  // import_wallpaper_file.
  if (::lstat(source.c_str(), &st) != 0)
    return std::unexpected(with_text("Bild nicht lesbar: {}", "Image cannot be read: {}",
                                     error_text(lib::AppError::from_errno(errno))));
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kLogoImageCap)
    return std::unexpected(too_large_logo());
  // Reading up to one byte past the cap lets the next size check notice a file that grew after
  // lstat.
  auto bytes = lib::read_file_head(source, kLogoImageCap + 1, false);
  if (!bytes)
    return std::unexpected(with_text("Bild konnte nicht gelesen werden: {}", "The image could not be read: {}",
                                     error_text(bytes.error())));
  if (bytes->size() > kLogoImageCap) return std::unexpected(too_large_logo());
  auto kind = kind_with_gif(*bytes);
  if (!kind)
    return std::unexpected(lang_text("Die Datei ist kein Bild (PNG, JPEG, WebP oder GIF).",
                                     "The file is not an image (PNG, JPEG, WebP or GIF)."));
  if (auto refusal = system::check_image_dimensions(*bytes)) return std::unexpected(std::move(*refusal));
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec)
    return std::unexpected(with_text("Logo-Ordner konnte nicht angelegt werden: {}",
                                     "The logo folder could not be created: {}",
                                     error_text(lib::AppError::from_error_code(ec))));
  // The extension comes from the detected kind and not from the chosen file's name, so a PNG named
  // "x.jpg" is stored as ".png".
  const fs::path target = *folder / content_file_name("logo-", *bytes, kind->extension);
  if (!fs::exists(fs::symlink_status(target, ec))) {
    if (auto written = lib::atomic_write(target, *bytes); !written)
      return std::unexpected(with_text("Bild konnte nicht gesichert werden: {}", "The image could not be saved: {}",
                                       lib::describe_app_error(written.error())));
  }
  return ImagePick{lib::path_to_lossy_text(target), image_data_url(kind->mime, *bytes)};
}

// Three outcomes: the data URL, an empty optional when the path is not one to serve, and an error
// text when the file is too large or reading fails.
std::expected<std::optional<std::string>, std::string> read_image_data_url(std::string_view path,
                                                                           const fs::path& base) {
  const std::optional<std::string> none;
  if (adapters::check_background_image_path(path) || path.empty() || path.front() != '/') return none;
  std::error_code ec;
  // A base folder that does not exist yet fails here and gives the empty answer.
  const fs::path root = fs::canonical(base, ec);
  if (ec) return none;
  const fs::path given(path);
  const fs::path parent = given.parent_path();
  if (parent.empty()) return none;
  // Only the parent is resolved, so links and ".." in it are gone before the comparison with the
  // base. The last component stays as given, and the lstat below refuses it if it is a link
  // itself.
  const fs::path folder = fs::canonical(parent, ec);
  if (ec || !lies_inside(folder, root)) return none;
  const fs::path name = given.filename();
  // A path with a trailing slash has no file name and is not served.
  if (name.empty()) return none;
  const fs::path entry = folder / name;
  struct stat st {};
  if (::lstat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return none;
  if (static_cast<std::uint64_t>(st.st_size) > kDataUrlImageCap) return std::unexpected(image_too_large());
  auto bytes = lib::read_file_head(entry, kDataUrlImageCap + 1, false);
  if (!bytes)
    return std::unexpected(with_text("Bild konnte nicht gelesen werden: {}", "Could not read the image: {}",
                                     error_text(bytes.error())));
  if (bytes->size() > kDataUrlImageCap) return std::unexpected(image_too_large());
  auto kind = kind_with_gif(*bytes);
  if (!kind) return none;
  return image_data_url(kind->mime, *bytes);
}

commands::Outcome v2_pick_logo_image_file(const commands::Args&) {
  auto picked = pick_logo_image();
  if (!picked) return commands::fail_message(std::move(picked.error()));
  return commands::ok(serialize_image_pick(*picked));
}

commands::Outcome v2_read_logo_image_data_url(const commands::Args& args) {
  auto folder = lib::logos_dir();
  if (!folder) return commands::fail_message(lib::describe_app_error(folder.error()));
  auto url = read_image_data_url(args.text("path"), *folder);
  if (!url) return commands::fail_message(std::move(url.error()));
  // The inner optional becomes JSON null, so the page can tell an image that is not served from a
  // failure.
  return commands::ok(*url ? Json(**url) : Json(nullptr));
}

}  // namespace zarnwick::images
