/*
 * Checks the two builder layouts, the fastfetch one and the prompt one, against fixed limits and
 * lists of allowed values. Each validator fills its own list and returns it; helpers append to
 * that list for items, custom logos and bar styles. Findings carry a dotted path, with indexes
 * where the value sits in a list, and a failed check does not stop the ones after it. Text and
 * colour rules come from the shared text checks, module names from the two catalogs. Optional
 * values are judged when they are set, and nothing in the layout is changed.
 */
#include "design/validation/layout.hpp"

#include <algorithm>
#include <array>

#include <glib.h>

#include "design/sysinfo/fetch_catalog.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::design::validation {

using model::ColorRef;
using model::NativeColor;

namespace {

// The text of a colour of the native form; nullptr for the other forms and for unset.
const std::string* native_text(const ColorRef* color) {
  // The pointer returned leads into the colour itself, so it is good for as long as that colour
  // lives.
  const auto* native = color ? std::get_if<NativeColor>(color) : nullptr;
  return native ? &native->text : nullptr;
}
// Takes the optional by reference because the result points into it; a by-value parameter would
// leave the caller with a dangling pointer.
const std::string* native_text(const std::optional<ColorRef>& color) { return native_text(color ? &*color : nullptr); }

// Decodes code points instead of testing bytes, so white space outside ASCII is seen too. Bytes
// that do not decode are stepped over one at a time and do not count as white space.
bool holds_white_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto cp = lib::decode_utf8_at(text, pos);
    if (!cp) {
      ++pos;
      continue;
    }
    if (lib::is_unicode_white_space(*cp)) return true;
  }
  return false;
}

// Both letter cases are accepted and 32 is an upper limit, not a required length: "a1F" passes and
// so does an empty text, while 33 digits fail.
bool is_hex_fingerprint(std::string_view text) {
  return text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// Compares whole strings with regard to case, so "iec" does not match "IEC". Callers that want to
// ignore case have to lower the value first.
template <std::size_t N>
bool one_of(std::string_view value, const std::array<std::string_view, N>& allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Matched in full by one_of, so a bare "zh" or a regional "de_DE" is refused.
constexpr std::array<std::string_view, 21> kKeyLanguages = {
    "en", "ar", "cs", "de", "es", "fi", "fr", "gl", "he", "id", "it",
    "ja", "ko", "pl", "pt", "ru", "tr", "uk", "vi", "zh_CN", "zh_TW",
};
constexpr std::array<std::string_view, 3> kUnitChoices = {"default", "always", "never"};

// The index becomes part of each path: the label of the fourth item is reported as
// "fastfetch.layout.items[3].label". One item can yield several findings.
void check_item(Issues& issues, std::size_t index, const sysinfo::FetchItem& item) {
  const std::string p = fmt::format("fastfetch.layout.items[{}]", index);
  if (item.fingerprint && !is_hex_fingerprint(*item.fingerprint))
    push_issue_at(issues, p + ".fingerprint", "der Fingerabdruck muss hexadezimal sein", "fingerprint must be hex");
  // Two rules for the module name. A normal item must be in the catalog and be offered by the
  // builder, so a catalog entry with in_builder off is refused too. An item marked keep_native
  // need not be in the catalog and has only the form of its id checked.
  if (!item.keep_native) {
    const auto* entry = sysinfo::fetch_catalog_find_module(item.module);
    if (!entry || !entry->in_builder)
      push_issue_at_formatted(issues, p + ".module",
                              localized("das Modul „{}“ gibt es im Baukasten nicht",
                                        "module '{}' is not available in the builder", item.module));
  } else if (!sysinfo::is_valid_fetch_module_id(item.module)) {
    push_issue_at(issues, p + ".module", "die Modulkennung darf nur Buchstaben, Ziffern, '-' oder '_' enthalten",
                  "module id must be letters, digits, '-' or '_'");
  }
  if (item.label && !is_plain_text_within(*item.label, 32))
    push_issue_at(issues, p + ".label",
                  "die Beschriftung darf höchstens 32 Zeichen haben, ohne Steuerzeichen, Anführungszeichen oder "
                  "Backslashes",
                  "label must be at most 32 characters without control characters, quotes or backslashes");
  // Stricter than the label: the limit is 8 instead of 32, and white space, which the text check
  // alone does not cover, is refused as well.
  if (item.icon && (!is_plain_text_within(*item.icon, 8) || holds_white_space(*item.icon)))
    push_issue_at(issues, p + ".icon",
                  "das Symbol darf höchstens 8 Zeichen haben, ohne Leer-, Steuer-, Anführungszeichen oder Backslashes",
                  "icon must be at most 8 characters without whitespace, control characters, quotes or backslashes");
  // Pairs a path suffix with a pointer to the optional, so one loop serves both colours without
  // copying them.
  const std::pair<const char*, const std::optional<ColorRef>*> colors[] = {{".key_color", &item.key_color},
                                                                            {".value_color", &item.value_color}};
  for (const auto& [suffix, color] : colors) {
    const std::string* native = native_text(*color);
    // A colour that is unset or of another form comes back as nullptr and is skipped, since the
    // character rule concerns native text alone.
    if (native && !is_native_fetch_color(*native))
      push_issue_at(issues, p + suffix, "eine Fastfetch-Farbe darf nur Buchstaben, Ziffern und _ ; # @ - enthalten",
                    "native color must use only letters, digits and _ ; # @ -");
  }
}

// Findings here share the path of the logo as a whole, so a bad line or colour is not located by
// an index.
void check_custom_logo(Issues& issues, const sysinfo::FetchLogoCustom& logo) {
  constexpr std::string_view kPath = "fastfetch.layout.logo";
  if (auto m = check_custom_logo_lines(logo.lines)) push_issue_formatted(issues, kPath, "custom logo: " + *m);
  // No line colours at all is fine. Once there is one, the counts must agree: 5 lines with 4
  // colours are refused.
  if (!logo.line_colors.empty() && logo.line_colors.size() != logo.lines.size())
    push_issue(issues, kPath, "ein eigenes Logo braucht genau eine Farbe pro Zeile",
               "a custom logo needs exactly one color per line");
  // Counts different colours, not lines. Twelve lines alternating between two colours give 2 here
  // and stay well under the limit of 9.
  std::vector<ColorRef> distinct;
  for (const auto& c : logo.line_colors)
    if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
  if (distinct.size() > 9)
    push_issue_formatted(issues, kPath,
                         localized("ein eigenes Logo hat höchstens {} verschiedene Farben",
                                   "a custom logo has at most {} different colors", 9));
  // Collects the base colour, the gradient end and the line colours so that one loop can test
  // them. Entries that are not native are null and skipped. Repeats are not merged, so a bad
  // colour used on three lines is reported three times.
  std::vector<const std::string*> natives = {native_text(logo.color), native_text(logo.gradient_to)};
  for (const auto& c : logo.line_colors) natives.push_back(native_text(&c));
  for (const std::string* native : natives)
    if (native && !is_native_fetch_color(*native))
      push_issue(issues, kPath, "eine Fastfetch-Logofarbe darf nur Buchstaben, Ziffern und _ ; # @ - enthalten",
                 "native logo color must use only letters, digits and _ ; # @ -");
}

void check_bar_style(Issues& issues, const sysinfo::BarStyle& bar) {
  // The second member points to an optional string, so in the loops *value asks whether it is set
  // and **value reads the text. The borders and colours below are built the same way.
  const std::pair<std::string_view, const std::optional<std::string>*> characters[] = {
      {"fastfetch.layout.bar_style.elapsed", &bar.elapsed}, {"fastfetch.layout.bar_style.total", &bar.total}};
  // The exact count is needed beside the text check, whose 1 is just an upper limit: it is what
  // rules out an empty string.
  for (const auto& [path, value] : characters)
    if (*value && (char_count(**value) != 1 || !is_plain_text_within(**value, 1)))
      push_issue(issues, path, "das Balkenzeichen muss genau ein sichtbares Zeichen sein",
                 "bar character must be exactly one visible character");
  // Both ends are allowed, so 1 and 40 pass while 0 and 41 are reported. An unset width is left
  // alone.
  if (bar.width && (*bar.width < 1 || *bar.width > 40))
    push_issue_formatted(issues, "fastfetch.layout.bar_style.width",
                         localized("die Balkenbreite muss zwischen 1 und {} liegen", "bar width must be 1–{}", 40));
  const std::pair<std::string_view, const std::optional<std::string>*> borders[] = {
      {"fastfetch.layout.bar_style.border_left", &bar.border_left},
      {"fastfetch.layout.bar_style.border_right", &bar.border_right}};
  for (const auto& [path, value] : borders)
    if (*value && !is_plain_text_within(**value, 4))
      push_issue_formatted(issues, path,
                           localized("der Balkenrand darf höchstens {} sichere Zeichen haben",
                                     "bar border must be at most {} safe characters", 4));
  const std::pair<std::string_view, const std::optional<std::string>*> colors[] = {
      {"fastfetch.layout.bar_style.color_elapsed", &bar.color_elapsed},
      {"fastfetch.layout.bar_style.color_total", &bar.color_total},
      {"fastfetch.layout.bar_style.color_border", &bar.color_border}};
  for (const auto& [path, value] : colors)
    if (*value && !is_native_fetch_color(**value))
      push_issue(issues, path, "die Balkenfarbe muss eine gültige Hex- oder Fastfetch-Farbe sein",
                 "bar color must be a valid hex or fastfetch color");
}

}  // namespace

// The logo is a variant, so of its three checks below, for built-in, image and custom logos, at
// most one applies to a layout.
Issues validate_fetch_layout(const sysinfo::FetchLayout& layout) {
  Issues issues;
  // 48 entries pass and 49 are reported. Too long a list is still walked in full below, so its
  // items get their own findings too.
  if (layout.items.size() > 48) push_issue_formatted(issues, "fastfetch.layout.items", fmt::format("at most {} entries", 48));
  // Entries named "break" skip the item checks but keep their place in the count: in a list of os,
  // break and cpu, a finding on cpu names items[2].
  for (std::size_t i = 0; i < layout.items.size(); ++i)
    if (layout.items[i].module != "break") check_item(issues, i, layout.items[i]);

  if (const auto* builtin = std::get_if<sysinfo::FetchLogoBuiltin>(&layout.logo);
      builtin && !is_builtin_logo_name(builtin->name))
    push_issue(issues, "fastfetch.layout.logo", "das Logo muss der Name eines eingebauten Logos sein (keine Pfade)",
               "logo must be the name of a built-in logo (no paths)");
  for (std::size_t i = 0; i < layout.group_titles.size(); ++i)
    if (!is_plain_text_within(layout.group_titles[i], 32))
      push_issue_at(issues, fmt::format("fastfetch.layout.group_titles[{}]", i),
                    "der Gruppentitel muss einfacher Text ohne Steuerzeichen, Anführungszeichen oder Klammern sein",
                    "group title must be plain text without control chars, quotes or braces");
  if (layout.align_gap > 8)
    push_issue_formatted(issues, "fastfetch.layout.align_gap",
                         localized("der Ausrichtungsabstand muss zwischen 0 und {} liegen", "align gap must be 0–{}", 8));
  // A blank entry is accepted as it is; the colour rule applies to entries with visible content.
  // The index in the path is the position in the list, blanks included.
  for (std::size_t i = 0; i < layout.group_colors.size(); ++i)
    if (!is_blank(layout.group_colors[i]) && !is_native_fetch_color(layout.group_colors[i]))
      push_issue_at(issues, fmt::format("fastfetch.layout.group_colors[{}]", i),
                    "die Gruppenfarbe muss eine gültige #rrggbb- oder Fastfetch-Farbe sein",
                    "group color must be a valid #rrggbb or native color");
  if (layout.key_language && !one_of(*layout.key_language, kKeyLanguages))
    push_issue_formatted(issues, "fastfetch.layout.key_language", "unsupported display.key.language value");
  if (layout.size_binary_prefix &&
      !one_of(*layout.size_binary_prefix, std::array<std::string_view, 3>{"IEC", "SI", "JEDEC"}))
    push_issue(issues, "fastfetch.layout.size_binary_prefix", "size_binary_prefix muss IEC, SI oder JEDEC sein",
               "size_binary_prefix must be IEC, SI or JEDEC");
  // Unset is fine, and so are 0 to 3. The optional has to be tested before its value is read.
  if (layout.size_ndigits && *layout.size_ndigits > 3)
    push_issue(issues, "fastfetch.layout.size_ndigits", "size_ndigits muss zwischen 0 und 3 liegen",
               "size_ndigits must be 0–3");
  if (layout.space_before_unit && !one_of(*layout.space_before_unit, kUnitChoices))
    push_issue(issues, "fastfetch.layout.space_before_unit", "space_before_unit muss default, always oder never sein",
               "space_before_unit must be default, always or never");
  if (layout.trailing_zeros && !one_of(*layout.trailing_zeros, kUnitChoices))
    push_issue(issues, "fastfetch.layout.trailing_zeros", "trailing_zeros muss default, always oder never sein",
               "trailing_zeros must be default, always or never");

  if (const auto* image = std::get_if<sysinfo::FetchLogoImage>(&layout.logo)) {
    if (!is_safe_path_text(image->path))
      push_issue(issues, "fastfetch.layout.logo",
                 "der Pfad zum Bildlogo muss eine gültige lokale Bilddatei sein (.png, .jpg, .jpeg, .webp, .gif)",
                 "image logo path must be a valid local image file (.png, .jpg, .jpeg, .webp, .gif)");
    if (image->logo_type) {
      // Lowers a copy, so "Kitty" is accepted as "kitty" while the layout keeps its own spelling.
      // The GLib function changes ASCII letters only and does not depend on the locale.
      std::string lower = *image->logo_type;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return g_ascii_tolower(c); });
      if (!one_of(lower, std::array<std::string_view, 5>{"auto", "kitty", "kitty-direct", "sixel", "chafa"}))
        push_issue(issues, "fastfetch.layout.logo", "nicht unterstützter Typ für das Bildlogo",
                   "unsupported image logo type");
    }
  }
  if (const auto* custom = std::get_if<sysinfo::FetchLogoCustom>(&layout.logo)) check_custom_logo(issues, *custom);

  // The three sides share one finding, however many of them exceed 16. The bottom side is a
  // separate optional value with a path of its own, checked next.
  if (layout.logo_padding &&
      (layout.logo_padding->left > 16 || layout.logo_padding->right > 16 || layout.logo_padding->top > 16))
    push_issue_formatted(issues, "fastfetch.layout.logo_padding",
                         localized("der Logo-Abstand muss zwischen 0 und {} liegen", "logo padding must be 0–{}", 16));
  if (layout.logo_padding_bottom && *layout.logo_padding_bottom > 16)
    push_issue_formatted(issues, "fastfetch.layout.logo_padding_bottom",
                         localized("der untere Logo-Abstand muss zwischen 0 und {} liegen",
                                   "logo padding bottom must be 0–{}", 16));
  if (layout.separator && !is_plain_text_within(*layout.separator, 8))
    push_issue(issues, "fastfetch.layout.separator",
               "der Trenner darf höchstens 8 Zeichen haben, ohne Steuerzeichen, Anführungszeichen oder Backslashes",
               "separator must be at most 8 characters without control characters, quotes or backslashes");
  check_bar_style(issues, layout.bar_style);
  return issues;
}

// Checks the lines first, item by item, then the right prompt and the two status symbols. Modules
// are looked up in the prompt catalog, whose visibility kind decides which settings an item may
// carry.
Issues validate_prompt_layout(const model::StarshipLayout& layout) {
  using Kind = model::ModuleVisibility::Kind;
  // Kept as constants because the item symbols and the success and error symbols below obey the
  // same rule and share this wording.
  constexpr std::string_view kSymbolDe =
      "das Symbol darf höchstens 16 Zeichen haben, ohne Steuerzeichen und ohne [ ] ( ) \\ \" ' `";
  constexpr std::string_view kSymbolEn =
      "symbol must be at most 16 characters without control characters or any of [ ] ( ) \\ \" ' `";
  Issues issues;
  // Both no lines and three lines are reported, and the loop below copes with any number. A line
  // itself has just an upper limit, so an empty one passes.
  if (layout.lines.size() != 1 && layout.lines.size() != 2)
    push_issue_formatted(issues, "prompt.layout.lines",
                         localized("ein Prompt hat 1 bis {} Zeilen", "a prompt layout has 1–{} lines", 2));
  if (layout.padding > 3)
    push_issue_formatted(issues, "prompt.layout.padding",
                         localized("der Abstand muss zwischen 0 und {} liegen", "padding must be 0–{}", 3));
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const auto& line = layout.lines[i];
    if (line.size() > 24)
      push_issue_at_formatted(issues, fmt::format("prompt.layout.lines[{}]", i),
                              localized("höchstens {} Bausteine pro Zeile", "at most {} modules per line", 24));
    for (std::size_t j = 0; j < line.size(); ++j) {
      const auto& item = line[j];
      const std::string p = fmt::format("prompt.layout.lines[{}][{}]", i, j);
      if (!model::prompt_catalog_find_module(item.module))
        push_issue_at_formatted(issues, p + ".module",
                                localized("den Baustein „{}“ gibt es im Baukasten nicht",
                                          "module '{}' is not available in the builder", item.module));
      // Looked up for unknown modules as well, because the missing catalog entry above does not
      // end the checks on this item.
      const Kind kind = model::prompt_module_visibility_defaults(item.module).kind;
      if (item.show && kind != Kind::Toggle)
        push_issue_at_formatted(issues, p + ".show",
                                localized("der Baustein „{}“ hat keine Anzeigeregel", "module '{}' has no show rule",
                                          item.module));
      // Setting a threshold on a module of another kind is the error in itself, so the range is
      // tested only where a threshold applies. That gives at most one finding here. Both 0 and
      // 3600 pass, 3601 does not.
      if (item.min_seconds) {
        if (kind != Kind::DurationThreshold)
          push_issue_at_formatted(issues, p + ".min_seconds",
                                  localized("der Baustein „{}“ hat keine Zeitschwelle",
                                            "module '{}' has no duration threshold", item.module));
        else if (*item.min_seconds > 3600)
          push_issue_at_formatted(issues, p + ".min_seconds",
                                  localized("min_seconds muss zwischen 0 und {} liegen", "min_seconds must be 0–{}", 3600));
      }
      if (item.symbol && !is_valid_prompt_symbol(*item.symbol))
        push_issue_at(issues, p + ".symbol", kSymbolDe, kSymbolEn);
    }
  }
  // Takes exactly one of the three names. The comma-separated text in the message is a list of
  // choices, not a value that would be accepted.
  if (layout.right_prompt &&
      !one_of(*layout.right_prompt, std::array<std::string_view, 3>{"time", "cmd_duration", "status"}))
    push_issue_formatted(issues, "prompt.layout.right_prompt",
                         localized("der rechte Prompt muss einer davon sein: {}", "right prompt must be one of: {}",
                                   "time, cmd_duration, status"));
  if (layout.success_symbol && !is_valid_prompt_symbol(*layout.success_symbol))
    push_issue(issues, "prompt.layout.success_symbol", kSymbolDe, kSymbolEn);
  if (layout.error_symbol && !is_valid_prompt_symbol(*layout.error_symbol))
    push_issue(issues, "prompt.layout.error_symbol", kSymbolDe, kSymbolEn);
  return issues;
}

}  // namespace zarnwick::design::validation
