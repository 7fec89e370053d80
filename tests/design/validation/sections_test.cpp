/*
 * Checks the section validators of a design against tables of rows. A row names a change to a
 * model and the findings it must produce, and run applies the change to a fresh copy, calls the
 * validator and compares the collected findings with the expected ones. A finding is written as a
 * field path, a German text and an English text, so the wording in both languages is pinned along
 * with the limits. Findings that several rows expect are built once at the top of a test. Within a
 * row their order counts, because whole vectors are compared.
 */
#include "design/validation/sections.hpp"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "design/validation/findings.hpp"

namespace zarnwick::design::validation {
namespace {

using test::Finding;
using test::findings;

// One table row: change edits the model in place, and expected lists the findings in the order the
// validator must report them. An empty expected list means the edited model has to pass.
template <class T>
struct Case {
  const char* name;
  std::function<void(T&)> change;
  std::vector<Finding> expected;
};

// T has to be written out by callers that pass a braced table, since it cannot be deduced from
// braces. The base argument serves models whose default state is not the wanted starting point;
// without it, rows start from T{}.
template <class T, class Check>
void run(const std::vector<Case<T>>& cases, Check check, T base = T{}) {
  for (const auto& c : cases) {
    // A new copy for each row keeps the edits of one row out of the next, so rows can be reordered
    // or added freely.
    T value = base;
    c.change(value);
    // Equality on the whole vector also fails on a surplus finding or a changed order, not just on
    // a missing one. The row name is printed because rows share this one assertion.
    EXPECT_EQ(findings([&] { return check(value); }), c.expected) << c.name;
  }
}

TEST(ValidatePalette, Rows) {
  using model::SemanticColorPalette;
  model::SemanticColorPalette base;
  // An empty name is a finding in itself, so the rows start from a named palette and those about
  // generated data show only their own findings.
  base.name = "Slate";
  // The match is case-sensitive: "matugen" passes and "Matugen" yields this finding.
  const Finding generator{"palette.generated.generator", "Unbekannter Farbgenerator (nur \"matugen\" wird unterstützt)",
                          "Unknown color generator (only \"matugen\" is supported)"};
  // Case matters here too: "light" and "dark" pass, "Dark" does not.
  const Finding mode{"palette.generated.mode", "Der Modus der erzeugten Palette muss \"dark\" oder \"light\" sein",
                     "Generated palette mode must be \"dark\" or \"light\""};
  // Both ends of the range are covered: 4096 characters pass, while 4097 and an empty path are
  // refused.
  const Finding source{"palette.generated.source_image",
                       "Der Pfad zum Quellbild muss 1 bis 4096 Zeichen lang sein und darf keine Steuerzeichen enthalten",
                       "Source image path must be 1–4096 characters without control characters"};
  // A name made of a space and U+3000, the ideographic space, counts as empty, so trimming ASCII
  // blanks alone would not satisfy the blank row. A tab between letters gives the control
  // character finding instead. The row with three faults shows that the validator goes on after
  // the first one and reports generator, mode and source in that order.
  run<SemanticColorPalette>(
      {
          {"valid", [](auto&) {}, {}},
          {"empty name",
           [](auto& p) { p.name = ""; },
           {{"palette.name", "Der Name der Palette darf nicht leer sein", "Palette name cannot be empty"}}},
          {"blank name",
           [](auto& p) { p.name = " \u3000"; },
           {{"palette.name", "Der Name der Palette darf nicht leer sein", "Palette name cannot be empty"}}},
          {"tab in name",
           [](auto& p) { p.name = "a\tb"; },
           {{"palette.name", "Der Name der Palette enthält ungültige Steuerzeichen",
             "Palette name contains invalid control characters"}}},
          {"generated ok",
           [](auto& p) { p.generated = model::GeneratedPalette{"matugen", "light", std::string(4096, 'p'), {}}; },
           {}},
          {"generated faults",
           [](auto& p) { p.generated = model::GeneratedPalette{"Matugen", "Dark", std::string(4097, 'p'), {}}; },
           {generator, mode, source}},
          {"empty source", [](auto& p) { p.generated = model::GeneratedPalette{"matugen", "dark", "", {}}; }, {source}},
      },
      validate_palette, base);
}

TEST(ValidateFont, Rows) {
  using model::FontModel;
  const Finding size{"font.size", "Die Schriftgröße muss eine Zahl zwischen 1 und 100 pt sein",
                     "Font size must be a valid number between 1 and 100 pt"};
  const Finding height{"font.line_height_percent", "Die Zeilenhöhe muss zwischen 90 und 160 Prozent liegen",
                       "Line height must be between 90 and 160 percent"};
  const Finding spacing{"font.letter_spacing_px", "Der Zeichenabstand muss zwischen -2 und 6 px liegen",
                        "Letter spacing must be between -2 and 6 px"};
  // Kept in a named vector rather than passed straight to run, because the loop below appends the
  // rows for bad sizes.
  std::vector<Case<FontModel>> cases = {
      {"unset", [](auto&) {}, {}},
      {"bounds pass",
       [](auto& f) {
         f.family = "Fira Code";
         f.size = 100.0f;
         // The limits are inclusive: 90 and -2 pass here, 160 and 6 pass in the next row, and 89,
         // 161, -3 and 7 are refused further down.
         f.line_height_percent = 90;
         f.letter_spacing_px = -2;
       },
       {}},
      {"upper bounds pass",
       [](auto& f) {
         f.size = 0.5f;
         f.line_height_percent = 160;
         f.letter_spacing_px = 6;
       },
       {}},
      {"all faults in order",
       [](auto& f) {
         // The comma makes the name invalid, as it would read as a list of families.
         f.family = "Fira, Code";
         f.size = 0.0f;
         f.line_height_percent = 89;
         f.letter_spacing_px = 7;
         // Only the second entry is bad, so the path must be font.fallbacks[1]: the index counts
         // from zero and valid neighbours are not reported.
         f.fallbacks = {"ok", "bad\\one"};
         // A family that is set but empty is a finding, whereas the untouched model in the first
         // row gives none. Unset and empty must therefore stay distinguishable.
         f.bold_family = "";
         f.italic_family = "\"";
       },
       {{"font.family",
         "Die Schriftart darf nicht leer sein und keine Steuerzeichen, Anführungszeichen, Backslashes oder Kommas "
         "enthalten",
         "Font family cannot be empty or contain control characters, quotes, backslashes or commas"},
        size, height, spacing,
        {"font.fallbacks[1]", "Die Ersatzschrift enthält ungültige Zeichen", "Fallback font family contains invalid characters"},
        {"font.bold_family", "Die fette Schrift enthält ungültige Zeichen", "Bold font family contains invalid characters"},
        {"font.italic_family", "Die kursive Schrift enthält ungültige Zeichen",
         "Italic font family contains invalid characters"}}},
      {"line height 161", [](auto& f) { f.line_height_percent = 161; }, {height}},
      {"spacing -3", [](auto& f) { f.letter_spacing_px = -3; }, {spacing}},
  };
  // Infinity and NaN need rows of their own. Comparisons with NaN are false, so a check written as
  // "below the minimum or above the maximum" would let it through.
  for (float bad : {-3.0f, 100.5f, std::numeric_limits<float>::infinity(), std::nanf("")})
    cases.push_back({"bad size", [bad](auto& f) { f.size = bad; }, {size}});
  run<FontModel>(cases, validate_font);
}

TEST(ValidateTransparencyAndEffects, Rows) {
  // The German text writes the bounds with a decimal comma and the English one with a point, so a
  // number formatted once cannot serve both.
  const Finding opacity{"transparency.opacity", "Die Deckkraft muss eine Zahl zwischen 0,0 und 1,0 sein",
                        "Opacity must be a valid number between 0.0 and 1.0"};
  std::vector<Case<model::TransparencyModel>> cases = {
      {"unset", [](auto&) {}, {}}, {"0", [](auto& t) { t.opacity = 0.0f; }, {}}, {"1", [](auto& t) { t.opacity = 1.0f; }, {}}};
  // -0.1 and 1.01 lie just outside the inclusive range, whose ends 0 and 1 pass above. NaN is
  // listed because it slips past plain comparisons with the two bounds.
  for (float bad : {-0.1f, 1.01f, std::nanf("")}) cases.push_back({"bad", [bad](auto& t) { t.opacity = bad; }, {opacity}});
  run<model::TransparencyModel>(cases, validate_transparency);

  // The shader is an identifier, not a path: dots and hyphens inside the name pass, but the slash
  // and leading dots of "../x" do not.
  run<model::EffectModel>(
      {{"unset", [](auto&) {}, {}},
       {"ok", [](auto& e) { e.kitty_shader = "crt.glow-1"; }, {}},
       {"bad",
        [](auto& e) { e.kitty_shader = "../x"; },
        {{"effects.kitty_shader",
          "Die Shader-Kennung muss eine nicht leere Kennung sein (nur Buchstaben, Ziffern, '-', '_', '.')",
          "Shader identifier must be a non-empty identifier (letters, digits, '-', '_', '.' only)"}}}},
      validate_effects);
}

TEST(ValidateAnimation, Rows) {
  using logo::AnimationModel;
  const Finding speed{"animation.speed", "Die Animationsgeschwindigkeit muss zwischen 0,1 und 10,0 liegen",
                      "Animation speed must be a finite value between 0.1 and 10.0"};
  const Finding reps{"animation.repetitions", "Die Wiederholungen der Animation müssen zwischen 1 und 20 liegen",
                     "Animation repetitions must be between 1 and 20"};
  const Finding delay{"animation.frame_delay_ms", "Die Bildpause der Animation muss zwischen 15 und 1000 ms liegen",
                      "Animation frame delay must be between 15 and 1000 ms"};
  // Builds 161 frames, one over the limit of 160, of two lines each, then stretches frames 3 and 7
  // to 61 lines, one over the limit of 60. That must give one finding for the count followed by
  // one for each overlong frame, with frame numbers counted from zero.
  auto frames_161 = [](AnimationModel& a) {
    a.custom_frames.assign(161, std::vector<std::string>(2, "x"));
    a.custom_frames[3].assign(61, "x");
    a.custom_frames[7].assign(61, "x");
  };
  run<AnimationModel>(
      {
          {"bounds pass",
           [](auto& a) {
             // 0.1f is the float nearest to 0.1, not 0.1 itself, and the lower bound has to accept
             // it. Speed and delay sit at their minimum while repetitions sit at their maximum;
             // the next row swaps the ends.
             a.speed = 0.1f;
             a.repetitions = 20;
             a.frame_delay_ms = 15;
           },
           {}},
          {"upper bounds pass",
           [](auto& a) {
             a.speed = 10.0f;
             a.repetitions = 1;
             a.frame_delay_ms = 1000;
           },
           {}},
          {"low faults",
           [](auto& a) {
             // Each value lies just below its minimum, and the three findings must come in the
             // order speed, repetitions, delay.
             a.speed = 0.09f;
             a.repetitions = 0;
             a.frame_delay_ms = 14;
           },
           {speed, reps, delay}},
          {"high faults",
           [](auto& a) {
             // The same three findings from the other side, so a validator that tests only the
             // lower bounds fails here.
             a.speed = 10.5f;
             a.repetitions = 21;
             a.frame_delay_ms = 1001;
           },
           {speed, reps, delay}},
          {"custom frames",
           [&](auto& a) {
             // The frame limits apply only to this type: the same oversized frames under Waves
             // give no finding. This type without frames passes as well.
             a.animation_type = logo::AnimationType::CustomFrames;
             frames_161(a);
           },
           {{"animation.custom_frames", "Zu viele eigene Bilder: 161 (höchstens 160)", "Too many custom frames: 161 (at most 160)"},
            {"animation.custom_frames", "Bild 3 hat 61 Zeilen (höchstens 60)", "Frame 3 has 61 lines (at most 60)"},
            {"animation.custom_frames", "Bild 7 hat 61 Zeilen (höchstens 60)", "Frame 7 has 61 lines (at most 60)"}}},
          {"frames of another type", [&](auto& a) { a.animation_type = logo::AnimationType::Waves; frames_161(a); }, {}},
          {"no frames", [](auto& a) { a.animation_type = logo::AnimationType::CustomFrames; }, {}},
      },
      validate_animation);
}

TEST(ValidateLogo, Rows) {
  using logo::LogoMode;
  using logo::LogoModel;
  // Shares the path logo.text with the finding below. A generated logo without a text, or with two
  // spaces, yields only this one; an empty string yields both, the other one first.
  const Finding needs_text{"logo.text", "Ein erzeugtes Logo braucht einen Text", "A generated logo needs a text"};
  // 80 characters pass and 81 fail. The long text row leaves the mode at its default, so the
  // length is checked even when no logo is being generated.
  const Finding text{"logo.text", "Der Logotext darf höchstens 80 Zeichen haben und keine Steuer- oder Nullzeichen enthalten",
                     "Logo text must be at most 80 characters without control characters or null bytes"};
  const Finding per_line{"logo.line_colors", "Die Farbbänder brauchen genau eine Farbe pro Logozeile",
                         "The color bands need exactly one color per line of the logo"};
  // Makes a change that sets up a logo with as many colours as lines, of which distinct many
  // differ. With 12 lines and 10 distinct, red runs 0 to 9 and then 0, 1, which is one colour
  // above the limit of 9; with 9 distinct it runs 0 to 8, then 0 to 2, and passes.
  auto colours = [](std::size_t lines, std::size_t distinct) {
    // The captures must be copies, since the returned function outlives the parameters lines and
    // distinct.
    return [=](LogoModel& l) {
      // One art line per colour keeps the line count finding out, so only the number of different
      // colours is tested.
      l.custom_art.assign(lines, "x");
      for (std::size_t i = 0; i < lines; ++i)
        l.line_colors.push_back(model::ColorRgb{static_cast<std::uint8_t>(i % distinct), 1, 2});
    };
  };
  // The ASCII pixel rows mark the edges of the visible range: a space is refused and the tilde,
  // its last character, passes. The art, text, distro and padding rows without a mode show that
  // set values are checked while the logo is off. Two padding sides of 17 still give a single
  // finding, as the path names the padding as a whole.
  run<LogoModel>(
      {
          {"off", [](auto&) {}, {}},
          {"generated without text", [](auto& l) { l.mode = LogoMode::Generated; }, {needs_text}},
          {"generated empty text", [](auto& l) { l.mode = LogoMode::Generated; l.text = ""; }, {text, needs_text}},
          {"generated blank text", [](auto& l) { l.mode = LogoMode::Generated; l.text = "  "; }, {needs_text}},
          {"long text", [](auto& l) { l.text = std::string(81, 'M'); }, {text}},
          {"text 80", [](auto& l) { l.mode = LogoMode::Generated; l.text = std::string(80, 'M'); }, {}},
          {"ascii char",
           [](auto& l) { l.ascii_char = U' '; },
           {{"logo.ascii_char", "Der ASCII-Bildpunkt muss ein sichtbares ASCII-Zeichen sein",
             "The ASCII pixel must be a visible ASCII character"}}},
          {"ascii tilde", [](auto& l) { l.ascii_char = U'~'; }, {}},
          {"custom without art",
           [](auto& l) { l.mode = LogoMode::Custom; },
           {{"logo.custom_art", "Eigenes Logo: das Logo hat keine Zeilen", "Custom logo: the logo has no lines"}}},
          {"art of 41 lines",
           [](auto& l) { l.custom_art.assign(41, "x"); },
           {{"logo.custom_art", "Eigenes Logo: at most 40 lines", "Custom logo: at most 40 lines"}}},
          {"three lines two colours",
           [](auto& l) {
             l.custom_art = {"a", "b", "c"};
             // Two colours for three lines break the one-per-line rule. They are equal on purpose
             // of the count: what matters is the number of entries, not of different colours.
             l.line_colors = {{1, 2, 3}, {1, 2, 3}};
           },
           {per_line}},
          {"ten colours", colours(12, 10),
           {{"logo.line_colors", "Ein Logo hat höchstens 9 verschiedene Farben", "A logo has at most 9 different colors"}}},
          {"nine colours", colours(12, 9), {}},
          {"distro without name",
           [](auto& l) { l.mode = LogoMode::Distro; },
           {{"logo.distro", "Ein Distributionslogo braucht einen Logonamen", "A distribution logo needs a logo name"}}},
          {"distro path",
           [](auto& l) { l.distro = "arch/linux"; },
           {{"logo.distro", "Das Logo muss der Name eines eingebauten Logos sein (keine Pfade)",
             "The logo must be the name of a built-in logo (no paths)"}}},
          {"padding 16", [](auto& l) { l.padding = sysinfo::LogoPadding{16, 16, 16}; }, {}},
          {"padding 17",
           [](auto& l) { l.padding = sysinfo::LogoPadding{0, 17, 17}; },
           {{"logo.padding", "Der Logo-Abstand muss zwischen 0 und 16 liegen", "Logo padding must be 0–16"}}},
      },
      validate_logo);
}

TEST(ValidatePromptAndFastfetchSections, Rows) {
  run<model::PromptModel>(
      {{"ok", [](auto& p) { p.preset = "pastel-powerline"; p.modules = {"directory", "git_branch"}; }, {}},
       {"faults",
        [](auto& p) {
          p.preset = "";
          // The doubled dot makes the middle entry invalid; the valid ones around it must not be
          // reported, and the path carries the index 1.
          p.modules = {"ok", "a..b", "c"};
        },
        {{"prompt.preset", "Der Vorlagenname muss eine nicht leere Kennung sein (nur Buchstaben, Ziffern, '-', '_', '.')",
          "Preset name must be a non-empty identifier (letters, digits, '-', '_', '.' only)"},
         {"prompt.modules[1]", "Der Modulname muss eine nicht leere Kennung sein (nur Buchstaben, Ziffern, '-', '_', '.')",
          "Module name must be a non-empty identifier (letters, digits, '-', '_', '.' only)"}}}},
      validate_prompt_section);

  const Finding colour{"fastfetch.logo_color", "Die Logofarbe muss eine gültige #RRGGBB-Farbe sein",
                       "Logo color must be a valid #RRGGBB hex color"};
  std::vector<Case<sysinfo::FastfetchModel>> cases = {
      {"faults",
       [](auto& f) {
         f.logo = "arch linux";
         // Five hex digits instead of six.
         f.logo_color = "#1a2b3";
         f.modules = {"os", ".x"};
       },
       {{"fastfetch.logo",
         "Die Logo-Kennung muss eine nicht leere Kennung sein (nur Buchstaben, Ziffern, '-', '_', '.')",
         "Logo identifier must be a non-empty identifier (letters, digits, '-', '_', '.' only)"},
        colour,
        {"fastfetch.modules[1]",
         "Der Fastfetch-Modulname muss eine nicht leere Kennung sein (nur Buchstaben, Ziffern, '-', '_', '.')",
         "Fastfetch module name must be a non-empty identifier (letters, digits, '-', '_', '.' only)"}}},
  };
  // This section is more lenient than is_hex_color: a missing hash, a doubled one and surrounding
  // spaces are accepted here, though the bare check refuses those forms. Replacing one by the
  // other would change which designs pass.
  for (const char* ok : {"#1a2b3c", "1A2B3C", "  ##1a2b3c  "})
    cases.push_back({ok, [ok](auto& f) { f.logo = "arch"; f.logo_color = ok; }, {}});
  run<sysinfo::FastfetchModel>(cases, validate_fastfetch_section);
}

TEST(ValidateSituationStyles, Rows) {
  using model::SituationStyles;
  using model::SituationWindowStyle;
  run<SituationStyles>(
      {{"ok", [](auto& s) { s.ssh = SituationWindowStyle{"#282a36", "#FFFFFF"}; }, {}},
       {"faults in situation order",
        [](auto& s) {
          // Set before root, yet its finding is expected second: the order follows the situations,
          // not the assignments. The missing foreground gives no finding.
          s.error = SituationWindowStyle{"red", std::nullopt};
          // The three-digit short form is refused. The background is valid, so root adds exactly
          // one finding, and its path names the colour role but not the situation.
          s.root = SituationWindowStyle{"#000000", "#fff"};
        },
        {{"situation_styles.foreground", "Ungültige Farbe „#fff“; erwartet #RRGGBB", "Invalid hex color '#fff'; expected #RRGGBB"},
         {"situation_styles.background", "Ungültige Farbe „red“; erwartet #RRGGBB",
          "Invalid hex color 'red'; expected #RRGGBB"}}}},
      validate_situation_styles);
}

}  // namespace
}  // namespace zarnwick::design::validation
