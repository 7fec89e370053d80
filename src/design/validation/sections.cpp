/*
 * Turns the sections of a design into lists of findings, each with a path, a German text and an
 * English text. Each validator starts with an empty list, tests its fields from top to bottom and
 * goes on after a failure, so one call can report several problems and an empty result means that
 * nothing was found. Optional fields that are not set are mostly skipped; the logo is the
 * exception, since its mode can make a text, a name or art mandatory. The character rules come
 * from the text checks, while the numeric limits stand here. The validators share no state, and
 * append joins their results.
 */
#include "design/validation/sections.hpp"

#include <algorithm>
#include <cmath>

#include "design/validation/text_checks.hpp"
#include "lib/text_safety.hpp"

namespace zarnwick::design::validation {

namespace {

// Shared by the German identifier messages, and describes the characters that is_dotted_identifier
// accepts. A change to that rule needs a change here and in identifier_en.
constexpr std::string_view kIdentifierDe = "eine nicht leere Kennung sein (nur Buchstaben, Ziffern, '-', '_', '.')";

std::string identifier_de(std::string_view subject) { return fmt::format("{} muss {}", subject, kIdentifierDe); }
std::string identifier_en(std::string_view subject) {
  return fmt::format("{} must be a non-empty identifier (letters, digits, '-', '_', '.' only)", subject);
}

// Reports each bad entry under its own zero-based index, so a bad third name in "prompt.modules"
// is found under "prompt.modules[2]". An empty list gives no findings.
void check_identifier_list(Issues& issues, std::string_view list_path, const std::vector<std::string>& names,
                           std::string_view subject_de, std::string_view subject_en) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!is_dotted_identifier(names[i]))
      push_issue_at(issues, fmt::format("{}[{}]", list_path, i), identifier_de(subject_de), identifier_en(subject_en));
}

}  // namespace

// Taking `more` by value lets its elements be moved out without touching a list the caller still
// holds; a caller that is done with its list can move it in and avoid the copy.
void append(Issues& issues, Issues more) {
  issues.insert(issues.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

Issues validate_palette(const model::SemanticColorPalette& palette) {
  Issues issues;
  // The blank test comes first so that a name gets one finding at most. A name that is a lone tab
  // is reported as empty, while "a", tab, "b" reaches the second test and is reported for its
  // control character.
  if (is_blank(palette.name))
    push_issue(issues, "palette.name", "Der Name der Palette darf nicht leer sein", "Palette name cannot be empty");
  else if (!is_single_line_text(palette.name))
    push_issue(issues, "palette.name", "Der Name der Palette enthält ungültige Steuerzeichen",
               "Palette name contains invalid control characters");
  // Only a palette that carries generator data is held to these rules. The three fields are tested
  // independently, so a wrong generator does not hide a wrong mode. Both comparisons are exact,
  // and "Dark" is refused.
  if (const auto& g = palette.generated) {
    if (g->generator != "matugen")
      push_issue(issues, "palette.generated.generator", "Unbekannter Farbgenerator (nur \"matugen\" wird unterstützt)",
                 "Unknown color generator (only \"matugen\" is supported)");
    if (g->mode != "dark" && g->mode != "light")
      push_issue(issues, "palette.generated.mode", "Der Modus der erzeugten Palette muss \"dark\" oder \"light\" sein",
                 "Generated palette mode must be \"dark\" or \"light\"");
    // The lower limit of the length comes from is_single_line_text, which refuses an empty text.
    if (!is_single_line_text(g->source_image) || g->source_image.size() > 4096)
      push_issue(issues, "palette.generated.source_image",
                 "Der Pfad zum Quellbild muss 1 bis 4096 Zeichen lang sein und darf keine Steuerzeichen enthalten",
                 "Source image path must be 1–4096 characters without control characters");
  }
  return issues;
}

// A field that is not set passes, and the limits for line height and letter spacing are inclusive:
// 90 and 160 percent are accepted, 89 and 161 are reported. The fallbacks are a plain list, so an
// empty string in it is a finding and not an unset value.
Issues validate_font(const model::FontModel& font) {
  Issues issues;
  if (font.family && !is_valid_font_family(*font.family))
    push_issue(issues, "font.family",
               "Die Schriftart darf nicht leer sein und keine Steuerzeichen, Anführungszeichen, Backslashes oder "
               "Kommas enthalten",
               "Font family cannot be empty or contain control characters, quotes, backslashes or commas");
  // The condition describes the accepted sizes and is then negated, so NaN, for which each
  // comparison is false, ends up as a finding. Infinity is refused by isfinite.
  if (font.size && !(std::isfinite(*font.size) && *font.size > 0.0f && *font.size <= 100.0f))
    push_issue(issues, "font.size", "Die Schriftgröße muss eine Zahl zwischen 1 und 100 pt sein",
               "Font size must be a valid number between 1 and 100 pt");
  if (font.line_height_percent && (*font.line_height_percent < 90 || *font.line_height_percent > 160))
    push_issue(issues, "font.line_height_percent", "Die Zeilenhöhe muss zwischen 90 und 160 Prozent liegen",
               "Line height must be between 90 and 160 percent");
  if (font.letter_spacing_px && (*font.letter_spacing_px < -2 || *font.letter_spacing_px > 6))
    push_issue(issues, "font.letter_spacing_px", "Der Zeichenabstand muss zwischen -2 und 6 px liegen",
               "Letter spacing must be between -2 and 6 px");
  for (std::size_t i = 0; i < font.fallbacks.size(); ++i)
    if (!is_valid_font_family(font.fallbacks[i]))
      push_issue_at(issues, fmt::format("font.fallbacks[{}]", i), "Die Ersatzschrift enthält ungültige Zeichen",
                    "Fallback font family contains invalid characters");
  if (font.bold_family && !is_valid_font_family(*font.bold_family))
    push_issue(issues, "font.bold_family", "Die fette Schrift enthält ungültige Zeichen",
               "Bold font family contains invalid characters");
  if (font.italic_family && !is_valid_font_family(*font.italic_family))
    push_issue(issues, "font.italic_family", "Die kursive Schrift enthält ungültige Zeichen",
               "Italic font family contains invalid characters");
  return issues;
}

Issues validate_transparency(const model::TransparencyModel& transparency) {
  Issues issues;
  // Both ends are valid: 0.0 and 1.0 pass. As with the font size, the accepted range is negated so
  // that NaN is reported.
  if (const auto o = transparency.opacity; o && !(std::isfinite(*o) && *o >= 0.0f && *o <= 1.0f))
    push_issue(issues, "transparency.opacity", "Die Deckkraft muss eine Zahl zwischen 0,0 und 1,0 sein",
               "Opacity must be a valid number between 0.0 and 1.0");
  return issues;
}

Issues validate_effects(const model::EffectModel& effects) {
  Issues issues;
  if (effects.kitty_shader && !is_dotted_identifier(*effects.kitty_shader))
    push_issue(issues, "effects.kitty_shader", identifier_de("Die Shader-Kennung"), identifier_en("Shader identifier"));
  return issues;
}

Issues validate_animation(const logo::AnimationModel& animation) {
  Issues issues;
  // Again the negated form of the accepted range, which catches NaN and infinity as well as values
  // outside it.
  if (const auto s = animation.speed; s && !(std::isfinite(*s) && *s >= 0.1f && *s <= 10.0f))
    push_issue(issues, "animation.speed", "Die Animationsgeschwindigkeit muss zwischen 0,1 und 10,0 liegen",
               "Animation speed must be a finite value between 0.1 and 10.0");
  // The upper limit stands in the condition and again as the argument of the message, so both must
  // change together. The same holds for the frame and line limits below.
  if (const auto r = animation.repetitions; r && (*r < 1 || *r > 20))
    push_issue_formatted(issues, "animation.repetitions",
                         localized("Die Wiederholungen der Animation müssen zwischen 1 und {} liegen",
                                   "Animation repetitions must be between 1 and {}", 20));
  if (const auto d = animation.frame_delay_ms; d && (*d < 15 || *d > 1000))
    push_issue(issues, "animation.frame_delay_ms", "Die Bildpause der Animation muss zwischen 15 und 1000 ms liegen",
               "Animation frame delay must be between 15 and 1000 ms");
  // Stored frames are measured only while the animation type uses them; frames left over under
  // another type give no findings.
  if (animation.animation_type == logo::AnimationType::CustomFrames) {
    const auto& frames = animation.custom_frames;
    if (frames.size() > 160)
      push_issue_formatted(issues, "animation.custom_frames",
                           localized("Zu viele eigene Bilder: {} (höchstens {})", "Too many custom frames: {} (at most {})",
                                     frames.size(), 160));
    // This runs even when there are too many frames. All findings share one path, so the
    // zero-based frame number in the message is what tells them apart: a third frame of 61 lines
    // is reported as frame 2.
    for (std::size_t i = 0; i < frames.size(); ++i)
      if (frames[i].size() > 60)
        push_issue_formatted(issues, "animation.custom_frames",
                             localized("Bild {} hat {} Zeilen (höchstens {})", "Frame {} has {} lines (at most {})", i,
                                       frames[i].size(), 60));
  }
  return issues;
}

// Optional parts of the logo are checked whenever they are present, whatever the mode, and the
// mode decides which of them must be present. Stale values of an unused mode can therefore still
// give findings.
Issues validate_logo(const logo::LogoModel& logo) {
  using logo::LogoMode;
  constexpr std::string_view kNeedsTextDe = "Ein erzeugtes Logo braucht einen Text";
  constexpr std::string_view kNeedsTextEn = "A generated logo needs a text";
  Issues issues;
  const bool generated = logo.mode == LogoMode::Generated;
  if (!logo.text) {
    if (generated) push_issue(issues, "logo.text", kNeedsTextDe, kNeedsTextEn);
  } else {
    if (!is_single_line_text(*logo.text) || char_count(*logo.text) > 80)
      push_issue(issues, "logo.text",
                 "Der Logotext darf höchstens 80 Zeichen haben und keine Steuer- oder Nullzeichen enthalten",
                 "Logo text must be at most 80 characters without control characters or null bytes");
    // A text of spaces passes the test above and needs this one. An empty text fails both in
    // generated mode and gives two findings under the same path; in other modes it gives one.
    if (generated && is_blank(*logo.text)) push_issue(issues, "logo.text", kNeedsTextDe, kNeedsTextEn);
  }
  // The range starts at "!" and not at the space, because a space would leave the drawn pixels
  // invisible.
  if (logo.ascii_char && (*logo.ascii_char < U'!' || *logo.ascii_char > U'~'))
    push_issue(issues, "logo.ascii_char", "Der ASCII-Bildpunkt muss ein sichtbares ASCII-Zeichen sein",
               "The ASCII pixel must be a visible ASCII character");
  // Art that is present is checked in each mode. Custom mode also sends empty art to the check,
  // which then answers that the logo has no lines.
  if (!logo.custom_art.empty() || logo.mode == LogoMode::Custom)
    if (auto m = check_custom_logo_lines(logo.custom_art))
      push_issue_formatted(issues, "logo.custom_art", localized("Eigenes Logo: {}", "Custom logo: {}", *m));
  if (!logo.line_colors.empty()) {
    // Colors pair with art lines by position, so the counts must match. Without line colors the
    // art needs no such match.
    if (logo.line_colors.size() != logo.custom_art.size())
      push_issue(issues, "logo.line_colors", "Die Farbbänder brauchen genau eine Farbe pro Logozeile",
                 "The color bands need exactly one color per line of the logo");
    // The limit counts different colors and not lines: twelve lines that alternate between two
    // colors leave two entries here and pass.
    std::vector<model::ColorRgb> distinct;
    for (const auto& c : logo.line_colors)
      if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
    if (distinct.size() > 9)
      push_issue_formatted(issues, "logo.line_colors",
                           localized("Ein Logo hat höchstens {} verschiedene Farben", "A logo has at most {} different colors",
                                     9));
  }
  // A missing name matters only in distribution mode, but a name that is set must be valid in each
  // mode.
  if (!logo.distro) {
    if (logo.mode == LogoMode::Distro)
      push_issue(issues, "logo.distro", "Ein Distributionslogo braucht einen Logonamen",
                 "A distribution logo needs a logo name");
  } else if (!is_builtin_logo_name(*logo.distro)) {
    push_issue(issues, "logo.distro", "Das Logo muss der Name eines eingebauten Logos sein (keine Pfade)",
               "The logo must be the name of a built-in logo (no paths)");
  }
  if (const auto& p = logo.padding; p && (p->left > 16 || p->right > 16 || p->top > 16))
    push_issue_formatted(issues, "logo.padding",
                         localized("Der Logo-Abstand muss zwischen 0 und {} liegen", "Logo padding must be 0–{}", 16));
  return issues;
}

// An unset preset passes, whereas a preset set to an empty string is a finding, because
// is_dotted_identifier refuses empty text. Module names are not compared with a list of known
// modules here.
Issues validate_prompt_section(const model::PromptModel& prompt) {
  Issues issues;
  if (prompt.preset && !is_dotted_identifier(*prompt.preset))
    push_issue(issues, "prompt.preset", identifier_de("Der Vorlagenname"), identifier_en("Preset name"));
  check_identifier_list(issues, "prompt.modules", prompt.modules, "Der Modulname", "Module name");
  return issues;
}

Issues validate_fastfetch_section(const sysinfo::FastfetchModel& fastfetch) {
  Issues issues;
  if (fastfetch.logo && !is_dotted_identifier(*fastfetch.logo))
    push_issue(issues, "fastfetch.logo", identifier_de("Die Logo-Kennung"), identifier_en("Logo identifier"));
  // The same reading as the colour texts of the adapters: trimmed, any leading "#" dropped.
  if (fastfetch.logo_color && !lib::parse_hex_color(*fastfetch.logo_color))
    push_issue(issues, "fastfetch.logo_color", "Die Logofarbe muss eine gültige #RRGGBB-Farbe sein",
               "Logo color must be a valid #RRGGBB hex color");
  check_identifier_list(issues, "fastfetch.modules", fastfetch.modules, "Der Fastfetch-Modulname",
                        "Fastfetch module name");
  return issues;
}

// Styles are visited in the order root, ssh, git, error, with the background before the
// foreground. The styles share the same two paths, so the quoted color is what identifies a
// finding; the same bad color in two styles gives two equal findings.
Issues validate_situation_styles(const model::SituationStyles& styles) {
  Issues issues;
  for (const auto* style : {&styles.root, &styles.ssh, &styles.git, &styles.error}) {
    if (!*style) continue;
    // The pairs hold pointers to the two optional colors, so one loop can test both without
    // copying the strings.
    const std::pair<std::string_view, const std::optional<std::string>*> colors[] = {
        {"situation_styles.background", &(*style)->background}, {"situation_styles.foreground", &(*style)->foreground}};
    for (const auto& [path, color] : colors)
      if (*color && !is_hex_color(**color))
        push_issue_formatted(issues, path,
                             localized("Ungültige Farbe „{}“; erwartet #RRGGBB", "Invalid hex color '{}'; expected #RRGGBB",
                                       **color));
  }
  return issues;
}

}  // namespace zarnwick::design::validation
