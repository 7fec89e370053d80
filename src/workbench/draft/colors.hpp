#pragma once
// The draft's colours: the one colour check every colour from the page passes, the palette
// role resolution (explicit, generated, derived, built-in default), the accent colour of
// uncoloured prompt segments, and the colour commands.
#include <optional>
#include <string>
#include <string_view>

#include "design/document/document.hpp"
#include "design/model/color.hpp"
#include "design/model/prompt.hpp"
#include "commands/handler.hpp"
#include "workbench/draft/edit.hpp"
#include "workbench/live/markers.hpp"

namespace zarnwick::workbench::draft {

using design::model::ColorRgb;
using design::model::PaletteRole;
using design::model::SemanticColorPalette;

// Draft markers: the ANSI colours came from a built-in palette / were set by hand.
inline constexpr std::string_view kAutoAnsiMarker = workbench::live::markers::kAutoAnsi;
inline constexpr std::string_view kAnsiManualMarker = workbench::live::markers::kAnsiManual;

// Exactly "#" and six hexadecimal digits (either case), nothing around them; else
// "Invalid color '{}' (expected #rrggbb)" / "Ungültige Farbe „{}“ (erwartet #rrggbb)" with the
// text as given.
Checked<ColorRgb> require_hex_color(std::string_view text);

// The palette's own colour of the role, else its generated palette's, else nothing.
std::optional<ColorRgb> lookup_palette_role(const SemanticColorPalette& palette, PaletteRole role);
// The built-in colour of a role that is neither set, generated nor derivable.
ColorRgb default_role_color(PaletteRole role);
// The concrete colour of a role: own, generated, derived from its source role (ANSI 1-6 and
// 8-14, the bright ones brightened 30 % towards white), or the built-in default. Never fails.
ColorRgb resolve_palette_role(const SemanticColorPalette& palette, PaletteRole role);

// The readable text colour on a filled prompt segment of that background.
ColorRgb filled_segment_text_color(ColorRgb background);

// Gives the uncoloured character item and accent modules of the layout the palette's explicit
// accent (nothing happens without one); filled segments get the accent as background and a
// readable text colour.
void apply_accent_to_segments(design::model::StarshipLayout& layout, const SemanticColorPalette& palette);

// The colour of the design's input symbol: the first character item not kept native, after the
// accent is applied to a copy of the layout; a role resolved against the palette. Nothing
// without a layout, such an item or its text colour.
std::optional<std::string> prompt_symbol_color(const DesignModel& design);

// After a background change: the ANSI colours, selection and muted text of the first built-in
// palette with that background (light backgrounds without one: "catppuccin-latte"), marked
// as derived; without a source palette an earlier derivation is undone.
void derive_ansi_for_background(DesignModel& draft, ColorRgb background);

// The WCAG contrast ratio of two colours, from 1 to 21.
double contrast_ratio(ColorRgb a, ColorRgb b);
// A cursor below this contrast to the background is lost in it.
inline constexpr double kMinCursorContrast = 3.0;
// The palette's cursor, when it has too little contrast to the background, becomes the
// foreground (or black or white, whichever shows); a cursor the user set stays untouched.
void keep_cursor_visible(DesignModel& draft);

// Whether a draft marker is JSON true.
bool marker_is_true(const DesignModel& draft, std::string_view key);

commands::Outcome v2_save_draft_colors(const commands::Args& args);
commands::Outcome v2_save_draft_cursor_color(const commands::Args& args);

}  // namespace zarnwick::workbench::draft
