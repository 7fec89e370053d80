/*
 * Pins the low-level text predicates for names, paths, colours and symbols, and the line check for
 * custom logos. Most predicates run through expect_table, which compares the result for each text
 * with a flag; those that take a length limit or a single code point are called directly. Many
 * rows come in pairs around a limit, so moving it by one breaks a row. The logo check returns a
 * message instead of a flag and is therefore run once per interface language.
 */
#include "design/validation/text_checks.hpp"

#include <gtest/gtest.h>

#include "design/validation/findings.hpp"

namespace zarnwick::design::validation {
namespace {

// Owning strings let a row hold a null byte or a text built by repetition; the checks only see a
// view of it during the call.
struct TextCase {
  std::string text;
  bool ok;
};

// Takes a plain function pointer, so only checks with a single text parameter fit. The name and
// text in the failure output identify the row, as the assertion line is shared.
void expect_table(bool (*check)(std::string_view), std::initializer_list<TextCase> cases, const char* name) {
  for (const auto& c : cases) EXPECT_EQ(check(c.text), c.ok) << name << ": '" << c.text << "'";
}

TEST(TextChecks, DesignIds) {
  // Dots are refused here although is_dotted_identifier accepts them, so the two are not
  // interchangeable. The longest id has 128 characters.
  expect_table(is_valid_design_id,
               {{"my-design_01", true}, {std::string(128, 'a'), true}, {std::string(129, 'a'), false}, {"", false},
                {"a b", false}, {"a.b", false}, {"ä", false}, {"a/b", false}},
               "design id");
}

TEST(TextChecks, SingleLineAndIdentifiers) {
  // Three spaces pass, so callers that need visible text must test for blanks themselves. The
  // explicit length 3 keeps the null byte, at which a plain literal would end. The bytes c2 85 are
  // U+0085, a control character, while c2 a0 is the no-break space and passes.
  expect_table(is_single_line_text,
               {{"   ", true}, {"Zarnwick Ö", true}, {"", false}, {"a\nb", false}, {std::string("a\0b", 3), false},
                {"a\x7f", false}, {"a\xc2\x85", false}, {"a\xc2\xa0", true}},
               "single line");
  // A dot may only stand between other characters: leading, trailing and doubled dots fail.
  expect_table(is_dotted_identifier,
               {{"a.b-c_d", true}, {std::string(128, 'x'), true}, {".a", false}, {"a.", false}, {"a..b", false},
                {"", false}, {std::string(129, 'x'), false}, {"ä", false}, {"a b", false}},
               "dotted identifier");
}

TEST(TextChecks, FontFamiliesAndHexColours) {
  expect_table(is_valid_font_family,
               {{"Fira Code", true}, {"'Fira Code'", true}, {"Fira, Code", false}, {"", false}, {"Fira\"Code", false},
                {"Fira\\Code", false}, {"Fira\tCode", false}},
               "font family");
  // Strict form: one hash and six hex digits, in either case, with nothing trimmed.
  expect_table(is_hex_color, {{"#1a2B3c", true}, {"1a2b3c", false}, {"#1a2b3", false}, {"#1a2b3g", false},
                              {" #1a2b3c", false}, {"##1a2b3c", false}},
               "hex colour");
}

TEST(TextChecks, BuiltinLogoNames) {
  // A hyphen at the start is refused even behind a space, so trimming cannot turn an accepted name
  // into something that looks like an option. Letters outside ASCII pass, slashes do not, and 64
  // characters is the limit.
  expect_table(is_builtin_logo_name,
               {{"Arch Linux", true}, {"nixos_small", true}, {"Pop!_OS", true}, {"Debian (old)+", true},
                {"Ελληνικά", true}, {"../etc/passwd", false}, {"arch/linux", false}, {" -rf", false}, {"-rf", false},
                {"   ", false}, {"", false}, {"a\tb", false}, {"a,b", false}, {std::string(64, 'a'), true},
                {std::string(65, 'a'), false}},
               "logo name");
}

TEST(TextChecks, PlainTextPathsNativeColoursSymbols) {
  EXPECT_TRUE(is_plain_text_within("", 0));
  // The limit counts characters, not bytes: these three letters take six bytes in UTF-8 and still
  // fit into 3.
  EXPECT_TRUE(is_plain_text_within("äöü", 3));
  EXPECT_FALSE(is_plain_text_within("äöüß", 3));
  // The limit of 32 is far above these lengths, so only the forbidden character can cause the
  // refusal. The last text ends in U+2028, the line separator.
  for (std::string_view bad : {"a\"b", "a\\b", "{x", "x}", "a\x1b", "a\xe2\x80\xa8"})
    EXPECT_FALSE(is_plain_text_within(bad, 32)) << bad;

  // The length includes the extension: 4092 + 4 = 4096 passes, 4093 + 4 = 4097 fails. Extensions
  // match in either case, and outer spaces are tolerated.
  expect_table(is_safe_path_text,
               {{"~/Pictures/Logo.PNG", true}, {"  /a/b.jpeg  ", true}, {"x.webp", true}, {"x.GIF", true},
                {"logo.svg", false}, {"../logo.png", false}, {"   ", false}, {"a\nb.png", false},
                {std::string(4092, 'a') + ".png", true}, {std::string(4093, 'a') + ".png", false}},
               "path");
  expect_table(is_native_fetch_color,
               {{"1;31", true}, {"#ff8800", true}, {"bright_red@x-y", true}, {"red!", false}, {"", false},
                {std::string(32, 'a'), true}, {std::string(33, 'a'), false}, {"bad colour", false}},
               "native colour");
  // The literal is split before the b because a hex escape would otherwise take it in as another
  // digit. Its bytes are U+200D, the joiner, which is allowed, unlike U+200B.
  expect_table(is_valid_prompt_symbol,
               {{"❯", true}, {"➜ ", true}, {"", true}, {"a\xe2\x80\x8d" "b", true}, {"$", true}, {"\\$", false}, {"a`b", false},
                {std::string(17, 'x'), false}, {std::string(16, 'x'), true}, {"a\xe2\x80\x8b", false},
                {"'", false}, {"(x)", false}},
               "prompt symbol");
}

TEST(TextChecks, SingleCharacterClasses) {
  for (char32_t cp : {U'\u200B', U'\u200C', U'\u200E', U'\u200F', U'\u061C', U'\u202A', U'\u202E', U'\u2060', U'\u206F',
                      U'\uFEFF'})
    EXPECT_TRUE(is_invisible_format_char(cp)) << std::hex << static_cast<unsigned>(cp);
  // The joiner is left out of the invisible characters, which agrees with the prompt symbol row
  // above that accepts it.
  EXPECT_FALSE(is_invisible_format_char(U'\u200D'));
  EXPECT_FALSE(is_invisible_format_char(U'a'));

  for (char32_t cp : {U'a', U'é', U'\u2500', U'\u257F', U'#', U' ', U'\u00A0'})
    EXPECT_TRUE(is_printable_single_width_char(cp)) << std::hex << static_cast<unsigned>(cp);
  // Refused for different reasons: combining or zero width, double width, control, and private use
  // characters. Each would upset a layout that counts one column per character.
  for (char32_t cp : {U'\u0301', U'\u200B', U'\u4E2D', U'\U0001F600', U'\u0007', U'\u0085', U'\uE000', U'\U000F0001',
                      U'\u2600', U'\uFF01', U'\u00AD'})
    EXPECT_FALSE(is_printable_single_width_char(cp)) << std::hex << static_cast<unsigned>(cp);
}

TEST(TextChecks, CustomLogoLines) {
  // nullopt means the lines are accepted; otherwise de and en hold the exact message in each
  // language.
  struct Case {
    std::vector<std::string> lines;
    std::optional<std::string> de;
    std::optional<std::string> en;
  };
  const std::string wide(81, 'x');
  // Some rows break two rules and so fix which message wins: 81 columns in the first line are
  // reported before the emoji in the second, and a tab among blank lines is reported before the
  // logo being empty.
  const Case cases[] = {
      {{"ab", "  c"}, std::nullopt, std::nullopt},
      {{std::string(80, 'x')}, std::nullopt, std::nullopt},
      {{"┌─┐", "│é│"}, std::nullopt, std::nullopt},
      {{}, "das Logo hat keine Zeilen", "the logo has no lines"},
      {std::vector<std::string>(41, "x"), "at most 40 lines", "at most 40 lines"},
      {std::vector<std::string>(40, "x"), std::nullopt, std::nullopt},
      {{wide, "😀"}, "höchstens 80 Spalten pro Zeile", "at most 80 columns per line"},
      {{"ok", "e\xcc\x81"}, "nur druckbare Zeichen einfacher Breite sind erlaubt",
       "only printable single-width characters are allowed"},
      {{"中"}, "nur druckbare Zeichen einfacher Breite sind erlaubt", "only printable single-width characters are allowed"},
      {{"  ", "", "\t "}, "nur druckbare Zeichen einfacher Breite sind erlaubt",
       "only printable single-width characters are allowed"},  // a tab is a control character
      {{"  ", "", "   "}, "das Logo ist leer", "the logo is empty"},
  };
  test::LanguageGuard guard;
  for (const auto& c : cases) {
    // The flag must be set before the call, since the message is returned in the language that is
    // active at that moment.
    lib::ui_language_english.store(false);
    EXPECT_EQ(check_custom_logo_lines(c.lines), c.de);
    lib::ui_language_english.store(true);
    EXPECT_EQ(check_custom_logo_lines(c.lines), c.en);
  }
}

}  // namespace
}  // namespace zarnwick::design::validation
