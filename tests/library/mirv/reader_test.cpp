// The exchange-file reader against hostile texts, and the writer's text.
#include "library/mirv/mirv.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "design/store/store.hpp"
#include "design/validation/design.hpp"
#include "lib/lang_guard.hpp"
#include "lib/text_safety.hpp"
#include "platform/json/json.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::library::mirv {
namespace {

namespace fs = std::filesystem;
namespace pj = platform::json;
using design::document::DesignModel;
using pj::Json;

// Smallest design the tests build on. It yields an empty capabilities object, which the golden
// text relies on, and repeated calls must give equal designs, since results are compared with a
// fresh one.
DesignModel minimal_design() {
  DesignModel d = design::document::new_empty_design("abend", "Abend");
  d.global.prompt.prompt_type = design::model::PromptType::Native;
  d.global.palette.name = "Abend";
  return d;
}

// Goes through the written text and parses it again, because the corpus needs a tree whose members
// can be changed one by one.
Json design_json(const DesignModel& d) {
  std::string text;
  EXPECT_TRUE(design::document::write_design_json(d, text));
  return *pj::parse(text);
}

// Built by hand, not by the exchange writer, so reader tests do not depend on that writer. The
// capabilities object is empty but has to be there: leaving it out is a schema error in the
// corpus.
Json valid_document() {
  Json doc = Json::object();
  doc["format"] = "mirv";
  doc["format_version"] = 1;
  doc["created_with"] = "Other 2.0";
  doc["metadata"] = Json{{"name", "Abend"}, {"created_at", "2026-11-15T12:25:00+00:00"}};
  doc["capabilities"] = Json::object();
  doc["design"] = design_json(minimal_design());
  return doc;
}

// Applies one change to a fresh valid document and returns the text. As the unchanged document is
// accepted, a refusal is caused by the change alone.
std::string with(const std::function<void(Json&)>& change) {
  Json doc = valid_document();
  change(doc);
  return pj::write_compact(doc);
}

// One refused text with the error it must give. The kind is compared with the error code in both
// languages, the messages as far as the row supplies them.
struct Hostile {
  std::string label;
  std::string text;
  // Position of the refusing check in the reader's sequence. It appears in the failure trace and
  // is not compared itself.
  int step;
  std::string kind;
  // A text ending in ": " is matched as a prefix, because parser detail follows it; an empty one
  // matches anything; other texts must match exactly.
  std::string english;
  std::string german;  // empty: only the English text is checked
};

// Trailing spaces are legal JSON whitespace, so just the size changes and the document stays
// valid. The size must not be below the document's own length, or the unsigned subtraction wraps
// around.
std::string padded_to(std::size_t size) {
  std::string text = pj::write_compact(valid_document());
  text.append(size - text.size(), ' ');
  return text;
}

// Rows follow the order of the reader's checks: size, syntax, text safety, structure, format,
// version, metadata, design. Some break two rules at once to fix that order: the row with "$(id)"
// as a member name also has a wrong format type, yet must be refused for safety.
std::vector<Hostile> hostile_corpus() {
  const std::string ok_design = pj::write_compact(design_json(minimal_design()));
  std::vector<Hostile> cases = {
      {"one byte over 1 MiB", padded_to(1048577), 1, "invalid_input",
       "File size (1048577 bytes) exceeds maximum allowed limit of 1048576 bytes",
       "Die Datei (1048577 Bytes) ist größer als die erlaubten 1048576 Bytes"},
      {"letter after the object", pj::write_compact(valid_document()) + "x", 2, "parse_error",
       "Invalid JSON syntax in .mirv file: ", "Ungültiges JSON in der .mirv-Datei: "},
      {"empty text", "", 2, "parse_error", "Invalid JSON syntax in .mirv file: ", "Ungültiges JSON in der .mirv-Datei: "},
      {"200000 nested arrays", std::string(200000, '[') + std::string(200000, ']'), 2, "parse_error",
       "Invalid JSON syntax in .mirv file: ", "Ungültiges JSON in der .mirv-Datei: "},
      {"command substitution in the description",
       with([](Json& d) { d["metadata"]["description"] = "a $(rm -rf ~) b"; }), 3, "security_violation", "", ""},
      {"command substitution in the design", with([](Json& d) { d["design"]["name"] = "$(id)"; }), 3,
       "security_violation", "", ""},
      {"unsafe member name, structure wrong too", R"~({"$(id)": 1, "format": 5})~", 3, "security_violation", "", ""},
      {"top-level array", "[1]", 4, "parse_error",
       "Failed to parse .mirv document schema: invalid type: integer `1`, expected a string",
       "Der Aufbau der .mirv-Datei konnte nicht gelesen werden: invalid type: integer `1`, expected a string"},
      {"top-level empty array", "[]", 4, "parse_error",
       "Failed to parse .mirv document schema: invalid length 0, expected struct MirvDocument with 6 elements", ""},
      {"top-level string", R"("mirv")", 4, "parse_error",
       "Failed to parse .mirv document schema: invalid type: string \"mirv\", expected struct MirvDocument", ""},
      {"no capabilities", with([](Json& d) { d.erase("capabilities"); }), 4, "parse_error",
       "Failed to parse .mirv document schema: missing field `capabilities`", ""},
      {"version -1", with([](Json& d) { d["format_version"] = -1; }), 4, "parse_error",
       "Failed to parse .mirv document schema: invalid value: integer `-1`, expected u32", ""},
      {"version 1.5", with([](Json& d) { d["format_version"] = 1.5; }), 4, "parse_error",
       "Failed to parse .mirv document schema: invalid type: floating point `1.5`, expected u32", ""},
      {"format Mirv", with([](Json& d) { d["format"] = "Mirv"; }), 5, "invalid_input",
       "Invalid format identifier 'Mirv', expected 'mirv'", "Ungültige Formatkennung „Mirv“, erwartet „mirv“"},
      {"version 0", with([](Json& d) { d["format_version"] = 0; }), 6, "invalid_input", "Format version 0 is invalid",
       "Formatversion 0 ist ungültig"},
      {"version 2", with([](Json& d) { d["format_version"] = 2; }), 6, "unsupported_version",
       "Document format version 2 is newer than supported version 1. Please update Zarnwick.",
       "Die Formatversion 2 der Datei ist neuer als die unterstützte Version 1. Bitte aktualisiere Zarnwick."},
      {"name of two spaces", with([](Json& d) { d["metadata"]["name"] = "  "; }), 8, "validation_failed",
       "Metadata name must be between 1 and 64 characters", "Der Name in den Metadaten muss 1 bis 64 Zeichen lang sein"},
      {"name of 65 letters", with([](Json& d) { d["metadata"]["name"] = std::string(65, 'a'); }), 8,
       "validation_failed", "Metadata name must be between 1 and 64 characters", ""},
      {"name of 33 letters ä (66 bytes)",
       with([](Json& d) {
         // Each ä takes two bytes in UTF-8, so 33 letters make 66 bytes. The limit of 64 therefore
         // counts bytes; counted in letters this name would pass.
         std::string n;
         for (int i = 0; i < 33; ++i) n += "ä";
         d["metadata"]["name"] = n;
       }),
       8, "validation_failed", "Metadata name must be between 1 and 64 characters", ""},
      {"name with a C1 control", with([](Json& d) { d["metadata"]["name"] = "Ab\u0085end"; }), 8, "validation_failed",
       "Metadata name must not contain control characters", "Der Name in den Metadaten darf keine Steuerzeichen enthalten"},
      {"author with a tab", with([](Json& d) { d["metadata"]["author"] = "Ann\tB"; }), 9, "validation_failed",
       "Metadata author must not exceed 64 characters or contain control characters",
       "Der Autor in den Metadaten darf höchstens 64 Zeichen haben und keine Steuerzeichen enthalten"},
      {"author of 65 letters", with([](Json& d) { d["metadata"]["author"] = std::string(65, 'a'); }), 9,
       "validation_failed", "Metadata author must not exceed 64 characters or contain control characters", ""},
      {"description of 1001 bytes", with([](Json& d) { d["metadata"]["description"] = std::string(1001, 'a'); }), 10,
       "validation_failed", "Metadata description must not exceed 1000 characters",
       "Die Beschreibung in den Metadaten darf höchstens 1000 Zeichen haben"},
      {"description with U+001B", with([](Json& d) { d["metadata"]["description"] = "a\u001bb"; }), 3,
       "security_violation", "", ""},
      {"description with U+0085", with([](Json& d) { d["metadata"]["description"] = "a\u0085b"; }), 10,
       "validation_failed", "Metadata description contains forbidden control characters",
       "Die Beschreibung in den Metadaten enthält verbotene Steuerzeichen"},
      {"21 tags", with([](Json& d) { d["metadata"]["tags"] = std::vector<std::string>(21, "t"); }), 11,
       "validation_failed", "Metadata tags must not exceed 20 entries", "Die Metadaten dürfen höchstens 20 Schlagwörter haben"},
      {"tag with a space", with([](Json& d) { d["metadata"]["tags"] = {"ok", "a b"}; }), 11, "validation_failed",
       "Tag 'a b' must be non-empty, alphanumeric or hyphen/underscore, max 32 characters",
       "Das Schlagwort „a b“ darf nicht leer sein, nur Buchstaben, Ziffern, Bindestrich und Unterstrich enthalten und "
       "höchstens 32 Zeichen haben"},
      {"empty tag", with([](Json& d) { d["metadata"]["tags"] = {""}; }), 11, "validation_failed",
       "Tag '' must be non-empty, alphanumeric or hyphen/underscore, max 32 characters", ""},
      {"tag of 17 letters é (34 bytes)",
       with([](Json& d) {
         // Same rule for tags: 17 letters of two bytes are 34 bytes, over the limit of 32,
         // although é itself is allowed in a tag.
         std::string t;
         for (int i = 0; i < 17; ++i) t += "é";
         d["metadata"]["tags"] = {t};
       }),
       11, "validation_failed", "", ""},
      {"design with an empty id", with([](Json& d) { d["design"]["id"] = ""; }), 12, "validation_failed",
       "Design model validation failed: ", "Prüfung des Designs fehlgeschlagen: "},
  };
  (void)ok_design;
  return cases;
}

class MirvReader : public ::testing::Test {
 protected:
  zarnwick::test::TempHome home_;
};

// Runs each text through the reader in English and German, then through the import. The code must
// be the same in both languages while the message follows the language.
TEST_F(MirvReader, HostileCorpusEachStopsAtItsStepInBothLanguages) {
  const fs::path designs = home_.data() / "zarnwick" / "designs";
  fs::create_directories(designs);
  // One file is there from the start, so the expected count is 1 after every refusal: 2 would mean
  // a design was stored, 0 that the existing one was removed.
  home_.write(".local/share/zarnwick/designs/keep.json", "{}");
  for (const Hostile& c : hostile_corpus()) {
    SCOPED_TRACE(c.label + " (step " + std::to_string(c.step) + ")");
    for (bool english : {true, false}) {
      zarnwick::test::LanguageScope lang(english);
      auto read = read_mirv_document(c.text);
      // Must hold before error() is read, and ends the test at the first hostile text that gets
      // through.
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().code(), c.kind);
      // The wording of safety refusals comes from the text check and is compared in its own test
      // below. Rows without a German text stop here after the code was checked.
      if (c.kind == "security_violation" || (!english && c.german.empty())) continue;
      const std::string& expected = english ? c.english : c.german;
      // Prefix comparison for open-ended and empty texts, exact comparison for the rest;
      // starts_with an empty string is true for any message.
      if (expected.ends_with(": ") || expected.empty())
        EXPECT_TRUE(read.error().text().starts_with(expected)) << read.error().text();
      else
        EXPECT_EQ(read.error().text(), expected);
    }
    // The import refuses the same text and stores nothing.
    auto imported = import_mirv_design(c.text);
    ASSERT_FALSE(imported);
    EXPECT_EQ(std::distance(fs::directory_iterator(designs), fs::directory_iterator()), 1);
  }
}

// The text also lacks format, version and design, so the structure check would refuse it too.
// Getting exactly the error of check_text_safety shows that this check runs first and that its
// error is passed on unchanged.
TEST_F(MirvReader, SafetyRefusalIsTheCheckOwnErrorBeforeTheStructure) {
  auto own = lib::check_text_safety("$(id)");
  ASSERT_FALSE(own);
  // The ~ delimiter is needed because the JSON contains )" after $(id, which would end a plain raw
  // string too early.
  auto read = read_mirv_document(R"~({"metadata": {"description": "$(id)"}})~");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), own.error());
}

// Counterpart to the corpus: values right at a limit, or odd but allowed, must be read. 1048576
// bytes pass where 1048577 fail, and 64 letters pass where 65 fail.
TEST_F(MirvReader, EdgesThatPass) {
  const std::vector<std::pair<std::string, std::string>> passing = {
      {"exactly 1 MiB", padded_to(1048576)},
      {"six letters inside two spaces each", with([](Json& d) { d["metadata"]["name"] = "  Abende  "; })},
      {"64 letters", with([](Json& d) { d["metadata"]["name"] = std::string(64, 'a'); })},
      {"author of 64 letters and null", with([](Json& d) { d["metadata"]["author"] = std::string(64, 'a'); })},
      {"author null", with([](Json& d) { d["metadata"]["author"] = nullptr; })},
      {"description with line breaks and tabs", with([](Json& d) { d["metadata"]["description"] = "a\n\tb\r\nc"; })},
      {"20 tags and Unicode letters and digits",
       with([](Json& d) {
         // Nineteen plain tags and this one make the permitted 20. The last shows that letters and
         // digits outside ASCII are allowed; at 16 bytes it is well within the limit of 32.
         std::vector<std::string> tags(19, "t");
         tags.push_back("Ärger-über_3\u0663");
         d["metadata"]["tags"] = tags;
       })},
      {"unknown members everywhere",
       with([](Json& d) {
         // Members unknown to the reader, at the top level, in the metadata and in the
         // capabilities, must not cause a refusal. The same goes for a required capability whose
         // name it does not know.
         d["extra"] = 1;
         d["metadata"]["mood"] = "x";
         d["capabilities"]["later"] = {1, 2};
         d["capabilities"]["required"] = {"whatever"};
       })},
  };
  for (const auto& [label, text] : passing) {
    SCOPED_TRACE(label);
    auto read = read_mirv_document(text);
    EXPECT_TRUE(read) << (read ? "" : read.error().text());
  }
  // The unchanged document: an empty capabilities object reads as two empty lists, and the design
  // comes out equal to the one put in.
  auto empty_caps = read_mirv_document(with([](Json&) {}));
  ASSERT_TRUE(empty_caps);
  EXPECT_TRUE(empty_caps->capabilities.required.empty());
  EXPECT_TRUE(empty_caps->capabilities.optional.empty());
  EXPECT_EQ(empty_caps->design, minimal_design());
}

// Three marker keys are dropped by name from the top level of the design, not every key starting
// with v2_: of the four set there v2_other remains, so one entry is left. The same marker inside
// global is kept.
TEST_F(MirvReader, TopLevelDraftMarkersGoOthersStay) {
  auto read = read_mirv_document(with([](Json& d) {
    d["design"]["v2_apply_all"] = true;
    d["design"]["v2_target_terminal"] = "kitty";
    d["design"]["v2_konsole_set_default_profile"] = true;
    d["design"]["v2_other"] = 1;
    d["design"]["global"]["v2_apply_all"] = true;
  }));
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->design.extra.size(), 1u);
  EXPECT_TRUE(read->design.extra.contains("v2_other"));
  EXPECT_TRUE(read->design.global.extra.contains("v2_apply_all"));
}

// The handbook shows two exchange files as examples; a user copying either gets a file that reads
// without a single validation error and writes back to the same document.
TEST_F(MirvReader, HandbookExamplesAreAccepted) {
  for (const char* name : {"minimal.mirv", "full.mirv"}) {
    SCOPED_TRACE(name);
    // Read from the source tree itself, so an edit to an example in the handbook is tested without
    // a second copy to keep in step.
    const std::string text = zarnwick::test::read_file(zarnwick::test::source_dir() / "src/services/manual/examples" / name);
    for (bool english : {true, false}) {
      zarnwick::test::LanguageScope lang(english);
      auto read = read_mirv_document(text);
      ASSERT_TRUE(read) << read.error().text();
      // Issues of lower severity are tolerated; an Error fails the test. The field can be absent,
      // hence value_or for the message.
      for (const auto& issue : design::validation::validate_design(read->design))
        EXPECT_NE(issue.severity, design::validation::IssueSeverity::Error) << issue.field.value_or("") << ": " << issue.message;
      // The written text may be laid out differently from the handbook's, so the round trip is
      // judged on the two documents read and not on their texts.
      auto written = mirv_document_to_json(*read);
      ASSERT_TRUE(written) << written.error().text();
      auto again = read_mirv_document(*written);
      ASSERT_TRUE(again) << again.error().text();
      EXPECT_EQ(*again, *read);
    }
  }
}

// Fixes the writer's exact text: member order, two-space indentation, and that an unset author,
// description or tag list is left out instead of written as null or empty.
TEST(MirvWriter, GoldenTextOfTheMinimalDesign) {
  MirvDocument doc = build_mirv_document(minimal_design());
  EXPECT_TRUE(doc.metadata.created_at.ends_with("+00:00"));
  // The creation time differs on every run, so just its UTC offset is checked before a fixed value
  // replaces it for the comparison.
  doc.metadata.created_at = "2026-11-15T12:25:00.123+00:00";
  auto text = mirv_document_to_json(doc);
  ASSERT_TRUE(text);
  std::string design_text;
  // The last argument gives the nesting level, 1 here, so the design's members start at four
  // spaces as they must inside the outer object; the check on the first characters below confirms
  // it.
  ASSERT_TRUE(design::document::write_design_json(minimal_design(), design_text, 1));
  // Contains the program name and version as written into created_with, so this line has to change
  // when that value does. The text ends at the closing brace without a line break.
  const std::string golden = "{\n"
                             "  \"format\": \"mirv\",\n"
                             "  \"format_version\": 1,\n"
                             "  \"created_with\": \"Zarnwick v1.5.1\",\n"
                             "  \"metadata\": {\n"
                             "    \"name\": \"Abend\",\n"
                             "    \"created_at\": \"2026-11-15T12:25:00.123+00:00\"\n"
                             "  },\n"
                             "  \"capabilities\": {},\n"
                             "  \"design\": " +
                             design_text + "\n}";
  EXPECT_EQ(*text, golden);
  EXPECT_TRUE(design_text.starts_with("{\n    \"schema_version\": 1,")) << design_text.substr(0, 40);
  auto back = read_mirv_document(*text);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, doc);
}

// Switches on the features that lead to a capability, some in the global design and some in a
// terminal's overrides, and expects each name once and in alphabetical order.
TEST(MirvWriter, CapabilitiesSortedOnceEach) {
  DesignModel d = minimal_design();
  d.description = "Warm";
  d.global.palette.roles[design::model::PaletteRole::Background] = {1, 2, 3};
  d.global.palette.generated = design::model::GeneratedPalette{"matugen", "dark", "/x/y.png", {}};
  d.global.transparency.opacity = 0.9f;
  d.global.transparency.blur = true;
  d.global.prompt.prompt_type = design::model::PromptType::Starship;
  d.global.animation.animation_type = design::logo::AnimationType::Waves;
  d.global.fastfetch.logo = "arch";
  design::document::TerminalAssignment a;
  a.terminal_id = "kitty";
  // A copy of the global palette, so its roles and its generated source occur twice in the design;
  // colors.custom_palette and colors.material_you must still be listed once each.
  a.overrides.palette = d.global.palette;
  // The override is empty until assigned, so each model is created first and its member set
  // afterwards; the same goes for font and effects below.
  a.overrides.cursor = design::model::CursorModel{};
  a.overrides.cursor->trail_enabled = true;
  a.overrides.font = design::model::FontModel{};
  a.overrides.font->family = "Iosevka";
  a.overrides.effects = design::model::EffectModel{};
  a.overrides.effects->kitty_shader = "crt";
  d.terminal_assignments.push_back(a);
  const MirvDocument doc = build_mirv_document(d);
  // No global font is set in this test, so font.custom has to come from the kitty override:
  // assignments are searched as well as the global part.
  EXPECT_EQ(doc.capabilities.required, (std::vector<std::string>{"colors.custom_palette", "font.custom"}));
  EXPECT_EQ(doc.capabilities.optional,
            (std::vector<std::string>{"colors.material_you", "cursor.trail", "effects.kitty_shaders",
                                      "fastfetch.custom_logo", "shell.starship", "terminal.start_animation",
                                      "window.blur", "window.transparency"}));
  EXPECT_EQ(doc.metadata.description, "Warm");
  auto text = mirv_document_to_json(doc);
  ASSERT_TRUE(text);
  EXPECT_FALSE(text->ends_with("\n"));
  // Reading the text back also covers the description and filled capability lists, which the
  // golden text of the minimal design does not contain.
  auto back = read_mirv_document(*text);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, doc);
}

// Both slash and backslash separate directories, so a Windows path is cut on any platform, and
// trailing slashes are ignored. A last part without an extension, like "abend", or an empty path
// becomes "wallpaper.png", so no empty name results.
TEST(MirvPaths, StripToFileName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/u/Bilder/abend.jpg", "abend.jpg"}, {"C:\\bilder\\x.png", "x.png"},
      {"/home/u/Bilder/abend", "wallpaper.png"}, {"/a/b.png//", "b.png"},
      {"plain.jpg", "plain.jpg"},                {"", "wallpaper.png"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(strip_to_file_name(in), out) << in;
}

// Letters are lowered, umlauts and ß become two letters, and a run of other characters becomes one
// hyphen, with none at the ends. The limit is 60: 59 a plus " b" gives 61, the cut leaves a
// trailing hyphen, and removing it leaves 59. If nothing remains, as with "!!!", the fixed name is
// used.
TEST(MirvPaths, ExportStem) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Büro: Nacht!", "buero-nacht"},
      {"!!!", "zarnwick-design"},
      {"__Größe__", "groesse"},
      {"Ä Ö Ü ß", "ae-oe-ue-ss"},
      {std::string(59, 'a') + " b", std::string(59, 'a')},
      {std::string(100, 'x'), std::string(60, 'x')},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(export_file_stem(in), out) << in;
}

}  // namespace
}  // namespace zarnwick::library::mirv
