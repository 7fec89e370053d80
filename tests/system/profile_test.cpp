/*
 * Tests how a system profile is written, validated and read back. Most cases start from one small
 * valid profile, turn it into JSON text, damage or vary that text, and compare the result or the
 * exact error message. Where the loader is tested, the text first goes into a temporary folder
 * under the fixed file name, and the loader is given the hash the profile has to carry. A loaded
 * result has two layers: the outer one tells failure from success, the inner one tells a profile
 * from the absence of one. The reader is also held against a second reader that goes through a
 * JSON tree, and both must agree on good and bad texts alike.
 */
#include "system/profile.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lib/files.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::system {
namespace {

namespace fs = std::filesystem;
using test::TempHome;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Switches the process-wide message language for one scope. The constructor swaps in the new value
// and keeps the previous one, and the destructor puts it back, also when a failed ASSERT leaves
// the test early. Without that, later tests would see messages in the wrong language.
struct Language {
  explicit Language(bool english) : old(lib::ui_language_english.exchange(english)) {}
  ~Language() { lib::ui_language_english = old; }
  bool old;
};

// The hash that sample() carries and that the loader is told to expect, so an unchanged sample
// passes validation.
const std::string kHash(64, 'a');

// Dereferences the parse result unchecked, so `text` has to be a valid RFC 3339 time.
lib::Timestamp at(std::string_view text) { return *lib::parse_rfc3339(text); }

// The smallest profile the tests need: valid for kHash, with one terminal and one font. Everything
// not set here keeps its default, which is why the written text shows `late` as false and
// `distribution` as null.
SystemProfile sample() {
  SystemProfile p;
  p.captured_at = at("2026-03-04T05:06:07Z");
  p.home = "/home/anna";
  p.ist_manifest_hash = kHash;
  p.system.session_type = SessionType::Wayland;
  p.system.desktop_environment = DesktopEnvironment::of(DesktopEnvironment::Kind::Gnome);
  p.system.terminals = {{"kitty", "Kitty", "/usr/bin/kitty", "0.26.5", true}};
  p.system.fonts = {"Hack"};
  return p;
}

// Puts `text` where the loader looks for it inside `folder`, replacing an earlier file. The stream
// is a temporary, so it is flushed and closed at the end of the statement and a load right after
// it sees the whole text.
void store(const fs::path& folder, const std::string& text) {
  fs::create_directories(folder);
  std::ofstream(folder / "system-profile.json", std::ios::binary) << text;
}

TEST(SystemProfile, WrittenAndReadBackUnchanged) {
  TempHome home;
  // Zero, three, six and nine digits after the second. The fraction must come back with the same
  // number of digits, so .120 keeps its last zero and is not shortened to .12.
  for (const char* when : {"2026-03-04T05:06:07Z", "2026-03-04T05:06:07.120Z", "2026-03-04T05:06:07.000123Z",
                           "2026-03-04T05:06:07.000000001Z"}) {
    SystemProfile p = sample();
    p.captured_at = at(when);
    auto text = serialize_system_profile(p);
    ASSERT_TRUE(text.has_value());
    // Comparing the start of the text literally pins the member order, the two-space indentation
    // and the writing of an absent value as null instead of leaving it out.
    EXPECT_THAT(*text, StartsWith("{\n  \"schema_version\": 1,\n  \"captured_at\": \"" + std::string(when) +
                                  "\",\n  \"home\": \"/home/anna\",\n  \"ist_manifest_hash\": \"" + kHash +
                                  "\",\n  \"late\": false,\n  \"system\": {\n    \"distribution\": null,"));
    // The text ends with the closing brace, without a line break after it.
    EXPECT_EQ(text->back(), '}');
    store(home.root() / "ist-state", *text);
    auto loaded = load_system_profile(home.root() / "ist-state", kHash);
    ASSERT_TRUE(loaded.has_value()) << lib::describe_app_error(loaded.error());
    ASSERT_TRUE(loaded->has_value());
    // One star takes the value out of the result, the other the profile out of the optional. Both
    // were asserted just above.
    EXPECT_EQ(**loaded, p) << when;
  }
  SystemProfile bad = sample();
  // The byte 0xff occurs nowhere in valid UTF-8, so this path cannot become a JSON string. Writing
  // has to fail instead of storing a changed path.
  bad.home = fs::path("/home/\xff");
  EXPECT_EQ(serialize_system_profile(bad).error(), "path contains invalid UTF-8 characters");
}

TEST(SystemProfile, ValidationInOrderAndInBothLanguages) {
  struct Case {
    std::uint32_t version;
    std::string hash;
    std::string code;
    std::string english;
    std::string german;
  };
  // The first row has both a wrong version and a wrong hash and expects the version message, which
  // fixes the order of the two checks. The row of capital letters shows that the hash is compared
  // with case, and the one with a trailing space that nothing is trimmed.
  const std::vector<Case> cases = {
      {2, std::string(64, 'b'), "validation_failed", "unsupported system profile version: 2",
       "nicht unterstützte Version des Systemprofils: 2"},
      {0, kHash, "validation_failed", "unsupported system profile version: 0",
       "nicht unterstützte Version des Systemprofils: 0"},
      {1, std::string(64, 'A'), "snapshot_integrity_failed",
       "the system profile does not belong to this original state",
       "das Systemprofil gehört nicht zu diesem Ursprungszustand"},
      {1, kHash + " ", "snapshot_integrity_failed",
       "the system profile does not belong to this original state",
       "das Systemprofil gehört nicht zu diesem Ursprungszustand"},
  };
  TempHome home;
  for (const auto& c : cases) {
    SystemProfile p = sample();
    p.schema_version = c.version;
    p.ist_manifest_hash = c.hash;
    // Writing does not check version or hash, so an unacceptable profile can be stored here and is
    // refused only on loading.
    store(home.root() / "s", *serialize_system_profile(p));
    for (bool english : {true, false}) {
      // Has to be in place before the load and stay until the texts are compared. It ends with
      // each pass of the loop, so the next pass starts from the previous language.
      Language lang(english);
      auto r = load_system_profile(home.root() / "s", kHash);
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().code(), c.code);
      EXPECT_EQ(r.error().text(), english ? c.english : c.german);
      // Loading must hand on the error of the validation unchanged, so both calls are compared in
      // the same language.
      EXPECT_EQ(validate_system_profile(p, kHash).error(), r.error());
    }
  }
  EXPECT_TRUE(validate_system_profile(sample(), kHash).has_value());
}

// Having no profile is a normal state, not an error: the outer result succeeds and the inner
// optional is empty. A missing folder counts the same way.
TEST(SystemProfile, MissingFileOrBrokenLinkIsNoProfile) {
  TempHome home;
  fs::path folder = home.root() / "ist-state";
  fs::create_directories(folder);
  auto none = load_system_profile(folder, kHash);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  // The link itself exists but its target does not, so looking only at whether the name is present
  // in the folder would give the wrong answer.
  fs::create_symlink(folder / "gone.json", folder / "system-profile.json");
  auto dangling = load_system_profile(folder, kHash);
  ASSERT_TRUE(dangling.has_value());
  EXPECT_FALSE(dangling->has_value());
  EXPECT_FALSE(load_system_profile(home.root() / "no-such-folder", kHash)->has_value());
}

TEST(SystemProfile, CappedReaderRefusals) {
  TempHome home;
  // A folder in the file's place.
  fs::path folder = home.root() / "a";
  fs::create_directories(folder / "system-profile.json");
  auto dir = load_system_profile(folder, kHash);
  ASSERT_FALSE(dir.has_value());
  EXPECT_EQ(dir.error().kind(), lib::AppErrorKind::Io);
  // The loader passes on the very error of the capped reader, so reading the same path directly
  // gives an equal one.
  EXPECT_EQ(dir.error(), lib::read_file_capped(folder / "system-profile.json", kSystemProfileCap).error());

  // One byte over 256 MiB (sparse): refused by its size, not read.
  fs::path big = home.root() / "b";
  fs::create_directories(big);
  int fd = ::open((big / "system-profile.json").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // Lengthens the empty file to one byte above the cap without writing any data, which keeps the
  // test quick and small on disk.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSystemProfileCap + 1)), 0);
  ::close(fd);
  auto start = std::chrono::steady_clock::now();
  auto over = load_system_profile(big, kHash);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind(), lib::AppErrorKind::Io);
}

TEST(SystemProfile, ReadingRules) {
  auto text = *serialize_system_profile(sample());
  // Changes the first occurrence in a copy of the text, so each row below has a single fault and
  // does not affect the others.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    auto pos = t.find(from);
    EXPECT_NE(pos, std::string::npos) << from;
    return t.replace(pos, from.size(), to);
  };
  // An offset other than Z reads as the same moment in UTC.
  auto offset = read_system_profile(replace("2026-03-04T05:06:07Z", "2026-03-04T07:06:07+02:00"));
  ASSERT_TRUE(offset.has_value()) << offset.error();
  EXPECT_EQ(offset->captured_at, at("2026-03-04T05:06:07Z"));
  // late true is passed on; a snapshot without desktop_environment reads it as absent.
  auto late = read_system_profile(replace("\"late\": false", "\"late\": true"));
  EXPECT_TRUE(late->late);
  auto no_desktop = read_system_profile(replace("\"desktop_environment\": \"Gnome\",", ""));
  ASSERT_TRUE(no_desktop.has_value()) << no_desktop.error();
  EXPECT_FALSE(no_desktop->system.desktop_environment.has_value());

  struct Case {
    std::string text;
    std::string start;
  };
  // Each row gives the beginning of the message, as the position follows it. 4294967296 is 2 to
  // the power of 32, one more than a u32 can hold. The row with an empty beginning fits any
  // message, so there only the refusal and the position are checked.
  const std::vector<Case> cases = {
      {replace("  \"late\": false,\n", ""), "missing field `late`"},
      {replace("\"schema_version\": 1", "\"schema_version\": -1"),
       "invalid value: integer `-1`, expected u32"},
      {replace("\"schema_version\": 1", "\"schema_version\": 4294967296"),
       "invalid value: integer `4294967296`, expected u32"},
      {replace("\"schema_version\": 1", "\"schema_version\": \"1\""),
       "invalid type: string \"1\", expected u32"},
      {replace("2026-03-04T05:06:07Z", "yesterday"), "not an RFC 3339 date and time"},
      {replace("2026-03-04T05:06:07Z", "2026-03-04T05:06:07"), "not an RFC 3339 date and time"},
      {replace("\"session_type\": \"Wayland\"", "\"session_type\": \"wayland\""),
       "unknown variant `wayland`"},
      {replace("\"late\": false", "\"late\": false, \"late\": true"), "duplicate field `late`"},
      {text + "\n{}", ""},
      {"[1, \"2026-03-04T05:06:07Z\", \"/h\", \"x\", false]",
       "invalid length 5, expected struct SystemProfile with 6 elements"},
      {"7", "invalid type: integer `7`, expected struct SystemProfile"},
  };
  for (const auto& c : cases) {
    auto r = read_system_profile(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_THAT(r.error(), StartsWith(c.start));
    EXPECT_THAT(r.error(), ContainsRegex(" at line [0-9]+ column [0-9]+$"));
  }
  // A fault deep inside the snapshot is placed there, not at the end of the profile.
  auto deep = read_system_profile(replace("\"available\": true", "\"available\": 1"));
  EXPECT_THAT(deep.error(), StartsWith("invalid type: integer `1`, expected a boolean at line "));
  EXPECT_THAT(deep.error(), ::testing::Not(HasSubstr("at line 1 ")));

  // Loading turns reading faults into Serialisation errors.
  TempHome home;
  store(home.root() / "s", replace("  \"late\": false,\n", ""));
  auto loaded = load_system_profile(home.root() / "s", kHash);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().kind(), lib::AppErrorKind::Serialisation);
  EXPECT_THAT(loaded.error().text(), StartsWith("missing field `late` at line"));
}

// The shape the program writes is read without a tree, every other text through the tree: each
// row gets the tree's answer either way, the same profile or the same message.
TEST(SystemProfile, EveryTextGetsTheAnswerOfTheFullReading) {
  SystemProfile full = sample();
  full.late = true;
  full.system.distribution = DistributionInfo{"debian", {"ubuntu", "mint"}, "Debian", "Debian 12", "12", std::nullopt,
                                              DistributionFamily::Debian};
  // The quotes in the name have to be escaped in JSON, so reading this profile back also covers
  // strings that contain escapes.
  full.system.desktop_environment = DesktopEnvironment::other_named("Budgie \"x\"");
  full.system.compositor = CompositorInfo{CompositorKind::of(CompositorKind::Kind::Mutter), "mutter", "44.1"};
  full.system.package_manager = PackageManagerInfo{PackageManagerKind::Apt, {PackageManagerKind::Apt, PackageManagerKind::Nix}};
  full.system.active_terminal = full.system.terminals.front();
  full.system.shells = {{"bash", "Bash", "/usr/bin/bash", std::nullopt, true}, {"fish", "Fish", std::nullopt, std::nullopt, false}};
  full.system.optional_programs = {{"fastfetch", "fastfetch", std::nullopt, "2.1", false}};
  full.system.nerd_fonts = {"Hack Nerd Font", "Fira Code Nerd Font"};
  const std::string text = *serialize_system_profile(full);
  const std::string plain = *serialize_system_profile(sample());
  // Works on the full text unless `in` points to another one. When `from` is not found the failure
  // is recorded and the copy returned unchanged, because std::string::replace throws for a
  // position past the end.
  auto replace = [&](const std::string& from, const std::string& to, const std::string* in = nullptr) {
    std::string t = in ? *in : text;
    auto pos = t.find(from);
    EXPECT_NE(pos, std::string::npos) << from;
    if (pos != std::string::npos) t.replace(pos, from.size(), to);
    return t;
  };
  std::string reordered = replace("  \"late\": true,\n", "");
  // Index 1 is right behind the opening brace, so the member removed above comes back as the first
  // one.
  reordered.insert(1, "\"late\": true,");
  // The rows state no expected outcome: some texts are valid and some are not, and what counts is
  // that both readers treat them alike. A new row therefore needs only a name and a text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"every member filled", text},
      {"members left null", plain},
      {"members in another order", reordered},
      {"an optional member left out", replace("\"active_shell\": null,", "", &plain)},
      {"escapes where the text has none", replace("\"/home/anna\"", "\"\\/home\\/anna\"")},
      {"an unknown member", replace("\"late\"", "\"note\": [1, {\"a\": null}], \"late\"")},
      {"an unknown member of a component", replace("\"available\": true", "\"available\": true, \"seen\": 2")},
      {"a name as a one-member object", replace("\"session_type\": \"Wayland\"", "\"session_type\": {\"Wayland\": null}")},
      {"the other variant without its text", replace("{\n      \"Other\": \"Budgie \\\"x\\\"\"\n    }", "\"Other\"")},
      {"the other variant with a number", replace("\"Budgie \\\"x\\\"\"", "5")},
      {"a one-member object of two members", replace("\"Other\": ", "\"Kde\": null, \"Other\": ")},
      {"an unknown family", replace("\"family\": \"Debian\"", "\"family\": \"Gentoo\"")},
      {"a list that is a text", replace("\"id_like\": [", "\"id_like\": \"x\", \"i\": [")},
      {"a required member left out", replace("\"shells\": [", "\"shell\": [")},
      {"a repeated member deep inside", replace("\"raw\": \"mutter\"", "\"raw\": \"mutter\", \"raw\": \"m\"")},
      {"a component without a name", replace("\"name\": \"Bash\"", "\"nom\": \"Bash\"")},
      {"a path that is a number", replace("\"/usr/bin/bash\"", "7")},
      {"a schema version with a fraction", replace("\"schema_version\": 1", "\"schema_version\": 1.0")},
      {"a negative zero schema version", replace("\"schema_version\": 1", "\"schema_version\": -0")},
      {"a schema version beyond 32 bits", replace("\"schema_version\": 1", "\"schema_version\": 4294967296")},
      {"a time that is none", replace("2026-03-04T05:06:07Z", "yesterday")},
      {"a late that is no boolean", replace("\"late\": true", "\"late\": 1")},
      {"an array instead of the record", "[1, \"2026-03-04T05:06:07Z\", \"/h\", \"x\", false, null]"},
      {"text after the document", text + " {}"},
      {"a document that ends early", text.substr(0, text.size() - 1)},
  };
  for (const auto& [name, t] : cases) {
    SCOPED_TRACE(name);
    const auto fast = read_system_profile(t);
    const auto tree = read_system_profile_as_tree(t);
    // If only one reader succeeded, the message shows the error of the other, the one that refused
    // the text.
    ASSERT_EQ(fast.has_value(), tree.has_value()) << (fast ? tree.error() : fast.error());
    if (fast) EXPECT_EQ(*fast, *tree);
    else EXPECT_EQ(fast.error(), tree.error());
  }
  // Agreement alone would also hold if both readers made the same mistake, so the two unmodified
  // texts are compared with the profiles they were written from.
  EXPECT_EQ(read_system_profile(text).value(), full);
  EXPECT_EQ(read_system_profile(plain).value(), sample());
}

// Here the profile arrives as a parsed JSON value instead of a text. Null stands for no profile,
// and messages carry no line and column, since a value no longer knows its place in a text.
TEST(SystemProfile, ProfileMemberOfALargerDocument) {
  auto none = deserialize_system_profile(Json(nullptr));
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  auto value = *system_profile_to_json(sample());
  auto back = deserialize_system_profile(value);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(**back, sample());
  value.erase("home");
  EXPECT_EQ(deserialize_system_profile(value).error(), "missing field `home`");
  EXPECT_EQ(deserialize_system_profile(Json("x")).error(),
            "invalid type: string \"x\", expected struct SystemProfile");
}

}  // namespace
}  // namespace zarnwick::system
