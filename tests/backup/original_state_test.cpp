// The stored original state: its strict reader, its manifest hash (checked against an
// independent Python recomputation), the create-once write and its lock, the guard, the
// system profile writer and the two folder listings.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "backup/original_state.hpp"
#include "lib/files.hpp"
#include "lib/lang_guard.hpp"
#include "lib/work_memo.hpp"
#include "ist_fixture.hpp"
#include "support/app_error_print.hpp"
#include "support/replaced_once.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using test_support::mode_of;
using platform::json::Json;
using test::error_of;

// Hash and hex text are made from the same bytes, so the entry agrees with itself until a test
// alters one of the two. The default mode 0644 appears in the JSON as decimal 420 (6*64 + 4*8 +
// 4).
lib::SavedRegular regular(std::string_view content, std::uint32_t mode = 0644) {
  return lib::SavedRegular{lib::sha256_hex(content), mode, lib::to_hex(content)};
}
// A link is recorded by the text of its target, not by the content behind it, so the target need
// not exist.
lib::SavedSymlink link_to(std::string_view target) { return {lib::sha256_hex(target), lib::to_hex(target)}; }

// 2025-03-07T14:25:01.123456789Z
const lib::Timestamp kCaptured = lib::Timestamp{std::chrono::seconds(1741357501) + std::chrono::nanoseconds(123456789)};

// Fixture around one reproducible state. sample() builds it, stored() writes it into folder(), and
// tests then alter the file on disk or the state in memory and compare with a fresh sample().
// Messages are in English unless a test opens its own German scope.
class OriginalState : public testing::Test {
 protected:
  // Covers a regular file, a link, a missing file, and a file with CRLF and mode 0600. The entries
  // keep the order given here; several tests rely on files[0] being .bashrc and files[1] the kitty
  // link.
  OriginalIstState sample(lib::Timestamp at = kCaptured) {
    const fs::path h = home.home();
    auto s = build_original_state({{h / ".bashrc", regular("alias ll='ls -l'\n")},
                                   {h / ".config/kitty/kitty.conf", link_to("../../dotfiles/kitty.conf")},
                                   {h / ".config/kitty/zarnwick.conf", lib::SavedMissing{}},
                                   {h / ".bash_aliases", regular("x\r\n", 0600)}})
                 .value();
    // The time is part of what the manifest hash covers, so the hash has to be computed again
    // after setting it. With the time fixed, two calls with the same argument give equal states.
    s.captured_at = at;
    s.manifest_hash = original_state_manifest_hash(s).value();
    return s;
  }
  fs::path folder() const { return home.data() / "zarnwick/ist-state"; }
  // Returns the path of the written document. The folder is created first, and a folder that
  // already holds a state makes the expectation fail, since a state is stored once.
  fs::path stored(const OriginalIstState& s) {
    fs::create_directories(folder());
    EXPECT_TRUE(write_original_state(s, folder()));
    return folder() / "original.json";
  }
  // python3 tests/backup/original_state_hash.py: the recomputed hash and whether it validates.
  std::pair<std::string, bool> python_check(const fs::path& doc) {
    const std::string cmd =
        "python3 " + (test::source_dir() / "tests/backup/original_state_hash.py").string() + " " + doc.string();
    FILE* out = ::popen(cmd.c_str(), "r");
    // One byte less than the buffer is read, at most 127, which is enough for 64 hex digits and a
    // line feed. The string is built from the count that was read, so the line feed stays in it
    // and callers must expect it.
    char buf[128] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, out);
    // pclose comes after reading and returns a wait status, not an exit code, so it has to be
    // unpacked before it is compared with 0.
    const int status = ::pclose(out);
    return {std::string(buf, n), WIFEXITED(status) && WEXITSTATUS(status) == 0};
  }

  test::TempHome home;
  test::LanguageScope english_{true};
};

TEST_F(OriginalState, StoredOnceReadOnlyAndReadBackUnchanged) {
  const auto s = sample();
  const fs::path doc = stored(s);
  const std::string text = test::read_file(doc);
  // Fixes the layout on disk: two-space indentation, the header first, and a time with nine
  // decimals in UTC.
  EXPECT_TRUE(text.starts_with("{\n  \"header\": {\n    \"schema_version\": 1,\n    \"kind\": \"original_state\"\n  },\n"
                               "  \"captured_at\": \"2025-03-07T14:25:01.123456789Z\",\n  \"files\": ["))
      << text.substr(0, 200);
  EXPECT_TRUE(text.ends_with("\n}")) << "no line break after the closing brace";
  EXPECT_EQ(test::read_file(folder() / ".locked"), "locked\n");
  // Both the document and its marker are read-only for the owner, which is why tests that alter
  // the document in place change its mode first.
  EXPECT_EQ(mode_of(doc), 0400u);
  EXPECT_EQ(mode_of(folder() / ".locked"), 0400u);
  auto loaded = load_original_state(folder());
  ASSERT_TRUE(loaded) << lib::describe_app_error(loaded.error());
  EXPECT_EQ(*loaded, s);
  EXPECT_EQ(serialize_original_state(*loaded).value(), text) << "reading and rewriting keeps every byte";
}

// Within one apply the document is parsed and checked once for the same bytes; bytes changed on
// disk in between are judged afresh (a forged content hash refused, a new state read).
TEST_F(OriginalState, WithinOneApplyChangedBytesAreJudgedAgain) {
  const fs::path doc = stored(sample());
  const lib::WorkMemo memo;
  // This first load fills the memo. Without it, the later checks could not show that remembered
  // results are dropped for changed bytes.
  ASSERT_TRUE(load_original_state(folder()));
  // The stored file has mode 0400 and could not be opened for writing by an ordinary user. The
  // writes below then go into the same file instead of replacing it.
  fs::permissions(doc, fs::perms(0600));
  const std::string text = test::read_file(doc);
  const std::string content = lib::to_hex("alias ll='ls -l'\n");
  std::string forged = text;
  // Both contents are 17 bytes, so 34 hex digits replace 34 and the document keeps its length. The
  // entry's hash still belongs to the old content, which is the mismatch that loading has to find.
  forged.replace(forged.find(content), content.size(), lib::to_hex("alias ll='rm -r'\n"));
  std::ofstream(doc, std::ios::trunc) << forged;
  // The guard reports an unusable state as IstStateMissing, whereas the loader below names the
  // actual reason. Callers that need the cause have to ask the loader.
  EXPECT_EQ(error_of(require_original_state(folder())).kind(), lib::AppErrorKind::IstStateMissing);
  auto refused = load_original_state(folder());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), lib::AppErrorKind::SnapshotIntegrityFailed) << lib::describe_app_error(refused.error());
  std::ofstream(doc, std::ios::trunc) << text;
  EXPECT_EQ(load_original_state(folder()).value(), sample());
  // A valid state one second later, with a manifest hash of its own: changed bytes that must be
  // accepted and not answered from the memo.
  const auto later = sample(kCaptured + std::chrono::seconds(1));
  std::ofstream(doc, std::ios::trunc) << serialize_original_state(later).value();
  EXPECT_EQ(load_original_state(folder()).value(), later);
}

// The same within an apply that shares its reads: a document replaced in between is judged as
// it is now, and only the very bytes parsed before (read again or written anew) keep their state.
TEST_F(OriginalState, WithinOneApplySharingItsReadsTheStateIsTheOneOfTheBytesOnDisk) {
  const fs::path doc = stored(sample());
  const std::string text = test::read_file(doc);
  const auto s = sample();
  ASSERT_TRUE(write_system_profile(build_system_profile({}, home.home(), s.manifest_hash), folder()));
  const fs::path profile = folder() / "system-profile.json";
  const std::string profile_text = test::read_file(profile);
  // Writes a second file and renames it over the first. Unlike writing in place, this gives the
  // path a new file, and it works on the read-only document because a rename needs write access to
  // the folder, not to the file.
  const auto replace = [](const fs::path& file, const std::string& bytes) {
    const fs::path next = file.string() + ".next";
    std::ofstream(next, std::ios::trunc) << bytes;
    fs::rename(next, file);
  };
  std::string forged = text;
  const std::string content = lib::to_hex("alias ll='ls -l'\n");
  forged.replace(forged.find(content), content.size(), lib::to_hex("alias ll='rm -r'\n"));
  const auto later = sample(kCaptured + std::chrono::seconds(1));
  // The same steps run with and without shared reads and must give the same answers. The memo is
  // created anew in each round, so the second round cannot profit from the first.
  for (const bool sharing : {false, true}) {
    SCOPED_TRACE(sharing ? "reads shared" : "reads not shared");
    const lib::WorkMemo memo;
    std::optional<lib::SharedReads> reads;
    if (sharing) reads.emplace();
    const auto first = load_shared_original_state(folder()).value();
    // Compares addresses, not values: equal pointers show that the second call handed out the
    // state already parsed.
    EXPECT_EQ(load_shared_original_state(folder()).value().get(), first.get()) << "the same bytes: parsed once";
    replace(doc, text);
    // The file is a new one with equal content, so the state is recognised by its bytes and not by
    // which file holds them.
    EXPECT_EQ(load_shared_original_state(folder()).value().get(), first.get()) << "the same bytes anew: their state";
    replace(doc, serialize_original_state(later).value());
    EXPECT_EQ(*load_shared_original_state(folder()).value(), later);
    replace(doc, forged);
    EXPECT_EQ(error_of(load_shared_original_state(folder())).kind(), lib::AppErrorKind::SnapshotIntegrityFailed);
    replace(doc, text);
    EXPECT_EQ(load_original_state(folder()).value(), sample());
    // The state handed out first is still whole after other documents were read, because later
    // loads do not write into it.
    EXPECT_EQ(*first, sample());

    // The profile goes through the same steps: the stored one, another home for the same state,
    // then the first again. Each answer must follow the bytes on disk.
    EXPECT_EQ(load_state_profile(folder(), s.manifest_hash).value()->home, home.home());
    replace(profile, system::serialize_system_profile(build_system_profile({}, "/home/other", s.manifest_hash)).value());
    EXPECT_EQ(load_state_profile(folder(), s.manifest_hash).value()->home, fs::path("/home/other"));
    // Puts the first profile back, as the document was above, so the next round starts from the
    // same files.
    replace(profile, profile_text);
    EXPECT_EQ(load_state_profile(folder(), s.manifest_hash).value()->home, home.home());
  }
}


// The state handed to several steps of one apply is the one of the bytes read now: the same
// bytes give the same state, changed bytes a new one (the earlier stays whole for whoever holds
// it), the same bytes in another folder are read there, and a refusal stays a refusal.
TEST_F(OriginalState, WithinOneApplyTheSharedStateIsTheOneOfTheBytesReadNow) {
  const fs::path doc = stored(sample());
  const lib::WorkMemo memo;
  // Kept to the end of the test, both to compare addresses and to show that a holder's state
  // survives when the file changes.
  const auto first = load_shared_original_state(folder()).value();
  EXPECT_EQ(load_shared_original_state(folder()).value().get(), first.get()) << "the same bytes: parsed once";
  fs::permissions(doc, fs::perms(0600));
  const std::string text = test::read_file(doc);
  const auto later = sample(kCaptured + std::chrono::seconds(1));
  std::ofstream(doc, std::ios::trunc) << serialize_original_state(later).value();
  EXPECT_EQ(*load_shared_original_state(folder()).value(), later);
  EXPECT_EQ(load_original_state(folder()).value(), later);
  EXPECT_EQ(*first, sample());
  // The same bytes in a second folder have to be found there, although the first folder holds a
  // different state at this moment. The folder has no marker file, which loading does not ask for.
  const fs::path elsewhere = home.root() / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "original.json") << text;
  EXPECT_EQ(*load_shared_original_state(elsewhere).value(), sample());
  std::string forged = text;
  const std::string content = lib::to_hex("alias ll='ls -l'\n");
  forged.replace(forged.find(content), content.size(), lib::to_hex("alias ll='rm -r'\n"));
  std::ofstream(doc, std::ios::trunc) << forged;
  // The refusal must hold although valid states were remembered before, and the guard must agree
  // with the loader.
  EXPECT_EQ(error_of(load_shared_original_state(folder())).kind(), lib::AppErrorKind::SnapshotIntegrityFailed);
  EXPECT_EQ(error_of(require_original_state(folder())).kind(), lib::AppErrorKind::IstStateMissing);
  std::ofstream(doc, std::ios::trunc) << text;
  // Two other texts were read from this file in between, and the first state is still handed out
  // for its bytes.
  EXPECT_EQ(load_shared_original_state(folder()).value().get(), first.get()) << "the first bytes again: their state";
  EXPECT_EQ(load_original_state(folder()).value(), sample());
  EXPECT_EQ(load_original_state(folder()).value(), sample()) << "a copy is handed out: the shared state stays whole";
  EXPECT_EQ(*first, sample());
}

TEST_F(OriginalState, ManifestHashAgreesWithAnIndependentRecomputation) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const auto s = sample();
  const fs::path doc = stored(s);
  const std::string text = test::read_file(doc);
  const auto [hash, valid] = python_check(doc);
  // The script prints the hash with a line feed, which python_check() does not strip.
  EXPECT_EQ(hash, s.manifest_hash + "\n");
  EXPECT_TRUE(valid);

  std::string swapped;
  {
    // Swaps the entries in the JSON and leaves the hash as it was, to show that the order of the
    // files counts in the manifest.
    auto j = platform::json::parse(text).value();
    std::swap(j["files"][0], j["files"][1]);
    swapped = platform::json::write_pretty(j);
  }
  // Changes the first occurrence in a copy of the stored text; the text searched for has to be
  // present, since the position found is used unchecked.
  auto replaced = [&](std::string from, std::string to) {
    std::string t = text;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  std::string upper = s.manifest_hash;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Variant {
    const char* what;
    std::string text;
    bool valid;
  };
  // The first variant writes the same instant in another notation, so its hash still fits: the
  // time is hashed by value, not as it is spelled. The upper-case hash has the same digits and is
  // refused, so the comparison minds case.
  const std::vector<Variant> variants = {
      {"Z rewritten as +00:00", replaced("123456789Z", "123456789+00:00"), true},
      {"one nanosecond more", replaced("123456789Z", "123456790Z"), false},
      {"two entries swapped", swapped, false},
      {"upper-case manifest hash", replaced(s.manifest_hash, upper), false},
  };
  const fs::path variant_file = home.root() / "variant.json";
  for (const auto& v : variants) {
    SCOPED_TRACE(v.what);
    std::ofstream(variant_file, std::ios::binary | std::ios::trunc) << v.text;
    EXPECT_EQ(python_check(variant_file).second, v.valid);
    auto parsed = parse_original_state(v.text);
    // Each variant must parse, including the inconsistent ones. Reading checks the form, and the
    // hash is judged afterwards by validate_original_state(), so a caller that just parses has not
    // checked the content.
    ASSERT_TRUE(parsed) << lib::describe_app_error(parsed.error());
    auto checked = validate_original_state(*parsed);
    EXPECT_EQ(checked.has_value(), v.valid);
    if (!v.valid) {
      EXPECT_EQ(error_of(checked).kind(), lib::AppErrorKind::SnapshotIntegrityFailed);
      EXPECT_EQ(error_of(checked).text(), "the original state does not match its manifest");
    }
  }
}

TEST_F(OriginalState, ZeroFilesIsValidAndInconsistentStatesAreRefusedUnwrapped) {
  auto empty = build_original_state({}).value();
  EXPECT_TRUE(validate_original_state(empty));
  auto s = sample();
  // Changes the content and leaves its hash. The message names the file instead of the manifest,
  // which tells a maintainer where to look.
  std::get<lib::SavedRegular>(s.files[0].state).content_hex = lib::to_hex("changed\n");
  const auto bad = validate_original_state(s);
  EXPECT_EQ(error_of(bad).kind(), lib::AppErrorKind::SnapshotIntegrityFailed);
  EXPECT_EQ(error_of(bad).text(), "integrity mismatch for " + (home.home() / ".bashrc").string());
  auto relative = sample();
  // A path that is not absolute gives ValidationFailed and not the integrity error, even though
  // the manifest hash was not computed again after the change.
  relative.files[1].path = "relative/kitty.conf";
  EXPECT_EQ(error_of(validate_original_state(relative)).kind(), lib::AppErrorKind::ValidationFailed);
  test::LanguageScope german(false);
  EXPECT_EQ(error_of(validate_original_state([&] {
              auto t = sample();
              // Picks a digit that differs from the present one in either case: '0' becomes '1',
              // and anything else becomes '0'.
              t.manifest_hash[0] = t.manifest_hash[0] == '0' ? '1' : '0';
              return t;
            }()))
                .text(),
            "der Ursprungszustand stimmt nicht mit seinem Verzeichnis überein");
}

TEST_F(OriginalState, StrictReadingRefusesMissingRepeatedAndTrailing) {
  const std::string text = serialize_original_state(sample()).value();
  // Parses, removes one member and writes the rest again, so the text stays well-formed JSON and
  // the missing member is the sole reason for a refusal.
  auto without = [&](const char* member) {
    auto j = platform::json::parse(text).value();
    j.erase(member);
    return platform::json::write_pretty(j);
  };
  // The repeated member is put in front of the text without its opening brace, so the object holds
  // manifest_hash twice. It is built as text because a parsed object could not hold both.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"no header", without("header")},
      {"no captured_at", without("captured_at")},
      {"no files", without("files")},
      {"no manifest_hash", without("manifest_hash")},
      {"repeated member", "{\"manifest_hash\": \"x\"," + text.substr(1)},
      {"text after the object", text + " {}"},
      {"not an object", "[]"},
  };
  for (const auto& [what, bad] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(error_of(parse_original_state(bad)).kind(), lib::AppErrorKind::Serialisation);
  }
  EXPECT_TRUE(parse_original_state(text + " \n\t")) << "white space after the object is fine";
  // Unknown members are accepted while known ones must be present exactly once, so a document with
  // additional members can still be read.
  auto extra = platform::json::parse(text).value();
  extra["comment"] = "unknown members are ignored";
  EXPECT_TRUE(parse_original_state(platform::json::write_pretty(extra)));
}

// The shape the program writes is read without a tree, every other text through the tree: each
// row gets the tree's answer either way, the same state or the same refusal.
TEST_F(OriginalState, EveryTextGetsTheAnswerOfTheFullReading) {
  const auto s = sample();
  const std::string text = serialize_original_state(s).value();
  const std::string content = std::get<lib::SavedRegular>(s.files[0].state).content_hex;
  const std::string hash = std::get<lib::SavedRegular>(s.files[0].state).hash;
  const auto replaced = [&](std::string_view what, std::string_view with) { return test::replaced_once(text, what, with); };
  std::string upper = content;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // One capital digit where sixteen are looked at together, one in the last few.
  std::string capital_early = content, capital_late = content;
  // Subtracting 0x20 turns a lower-case ASCII letter into its capital, 'c' (0x63) into 'C' (0x43).
  // The content has 34 hex digits and starts with 616c, so the early capital is at index 3, inside
  // the first sixteen; the late one is the final digit, index 33, in the two left over after two
  // groups of sixteen.
  capital_early[content.find_first_of("abcdef")] -= 0x20;
  capital_late[content.find_last_of("abcdef")] -= 0x20;
  std::string upper_hash = hash;
  for (char& c : upper_hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Takes the last member out together with the comma before it, then puts it right behind the
  // opening brace with a comma after it, so the text stays valid JSON in a different order.
  std::string reordered = replaced(",\n  \"manifest_hash\": \"" + s.manifest_hash + "\"", "");
  reordered.insert(1, "\"manifest_hash\": \"" + s.manifest_hash + "\",");
  // Has to match the written layout to the space, because the replacement searches for this exact
  // text.
  const std::string missing_state = "{\n        \"kind\": \"missing\"\n      }";
  struct Case {
    std::string name;
    std::string text;
    bool reads;
  };
  // The flag says whether the text reads, not whether the state is valid: an upper-case hash or
  // another schema version is accepted at this stage. Mode 420 is 0644 in decimal, and 4294967296
  // is 2^32, one more than 32 bits can hold.
  const std::vector<Case> cases = {
      {"as written", text, true},
      {"members in another order", reordered, true},
      {"escapes where the text has none", replaced("\"path\": \"/", "\"path\": \"\\/"), true},
      {"an unknown member", replaced("\"captured_at\"", "\"note\": [1, {\"a\": null}], \"captured_at\""), true},
      {"an unknown member of the header", replaced("\"schema_version\"", "\"x\": 1, \"schema_version\""), true},
      {"an unknown member of an entry", replaced("\"path\": ", "\"seen\": true, \"path\": "), true},
      {"an unknown member of a state", replaced("\"kind\": \"regular\"", "\"kind\": \"regular\", \"size\": 3"), true},
      {"a missing state with a hash", replaced(missing_state, "{\"kind\": \"missing\", \"hash\": \"00\"}"), true},
      {"content in upper case", replaced(content, upper), true},
      {"one capital digit early", replaced(content, capital_early), true},
      {"one capital digit late", replaced(content, capital_late), true},
      {"a hash in upper case", replaced(hash, upper_hash), true},
      {"a kind of another document", replaced("\"original_state\"", "\"snapshot\""), true},
      {"another schema version", replaced("\"schema_version\": 1", "\"schema_version\": 2"), true},
      {"a repeated member of a state", replaced("\"kind\": \"regular\"", "\"kind\": \"regular\", \"kind\": \"regular\""), false},
      {"a repeated member of an entry", replaced("\"path\": ", "\"state\": {}, \"path\": "), false},
      {"a state without its mode", replaced(",\n        \"mode\": 420", ""), false},
      {"a link with content instead of a target", replaced("\"target_hex\"", "\"content_hex\""), false},
      {"an unknown kind", replaced("\"kind\": \"missing\"", "\"kind\": \"gone\""), false},
      {"a mode with a fraction", replaced("\"mode\": 420", "\"mode\": 420.0"), false},
      {"a negative zero mode", replaced("\"mode\": 420", "\"mode\": -0"), false},
      {"a negative mode", replaced("\"mode\": 420", "\"mode\": -1"), false},
      {"a mode beyond 32 bits", replaced("\"mode\": 420", "\"mode\": 4294967296"), false},
      {"a path that is no text", replaced("\"path\": \"/", "\"path\": 7, \"p\": \"/"), false},
      {"hex that is no text", replaced("\"" + content + "\"", "null"), false},
      {"a time that is none", replaced("\"captured_at\": \"", "\"captured_at\": \"x"), false},
      {"a header that is no object", replaced("\"header\": {", "\"header\": 1, \"h\": {"), false},
      {"text after the document", text + " {}", false},
      {"a document that ends early", text.substr(0, text.size() - 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fast = parse_original_state(c.text);
    const auto tree = parse_original_state_as_tree(c.text);
    // Both readings are held against the expected flag before either value is used. ASSERT ends
    // the test here, because the comparison below would otherwise take a value or an error that is
    // not there.
    ASSERT_EQ(fast.has_value(), c.reads) << (fast ? std::string() : fast.error().text());
    ASSERT_EQ(tree.has_value(), c.reads);
    if (c.reads) {
      EXPECT_EQ(*fast, *tree);
    } else {
      // A refusal has to match in kind and wording too, so a user cannot tell which of the two
      // readings gave it.
      EXPECT_EQ(fast.error().kind(), tree.error().kind());
      EXPECT_EQ(fast.error().text(), tree.error().text());
    }
  }
  EXPECT_EQ(parse_original_state(text).value(), s);
}

TEST_F(OriginalState, NeverWrittenOverAndTheGuardTellsWhy) {
  // The folder does not exist yet, which the guard reports as nothing captured and not as a failed
  // read.
  const auto missing = require_original_state(folder());
  EXPECT_EQ(error_of(missing).kind(), lib::AppErrorKind::IstStateMissing);
  EXPECT_EQ(error_of(missing).text(), "no original state has been captured yet");
  {
    test::LanguageScope german(false);
    EXPECT_EQ(error_of(require_original_state(folder())).text(), "es wurde noch kein Ursprungszustand erfasst");
  }

  // Only the marker: present, so nothing is stored over it, but unreadable.
  fs::create_directories(folder());
  // A marker without a document counts as present. Writing is therefore refused with
  // IstStateProtected, and the guard reports that the state cannot be read instead of that none
  // was captured.
  std::ofstream(folder() / ".locked") << "locked\n";
  EXPECT_TRUE(ist_state_present(folder()));
  const auto refused = write_original_state(sample(), folder());
  EXPECT_EQ(error_of(refused).kind(), lib::AppErrorKind::IstStateProtected);
  EXPECT_EQ(error_of(refused).text(),
            "The original state at " + folder().string() + " already exists and cannot be overwritten");
  EXPECT_FALSE(fs::exists(folder() / "original.json"));
  const auto unreadable = require_original_state(folder());
  EXPECT_EQ(error_of(unreadable).kind(), lib::AppErrorKind::IstStateMissing);
  // The expected text is built from the loader's own error, so the test does not depend on how the
  // system words a missing file.
  const std::string io_text = lib::describe_app_error(error_of(load_original_state(folder())));
  EXPECT_EQ(error_of(unreadable).text(), "it cannot be read: " + io_text);

  // A stored document stays byte for byte.
  fs::remove(folder() / ".locked");
  // The marker has to be gone before this line, or storing would be refused as it was above.
  const fs::path doc = stored(sample());
  const std::string before = test::read_file(doc);
  EXPECT_TRUE(require_original_state(folder()));
  // The state offered is valid and differs by one second, so the refusal rests on the existing
  // document alone, and the unchanged bytes show that nothing was written before it.
  EXPECT_EQ(error_of(write_original_state(sample(kCaptured + std::chrono::seconds(1)), folder())).kind(),
            lib::AppErrorKind::IstStateProtected);
  EXPECT_EQ(test::read_file(doc), before);
}

// Two processes storing into one folder at once: one document, one refusal.
TEST_F(OriginalState, RacingWritersEndWithOneDocument) {
  for (int round = 0; round < 10; ++round) {
    fs::remove_all(folder());
    // The parent creates the folder before forking, so the children compete over the document and
    // not over creating the folder.
    fs::create_directories(folder());
    // The pipe serves as a starting gate. Each child blocks in read() until the last write end is
    // closed, then sees the end of the stream. A child therefore closes its own copy of the write
    // end first; otherwise it would wait for itself.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
      // Built before the fork, so the child has little left to do but write. The states differ by
      // i seconds, which tells afterwards whose document was stored.
      const auto state = sample(kCaptured + std::chrono::seconds(i));
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(go[1]);
        char c;
        (void)::read(go[0], &c, 1);
        // The outcome travels as the exit code: 0 for stored, 10 for refused because a state
        // exists, 20 for another error. _exit ends the child here, so it does not return into the
        // test runner and carry on with the parent's tests.
        auto r = write_original_state(state, folder());
        ::_exit(r ? 0 : r.error().kind() == lib::AppErrorKind::IstStateProtected ? 10 : 20);
      }
      children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);  // both start together
    std::vector<int> codes;
    for (pid_t pid : children) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      // A child ended by a signal gives -1, which matches neither expected code.
      codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    // Either child may win, so the codes are sorted before they are compared with {0, 10}.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{0, 10})) << "round " << round;
    auto loaded = load_original_state(folder());
    ASSERT_TRUE(loaded) << lib::describe_app_error(loaded.error());
    // Whoever won, the document must be complete and equal to one of the two states, not a
    // mixture.
    EXPECT_TRUE(*loaded == sample(kCaptured) || *loaded == sample(kCaptured + std::chrono::seconds(1)));
  }
}

TEST_F(OriginalState, ProfileIsWrittenOnceReadOnly) {
  const auto s = sample();
  stored(s);
  system::SystemInfo info;
  info.shells.push_back({"bash", "Bash", "/usr/bin/bash", "5.2", true});
  const auto profile = build_system_profile(info, home.home(), s.manifest_hash);
  EXPECT_FALSE(profile.late);
  ASSERT_TRUE(write_system_profile(profile, folder()));
  EXPECT_EQ(mode_of(folder() / "system-profile.json"), 0400u);
  auto loaded = system::load_system_profile(folder(), s.manifest_hash);
  // Two layers are checked: the outer one says that reading worked, the inner one that there is a
  // profile. The double dereference below needs both.
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ(**loaded, profile);
  // Offers a profile with other content for the same state, so a silent overwrite would show in
  // the comparison at the end.
  const auto again = write_system_profile(build_system_profile({}, home.home(), s.manifest_hash), folder());
  EXPECT_EQ(error_of(again).kind(), lib::AppErrorKind::IstStateProtected);
  EXPECT_EQ(error_of(again).text(), "the system profile of the original state already exists and cannot be replaced");
  EXPECT_EQ(**system::load_system_profile(folder(), s.manifest_hash), profile);
}

// Within one apply the profile too is parsed and checked once for the same bytes: another home
// written in between is read, the same bytes for another state are refused as a reading alone
// refuses them, and a removed profile is none.
TEST_F(OriginalState, WithinOneApplyAChangedProfileIsReadAgain) {
  const auto s = sample();
  stored(s);
  ASSERT_TRUE(write_system_profile(build_system_profile({}, home.home(), s.manifest_hash), folder()));
  const fs::path file = folder() / "system-profile.json";
  const lib::WorkMemo memo;
  // Fills the memo with the first profile, so the changed file below is tested against a
  // remembered result.
  EXPECT_EQ(load_state_profile(folder(), s.manifest_hash).value()->home, home.home());
  fs::permissions(file, fs::perms(0600));
  std::ofstream(file, std::ios::trunc)
      << system::serialize_system_profile(build_system_profile({}, "/home/other", s.manifest_hash)).value();
  EXPECT_EQ(load_state_profile(folder(), s.manifest_hash).value()->home, fs::path("/home/other"));
  // A value of the right length that is not this state's hash. The file is unchanged since the
  // last successful load, so a memo that looked at the bytes alone would wrongly hand the profile
  // out.
  const std::string other_state(64, 'f');
  const auto refused = load_state_profile(folder(), other_state);
  ASSERT_FALSE(refused);
  // The expected error comes from the plain loader, which keeps both ways of reading the profile
  // in step.
  EXPECT_EQ(lib::describe_app_error(refused.error()),
            lib::describe_app_error(system::load_system_profile(folder(), other_state).error()));
  fs::remove(file);
  // A removed profile is a successful answer without a value, not an error, and the remembered one
  // must not be returned in its place.
  EXPECT_FALSE(load_state_profile(folder(), s.manifest_hash).value());
}

void set_mtime(const fs::path& p, std::int64_t seconds) {
  // The file clock may count from another epoch than the system clock, so the Unix seconds are
  // converted before they are set.
  fs::last_write_time(p, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds))));
}

TEST_F(OriginalState, BackupListingKeepsOnlyBackupFilesNewestFirst) {
  const fs::path dir = home.home() / "Zarnwick-Sicherung";
  fs::create_directories(dir);
  // Each file holds the two bytes "{}", which is the size the listing reports, and gets a fixed
  // time so the order does not depend on how fast the test runs.
  const auto put = [&](const std::string& name, std::int64_t mtime) {
    std::ofstream(dir / name) << "{}";
    set_mtime(dir / name, mtime);
  };
  // Two names qualify. The others each break one rule: no hyphen after the prefix, another
  // extension, a symbolic link, and a folder. The link and the folder have fitting names, so the
  // file type has to be checked as well.
  put("Ausgangszustand-2025-03-07_142501.json", 1000);
  put("Ausgangszustand-2025-03-08_080000-2.json", 3000);
  put("Ausgangszustand2025-03-07.json", 2000);  // no hyphen after the prefix
  put("Ausgangszustand-.txt", 2000);
  fs::create_symlink("Ausgangszustand-2025-03-07_142501.json", dir / "Ausgangszustand-link.json");
  fs::create_directory(dir / "Ausgangszustand-folder.json");
  const auto listed = list_backup_files(dir);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].name, "Ausgangszustand-2025-03-08_080000-2.json");
  EXPECT_EQ(listed[1].name, "Ausgangszustand-2025-03-07_142501.json");
  // The time 1000 seconds is 16 minutes and 40 seconds after the start of 1970, hence 00:16:40.
  EXPECT_EQ(backup_file_entry_to_json(listed[1]).dump(),
            R"({"name":"Ausgangszustand-2025-03-07_142501.json","path":")" + (dir / listed[1].name).string() +
                R"(","size":2,"modified":"1970-01-01T00:16:40Z"})");
  // A folder that does not exist gives an empty list, so callers need not check for it first.
  EXPECT_TRUE(list_backup_files(home.home() / "absent").empty());
}

TEST_F(OriginalState, ArchiveListingKeepsValidStatesNewestFirst) {
  const fs::path archive = home.data() / "zarnwick/ist-archiv";
  // Each archived state has a folder of its own, named by its id. The profile is tied to the state
  // through the manifest hash, so it is built from the same sample.
  const auto archived = [&](const std::string& id, lib::Timestamp at, bool profile) {
    const auto s = sample(at);
    fs::create_directories(archive / id);
    EXPECT_TRUE(write_original_state(s, archive / id));
    if (profile) EXPECT_TRUE(write_system_profile(build_system_profile({}, home.home(), s.manifest_hash), archive / id));
  };
  archived("2025-03-01_100000", kCaptured - std::chrono::hours(24), true);
  archived("2025-03-02_100000", kCaptured, false);
  fs::create_directories(archive / "damaged");
  // This document parses, but its manifest hash does not belong to it, so the listing has to
  // validate each state and leave this one out instead of failing as a whole.
  std::ofstream(archive / "damaged/original.json") << serialize_original_state([&] {
    auto s = sample();
    s.manifest_hash = std::string(64, '0');
    return s;
  }()).value();
  // A plain file among the folders must be passed over too.
  std::ofstream(archive / "a-file") << "x";
  const auto listed = list_archived_states(archive);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, "2025-03-02_100000");
  EXPECT_FALSE(listed[0].has_profile);
  EXPECT_EQ(listed[1].id, "2025-03-01_100000");
  EXPECT_TRUE(listed[1].has_profile);
  // The file_count of 4 is the number of entries in sample(), the missing file included.
  EXPECT_EQ(archived_state_entry_to_json(listed[0]).dump(),
            R"({"id":"2025-03-02_100000","captured_at":"2025-03-07T14:25:01.123456789Z","file_count":4,"has_profile":false,"path":")" +
                (archive / "2025-03-02_100000").string() + "\"}");
}

}  // namespace
}  // namespace zarnwick::backup
