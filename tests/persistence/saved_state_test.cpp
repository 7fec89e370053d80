/*
 * Exercises saved file states end to end: fingerprinting, integrity checks, hex decoding,
 * restoring to disk, comparing with the disk and the JSON form. A state carries its content twice,
 * as hex and as a hash of the decoded bytes, and many cases work by letting the two disagree or by
 * changing a single detail. Where there is a quicker route (memoised fingerprints, the one-pass
 * check and hash, disk reads without hex), its result is held against the plain route rather than
 * against fixed values. The disk tests write below a temporary home; the others work in memory.
 */
#include "persistence/saved_state.hpp"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib/work_memo.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::persistence {
namespace {

namespace fs = std::filesystem;
using lib::SavedMissing;
using lib::SavedRegular;
using lib::SavedSymlink;

// Builds a state that agrees with itself: the hash covers the raw bytes, not their hex text. Tests
// that need an inconsistent state overwrite one field afterwards.
SavedRegular regular(std::string_view content, std::uint32_t mode) {
  return SavedRegular{lib::sha256_hex(content), mode, lib::to_hex(content)};
}

// The lengths are spelled out as raw bytes so that a change to the framing cannot pass unnoticed.
// The explicit count of 8 is needed because the literals begin with NUL bytes, which would
// otherwise end the string at once.
TEST(SavedStateFingerprint, FramingMatchesTheDocumentedBytes) {
  // missing: SHA-256 of len(domain) as u64 BE, domain, len("missing") as u64 BE, "missing".
  std::string framed = std::string("\0\0\0\0\0\0\0\x16", 8) + "zarnwick-file-state-v1" +
                       std::string("\0\0\0\0\0\0\0\x07", 8) + "missing";
  // 8 length bytes, 22 of domain (0x16), 8 more length bytes and 7 of "missing" make 45.
  ASSERT_EQ(framed.size(), 45u);
  EXPECT_EQ(file_state_fingerprint(SavedMissing{}).value(), lib::sha256_hex(framed));
  // An empty part contributes only its eight zero length bytes.
  EXPECT_EQ(domain_sha256_hex("d", {""}), lib::sha256_hex(std::string("\0\0\0\0\0\0\0\x01", 8) + "d" +
                                                          std::string(8, '\0')));
}

// A fingerprint depends on the kind and the mode as well as the content: a regular file and a
// symlink with the same hash and hex must still differ.
TEST(SavedStateFingerprint, WhatChangesAFingerprint) {
  auto fp = [](const SavedFileState& s) { return file_state_fingerprint(s).value(); };
  EXPECT_NE(fp(regular("", 0644)), fp(regular("", 0600))) << "the mode is covered";
  EXPECT_NE(fp(regular("x", 0644)), fp(SavedSymlink{lib::sha256_hex("x"), lib::to_hex("x")}));
  SavedRegular upper = regular("ab", 0644);
  upper.content_hex = "6162";
  SavedRegular upper2 = upper;
  upper2.content_hex = "6162";
  EXPECT_EQ(fp(upper), fp(regular("ab", 0644)));
  // The path is left out of the state's fingerprint and enters only through saved_path_hash, so
  // equal files at two paths share the first and differ in the second.
  SavedPath a{"/a", regular("same", 0644)}, b{"/b", regular("same", 0644)};
  EXPECT_EQ(fp(a.state), fp(b.state));
  EXPECT_NE(saved_path_hash(a).value(), saved_path_hash(b).value());
}

// Within an apply a regular file's fingerprint is looked up by its hex and mode: every change of
// either is fingerprinted afresh, as a thread without the apply's memo does.
TEST(SavedStateFingerprint, WithinAnApplyEveryChangedStateIsFingerprintedAgain) {
  // A new thread has no memo of its own, so this gives the unmemoised answer. Joining before the
  // return keeps the captured references valid.
  const auto fresh = [](const SavedFileState& s) {
    std::string fp;
    std::thread([&] { fp = file_state_fingerprint(s).value(); }).join();
    return fp;
  };
  // Must stay alive for the whole loop, since the lookups under test happen only while it exists.
  const lib::WorkMemo memo;
  SavedRegular state = regular(std::string(300, 'x'), 0644);
  std::vector<std::string> seen;
  // The changes accumulate on one state, whose hash field stays that of the first content;
  // fingerprinting has to succeed without the two agreeing. The 600 digits begin as "7878...", so
  // the second step turns a middle 0x78 into 0x98 and the third makes the last byte 0x79.
  for (const auto& change : std::vector<std::function<void(SavedRegular&)>>{
           [](auto&) {},
           [](auto& s) { s.content_hex[s.content_hex.size() / 2] = '9'; },  // one digit in the middle
           [](auto& s) { s.content_hex.back() = '9'; },
           [](auto& s) { s.mode = 0600; },
           [](auto& s) { s.content_hex += "0a"; },
           [](auto& s) { for (char& c : s.content_hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c))); },
       }) {
    change(state);
    const std::string fp = file_state_fingerprint(state).value();
    EXPECT_EQ(fp, fresh(state));
    seen.push_back(fp);
  }
  EXPECT_EQ(seen[5], seen[4]) << "the same bytes in upper-case digits";
  // Six steps give five fingerprints: the last one only turns the appended "0a" into "0A", which
  // decodes to the same byte.
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 5u);
  state.content_hex[0] = 'z';
  EXPECT_FALSE(file_state_fingerprint(state)) << "a digit that is none is refused, not looked up";
}

// The malformed hex cases also carry a hash that cannot fit, yet expect ValidationFailed: decoding
// comes before the hash comparison. That comparison is textual, so an upper-case hash fails even
// though it names the same digest.
TEST(SavedStateVerify, Table) {
  SavedRegular upper_hash = regular("abc", 0644);
  for (auto& c : upper_hash.hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  SavedRegular bad_hex = regular("abc", 0644);
  // Three digits with a bad one at the end: the odd length is reported, not the "z".
  bad_hex.content_hex = "61z";
  SavedRegular foreign = regular("abc", 0644);
  foreign.content_hex = "6162zz";
  SavedRegular non_ascii = regular("abc", 0644);
  // The length is even, so the digit check is reached. Half of a multi-byte character cannot be
  // quoted as text, and the message gives the byte's value instead.
  non_ascii.content_hex = "61\xc3\xa9";
  // An empty error means the state must verify; otherwise text is a fragment that the message has
  // to contain.
  struct Case { std::string name; SavedFileState state; std::optional<lib::AppErrorKind> error; std::string text; };
  const std::vector<Case> cases = {
      {"missing always verifies", SavedMissing{}, std::nullopt, ""},
      {"regular", regular("abc", 0644), std::nullopt, ""},
      {"symlink", SavedSymlink{lib::sha256_hex("target"), lib::to_hex("target")}, std::nullopt, ""},
      {"symlink with a wrong hash", SavedSymlink{lib::sha256_hex("other"), lib::to_hex("target")},
       lib::AppErrorKind::SnapshotIntegrityFailed, "integrity mismatch for /f"},
      {"upper-case hash", upper_hash, lib::AppErrorKind::SnapshotIntegrityFailed, "integrity mismatch for /f"},
      {"odd hex", bad_hex, lib::AppErrorKind::ValidationFailed, "odd number"},
      {"foreign hex character", foreign, lib::AppErrorKind::ValidationFailed, "\"z\" at position 4"},
      {"part of a multi-byte character", non_ascii, lib::AppErrorKind::ValidationFailed, "byte 0xc3 at position 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SavedPath saved{"/f", c.state};
    auto r = verify_saved_file_state(saved);
    // The one-pass check and hash of a stored state must agree with the two separate steps.
    auto hashed = verified_saved_path_hash(saved);
    ASSERT_EQ(r.has_value(), !c.error.has_value());
    ASSERT_EQ(hashed.has_value(), !c.error.has_value());
    if (c.error) {
      EXPECT_EQ(r.error().kind(), *c.error);
      EXPECT_NE(r.error().text().find(c.text), std::string::npos) << r.error().text();
      EXPECT_EQ(hashed.error().kind(), *c.error);
      // Both routes must give the same message, not just the same kind, so callers can switch
      // between them without a visible change.
      EXPECT_EQ(hashed.error().text(), r.error().text());
    } else {
      EXPECT_EQ(*hashed, saved_path_hash(saved).value());
    }
  }
}

// The decoder takes digits without a branch each: every byte value must come back, in either
// case, and the first byte that is no digit (in a high or low half, early or late) is the one named.
TEST(SavedHexDecode, EveryByteAndTheFirstBadDigit) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string upper = lib::to_hex(all);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(decode_saved_hex(lib::to_hex(all)).value(), all);
  EXPECT_EQ(decode_saved_hex(upper).value(), all);
  // Slices of 0 to 69 bytes give up to 138 digits: four blocks of 32 and five single pairs.
  // Starting each slice at its own length varies the content too, and the furthest end, 138, stays
  // within the 256 bytes.
  for (std::size_t length = 0; length < 70; ++length)
    EXPECT_EQ(decode_saved_hex(lib::to_hex(all.substr(length, length))).value(), all.substr(length, length)) << length;
  // 80 digits: two full blocks, 0 to 31 and 32 to 63, then 16 digits taken in pairs. Positions 64
  // and 79 therefore test the remainder.
  const std::string good = lib::to_hex(std::string(40, '\x5a'));
  // Digits go 32 at a time, then one pair at a time: a bad one in either half of a block or in the rest.
  for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{30}, std::size_t{31}, std::size_t{32},
                         std::size_t{47}, std::size_t{63}, std::size_t{64}, good.size() - 1}) {
    // Mostly the direct neighbours of the digit ranges ('/' and ':' around 0 to 9, '@' and 'G'
    // around A to F, '`' and 'g' around a to f), where a range check off by one would show, plus a
    // NUL and a byte with the high bit set.
    for (char bad : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xc3'}) {
      std::string hex = good;
      hex[at] = bad;
      if (at + 3 < hex.size()) hex[at + 3] = 'z';  // a later bad digit is not the one named
      auto r = decode_saved_hex(hex);
      ASSERT_FALSE(r) << at << " " << static_cast<int>(bad);
      EXPECT_NE(r.error().text().find(fmt::format("at position {}", at)), std::string::npos) << r.error().text();
    }
  }
}

// GoogleTest constructs the fixture anew for each test, so no test sees files left by another.
class SavedStateDisk : public testing::Test {
 protected:
  test::TempHome home;
};

TEST_F(SavedStateDisk, WriteThenMatch) {
  // The directory "dir" is not created here; the write has to make missing parents itself.
  fs::path f = home.home() / "dir/file.txt";
  SavedPath saved{f, regular("hello\n", 0640)};
  ASSERT_TRUE(write_saved_state(saved));
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "exactly the saved mode, not the umask";
  EXPECT_EQ(test::read_file(f), "hello\n");
  EXPECT_TRUE(path_matches_saved_state(saved).value());

  // The write checks the hash against the decoded bytes and accepts these digits. The match
  // compares with the lower-case hex read from the disk, so the file just written does not match
  // the state it came from.
  SavedRegular upper = regular("hello\n", 0640);
  upper.content_hex = "68656C6C6F0A";
  SavedPath upper_saved{f, upper};
  ASSERT_TRUE(write_saved_state(upper_saved)) << "upper-case digits decode";
  EXPECT_FALSE(path_matches_saved_state(upper_saved).value()) << "equality is textual";

  ASSERT_TRUE(write_saved_state(SavedPath{f, SavedMissing{}}));
  EXPECT_FALSE(fs::exists(f));
  EXPECT_TRUE(write_saved_state(SavedPath{f, SavedMissing{}})) << "an absent path is already right";
}

// What the transaction reads of the disk without a state's hex (the fingerprint of what a path
// holds, and whether it matches a saved state) judges as the whole state read from the disk
// does: over files shaped like users', the refusals, and saved states that are one detail off.
TEST_F(SavedStateDisk, TheDisksContentJudgesAsItsWholeState) {
  std::string binary;
  for (int b = 0; b < 256; ++b) binary.push_back(static_cast<char>(b));
  const std::string text = "# kitty\nfont_family JetBrains Mono\nbackground #1e1e2e\n";
  struct File { std::string name; std::string bytes; mode_t mode; };
  const File files[] = {{"empty", "", 0600}, {"kitty.conf", text, 0644}, {"bin/prompt", binary, 0755},
                        {"wide.toml", std::string(5000, 'a') + "\xe2\x9c\x93\n", 0640}};
  std::vector<fs::path> paths;
  for (const auto& f : files) {
    paths.push_back(home.write(f.name, f.bytes));
    ::chmod(paths.back().c_str(), f.mode);
  }
  const fs::path link = home.home() / ".config/starship.toml";
  fs::create_directories(link.parent_path());
  fs::create_symlink(paths[1], link);
  const fs::path dangling = home.home() / ".bashrc";
  // A link is saved by its target text and never followed, so a target that does not exist is a
  // valid state. This text is also one of the fixed variants below.
  fs::create_symlink("dotfiles/no/such/bashrc", dangling);
  // One byte over 8 MiB. The loop does not say whether such a file is refused, only that all the
  // readers agree on it.
  const auto big = home.write("big", std::string(8 * 1024 * 1024 + 1, 'x'));
  const auto other = home.write("other", "x");
  // Changing the owner usually needs privileges and extended attributes need file system support.
  // A failure leaves an ordinary file that is still judged, and a note at the end says which case
  // did not run.
  const bool can_chown = ::chown(other.c_str(), 65534, 65534) == 0;
  const auto tagged = home.write("tagged", "x");
  const bool has_xattr = ::setxattr(tagged.c_str(), "user.note", "1", 1, 0) == 0;
  fs::create_directories(home.home() / "folder");
  paths.insert(paths.end(), {link, dangling, home.home() / "missing", big, other, tagged, home.home() / "folder"});

  // The saved states to hold against each path: its own, and each that is one detail off.
  const auto variants = [&](const SavedFileState& own) {
    // The fixed entries can equal the path's own state, as with "empty" or kitty.conf. That does
    // no harm, because the expected answer comes from comparing the states, not from the position
    // in the list.
    std::vector<SavedFileState> out{own, SavedMissing{}, regular(text, 0644), regular("", 0600),
                                    SavedSymlink{lib::sha256_hex("dotfiles/no/such/bashrc"), lib::to_hex("dotfiles/no/such/bashrc")}};
    if (const auto* reg = std::get_if<SavedRegular>(&own)) {
      SavedRegular v = *reg;
      v.hash = lib::sha256_hex("other");  // a hash that does not fit its content
      out.push_back(v);
      v = *reg;
      // Flips the owner's execute bit alone: 0644 becomes 0744 and 0755 becomes 0655.
      v.mode ^= 0100;
      out.push_back(v);
      // Empty content has no digit to change, and back() and pop_back() on an empty string are
      // undefined.
      if (!v.content_hex.empty()) {
        v = *reg;
        // Flipping the lowest bit keeps the length, so a size comparison alone cannot tell the two
        // apart. In wide.toml's 10008 digits, index 5004 is the "6" of an "a", which becomes "7".
        v.content_hex[v.content_hex.size() / 2] ^= 1;  // one byte changed, the same size
        out.push_back(v);
        v = *reg;
        // Content whose hex has no letters, such as "78", is unchanged by this and must still
        // match.
        for (char& c : v.content_hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out.push_back(v);
        v = *reg;
        v.content_hex.back() = 'z';
        out.push_back(v);
        v = *reg;
        // Leaves an odd number of digits, which no file content can produce.
        v.content_hex.pop_back();
        out.push_back(v);
      }
      v = *reg;
      v.content_hex += "0a";
      out.push_back(v);
      // The same hash and digits under the other kind: a regular file must not match a symlink
      // whose target text equals its content.
      out.push_back(SavedSymlink{reg->hash, reg->content_hex});
    }
    if (const auto* lnk = std::get_if<SavedSymlink>(&own)) {
      SavedSymlink v = *lnk;
      v.hash = lib::sha256_hex("other");
      out.push_back(v);
      v = *lnk;
      v.target_hex.back() ^= 1;
      out.push_back(v);
      out.push_back(SavedRegular{lnk->hash, 0644, lnk->target_hex});
    }
    return out;
  };
  // Counted so that the loop cannot pass by refusing nearly every path or by never meeting a
  // match.
  std::size_t matched = 0, judged = 0;
  for (const bool in_apply : {false, true}) {
    // One memo spans all paths of the second round, so an entry kept for one path could show up as
    // a wrong answer for another.
    std::optional<lib::WorkMemo> memo;
    if (in_apply) memo.emplace();
    for (const auto& path : paths) {
      SCOPED_TRACE(fmt::format("{} in_apply={}", path.string(), in_apply));
      const auto state = lib::read_path_state(path);
      const auto content = lib::read_path_content(path);
      ASSERT_EQ(content.has_value(), state.has_value());
      // A path that cannot be read as a state has to give the same error through all three calls.
      // Matching against SavedMissing must refuse as well, not answer false.
      if (!state) {
        EXPECT_EQ(lib::describe_app_error(content.error()), lib::describe_app_error(state.error()));
        const auto refused = path_matches_saved_state(SavedPath{path, SavedMissing{}});
        ASSERT_FALSE(refused);
        EXPECT_EQ(lib::describe_app_error(refused.error()), lib::describe_app_error(state.error()));
        continue;
      }
      EXPECT_EQ(content_fingerprint(*content), file_state_fingerprint(state->state).value());
      for (const auto& saved : variants(state->state)) {
        // The plain equality of whole states is the reference. Saved states with broken hex must
        // also give an answer here, false, and not an error.
        const bool whole = state->state == saved;
        EXPECT_EQ(path_matches_saved_state(SavedPath{path, saved}).value(), whole)
            << saved_file_state_to_json(saved).dump();
        matched += whole;
        ++judged;
      }
    }
  }
  EXPECT_GT(judged, 100u);
  EXPECT_GT(matched, 10u);
  if (!can_chown) std::cout << "[ note ] chown unavailable: other-owner case not run\n";
  if (!has_xattr) std::cout << "[ note ] user extended attributes unsupported here: xattr case not run\n";
}

TEST_F(SavedStateDisk, SymlinksReplaceFilesAndKeepRelativeTargets) {
  fs::path f = home.home() / "link";
  home.write("link", "was a file");
  SavedPath link{f, SavedSymlink{lib::sha256_hex("../target"), lib::to_hex("../target")}};
  ASSERT_TRUE(write_saved_state(link));
  EXPECT_TRUE(fs::is_symlink(f));
  // The target is stored as written. Resolving it against the link's directory would change what
  // the link means once the tree is moved.
  EXPECT_EQ(fs::read_symlink(f), "../target");
  EXPECT_TRUE(path_matches_saved_state(link).value());

  // A directory in the way is never replaced, by a link or by removal, so its contents survive a
  // restore.
  fs::path folder = home.home() / "folder";
  fs::create_directories(folder / "inner");
  auto r = write_saved_state(SavedPath{folder, link.state});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), lib::AppErrorKind::Io);
  // The link is made under a temporary name first, and the failed replacement must clean that up.
  for (const auto& e : fs::directory_iterator(home.home()))
    EXPECT_EQ(e.path().filename().string().find(".zarnwick-tmp-"), std::string::npos) << "no temporary link left";

  auto missing_on_folder = write_saved_state(SavedPath{folder, SavedMissing{}});
  ASSERT_FALSE(missing_on_folder);
  EXPECT_EQ(missing_on_folder.error().text(), "refusing to remove directory: " + folder.string());
}

TEST_F(SavedStateDisk, BadStateTouchesNothing) {
  fs::path f = home.write("keep", "original");
  // The hash check has to come before the first change to the disk; otherwise the original would
  // be lost to a state that is then rejected.
  SavedRegular wrong = regular("new", 0644);
  wrong.hash = lib::sha256_hex("other");
  EXPECT_FALSE(write_saved_state(SavedPath{f, wrong}));
  EXPECT_EQ(test::read_file(f), "original");
}

TEST(SavedStateJson, FormAndReading) {
  std::vector<SavedPath> files = {
      {"/a", SavedMissing{}},
      {"/b", regular("x", 0644)},
      {"/c", SavedSymlink{lib::sha256_hex("t"), lib::to_hex("t")}},
  };
  platform::json::Json doc = platform::json::Json::object();
  // Adds "files" to an object the caller already holds. The comparison is with the exact text, so
  // the key order is fixed as well; mode 420 is 0644 in decimal.
  ASSERT_TRUE(write_saved_paths_json(doc, files));
  EXPECT_EQ(platform::json::write_compact(doc),
            R"({"files":[{"path":"/a","state":{"kind":"missing"}},{"path":"/b","state":{"kind":"regular","hash":")" +
                lib::sha256_hex("x") + R"(","content_hex":"78","mode":420}},{"path":"/c","state":{"kind":"symlink","hash":")" +
                lib::sha256_hex("t") + R"(","target_hex":"74"}}]})");
  EXPECT_EQ(read_saved_paths(doc["files"]).value(), files);

  // Reading goes by key: the order does not matter and the unknown "extra" is ignored.
  auto reordered = platform::json::parse(R"([{"state":{"mode":420,"content_hex":"78","extra":1,"kind":"regular","hash":")" +
                                         lib::sha256_hex("x") + R"("},"path":"/b"}])").value();
  EXPECT_EQ(read_saved_paths(reordered).value(), std::vector<SavedPath>{files[1]});
  // An unknown kind, a regular state without its fields and an entry without a path: each refuses
  // the whole list.
  for (std::string bad : {R"([{"path":"/a","state":{"kind":"fifo"}}])", R"([{"path":"/a","state":{"kind":"regular"}}])",
                          R"([{"state":{"kind":"missing"}}])"}) {
    auto r = read_saved_paths(platform::json::parse(bad).value());
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().kind(), lib::AppErrorKind::Serialisation);
  }
  // 0xff occurs in no valid UTF-8, so this path cannot be put in JSON text. It is refused rather
  // than altered, since an altered path would name another file.
  auto not_utf8 = saved_paths_to_json({{std::filesystem::path(std::string("/bad\xff")), SavedMissing{}}});
  ASSERT_FALSE(not_utf8);
  EXPECT_EQ(not_utf8.error().kind(), lib::AppErrorKind::Serialisation);
}

// A stored state with upper-case digits is read in the case a capture writes, so restoring it
// verifies; an upper-case hash is kept as stored and still fails the consistency check.
TEST(SavedStateJson, UpperCaseDigitsAreReadInLowerCase) {
  auto upper = platform::json::parse(R"([{"path":"/l","state":{"kind":"symlink","hash":")" + lib::sha256_hex("\xab") +
                                     R"(","target_hex":"AB"}},{"path":"/r","state":{"kind":"regular","hash":")" +
                                     lib::sha256_hex("\xfe") + R"(","content_hex":"FE","mode":420}}])").value();
  auto read = read_saved_paths(upper).value();
  EXPECT_EQ(std::get<SavedSymlink>(read[0].state).target_hex, "ab");
  EXPECT_EQ(std::get<SavedRegular>(read[1].state).content_hex, "fe");
  EXPECT_TRUE(verify_saved_file_state(read[1]));

  std::string upper_hash = lib::sha256_hex("\xfe");
  for (auto& c : upper_hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Only the hash is changed, so the failure below can come from nothing but its case.
  upper[1]["state"]["hash"] = upper_hash;
  auto kept = read_saved_paths(upper).value();
  EXPECT_EQ(std::get<SavedRegular>(kept[1].state).hash, upper_hash);
  EXPECT_EQ(verify_saved_file_state(kept[1]).error().kind(), lib::AppErrorKind::SnapshotIntegrityFailed);

  // Long texts go sixteen digits at a time: only the letters A to F change, wherever they stand.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string mixed = lib::to_hex(all);
  for (char& c : mixed) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Nine bytes are inserted three times, making 539 characters: 33 blocks of sixteen and a rest of
  // 11. They include neighbours of the letter ranges, and 0xc6, which is "F" with the high bit set
  // and must not be taken for a letter.
  for (std::size_t at : {std::size_t{3}, std::size_t{17}, std::size_t{200}}) mixed.insert(at, "@G`gZ[{\x7f\xc6");
  std::string expected = mixed;
  // Not tolower, which would also change the "G" and "Z" that have to stay as they are.
  for (char& c : expected) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  // Neither the hash "x" nor the stray characters stop the read: reading only adjusts case, and
  // judging the content is left to verification.
  auto long_text = platform::json::parse(R"([{"path":"/m","state":{"kind":"regular","hash":"x","mode":420}}])").value();
  long_text[0]["state"]["content_hex"] = mixed;
  EXPECT_EQ(std::get<SavedRegular>(read_saved_paths(long_text).value()[0].state).content_hex, expected);
}

TEST(SavedStateFingerprintText, Check) {
  EXPECT_TRUE(check_fingerprint_text(std::string(64, 'a')));
  EXPECT_TRUE(check_fingerprint_text(std::string(64, 'F')));
  // Wrong lengths on both sides of 64, a bad last digit, and no text at all.
  std::vector<std::string> bads = {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g", std::string()};
  for (std::size_t at : {0, 31, 63})
    for (char c : {'/', ':', '@', 'G', '`', 'g', '\0', '\xc3'}) {
      // 32 bytes give 64 digits, so the length is right and only the replaced one, at the start,
      // middle or end, can cause the refusal.
      std::string digits = lib::to_hex(std::string(32, '\x9f'));
      digits[at] = c;
      bads.push_back(digits);
    }
  for (const std::string& bad : bads) {
    auto r = check_fingerprint_text(bad);
    ASSERT_FALSE(r);
    // One message serves wrong lengths and bad digits alike; the offending text is not repeated in
    // it.
    EXPECT_EQ(r.error().text(), "transaction contains an invalid fingerprint");
  }
}

}  // namespace
}  // namespace zarnwick::persistence
