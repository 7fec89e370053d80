/*
 * Turns an image into a set of role colours by running matugen and reading the JSON it prints. The
 * mode and the image path are checked before the program starts, its run is bounded in time and
 * output, and the parsed "colors" object is then walked once along a fixed table of roles. A
 * failure at one of these stages returns at once as an AppError, so a half-filled palette never
 * reaches the caller. The command at the end only unpacks the arguments and turns the result into
 * JSON.
 */
#include "images/palette.hpp"

#include <array>

#include <fmt/format.h>

#include "images/texts.hpp"
#include "images/wallpaper.hpp"
#include "lib/text_safety.hpp"
#include "lib/unicode.hpp"
#include "platform/json/json.hpp"
#include "system/process/process.hpp"

namespace zarnwick::images {
namespace process = system::process;
using design::model::PaletteRole;
using lib::AppError;
using lib::lang_text;

namespace {

// Ties a name in matugen's scheme to a palette role. `required` decides what a missing entry
// means: an error, or a role that is left out.
struct RoleRow {
  std::string_view scheme;
  PaletteRole role;
  bool required;
};

// One scheme name may feed several roles: "primary" gives both the accent and the cursor. The rows
// are handled in this order, so the required ones report a missing colour first. The count belongs
// to the type and has to grow with a new row.
constexpr std::array<RoleRow, 13> kRoleRows{{
    {"background", PaletteRole::Background, true},
    {"on_background", PaletteRole::Foreground, true},
    {"primary", PaletteRole::Accent, true},
    {"error", PaletteRole::Error, true},
    {"primary", PaletteRole::Cursor, false},
    {"on_primary", PaletteRole::CursorText, false},
    {"secondary_container", PaletteRole::Selection, false},
    {"on_secondary_container", PaletteRole::SelectionForeground, false},
    {"outline", PaletteRole::MutedText, false},
    {"secondary", PaletteRole::Directory, false},
    {"tertiary", PaletteRole::Git, false},
    {"surface_container", PaletteRole::PromptBackground, false},
    {"on_surface", PaletteRole::PromptForeground, false},
}};

// Exactly seven bytes, digits in either case: "#1a2B3c" passes, "#abc" and "#11223344" do not.
bool is_rrggbb(std::string_view t) {
  if (t.size() != 7 || t[0] != '#') return false;
  for (char c : t.substr(1))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// The first `n` Unicode scalar values of a text.
std::string_view first_chars(std::string_view text, std::size_t n) {
  // The decoder moves `pos` by whole characters, so the cut does not split one: "äb" with n = 1
  // gives the two bytes of "ä".
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < text.size(); ++i) lib::decode_utf8_at(text, pos);
  return text.substr(0, pos);
}

// The colour text of a scheme entry for the mode ("default" only when the mode is absent).
const std::string* color_text(const commands::Json& colors, std::string_view scheme, std::string_view mode) {
  const auto* entry = platform::json::find_member(colors, scheme);
  if (!entry || !entry->is_object()) return nullptr;
  const auto* variant = platform::json::find_member(*entry, mode);
  // The fallback covers only a missing mode. A mode that is present but is not an object gives
  // nullptr below, even where "default" would have a colour.
  if (!variant) variant = platform::json::find_member(*entry, "default");
  if (!variant || !variant->is_object()) return nullptr;
  const auto* color = platform::json::find_member(*variant, "color");
  if (!color || !color->is_string()) return nullptr;
  // Points into the parsed document, so it may be used only while that document lives.
  return &color->get_ref<const std::string&>();
}

}  // namespace

// Blocks the caller until matugen ends or the timeout is reached. The program is looked up first,
// so a missing matugen is reported even when mode or path are wrong too.
lib::Result<design::model::GeneratedPalette> derive_palette_from_image(std::string_view image_path, std::string_view mode,
                                                                       std::chrono::seconds timeout) {
  auto matugen = process::find_executable("matugen");
  if (!matugen) return lib::Unexpected(AppError::capability_unsupported("matugen (not installed)"));
  // The mode becomes a program argument, a key into the JSON and a field of the result, hence only
  // these two exact spellings.
  if (mode != "dark" && mode != "light")
    return lib::Unexpected(AppError::invalid_input(
        lang_text("der Modus muss \"dark\" oder \"light\" sein", "mode must be \"dark\" or \"light\"")));
  // From here on the canonical path is used, not the caller's text. It begins with "/", so matugen
  // cannot take it for an option.
  auto image = validate_image_path(image_path);
  if (!image) return lib::Unexpected(std::move(image.error()));
  auto run = process::run_captured(
      *matugen, {"image", *image, "--dry-run", "-j", "hex", "-m", std::string(mode), "--prefer", "saturation"}, {},
      kMatugenOutputCap, timeout);
  if (!run) {
    const auto& f = run.error();
    if (std::holds_alternative<process::TimedOut>(f))
      return lib::Unexpected(AppError::internal(with_text("Matugen ist nicht innerhalb von {} fertig geworden und wurde gestoppt",
                                                       "matugen did not finish within {} and was stopped",
                                                       fmt::format("{}s", timeout.count()))));
    if (std::holds_alternative<process::OutputTooLarge>(f))
      return lib::Unexpected(AppError::parse_error(
          lang_text("Matugen hat eine unerwartet große Ausgabe erzeugt", "matugen produced unexpectedly large output")));
    // Timeout and oversized output are handled above, which leaves two kinds. A further kind in
    // the variant needs its own branch, or std::get throws here.
    const std::string text = std::holds_alternative<process::StartFailure>(f) ? std::get<process::StartFailure>(f).text
                                                                              : std::get<process::WaitFailure>(f).text;
    return lib::Unexpected(
        AppError::internal(with_text("Matugen konnte nicht gestartet werden: {}", "could not start matugen: {}", text)));
  }
  // The error output is trimmed before it is cut, so leading blank lines do not use up the 300
  // characters.
  if (!run->success)
    return lib::Unexpected(AppError::internal(with_text("Matugen ist fehlgeschlagen: {}", "matugen failed: {}",
                                                     first_chars(lib::trim_unicode(run->stderr_text), 300))));
  auto parsed = platform::json::parse(run->stdout_text);
  if (!parsed)
    return lib::Unexpected(AppError::parse_error(with_text("die Ausgabe von Matugen ist kein gültiges JSON: {}",
                                                        "matugen output is not valid JSON: {}", parsed.error().text())));
  const auto* colors = parsed->is_object() ? platform::json::find_member(*parsed, "colors") : nullptr;
  if (!colors || !colors->is_object())
    return lib::Unexpected(AppError::parse_error(lang_text("die Ausgabe von Matugen enthält kein \"colors\"-Objekt",
                                                           "matugen output has no \"colors\" object")));
  design::model::GeneratedPalette palette{"matugen", std::string(mode), *image, {}};
  for (const RoleRow& row : kRoleRows) {
    const std::string* text = color_text(*colors, row.scheme, mode);
    if (!text) {
      // An optional role without a colour gets no entry in the result; whoever reads the palette
      // has to cope with its absence.
      if (!row.required) continue;
      return lib::Unexpected(AppError::parse_error(with_text("die Ausgabe von Matugen hat keine Farbe \"{}\" für den Modus {}",
                                                          "matugen output has no color \"{}\" for mode {}", row.scheme, mode)));
    }
    // Being optional excuses only a missing colour: one that is present but malformed fails the
    // whole call, whatever the row says.
    auto rgb = is_rrggbb(*text) ? lib::parse_hex_color(*text) : std::nullopt;
    if (!rgb)
      return lib::Unexpected(AppError::parse_error(with_text("die Matugen-Farbe \"{}\" ist kein #rrggbb: {}",
                                                          "matugen color \"{}\" is not #rrggbb: {}", row.scheme, *text)));
    palette.roles[row.role] = design::model::ColorRgb{rgb->r, rgb->g, rgb->b};
  }
  return palette;
}

commands::Outcome derive_generated_palette_cmd(const commands::Args& args) {
  return commands::from_result(derive_palette_from_image(args.text("imagePath"), args.text("mode")),
                                    [](design::model::GeneratedPalette p) { return design::model::to_json(p); });
}

}  // namespace zarnwick::images
