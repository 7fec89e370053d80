// The fetch zone's save, its two small neighbours and their refusals, through the dispatcher.
#include "v2/draft/fetch_save.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "design/sysinfo/fetch_catalog.hpp"
#include "draft_support.hpp"
#include "fetch_support.hpp"
#include "lib/commands/workbench/fetch_settings.hpp"
#include "lib/lang_guard.hpp"
#include "v2/mod/markers.hpp"

namespace zarnwick::v2::draft {
namespace {

namespace fs = std::filesystem;
namespace ss = design::sysinfo;
using design::model::ColorRef;
using design::model::ColorRgb;
using platform::json::Json;
using v2::test::page_record;

// The test stores a draft with a lettered logo, then sends the dispatcher a table of bad saves for
// three commands. Each must come back as a refusal with the exact English or German text, while
// the autosaved draft, the parked kitty file and the draft lock stay as they were. Small builders
// make oversized lists, maps and logo texts for the limit rows. All rows share one stored draft
// that is not restored in between, so the checks after each row compare with texts taken once,
// before the first command.
ColorRef rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return ColorRef(ColorRgb{r, g, b}); }

std::vector<std::string> modules_of(const ss::FetchLayout& layout) {
  std::vector<std::string> out;
  for (const auto& item : layout.items) out.push_back(item.module);
  return out;
}

// `lines` lines of `width` x, joined by line feeds.
std::string art(std::size_t lines, std::size_t width) {
  std::string out;
  // The line feed goes in front of every line but the first, so there is no trailing one to blur
  // the line count. art(65, 1) is 65 x and 64 line feeds, 129 characters, one line past the 64
  // that the refusal names.
  for (std::size_t i = 0; i < lines; ++i) out += (i ? "\n" : "") + std::string(width, 'x');
  return out;
}

// Repeats one value n times. With 97 times "cpu" each entry is a known module, so the number of
// entries is what gets refused.
Json strings(std::size_t n, const std::string& value) { return Json(std::vector<std::string>(n, value)); }
Json colour_map(std::size_t n) {
  Json m = Json::object();
  // The index makes each key distinct; with equal keys the map would collapse to one entry and
  // stay under the limit. colour_map(97) runs from m0 to m96, one more than the 96 in the message.
  for (std::size_t i = 0; i < n; ++i) m["m" + std::to_string(i)] = "#000000";
  return m;
}

// Fixture for the zone's tests. Storing drafts, running commands and reading the autosave come
// from the base class; this class adds the starting draft.
class FetchZone : public v2::test::DraftCommandTest {
 protected:
  Json save(const Json& changes) { return run("v2_save_draft_fastfetch", {{"args", page_record(changes)}}); }
  const Json* marker(const design::document::DesignModel& d, std::string_view key) {
    return mod::markers::find(d.extra, key);
  }
  // A draft with a lettered logo and a custom line between cpu and memory.
  design::document::DesignModel lettered_draft() {
    auto d = design::document::new_empty_design("d", "D");
    ss::FetchLayout layout;
    // The order matters: the next statement reaches the custom line by its index 2. Inserting a
    // module before it would mark the wrong item.
    for (std::string m : {"os", "cpu", "custom", "memory"}) layout.items.push_back(ss::new_fetch_item(m));
    layout.items[2].keep_native = true;  // as the import marks a custom line
    // The layout is copied here, so keep_native has to be set before this line; a later change to
    // the local layout would not reach the draft.
    d.global.fastfetch.layout = layout;
    // The draft holds a generated logo and no custom text. That is what lets the row with
    // logoStyle "custom" and no logoText expect "Custom ASCII logo is missing".
    d.global.logo.mode = design::logo::LogoMode::Generated;
    d.global.logo.text = "AB";
    d.extra["v2_logo_style"] = "block";
    // The refusal test watches parked("kitty"), so this name and the one used there have to stay
    // the same.
    d.extra["v2_target_terminal"] = "kitty";
    return d;
  }
};

// Rows with two bad values pin the order of the checks, because just the first fault is reported.
// A bad logo style next to an alignGap of 9 reports the style; alignGap 9 next to sysinfoStyle
// "mega" reports the gap. Moving a check in the command changes which message such a row gets. The
// extras command differs: its row with two bad unit settings expects both messages, joined by a
// semicolon.
TEST_F(FetchZone, RefusalsInPartOrderLeaveTheDraftAndTheLock) {
  store(lettered_draft());
  // Read back after storing, so the comparison is with the bytes the store really wrote and not
  // with a second serialisation of the model.
  const std::string before = autosave_text();
  // The parked file need not exist at this point. A missing file counts as empty text, here and in
  // the loop, so a file that a refused command creates with content shows up as a difference.
  const std::string before_parked = fs::exists(parked("kitty")) ? zarnwick::test::read_file(parked("kitty")) : "";
  // One refused call: the command, its complete arguments and the message in both languages,
  // without the leading exclamation mark that the loop adds.
  struct Case {
    std::string command;
    Json args;
    std::string english, german;
  };
  // Wraps the changes into a page record under "args", the form in which the fastfetch command
  // takes them. The two smaller commands take their arguments directly, so their rows do without
  // it.
  auto zone = [](Json changes) { return Json{{"args", page_record(changes)}}; };
  const std::string ff = "v2_save_draft_fastfetch";
  // The quoted values show what is normalised before the check. " Fancy " is reported as 'fancy',
  // so style names are trimmed and lower-cased, and the gradient's " red " is reported as 'red'.
  // Group and logo colours keep their blanks: " #00ff00" is refused although its digits are fine.
  // Limits are probed just outside the range: bar width 0 and 41 for 1 to 40, logo width 11 for 12
  // to 60, 13 letters for at most 12, and a 33-character label for at most 32.
  const std::vector<Case> cases = {
      {ff, zone({{"sysinfoModules", strings(97, "cpu")}}), "Too many entries in the system info.",
       "Zu viele Einträge in der Systeminfo."},
      {ff, zone({{"logoLineColors", strings(65, "#ffffff")}, {"logoStyle", "bad"}}),
       "Too many entries in the system info.", "Zu viele Einträge in der Systeminfo."},
      {ff, zone({{"groupColors", strings(49, "")}}), "Too many entries in the system info.",
       "Zu viele Einträge in der Systeminfo."},
      {ff, zone({{"itemKeyColors", colour_map(97)}}), "item_key_colors: too many entries (at most 96)",
       "item_key_colors: zu viele Einträge (höchstens 96)"},
      {ff, zone({{"itemValueColors", {{"cpu", "#000000"}, {"CPU", "#000000"}}}}),
       "item_value_colors: invalid module id 'CPU'", "item_value_colors: ungültige Modul-Kennung „CPU“"},
      {ff, zone({{"logoStyle", " Fancy "}, {"alignGap", 9}}), "Unknown logo style 'fancy'",
       "Unbekannter Logo-Stil „fancy“"},
      {ff, zone({{"alignGap", 9}, {"sysinfoStyle", "mega"}}), "The spacing for aligned values must be between 0 and 8.",
       "Der Abstand für bündige Werte muss zwischen 0 und 8 liegen."},
      {ff, zone({{"sysinfoStyle", "MEGA"}, {"logoGradientTo", "red"}}), "Unknown system info detail level 'mega'",
       "Unbekannter Systeminfo-Detailgrad „mega“"},
      {ff, zone({{"logoGradientTo", " red "}}), "Invalid color 'red' (expected #rrggbb)",
       "Ungültige Farbe „red“ (erwartet #rrggbb)"},
      {ff, zone({{"barMode", "   "}}), "Unknown bar style ''", "Unbekannter Balken-Stil „“"},
      {ff, zone({{"barStyle", {{"width", 41}, {"elapsed", "ab"}}}}), "The bar length must be between 1 and 40.",
       "Balkenlänge muss zwischen 1 und 40 liegen."},
      {ff, zone({{"barStyle", {{"width", 0}}}}), "The bar length must be between 1 and 40.",
       "Balkenlänge muss zwischen 1 und 40 liegen."},
      {ff, zone({{"barStyle", {{"elapsed", "ab"}}}}), "Bar character (filled): must be exactly one visible character.",
       "Balkenzeichen (voll): muss genau ein sichtbares Zeichen sein."},
      {ff, zone({{"barStyle", {{"total", "\""}}}}), "Bar character (empty): must be exactly one visible character.",
       "Balkenzeichen (leer): muss genau ein sichtbares Zeichen sein."},
      {ff, zone({{"barStyle", {{"border_right", "[[[[["}}}}), "Right bar border: at most 4 safe characters allowed.",
       "Rechter Balken-Rahmen: höchstens 4 sichere Zeichen erlaubt."},
      {ff, zone({{"barStyle", {{"color_border", "#12"}}}}), "Bar color (border): Invalid color '#12' (expected #rrggbb)",
       "Balkenfarbe (Rahmen): Ungültige Farbe „#12“ (erwartet #rrggbb)"},
      {ff, zone({{"logoType", " Kitty-Direct "}}), "Unknown image logo protocol 'kitty-direct'",
       "Unbekanntes Bildlogo-Protokoll „kitty-direct“"},
      {ff, zone({{"groupBox", ""}}), "Unknown box style ''", "Unbekannter Kasten-Stil „“"},
      {ff, zone({{"groupBox", "bubbly"}}), "Unknown box style 'bubbly'", "Unbekannter Kasten-Stil „bubbly“"},
      {ff, zone({{"groupTitles", {"ok", "a{b}"}}}), "Invalid group heading (no control characters, quotes or curly braces).",
       "Ungültige Gruppen-Überschrift (keine Steuerzeichen, Anführungszeichen oder geschweiften Klammern)."},
      {ff, zone({{"groupColors", {"#FF0000", " #00ff00"}}}), "Invalid color ' #00ff00' (expected #rrggbb)",
       "Ungültige Farbe „ #00ff00“ (erwartet #rrggbb)"},
      {ff, zone({{"sysinfoValueColor", "#abc"}}), "Invalid color '#abc' (expected #rrggbb)",
       "Ungültige Farbe „#abc“ (erwartet #rrggbb)"},
      {ff, zone({{"itemKeyColors", {{"cpu", "blue"}}}, {"itemValueColors", {{"cpu", "green"}}}}),
       "Invalid color 'blue' (expected #rrggbb)", "Ungültige Farbe „blue“ (erwartet #rrggbb)"},
      {ff, zone({{"sysinfoSeparator", "123456789"}}), "Invalid separator (too long or unsafe characters).",
       "Ungültiges Trennzeichen (zu lang oder unsichere Zeichen)."},
      {ff, zone({{"logoWidth", 70}}), "Invalid image logo width 70 (allowed 12–60)",
       "Ungültige Bildlogo-Breite 70 (erlaubt 12–60)"},
      {ff, zone({{"logoWidth", 11}, {"logoColor", "bad"}}), "Invalid image logo width 11 (allowed 12–60)",
       "Ungültige Bildlogo-Breite 11 (erlaubt 12–60)"},
      // After the draft was read.
      {ff, zone({{"logoColor", " #11223 "}, {"logoColorAuto", true}}), "Invalid color ' #11223 ' (expected #rrggbb)",
       "Ungültige Farbe „ #11223 “ (erwartet #rrggbb)"},
      {ff, zone({{"logoColor", "#12345g"}}), "Invalid color '#12345g' (expected #rrggbb)",
       "Ungültige Farbe „#12345g“ (erwartet #rrggbb)"},
      {ff, zone({{"sysinfoColor", "#1234567"}}), "Invalid color '#1234567' (expected #rrggbb)",
       "Ungültige Farbe „#1234567“ (erwartet #rrggbb)"},
      {ff, zone({{"logoStyle", "custom"}}), "Custom ASCII logo is missing", "Eigenes ASCII-Logo fehlt"},
      {ff, zone({{"logoStyle", "custom"}, {"logoText", "  \r\n \n"}}), "A custom ASCII logo must not be empty",
       "Eigenes ASCII-Logo darf nicht leer sein"},
      {ff, zone({{"logoStyle", "custom"}, {"logoText", art(65, 1)}}),
       "The custom ASCII logo has too many lines (at most 64)", "Eigenes ASCII-Logo hat zu viele Zeilen (max. 64)"},
      {ff, zone({{"logoStyle", "custom"}, {"logoText", "a\tb"}}),
       "The custom ASCII logo contains invalid control characters or lines that are too long",
       "Eigenes ASCII-Logo enthält ungültige Steuerzeichen oder zu lange Zeilen"},
      {ff, zone({{"logoStyle", "custom"}, {"logoText", std::string(121, 'x')}}),
       "The custom ASCII logo contains invalid control characters or lines that are too long",
       "Eigenes ASCII-Logo enthält ungültige Steuerzeichen oder zu lange Zeilen"},
      {ff, zone({{"sysinfoModules", {"cpu", "weather"}}}), "Unknown system info module 'weather'",
       "Unbekanntes Systeminfo-Modul „weather“"},
      {ff, zone({{"logoDistro", "../x"}}), "Invalid distro logo name (unsafe characters).",
       "Ungültiger Distro-Logo-Name (unsichere Zeichen)."},
      {ff, zone({{"logoStyle", "minimal"}, {"logoDistro", "fedora"}, {"logoSmall", true}}),
       "There is no small version of this logo.", "Für dieses Logo gibt es keine kleine Fassung."},
      {ff, zone({{"logoStyle", "generated"}, {"logoLetters", "ABCDEFGHIJKLM"}}), "Too many letters (at most 12).",
       "Zu viele Buchstaben (höchstens 12)."},
      {ff, zone({{"logoStyle", "emblem"}, {"logoLetters", "  "}}), "Please enter letters for the logo.",
       "Bitte Buchstaben für das Logo eingeben."},
      {ff, zone({{"logoStyle", "generated"}, {"logoLetterStyle", " Wavy "}}), "Unknown letter style 'wavy'",
       "Unbekannter Buchstaben-Stil „wavy“"},
      {ff, zone({{"logoStyle", "image"}, {"logoImagePath", "/tmp/../etc/logo.png"}}),
       "A valid image path for the graphical logo is missing.", "Gültiger Bildpfad für grafisches Logo fehlt."},
      {ff, zone({{"logoStyle", "custom"}, {"logoText", "ab\ncd"}, {"logoLineColors", {"#ffffff", "#zzzzzz"}}}),
       "Invalid color '#zzzzzz' (expected #rrggbb)", "Ungültige Farbe „#zzzzzz“ (erwartet #rrggbb)"},
      // The two small commands.
      {"v2_save_draft_fastfetch_extras", {{"extras", {{"logo_position", " Middle "}}}}, "Unknown logo position 'middle'",
       "Unbekannte Logo-Position „middle“"},
      {"v2_save_draft_fastfetch_extras", {{"extras", {{"key_language", "xx"}}}}, "unsupported display.key.language value",
       "unsupported display.key.language value"},
      {"v2_save_draft_fastfetch_extras", {{"extras", {{"size_binary_prefix", "iec"}}}},
       "size_binary_prefix must be IEC, SI or JEDEC", "size_binary_prefix muss IEC, SI oder JEDEC sein"},
      {"v2_save_draft_fastfetch_extras", {{"extras", {{"trailing_zeros", "sometimes"}, {"space_before_unit", "x"}}}},
       "space_before_unit must be default, always or never; trailing_zeros must be default, always or never",
       "space_before_unit muss default, always oder never sein; trailing_zeros muss default, always oder never sein"},
      {"v2_save_draft_sysinfo_items", {{"itemLabels", colour_map(97)}}, "item_labels: too many entries (at most 96)",
       "item_labels: zu viele Einträge (höchstens 96)"},
      {"v2_save_draft_sysinfo_items", {{"itemLabels", {{"cpu", "x"}}}, {"itemIcons", {{"CPU", "x"}}}},
       "item_icons: invalid module id 'CPU'", "item_icons: ungültige Modul-Kennung „CPU“"},
      {"v2_save_draft_sysinfo_items", {{"itemLabels", {{"cpu", std::string(33, 'c')}}}},
       "Invalid name for 'cpu': at most 32 characters, no quotes, backslashes or curly braces.",
       "Ungültiger Name für „cpu“: höchstens 32 Zeichen, keine Anführungszeichen, Backslashes oder geschweiften Klammern."},
      {"v2_save_draft_sysinfo_items", {{"itemLabels", {{"os", "a\"b"}}}},
       "Invalid name for 'os': at most 32 characters, no quotes, backslashes or curly braces.",
       "Ungültiger Name für „os“: höchstens 32 Zeichen, keine Anführungszeichen, Backslashes oder geschweiften Klammern."},
      {"v2_save_draft_sysinfo_items", {{"itemIcons", {{"cpu", "a b"}}}},
       "Invalid symbol for 'cpu': at most 8 characters without spaces.",
       "Ungültiges Symbol für „cpu“: höchstens 8 Zeichen ohne Leerzeichen."},
      {"v2_save_draft_sysinfo_items", {{"itemIcons", {{"gpu", "a\u200bb"}}}},
       "Invalid symbol for 'gpu': at most 8 characters without spaces.",
       "Ungültiges Symbol für „gpu“: höchstens 8 Zeichen ohne Leerzeichen."},
  };
  // The whole table runs once per language against the same stored draft. The German texts are
  // written out in full because their quotation marks and word order differ, so they can't be
  // derived from the English ones.
  for (bool english : {true, false}) {
    // Has to be in place before the command runs, since the expected text depends on the language
    // in force during the call. It covers all rows of this pass.
    zarnwick::test::LanguageScope lang(english);
    for (const auto& c : cases) {
      // A refusal arrives as a JSON string that starts with an exclamation mark. The mark keeps it
      // apart from a successful reply that is itself a string. The arguments are printed on
      // failure because many rows share a command and a message.
      EXPECT_EQ(run(c.command, c.args), Json("!" + (english ? c.english : c.german))) << c.args.dump();
      // Compares the file text, so even a rewrite that keeps the meaning but changes the
      // formatting would be noticed.
      EXPECT_EQ(autosave_text(), before) << c.args.dump();
      EXPECT_EQ(fs::exists(parked("kitty")) ? zarnwick::test::read_file(parked("kitty")) : "", before_parked);
      // Ends the test at the first row that leaves the lock held. Going on would let that one
      // fault colour the results of the rows after it.
      ASSERT_TRUE(v2::test::lock_is_free()) << c.args.dump();
    }
  }
}

}  // namespace
}  // namespace zarnwick::v2::draft
