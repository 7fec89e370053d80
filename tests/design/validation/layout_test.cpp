/*
 * Tests the checks for the fastfetch layout and the prompt layout. Tables hold small functions
 * that change a default layout, along with the complete findings expected in German and English.
 * The loops build a new layout per case, apply the change and compare the whole list, so extra
 * findings and a different order fail too. Separate tests cover lists that are too long, where the
 * entries must still be examined.
 */
#include "design/validation/layout.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "design/validation/findings.hpp"

namespace zarnwick::design::validation {
namespace {

using model::ColorRef;
using model::NativeColor;
using model::PaletteRole;
using sysinfo::FetchLayout;
using test::Finding;
using test::findings;
using test::same;

// `layout` is captured by reference because the check runs twice, once per language, within this
// call.
std::vector<Finding> fetch_findings(const FetchLayout& layout) {
  return findings([&] { return validate_fetch_layout(layout); });
}

// A fresh item has nothing set but its module, so a case adds just the member it is about.
sysinfo::FetchItem item(std::string module) { return sysinfo::new_fetch_item(std::move(module)); }

// The path is left empty because the same text can belong to several colour fields; `at` fills it
// in.
const Finding kNativeColour{"", "eine Fastfetch-Farbe darf nur Buchstaben, Ziffern und _ ; # @ - enthalten",
                            "native color must use only letters, digits and _ ; # @ -"};
// Takes the finding by value, so the shared constant or local stays unchanged and can be reused
// for another path.
Finding at(std::string field, Finding f) {
  f.field = std::move(field);
  return f;
}

// One table row. `change` edits a default layout, an empty `expected` means that no finding may
// appear, and `name` is printed when the comparison fails.
struct FetchCase {
  const char* name;
  std::function<void(FetchLayout&)> change;
  std::vector<Finding> expected;
};

// `keep_native` lifts the rule that a module must be in the catalogue, but its id must still have
// valid characters: `nope` passes and `no pe` does not. A `break` item is skipped altogether, so
// its label with a backslash is not reported. Lengths are tried at or just over their limits: 32
// for a label, 8 for an icon.
TEST(ValidateFetchLayout, ItemChecks) {
  // The cases use a single item, which is why the paths here all have index 0.
  const Finding not_in_builder{"fastfetch.layout.items[0].module", "das Modul „nope“ gibt es im Baukasten nicht",
                               "module 'nope' is not available in the builder"};
  const Finding label{"fastfetch.layout.items[0].label",
                      "die Beschriftung darf höchstens 32 Zeichen haben, ohne Steuerzeichen, Anführungszeichen oder "
                      "Backslashes",
                      "label must be at most 32 characters without control characters, quotes or backslashes"};
  // Unlike the label, the icon may not contain white space. An empty icon is accepted.
  const Finding icon{"fastfetch.layout.items[0].icon",
                     "das Symbol darf höchstens 8 Zeichen haben, ohne Leer-, Steuer-, Anführungszeichen oder Backslashes",
                     "icon must be at most 8 characters without whitespace, control characters, quotes or backslashes"};
  // One text for two faults, too many digits and a character that is not hexadecimal. The rule is
  // wider than `read_fetch_fingerprint`, which wants sixteen lower-case digits: here an empty text
  // and 32 upper-case digits pass.
  const Finding fingerprint{"fastfetch.layout.items[0].fingerprint", "der Fingerabdruck muss hexadezimal sein",
                            "fingerprint must be hex"};
  const FetchCase cases[] = {
      {"catalogue module", [](FetchLayout& l) { l.items = {item("os")}; }, {}},
      {"unknown module", [](FetchLayout& l) { l.items = {item("nope")}; }, {not_in_builder}},
      {"native unknown module", [](FetchLayout& l) { l.items = {item("nope")}; l.items[0].keep_native = true; }, {}},
      {"native bad id",
       [](FetchLayout& l) { l.items = {item("no pe")}; l.items[0].keep_native = true; },
       {{"fastfetch.layout.items[0].module", "die Modulkennung darf nur Buchstaben, Ziffern, '-' oder '_' enthalten",
         "module id must be letters, digits, '-' or '_'"}}},
      {"break skipped", [](FetchLayout& l) { l.items = {item("break")}; l.items[0].label = "a\\b"; }, {}},
      {"fingerprint 32 hex", [](FetchLayout& l) { l.items = {item("os")}; l.items[0].fingerprint = std::string(32, 'A'); }, {}},
      {"fingerprint empty", [](FetchLayout& l) { l.items = {item("os")}; l.items[0].fingerprint = ""; }, {}},
      {"fingerprint 33", [=](FetchLayout& l) { l.items = {item("os")}; l.items[0].fingerprint = std::string(33, 'a'); },
       {fingerprint}},
      {"fingerprint g", [](FetchLayout& l) { l.items = {item("os")}; l.items[0].fingerprint = "g"; }, {fingerprint}},
      {"label 32", [](FetchLayout& l) { l.items = {item("os")}; l.items[0].label = std::string(32, 'x'); }, {}},
      {"label quote", [](FetchLayout& l) { l.items = {item("os")}; l.items[0].label = "a\"b"; }, {label}},
      {"icon empty", [](FetchLayout& l) { l.items = {item("os")}; l.items[0].icon = ""; }, {}},
      {"icon space", [](FetchLayout& l) { l.items = {item("os")}; l.items[0].icon = "a b"; }, {icon}},
      {"icon nine", [](FetchLayout& l) { l.items = {item("os")}; l.items[0].icon = std::string(9, 'i'); }, {icon}},
      {"native colours",
       [](FetchLayout& l) {
         l.items = {item("os")};
         // Digits and `;` are allowed, so this colour gives no finding. The `!` in the next one
         // does, which shows that both fields are examined separately.
         l.items[0].key_color = ColorRef(NativeColor{"1;31"});
         l.items[0].value_color = ColorRef(NativeColor{"red!"});
       },
       {at("fastfetch.layout.items[0].value_color", kNativeColour)}},
      {"role colour never examined",
       [](FetchLayout& l) { l.items = {item("os")}; l.items[0].key_color = ColorRef(PaletteRole::Accent); }, {}},
  };
  for (const auto& c : cases) {
    // Built anew in each pass, so no change carries over into the next case.
    FetchLayout layout;
    c.change(layout);
    // An `EXPECT` lets the remaining cases run after a failure, and the name tells which one
    // failed.
    EXPECT_EQ(fetch_findings(layout), c.expected) << c.name;
  }
}

// The limit on the number of entries does not end the check: a layout that is too long still gets
// its item findings, after the one about the length.
TEST(ValidateFetchLayout, TooManyItemsAreStillExamined) {
  FetchLayout layout;
  // One entry over the limit of 48. The repeated `os` is not a fault in itself, as the count of
  // two findings shows.
  layout.items.assign(49, item("os"));
  layout.items[10].module = "nope";
  const auto f = fetch_findings(layout);
  ASSERT_EQ(f.size(), 2u);
  // This message has the same text in both languages, which `same` expresses.
  EXPECT_EQ(f[0], same("fastfetch.layout.items", "at most 48 entries"));
  EXPECT_EQ(f[1].field, "fastfetch.layout.items[10].module");
}

// Number limits are tried on both sides: 8 and 9 for the align gap, 16 and 17 for the logo
// padding, 40 and 41 for the bar width.
TEST(ValidateFetchLayout, LayoutChecks) {
  // Covers the extension as well as the path. `.PNG` in capitals is accepted, `.bmp` is not.
  const Finding image_path{"fastfetch.layout.logo",
                           "der Pfad zum Bildlogo muss eine gültige lokale Bilddatei sein (.png, .jpg, .jpeg, .webp, .gif)",
                           "image logo path must be a valid local image file (.png, .jpg, .jpeg, .webp, .gif)"};
  // Used for `elapsed` as it stands and for `total` through `at`.
  const Finding bar_char{"fastfetch.layout.bar_style.elapsed", "das Balkenzeichen muss genau ein sichtbares Zeichen sein",
                         "bar character must be exactly one visible character"};
  // The lower limit is 1, so a width of 0 is a fault although the type can hold it. Null, the
  // default, means no width and is fine.
  const Finding bar_width{"fastfetch.layout.bar_style.width", "die Balkenbreite muss zwischen 1 und 40 liegen",
                          "bar width must be 1–40"};
  // Empty and blank group colours count as unset. In the row with five colours the fourth, `1;31`,
  // is a valid native colour, and just the last one fails because of its space, hence index 4. The
  // logo type ignores case, as `Kitty-Direct` shows. Three padding sides share one finding, so 17
  // on two of them is reported once, while the bottom padding has its own field and finding.
  const FetchCase cases[] = {
      {"default", [](FetchLayout&) {}, {}},
      {"builtin name", [](FetchLayout& l) { l.logo = sysinfo::FetchLogoBuiltin{"Arch Linux"}; }, {}},
      {"builtin path",
       [](FetchLayout& l) { l.logo = sysinfo::FetchLogoBuiltin{"../etc/passwd"}; },
       {{"fastfetch.layout.logo", "das Logo muss der Name eines eingebauten Logos sein (keine Pfade)",
         "logo must be the name of a built-in logo (no paths)"}}},
      {"group titles",
       [](FetchLayout& l) { l.group_titles = {"System", "a{b}"}; },
       {{"fastfetch.layout.group_titles[1]",
         "der Gruppentitel muss einfacher Text ohne Steuerzeichen, Anführungszeichen oder Klammern sein",
         "group title must be plain text without control chars, quotes or braces"}}},
      {"align gap 8", [](FetchLayout& l) { l.align_gap = 8; }, {}},
      {"align gap 9",
       [](FetchLayout& l) { l.align_gap = 9; },
       {{"fastfetch.layout.align_gap", "der Ausrichtungsabstand muss zwischen 0 und 8 liegen", "align gap must be 0–8"}}},
      {"group colours",
       [](FetchLayout& l) { l.group_colors = {"", "  ", "#ff8800", "1;31", "bad colour"}; },
       {{"fastfetch.layout.group_colors[4]", "die Gruppenfarbe muss eine gültige #rrggbb- oder Fastfetch-Farbe sein",
         "group color must be a valid #rrggbb or native color"}}},
      {"key language ok", [](FetchLayout& l) { l.key_language = "zh_CN"; }, {}},
      {"key language",
       [](FetchLayout& l) { l.key_language = "pt_BR"; },
       {same("fastfetch.layout.key_language", "unsupported display.key.language value")}},
      {"unit options ok",
       [](FetchLayout& l) {
         // Accepted spellings are exact: `SI` in capitals, but `never` and `default` in lower
         // case.
         l.size_binary_prefix = "SI";
         l.size_ndigits = 3;
         l.space_before_unit = "never";
         l.trailing_zeros = "default";
       },
       {}},
      {"unit options",
       [](FetchLayout& l) {
         // The reverse of the valid case: `iec` and `Never` fail on their case alone, and 4 is one
         // above the limit. All four fields are reported, so one bad option does not hide the
         // next.
         l.size_binary_prefix = "iec";
         l.size_ndigits = 4;
         l.space_before_unit = "Never";
         l.trailing_zeros = "no";
       },
       {{"fastfetch.layout.size_binary_prefix", "size_binary_prefix muss IEC, SI oder JEDEC sein",
         "size_binary_prefix must be IEC, SI or JEDEC"},
        {"fastfetch.layout.size_ndigits", "size_ndigits muss zwischen 0 und 3 liegen", "size_ndigits must be 0–3"},
        {"fastfetch.layout.space_before_unit", "space_before_unit muss default, always oder never sein",
         "space_before_unit must be default, always or never"},
        {"fastfetch.layout.trailing_zeros", "trailing_zeros muss default, always oder never sein",
         "trailing_zeros must be default, always or never"}}},
      {"image ok", [](FetchLayout& l) { l.logo = sysinfo::FetchLogoImage{"~/logo.PNG", std::nullopt, "Kitty-Direct"}; }, {}},
      {"image type",
       [](FetchLayout& l) { l.logo = sysinfo::FetchLogoImage{"~/logo.png", std::nullopt, "iterm"}; },
       {{"fastfetch.layout.logo", "nicht unterstützter Typ für das Bildlogo", "unsupported image logo type"}}},
      {"image path", [](FetchLayout& l) { l.logo = sysinfo::FetchLogoImage{"logo.bmp", std::nullopt, std::nullopt}; },
       {image_path}},
      {"padding 16", [](FetchLayout& l) { l.logo_padding = sysinfo::LogoPadding{16, 16, 16}; l.logo_padding_bottom = 16; }, {}},
      {"padding 17",
       [](FetchLayout& l) { l.logo_padding = sysinfo::LogoPadding{17, 0, 17}; l.logo_padding_bottom = 17; },
       {{"fastfetch.layout.logo_padding", "der Logo-Abstand muss zwischen 0 und 16 liegen", "logo padding must be 0–16"},
        {"fastfetch.layout.logo_padding_bottom", "der untere Logo-Abstand muss zwischen 0 und 16 liegen",
         "logo padding bottom must be 0–16"}}},
      {"separator",
       [](FetchLayout& l) { l.separator = "123456789"; },
       {{"fastfetch.layout.separator",
         "der Trenner darf höchstens 8 Zeichen haben, ohne Steuerzeichen, Anführungszeichen oder Backslashes",
         "separator must be at most 8 characters without control characters, quotes or backslashes"}}},
      {"bar ok",
       [](FetchLayout& l) {
         // Three bytes in UTF-8 but one visible character, so the check must count characters and
         // not bytes.
         l.bar_style.elapsed = "█";
         l.bar_style.total = "-";
         l.bar_style.width = 40;
         // Four characters is the most a border may have; the case below uses five.
         l.bar_style.border_left = "[[[[";
         l.bar_style.color_border = "#ffffff";
       },
       {}},
      {"bar faults",
       [](FetchLayout& l) {
         // Two characters and, on the next line, none: both miss the rule of exactly one.
         l.bar_style.elapsed = "ab";
         l.bar_style.total = "";
         l.bar_style.width = 0;
         l.bar_style.border_right = "[[[[[";
         l.bar_style.color_elapsed = "a b";
         // An empty bar colour is a fault when set, although an empty group colour is accepted.
         l.bar_style.color_border = "";
       },
       {bar_char, at("fastfetch.layout.bar_style.total", bar_char), bar_width,
        {"fastfetch.layout.bar_style.border_right", "der Balkenrand darf höchstens 4 sichere Zeichen haben",
         "bar border must be at most 4 safe characters"},
        {"fastfetch.layout.bar_style.color_elapsed", "die Balkenfarbe muss eine gültige Hex- oder Fastfetch-Farbe sein",
         "bar color must be a valid hex or fastfetch color"},
        {"fastfetch.layout.bar_style.color_border", "die Balkenfarbe muss eine gültige Hex- oder Fastfetch-Farbe sein",
         "bar color must be a valid hex or fastfetch color"}}},
      {"bar width 41", [](FetchLayout& l) { l.bar_style.width = 41; }, {bar_width}},
  };
  for (const auto& c : cases) {
    FetchLayout layout;
    c.change(layout);
    EXPECT_EQ(fetch_findings(layout), c.expected) << c.name;
  }
}

// Findings about the logo share the path `fastfetch.layout.logo`, so the text alone tells them
// apart and its order matters in the comparison.
TEST(ValidateFetchLayout, CustomLogo) {
  const Finding native_logo{"fastfetch.layout.logo",
                            "eine Fastfetch-Logofarbe darf nur Buchstaben, Ziffern und _ ; # @ - enthalten",
                            "native logo color must use only letters, digits and _ ; # @ -"};
  // Applies when line colours are given at all. One line with an empty colour list passes, as the
  // case without line colours shows.
  const Finding per_line{"fastfetch.layout.logo", "ein eigenes Logo braucht genau eine Farbe pro Zeile",
                         "a custom logo needs exactly one color per line"};
  const FetchCase cases[] = {
      {"count then native",
       [](FetchLayout& l) {
         // Three lines but two line colours break the count. The base colour, with its space and
         // `!`, is still checked afterwards and gives the second finding.
         l.logo = sysinfo::FetchLogoCustom{{"a", "b", "c"},
                                            ColorRef(NativeColor{"bad colour!"}),
                                            std::nullopt,
                                            {ColorRef(PaletteRole::Accent), ColorRef(PaletteRole::Git)}};
       },
       {per_line, native_logo}},
      {"no line colours", [](FetchLayout& l) { l.logo = sysinfo::FetchLogoCustom{{"a"}, {}, {}, {}}; }, {}},
      {"no lines",
       [](FetchLayout& l) { l.logo = sysinfo::FetchLogoCustom{}; },
       {{"fastfetch.layout.logo", "custom logo: das Logo hat keine Zeilen", "custom logo: the logo has no lines"}}},
      {"ten colours",
       [](FetchLayout& l) {
         sysinfo::FetchLogoCustom logo;
         // Ten lines with ten colours keep the count per line correct, so that finding stays away
         // and the limit on different colours is tested by itself.
         for (std::uint8_t i = 0; i < 10; ++i) {
           logo.lines.push_back("x");
           logo.line_colors.push_back(ColorRef(model::ColorRgb{i, i, i}));
         }
         // Replaces the last of the ten colours, so there are still ten different ones: nine
         // shades of grey and this. Its space also makes it an invalid native colour.
         logo.line_colors[9] = ColorRef(NativeColor{"no way"});
         // Made of allowed characters, so the single native finding comes from the line colour
         // above.
         logo.gradient_to = ColorRef(NativeColor{"#fff"});
         l.logo = logo;
       },
       {{"fastfetch.layout.logo", "ein eigenes Logo hat höchstens 9 verschiedene Farben",
         "a custom logo has at most 9 different colors"},
        native_logo}},
      {"nine colours repeated",
       [](FetchLayout& l) {
         sysinfo::FetchLogoCustom logo;
         for (std::uint8_t i = 0; i < 12; ++i) {
           logo.lines.push_back("x");
           // The remainder is an `int`, and the braces would refuse the narrowing to a byte
           // without the cast.
           logo.line_colors.push_back(ColorRef(model::ColorRgb{static_cast<std::uint8_t>(i % 9), 0, 0}));
         }
         l.logo = logo;
       },
       {}},
  };
  for (const auto& c : cases) {
    FetchLayout layout;
    c.change(layout);
    EXPECT_EQ(fetch_findings(layout), c.expected) << c.name;
  }
}

// The same kind of row as `FetchCase`, for the prompt layout.
struct PromptCase {
  const char* name;
  std::function<void(model::StarshipLayout&)> change;
  std::vector<Finding> expected;
};

// Leaves the show rule, threshold and symbol unset. Not every module supports these, and setting
// one on the wrong module is itself a finding.
model::LayoutItem prompt_item(std::string module) { return model::LayoutItem{std::move(module)}; }

// The two indices in a path are line and position in that line, both from 0. The list must hold
// one or two lines, but a line may be empty: `{{}}` is one empty line and passes, which lets the
// padding and right prompt cases do without modules.
TEST(ValidatePromptLayout, Checks) {
  // One text for three fields. The path is that of a module symbol; `at` turns it into the ones
  // for the success and error symbols.
  const Finding symbol{"prompt.layout.lines[0][0].symbol",
                       "das Symbol darf höchstens 16 Zeichen haben, ohne Steuerzeichen und ohne [ ] ( ) \\ \" ' `",
                       "symbol must be at most 16 characters without control characters or any of [ ] ( ) \\ \" ' `"};
  const Finding lines{"prompt.layout.lines", "ein Prompt hat 1 bis 2 Zeilen", "a prompt layout has 1–2 lines"};
  // Module names are compared with case, so `Directory` is unknown while `directory` passes. A
  // threshold is valid from 0 to 3600 on `cmd_duration`. On `time` even 0 is a fault, because
  // having the member set is what counts, not its value. The right prompt accepts a short list of
  // modules, and `git_branch` is not on it.
  const PromptCase cases[] = {
      {"one line", [](model::StarshipLayout& l) { l.lines = {{prompt_item("directory")}}; }, {}},
      {"no lines", [](model::StarshipLayout& l) { l.lines = {}; }, {lines}},
      {"three lines", [](model::StarshipLayout& l) { l.lines = {{}, {}, {}}; }, {lines}},
      {"padding 3", [](model::StarshipLayout& l) { l.lines = {{}}; l.padding = 3; }, {}},
      {"padding 4",
       [](model::StarshipLayout& l) { l.lines = {{}}; l.padding = 4; },
       {{"prompt.layout.padding", "der Abstand muss zwischen 0 und 3 liegen", "padding must be 0–3"}}},
      {"unknown module",
       [](model::StarshipLayout& l) { l.lines = {{prompt_item("Directory")}}; },
       {{"prompt.layout.lines[0][0].module", "den Baustein „Directory“ gibt es im Baukasten nicht",
         "module 'Directory' is not available in the builder"}}},
      {"show on username",
       [](model::StarshipLayout& l) { l.lines = {{prompt_item("username")}}; l.lines[0][0].show = model::SegmentShow::Auto; },
       {}},
      {"show on directory",
       [](model::StarshipLayout& l) {
         // The first module is there to move the faulty one to position 1, which shows that the
         // path counts positions.
         l.lines = {{prompt_item("os"), prompt_item("directory")}};
         l.lines[0][1].show = model::SegmentShow::Always;
       },
       {{"prompt.layout.lines[0][1].show", "der Baustein „directory“ hat keine Anzeigeregel",
         "module 'directory' has no show rule"}}},
      {"threshold 3600",
       [](model::StarshipLayout& l) { l.lines = {{prompt_item("cmd_duration")}}; l.lines[0][0].min_seconds = 3600; },
       {}},
      {"threshold 3601",
       [](model::StarshipLayout& l) { l.lines = {{prompt_item("cmd_duration")}}; l.lines[0][0].min_seconds = 3601; },
       {{"prompt.layout.lines[0][0].min_seconds", "min_seconds muss zwischen 0 und 3600 liegen",
         "min_seconds must be 0–3600"}}},
      {"threshold on time",
       [](model::StarshipLayout& l) { l.lines = {{}, {prompt_item("time")}}; l.lines[1][0].min_seconds = 0; },
       {{"prompt.layout.lines[1][0].min_seconds", "der Baustein „time“ hat keine Zeitschwelle",
         "module 'time' has no duration threshold"}}},
      {"symbols ok",
       [](model::StarshipLayout& l) {
         l.lines = {{prompt_item("character")}};
         l.lines[0][0].symbol = "❯";
         // A trailing space is allowed in a symbol, unlike in a fastfetch icon. An empty symbol is
         // allowed too.
         l.success_symbol = "➜ ";
         l.error_symbol = "";
       },
       {}},
      {"symbols",
       [=](model::StarshipLayout& l) {
         // Three ways to fail: a forbidden bracket, 17 characters where 16 are allowed, and an
         // invisible character. They are reported in the order module symbol, success symbol,
         // error symbol.
         l.lines = {{prompt_item("character")}};
         l.lines[0][0].symbol = "(";
         l.success_symbol = std::string(17, 'x');
         // The bytes are a zero-width space in UTF-8. The text is short enough, so the invisible
         // character alone causes the finding.
         l.error_symbol = "a\xe2\x80\x8b";
       },
       {symbol, at("prompt.layout.success_symbol", symbol), at("prompt.layout.error_symbol", symbol)}},
      {"right prompt ok", [](model::StarshipLayout& l) { l.lines = {{}}; l.right_prompt = "cmd_duration"; }, {}},
      {"right prompt",
       [](model::StarshipLayout& l) { l.lines = {{}}; l.right_prompt = "git_branch"; },
       {{"prompt.layout.right_prompt", "der rechte Prompt muss einer davon sein: time, cmd_duration, status",
         "right prompt must be one of: time, cmd_duration, status"}}},
  };
  for (const auto& c : cases) {
    model::StarshipLayout layout;
    c.change(layout);
    // The lambda is called twice, once per language, on the same layout.
    EXPECT_EQ(findings([&] { return validate_prompt_layout(layout); }), c.expected) << c.name;
  }
}

// Fixes the order between levels: the padding of the whole layout first, then the length of a
// line, then the modules in it.
TEST(ValidatePromptLayout, LongLineThenItsItemsInOrder) {
  model::StarshipLayout layout;
  // One module over the limit of 24. Repeating a module within a line is not reported.
  layout.lines = {std::vector<model::LayoutItem>(25, prompt_item("os"))};
  // Position 3 lies well inside the limit, and it must be reported although the line as a whole
  // has already failed.
  layout.lines[0][3].module = "nope";
  layout.padding = 9;
  const auto f = findings([&] { return validate_prompt_layout(layout); });
  // Ends the test here if the count is wrong, since the lines below read up to `f[2]`.
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].field, "prompt.layout.padding");
  // The path names the line without a position, because the fault belongs to the line and not to a
  // module.
  EXPECT_EQ(f[1], (Finding{"prompt.layout.lines[0]", "höchstens 24 Bausteine pro Zeile", "at most 24 modules per line"}));
  EXPECT_EQ(f[2].field, "prompt.layout.lines[0][3].module");
}

}  // namespace
}  // namespace zarnwick::design::validation
