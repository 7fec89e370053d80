/*
 * Exercises the design store on real files beneath a temporary home, from removing and listing
 * files to reading, checking, saving and crash survival. The home has to exist before a call that
 * looks up the designs folder, because that path is resolved inside it. Most fixtures are built by
 * serializing a small valid design and then damaging, padding or renaming the result. Where an
 * error text depends on the language, a scope object fixes the language first. The last test runs
 * a separate storing process, kills it and reads what it left behind.
 */
#include "design/store/store.hpp"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "lib/files.hpp"
#include "lib/lang_guard.hpp"
#include "support/crash_child.hpp"
#include "support/log_capture.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::design::store {
namespace {

namespace fs = std::filesystem;

// The steps build on each other: the second removal of the same path covers the missing file, and
// the link is removed while its target still exists, so following it would be noticed.
TEST(RemoveFileIfExists, Table) {
  test::TempHome home;
  fs::path file = home.write("f", "x");
  fs::path target = home.write("target", "keep");
  fs::path link = home.home() / "link";
  fs::create_symlink(target, link);
  fs::path folder = home.home() / "folder";
  fs::create_directories(folder);

  EXPECT_TRUE(remove_file_if_exists(file));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(remove_file_if_exists(file)) << "a missing file is success";
  EXPECT_TRUE(remove_file_if_exists(link));
  // is_symlink looks at the link itself, whereas exists would follow it and could also be false
  // for a link left dangling.
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(target)) << "the link's target stays";
  auto r = remove_file_if_exists(folder);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_EQ(r.error().text(), "refusing to remove directory: " + folder.string());
  EXPECT_TRUE(fs::exists(folder));
}

TEST(DesignsDir, UnderTheDataFolderWhetherOrNotItExists) {
  test::TempHome home;
  auto dir = designs_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, home.data() / "zarnwick" / "designs");
  // Asking for the path must not create the folder.
  EXPECT_FALSE(fs::exists(*dir));
}

// An empty design that passes validation.
document::DesignModel valid_design(std::string_view id, std::string_view name) {
  auto d = document::new_empty_design(id, name);
  // With this name set, an empty design name is the only thing left for validation to report,
  // which the exact error text in the StoreDesign test relies on.
  d.global.palette.name = "Palette";
  return d;
}

std::string stored_text(std::string_view id, std::string_view name) {
  std::string text;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot be
  // used in a function that returns a string.
  EXPECT_TRUE(document::write_design_json(valid_design(id, name), text));
  return text;
}

TEST(ListDesignFiles, NamesKindsAndOrder) {
  test::TempHome home;
  auto missing = list_design_files();
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->empty()) << "a missing designs folder lists as empty";

  const fs::path dir = home.data() / "zarnwick" / "designs";
  fs::create_directories(dir);
  // The byte 0xFF never occurs in valid UTF-8. It is tried as the whole stem, inside a stem and
  // inside the extension.
  const std::string not_utf8 = "\xff";
  // Seven of these names are listed. The suffix must be exactly ".json" in lower case, and the
  // stem must be a valid id: not empty, no space, at most 128 characters, so 128 times 'z' passes
  // and 129 times 'a' does not.
  for (const std::string& name :
       {std::string("b.json"), std::string("B.json"), std::string("a-2.json"), std::string("a_1.json"),
        std::string("tl-1.json"), std::string("autosave.json"), std::string("Old.JSON"), std::string(".json"),
        std::string("my design.json"), std::string("a.json.bak"), std::string("noext"), std::string("x.json."),
        std::string(129, 'a') + ".json", std::string(128, 'z') + ".json", not_utf8 + ".json",
        "ok" + not_utf8 + ".json", "a.js" + not_utf8})
    std::ofstream(dir / name) << "not even JSON";
  // Expected in the result as "x": the listing goes by name alone and checks neither the content
  // nor whether the entry is a regular file.
  fs::create_directories(dir / "x.json");

  auto ids = list_design_files();
  ASSERT_TRUE(ids) << ids.error().text();
  // The order is by byte value, not alphabetical: 'B' (0x42) comes before 'a' (0x61), and after
  // the 'a' come '-' (0x2D), '_' (0x5F) and 'u' (0x75).
  const std::vector<std::string> expected = {"B", "a-2", "a_1", "autosave", "b", "tl-1", "x", std::string(128, 'z')};
  EXPECT_EQ(*ids, expected);
}

TEST(ListDesignFiles, ADesignsPathThatIsAFileFailsTheListing) {
  test::TempHome home;
  const fs::path file = home.write(".local/share/zarnwick/designs", "a file");
  test::LanguageScope english(true);
  auto ids = list_design_files();
  ASSERT_FALSE(ids);
  EXPECT_EQ(ids.error().kind(), lib::AppErrorKind::Internal);
  EXPECT_EQ(ids.error().text(), "Failed to read designs directory " + file.string() + ": Not a directory");
}

TEST(ListDesignIds, ADamagedFileIsSkippedCountedAndLogged) {
  test::TempHome home;
  test::LogCapture log(home.root() / "log");
  const fs::path dir = home.data() / "zarnwick" / "designs";
  home.write(".local/share/zarnwick/designs/a.json", stored_text("a", "Erstes"));
  home.write(".local/share/zarnwick/designs/b.json", "{ damaged");
  // The id inside the file differs from the stem on purpose, so the listing shows which of the two
  // it uses.
  home.write(".local/share/zarnwick/designs/c.json", stored_text("other-id", "Drittes"));

  auto listing = list_design_ids(dir);
  ASSERT_TRUE(listing) << listing.error().text();
  const std::vector<DesignListEntry> expected = {{"a", "Erstes"}, {"c", "Drittes"}};
  EXPECT_EQ(listing->designs, expected) << "the file stem is the id, whatever the file says";
  EXPECT_EQ(listing->skipped, 1u);
  const std::string text = log.text();
  // Only the start of the message is searched for, since the parser's own detail follows it.
  EXPECT_NE(text.find("WARN  zarnwick_lib::design::store] Design 'b' could not be loaded for listing and was skipped: "
                      "Parse error: "),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Design 'a'"), std::string::npos);
}

TEST(ReadDesignFile, SizeLimitAndReadFailure) {
  test::TempHome home;
  test::LanguageScope english(true);
  std::string big = stored_text("big", "Big");
  // Pads the text to one byte over the cap: with 1,000 bytes and a cap of 5,000, 4,001 spaces go
  // in and 5,001 bytes result. Spaces before the last byte are insignificant in JSON, so size is
  // the only reason to refuse.
  big.insert(big.size() - 1, std::string(kDesignFileCap - big.size() + 1, ' '));
  const fs::path over = home.write("over.json", big);
  auto refused = read_design_file(over);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), lib::AppErrorKind::Internal);
  EXPECT_TRUE(refused.error().text().starts_with("Failed to read design from " + over.string() + ": "))
      << refused.error().text();
  // Takes out the last padding space, which leaves exactly the cap. The limit is inclusive.
  big.erase(big.size() - 2, 1);
  const fs::path at_limit = home.write("limit.json", big);
  ASSERT_EQ(fs::file_size(at_limit), kDesignFileCap);
  auto read = read_design_file(at_limit);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->name, "Big");

  // The id has the wrong type as well, so the expected kind shows that the version is judged
  // before the other fields.
  const fs::path newer = home.write("newer.json", R"({"schema_version": 2, "id": 5})");
  auto refused_newer = read_design_file(newer);
  ASSERT_FALSE(refused_newer);
  EXPECT_EQ(refused_newer.error().kind(), lib::AppErrorKind::UnsupportedVersion);
  // A complete design followed by a second JSON value is a parse error; the rest of the file is
  // not ignored.
  const fs::path twice = home.write("twice.json", stored_text("t", "T") + " {}");
  auto refused_twice = read_design_file(twice);
  ASSERT_FALSE(refused_twice);
  EXPECT_EQ(refused_twice.error().kind(), lib::AppErrorKind::ParseError);
  EXPECT_TRUE(refused_twice.error().text().starts_with("Failed to parse design from " + twice.string() + ": "))
      << refused_twice.error().text();
}

TEST(StoreDesign, ChecksBeforeWriting) {
  test::TempHome home;
  test::LanguageScope english(true);
  const fs::path dir = home.data() / "zarnwick" / "designs";

  auto spaced = document::new_empty_design("my design", "");  // invalid name too: the id is refused first
  auto refused_id = store_design(spaced);
  ASSERT_FALSE(refused_id);
  EXPECT_EQ(refused_id.error().kind(), lib::AppErrorKind::InvalidInput);
  EXPECT_EQ(refused_id.error().text(),
            "Design ID 'my design' is not a valid identifier. Only ASCII alphanumeric characters, '-', and '_' are "
            "allowed (max 128 chars).");

  auto invalid = valid_design("bad", "");
  auto refused = store_design(invalid);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_EQ(refused.error().text(),
            "Design 'bad' failed validation:\nname: Design name cannot be empty or contain control characters");
  EXPECT_FALSE(fs::exists(dir / "bad.json"));
  // Holds for both refusals above: the id and the validation checks come before the folder is
  // created.
  EXPECT_FALSE(fs::exists(dir)) << "nothing is written";

  auto warned = valid_design("warned", "Warned");
  document::TerminalAssignment assignment;
  assignment.terminal_id = "kitty";
  assignment.overrides.padding = model::WindowPadding{600, 4};
  warned.terminal_assignments.push_back(assignment);
  ASSERT_TRUE(store_design(warned));
  auto back = read_design_file(dir / "warned.json");
  ASSERT_TRUE(back) << back.error().text();
  // Compares the whole model, so the terminal assignment and its padding override must survive
  // writing and reading.
  EXPECT_EQ(*back, warned);

  warned.name = "Replaced";
  ASSERT_TRUE(store_design(warned)) << "an existing file of the id is replaced";
  EXPECT_EQ(read_design_file(dir / "warned.json")->name, "Replaced");
}

TEST(SaveDesign, WritesUnvalidated) {
  test::TempHome home;
  const fs::path path = home.home() / "out" / "any.json";
  // Both the id and the name would be refused by store_design. save_design takes an explicit path
  // and writes the model as it is, creating the "out" folder on the way.
  const auto invalid = document::new_empty_design("not valid id", "");
  ASSERT_TRUE(save_design(invalid, path));
  EXPECT_EQ(test::read_file(path), design_file_text(invalid).value());
}

TEST(SaveNewDesign, WritesTheSameTextButNeverReplaces) {
  test::TempHome home;
  const fs::path path = home.home() / "out" / "new.json";
  const auto design = document::new_empty_design("new", "New");
  ASSERT_TRUE(save_new_design(design, path));
  EXPECT_EQ(test::read_file(path), design_file_text(design).value());
  // Same id but another name, so the text would differ if the refused save had touched the file.
  const auto other = document::new_empty_design("new", "Other");
  const auto refused = save_new_design(other, path);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is_io(lib::IoKind::AlreadyExists));
  EXPECT_EQ(test::read_file(path), design_file_text(design).value());
}

TEST(DesignReferences, NormalizeAndRequireKnown) {
  EXPECT_EQ(normalize_design_reference(std::nullopt), std::nullopt);
  // Unicode blanks count as well: U+3000 here, and U+00A0 in the next line, are trimmed like ASCII
  // ones. A reference of nothing but blanks becomes no reference.
  EXPECT_EQ(normalize_design_reference(std::string(" \t\u3000 ")), std::nullopt);
  EXPECT_EQ(normalize_design_reference(std::string("\u00a0 my-1 \n")), "my-1");

  test::TempHome home;
  for (const char* id : {"tl-5", "autosave", "my-1"})
    home.write(std::string(".local/share/zarnwick/designs/") + id + ".json", stored_text(id, id));
  auto known = list_design_files();
  ASSERT_TRUE(known);
  ASSERT_EQ(known->size(), 3u);
  test::LanguageScope english(true);
  EXPECT_TRUE(require_known_my_design(std::nullopt, *known, "light"));
  EXPECT_TRUE(require_known_my_design(std::string("my-1"), *known, "light"));
  struct Case {
    const char* id;
    bool english;
    const char* message;
  };
  // The first two ids are in the known list and are refused all the same, so being on disk is not
  // enough. The last differs from "my-1" only in case, which shows that the match is exact.
  const Case refused[] = {
      {"tl-5", true, "The light design 'tl-5' does not exist in 'My drafts'"},
      {"autosave", true, "The light design 'autosave' does not exist in 'My drafts'"},
      {"my-2", true, "The light design 'my-2' does not exist in 'My drafts'"},
      {"MY-1", false, "Das helle Design „MY-1“ existiert nicht in „Meine Entwürfe“"},
  };
  for (const Case& c : refused) {
    // Overrides the outer English scope for one iteration. The caller passes the word for light in
    // the matching language, and the message inserts it unchanged.
    test::LanguageScope language(c.english);
    auto r = require_known_my_design(std::string(c.id), *known, c.english ? "light" : "helle");
    ASSERT_FALSE(r) << c.id;
    EXPECT_EQ(r.error(), c.message);
  }
}

// A store killed at any moment leaves a design file that reads as one whole version.
TEST(StoreDesignCrash, KilledStorerLeavesAReadableFile) {
  // One home serves all rounds, so each new storer starts from whatever the previous kill left
  // there.
  test::TempHome home;
  const fs::path file = home.data() / "zarnwick" / "designs" / "crash.json";
  std::mt19937 rng(std::random_device{}());
  // Up to 20 ms in microsecond steps, so that over 200 rounds the kill lands at many different
  // points of a store.
  std::uniform_int_distribution<int> delay_us(0, 20000);
  for (int round = 0; round < 200; ++round) {
    int ready = -1;
    const pid_t storer = test::start_reporting_child(ZW_STORE_CHILD, {"repeat"}, ready);
    ASSERT_GT(storer, 0);
    ASSERT_TRUE(test::kill_when_under_way(storer, ready, std::chrono::microseconds(delay_us(rng))))
        << "round " << round;
    auto design = read_design_file(file);
    ASSERT_TRUE(design) << "round " << round << ": " << design.error().text();
    // Either version is acceptable, because the kill may fall before or after the replacement. The
    // full description length below rules out a shortened one.
    ASSERT_TRUE(design->name == "Version a" || design->name == "Version b") << design->name;
    ASSERT_EQ(design->description->size(), 300'000u);
  }
}

}  // namespace
}  // namespace zarnwick::design::store
