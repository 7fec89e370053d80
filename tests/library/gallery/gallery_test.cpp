// My designs through the dispatcher: saving the draft, overwriting, renaming, listing, loading
// and deleting, in a throw-away home.
#include "library/gallery/gallery.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "design/model/color.hpp"
#include "design/store/store.hpp"
#include "lib/lang_guard.hpp"
#include "support/crash_child.hpp"
#include "support/log_capture.hpp"
#include "workbench/draft/draft_support.hpp"
#include "workbench/draft/edit.hpp"

namespace zarnwick::library::gallery {
namespace {

namespace fs = std::filesystem;
using design::model::ColorRgb;
using design::model::PaletteRole;
using commands::Json;

// Repeats a whole string rather than a byte, so that a multi-byte character can be repeated
// intact.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Most tests here take folder() before a refused command and compare it afterwards, which shows
// that neither a file nor a byte changed.
class MyDesigns : public workbench::test::DraftCommandTest {
 protected:
  fs::path designs() const { return data() / "designs"; }
  fs::path design_path(std::string_view id) const { return designs() / (std::string(id) + ".json"); }

  // Every file of the designs folder with its bytes.
  std::map<std::string, std::string> folder() const {
    std::map<std::string, std::string> out;
    std::error_code ec;
    // With the error code, a designs folder that does not exist yet gives an empty map instead of
    // an exception. Subdirectories appear as "<dir>", so they count in comparisons too.
    for (const auto& e : fs::directory_iterator(designs(), ec))
      out[e.path().filename().string()] = fs::is_regular_file(e.path()) ? zarnwick::test::read_file(e.path()) : "<dir>";
    return out;
  }
  // The file name comes from stem and not from the design's own id, so a test can make the two
  // differ. The ASSERT leaves only this helper, not the calling test.
  void write_design(const DesignModel& d, std::string_view stem) const {
    ASSERT_TRUE(design::store::save_design(d, design_path(stem)));
  }
  // An unreadable file is noted as a failure and yields a default design, so the caller's
  // comparisons still run.
  DesignModel read_back(std::string_view stem) const {
    auto d = design::store::read_design_file(design_path(stem));
    EXPECT_TRUE(d) << (d ? "" : d.error().text());
    return d ? *d : DesignModel{};
  }
  // Sets both colors itself and overwrites any the caller gave; a test of bad colors has to call
  // run() directly. A refused command answers with a string starting with "!", a successful one
  // with an object.
  Json save(Json args) {
    args["bgHex"] = "#101010";
    args["fgHex"] = "#e0e0e0";
    return run("v2_save_my_design", std::move(args));
  }

  // Messages are expected in English for the whole test; a scope opened inside a test overrides
  // this.
  zarnwick::test::LanguageScope english_{true};
};

TEST_F(MyDesigns, AnEmptyLibraryListsAsAnEmptyList) {
  const Json list = run("v2_list_my_designs", Json::object());
  EXPECT_EQ(list.dump(), "[]");
}

// The limit counts characters, not bytes: 80 times "ä" is 160 bytes and 80 times "€" is 240, and
// both are accepted, while 81 times "ä" is refused.
TEST_F(MyDesigns, TheNameRuleCountsCharactersAndRefusesControlCharacters) {
  struct Case {
    std::string name;
    std::optional<std::string> stored;  // nothing: refused
  };
  // Control characters and blanks at the ends are trimmed before the check, so U+0085 is dropped
  // in the last case but refused in the middle of "Mein Look".
  const std::vector<Case> cases = {
      {repeat("ä", 80), repeat("ä", 80)},
      {repeat("€", 80), repeat("€", 80)},
      {repeat("ä", 81), std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"Mein\tLook", std::nullopt},
      {"Mein\u0085Look", std::nullopt},
      {"Mein\x7fLook", std::nullopt},
      {"Mein \u202Ekool\u202C Look", std::nullopt},  // would show "looK" reversed
      {"Mein \u2067Look", std::nullopt},
      {"Mein \u200FLook", "Mein \u200FLook"},  // a right-to-left mark reverses nothing
      {" \u0085 Abend Look\t ", "Abend Look"},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, because the accepted names before it have already left files
    // behind.
    const auto before = folder();
    const Json reply = save({{"name", c.name}});
    if (!c.stored) {
      EXPECT_EQ(reply, Json("!Invalid name for the draft: 1 to 80 characters on one line")) << c.name;
      EXPECT_EQ(folder(), before) << c.name;
      continue;
    }
    ASSERT_TRUE(reply.is_object()) << c.name << ": " << reply.dump();
    EXPECT_EQ(reply["name"], Json(*c.stored));
    EXPECT_EQ(read_back(reply["id"].get<std::string>()).name, *c.stored);
  }
  // The inner scope takes over from english_, so the same refusal is now expected in German.
  zarnwick::test::LanguageScope german(false);
  EXPECT_EQ(save({{"name", " "}}), Json("!Ungültiger Name für den Entwurf: 1 bis 80 Zeichen in einer Zeile"));
}

// A number sent as a string is refused rather than converted, and the message has to name the
// argument. Whole and fractional numbers are both accepted.
TEST_F(MyDesigns, FontSizeMustBeANumber) {
  const Json refused = save({{"name", "Größe"}, {"fontSize", "13"}});
  ASSERT_TRUE(refused.is_string());
  EXPECT_NE(refused.get<std::string>().find("fontSize"), std::string::npos) << refused.dump();
  EXPECT_TRUE(folder().empty());
  for (const double size : {13.0, 13.5}) {
    const Json reply = save({{"name", "Größe"}, {"fontSize", size}});
    ASSERT_TRUE(reply.is_object()) << reply.dump();
    // Both sizes have an exact float form, so they can be compared for equality.
    EXPECT_EQ(read_back(reply["id"].get<std::string>()).global.font.size, static_cast<float>(size));
  }
  const Json too_big = save({{"name", "Größe"}, {"fontSize", 500}});
  // 500 has the right type but lies outside the range, so it gets a message of its own.
  EXPECT_EQ(too_big, Json("!Invalid font size 500 (allowed 8–72)"));
}

TEST_F(MyDesigns, SavingTakesTheDraftAndTheArguments) {
  DesignModel draft = *workbench::draft::load_draft_or_default();
  // Set only so that the test can show it being dropped: the saved design must have no
  // description.
  draft.description = "weg damit";
  draft.global.font.family = "Old Mono";
  // An unknown member of the draft has to survive the save.
  draft.extra["v2_custom_marker"] = "kept";
  draft.terminal_assignments.push_back({"foot", {}, {}});
  store(draft);

  // An argument wins over the draft: the font becomes "Fira Code", trimmed, instead of "Old Mono".
  // What no argument covers, such as the assignment to foot, comes from the draft.
  const Json reply = save({{"name", "Nacht"},
                           {"fontFamily", "  Fira Code  "},
                           {"cursorStyle", "beam"},
                           {"segments", Json::array({"dir", "git"})}});
  ASSERT_TRUE(reply.is_object()) << reply.dump();
  const std::string id = reply["id"].get<std::string>();
  EXPECT_TRUE(id.starts_with("my-")) << id;
  const DesignModel saved = read_back(id);
  EXPECT_EQ(saved.id, id);
  EXPECT_EQ(saved.name, "Nacht");
  EXPECT_FALSE(saved.description);
  EXPECT_EQ(saved.global.palette.roles.at(PaletteRole::Background), (ColorRgb{0x10, 0x10, 0x10}));
  EXPECT_EQ(saved.global.font.family, "Fira Code");
  EXPECT_EQ(saved.extra.at("v2_custom_marker"), "kept");
  ASSERT_EQ(saved.terminal_assignments.size(), 1u);
  EXPECT_EQ(reply["terminal_id"], Json("foot"));
  EXPECT_EQ(reply["segments"], Json::array({"dir", "git"}));
  // Saving works on a copy; the stored draft keeps its description and its old font.
  EXPECT_EQ(stored(), draft) << "the draft itself is not changed";

  // An empty message means that only the refusal itself is checked, not its wording. In both cases
  // nothing may be written.
  for (const auto& [args, message] : std::vector<std::pair<Json, std::string>>{
           {{{"name", "x"}, {"bgHex", "#12345"}, {"fgHex", "#000000"}}, "!Invalid color '#12345' (expected #rrggbb)"},
           {{{"name", "x"}, {"bgHex", "#000000"}, {"fgHex", "#000000"}, {"segments", Json::array({"nope"})}}, ""},
       }) {
    const auto before = folder();
    const Json refused = run("v2_save_my_design", args);
    ASSERT_TRUE(refused.is_string()) << refused.dump();
    if (!message.empty()) EXPECT_EQ(refused, Json(message));
    EXPECT_EQ(folder(), before);
  }
}

TEST_F(MyDesigns, TwoSavesInOneMillisecondGetTheSuffix) {
  const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1766152800123));
  // The frozen clock makes the three saves ask for the same id, which is built from the
  // milliseconds since the epoch.
  const Clock clock = [at] { return at; };
  const DraftSaveArgs args{.name = "Gleich", .bg_hex = "#000000", .fg_hex = "#ffffff"};
  auto first = save_my_design_body(args, clock);
  auto second = save_my_design_body(args, clock);
  auto third = save_my_design_body(args, clock);
  ASSERT_TRUE(first && second && third);
  // A taken id gets a counter that starts at 2: the bare id first, then -2, then -3.
  EXPECT_EQ(first->id, "my-1766152800123");
  EXPECT_EQ(second->id, "my-1766152800123-2");
  EXPECT_EQ(third->id, "my-1766152800123-3");

  // One millisecond before the epoch would give a negative number, and the save fails instead of
  // building an id from it.
  const Clock before_epoch = [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(-1)); };
  EXPECT_FALSE(save_my_design_body(args, before_epoch));
}

TEST_F(MyDesigns, AnUnreadableFileOfTheNewIdIsNeverOverwritten) {
  const auto path = home_.write(".local/share/zarnwick/designs/my-5000.json", "{ not a design");
  // Five seconds are 5000 milliseconds, so the save asks for exactly the id of the damaged file.
  const Clock clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(5)); };
  auto saved = save_my_design_body({.name = "Neu", .bg_hex = "#000000", .fg_hex = "#ffffff"}, clock);
  ASSERT_FALSE(saved);
  // Here the save fails instead of moving on to my-5000-2, unlike with an id taken by a readable
  // design. The single file left in the folder confirms it.
  EXPECT_EQ(saved.error(), "Draft 'my-5000' already exists");
  EXPECT_EQ(zarnwick::test::read_file(path), "{ not a design");
  EXPECT_EQ(folder().size(), 1u);
}

TEST_F(MyDesigns, ReservedMissingAndMalformedIds) {
  // Ids such as "tl-1" and "autosave" share the folder with the user's designs but do not belong
  // to them. Update, rename and delete must refuse them, and the listing must leave them out.
  write_design(design::document::new_empty_design("tl-1", "Zeitpunkt"), "tl-1");
  write_design(design::document::new_empty_design("autosave", "Auto"), "autosave");
  const Json update_args = {{"name", "x"}, {"bgHex", "#000000"}, {"fgHex", "#ffffff"}};
  for (const std::string id : {"tl-1", "autosave"}) {
    const std::string refusal = "!'" + id + "' is not a draft from 'My drafts'";
    Json u = update_args;
    u["id"] = id;
    EXPECT_EQ(run("v2_update_my_design", u), Json(refusal));
    EXPECT_EQ(run("v2_rename_my_design", {{"id", id}, {"newName", "x"}}), Json(refusal));
    EXPECT_EQ(run("v2_delete_my_design", {{"id", id}}), Json(refusal));
  }
  // Both files are still there, so the empty listing that follows comes from filtering and not
  // from a deletion.
  EXPECT_EQ(folder().size(), 2u);
  EXPECT_EQ(run("v2_list_my_designs", Json::object()).dump(), "[]");

  Json u = update_args;
  u["id"] = "my-7";
  // The three commands answer differently for an id without a file: update has its own message,
  // rename passes on the read error with the path, and delete returns false without an error.
  EXPECT_EQ(run("v2_update_my_design", u), Json("!Draft 'my-7' does not exist"));
  const Json renamed = run("v2_rename_my_design", {{"id", "my-7"}, {"newName", "x"}});
  EXPECT_EQ(renamed, Json("!Internal error: Failed to read design from " + design_path("my-7").string() +
                          ": I/O error: " + design_path("my-7").string() + ": No such file or directory (os error 2)"));
  zarnwick::test::LogCapture log(home_.root() / "log");
  EXPECT_EQ(run("v2_delete_my_design", {{"id", "my-7"}}), Json(false));
  // A delete that found nothing must not be logged as one.
  EXPECT_EQ(log.text().find("deleted"), std::string::npos);
  EXPECT_EQ(run("v2_delete_my_design", {{"id", "my design"}}),
            Json("!Invalid input: Design ID 'my design' is not a valid identifier."));
  // A directory that bears a design's file name makes the delete fail with an error, and it must
  // still be there afterwards.
  fs::create_directories(designs() / "folder.json");
  EXPECT_TRUE(run("v2_delete_my_design", {{"id", "folder"}}).get<std::string>().starts_with("!"));
  EXPECT_TRUE(fs::is_directory(designs() / "folder.json"));
}

TEST_F(MyDesigns, UpdateReplacesTheWholeDesignKeepingItsId) {
  const Json saved = save({{"name", "Erst"}, {"fontFamily", "Alpha Mono"}});
  const std::string id = saved["id"].get<std::string>();
  DesignModel draft = *workbench::draft::load_draft_or_default();
  // The update is given no font, so the draft's Beta Mono must replace the saved Alpha Mono.
  // Nothing of the old design is merged in.
  draft.global.font.family = "Beta Mono";
  draft.global.cursor.blink = true;
  store(draft);
  const Json updated = run("v2_update_my_design", {{"id", id}, {"name", " Zweit "}, {"bgHex", "#223344"}, {"fgHex", "#ffffff"}});
  ASSERT_TRUE(updated.is_object()) << updated.dump();
  EXPECT_EQ(updated["id"], Json(id));
  EXPECT_EQ(updated["name"], Json("Zweit"));
  EXPECT_EQ(updated["font_family"], Json("Beta Mono"));
  EXPECT_EQ(updated["cursor_blink"], Json(true));
  EXPECT_EQ(updated["bg_hex"], Json("#223344"));
  // Still one file: the update wrote over the old one rather than adding a second.
  EXPECT_EQ(folder().size(), 1u);
  EXPECT_EQ(read_back(id).name, "Zweit");
}

TEST_F(MyDesigns, RenameChangesNothingButTheName) {
  // The inner id differs from the file name on purpose. The command finds the design by its file
  // name "stem", while the reply reports "inner-id".
  DesignModel d = design::document::new_empty_design("inner-id", "Alt");
  d.description = "bleibt";
  d.global.font.size = 500.0f;  // invalid, and a rename does not validate
  d.extra["v2_unknown"] = Json::array({1, 2});
  write_design(d, "stem");
  const Json reply = run("v2_rename_my_design", {{"id", "stem"}, {"newName", "  Neu  "}});
  ASSERT_TRUE(reply.is_object()) << reply.dump();
  EXPECT_EQ(reply["id"], Json("inner-id"));
  EXPECT_EQ(reply["name"], Json("Neu"));
  // Only the name is changed in the expected value, so comparing whole designs proves that the
  // description, the invalid size and the unknown member came through untouched.
  d.name = "Neu";
  EXPECT_EQ(read_back("stem"), d);
  EXPECT_EQ(run("v2_rename_my_design", {{"id", "stem"}, {"newName", "a\tb"}}), Json("!Invalid name for the draft: 1 to 80 characters on one line"));
}

TEST_F(MyDesigns, ListingSkipsADamagedFileAndReservedIds) {
  DesignModel b = design::document::new_empty_design("b-inner", "Zweiter");
  b.terminal_assignments.push_back({"kitty", {}, {}});
  b.terminal_assignments.push_back({"foot", {}, {}});
  // The summary names the first assignment, kitty, and ignores this target; the check on
  // terminal_id below would otherwise see foot.
  b.extra["v2_target_terminal"] = "foot";
  write_design(b, "my-2");
  write_design(design::document::new_empty_design("my-1", "Erster"), "my-1");
  write_design(design::document::new_empty_design("tl-9", "Zeit"), "tl-9");
  home_.write(".local/share/zarnwick/designs/my-15.json", "{ damaged");
  zarnwick::test::LogCapture log(home_.root() / "log");
  const Json list = run("v2_list_my_designs", Json::object());
  ASSERT_TRUE(list.is_array()) << list.dump();
  ASSERT_EQ(list.size(), 2u);
  // The order follows the file names: my-1 comes before my-2, although my-2 was written first and
  // has the inner id "b-inner".
  EXPECT_EQ(list[0]["name"], Json("Erster"));
  EXPECT_EQ(list[1]["id"], Json("b-inner"));
  EXPECT_EQ(list[1]["terminal_id"], Json("kitty"));
  const std::string text = log.text();
  const std::string warning = "User design 'my-15' could not be loaded and was skipped: ";
  ASSERT_NE(text.find(warning), std::string::npos) << text;
  // Searching again one character after the first hit finds nothing, so the warning was logged
  // exactly once.
  EXPECT_EQ(text.find(warning, text.find(warning) + 1), std::string::npos);
}

TEST_F(MyDesigns, SummaryJson) {
  DesignModel d = design::document::new_empty_design("golden", "Gold");
  d.global.palette.roles[PaletteRole::Background] = ColorRgb{0x1e, 0x1e, 0x2e};
  d.global.palette.roles[PaletteRole::Foreground] = ColorRgb{0xcd, 0xd6, 0xf4};
  d.global.palette.roles[PaletteRole::Accent] = ColorRgb{0xf3, 0x8b, 0xa8};
  d.global.font.family = "JetBrains Mono";
  d.global.cursor.blink = false;
  d.global.transparency.opacity = 0.9f;
  d.global.transparency.blur = true;
  d.terminal_assignments.push_back({"kitty", {}, {}});
  write_design(d, "golden");
  const Json list = run("v2_list_my_designs", Json::object());
  ASSERT_EQ(list.size(), 1u) << list.dump();
  // The text pins the order of the members and shows that unset ones are sent as null instead of
  // being left out. The float 0.9f must print as 0.9, without the digits that widening to double
  // would add.
  EXPECT_EQ(list[0].dump(),
            R"({"id":"golden","name":"Gold","terminal_id":"kitty","bg_hex":"#1e1e2e","fg_hex":"#cdd6f4",)"
            R"("font_family":"JetBrains Mono","segments":null,"accent_hex":"#f38ba8","seg_colors":{},)"
            R"("show_logo":null,"logo_style":null,"logo_text":null,"logo_color":null,"show_sysinfo":null,)"
            R"("sysinfo_style":null,"sysinfo_modules":null,"sysinfo_color":null,"opacity":0.9,"blur":true,)"
            R"("cursor_blink":false,"cursor_trail":null})");

  MyDesignSummary s = my_design_summary_from_design(d);
  // JSON has no form for NaN or infinity, so the opacity becomes null. The member itself stays,
  // which keeps the count at 21.
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    s.opacity = bad;
    const Json j = my_design_summary_to_json(s);
    EXPECT_TRUE(j["opacity"].is_null());
    EXPECT_EQ(j.size(), 21u);
  }
}

// The listing reads the kept summaries, not the designs, while each design file is unchanged;
// the commands' own writes keep them in step, and a file changed, added or removed behind the
// program's back, or a damaged index, is read afresh.
TEST_F(MyDesigns, TheListingReadsTheKeptSummariesAndNoticesEveryChange) {
  const fs::path index = home_.cache() / "zarnwick/my-designs-index.json";
  const auto listing = [&] { return run("v2_list_my_designs", Json::object()); };
  const auto names = [&] {
    std::vector<std::string> out;
    for (const Json& d : listing()) out.push_back(d["name"].get<std::string>());
    return out;
  };
  // Every design read from its file, as without an index.
  const auto fresh = [&] {
    // Without the index each summary has to be built from its design file, which gives the
    // reference that the indexed listing must match.
    fs::remove(index);
    return listing();
  };
  DesignModel d = design::document::new_empty_design("my-1", "Erster");
  // 0.35 has no exact float form, so this value shows whether a summary that went through the
  // index still lists like a fresh one.
  d.global.transparency.opacity = 0.35f;
  d.global.font.family = "Fira Code";
  write_design(d, "my-1");
  write_design(design::document::new_empty_design("my-2", "Zweiter"), "my-2");
  const Json first = listing();
  ASSERT_TRUE(fs::exists(index));
  EXPECT_EQ(listing(), first);

  // Read from the index: a summary forged there (the file's stamp unchanged) is what lists.
  auto kept = platform::json::parse(zarnwick::test::read_file(index));
  ASSERT_TRUE(kept);
  (*kept)["designs"]["my-2"]["summary"]["name"] = "aus dem Index";
  // Only the index is rewritten. The design file keeps its stamp, so the listing has no reason to
  // open it, and the forged name shows where the summary came from.
  home_.write(".cache/zarnwick/my-designs-index.json", platform::json::write_compact(*kept));
  EXPECT_EQ(names(), (std::vector<std::string>{"Erster", "aus dem Index"}));
  // Dropping the index brings the true name back, so the forgery never reached the design.
  EXPECT_EQ(fresh(), first);

  // The commands' writes.
  const Json saved = save(Json{{"name", "Dritter"}});
  ASSERT_TRUE(saved.is_object()) << saved.dump();
  const std::string third = saved["id"].get<std::string>();
  EXPECT_EQ(run("v2_rename_my_design", Json{{"id", "my-1"}, {"newName", "Umbenannt"}})["name"], "Umbenannt");
  EXPECT_EQ(run("v2_delete_my_design", Json{{"id", "my-2"}}), Json(true));
  EXPECT_EQ(names(), (std::vector<std::string>{"Umbenannt", "Dritter"}));
  const Json after_commands = listing();
  // The listing after the commands must equal one built without the index; a stale summary left by
  // a save, rename or delete would show up here.
  EXPECT_EQ(fresh(), after_commands);

  // Behind the program's back: rewritten, added, removed.
  write_design(design::document::new_empty_design("my-1", "Von Hand"), "my-1");
  write_design(design::document::new_empty_design("my-0", "Neu"), "my-0");
  fs::remove(design_path(third));
  EXPECT_EQ(names(), (std::vector<std::string>{"Neu", "Von Hand"}));
  kept = platform::json::parse(zarnwick::test::read_file(index));
  ASSERT_TRUE(kept);
  // The entry of a removed design is dropped from the index too, not merely hidden from the
  // listing.
  EXPECT_FALSE((*kept)["designs"].contains(third));

  // A damaged or foreign index is rebuilt; so is one whose text is not UTF-8, in a name or
  // anywhere else, even where its stamps are right.
  const std::string whole = zarnwick::test::read_file(index);
  ASSERT_NE(whole.find("\"Neu\""), std::string::npos);
  std::string bad_name = whole, bad_byte = whole;
  // The byte 0xFF never occurs in UTF-8. Replacing five bytes by five leaves the rest of the text
  // as it was.
  bad_name.replace(bad_name.find("\"Neu\""), 5, "\"N\xFFu\"");
  // The two bytes are a well-formed "é", but they land outside any string, just before the
  // character that precedes the quoted name, so the text is no longer JSON.
  bad_byte.insert(bad_byte.find("\"Neu\"") - 1, "\xC3\xA9");
  // The third text parses and has the right outline, but its entry carries no stamp and an
  // incomplete summary, so the name "x" must not be listed.
  for (const std::string text : {std::string("{ damaged"), std::string("[]"),
                                 std::string(R"({"format":1,"designs":{"my-0":{"summary":{"name":"x"}}}})"), bad_name,
                                 bad_byte}) {
    home_.write(".cache/zarnwick/my-designs-index.json", text);
    EXPECT_EQ(names(), (std::vector<std::string>{"Neu", "Von Hand"})) << text;
    // The listing also has to repair the index on disk; value() throws if the file still does not
    // parse.
    EXPECT_TRUE(platform::json::parse(zarnwick::test::read_file(index)).value().contains("designs")) << text;
  }
}

// A kept summary is sent in the reply's own form whatever order its members come in and
// whatever members a later version added; one with a member missing or of the wrong kind, or
// a stamp that is not whole numbers, is read from its design instead.
TEST_F(MyDesigns, KeptSummariesListInTheReplysFormOrAreReadAfresh) {
  DesignModel d = design::document::new_empty_design("my-1", "Erster");
  d.global.transparency.opacity = 0.35f;
  write_design(d, "my-1");
  // This first listing writes the index that the rest of the test alters, and gives the reply that
  // a fresh read must reproduce.
  const Json first = run("v2_list_my_designs", Json::object());
  ASSERT_EQ(first.size(), 1u) << first.dump();
  const std::string index_path = ".cache/zarnwick/my-designs-index.json";
  const auto kept = platform::json::parse(zarnwick::test::read_file(home_.cache() / "zarnwick/my-designs-index.json"));
  ASSERT_TRUE(kept);
  // The index with my-1's entry changed by `change`.
  const auto listing_with = [&](const std::function<void(Json& entry)>& change) {
    Json index = *kept;
    change(index["designs"]["my-1"]);
    home_.write(index_path, platform::json::write_compact(index));
    return run("v2_list_my_designs", Json::object());
  };
  const auto summary_with = [&](const std::function<void(Json& summary)>& change) {
    return listing_with([&](Json& entry) { change(entry["summary"]); });
  };

  Json forged = summary_with([](Json& s) {
    Json reversed = Json::object();
    // Walking backwards while inserting reverses the member order, since Json keeps the order of
    // insertion.
    for (auto it = s.rbegin(); it != s.rend(); ++it) reversed[it.key()] = it.value();
    s = std::move(reversed);
    s["later"] = Json::array({1, 2});
    s["name"] = "aus dem Index";
    // The segment colors are given as zeta, alpha and expected as alpha, zeta: their keys are
    // sorted in the reply.
    s["seg_colors"] = Json{{"zeta", "#000000"}, {"alpha", "#111111"}};
  });
  Json expected = first;
  expected[0]["name"] = "aus dem Index";
  expected[0]["seg_colors"] = Json{{"alpha", "#111111"}, {"zeta", "#000000"}};
  // The dumps are compared so that member order counts. The unknown "later" must be gone, while
  // the forged name shows that the entry was accepted from the index.
  EXPECT_EQ(forged.dump(), expected.dump());

  // In order: a missing member, null for a required string, a string for a number, a list of mixed
  // kinds, a color that is no string, and a summary that is no object. One such defect discards
  // the entire summary.
  const std::function<void(Json&)> refused[] = {
      [](Json& s) { s.erase("blur"); },
      [](Json& s) { s["name"] = nullptr; },
      [](Json& s) { s["opacity"] = "0.5"; },
      [](Json& s) { s["segments"] = Json::array({"a", 1}); },
      [](Json& s) { s["seg_colors"] = Json{{"a", true}}; },
      [](Json& s) { s = Json::array(); },
  };
  for (const auto& change : refused) EXPECT_EQ(summary_with(change).dump(), first.dump());
  // The stamp is checked as strictly as the summary: a missing inode or a size of 1.5 sends the
  // listing back to the design file.
  EXPECT_EQ(listing_with([](Json& e) { e.erase("inode"); }).dump(), first.dump());
  EXPECT_EQ(listing_with([](Json& e) { e["size"] = 1.5; }).dump(), first.dump());
}

TEST_F(MyDesigns, LoadingPutsTheDesignIntoTheTerminalsDraft) {
  const Json saved = save({{"name", "Laden"}, {"fontFamily", "Load Mono"}});
  const std::string id = saved["id"].get<std::string>();
  // Replaces the draft first, so that Load Mono can only get back into it through the load.
  store(design::document::new_empty_design("draft", "Anders"));
  const Json loaded = run("v2_load_my_design", {{"id", id}, {"terminalId", "kitty"}});
  ASSERT_TRUE(loaded.is_object()) << loaded.dump();
  EXPECT_EQ(loaded["id"], Json(id));
  EXPECT_EQ(loaded["name"], Json("Laden"));
  EXPECT_EQ(stored().global.font.family, "Load Mono");
  // The terminal named in the call is recorded in the draft as its target.
  EXPECT_EQ(design::store::draft_target_terminal(stored()), "kitty");
  EXPECT_EQ(run("v2_load_my_design", {{"id", "my-404"}, {"terminalId", "kitty"}}), Json("!Draft 'my-404' not found"));

  zarnwick::test::LogCapture log(home_.root() / "log");
  EXPECT_EQ(run("v2_delete_my_design", {{"id", id}}), Json(true));
  EXPECT_TRUE(folder().empty());
}

// A rename killed at any moment leaves the design whole, under one of its two names.
TEST_F(MyDesigns, AKilledRenameLeavesTheDesignWhole) {
  DesignModel d = design::document::new_empty_design("crash", "Version a");
  // The size also makes the later comparison of descriptions meaningful, because a cut-off write
  // would lose part of the text.
  d.description = std::string(300'000, 'x');  // large enough that a kill often lands inside a write
  write_design(d, "crash");
  // Seeded anew on each run, so the moments of the kills differ from run to run and a failure may
  // not repeat.
  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 20000);
  for (int round = 0; round < 60; ++round) {
    int ready = -1;
    // The child writes one byte to the pipe after its first rename, so the kill comes while it is
    // renaming over and over and not while it is starting. The delay adds 0 to 20 milliseconds.
    const pid_t renamer = zarnwick::test::start_reporting_child(ZW_GALLERY_CHILD, {"rename"}, ready);
    ASSERT_GT(renamer, 0);
    ASSERT_TRUE(zarnwick::test::kill_when_under_way(renamer, ready, std::chrono::microseconds(delay_us(rng))))
        << "round " << round;
    const DesignModel read = read_back("crash");
    // An unreadable file would come back from read_back as a default design, which this check is
    // there to stop at once.
    ASSERT_TRUE(read.name == "Version a" || read.name == "Version b") << "round " << round << ": " << read.name;
    ASSERT_EQ(read.description, d.description);
    // The store must list this one design only, so an interrupted write must not leave anything
    // behind that counts as a second.
    ASSERT_EQ(design::store::list_design_files(), (std::vector<std::string>{"crash"})) << "round " << round;
  }
}

// An exported draft comes back as a new design of its own; a refused file stores nothing.
TEST_F(MyDesigns, ImportingAnExchangeFile) {
  // The command answers with the path of the written file, or with a string starting with "!" on
  // failure; both are strings, so the prefix has to be checked too.
  const Json path = run("v2_export_current_draft_mirv", Json{{"name", "Abend"}});
  ASSERT_TRUE(path.is_string() && !path.get<std::string>().starts_with("!")) << path.dump();
  const std::string content = zarnwick::test::read_file(path.get<std::string>());

  const Json imported = run("v2_import_mirv", Json{{"content", content}});
  ASSERT_TRUE(imported.is_object()) << imported.dump();
  EXPECT_EQ(imported["name"], "Abend");
  const std::string id = imported["id"].get<std::string>();
  EXPECT_TRUE(fs::exists(design_path(id))) << id;
  const Json list = run("v2_list_my_designs", Json::object());
  ASSERT_EQ(list.size(), 1u);
  // The import's reply and the listing must describe the new design in the same way, member for
  // member.
  EXPECT_EQ(list[0], imported);

  const auto before = folder();
  // "[1]" is valid JSON but not an object, so the refusal concerns the content and not the syntax.
  const Json refused = run("v2_import_mirv", Json{{"content", "[1]"}});
  ASSERT_TRUE(refused.is_string());
  EXPECT_TRUE(refused.get<std::string>().starts_with("!")) << refused.dump();
  EXPECT_EQ(folder(), before);
}

}  // namespace
}  // namespace zarnwick::library::gallery
