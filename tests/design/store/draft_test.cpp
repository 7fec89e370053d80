// The draft files: where they live, how a save writes both copies, and how damaged, newer and
// unreadable drafts are handled.
#include "design/store/draft.hpp"

#include <sys/stat.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "design/store/store.hpp"
#include "lib/files.hpp"
#include "lib/lang_guard.hpp"
#include "support/log_capture.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::design::store {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// An absent target leaves the marker out of the design, while an empty string stores an empty
// marker. The save cases below need both.
document::DesignModel draft_named(std::string id, std::optional<std::string> target = std::nullopt) {
  auto d = document::new_empty_design(id, "Draft " + id);
  if (target) d.extra[std::string(kTargetTerminalKey)] = *target;
  return d;
}

// Gives the exact text a stored file should hold, so files can be compared byte for byte. It uses
// EXPECT because ASSERT cannot be used in a function that returns a value.
std::string stored_text(const document::DesignModel& d) {
  std::string text;
  EXPECT_TRUE(document::write_design_json(d, text));
  return text;
}

// The mask drops the file type bits and keeps the permission bits, so the result compares directly
// with values such as 0600.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// GoogleTest makes a new fixture object for each test, so each one gets its own TempHome and no
// drafts from the test before. The helpers spell out the expected paths themselves and do not ask
// the store for them.
class DraftStore : public ::testing::Test {
 protected:
  fs::path data() const { return home_.data() / "zarnwick"; }
  fs::path autosave() const { return data() / "autosave_draft.json"; }
  fs::path parked(std::string_view id) const { return data() / "drafts" / (std::string(id) + ".json"); }
  std::vector<std::string> corrupt_copies(const fs::path& folder) const {
    std::vector<std::string> out;
    // Iterating over a missing folder would throw. No folder simply means that nothing was set
    // aside.
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path().string());
    // A directory is listed in no set order, so the names are sorted to make the result
    // repeatable.
    std::sort(out.begin(), out.end());
    return out;
  }
  test::TempHome home_;
};

TEST_F(DraftStore, Paths) {
  EXPECT_EQ(autosave_draft_path(), autosave());
  EXPECT_EQ(terminal_draft_path("kitty"), parked("kitty"));
  test::LanguageScope en(true);
  // One id for each rule: not empty, no capitals, no slash, at most 64 characters. The last check
  // of this test takes exactly 64, which fixes the limit between 64 and 65.
  for (const std::string& bad : std::vector<std::string>{"", "Kitty", "a/b", std::string(65, 'a')}) {
    auto r = terminal_draft_path(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ValidationFailed);
    EXPECT_EQ(r.error().text(), "Invalid terminal id '" + bad + "'");
  }
  EXPECT_TRUE(terminal_draft_path(std::string(64, 'a')));
}

TEST_F(DraftStore, SaveWritesTheParkedCopyOfTheNamedTerminal) {
  struct Case {
    std::optional<std::string> target;
    std::optional<std::string> parked_id;  // where the parked copy goes, if anywhere
  };
  // A marker is trimmed and lower-cased before use, so "  KITTY \t" is parked as kitty. A marker
  // that is blank or has a slash or a dot gives no parked copy, yet the save still succeeds and
  // writes the current draft.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"  KITTY \t", "kitty"},
      {"foot", "foot"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"ki/tty", std::nullopt},
      {"../kitty", std::nullopt},
      {"kitty.json", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.value_or("(none)"));
    // Clears the files of the case before, because a parked copy left over from it would be
    // counted below.
    fs::remove_all(data());
    const auto d = draft_named("d1", c.target);
    ASSERT_TRUE(save_draft(d));
    EXPECT_EQ(test::read_file(autosave()), stored_text(d));
    // Counting the files catches a parked copy under an unexpected name, which a look at the
    // expected path alone would miss.
    std::size_t parked_files = 0;
    if (fs::exists(data() / "drafts"))
      for (const auto& e : fs::directory_iterator(data() / "drafts")) parked_files += e.is_regular_file();
    if (c.parked_id) {
      EXPECT_EQ(test::read_file(parked(*c.parked_id)), stored_text(d));
      EXPECT_EQ(parked_files, 1u);
    } else {
      EXPECT_EQ(parked_files, 0u);
    }
  }
  // A non-string marker names no terminal.
  auto d = draft_named("d2");
  // The number is not turned into the id "5", and it does not fail the save.
  d.extra[std::string(kTargetTerminalKey)] = 5;
  ASSERT_TRUE(save_draft(d));
  EXPECT_FALSE(fs::exists(parked("5")));
}

TEST_F(DraftStore, TooLongTargetFailsTheSaveAfterTheCurrentDraftWasWritten) {
  for (bool english : {true, false}) {
    test::LanguageScope lang(english);
    // This marker breaks only the length rule, and unlike the slash or dot cases it makes the save
    // fail. The two rounds use different ids, so the file check in the second round proves that
    // the current draft was written again before the error came back.
    const auto d = draft_named(english ? "en" : "de", std::string(65, 'k'));
    auto r = save_draft(d);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ValidationFailed);
    EXPECT_EQ(r.error().text(), english ? "Invalid terminal id '" + std::string(65, 'k') + "'"
                                        : "Ungültige Terminal-Kennung „" + std::string(65, 'k') + "“");
    EXPECT_EQ(test::read_file(autosave()), stored_text(d));
  }
}

TEST_F(DraftStore, ParkedWriteFailureIsOnlyLogged) {
  // A plain file where the drafts folder belongs makes the parked write fail whatever rights the
  // test runs with. Taking write permission away would not stop a test run as root.
  home_.write(".local/share/zarnwick/drafts", "a plain file");
  test::LogCapture log(home_.root() / "log.txt");
  const auto d = draft_named("d", "kitty");
  ASSERT_TRUE(save_draft(d));
  EXPECT_EQ(test::read_file(autosave()), stored_text(d));
  EXPECT_THAT(log.text(), HasSubstr("WARN  zarnwick_lib::design::store] Per-terminal autosave draft for 'kitty' failed: "
                                    "I/O error: "));
}

TEST_F(DraftStore, NewDraftFilesAre0600AndAReplacedOneKeepsItsMode) {
  ASSERT_TRUE(save_draft(draft_named("a", "kitty")));
  EXPECT_EQ(mode_of(autosave()), 0600u);
  EXPECT_EQ(mode_of(parked("kitty")), 0600u);
  // Widens the mode by hand between two saves. The second save must then change the content but
  // not the mode, so both are checked.
  fs::permissions(autosave(), static_cast<fs::perms>(0644));
  ASSERT_TRUE(save_draft(draft_named("b", "kitty")));
  EXPECT_EQ(mode_of(autosave()), 0644u);
  EXPECT_EQ(test::read_file(autosave()), stored_text(draft_named("b", "kitty")));
}

TEST_F(DraftStore, DamagedDraftsAreSetAsideWithTheirBytes) {
  const std::string cases[] = {
      "{",                                         // not JSON
      "{} {}",                                     // a second value
      "[1, 2]",                                    // JSON, no design
      R"({"schema_version": 1, "id": 5})",         // a design member of the wrong type
      R"({"schema_version": -1, "id": "x"})",      // left to the reader, which refuses it
      "",                                          // empty
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    fs::remove_all(data());
    home_.write(".local/share/zarnwick/autosave_draft.json", bytes);
    test::LogCapture log(home_.root() / "log.txt");
    // Loading has three outcomes: an error, success with a draft, and success without one. A
    // damaged file gives the last, so the caller can go on as if no draft had been saved.
    auto loaded = current_draft();
    ASSERT_TRUE(loaded) << loaded.error().text();
    EXPECT_FALSE(loaded->has_value());
    EXPECT_FALSE(fs::exists(autosave()));
    const auto copies = corrupt_copies(data());
    ASSERT_EQ(copies.size(), 1u);
    // The folder is emptied for each case, so the name carries just the time and no counter behind
    // it.
    EXPECT_THAT(copies[0], ::testing::MatchesRegex(".*/autosave_draft\\.json\\.corrupt-[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"));
    EXPECT_EQ(test::read_file(copies[0]), bytes);
    // The log shows the home folder as "~".
    const std::string aside_name = fs::path(copies[0]).filename().string();
    EXPECT_THAT(log.text(), HasSubstr("WARN  zarnwick_lib::design::store] Autosave draft at "
                                      "~/.local/share/zarnwick/autosave_draft.json is corrupted and was set aside as "
                                      "~/.local/share/zarnwick/" + aside_name + ": "));
  }
}

TEST_F(DraftStore, SettingAsideNeverReplacesAnEarlierCopy) {
  for (int i = 0; i < 3; ++i) {
    // The bytes differ in each round ("{0", "{1", "{2"). If one copy replaced another, a text
    // would be missing from the set compared at the end. The copies lie in the drafts folder,
    // beside the parked file they came from.
    home_.write(".local/share/zarnwick/drafts/foot.json", "{" + std::to_string(i));
    auto loaded = load_terminal_draft("foot");
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->has_value());
  }
  const auto copies = corrupt_copies(data() / "drafts");
  ASSERT_EQ(copies.size(), 3u);  // within one second: "-2", "-3" behind the time
  std::set<std::string> contents;
  for (const auto& c : copies) contents.insert(test::read_file(c));
  EXPECT_EQ(contents, (std::set<std::string>{"{0", "{1", "{2"}));
}

TEST_F(DraftStore, NewerDraftsAreRefusedAndLeftUntouched) {
  struct Case {
    std::string bytes;
    std::string english, german;
  };
  const std::string path = autosave().string();
  // The text has a newer schema version and also an unknown cursor shape. The expected message
  // speaks of the version, so the version must be checked before the members are read.
  const Case cases[] = {
      {R"({"schema_version": 2, "id": "x", "global": {"cursor": {"shape": "hexagon"}}})",
       "Design schema version 2 is newer than supported version 1. Please update Zarnwick.",
       "Die Version 2 des Design-Formats ist neuer als die unterstützte Version 1. Bitte aktualisiere Zarnwick."},
  };
  for (const auto& c : cases)
    for (bool english : {true, false}) {
      test::LanguageScope lang(english);
      home_.write(".local/share/zarnwick/autosave_draft.json", c.bytes);
      auto loaded = current_draft();
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error().kind(), lib::AppErrorKind::UnsupportedVersion);
      EXPECT_EQ(loaded.error().text(), english ? c.english : c.german);
      EXPECT_EQ(test::read_file(autosave()), c.bytes);
      // No kitty draft is parked, so the call falls back to the current draft and passes its error
      // on. Here the error is a plain string with the kind in front, not an error object.
      EXPECT_EQ(load_draft_for_target_terminal("kitty"),
                std::unexpected("Unsupported version: " + (english ? c.english : c.german)));
    }
  // An enumeration name this version does not know.
  auto d = draft_named("x");
  // Starts from a real stored design and changes only the shape, so the schema version is still
  // the supported one and the unknown name is the only reason to refuse it.
  std::string text = stored_text(d);
  const std::string shape = "\"shape\": null";
  // Without this stop, replace would throw on a position that was not found, for instance after a
  // change in how an unset shape is written.
  ASSERT_NE(text.find(shape), std::string::npos);
  text.replace(text.find(shape), shape.size(), "\"shape\": \"hexagon\"");
  home_.write(".local/share/zarnwick/autosave_draft.json", text);
  for (bool english : {true, false}) {
    test::LanguageScope lang(english);
    auto loaded = current_draft();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind(), lib::AppErrorKind::UnsupportedVersion);
    EXPECT_THAT(loaded.error().text(),
                StartsWith(english ? "Autosave draft at " + path + " uses a feature from a newer Zarnwick version: unknown variant `hexagon`"
                                   : "Der automatisch gespeicherte Entwurf in " + path +
                                         " nutzt eine Funktion aus einer neueren Zarnwick-Version: unknown variant `hexagon`"));
  }
  EXPECT_EQ(test::read_file(autosave()), text);
  // Schema version 0 is invalid, not newer; the file stays as well.
  home_.write(".local/share/zarnwick/autosave_draft.json", R"({"schema_version": 0})");
  test::LanguageScope en(true);
  // Version 0 is refused and the file stays, while the version -1 in the damaged cases above is
  // set aside. The final check covers the whole test: no step here may have set a file aside.
  auto zero = current_draft();
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_EQ(zero.error().text(), "Design schema version 0 is invalid");
  EXPECT_TRUE(fs::exists(autosave()));
  EXPECT_TRUE(corrupt_copies(data()).empty());
}

TEST_F(DraftStore, UnreadableDraftFailsAndStays) {
  // A folder in place of the file makes the read fail with an I/O error. Failing to read says
  // nothing about the content, so nothing is set aside.
  fs::create_directories(autosave());
  auto loaded = current_draft();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().kind(), lib::AppErrorKind::Io);
  EXPECT_TRUE(fs::is_directory(autosave()));
  EXPECT_TRUE(corrupt_copies(data()).empty());
}

TEST_F(DraftStore, RoundTripAndStoreTerminalDraft) {
  // A missing file is not an error, just success without a draft.
  EXPECT_EQ(*current_draft(), std::optional<document::DesignModel>());
  const auto d = draft_named("r", "kitty");
  // The id passed in decides the file, not the marker in the design: the marker says kitty, but
  // the draft goes to foot and nothing is parked for kitty. The current draft is not written
  // either.
  ASSERT_TRUE(store_terminal_draft("foot", d));
  EXPECT_FALSE(fs::exists(autosave()));
  EXPECT_EQ(*load_terminal_draft("foot"), std::optional(d));
  EXPECT_EQ(*load_terminal_draft("kitty"), std::optional<document::DesignModel>());
  EXPECT_FALSE(store_terminal_draft("Foot", d));
}

// The process keeps the draft it stored, but a file changed after that (by another copy of the
// program, a restore, an editor), even to one of the same size, is read again; so is a
// damaged one, which is set aside as ever.
TEST_F(DraftStore, ADraftFileChangedAfterTheSaveIsReadAgain) {
  auto d = draft_named("held", "kitty");
  d.global.palette.name = "aaaa";
  ASSERT_TRUE(save_draft(d));
  EXPECT_EQ(*current_draft(), std::optional(d));
  auto other = d;
  other.global.palette.name = "bbbb";
  const std::string text = stored_text(other);
  // Equal sizes matter here: if the store noticed changes by file size alone, it would return the
  // old draft.
  ASSERT_EQ(text.size(), stored_text(d).size());
  ASSERT_TRUE(lib::atomic_write(autosave(), text));
  EXPECT_EQ(*current_draft(), std::optional(other));
  // Only the current draft was replaced from outside, so the parked copy must still be the one
  // first saved.
  EXPECT_EQ(*load_terminal_draft("kitty"), std::optional(d));
  // A save after that writes both copies from what it is given.
  other.global.font.size = 13.0f;
  ASSERT_TRUE(save_draft(other));
  EXPECT_EQ(lib::read_file_capped(autosave(), 1 << 20).value(), stored_text(other));
  EXPECT_EQ(lib::read_file_capped(parked("kitty"), 1 << 20).value(), stored_text(other));
  // The text breaks off after a comma, so the stored draft can no longer be parsed. It must be set
  // aside although the process saved a good one just before.
  ASSERT_TRUE(lib::atomic_write(autosave(), "{\"schema_version\": 1,"));
  EXPECT_EQ(*current_draft(), std::optional<document::DesignModel>());
  EXPECT_EQ(corrupt_copies(data()).size(), 1u);
}

TEST_F(DraftStore, DraftForTargetTerminal) {
  test::LanguageScope en(true);
  EXPECT_EQ(load_draft_for_target_terminal("kitty"),
            std::unexpected(std::string("No saved draft found. Please pick a design from the gallery first or take the "
                                        "current system state into the draft.")));
  {
    test::LanguageScope de(false);
    EXPECT_EQ(load_draft_for_target_terminal("kitty"),
              std::unexpected(std::string("Kein gespeicherter Entwurf gefunden. Bitte wähle zuerst ein Design aus der "
                                          "Galerie oder übernimm den aktuellen Systemstand in den Entwurf.")));
  }
  const auto foot = draft_named("foot-draft", "foot");
  ASSERT_TRUE(save_draft(foot));
  // Nothing is parked for kitty yet, so the current draft is returned even though its marker names
  // foot.
  EXPECT_EQ(load_draft_for_target_terminal("kitty"), foot) << "no parked kitty draft: the current one";
  const auto kitty = draft_named("kitty-draft", "kitty");
  ASSERT_TRUE(store_terminal_draft("kitty", kitty));
  // Now a kitty draft is parked. The current draft names another terminal, so the parked one is
  // chosen.
  EXPECT_EQ(load_draft_for_target_terminal("kitty"), kitty);
  EXPECT_EQ(load_draft_for_target_terminal("foot"), foot);
  // The current draft's marker is trimmed and lower-cased with the full Unicode mapping.
  const auto shouting = draft_named("loud", " KITTY\u2003");
  ASSERT_TRUE(save_draft(shouting));
  EXPECT_EQ(load_draft_for_target_terminal("kitty"), shouting);
  const auto unnamed = draft_named("none");
  // The kitty draft is still parked, yet the current one is returned because it names no terminal.
  // So the current draft comes first if its marker matches or is missing, then the parked one, and
  // then the current one whatever it names.
  ASSERT_TRUE(save_draft(unnamed));
  EXPECT_EQ(load_draft_for_target_terminal("kitty"), unnamed);
}

TEST(DesignStore, StoredDesignHelpers) {
  test::TempHome home;
  EXPECT_EQ(design_file_path("my-look"), home.data() / "zarnwick" / "designs" / "my-look.json");
  struct Case {
    std::string id;
    bool reserved;
  };
  // Reserved are ids that start with "tl-", even with nothing after it, and the exact id
  // "autosave". Both rules respect case, so "TL-1" and "Autosave" stay free, as does the longer
  // "autosave2".
  for (const Case& c : {Case{"tl-1", true}, Case{"tl-", true}, Case{"tl", false}, Case{"TL-1", false},
                        Case{"autosave", true}, Case{"Autosave", false}, Case{"autosave2", false}, Case{"", false}})
    EXPECT_EQ(is_reserved_design_id(c.id), c.reserved) << c.id;

  // Space around the value is accepted, but anything else after it is refused, including a second
  // complete value.
  EXPECT_TRUE(parse_stored_json_value(" {\"a\": 1} \n"));
  EXPECT_FALSE(parse_stored_json_value("{} x"));
  EXPECT_FALSE(parse_stored_json_value("{} {}"));
  // A design must be an object. The smaller look records can also be read from arrays, but a
  // design cannot.
  auto not_object = design_from_json_value(platform::json::Json::array());
  ASSERT_FALSE(not_object);
  EXPECT_THAT(not_object.error(), StartsWith("invalid type: sequence"));

  const auto d = document::new_empty_design("x", "X");
  const fs::path path = home.home() / "out" / "x.json";
  ASSERT_TRUE(write_design_file(path, d));
  EXPECT_EQ(test::read_file(path), stored_text(d));
  EXPECT_EQ(mode_of(path), 0600u);
  auto broken = d;
  // JSON has no NaN, and a design that holds one is refused as a whole. The file from the first
  // write must keep its old text, so a failed write leaves the stored design as it was.
  broken.global.font.size = std::numeric_limits<float>::quiet_NaN();
  auto refused = write_design_file(path, broken);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), lib::AppErrorKind::Serialisation);
  EXPECT_EQ(test::read_file(path), stored_text(d));
}

}  // namespace
}  // namespace zarnwick::design::store
