/*
 * Checks the record of the files an apply has written, a JSON file that maps each path to the
 * SHA-256 of its content, to a link marker or to "missing". The tests record entries, read them
 * back, drop some and change the file directly between calls, because the functions must follow
 * what the disk holds even while a WorkMemo or SharedReads is alive. A malformed document counts
 * as no record, and recording over one starts afresh. The user's earlier texts are kept beside the
 * entries and last only as long as these.
 */
#include "persistence/applied_state.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "lib/work_memo.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::persistence {
namespace {

namespace fs = std::filesystem;

// Hash and hex text are taken from the same bytes, so the saved form agrees with itself.
lib::SavedRegular regular(std::string_view content) {
  return lib::SavedRegular{lib::sha256_hex(content), 0644, lib::to_hex(content)};
}

// Rewrites the file in place, unlike the replace helper further down, which renames a new file
// over the old one. The temporary stream closes at the end of the statement, so the bytes are
// written out before the next call reads them.
void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

class AppliedStateRecord : public testing::Test {
 protected:
  // Spelled out here and not taken from applied_state_path, so the first test can check that
  // function against it.
  fs::path record() const { return home.data() / "zarnwick/applied-state.json"; }
  test::TempHome home;
};

TEST_F(AppliedStateRecord, RecordedInByteOrderWithEntryTexts) {
  EXPECT_EQ(applied_state_path(), record());
  // A record that does not exist yet is an empty optional, not a failure.
  EXPECT_FALSE(load_applied_state_or_empty());
  const lib::SavedSymlink link{lib::sha256_hex("t"), lib::to_hex("t")};
  // The entries arrive as b, a, c and must be written as a, b, c. A regular file is stored as its
  // bare hash, a symlink as "link:" plus the hash from its saved form.
  record_applied_files({{"/h/b", regular("b")}, {"/h/a", lib::SavedMissing{}}, {"/h/c", link}});
  EXPECT_EQ(test::read_file(record()), "{\n  \"files\": {\n    \"/h/a\": \"missing\",\n    \"/h/b\": \"" +
                                           lib::sha256_hex("b") + "\",\n    \"/h/c\": \"link:" + lib::sha256_hex("t") +
                                           "\"\n  }\n}");
  auto loaded = load_applied_state_or_empty();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->files.size(), 3u);

  record_applied_files({{"/h/a", regular("a")}});
  EXPECT_EQ(load_applied_state_or_empty()->files.at("/h/a"), lib::sha256_hex("a")) << "replaced, others kept";
  EXPECT_EQ(load_applied_state_or_empty()->files.size(), 3u);
}

TEST_F(AppliedStateRecord, ForgettingEntries) {
  record_applied_files({{"/h/a", regular("a")}, {"/h/b", regular("b")}});
  // Time and bytes are both kept, since a rewrite with the same content would show only in the
  // time.
  const auto before = fs::last_write_time(record());
  const std::string bytes = test::read_file(record());
  forget_applied_entries(std::vector<fs::path>{"/h/not-there"});
  EXPECT_EQ(test::read_file(record()), bytes);
  EXPECT_EQ(fs::last_write_time(record()), before) << "untouched when nothing was dropped";
  // Entries can be dropped by saved path as well as by plain path. Only the path counts: the
  // SavedMissing given here removes an entry recorded for a regular file.
  forget_applied_entries(std::vector<lib::SavedPath>{{"/h/a", lib::SavedMissing{}}});
  EXPECT_EQ(load_applied_state_or_empty()->files.count("/h/a"), 0u);
  forget_applied_entries(std::vector<fs::path>{"/h/b"});
  EXPECT_FALSE(fs::exists(record())) << "the last entry deletes the file instead of writing {}";
  remove_applied_state_record(record());  // absence is success
}

// Within one apply the record is parsed once for the same bytes at the same path: bytes changed
// in between (by hand or by another writer) are read again, also by the step that drops entries
// before a change, and a removed record is none.
TEST_F(AppliedStateRecord, WithinOneApplyAChangedRecordIsReadAgain) {
  // Has to stay alive for the rest of the test, since it is what marks the calls as belonging to
  // one apply.
  const lib::WorkMemo memo;
  record_applied_files({{"/h/a", regular("a")}, {"/h/b", regular("b")}});
  EXPECT_EQ(load_applied_state_or_empty()->files.at("/h/b"), lib::sha256_hex("b"));
  const std::string first = test::read_file(record());
  std::string changed = first;
  // A SHA-256 in hex has 64 characters, so one hash replaces another without changing the length.
  // A reader that watched only the file size would miss this change.
  changed.replace(changed.find(lib::sha256_hex("b")), 64, lib::sha256_hex("B"));
  ASSERT_EQ(changed.size(), first.size());
  put(record(), changed);
  EXPECT_EQ(load_applied_state_or_empty()->files.at("/h/b"), lib::sha256_hex("B"));
  // Another entry written in between is kept when one entry is dropped.
  put(record(), "{\"files\": {\"/h/a\": \"missing\", \"/h/c\": \"missing\"}}");
  // The disk now holds a and c, while the entries recorded through the functions were a and b.
  // Dropping a must leave c alone and must not bring b back.
  forget_applied_entries(std::vector<fs::path>{"/h/a"});
  const auto kept = load_applied_state_or_empty();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->files, (std::map<std::string, std::string>{{"/h/c", "missing"}}));
  // The same bytes at another path are that path's record.
  const fs::path other = home.root() / "other.json";
  put(other, test::read_file(record()));
  EXPECT_EQ(load_applied_state(other)->files, kept->files);
  fs::remove(record());
  EXPECT_FALSE(load_applied_state_or_empty());
  put(record(), "not json");
  EXPECT_FALSE(load_applied_state_or_empty());
}

// The same while the apply shares its reads; a record kept before a change is put back only
// where the disk holds other bytes now (the file left as it is otherwise).
TEST_F(AppliedStateRecord, WithinOneApplySharingItsReadsAReplacedRecordIsReadAgain) {
  // Renaming a new file over the old one gives the path another inode, where put keeps the inode
  // and changes the bytes.
  const auto replace = [](const fs::path& file, const std::string& bytes) {
    const fs::path next = file.string() + ".next";
    put(next, bytes);
    fs::rename(next, file);
  };
  // A changed inode shows that a file was replaced even when its bytes are the same.
  const auto inode = [](const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_ino;
  };
  for (const bool sharing : {false, true}) {
    SCOPED_TRACE(sharing ? "reads shared" : "reads not shared");
    // Each round starts without the record the previous one left behind.
    fs::remove(record());
    const lib::WorkMemo memo;
    // The optional lets one body run with and without sharing. Declared after memo, it is
    // destroyed before it.
    std::optional<lib::SharedReads> reads;
    if (sharing) reads.emplace();
    record_applied_files({{"/h/a", regular("a")}, {"/h/b", regular("b")}});
    EXPECT_EQ(load_applied_state_or_empty()->files.at("/h/b"), lib::sha256_hex("b"));
    const std::string first = test::read_file(record());
    std::string changed = first;
    changed.replace(changed.find(lib::sha256_hex("b")), 64, lib::sha256_hex("B"));
    replace(record(), changed);
    EXPECT_EQ(load_applied_state_or_empty()->files.at("/h/b"), lib::sha256_hex("B"));
    // The first bytes return, so the answer for b must switch back as well and not stay with the
    // one for the changed bytes.
    replace(record(), first);
    EXPECT_EQ(load_applied_state_or_empty()->files.at("/h/b"), lib::sha256_hex("b"));

    // Taken while the record holds the first bytes. It is put back twice: onto the same bytes,
    // which must write nothing, and onto changed ones, which must restore the first.
    const KeptAppliedState kept = keep_applied_state_record();
    const auto before = inode(record());
    put_back_applied_state_record(kept);
    EXPECT_EQ(inode(record()), before) << "unchanged: not written";
    replace(record(), changed);
    put_back_applied_state_record(kept);
    EXPECT_EQ(test::read_file(record()), first);
    EXPECT_EQ(load_applied_state_or_empty()->files.at("/h/b"), lib::sha256_hex("b"));
  }
}


// The user's text under a written file counts only while the file is exactly as written, and
// goes with the file's entry.
TEST_F(AppliedStateRecord, TheUsersTextUnderAWrittenFile) {
  // The second argument names the user's earlier text per path: a held "mine", c had no file, and
  // b is not mentioned.
  record_applied_files({{"/h/a", regular("W")}, {"/h/b", regular("b")}, {"/h/c", regular("C")}},
                       {{"/h/a", std::string("mine")}, {"/h/c", std::nullopt}});
  auto state = load_applied_state_or_empty();
  ASSERT_TRUE(state);
  // The result is nested: an empty outer optional means that nothing can be said about the user's
  // text, an empty inner one that the user had no file there.
  EXPECT_EQ(user_text_under(*state, "/h/a", std::string("W")), std::optional<std::optional<std::string>>("mine"));
  EXPECT_FALSE(user_text_under(*state, "/h/a", std::string("W, then the user's edit")));
  EXPECT_FALSE(user_text_under(*state, "/h/a", std::nullopt)) << "deleted since";
  EXPECT_FALSE(user_text_under(*state, "/h/b", std::string("b"))) << "written onto no text of the user's";
  const auto none = user_text_under(*state, "/h/c", std::string("C"));
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none) << "the user had no file";

  // a is recorded again without a user text, which must drop "mine", because that text belonged to
  // the content W. The text for c goes with its entry, so none is left.
  record_applied_files({{"/h/a", regular("W2")}});
  forget_applied_entries(std::vector<fs::path>{"/h/c"});
  state = load_applied_state_or_empty();
  EXPECT_TRUE(state->user_texts.empty()) << test::read_file(record());

  const std::string h = lib::sha256_hex("x");
  // A user text that is not a string is dropped without costing the record its file entries.
  const auto odd = parse_applied_state(R"({"files":{"/a":")" + h + R"("},"user_texts":{"/a":1}})");
  ASSERT_TRUE(odd) << "the entries stand";
  EXPECT_TRUE(odd->user_texts.empty());
  auto read = parse_applied_state(R"({"files":{"/a":")" + h + R"("},"user_texts":{"/a":"u","/gone":"v"}})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->user_texts.size(), 1u) << "a text without its file's entry is dropped";
  EXPECT_EQ(parse_applied_state(serialize_applied_state(*read))->user_texts, read->user_texts);
}

TEST_F(AppliedStateRecord, ReaderTable) {
  const std::string h = lib::sha256_hex("x");
  // entries is the number of files expected, or empty where the whole document must be refused.
  struct Case {
    std::string text;
    std::optional<std::size_t> entries;
  };
  // An array is read as the record's members in order, so the second row gives files with two
  // entries. A path repeated inside files keeps one entry, but files itself given twice is
  // refused. Unknown members are skipped; a value of the wrong type or text after the document is
  // not accepted.
  const std::vector<Case> cases = {
      {R"({"files":{"/a":"missing"},"extra":1})", 1},
      {R"([{"/a":"missing","/b":"x"}])", 2},
      {R"({"files":{"/a":"first","/a":"last"}})", 1},
      {R"({"other":{}})", std::nullopt},
      {R"({"files":{},"files":{}})", std::nullopt},
      {R"({"files":{"/a":1}})", std::nullopt},
      {R"({"files":{}} x)", std::nullopt},
      {"not json", std::nullopt},
      {R"([{"/a":"x"},{"/b":"y"}])", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    lib::atomic_write(record(), c.text).value();
    auto r = load_applied_state(record());
    ASSERT_EQ(r.has_value(), c.entries.has_value());
    if (r) EXPECT_EQ(r->files.size(), *c.entries);
  }
  // The table only counts entries; here the value shows that the later of two equal paths wins.
  lib::atomic_write(record(), R"({"files":{"/a":"first","/a":"last"}})").value();
  EXPECT_EQ(load_applied_state(record())->files.at("/a"), "last");

  lib::atomic_write(record(), "corrupt").value();
  record_applied_files({{"/h/new", regular("n")}});
  EXPECT_EQ(load_applied_state_or_empty()->files.size(), 1u) << "a corrupt record is replaced by this apply's files";
}

TEST_F(AppliedStateRecord, PathsThatAreNotUtf8) {
  const fs::path bad(std::string("/h/caf\xe9"));
  record_applied_files({{bad, regular("x")}});
  auto loaded = load_applied_state_or_empty();
  ASSERT_TRUE(loaded);
  // JSON text is UTF-8 and a lone 0xE9 is not, so the byte is stored as U+FFFD, which is EF BF BD
  // in UTF-8. Forgetting the path must go through the same replacement, or the entry would stay
  // and the file with it.
  EXPECT_EQ(loaded->files.count("/h/caf\xef\xbf\xbd"), 1u);
  forget_applied_entries(std::vector<fs::path>{bad});
  EXPECT_FALSE(fs::exists(record()));
}

}  // namespace
}  // namespace zarnwick::persistence
