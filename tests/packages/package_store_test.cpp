// The record of installed packages: its lenient reading, its exact written form and the
// procedures around an installation and a removal.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib/app_error.hpp"
#include "lib/lang_guard.hpp"
#include "packages/package_store.hpp"
#include "stub_backend.hpp"
#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::packages {
namespace {
namespace fs = std::filesystem;
using lib::AppErrorKind;

using Language = test::LanguageScope;

// Drives the record of installed packages through a real JSON file under a temporary home. A test
// typically prepares the file as raw text or through save_package_store, runs one operation and
// loads the file again, so the checks see what reached the disk. In the recording tests a
// StubBackend stands in for the package manager, and its answer decides whether the record ends up
// verified. The removal tests follow the same flag, which is cleared before a removal and restored
// afterwards depending on the error. The list operations and the name rule are tested without a
// file.
class PackageStoreTest : public ::testing::Test {
 protected:
  test::TempHome home_;
  fs::path store_ = home_.data() / "zarnwick/installed_packages.json";
  // home_.write is given a path relative to the home folder, hence the conversion from the
  // absolute store_.
  void write_store(const std::string& text) { home_.write(fs::relative(store_, home_.home()), text); }
  PackageStore load_ok() {
    // A failed load is reported as a test failure, and an empty store is returned in its place, so
    // the caller never reads the value of a failed result.
    auto s = load_package_store(store_);
    EXPECT_TRUE(s.has_value()) << (s ? "" : lib::describe_app_error(s.error()));
    return s.value_or(PackageStore{});
  }
};

// The manager and the time are fixed, so whole records can be compared with ==.
PackageMetadataRecord rec(std::string name, std::optional<std::string> version, bool verified) {
  return {std::move(name), "apt", "2026-01-02T03:04:05.120+00:00", std::move(version), verified};
}

TEST_F(PackageStoreTest, ReadsLenientlyAndInBothForms) {
  struct Case {
    std::string text;
    std::vector<PackageMetadataRecord> expected;
  };
  // Objects may leave out the version and the flag, which then read as no version and verified,
  // may carry unknown keys and may list their keys in any order. Records may also be arrays in the
  // order name, manager, time, version, flag, and the store itself may be an array whose one
  // element is the package list. A file of zero bytes counts as an empty store.
  const std::vector<Case> cases = {
      {R"({"packages":[{"name":"kitty","package_manager":"apt","installed_at":"2026-01-02T03:04:05.120+00:00"}]})",
       {rec("kitty", std::nullopt, true)}},
      {R"({"extra":1,"packages":[{"verified":false,"name":"kitty","package_manager":"apt",
           "installed_at":"2026-01-02T03:04:05.120+00:00","version_at_install":null,"note":"x"}]})",
       {rec("kitty", std::nullopt, false)}},
      {R"({"packages":[["kitty","apt","2026-01-02T03:04:05.120+00:00","0.26",true]]})", {rec("kitty", "0.26", true)}},
      {R"([[["kitty","apt","2026-01-02T03:04:05.120+00:00",null,false]]])", {rec("kitty", std::nullopt, false)}},
      {R"({"packages":[]})", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    write_store(c.text);
    EXPECT_EQ(load_ok().packages, c.expected) << c.text;
  }
  fs::remove(store_);
  EXPECT_EQ(load_ok().packages.size(), 0u) << "a missing file is an empty store";
}

TEST_F(PackageStoreTest, RefusesWhatIsNoPlainSmallJsonFile) {
  const std::string valid = R"({"packages":[]})";
  struct Case {
    std::string what;
    std::function<void()> make;
    AppErrorKind kind;
    std::string text_start;
  };
  // A link, a folder and an oversized file share this one message, so the cases below differ only
  // in how the path is prepared.
  const std::string plain = "package record is not a plain file of at most 1 MiB: " + store_.string();
  // White space alone is an error although a file of zero bytes is accepted: it reaches the JSON
  // parser, which finds no value in it.
  const std::vector<Case> cases = {
      {"white space only", [&] { write_store("  \n"); }, AppErrorKind::Serialisation, "EOF while parsing"},
      {"malformed", [&] { write_store(R"({"packages":[{"name":"x"}]})"); }, AppErrorKind::Serialisation,
       "missing field `package_manager`"},
      {"missing packages", [&] { write_store("{}"); }, AppErrorKind::Serialisation, "missing field `packages`"},
      {"link to a valid file",
       [&] {
         // The target would load without trouble by itself, so the refusal can come only from the
         // link.
         const auto real = home_.write("real.json", valid);
         fs::create_directories(store_.parent_path());
         fs::create_symlink(real, store_);
       },
       AppErrorKind::ValidationFailed, plain},
      {"a folder", [&] { fs::create_directories(store_); }, AppErrorKind::ValidationFailed, plain},
      {"over 1 MiB", [&] { write_store(valid + std::string(1024 * 1024 + 1 - valid.size(), ' ')); },
       AppErrorKind::ValidationFailed, plain},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    // remove_all is needed because an earlier case may have left a folder here. Of a link it
    // removes just the link, not its target.
    fs::remove_all(store_, ec);
    c.make();
    // The content is kept to show that a refused load does not repair or empty the file. A folder
    // has no content to compare and gives an empty string.
    const std::string before = fs::is_regular_file(store_) ? test::read_file(store_) : "";
    auto s = load_package_store(store_);
    ASSERT_FALSE(s.has_value()) << c.what;
    EXPECT_EQ(s.error().kind(), c.kind) << c.what;
    EXPECT_THAT(s.error().text(), ::testing::StartsWith(c.text_start)) << c.what;
    if (fs::is_regular_file(store_)) EXPECT_EQ(test::read_file(store_), before) << c.what << ": left untouched";
  }
  // Exactly 1 MiB is still read.
  fs::remove_all(store_);
  // The JSON is 15 bytes long and trailing blanks are valid, so 1048561 of them bring the file to
  // exactly 1048576 bytes. The refused case above is one byte longer, which pins the limit from
  // both sides.
  write_store(valid + std::string(1024 * 1024 - valid.size(), ' '));
  EXPECT_TRUE(load_package_store(store_).has_value());
}

TEST_F(PackageStoreTest, WritesThePrettyFormAndKeepsTheFileMode) {
  const std::vector<PackageMetadataRecord> records = {rec("kitty", "0.26.5-5", true), rec("g++", std::nullopt, false)};
  ASSERT_TRUE(save_package_store(store_, records).has_value());
  // The comparison is byte for byte: two blanks of indent, fields in a fixed order, a missing
  // version written as null, and no newline at the end.
  EXPECT_EQ(test::read_file(store_), R"({
  "packages": [
    {
      "name": "kitty",
      "package_manager": "apt",
      "installed_at": "2026-01-02T03:04:05.120+00:00",
      "version_at_install": "0.26.5-5",
      "verified": true
    },
    {
      "name": "g++",
      "package_manager": "apt",
      "installed_at": "2026-01-02T03:04:05.120+00:00",
      "version_at_install": null,
      "verified": false
    }
  ]
})");
  EXPECT_EQ(load_ok().packages, records);
  // The compact form is the bare array of records, without the "packages" object around it.
  EXPECT_EQ(package_records_compact_json(records),
            R"([{"name":"kitty","package_manager":"apt","installed_at":"2026-01-02T03:04:05.120+00:00",)"
            R"("version_at_install":"0.26.5-5","verified":true},{"name":"g++","package_manager":"apt",)"
            R"("installed_at":"2026-01-02T03:04:05.120+00:00","version_at_install":null,"verified":false}])");
  // The mode is changed between two saves, so the next check shows that saving over an existing
  // file keeps its mode and does not set one of its own.
  fs::permissions(store_, fs::perms(0644));
  ASSERT_TRUE(save_package_store(store_, {}).has_value());
  EXPECT_EQ(fs::status(store_).permissions(), fs::perms(0644));
  EXPECT_EQ(test::read_file(store_), "{\n  \"packages\": []\n}");
}

TEST(PackageRecords, OperationsOnNamesWithRepeatedRecords) {
  // The name "a" appears twice, with the verified record first and the unverified one last, so the
  // checks below show how repeated names are treated.
  std::vector<PackageMetadataRecord> r = {rec("a", "1", true), rec("b", "2", false), rec("a", "3", false)};
  EXPECT_TRUE(store_has_package(r, "a"));
  EXPECT_FALSE(store_has_package(r, "A"));
  // One verified record is enough, even though the later "a" is unverified.
  EXPECT_TRUE(is_package_recorded_verified(r, "a"));
  EXPECT_FALSE(is_package_recorded_verified(r, "b"));
  // The result says whether the name was found. Afterwards no "a" is verified: the first was just
  // cleared and the last was false from the start.
  EXPECT_TRUE(set_package_verified(r, "a", false));
  EXPECT_FALSE(r[0].verified);
  EXPECT_FALSE(is_package_recorded_verified(r, "a"));
  EXPECT_FALSE(set_package_verified(r, "zzz", true));

  // An existing record is replaced where it stands, at index 1, with a new manager, version and
  // time, and it becomes verified again. An unknown name is appended at the end, as "c" shows
  // below.
  upsert_package_record(r, "b", "dnf", "9");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].name, "b");
  EXPECT_EQ(r[1].package_manager, "dnf");
  EXPECT_EQ(r[1].version_at_install, "9");
  EXPECT_TRUE(r[1].verified);
  EXPECT_NE(r[1].installed_at, "2026-01-02T03:04:05.120+00:00");
  // The time is the current one, so only its form can be checked: UTC written as +00:00, with no
  // fraction or one of 3, 6 or 9 digits.
  EXPECT_TRUE(std::regex_match(r[1].installed_at,
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
      << r[1].installed_at;
  upsert_package_record(r, "c", "apt", std::nullopt);
  EXPECT_EQ(r.back().name, "c");
  EXPECT_TRUE(r.back().verified);

  // Both "a" records go in one call, and the others keep their order.
  remove_package_records(r, "a");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].name, "b");
  EXPECT_EQ(r[1].name, "c");
}

TEST_F(PackageStoreTest, RecordingConfirmsOrKeepsAnUnconfirmedRecord) {
  ASSERT_TRUE(save_package_store(store_, {rec("first", "1", true), rec("kitty", "0.1", true)}).has_value());
  test::StubBackend backend;
  // The stub reports the package as installed with version 0.26, which must replace the 0.1 saved
  // above.
  backend.answer = [](std::string_view n) { return lib::Result<PackageStatus>(PackageStatus{std::string(n), true, "0.26", false}); };
  ASSERT_TRUE(record_installed_package(store_, "kitty", backend).has_value());
  auto s = load_ok();
  ASSERT_EQ(s.packages.size(), 2u);
  EXPECT_EQ(s.packages[1].name, "kitty");
  EXPECT_EQ(s.packages[1].version_at_install, "0.26");
  EXPECT_TRUE(s.packages[1].verified);

  for (bool english : {true, false}) {
    Language lang(english);
    // The package manager ran, but the query says the package is not there. The call fails and
    // still leaves a record behind.
    backend.answer = [](std::string_view n) { return lib::Result<PackageStatus>(PackageStatus{std::string(n), false, {}, {}}); };
    auto r = record_installed_package(store_, "fish", backend);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), AppErrorKind::Internal);
    EXPECT_EQ(r.error().text(),
              english ? "Package 'fish' ran through the package manager but could not be verified as installed. "
                        "Zarnwick kept an unconfirmed record (it will never remove the package on its own); please "
                        "check the package state."
                      : "Das Paket „fish“ lief durch den Paketmanager, ließ sich aber nicht als installiert "
                        "bestätigen. Zarnwick hat einen unbestätigten Eintrag behalten (es entfernt das Paket nie "
                        "von selbst); bitte prüfe den Paketstand.");
    s = load_ok();
    // Still three in the second round: the "fish" record from the first round is replaced, not
    // added again.
    ASSERT_EQ(s.packages.size(), 3u);
    // The time cannot be known in advance, so the record's own value is used and the comparison
    // covers the other four fields.
    EXPECT_EQ(s.packages[2], (PackageMetadataRecord{"fish", "apt", s.packages[2].installed_at, std::nullopt, false}));
  }
  // A query error is handed on and the record stays unconfirmed.
  backend.answer = [](std::string_view) { return lib::Result<PackageStatus>(lib::Unexpected(lib::AppError::internal("q"))); };
  auto r = record_installed_package(store_, "kitty", backend);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), lib::AppError::internal("q"));
  // This record was verified a moment ago, so a failed query must not leave the old confirmation
  // standing.
  EXPECT_FALSE(is_package_recorded_verified(load_ok().packages, "kitty"));
}

TEST(PackageRecording, ASaveFailureSaysThePackageWasInstalled) {
  test::TempHome home;
  test::StubBackend backend;
  // /dev/null is a device and not a folder, so nothing can be created below it and the save fails
  // whatever the user's rights are.
  const fs::path store = "/dev/null/zarnwick/installed_packages.json";
  for (bool english : {true, false}) {
    Language lang(english);
    auto r = record_installed_package(store, "kitty", backend);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), AppErrorKind::Internal);
    // Only the beginning and the end are compared, which leaves the system's error text in the
    // middle open.
    EXPECT_THAT(r.error().text(),
                ::testing::StartsWith(english ? "Package 'kitty' was installed, but Zarnwick could not record it (I/O error: "
                                              : "Das Paket „kitty“ wurde installiert, aber Zarnwick konnte es nicht "
                                                "vermerken (I/O error: "));
    EXPECT_THAT(r.error().text(), ::testing::EndsWith(english ? "). Please check the package state."
                                                              : "). Bitte prüfe den Paketstand."));
  }
}

TEST_F(PackageStoreTest, RemovalGuardKeepsATimedOutRemovalUnconfirmed) {
  ASSERT_TRUE(save_package_store(store_, {rec("kitty", "1", true)}).has_value());
  // A cancelled prompt means that the removal never ran, so the earlier confirmation still holds
  // and is restored.
  const auto cancelled = lib::AppError::privilege_denied("Privilege elevation was cancelled or dismissed by the user");
  // After a timeout the package may or may not be gone, so the record has to stay unconfirmed. The
  // "[timeout]" marker at the start of the text is what distinguishes this error.
  const auto timed_out = lib::AppError::internal("[timeout] Privileged action 'x' did not finish in 30 minutes");

  ASSERT_TRUE(mark_package_unverified(store_, "kitty").has_value());
  EXPECT_FALSE(load_ok().packages[0].verified);
  restore_package_verification(store_, "kitty", cancelled);
  EXPECT_TRUE(load_ok().packages[0].verified);

  ASSERT_TRUE(mark_package_unverified(store_, "kitty").has_value());
  restore_package_verification(store_, "kitty", timed_out);
  EXPECT_FALSE(load_ok().packages[0].verified);
  // The marker counts only in an internal error.
  restore_package_verification(store_, "kitty", lib::AppError::privilege_denied("[timeout]"));
  EXPECT_TRUE(load_ok().packages[0].verified);

  // No record: nothing changes, nothing is written.
  fs::remove(store_);
  // An unrecorded package is no error, and the call does not create the file just to say so.
  ASSERT_TRUE(mark_package_unverified(store_, "kitty").has_value());
  EXPECT_FALSE(fs::exists(store_));
  // An unreadable store stops the removal before it starts.
  write_store("{");
  EXPECT_FALSE(mark_package_unverified(store_, "kitty").has_value());
}

TEST(PackageNames, GeneralRule) {
  // The longest accepted name has 128 characters; the list below refuses 129. A digit may come
  // first, while "-", "." and "@" may not, although "@" is accepted further in.
  for (const std::string& ok : std::vector<std::string>{"lib32-glibc", "g++", "python3.12", "perl:any", "a@b", "0ad", "x", std::string(128, 'a')})
    EXPECT_TRUE(is_valid_package_name(ok)) << ok;
  for (const std::string& bad : std::vector<std::string>{"", " kitty", "kitty ", "-x", ".x", "@x", "a/b", std::string(129, 'a'), "kätzchen",
                                "a b", "a\tb", "a$b", "a;b"})
    EXPECT_FALSE(is_valid_package_name(bad)) << bad;
}

}  // namespace
}  // namespace zarnwick::packages
