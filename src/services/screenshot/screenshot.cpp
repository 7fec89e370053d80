/*
 * Stores a base64 picture from the page as a PNG file and answers with a path fit for display. The
 * caller's name hint is reduced to a slug, and slug, time stamp and counter form the file name.
 * Saving checks the input first, then tries one name after another until a write succeeds on a
 * free one. Each failure comes back as localized text, which the command handler wraps into a
 * failed outcome.
 */
#include "services/screenshot/screenshot.hpp"

#include <fmt/format.h>

#include "images/image_data_url.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "logging/sanitize.hpp"

namespace zarnwick::services::screenshot {
namespace fs = std::filesystem;

namespace {

// The eight bytes every PNG file starts with. The \x89 escape ends before the P because P is no
// hex digit.
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

std::string save_failed(std::string_view detail) {
  return fmt::format(fmt::runtime(lib::lang_text("Screenshot konnte nicht gespeichert werden: {}",
                                                 "The screenshot could not be saved: {}")),
                     detail);
}

}  // namespace

// An error comes back only when there is neither a pictures folder nor a home folder. The folder
// is named here, not created.
lib::Result<fs::path> screenshot_dir() {
  if (auto pictures = lib::user_pictures_dir()) return *pictures / "Screenshots";
  auto home = lib::user_home_dir();
  if (!home) return std::unexpected(home.error());
  return *home / "Screenshots";
}

std::string screenshot_slug(std::string_view name_hint) {
  std::string slug;
  // Works on bytes, so a multi-byte character collapses into one hyphen: "Grün" gives "gr-n", and
  // "My Shell: v2" gives "my-shell-v2".
  for (char c : name_hint) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      slug.push_back(c);
    } else if (!slug.ends_with('-')) {
      slug.push_back('-');
    }
  }
  // Runs are already collapsed, so there is at most one hyphen to cut at the front. When the hint
  // held no letter or digit, npos leads to an empty slug.
  const auto first = slug.find_first_not_of('-');
  slug = first == std::string::npos ? std::string() : slug.substr(first);
  while (slug.ends_with('-')) slug.pop_back();
  // The cut can land right behind a hyphen, so trailing hyphens are stripped once more afterwards.
  // The slug is pure ASCII by now, so no character is split.
  if (slug.size() > 40) slug.resize(40);
  while (slug.ends_with('-')) slug.pop_back();
  return slug.empty() ? std::string("terminal") : slug;
}

std::string screenshot_file_name(std::string_view slug, std::time_t when, int counter) {
  struct tm local {};
  ::localtime_r(&when, &local);
  char stamp[32];
  // strftime returns the length without the terminator, 15 characters for this pattern. With slug
  // "terminal" and counter 2 the name is "zarnwick-terminal-", the stamp and "-2.png".
  const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string suffix = counter <= 1 ? std::string() : fmt::format("-{}", counter);
  return fmt::format("zarnwick-{}-{}{}.png", slug, std::string_view(stamp, n), suffix);
}

std::expected<std::string, std::string> save_screenshot_png(std::string_view png_base64, std::string_view name_hint) {
  // The clock is read once, so all names tried for one picture share the same stamp.
  return save_screenshot_png(png_base64, name_hint, std::time(nullptr));
}

std::expected<std::string, std::string> save_screenshot_png(std::string_view png_base64, std::string_view name_hint,
                                                            std::time_t when) {
  auto folder = screenshot_dir();
  if (!folder) {
    return std::unexpected(fmt::format(fmt::runtime(lib::lang_text("Kein Ordner für Screenshots gefunden: {}",
                                                                   "No folder for screenshots found: {}")),
                                       lib::describe_app_error(folder.error())));
  }
  auto bytes = images::decode_image_data_url(png_base64);
  if (!bytes) return std::unexpected(bytes.error());
  // The limit applies to the decoded bytes, not to the longer base64 text. Exactly 15 MiB,
  // 15728640 bytes, still passes.
  if (bytes->size() > kMaxScreenshotBytes) {
    return std::unexpected(lib::lang_text("Der Screenshot ist zu groß (höchstens 15 MiB).",
                                          "The screenshot is too large (at most 15 MiB)."));
  }
  // Only the signature is compared; the rest of the picture is stored as it came.
  if (!std::string_view(*bytes).starts_with(kPngSignature)) {
    return std::unexpected(lib::lang_text("Das ist kein gültiges PNG-Bild.", "This is not a valid PNG image."));
  }
  const std::string slug = screenshot_slug(name_hint);
  // The write itself finds out whether a name is taken. A separate check beforehand would leave a
  // gap in which a second save within the same second could claim the name.
  for (int counter = 1; counter <= kMaxNameCounter; ++counter) {
    const fs::path target = *folder / screenshot_file_name(slug, when, counter);
    auto written = lib::atomic_write_new(target, *bytes);
    if (written) {
      if (auto below = logging::home_relative_text(target)) return *below;
      return lib::path_to_lossy_text(target);
    }
    // Only a taken name is worth another try. Any other error ends the loop, since the next
    // counter would not cure it.
    if (!written.error().is_io(lib::IoKind::AlreadyExists)) {
      return std::unexpected(save_failed(lib::describe_app_error(written.error())));
    }
  }
  return std::unexpected(lib::lang_text("Screenshot konnte nicht gespeichert werden: kein freier Dateiname.",
                                        "The screenshot could not be saved: no free file name."));
}

commands::Outcome v2_save_screenshot_png(const commands::Args& args) {
  auto saved = save_screenshot_png(args.text("pngBase64"), args.text("nameHint"));
  if (!saved) return commands::fail_message(std::move(saved.error()));
  return commands::ok(std::move(*saved));
}

}  // namespace zarnwick::services::screenshot
