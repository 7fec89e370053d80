// The import and export of exchange files: ids, file names, what leaves the machine and what
// stays in the draft.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "library/mirv/mirv.hpp"
#include "design/store/draft.hpp"
#include "design/store/store.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "platform/json/json.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::library::mirv {
namespace {

namespace fs = std::filesystem;
namespace pj = platform::json;
using design::document::DesignModel;
using pj::Json;

// The name stays "Abend" whatever the id, so tests can vary the id alone and still expect the same
// name back.
DesignModel sample_design(std::string id) {
  DesignModel d = design::document::new_empty_design(id, "Abend");
  d.global.palette.name = "Abend";
  return d;
}

// EXPECT is used because the ASSERT macros return without a value and do not compile in a function
// that returns a string. On failure the caller gets an empty text, which the import then refuses.
std::string mirv_text(const DesignModel& d) {
  auto text = mirv_document_to_json(build_mirv_document(d));
  EXPECT_TRUE(text);
  return text ? *text : "";
}

// A failed listing is reported and then yields an empty list. Callers compare the result in order,
// not as a set.
std::vector<std::string> stored_ids() {
  auto ids = design::store::list_design_files();
  EXPECT_TRUE(ids);
  return ids ? *ids : std::vector<std::string>{};
}

class MirvExchange : public commands::test::CommandTest {
 protected:
  fs::path downloads() const { return home_.home() / "Downloads"; }
  // Folds both outcomes into one value: the path of the written file, or "!" followed by the
  // refusal text. The count check makes sure the command answered exactly once.
  Json export_draft(Json args) {
    auto answer = call("v2_export_current_draft_mirv", std::move(args));
    EXPECT_EQ(answer->count, 1);
    if (answer->ok) return answer->value;
    return Json("!" + answer->value.get<std::string>());
  }
  zarnwick::test::TempHome home_;
};

// The rows share one store, so their order is part of the test. Ids that cannot be kept all fall
// back to "imported-design" and use up its suffixes: "has space" takes the plain id and -import-1,
// "a/b" then gets -import-2, and so on. Moving a row changes the expected ids.
TEST_F(MirvExchange, ImportIdCases) {
  // "imported-" adds 9 bytes, so 125 become 134, above the 128 that an id may have; the import
  // then uses the general fallback instead of a cut id.
  const std::string long_reserved = "tl-" + std::string(122, 'x');  // 125 bytes, too long prefixed
  // 128 bytes is the longest id that is kept. Its second import needs room for the 9 bytes of
  // "-import-1", so the id is cut to 119 and the result is 128 bytes again.
  const std::string max_id(128, 'm');
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"autosave", {"imported-autosave"}},
      {"tl-7", {"imported-tl-7"}},
      {"tl-", {"imported-tl-"}},
      {"has space", {"imported-design", "imported-design-import-1"}},
      {"a/b", {"imported-design-import-2"}},
      {std::string(129, 'a'), {"imported-design-import-3"}},
      {long_reserved, {"imported-design-import-4"}},
      {"abend", {"abend", "abend-import-1", "abend-import-2"}},
      {max_id, {max_id, std::string(119, 'm') + "-import-1"}},
  };
  for (const auto& [id, expected] : cases) {
    SCOPED_TRACE(id);
    // The writer refuses nothing here; the id only matters to the import.
    const std::string text = mirv_text(sample_design(id));
    // The same text is imported once per expected id, so from the second pass on it collides with
    // the designs stored just before.
    for (const std::string& want : expected) {
      auto stored = import_mirv_design(text);
      ASSERT_TRUE(stored) << stored.error().text();
      EXPECT_EQ(stored->id, want);
      EXPECT_EQ(stored->name, "Abend");
      // Reading the file under the expected id shows that the file name, the stored content and
      // the returned design agree.
      auto back = design::store::read_design_file(*design::store::design_file_path(want));
      ASSERT_TRUE(back);
      EXPECT_EQ(*back, *stored);
    }
  }
  // Importing adds designs to the store but must not create a current draft.
  EXPECT_FALSE(fs::exists(home_.data() / "zarnwick" / "autosave_draft.json"));
}

// Two threads import the same id at once. Either may get "abend", so the test asks for two
// different ids and for both files to exist; one overwriting the other would leave a single id.
TEST_F(MirvExchange, RacingImportsEndWithTwoIds) {
  const std::string text = mirv_text(sample_design("abend"));
  for (int round = 0; round < 20; ++round) {
    // Without this, designs from the previous round would push the suffixes up. In the first round
    // the directory may not exist, which remove_all accepts.
    fs::remove_all(home_.data() / "zarnwick" / "designs");
    // Both results need a value before the threads assign them, and an error serves as the
    // placeholder. Each thread writes its own variable, and they are read after both joins.
    lib::Result<DesignModel> a = std::unexpected(lib::AppError::internal("")), b = a;
    std::thread ta([&] { a = import_mirv_design(text); });
    std::thread tb([&] { b = import_mirv_design(text); });
    ta.join();
    tb.join();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->id, b->id);
    EXPECT_EQ(stored_ids(), (std::vector<std::string>{"abend", "abend-import-1"}));
  }
}

// The draft holds absolute paths and draft markers that must not travel. The expected import is
// the draft itself with exactly those parts changed, so any other loss on the way fails the
// comparison.
TEST_F(MirvExchange, ExportInOneHomeImportInAnother) {
  DesignModel draft = sample_design("draft");
  draft.description = "Warm";
  draft.global.background_image = design::model::BackgroundImageModel{};
  draft.global.background_image->path = "/home/a/Bilder/abend.jpg";
  draft.global.palette.generated = design::model::GeneratedPalette{"matugen", "dark", "/home/a/Bilder/abend.jpg", {}};
  draft.global.palette.roles[design::model::PaletteRole::Background] = {10, 20, 30};
  draft.extra["v2_target_terminal"] = "kitty";
  draft.extra["v2_apply_all"] = true;
  draft.extra["v2_konsole_set_default_profile"] = true;
  // Same key as above, but inside global: there it is ordinary unknown data and survives the
  // export, which is why expected clears just the top-level extra.
  draft.global.extra["v2_apply_all"] = true;
  ASSERT_TRUE(design::store::save_draft(draft));
  const fs::path draft_file = home_.data() / "zarnwick" / "autosave_draft.json";
  // Paths and markers have to be removed from a copy; the saved draft must be byte-identical after
  // the export.
  const std::string draft_before = zarnwick::test::read_file(draft_file);

  Json path = export_draft(Json::object());
  ASSERT_TRUE(path.is_string()) << path.dump();
  // The file is named after the design's name, "Abend", not after its id, "draft".
  EXPECT_EQ(fs::path(path.get<std::string>()), downloads() / "abend.mirv");
  const std::string exported = zarnwick::test::read_file(path.get<std::string>());
  EXPECT_EQ(zarnwick::test::read_file(draft_file), draft_before);

  // The exported text is already in memory, so the import in the second home depends on that text
  // and not on files of the first.
  zarnwick::test::TempHome other;
  auto stored = import_mirv_design(exported);
  ASSERT_TRUE(stored) << stored.error().text();
  DesignModel expected = draft;
  expected.extra.clear();
  expected.global.background_image->path = "abend.jpg";
  expected.global.palette.generated->source_image = "abend.jpg";
  EXPECT_EQ(stored->id, "draft");
  EXPECT_EQ(*stored, expected);
  auto doc = read_mirv_document(exported);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->metadata.description, "Warm");
  // The list is compared whole, so neither the wallpaper nor the generated palette may add a
  // required capability.
  EXPECT_EQ(doc->capabilities.required, std::vector<std::string>{"colors.custom_palette"});
}

// A distribution logo that follows the detected distribution is stored without a name; its file
// names the logo shown now and is read back (the stand-in fastfetch knows a "Debian" logo).
TEST_F(MirvExchange, DetectedDistributionLogoRoundTrips) {
  home_.set_env("PATH", zarnwick::test::fakes_bin().string() + ":/usr/bin:/bin");
  DesignModel draft = sample_design("draft");
  draft.global.logo.mode = design::logo::LogoMode::Distro;
  ASSERT_TRUE(design::store::save_draft(draft));

  Json path = export_draft(Json::object());
  ASSERT_TRUE(path.is_string()) << path.dump();
  auto stored = import_mirv_design(zarnwick::test::read_file(path.get<std::string>()));
  ASSERT_TRUE(stored) << stored.error().text();
  EXPECT_EQ(stored->global.logo.mode, design::logo::LogoMode::Distro);
  // The draft set the mode but no distribution, so a name present here was filled in on the way
  // out and read back.
  ASSERT_TRUE(stored->global.logo.distro.has_value());
  EXPECT_FALSE(stored->global.logo.distro->empty());
}

std::string repeat_text(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The exports share one Downloads directory, which makes row order matter: a repeated stem gets
// -2. Blank and null names both fall back to the draft's own name, so the fifth row meets the
// fourth row's abend.mirv.
TEST_F(MirvExchange, ExportNamesAndFiles) {
  DesignModel draft = sample_design("draft");
  draft.global.background_image = design::model::BackgroundImageModel{};
  draft.global.background_image->path = "C:\\bilder\\x.png";
  ASSERT_TRUE(design::store::save_draft(draft));
  const std::string hundred(100, 'n');
  struct Case {
    Json args;
    std::string file;
    std::string name;
  };
  // Three limits meet in the long rows. A hundred n give a 60-byte stem and an 80-byte design
  // name. Forty ä are 80 bytes and keep their full name, but the stem turns them into 80 letters
  // of "ae" and keeps 60, which is 30 pairs.
  const std::vector<Case> cases = {
      {{{"name", "Büro: Nacht!"}}, "buero-nacht.mirv", "Büro: Nacht!"},
      {{{"name", "  Büro: Nacht!  "}}, "buero-nacht-2.mirv", "Büro: Nacht!"},
      {{{"name", "%%%"}}, "zarnwick-design.mirv", "%%%"},
      {{{"name", "   "}}, "abend.mirv", "Abend"},
      {{{"name", nullptr}}, "abend-2.mirv", "Abend"},
      {{{"name", hundred}}, std::string(60, 'n') + ".mirv", std::string(80, 'n')},
      {{{"name", repeat_text("ä", 40)}}, repeat_text("ae", 30) + ".mirv", repeat_text("ä", 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    Json path = export_draft(c.args);
    ASSERT_TRUE(path.is_string());
    EXPECT_EQ(fs::path(path.get<std::string>()), downloads() / c.file);
    // The design keeps its name; the metadata name is cut to the reader's 64 bytes on a
    // character boundary, so the file always imports again.
    const std::string text = zarnwick::test::read_file(path.get<std::string>());
    auto doc = pj::parse(text);
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["design"]["name"], c.name);
    // A plain byte cut is enough for this table: the one long name with umlauts has two bytes per
    // letter, so 64 bytes end after the 32nd ä.
    const std::string metadata_name = c.name.size() > 64 ? c.name.substr(0, 64) : c.name;
    EXPECT_EQ((*doc)["metadata"]["name"], metadata_name);
    auto read = read_mirv_document(text);
    EXPECT_TRUE(read) << (read ? "" : read.error().text());
    EXPECT_EQ((*doc)["design"]["global"]["background_image"]["path"], "x.png");
  }
  // The name given for an export goes into the file alone; the draft keeps its own.
  EXPECT_EQ(design::store::current_draft().value()->name, "Abend");
  // Counted before the refused exports, so that a file left behind by one of them is noticed
  // afterwards.
  const auto files_before = std::distance(fs::directory_iterator(downloads()), fs::directory_iterator());
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    EXPECT_EQ(export_draft({{"name", "Büro\tNacht"}}),
              Json(english ? "!The name must not contain control characters."
                           : "!Der Name darf keine Steuerzeichen enthalten."));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(downloads()), fs::directory_iterator()), files_before);
}

// No draft is saved here. The export must still write a readable file with a named design, and
// must not create a draft as a side effect.
TEST_F(MirvExchange, ExportWithoutDraftUsesTheFirstPreset) {
  Json path = export_draft(Json::object());
  ASSERT_TRUE(path.is_string()) << path.dump();
  auto doc = read_mirv_document(zarnwick::test::read_file(path.get<std::string>()));
  ASSERT_TRUE(doc) << doc.error().text();
  EXPECT_FALSE(doc->design.name.empty());
  EXPECT_FALSE(fs::exists(home_.data() / "zarnwick" / "autosave_draft.json"));
}

}  // namespace
}  // namespace zarnwick::library::mirv
