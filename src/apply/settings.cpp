/*
 * Merges a draft's global design with one terminal's overrides into the request for that terminal,
 * and leaves out settings the terminal has no capability for, mostly with a note.
 * resolve_terminal_settings works on the request it is handed, so a field it does not set keeps
 * the caller's value. check_planned_file_owners acts on planned files instead and replaces their
 * paths with the ones the owner check returns.
 */
#include "apply/settings.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "adapters/managed/edits.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "workbench/draft/colors.hpp"

namespace zarnwick::apply {

namespace fs = std::filesystem;
namespace dv = design::validation;
using design::document::FallbackPolicy;
using design::model::ColorRgb;
using design::model::PaletteRole;
using design::model::SemanticColorPalette;
using lib::AppError;

// Adds a note as a side effect when the capability is missing. Callers therefore test first
// whether the draft sets the value at all; with the conditions swapped, unset settings would leave
// notes too.
bool require_capability(const std::vector<FeatureSupport>& capabilities, std::string_view id, std::string_view field,
                        bool flag, Notes& notes) {
  if (animation::has_capability(capabilities, id)) return true;
  notes.push_back(ComponentNote{std::string(field),
                                dv::localized("die Fähigkeit „{}“ ist auf diesem System nicht verfügbar",
                                              "capability '{}' is not available on this system", id),
                                flag});
  return false;
}

namespace {

// The global palette itself unless the terminal overrides it; the merge is made in `merged`.
const SemanticColorPalette& effective_palette(const SemanticColorPalette& global,
                                              const design::document::TerminalOverrides* o,
                                              std::optional<SemanticColorPalette>& merged) {
  // The result refers either to global or to the copy in merged, so both must outlive it.
  // Overrides replace single roles: if only Background is overridden, Foreground still comes from
  // the global palette.
  if (!o || !o->palette) return global;
  SemanticColorPalette& out = merged.emplace(global);
  for (const auto& [role, colour] : o->palette->roles) out.roles[role] = colour;
  out.name = o->palette->name;
  if (o->palette->generated) out.generated = o->palette->generated;
  return out;
}

// Chooses a group as a whole, not field by field: an override font that sets only a size hides the
// global family as well. The result is a reference into the overrides or global, so neither may be
// a temporary.
template <class T>
const T& pick(const design::document::TerminalOverrides* o, std::optional<T> design::document::TerminalOverrides::*member,
              const T& global) {
  return o && (o->*member) ? *(o->*member) : global;
}

}  // namespace

TerminalApplyRequest resolve_terminal_settings(const DesignModel& design, std::string_view terminal_id,
                                               TerminalApplyRequest request,
                                               const std::vector<FeatureSupport>& caps, Notes& notes) {
  using Overrides = design::document::TerminalOverrides;
  const auto& g = design.global;
  const Overrides* o = design::document::find_terminal_assignment(design.terminal_assignments, terminal_id);
  // Declared in this scope because palette may refer into it until the function ends.
  std::optional<SemanticColorPalette> merged_palette;
  const SemanticColorPalette& palette = effective_palette(g.palette, o, merged_palette);
  const auto& font = pick(o, &Overrides::font, g.font);
  const auto& cursor = pick(o, &Overrides::cursor, g.cursor);
  const auto& transparency = pick(o, &Overrides::transparency, g.transparency);
  const auto& effects = pick(o, &Overrides::effects, g.effects);
  const auto& fallbacks = design.capability_fallbacks;

  request.terminal_id = std::string(terminal_id);

  // Family and size share one capability, so a terminal without it gets one note for both.
  if ((font.family || font.size) && require_capability(caps, "font.custom", "font", false, notes)) {
    if (font.family) request.font_family = font.family;
    if (font.size) request.font_size = font.size;
  }
  if (font.line_height_percent &&
      require_capability(caps, "font.line_height", "font.line_height_percent", false, notes))
    request.line_height_percent = font.line_height_percent;
  if (font.letter_spacing_px &&
      require_capability(caps, "font.letter_spacing", "font.letter_spacing_px", false, notes))
    request.letter_spacing_px = font.letter_spacing_px;

  adapters::TerminalColors colors;
  colors.name = palette.name;
  // Relies on the sixteen ANSI roles following each other in PaletteRole: i = 0 gives Ansi0Black
  // and i = 15 the role fifteen places after it.
  for (std::size_t i = 0; i < 16; ++i)
    colors.ansi[i] = workbench::draft::resolve_palette_role(
        palette, static_cast<PaletteRole>(static_cast<std::size_t>(PaletteRole::Ansi0Black) + i));
  // Foreground and background always get a value, #dcdcdc and #121212 if the palette has none. The
  // cursor and selection colours may stay empty.
  colors.foreground = workbench::draft::lookup_palette_role(palette, PaletteRole::Foreground).value_or(ColorRgb{0xdc, 0xdc, 0xdc});
  colors.background = workbench::draft::lookup_palette_role(palette, PaletteRole::Background).value_or(ColorRgb{0x12, 0x12, 0x12});
  colors.cursor = workbench::draft::lookup_palette_role(palette, PaletteRole::Cursor);
  colors.cursor_text = workbench::draft::lookup_palette_role(palette, PaletteRole::CursorText);
  colors.selection_background = workbench::draft::lookup_palette_role(palette, PaletteRole::Selection);
  colors.selection_foreground = workbench::draft::lookup_palette_role(palette, PaletteRole::SelectionForeground);

  // An explicit cursor colour beats the palette's. Without the capability both are dropped, and
  // the else branch ensures a single note, naming the setting the colour came from.
  if (cursor.color_override) {
    colors.cursor = require_capability(caps, "cursor.color", "cursor.color_override", false, notes)
                        ? cursor.color_override
                        : std::nullopt;
  } else if (colors.cursor && !require_capability(caps, "cursor.color", "palette.cursor", false, notes)) {
    colors.cursor.reset();
  }
  request.colors = colors;

  if (cursor.shape && require_capability(caps, "cursor.shape", "cursor.shape", false, notes))
    request.cursor_shape = std::string(design::model::enum_name(*cursor.shape));
  if (cursor.blink && require_capability(caps, "cursor.blink", "cursor.blink", false, notes))
    request.cursor_blink = cursor.blink;

  // Padding is taken from the terminal's overrides alone; without them the request keeps what it
  // came with.
  if (o && o->padding && require_capability(caps, "window.padding", "padding", false, notes))
    request.padding = o->padding;

  // Asked without a note, since removing an image on a terminal that cannot show one is nothing to
  // report.
  const bool image_supported = animation::has_capability(caps, "window.background_image");
  // With no image in the draft, the request's image survives unless the cleared marker is set. An
  // image entry without a path removes it where images are supported. An image with a path on a
  // terminal without support removes it too, with a note.
  if (!g.background_image) {
    if (workbench::draft::marker_is_true(design, workbench::live::markers::kBackgroundImageCleared) && image_supported)
      request.background_image.reset();
  } else if (g.background_image->path) {
    if (require_capability(caps, "window.background_image", "background_image", false, notes))
      request.background_image = g.background_image;
    else
      request.background_image.reset();
  } else if (image_supported) {
    request.background_image.reset();
  }

  if (g.hide_decorations &&
      require_capability(caps, "window.hide_decorations", "hide_decorations", false, notes))
    request.hide_decorations = g.hide_decorations;

  // The fallback policy only sets the note's flag; without the capability the value is left out
  // under any policy. Blur and opacity below work the same way.
  if (cursor.trail_enabled && require_capability(caps, "cursor.trail", "cursor.trail_enabled",
                                                 fallbacks.cursor_trail == FallbackPolicy::WarnAndSkip, notes))
    request.cursor_trail = cursor.trail_enabled;

  if (effects.kitty_shader)
    notes.push_back(ComponentNote{
        "effects.kitty_shader",
        lib::lang_text("eigene Shader sind noch nicht eingebunden (Effekt-Pakete: Unterstützung, Eignung und Lizenz "
                       "müssen zuerst geprüft werden)",
                       "custom shaders are not integrated yet (Effect Packs, Master-Spec §19: support, suitability "
                       "and license must be checked first)"),
        true});

  if (transparency.blur && require_capability(caps, "window.background_blur", "transparency.blur",
                                              fallbacks.background_blur == FallbackPolicy::WarnAndSkip, notes))
    request.background_blur = transparency.blur;
  if (transparency.opacity && require_capability(caps, "window.transparency", "transparency.opacity",
                                                 fallbacks.transparency == FallbackPolicy::WarnAndSkip, notes))
    request.background_opacity = transparency.opacity;

  if (terminal_id == "konsole") {
    const bool set_default = workbench::draft::marker_is_true(design, workbench::live::markers::kKonsoleSetDefaultProfile);
    // The entry is written for true and false alike, so the adapter can read the choice in both
    // cases.
    request.extra["konsole_set_default_profile"] = set_default;
    if (!set_default)
      notes.push_back(ComponentNote{"konsole.profile",
                                    "Zarnwick erstellt das Konsole-Profil 'Zarnwick', wählt es aber nicht automatisch "
                                    "aus: in Konsole unter Einstellungen → Profile verwalten auswählen.",
                                    true});
  }
  return request;
}

// Rewrites the paths in place and stops at the first error, when earlier files may already have
// been changed. After a failure the components should not be used as a plan.
lib::Result<void> check_planned_file_owners(std::vector<PlannedComponent>& components) {
  for (auto& component : components)
    for (auto& file : component.files) {
      // Removals skip the check and keep the target exactly as planned.
      if (std::holds_alternative<adapters::managed::Remove>(file.desired)) continue;
      auto follow = [&](fs::path& path) -> lib::Result<void> {
        auto checked = adapters::check_file_owner(path);
        if (!checked) return std::unexpected(checked.error());
        // Records the planned path before it is overwritten: if the check turns a into b, links
        // gains a and the path becomes b.
        if (*checked != path) file.links.push_back(path);
        path = std::move(*checked);
        return {};
      };
      if (auto ok = follow(file.target); !ok) return ok;
      // These two paths go through the same step as the target, so one file can gain up to three
      // links.
      if (auto* include = std::get_if<adapters::managed::IncludeManaged>(&file.desired)) {
        if (auto ok = follow(include->main_config); !ok) return ok;
        if (auto ok = follow(include->managed_file); !ok) return ok;
      }
    }
  return {};
}

// Returns the first subdirectory in directory order, which is not sorted. A missing or unreadable
// folder gives the same empty result as one without subdirectories.
std::optional<fs::path> first_subdirectory_entry(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    const fs::path candidate = folder / it->path().filename();
    struct stat st {};
    // lstat keeps a symlink to a directory from counting as a directory.
    if (::lstat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return candidate;
  }
  return std::nullopt;
}

std::string format_rgb_hex(const ColorRgb& color) { return design::model::format_hex(color); }

}  // namespace zarnwick::apply
