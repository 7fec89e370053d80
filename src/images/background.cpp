/*
 * Brings images into the wallpaper folder and edits the background settings of a terminal's draft.
 * The file dialog and the bytes sent by the page both end in store_wallpaper_bytes, which checks
 * the bytes, names the file after its content and returns the path with a data URL. Choosing an
 * image does not touch the draft; v2_save_draft_background_image does that with a path and
 * settings of its own. The draft keeps two linked facts, the image record and the marker for a
 * deliberate removal, and the save command updates them together.
 */
#include "images/background.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "adapters/registry/registry.hpp"
#include "adapters/terminal_rules.hpp"
#include "design/model/record_json.hpp"
#include "design/validation/text_checks.hpp"
#include "images/image_data_url.hpp"
#include "images/texts.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "system/image_header.hpp"
#include "workbench/draft/colors.hpp"
#include "workbench/draft/edit.hpp"

namespace zarnwick::images {
namespace fs = std::filesystem;
namespace model = design::model;
using design::document::DesignModel;
using lib::lang_text;

namespace {

std::string not_absolute() { return lang_text("Der Bildpfad muss absolut sein.", "The image path must be absolute."); }

commands::Outcome pick_reply(std::expected<ImagePick, std::string> pick) {
  if (!pick) return commands::fail_message(std::move(pick.error()));
  return commands::ok(image_pick_to_json(*pick));
}

// The values the page sent; unset ones are not given.
struct BackgroundChange {
  // Not given leaves the image as it is, while an empty string removes it.
  std::optional<std::string> path;
  std::optional<model::ImageFit> fit;
  std::optional<float> visibility;
  std::optional<model::ImageAnchor> position;
  std::optional<bool> linear;
  std::optional<bool> tint_gaps;
  std::optional<model::ImageMirror> flip;
};

// Two layers of result: the outer one fails on an unknown name, the inner one is empty when the
// page sent none. A missing setting is therefore a success and keeps its old value later.
template <class E>
workbench::draft::Checked<std::optional<E>> named(const std::optional<std::string>& text, std::string_view german,
                                            std::string_view english) {
  if (!text) return std::optional<E>();
  if (auto value = model::enum_from_name<E>(*text)) return std::optional<E>(*value);
  return std::unexpected(with_text(german, english, *text));
}

// The live terminal's background image, as its adapter reads it; nothing on any failure.
std::optional<model::BackgroundImageModel> live_background_image(const std::string& terminal) {
  const auto registry = adapters::build_adapter_registry();
  auto adapter = adapters::find_terminal_adapter(registry.terminals, terminal);
  if (!adapter) return std::nullopt;
  auto current = adapter->adapter_read_current();
  // Two separate cases: the read failed, or it succeeded without giving a design.
  if (!current || !*current) return std::nullopt;
  return (*current)->background_image;
}

}  // namespace

// Only names the folder; store_wallpaper_bytes creates it when a new image has to be written.
std::expected<fs::path, std::string> wallpapers_dir() {
  auto dir = lib::wallpapers_dir();
  if (!dir) return std::unexpected(lib::describe_app_error(dir.error()));
  return *dir;
}

// All checks on the bytes come before the first disk access, so a refused image leaves neither a
// folder nor a file behind.
std::expected<ImagePick, std::string> store_wallpaper_bytes(std::string_view bytes, const fs::path& folder) {
  if (bytes.empty()) return std::unexpected(lang_text("Die Bilddatei ist leer.", "The image file is empty."));
  if (bytes.size() > kDataUrlImageCap) return std::unexpected(image_too_large());
  auto kind = detect_image_kind(bytes);
  if (!kind)
    return std::unexpected(
        lang_text("Bitte ein Bild im Format PNG, JPEG oder WebP wählen.", "Please choose a PNG, JPEG or WebP image."));
  if (auto refusal = system::check_image_dimensions(bytes)) return std::unexpected(std::move(*refusal));
  // The name depends on the bytes and the detected kind, so storing the same image again leads to
  // the same entry and needs no second copy.
  const fs::path entry = folder / content_file_name("wallpaper-", bytes, kind->extension);
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link under this name counts as not regular and
  // is refused below instead of being followed. ENOENT is the one failure that means the name is
  // free; others are reported.
  if (::lstat(entry.c_str(), &st) != 0) {
    if (errno != ENOENT)
      return std::unexpected(with_text("Bilderordner nicht lesbar: {}", "Could not read the image folder: {}",
                                       error_text(lib::AppError::from_errno(errno))));
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
      return std::unexpected(with_text("Bilderordner konnte nicht angelegt werden: {}",
                                       "Could not create the image folder: {}",
                                       error_text(lib::AppError::from_error_code(ec))));
    if (auto written = lib::atomic_write(entry, bytes); !written)
      return std::unexpected(with_text("Bild konnte nicht gesichert werden: {}", "Could not save the image: {}",
                                       lib::describe_app_error(written.error())));
  } else if (!S_ISREG(st.st_mode)) {
    return std::unexpected(with_text("{} ist keine normale Datei und wird nicht überschrieben.",
                                     "{} is not a regular file and will not be overwritten.",
                                     lib::path_to_lossy_text(entry)));
  }
  return ImagePick{lib::path_to_lossy_text(entry), image_data_url(kind->mime, bytes)};
}

std::expected<ImagePick, std::string> import_wallpaper_file(std::string_view path, const fs::path& folder) {
  if (auto refusal = adapters::check_background_image_path(path)) return std::unexpected(std::move(*refusal));
  if (path.empty() || path.front() != '/') return std::unexpected(not_absolute());
  const fs::path source(path);
  struct stat st {};
  // stat follows links, so a link to a regular image is accepted here. The size test below spares
  // reading a file that is already known to be too large.
  if (::stat(source.c_str(), &st) != 0)
    return std::unexpected(
        with_text("Bild nicht lesbar: {}", "Could not read the image: {}", error_text(lib::AppError::from_errno(errno))));
  if (!S_ISREG(st.st_mode))
    return std::unexpected(lang_text("Das ist keine normale Bilddatei.", "This is not a regular image file."));
  if (static_cast<std::uint64_t>(st.st_size) > kDataUrlImageCap) return std::unexpected(image_too_large());
  // One byte more than the cap is requested so that a file that grew after stat is noticed: cap +
  // 1 bytes fail the size check in store_wallpaper_bytes, where exactly cap bytes would pass as a
  // truncated image.
  auto bytes = lib::read_file_head(source, kDataUrlImageCap + 1, true);
  if (!bytes)
    return std::unexpected(
        with_text("Bild konnte nicht gelesen werden: {}", "Could not read the image: {}", error_text(bytes.error())));
  return store_wallpaper_bytes(*bytes, folder);
}

void set_background_image_cleared_flag(DesignModel& draft, bool cleared) {
  // Clearing erases the key instead of storing false, so a draft without the marker has no
  // leftover entry.
  if (cleared) draft.extra[std::string(kBackgroundImageClearedKey)] = true;
  else draft.extra.erase(std::string(kBackgroundImageClearedKey));
}

commands::Outcome v2_pick_background_image_file(const commands::Args&) {
  auto chosen = choose_image_file();
  // No chosen file is a success without a pick, not an error, so a cancelled dialog shows no
  // failure message.
  if (!chosen) return commands::ok();
  auto folder = wallpapers_dir();
  if (!folder) return commands::fail_message(std::move(folder.error()));
  auto pick = import_wallpaper_file(*chosen, *folder);
  if (!pick) return commands::fail_message(std::move(pick.error()));
  return commands::ok(serialize_image_pick(*pick));
}

commands::Outcome v2_import_background_image_bytes(const commands::Args& args) {
  const std::string name = args.text("filename");
  // The file name is only checked, at most 255 characters on a single line, and has no influence
  // on the stored name. An empty one is accepted.
  if (!name.empty() && (!design::validation::is_single_line_text(name) || design::validation::char_count(name) > 255))
    return commands::fail_message(lang_text("Ungültiger Dateiname.", "Invalid file name."));
  auto bytes = decode_image_data_url(args.text("dataBase64"));
  if (!bytes) return commands::fail_message(std::move(bytes.error()));
  auto folder = wallpapers_dir();
  if (!folder) return commands::fail_message(std::move(folder.error()));
  return pick_reply(store_wallpaper_bytes(*bytes, *folder));
}

commands::Outcome v2_read_background_image_data_url(const commands::Args& args) {
  auto folder = wallpapers_dir();
  if (!folder) return commands::fail_message(std::move(folder.error()));
  auto url = read_image_data_url(args.text("path"), *folder);
  if (!url) return commands::fail_message(std::move(url.error()));
  // A path that read_image_data_url does not serve is answered with null; only its errors become
  // failure messages.
  return commands::ok(*url ? Json(**url) : Json(nullptr));
}

commands::Outcome v2_save_draft_background_image(const commands::Args& args) {
  using workbench::draft::Checked;
  // The work is split into three callbacks: the first checks the arguments without seeing the
  // draft, the second applies the change to it, the third builds the reply from the saved design.
  // Anything that can be refused belongs in the first, because the second has no way to report an
  // error.
  return workbench::draft::edit_draft(
      workbench::draft::EditTarget::terminal(args.text("terminalId")),
      [&](const std::string&) -> Checked<BackgroundChange> {
        BackgroundChange c;
        auto fit = named<model::ImageFit>(args.opt_text("fit"), "Unbekannte Bildanpassung „{}“.", "Unknown image fit '{}'.");
        if (!fit) return std::unexpected(fit.error());
        auto position = named<model::ImageAnchor>(args.opt_text("position"), "Unbekannte Bildposition „{}“.",
                                                  "Unknown image position '{}'.");
        if (!position) return std::unexpected(position.error());
        auto flip = named<model::ImageMirror>(args.opt_text("flip"), "Unbekannte Spiegelung „{}“.", "Unknown mirroring '{}'.");
        if (!flip) return std::unexpected(flip.error());
        c.fit = *fit;
        c.position = *position;
        c.flip = *flip;
        c.visibility = args.opt_f32("visibility");
        // Both ends are allowed, so 0 and 1 pass; NaN and infinities are refused.
        if (c.visibility && !(std::isfinite(*c.visibility) && *c.visibility >= 0.0f && *c.visibility <= 1.0f))
          return std::unexpected(lang_text("Die Bild-Sichtbarkeit muss zwischen 0 und 1 liegen.",
                                           "The image visibility must be between 0 and 1."));
        c.path = args.opt_text("path");
        // An empty path is the request to remove the image and must skip the path checks, which
        // would refuse it as not absolute.
        if (c.path && !c.path->empty()) {
          if (auto refusal = adapters::check_background_image_path(*c.path)) return std::unexpected(std::move(*refusal));
          if (c.path->front() != '/') return std::unexpected(not_absolute());
        }
        c.linear = args.opt_bool("linear");
        c.tint_gaps = args.opt_bool("tintGaps");
        return c;
      },
      [](DesignModel& draft, const BackgroundChange& c, const std::string& terminal) {
        auto& image = draft.global.background_image;
        // Removal wins over all other settings in the same change. The marker records that the
        // missing image is intended, which keeps a later settings change from fetching the live
        // image again.
        if (c.path && c.path->empty()) {
          image.reset();
          set_background_image_cleared_flag(draft, true);
          return;
        }
        std::optional<model::BackgroundImageModel> base;
        // With only settings sent and no image in the draft, the live image is the starting point:
        // sending just visibility 0.5 keeps the live path and fit. A new path skips this, so
        // settings not sent with it take the model's defaults rather than those of the live image.
        if (!c.path && !image && !workbench::draft::marker_is_true(draft, kBackgroundImageClearedKey))
          base = live_background_image(terminal);
        // A new path ends the removed state; a change of settings alone leaves the marker as it
        // is.
        if (c.path) set_background_image_cleared_flag(draft, false);
        // The draft's own image comes first, then the live one, then a default record; the given
        // values are laid over it.
        model::BackgroundImageModel record = image ? *image : base ? *base : model::BackgroundImageModel{};
        if (c.path) record.path = *c.path;
        if (c.fit) record.fit = *c.fit;
        if (c.visibility) record.visibility = *c.visibility;
        if (c.position) record.position = *c.position;
        if (c.linear) record.linear = *c.linear;
        if (c.tint_gaps) record.tint_gaps = *c.tint_gaps;
        if (c.flip) record.flip = *c.flip;
        image = std::move(record);
      },
      [](const DesignModel& saved, const BackgroundChange&, const std::string& terminal) {
        Json reply = Json::object();
        reply["terminal_id"] = terminal;
        reply["zone_id"] = "background_image";
        // The background colour of the saved palette, or an empty string when that role has none.
        reply["hex_color"] =
            design::document::palette_role_hex(saved, model::PaletteRole::Background).value_or(std::string());
        reply["draft_dirty"] = true;
        return reply;
      });
}

}  // namespace zarnwick::images
