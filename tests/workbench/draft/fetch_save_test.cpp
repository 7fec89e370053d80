// The fetch zone's save, its two small neighbours and their refusals, through the dispatcher.
#include "workbench/draft/fetch_save.hpp"
#include "workbench/draft/fetch_settings.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "design/sysinfo/fetch_catalog.hpp"
#include "draft_support.hpp"
#include "fetch_support.hpp"
#include "workbench/draft/fetch_reply.hpp"
#include "lib/lang_guard.hpp"
#include "workbench/live/markers.hpp"

namespace zarnwick::workbench::draft {
namespace {

namespace fs = std::filesystem;
namespace ss = design::sysinfo;
using design::model::ColorRef;
using design::model::ColorRgb;
using platform::json::Json;
using workbench::test::page_record;

// The colour comes back as a ColorRef, the form the layout holds, so an expectation can compare it
// directly with key_color, value_color or gradient_to.
ColorRef rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return ColorRef(ColorRgb{r, g, b}); }

// Keeps order and repeats, so one comparison shows which lines a layout has and where they stand.
// Labels, icons and colours are left out and have to be checked by index.
std::vector<std::string> modules_of(const ss::FetchLayout& layout) {
  std::vector<std::string> out;
  for (const auto& item : layout.items) out.push_back(item.module);
  return out;
}

// `lines` lines of `width` x, joined by line feeds.
std::string art(std::size_t lines, std::size_t width) {
  std::string out;
  // The line feed goes in front of every line but the first, so the text has no trailing one.
  // art(65, 1) is therefore 65 lines and nothing after them, one over the limit of 64, while
  // art(64, 120) sits exactly on both limits.
  for (std::size_t i = 0; i < lines; ++i) out += (i ? "\n" : "") + std::string(width, 'x');
  return out;
}

// Repeats one value to reach a count limit. strings(97, "cpu") is refused for its length although
// normalising the list would leave a single cpu, so the count has to be taken before duplicates
// are dropped.
Json strings(std::size_t n, const std::string& value) { return Json(std::vector<std::string>(n, value)); }
Json colour_map(std::size_t n) {
  Json m = Json::object();
  // The running number keeps the keys apart. Equal keys would overwrite one another in a JSON
  // object, and colour_map(97) would then no longer exceed the limit of 96.
  for (std::size_t i = 0; i < n; ++i) m["m" + std::to_string(i)] = "#000000";
  return m;
}

// Fixture for tests that go through the command dispatcher with a stored draft. A save answers
// with an object when it is accepted and with a string starting with "!" when it is refused, which
// is why tests check is_object() before they look at members.
class FetchZone : public workbench::test::DraftCommandTest {
 protected:
  // The page's record travels one level down, under "args". The two small commands take their
  // members at the top level instead, so they are run without this helper.
  Json save(const Json& changes) { return run("v2_save_draft_fastfetch", {{"args", page_record(changes)}}); }
  // Null stands for a marker that is not there, hence the EXPECT_FALSE checks on the result. The
  // pointer is looked up in d.extra, so a temporary model may only be used within the same
  // expression. Keep the model in a variable when the pointer is needed later.
  const Json* marker(const design::document::DesignModel& d, std::string_view key) {
    return workbench::live::markers::find(d.extra, key);
  }
  // A draft with a lettered logo and a custom line between cpu and memory.
  design::document::DesignModel lettered_draft() {
    auto d = design::document::new_empty_design("d", "D");
    ss::FetchLayout layout;
    // The tests rely on these positions: os is 0, cpu 1, custom 2 and memory 3. Adding or moving a
    // module here shifts the flag set below and the indexes used by tests that start from this
    // draft.
    for (std::string m : {"os", "cpu", "custom", "memory"}) layout.items.push_back(ss::new_fetch_item(m));
    layout.items[2].keep_native = true;  // as the import marks a custom line
    d.global.fastfetch.layout = layout;
    d.global.logo.mode = design::logo::LogoMode::Generated;
    d.global.logo.text = "AB";
    d.extra["v2_logo_style"] = "block";
    // The refusal test looks at the parked file of this same terminal name, so the two have to
    // stay in step.
    d.extra["v2_target_terminal"] = "kitty";
    return d;
  }
};

// One draft serves the whole table. That works because a refusal must change nothing, which is
// checked after each case, so no case can depend on what an earlier one left behind.
TEST_F(FetchZone, RefusalsInPartOrderLeaveTheDraftAndTheLock) {
  store(lettered_draft());
  const std::string before = autosave_text();
  // The parked file need not exist. An empty string takes its place, so a refused save that
  // creates the file with content is noticed just like one that changes it.
  const std::string before_parked = fs::exists(parked("kitty")) ? zarnwick::test::read_file(parked("kitty")) : "";
  // One request with its refusal in both languages. The texts leave out the leading "!", which the
  // loop adds.
  struct Case {
    std::string command;
    Json args;
    std::string english, german;
  };
  auto zone = [](Json changes) { return Json{{"args", page_record(changes)}}; };
  const std::string ff = "v2_save_draft_fastfetch";
  // Cases with two faults pin the order of the checks, as only the first fault is reported. 65
  // line colours beat the bad logo style, the logo style beats alignGap 9, alignGap beats the
  // detail level, and that beats the gradient colour. The texts also pin how input is quoted: "
  // Fancy " appears trimmed and lower-cased as 'fancy' and " red " as 'red', while the group
  // colour " #00ff00" and the logo colour " #11223 " are quoted with their spaces.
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
      {ff, zone({{"logoStyle", "block"}, {"logoLetters", "\u0001"}}), "These letters cannot be drawn as a logo.",
       "Diese Buchstaben lassen sich nicht als Logo zeichnen."},
      {ff, zone({{"logoDistro", std::string(65, 'a')}}), "The distro logo name is too long (at most 64 characters).",
       "Distro-Logo-Name ist zu lang (max. 64 Zeichen)."},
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
  // The whole table runs once per language. The scope object lives for one pass of the loop, so it
  // has to be created inside the loop and before the first run.
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    for (const auto& c : cases) {
      EXPECT_EQ(run(c.command, c.args), Json("!" + (english ? c.english : c.german))) << c.args.dump();
      // Compares the complete text of the draft, so a refusal found late, after other parts were
      // already worked out, must not have written any of them.
      EXPECT_EQ(autosave_text(), before) << c.args.dump();
      EXPECT_EQ(fs::exists(parked("kitty")) ? zarnwick::test::read_file(parked("kitty")) : "", before_parked);
      // ASSERT ends the test here, because a lock that is still held would also affect the cases
      // that follow and bury the one that caused it.
      ASSERT_TRUE(workbench::test::lock_is_free()) << c.args.dump();
    }
  }
}


// Calls the parsing functions directly, with no fixture and no draft. English is fixed because one
// expectation compares an error text.
TEST(FetchSettingsBuilder, ModuleListsAndStyles) {
  zarnwick::test::LanguageScope english(true);
  using V = std::vector<std::string>;
  // Names are trimmed and lower-cased before duplicates are dropped, so "CPU" and "cpu" become one
  // entry. A break is exempt and may occur several times, which is why both survive.
  EXPECT_EQ(*normalize_fetch_modules({"CPU", "cpu", "break", " break "}), (V{"cpu", "break", "break"}));
  // Only the part before the colon is lower-cased, as the path is case-sensitive. "DISK:/Home"
  // becomes "disk:/Home", the second entry repeats it and goes, and "disk:/home" stays as a
  // different folder.
  EXPECT_EQ(*normalize_fetch_modules({"DISK:/Home", " disk:/Home", "disk:/home"}), (V{"disk:/Home", "disk:/home"}));
  // The error quotes the name as it was sent, spaces and capitals included, unlike the style
  // errors, which quote the normalised word.
  EXPECT_EQ(normalize_fetch_modules({"os", " Weather "}).error(), "Unknown system info module ' Weather '");
  EXPECT_EQ(*normalize_fetch_modules({}), V{});
  EXPECT_EQ(default_fetch_modules("kompakt"), (V{"os", "kernel", "shell", "terminal"}));
  // A level that is not known is no error here: it yields a list of eight modules, as many as the
  // first save answers for "standard".
  EXPECT_EQ(default_fetch_modules("anything").size(), 8u);
  EXPECT_EQ(default_fetch_modules("ausführlich").back(), "disk");
  // Lower-casing has to reach beyond ASCII. A conversion of A to Z alone would leave the "Ü" and
  // the level would not be recognised.
  EXPECT_EQ(*parse_sysinfo_style(" AUSFÜHRLICH "), "ausführlich");
  EXPECT_EQ(*parse_logo_style("\tGenerated "), "generated");
  // Both limits are inclusive: 64 lines of 120 characters pass, while the refusal table shows 65
  // lines or 121 characters failing.
  EXPECT_EQ(split_custom_logo_lines(art(64, 120))->size(), 64u);
  // Blanks and carriage returns at the end of a line go, and so does the empty piece after the
  // last line feed. The empty line in the middle and the leading blank of " b" stay, since they
  // are part of the drawing.
  EXPECT_EQ(*split_custom_logo_lines("a  \r\n\r\n b\n"), (V{"a", "", " b"}));
}

// Two kinds of line share the layout: modules the page can list, and native ones it never sends. A
// save rebuilds the first kind from the page's list and has to put the second kind back beside the
// line it followed.
TEST_F(FetchZone, RebuildKeepsLinesTheWorkbenchDoesNotManage) {
  auto d = design::document::new_empty_design("d", "D");
  ss::FetchLayout base;
  for (std::string m : {"os", "cpu", "custom", "memory", "weather"}) base.items.push_back(ss::new_fetch_item(m));
  for (std::uint32_t i = 0; i < base.items.size(); ++i) base.items[i].origin = i;
  // Marks custom and weather as native. In the base, custom stands after cpu and weather after
  // memory, and these are the neighbours the expectations below look for.
  base.items[2].keep_native = base.items[4].keep_native = true;
  base.items[1].label = "Prozessor";
  d.global.fastfetch.layout = base;
  store(d);
  Json reply = save({{"sysinfoModules", {"memory", "CPU", "os"}}});
  ASSERT_TRUE(reply.is_object()) << reply.dump();
  auto layout = *stored().global.fastfetch.layout;
  EXPECT_EQ(modules_of(layout), (std::vector<std::string>{"memory", "weather", "cpu", "custom", "os"}))
      << "the custom line follows cpu again, the unknown line follows memory";
  // Index 2 is cpu after the reordering. Its label was not sent by the page, so finding it shows
  // that the old item was carried over and not built anew from the module name.
  EXPECT_EQ(layout.items[2].label, std::optional<std::string>("Prozessor"));
  EXPECT_EQ(layout.modules_policy, ss::MergePolicy::Replace);
  // The answer names only the three modules the page manages, in lower case. The native lines are
  // in the stored layout but not in this list.
  EXPECT_EQ(reply["sysinfo_modules"], Json({"memory", "cpu", "os"}));

  // The original draft is stored again because the previous save has already replaced its order.
  // Without this the next expectation would start from the reordered lines.
  store(d);
  save({{"sysinfoModules", {"cpu", "memory"}}});
  EXPECT_EQ(modules_of(*stored().global.fastfetch.layout),
            (std::vector<std::string>{"cpu", "custom", "memory", "weather"}));
  store(d);
  // Hiding the system info removes the managed lines only. The two native lines no longer have a
  // neighbour to follow and remain in their old order.
  reply = save({{"showSysinfo", false}});
  EXPECT_EQ(modules_of(*stored().global.fastfetch.layout), (std::vector<std::string>{"custom", "weather"}));
  EXPECT_EQ(reply["sysinfo_modules"], Json::array());
  EXPECT_EQ(reply["show_sysinfo"], false);
}

TEST_F(FetchZone, LogoStylesGeneratedSpinCustom) {
  auto d = lettered_draft();
  // Blanks the letters to reach the fallback: a generated logo without text of its own gets "ZW"
  // in the next save.
  d.global.logo.text = "";
  store(d);
  save({{"logoStyle", "generated"}});
  EXPECT_EQ(stored().global.logo.text, std::optional<std::string>("ZW"));
  d.global.logo.text = "AB";
  store(d);
  // Twelve letters are the maximum, and the blanks around them do not count. The sent text is 14
  // characters long and is accepted because it is trimmed first; a thirteenth letter is refused in
  // the table above.
  save({{"logoStyle", "generated"}, {"logoLetters", " ABCDEFGHIJKL "}});
  EXPECT_EQ(stored().global.logo.text, std::optional<std::string>("ABCDEFGHIJKL"));

  // A spinning logo is described in three places: the logo value, the logo_spin flag and
  // logo_spin_speed. They are set together here, so that the saves below can show them being kept
  // or cleared together.
  d.global.fastfetch.layout->logo = ss::FetchLogoSpin{.speed_per_frame = 4};
  d.global.fastfetch.layout->logo_spin = true;
  d.global.fastfetch.layout->logo_spin_speed = 4;
  store(d);
  save({{"logoStyle", "spin"}, {"logoGradientTo", "#ff0000"}});
  auto spun = stored();
  EXPECT_EQ(spun.global.fastfetch.layout->logo, ss::FetchLogo(ss::FetchLogoSpin{.speed_per_frame = 4}));
  EXPECT_EQ(spun.global.fastfetch.layout->logo_spin_speed, std::optional<std::uint8_t>(4));
  EXPECT_EQ(spun.global.logo.mode, design::logo::LogoMode::Distro);
  EXPECT_FALSE(marker(spun, "v2_logo_gradient_to")) << "no gradient for a spinning logo";
  // This builds on the spinning draft just saved. Changing to a still style has to clear the flag
  // and the speed as well as the logo value, otherwise the layout would still ask for a spinning
  // logo.
  save({{"logoStyle", "block"}});
  auto block = stored();
  EXPECT_FALSE(block.global.fastfetch.layout->logo_spin);
  EXPECT_FALSE(block.global.fastfetch.layout->logo_spin_speed);
  EXPECT_TRUE(ss::is_keep(block.global.fastfetch.layout->logo));
  EXPECT_EQ(block.global.logo.size, design::logo::LogoSize::Medium);

  save({{"logoStyle", "Custom"}, {"logoText", "ab  \r\ncd\n"}, {"logoColor", "#AbCdEf"}});
  auto custom = stored();
  EXPECT_EQ(*marker(custom, "v2_logo_color"), "#abcdef");
  // The art is held twice, in two forms. The design keeps the trailing blanks of "ab  ", while the
  // lines for fastfetch are cut to "ab". Both have lost the carriage return and the empty piece
  // after the last line feed.
  EXPECT_EQ(custom.global.logo.custom_art, (std::vector<std::string>{"ab  ", "cd"}));
  EXPECT_TRUE(custom.global.logo.line_colors.empty());
  const auto* art_logo = std::get_if<ss::FetchLogoCustom>(&custom.global.fastfetch.layout->logo);
  ASSERT_TRUE(art_logo);
  EXPECT_EQ(art_logo->lines, (std::vector<std::string>{"ab", "cd"}));
  EXPECT_EQ(art_logo->color, rgb(0xab, 0xcd, 0xef));

  // Line colours only when they match the lines; a gradient only without them.
  const Json three = {"#111111", "#222222", "#333333"};
  // Three colours for four lines do not match, so they are dropped without an error and the
  // gradient is used.
  save({{"logoStyle", "custom"}, {"logoText", "a\nb\nc\nd"}, {"logoLineColors", three}, {"logoGradientTo", "#00FF00"}});
  auto graded = stored();
  EXPECT_EQ(*marker(graded, "v2_logo_gradient_to"), "#00ff00");
  EXPECT_EQ(std::get<ss::FetchLogoCustom>(graded.global.fastfetch.layout->logo).gradient_to, rgb(0, 0xff, 0));
  EXPECT_TRUE(graded.global.logo.line_colors.empty());
  Json four = three;
  four.push_back("#444444");
  // With four colours for four lines the line colours win. The gradient was sent again but must
  // vanish from both the marker and the design, or the two would compete.
  save({{"logoStyle", "custom"}, {"logoText", "a\nb\nc\nd"}, {"logoLineColors", four}, {"logoGradientTo", "#00FF00"}});
  auto lined = stored();
  EXPECT_EQ(lined.global.logo.line_colors.size(), 4u);
  EXPECT_EQ(std::get<ss::FetchLogoCustom>(lined.global.fastfetch.layout->logo).line_colors.back(), rgb(0x44, 0x44, 0x44));
  EXPECT_FALSE(marker(lined, "v2_logo_gradient_to"));
  EXPECT_FALSE(lined.global.logo.gradient_to);
  EXPECT_TRUE(save({{"logoLineColors", strings(64, "#ffffff")}}).is_object()) << "64 colours pass the count";
}

TEST_F(FetchZone, DistributionLogosThroughTheLogoList) {
  store(lettered_draft());
  // The marker holds the plain, trimmed name "arch", while the logo and the design hold
  // "arch_small". The page sends name and size separately, so the suffix must not leak into the
  // marker.
  save({{"logoStyle", "distro"}, {"logoDistro", " arch "}, {"logoSmall", true}});
  auto small = stored();
  EXPECT_EQ(*marker(small, "v2_logo_distro"), "arch");
  EXPECT_EQ(small.global.fastfetch.layout->logo, ss::FetchLogo(ss::FetchLogoBuiltin{"arch_small"}));
  EXPECT_EQ(small.global.logo.distro, std::optional<std::string>("arch_small"));
  EXPECT_TRUE(small.global.fastfetch.layout->cleared.empty());

  store(lettered_draft());
  // A blank name means no distribution was chosen. The save runs twice because the cleared option
  // must not be added a second time when the draft already carries it.
  for (int i = 0; i < 2; ++i) save({{"logoStyle", "distro"}, {"logoDistro", "  "}, {"logoSmall", false}});
  auto plain = stored();
  EXPECT_FALSE(marker(plain, "v2_logo_distro"));
  EXPECT_FALSE(marker(plain, "v2_logo_distro_auto"));
  EXPECT_FALSE(plain.global.logo.distro);
  EXPECT_TRUE(ss::is_keep(plain.global.fastfetch.layout->logo));
  EXPECT_EQ(plain.global.fastfetch.layout->cleared, std::vector<ss::ClearedFetchOption>{ss::ClearedFetchOption::Logo})
      << "added once after the lettered logo";

  // The running distribution's small logo, as the stand-in's list knows it.
  save({{"logoStyle", "minimal"}, {"logoSmall", true}});
  auto detected = stored();
  EXPECT_EQ(detected.extra.at("v2_logo_distro_auto"), true);
  EXPECT_TRUE(detected.global.fastfetch.layout->cleared.empty());
  // The name is checked only when the layout holds a built-in logo. With another kind of logo this
  // step passes and just the marker and the empty cleared list count.
  if (const auto* builtin = std::get_if<ss::FetchLogoBuiltin>(&detected.global.fastfetch.layout->logo))
    EXPECT_TRUE(builtin->name.ends_with("_small")) << builtin->name;

  save({{"logoStyle", "block"}});
  EXPECT_FALSE(marker(stored(), "v2_logo_distro_auto"));

  zarnwick::test::LanguageScope english(true);
  // Makes the listing of logos fail with exit code 3. The small arch logo was accepted at the
  // start of this test, so the refusal below comes from the missing list and not from the name.
  home_.set_env("FAKE_FASTFETCH_LOGO_LIST_EXIT", "3");
  EXPECT_EQ(save({{"logoDistro", "arch"}, {"logoSmall", true}}), "!There is no small version of this logo.")
      << "a list that cannot be had has no small variant";
}

// What the page sends back for a user's own file is what fastfetch reads there: its colour names
// for the bar, and a small logo under the user's own spelling, listed by fastfetch or not, that
// stays the user's logo rather than becoming a distribution logo of the design.
TEST_F(FetchZone, ValuesFastfetchAcceptsAreKept) {
  struct Case {
    std::string name;
    std::string config;  // the user's fastfetch file; empty: the draft's lettered logo
    bool list_fails;
    Json changes;
    ss::FetchLogo logo;
    std::optional<std::string> distro = std::nullopt;  // the design's own choice of a distribution logo
  };
  // The page sends the name without the suffix and the size as a switch. Put together, "endeavour"
  // and the switch give "endeavour_small", the very spelling in the user's file.
  const Json endeavour = {{"logoStyle", "minimal"}, {"logoDistro", "endeavour"}, {"logoSmall", true}};
  // The first two cases differ only in whether the list can be had, which shows that the user's
  // own logo does not depend on it. The fourth has no config file, so its small logo is a new
  // choice and is the one case that expects a distribution logo in the design.
  const std::vector<Case> cases = {
      {"the user's small logo, from the file", R"({"logo": {"source": "endeavour_small"}})", false, endeavour,
       ss::FetchLogoBuiltin{"endeavour_small"}},
      {"the user's small logo without a logo list", R"({"logo": {"source": "endeavour_small"}})", true, endeavour,
       ss::FetchLogoBuiltin{"endeavour_small"}},
      {"another spelling fastfetch lists", R"({"logo": {"type": "builtin", "source": "EndeavourOS_small"}})", true,
       {{"logoStyle", "minimal"}, {"logoDistro", "EndeavourOS"}, {"logoSmall", true}},
       ss::FetchLogoBuiltin{"EndeavourOS_small"}},
      {"a small logo chosen from the list", "", false,
       {{"logoStyle", "distro"}, {"logoDistro", "Endeavour"}, {"logoSmall", true}},
       ss::FetchLogoBuiltin{"Endeavour_small"}, "Endeavour_small"},
      {"bar colours by fastfetch's names", "", false,
       {{"barStyle", {{"color_elapsed", "default"}, {"color_total", " auto "}, {"color_border", "38;5;208"}}}},
       ss::FetchLogoKeep{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.config.empty()) {
      store(lettered_draft());
    } else {
      // Starts from an empty design instead of the lettered one, so that no logo of the draft
      // stands in front of the one in the user's file.
      auto d = design::document::new_empty_design("d", "D");
      d.extra["v2_target_terminal"] = "kitty";
      store(d);
      home_.write(".config/fastfetch/config.jsonc", c.config);
    }
    // Set in each round, also when the list should work. Otherwise the failure wanted by the third
    // case would still be in force for the fourth, which needs the list.
    home_.set_env("FAKE_FASTFETCH_LOGO_LIST_EXIT", c.list_fails ? std::optional<std::string>("3") : std::nullopt);
    const Json reply = run("v2_save_draft_fastfetch", {{"args", page_record(c.changes)}});
    ASSERT_TRUE(reply.is_object()) << reply.dump();
    const auto saved = stored();
    const auto layout = *saved.global.fastfetch.layout;
    EXPECT_EQ(layout.logo, c.logo);
    // The user's own logo, sent back unchanged, is no choice that an apply would centre anew.
    if (!c.changes.contains("barStyle")) EXPECT_EQ(saved.global.logo.distro, c.distro);
    // Bar colours may be names or codes that fastfetch itself reads, not just #rrggbb. " auto " is
    // trimmed to "auto", and "38;5;208" is kept as it is.
    if (c.changes.contains("barStyle"))
      EXPECT_EQ(layout.bar_style,
                (ss::BarStyle{.color_elapsed = "default", .color_total = "auto", .color_border = "38;5;208"}));
    // Removes the user's file so that the next round does not read it; the last two cases rely on
    // there being none. Removing a file that was never written is no error, so the rounds without
    // one can pass here too.
    fs::remove(home_.config() / "fastfetch/config.jsonc");
  }
}

TEST_F(FetchZone, ImageLogoKeepsItsPreviousSettings) {
  auto d = lettered_draft();
  // Values that differ from what a new image logo would be sent with, so that the first save,
  // which names only the style, shows path, width and type all being taken from the stored logo.
  d.global.fastfetch.layout->logo = ss::FetchLogoImage{.path = "/pics/me.png", .width = 40, .logo_type = "sixel"};
  store(d);
  save({{"logoStyle", "image"}});
  EXPECT_EQ(stored().global.fastfetch.layout->logo,
            ss::FetchLogo(ss::FetchLogoImage{.path = "/pics/me.png", .width = 40, .logo_type = "sixel"}));
  // The path contains ".." and is passed over in favour of the stored one, while width 12, the
  // lower limit, and the trimmed type are taken. The same kind of path is refused in the table
  // above, where the draft has no earlier image to fall back on.
  save({{"logoStyle", "image"}, {"logoImagePath", " /pics/../x.png "}, {"logoWidth", 12}, {"logoType", " CHAFA "}});
  EXPECT_EQ(stored().global.fastfetch.layout->logo,
            ss::FetchLogo(ss::FetchLogoImage{.path = "/pics/me.png", .width = 12, .logo_type = "chafa"}))
      << "an unsafe path is ignored, not refused";
  // Now only the path is sent. Width 12 and "chafa" come from the save just before, not from the
  // 40 and "sixel" the test began with.
  save({{"logoStyle", "image"}, {"logoImagePath", "/pics/new.png"}});
  EXPECT_EQ(stored().global.fastfetch.layout->logo,
            ss::FetchLogo(ss::FetchLogoImage{.path = "/pics/new.png", .width = 12, .logo_type = "chafa"}));
  EXPECT_EQ(stored().global.logo.mode, design::logo::LogoMode::Custom);
}

TEST_F(FetchZone, LayoutOptionsAndTheirMarkers) {
  store(lettered_draft());
  // Sends most layout options at once, with edge values: 40 and 8 are the upper limits for the bar
  // length and the gap, and several texts are blank or padded.
  Json reply = save({{"barMode", " NUMBER "}, {"barStyle", {{"border_left", ""}, {"elapsed", "  "}, {"total", " - "},
                                                            {"width", 40}, {"color_total", " #ABCDEF "}}},
                     {"treePrefixes", false}, {"groupBox", " Shadow_3D "}, {"groupTitles", {"Sys", "Hw"}},
                     {"groupColors", {"", "#FF0000"}}, {"sysinfoSeparator", ""}, {"alignGap", 8},
                     {"showTemps", true}, {"barTrafficLight", false}, {"runAtStart", true},
                     {"itemKeyColors", {{"disk:/home", "#FF0000"}, {"disk_io", ""}}}});
  ASSERT_TRUE(reply.is_object()) << reply.dump();
  auto d = stored();
  ASSERT_TRUE(d.global.fastfetch.layout);
  // This refers into d. It must not be used after d is assigned again further down, which is why
  // the later checks go through d.
  const auto& l = *d.global.fastfetch.layout;
  EXPECT_EQ(l.default_bar, ss::BarMode::Number);
  // Blank and empty differ. The elapsed character of two blanks counts as not set, while an empty
  // left border is kept as an empty string, meaning no border. " - " is trimmed to "-" and the
  // colour is lower-cased.
  EXPECT_EQ(l.bar_style, (ss::BarStyle{.total = "-", .width = 40, .border_left = "", .color_total = "#abcdef"}));
  EXPECT_EQ(l.group_box, ss::GroupBoxStyle::Shadow3d);
  // Group colours are stored as they were sent, capitals included, and the empty one keeps its
  // place so that the second colour still belongs to the second heading. The item colours further
  // down are lower-cased instead.
  EXPECT_EQ(l.group_colors, (std::vector<std::string>{"", "#FF0000"}));
  EXPECT_FALSE(l.separator);
  EXPECT_EQ(l.align_gap, 8);
  EXPECT_TRUE(l.show_temps);
  EXPECT_TRUE(d.global.fastfetch.run_at_start);
  EXPECT_EQ(reply["run_at_start"], true);
  // These markers record that the page has set an option, not what it was set to. They are true
  // for treePrefixes and barTrafficLight too, although both were sent as false.
  for (auto key : {"v2_tree_prefixes_set", "v2_group_box_set", "v2_align_values_set", "v2_show_temps_set",
                   "v2_bar_traffic_light_set", "v2_run_at_start_set"})
    EXPECT_EQ(d.extra.at(key), true) << key;
  // An empty colour means none, so disk_io leaves no entry behind. The key "disk:/home" shows that
  // a module id with a path is accepted.
  EXPECT_EQ(d.extra.at("v2_item_key_colors"), Json({{"disk:/home", "#ff0000"}}));
  // The lettered draft was marked "block". The style in the page's record replaces it even though
  // this save did not name one among its changes.
  EXPECT_EQ(d.extra.at("v2_logo_style"), "distro");
  EXPECT_EQ(d.extra.at("v2_sysinfo_style"), "standard");

  // The design's own name of the 3D edge too; an empty bar mode clears; markers stay.
  save({{"groupBox", "shadow3d"}, {"barMode", ""}});
  d = stored();
  EXPECT_EQ(d.global.fastfetch.layout->group_box, ss::GroupBoxStyle::Shadow3d);
  EXPECT_FALSE(d.global.fastfetch.layout->default_bar);
  EXPECT_EQ(d.extra.at("v2_show_temps_set"), true);
  save({{"groupBox", "ROUNDED"}});
  EXPECT_EQ(stored().global.fastfetch.layout->group_box, ss::GroupBoxStyle::Rounded);
}

TEST_F(FetchZone, LineColoursAndIconsFollowTheMarkers) {
  auto d = lettered_draft();
  // The break goes in at index 1, which moves cpu to 2, custom to 3 and memory to 4. The checks
  // below use these positions.
  d.global.fastfetch.layout->items.insert(d.global.fastfetch.layout->items.begin() + 1, ss::new_fetch_item("break"));
  d.global.fastfetch.layout->items[1].icon = "|";
  d.global.fastfetch.layout->items[1].key_color = rgb(1, 2, 3);
  d.extra["v2_item_icons"] = {{"memory", "M"}};
  // The key colour exists only as a marker and is not among the changes sent, so finding it on the
  // os line shows that a save applies stored colours to the rebuilt lines.
  d.extra["v2_sysinfo_color"] = "#102030";
  store(d);
  save({{"sysinfoModules", {"os", "break", "cpu", "memory"}},
        {"sysinfoValueColor", "#ABCDEF"}, {"itemValueColors", {{"cpu", "#ff0000"}}}, {"showSysinfoIcons", true}});
  auto s = stored();
  // Bound to the model of the first save. The checks after s is assigned again therefore reach the
  // items through s.
  const auto& items = s.global.fastfetch.layout->items;
  ASSERT_EQ(modules_of(*s.global.fastfetch.layout), (std::vector<std::string>{"os", "break", "cpu", "custom", "memory"}));
  EXPECT_EQ(*marker(s, "v2_sysinfo_value_color"), "#abcdef");
  EXPECT_EQ(items[0].key_color, rgb(0x10, 0x20, 0x30));
  EXPECT_EQ(items[0].value_color, rgb(0xab, 0xcd, 0xef));
  // A colour for one module goes before the general value colour: cpu gets #ff0000, while os,
  // without an entry, gets #abcdef.
  EXPECT_EQ(items[2].value_color, rgb(0xff, 0, 0));
  EXPECT_EQ(items[0].icon, design::sysinfo::fetch_catalog_find_module("os")->icon);
  EXPECT_EQ(items[4].icon, std::optional<std::string>("M")) << "the user's icon wins";
  EXPECT_EQ(items[1].icon, std::optional<std::string>("|")) << "a break keeps its own";
  EXPECT_EQ(items[1].key_color, rgb(1, 2, 3));
  EXPECT_FALSE(items[3].key_color) << "a native line keeps its colours";

  // A later save without colours keeps the per-module ones; clearing the value colour.
  save({{"sysinfoModules", {"os", "cpu"}}, {"sysinfoValueColor", ""}});
  s = stored();
  EXPECT_FALSE(marker(s, "v2_sysinfo_value_color"));
  // The os line had only the general value colour and loses it. The cpu line, now at index 1,
  // keeps its red because that comes from its own stored entry.
  EXPECT_FALSE(s.global.fastfetch.layout->items[0].value_color);
  EXPECT_EQ(s.global.fastfetch.layout->items[1].value_color, rgb(0xff, 0, 0));
  EXPECT_EQ(s.global.fastfetch.layout->items[0].key_color, rgb(0x10, 0x20, 0x30));
  EXPECT_EQ(s.global.fastfetch.layout->items[0].icon, design::sysinfo::fetch_catalog_find_module("os")->icon)
      << "the stored switch keeps the icons";
  // Switching the icons off and sending an empty key colour both have to undo what earlier saves
  // put on the line, not just stop adding it.
  save({{"showSysinfoIcons", false}, {"sysinfoColor", ""}});
  s = stored();
  EXPECT_FALSE(s.global.fastfetch.layout->items[0].icon);
  EXPECT_FALSE(s.global.fastfetch.layout->items[0].key_color);
  EXPECT_EQ(s.extra.at("v2_sysinfo_icons"), false);
}

TEST_F(FetchZone, AutomaticLogoColour) {
  store(lettered_draft());
  // Stores the colour twice, as the logo colour and as the automatic one. Later saves compare the
  // two to tell a colour the workbench filled in from one the user picked.
  save({{"logoColor", "#112233"}, {"logoColorAuto", true}, {"logoStyle", "generated"}});
  EXPECT_EQ(*marker(stored(), "v2_logo_color_auto"), "#112233");
  save({{"logoColor", "#112233"}, {"logoStyle", "generated"}});
  EXPECT_EQ(*marker(stored(), "v2_logo_color_auto"), "#112233") << "another style keeps both";
  EXPECT_EQ(*marker(stored(), "v2_logo_color"), "#112233");
  // The same colour returns without the automatic switch and with the distro style, so it is
  // treated as the old automatic value and both markers go. The blanks around it do not make it a
  // different colour.
  Json reply = save({{"logoColor", " #112233 "}, {"logoStyle", "distro"}});
  EXPECT_FALSE(marker(stored(), "v2_logo_color_auto"));
  EXPECT_FALSE(marker(stored(), "v2_logo_color"));
  EXPECT_FALSE(stored().global.logo.color_override);
  EXPECT_EQ(reply["logo_color"], nullptr);
  save({{"logoColor", "#112233"}, {"logoColorAuto", true}});
  // #445566 differs from the automatic #112233, so it counts as the user's choice: only the
  // automatic marker goes and the colour stays.
  save({{"logoColor", "#445566"}});
  EXPECT_FALSE(marker(stored(), "v2_logo_color_auto")) << "a colour of the user's own";
  EXPECT_EQ(*marker(stored(), "v2_logo_color"), "#445566");
}

TEST_F(FetchZone, GoldenFirstSaveAndEveryStyle) {
  const std::string golden_path = std::string(ZW_TEST_SOURCE_DIR) + "/tests/workbench/draft/fixtures/fetch_zone_draft.json";
  // Uses call instead of run to get the success flag and the unaltered value. The test stores no
  // draft of its own first, so this is the record without changes on a fresh start.
  const auto answer = call("v2_save_draft_fastfetch", {{"args", page_record()}});
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  // Compared as text and not as JSON, which also fixes the order of the members and that unset
  // ones appear as null.
  EXPECT_EQ(platform::json::write_compact(answer->value),
            R"({"show_logo":true,"logo_style":"distro","logo_text":null,"logo_color":null,"show_sysinfo":true,)"
            R"("sysinfo_style":"standard","sysinfo_modules":["os","kernel","uptime","packages","shell","terminal",)"
            R"("cpu","memory"],"sysinfo_color":null,"run_at_start":false})");
  // The draft must match the fixture byte for byte, so a change in member order or spacing needs
  // the fixture to be renewed as well.
  EXPECT_EQ(autosave_text(), zarnwick::test::read_file(golden_path));

  // Eight styles with three levels make 24 saves, each on the draft the previous one left, so
  // changes from one style to the next are covered too. Text and image path are sent every time
  // because custom and image are refused without them.
  for (std::string style : {"spin", "block", "image", "emblem", "custom", "distro", "minimal", "generated"})
    for (std::string level : {"kompakt", "Standard", "ausführlich"}) {
      const Json reply = save({{"logoStyle", style}, {"sysinfoStyle", level}, {"logoText", "/\\\n\\/"},
                               {"logoImagePath", "/pics/logo.png"}});
      ASSERT_TRUE(reply.is_object()) << style << " " << level << " " << reply.dump();
      EXPECT_EQ(reply["logo_style"], style);
      // Compares with the level in the answer and not with the one sent, since "Standard" is
      // stored in lower case.
      EXPECT_EQ(stored().extra.at("v2_sysinfo_style"), reply["sysinfo_style"]);
    }
}

TEST(FetchSettingsReplyDocument, EveryMemberAlsoWhenEmpty) {
  // Only the two styles are filled in. The rest must still be written, as false, null or an empty
  // list, so that the page finds the same members in each answer.
  FetchSettingsReply r;
  r.logo_style = "distro";
  r.sysinfo_style = "kompakt";
  EXPECT_EQ(workbench::draft::encode_fetch_settings_reply(r),
            R"({"show_logo":false,"logo_style":"distro","logo_text":null,"logo_color":null,"show_sysinfo":false,)"
            R"("sysinfo_style":"kompakt","sysinfo_modules":[],"sysinfo_color":null,"run_at_start":false})");
  r.logo_text = "A\"\x01";
  EXPECT_NE(workbench::draft::encode_fetch_settings_reply(r).find(R"("logo_text":"A\"\u0001")"),
            std::string::npos);
}

}  // namespace
}  // namespace zarnwick::workbench::draft
