// The archive guard: listing checks, the hostile-archive battery made at test time with tar and
// Python's tarfile and zipfile, the watched unpacking and the check of the unpacked tree.
#include "import/archive_guard.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "lib/lang_guard.hpp"
#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::import {
namespace {
namespace fs = std::filesystem;
using lib::AppErrorKind;
using test::error_of;
using Clock = std::chrono::steady_clock;

using Language = test::LanguageScope;

// This text and kUnreadableListing have no English form. The tests expect them unchanged under
// both languages.
const std::string kUnsafeListing =
    "Die Dateiliste des Archivs konnte nicht sicher gelesen werden; das Archiv wurde nicht entpackt.";
const std::string kUnreadableListing =
    "Die Dateiliste des Archivs konnte nicht gelesen werden (beschädigtes oder nicht unterstütztes Archiv); "
    "es wurde nicht entpackt.";
// The line is the whole listing line of the first link, without the white space around it. This
// refusal is German whatever the language, so the English tests use it too.
std::string links_refusal(const std::string& line) {
  return "Das Archiv enthält Verknüpfungen (" + line +
         ") und wurde nicht entpackt. Entpacke es selbst und öffne den Ordner.";
}

// Checks the kind and hands back the text. The kind check does not stop the test, so a wrong kind
// and a wrong text both show up. Errors of the kind Io need error_of instead.
template <class T>
std::string refusal_of(const lib::Result<T>& r) {
  const auto e = error_of(r);
  EXPECT_EQ(e.kind(), AppErrorKind::ValidationFailed) << e.code() << ": " << e.text();
  return e.text();
}

fs::path make_program(const fs::path& path, const std::string& script) {
  fs::create_directories(path.parent_path());
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(("#!/bin/sh\n" + script + "\n").c_str(), f);
  // Closed before anyone runs the script: the text has to be flushed, and Linux refuses to execute
  // a file that is still open for writing.
  std::fclose(f);
  ::chmod(path.c_str(), 0755);
  return path;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // A directory iterator gives no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

// ---- the single checks and the two listing checks ---------------------------------------

TEST(ArchiveEntryName, RefusesAbsoluteControlAndParentNames) {
  Language english(true);
  struct Case {
    std::string name;
    // nullopt means that the name is accepted.
    std::optional<std::string> refusal;
  };
  // The three templates are filled in at run time, which is why the cases wrap them in
  // fmt::runtime: fmt checks plain format strings while compiling.
  const std::string dotdot = "The archive contains a path with '..' ({}) and was not unpacked.";
  const std::string absolute = "The archive contains an absolute path ({}) and was not unpacked.";
  const std::string control = "The archive contains control characters in a file name and was not unpacked.";
  // A backslash counts as a separator just like a slash. Only a component that is exactly ".." is
  // refused, so "a/..b", "..a" and "a/.../b" pass. A tab is the one ASCII control character
  // accepted here.
  const std::vector<Case> cases = {
      {"", "The archive contains an entry without a name."},
      {"/etc/x", fmt::format(fmt::runtime(absolute), "/etc/x")},
      {"\\x", fmt::format(fmt::runtime(absolute), "\\x")},
      {"../x", fmt::format(fmt::runtime(dotdot), "../x")},
      {"a/../b", fmt::format(fmt::runtime(dotdot), "a/../b")},
      {"a\\..\\b", fmt::format(fmt::runtime(dotdot), "a\\..\\b")},
      {"a/..", fmt::format(fmt::runtime(dotdot), "a/..")},
      {"..", fmt::format(fmt::runtime(dotdot), "..")},
      {"a/..b", std::nullopt},
      {"..a", std::nullopt},
      {"a/.../b", std::nullopt},
      {"./a", std::nullopt},
      {"a\tb", std::nullopt},
      {"caf\xc3\xa9", std::nullopt},
      {"a\xc2\xa0" "b", std::nullopt},  // U+00A0 is no control character
      {"a\xc2\x85" "b", control},        // U+0085
      {"a\xc2\x9f" "b", control},        // U+009F
      {"a\x7f", control},
      {"a\nb", control},
      {"a\rb", control},
      {std::string("a\0b", 3), control},
      // Control characters are found before the ".." component.
      {"../\x01", control},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = check_archive_entry_name(c.name);
    if (c.refusal)
      EXPECT_EQ(refusal_of(r), *c.refusal);
    else
      EXPECT_TRUE(r) << r.error().text();
  }
}

TEST(ArchiveModeColumn, IsTenCharactersOfTypeAndPermissions) {
  // Besides the file types these cover the special permission bits: "s" and "t" stand for the bit
  // together with execute, "S" and "T" for the bit without it.
  for (auto ok : {"-rw-r--r--", "drwxr-xr-x", "lrwxrwxrwx", "hrw-r--r--", "crw-rw-rw-", "brw-------", "prw-r--r--",
                  "srwxrwxrwx", "?rw-------", "-rwsr-Sr-T", "-rwxrwxrwt"})
    EXPECT_TRUE(parse_tar_mode_column(ok)) << ok;
  // One character too few, one too many, an unknown type, and wrong letters in the permissions are
  // all refused. "-rw-a--" is the short form zip listings use for FAT entries; ZipListing shows
  // that it counts there, so the zip check cannot rely on this function alone.
  for (auto bad : {"", "-rw-r--r-", "-rw-r--r--x", "xrw-r--r--", "-rw-r--r-+", "-rw-a--", "Archive:", "-rW-r--r--"})
    EXPECT_FALSE(parse_tar_mode_column(bad)) << bad;
}

TEST(ArchiveTotals, AllowExactly2000EntriesAnd100MiB) {
  Language english(true);
  // Both limits are inclusive: 2000 entries and 104,857,600 bytes (100 * 1024 * 1024) together
  // still pass, one more of either does not.
  EXPECT_EQ(check_archive_totals(2000, 104'857'600), (ArchiveListingTotals{2000, 104'857'600}));
  EXPECT_EQ(refusal_of(check_archive_totals(2001, 0)),
            "The archive contains more than 2000 entries (possible archive bomb).");
  EXPECT_EQ(refusal_of(check_archive_totals(5, 104'857'601)),
            "Unpacked, the archive would be larger than 100 MB (possible archive bomb).");
  Language german(false);
  // Both limits are exceeded here and the entry count is the one reported, so it is tested first.
  EXPECT_EQ(refusal_of(check_archive_totals(2001, 104'857'601)),
            "Das Archiv enthält mehr als 2000 Einträge (mögliche Archivbombe).");
  EXPECT_EQ(refusal_of(check_archive_totals(0, 104'857'601)),
            "Das Archiv würde entpackt größer als 100 MB (mögliche Archivbombe).");
}

TEST(TarListing, CountsEntriesAndRegularFileSizes) {
  const std::string names = "dir/\ndir/a\ndir/b\n";
  const std::string verbose =
      "drwxr-xr-x user/user         0 2024-01-01 10:00 dir/\n"
      "-rw-r--r-- user/user        12 2024-01-01 10:00 dir/a\n"
      "-rw-r--r-- user/user       +30 2024-01-01 10:00 dir/b\n";
  // Three entries with 0 + 12 + 30 = 42 bytes; a plus sign before a size is accepted.
  EXPECT_EQ(check_tar_listing(names, verbose), (ArchiveListingTotals{3, 42}));
  // An empty listing is not an error but an archive with nothing in it.
  EXPECT_EQ(check_tar_listing("", ""), (ArchiveListingTotals{0, 0}));
  // Sizes add up with saturation, so a huge declaration cannot wrap round to a small one.
  const std::string huge = "-rw-r--r-- u/u 18446744073709551615 2024-01-01 10:00 a\n";
  Language english(true);
  EXPECT_EQ(refusal_of(check_tar_listing("a\nb\n", huge + huge)),
            "Unpacked, the archive would be larger than 100 MB (possible archive bomb).");
}

TEST(TarListing, RefusesWhatItCannotReadSafely) {
  // names and verbose are the two listings of the same archive, which the check compares line by
  // line.
  struct Case {
    std::string label, names, verbose, english;
    std::optional<std::string> german;  // nullopt: the same text in both languages
  };
  const std::string ambiguous_en = "The archive's file list cannot be read unambiguously; the archive was not unpacked.";
  const std::string ambiguous_de = "Die Dateiliste des Archivs ist nicht eindeutig lesbar; das Archiv wurde nicht entpackt.";
  const std::string size_en = "The size information in the archive could not be read; not unpacked.";
  const std::string size_de = "Die Größenangabe im Archiv konnte nicht gelesen werden; nicht entpackt.";
  const std::string line = "-rw-r--r-- u/u 2 2024-01-01 10:00 a";
  // The listings must have the same number of lines, and each verbose line must start with a mode
  // column. The first case has two lines on both sides, so the count agrees and only the missing
  // mode column gives it away. The size cases go through a missing field, a lone plus, a negative
  // number, a device-style "1,3" and a value above 64 bits.
  const std::vector<Case> cases = {
      // A line feed in a name: two names pass, but the second verbose line has no mode column.
      {"line feed", "a\nb\n", line + "\nb\n", kUnsafeListing, std::nullopt},
      {"empty verbose line", "a\nb\n", line + "\n\n", kUnsafeListing, std::nullopt},
      {"more names", "a\nb\n", line + "\n", ambiguous_en, ambiguous_de},
      {"more verbose lines", "a\n", line + "\n" + line + "\n", ambiguous_en, ambiguous_de},
      {"missing size", "a\n", "-rw-r--r-- u/u\n", size_en, size_de},
      {"lone plus", "a\n", "-rw-r--r-- u/u + x a\n", size_en, size_de},
      {"negative", "a\n", "-rw-r--r-- u/u -2 x a\n", size_en, size_de},
      {"not a number", "a\n", "-rw-r--r-- u/u 1,3 x a\n", size_en, size_de},
      {"overflow", "a\n", "-rw-r--r-- u/u 18446744073709551616 x a\n", size_en, size_de},
      {"symbolic link", "l\n", "lrwxrwxrwx u/u 0 2024-01-01 10:00 l -> /etc/passwd  \n",
       links_refusal("lrwxrwxrwx u/u 0 2024-01-01 10:00 l -> /etc/passwd"), std::nullopt},
      {"hard link", "h\n", "  hrw-r--r-- u/u 0 2024-01-01 10:00 h link to a\n",
       links_refusal("hrw-r--r-- u/u 0 2024-01-01 10:00 h link to a"), std::nullopt},
      {"fifo", "p\n", "prw-r--r-- u/u 0 2024-01-01 10:00 p\n",
       "The archive contains special files (prw-r--r-- u/u 0 2024-01-01 10:00 p) and was not unpacked.",
       "Das Archiv enthält Sonderdateien (prw-r--r-- u/u 0 2024-01-01 10:00 p) und wurde nicht entpackt."},
      // Names are checked before any verbose line.
      {"bad name first", "../a\n", "garbage\n", "The archive contains a path with '..' (../a) and was not unpacked.",
       "Das Archiv enthält einen Pfad mit '..' (../a) und wurde nicht entpackt."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (bool english : {true, false}) {
      Language language(english);
      // Cases without a German text expect the first text in both rounds.
      EXPECT_EQ(refusal_of(check_tar_listing(c.names, c.verbose)), english ? c.english : c.german.value_or(c.english));
    }
  }
}

TEST(TarListing, NamesAreReadFromTheirEscapedForm) {
  Language english(true);
  const std::string control = "The archive contains control characters in a file name and was not unpacked.";
  // Gives n harmless lines of two bytes each, so the verbose side passes and the outcome depends
  // on the name alone.
  const auto verbose_for = [](std::size_t n) {
    std::string v;
    for (std::size_t i = 0; i < n; ++i) v += "-rw-r--r-- 0/0 2 1970-01-01 00:00 x\n";
    return v;
  };
  struct Case {
    std::string names;
    std::optional<std::string> refusal;
  };
  // The names are as tar prints them in its escape style and are decoded before they are checked:
  // a printed "\n" becomes a line feed and is refused, "\303\274" becomes the two bytes of a
  // letter and passes. "\377" is a valid escape but leaves a byte that is not UTF-8. An unknown
  // escape, an octal one with two digits and a lone backslash at the end cannot be decoded, which
  // gives the other text.
  const std::vector<Case> cases = {
      {"a\\nb\n", control},
      {"hidden.sh\\r\n", control},
      {"hidden.sh\r\n", control},  // a raw carriage return stays part of the name
      {"esc\\033[31m\n", control},
      {"setup.sh\\n-rw-r--r-- root/root 0 1970-01-01 00:00 README.sh\n", control},
      {"tab\\tname\n", std::nullopt},
      {"\\303\\274.txt\n", std::nullopt},
      {"sp ace\n", std::nullopt},
      {"a\\\\..\\\\b\n", "The archive contains a path with '..' (a\\..\\b) and was not unpacked."},
      {"\\377\n", "The archive's file list contains invalid characters; nothing was unpacked."},
      {"bad\\q\n", kUnsafeListing},
      {"cut\\30\n", kUnsafeListing},
      {"end\\\n", kUnsafeListing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names);
    // One name line against one verbose line, so the counts agree in every case.
    const auto r = check_tar_listing(c.names, verbose_for(1));
    if (c.refusal)
      EXPECT_EQ(refusal_of(r), *c.refusal);
    else
      EXPECT_TRUE(r) << r.error().text();
  }
  // One call with all three forms: the escaped line feed, the doubled backslash that becomes one,
  // and two octal escapes. The plain space stays as it is.
  EXPECT_EQ(decode_tar_escaped_name("a\\nb\\\\c\\303\\274 d"), std::optional<std::string>("a\nb\\c\xc3\xbc d"));
}

TEST(ZipListing, NamesShowingAControlCharacterAreRefused) {
  Language english(true);
  const std::string control = "The archive contains control characters in a file name and was not unpacked.";
  const std::string line = "-rw-r--r--  3.0 unx        2 tx stor 24-Jan-01 10:00 x\n";
  // unzip prints a control character as a caret and a second character, such as "^J" for a line
  // feed or "^?" for DEL. Those pairs are refused, and so is a raw carriage return.
  for (const auto* name : {"a^Jb\n", "hidden.sh^M\n", "x^[[31m\n", "del^?\n", "hidden.sh\r\n"})
    EXPECT_EQ(refusal_of(check_zip_listing(name, line)), control) << name;
  // A caret before a lower-case letter or at the end of a name is just a caret. "^I" shows a tab,
  // which is accepted in tar names as well.
  for (const auto* name : {"a^b\n", "x^\n", "^a\n", "tab^Iname\n", "caf\xc3\xa9\n"})
    EXPECT_TRUE(check_zip_listing(name, line)) << name;
}

TEST(ZipListing, CountsOnlyEntryLines) {
  // Only the three lines with a mode column count; the two header lines, the blank line and the
  // summary are passed over. The sizes are 0 + 12 + 100 = 112.
  const std::string long_listing =
      "Archive:  pack.zip\n"
      "Zip file size: 500 bytes, number of entries: 3\n"
      "drwxr-xr-x  3.0 unx        0 bx stor 24-Jan-01 10:00 pack/\n"
      "-rw-r--r--  3.0 unx       12 tx defN 24-Jan-01 10:00 pack/kitty.conf\n"
      "-rw-a--     2.0 fat      100 bx defN 24-Jan-01 10:00 pack/README\n"
      "\n"
      "3 files, 112 bytes uncompressed, 80 bytes compressed:  28.6%\n";
  EXPECT_EQ(check_zip_listing("pack/\npack/kitty.conf\npack/README\n", long_listing),
            (ArchiveListingTotals{3, 112}));
  Language english(true);
  // An extra name line has no entry line to match: not unambiguous.
  EXPECT_EQ(refusal_of(check_zip_listing("pack/\npack/kitty.conf\npack/README\nextra\n", long_listing)),
            "The archive's file list cannot be read unambiguously; the archive was not unpacked.");
  // A link is refused before its size could matter. The line appears in the text as unzip printed
  // it, without the link's target.
  EXPECT_EQ(refusal_of(check_zip_listing("l\n", "lrwxrwxrwx  3.0 unx 9 bx stor 24-Jan-01 10:00 l\n")),
            links_refusal("lrwxrwxrwx  3.0 unx 9 bx stor 24-Jan-01 10:00 l"));
  EXPECT_EQ(refusal_of(check_zip_listing("a\n", "-rw-r--r--  3.0 unx\n")),
            "The size information in the archive could not be read; not unpacked.");
  // The size is the fourth field, not the third.
  EXPECT_EQ(check_zip_listing("a\n", "-rw-r--r--  104857601 unx 1 tx stor 24-Jan-01 10:00 a\n"),
            (ArchiveListingTotals{1, 1}));
}

// ---- the hostile-archive battery -------------------------------------------------------

class HostileArchives : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so every test of this fixture needs
  // Python, including those that make no archive with it.
  void SetUp() override {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is not installed";
    // tar shows times in local time; the expected listing lines are in UTC.
    home_.set_env("TZ", "UTC");
    archives_ = home_.root() / "archives";
    fs::create_directories(archives_);
  }

  // Runs the script that writes the archives into archives_; without a set no third argument is
  // passed. The assertion leaves only this helper when it fails, so the calling test goes on.
  void make(const std::string& set = "") {
    const std::string command = "/usr/bin/python3 " +
                                (test::source_dir() / "tests/import/hostile_archives.py").string() + " " +
                                archives_.string() + (set.empty() ? "" : " " + set);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  static ArchiveFormat format_of(const fs::path& p) {
    // extension() sees only the last part, so "x.tar.gz" gives ".gz". Everything that is not
    // ".zip" is treated as tar, compressed or not.
    return p.extension() == ".zip" ? ArchiveFormat::Zip : ArchiveFormat::Tar;
  }

  // Guards one archive in a private folder of its own and checks that nothing landed beside
  // the copy and the unpacked tree.
  lib::Result<void> guard(const fs::path& archive, fs::path* target_out = nullptr) {
    // Named after the archive, so no two archives of a test share a folder. A test that guards the
    // same archive twice removes this folder in between.
    const fs::path work = home_.root() / "work" / archive.filename();
    fs::create_directories(work);
    auto r = unpack_archive_guarded(format_of(archive), archive, work);
    // "../x" would land here, beside the unpacked tree.
    std::vector<std::string> expected{archive.filename().string(), "package"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(work), expected) << archive;
    if (r) EXPECT_EQ(*r, work / "package");
    // Set before the error is returned, so that the caller can check that the folder is empty
    // after a refusal.
    if (target_out) *target_out = work / "package";
    if (!r) return lib::Unexpected(r.error());
    return {};
  }

  std::vector<fs::path> archives_of(const std::string& stem) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(archives_)) {
      const std::string name = e.path().filename().string();
      // The stem ends at the first dot, which gathers all formats of one case. The comparison is
      // exact, so "backslash" does not pick up "backslash_dotdot".
      if (name.substr(0, name.find('.')) == stem) found.push_back(e.path());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  test::TempHome home_;
  fs::path archives_;
};

TEST_F(HostileArchives, EachGivesItsRefusalAndNothingLandsOutside) {
  make();
  Language english(true);
  const std::string control = "The archive contains control characters in a file name and was not unpacked.";
  struct Case {
    std::string stem;
    std::string tar_refusal;  // empty: unpacks
    std::string zip_refusal;
    std::vector<std::string> files = {};  // inside the target after a pass
  };
  // The tar and zip texts differ where the listings differ. A tar line shows where a link points,
  // while the zip line only gives the size 11, the length of "/etc/passwd". A file whose name
  // really holds a caret and a J unpacks from tar, but its zip listing looks the same as one with
  // a line feed and is refused.
  const std::vector<Case> cases = {
      {"dotdot", "The archive contains a path with '..' (../x) and was not unpacked.",
       "The archive contains a path with '..' (../x) and was not unpacked."},
      {"absolute", "The archive contains an absolute path (/etc/x) and was not unpacked.",
       "The archive contains an absolute path (/etc/x) and was not unpacked."},
      {"backslash", "The archive contains an absolute path (\\x) and was not unpacked.",
       "The archive contains an absolute path (\\x) and was not unpacked."},
      {"backslash_dotdot", "The archive contains a path with '..' (a\\..\\b) and was not unpacked.",
       "The archive contains a path with '..' (a\\..\\b) and was not unpacked."},
      {"slash_dotdot", "The archive contains a path with '..' (a/../b) and was not unpacked.",
       "The archive contains a path with '..' (a/../b) and was not unpacked."},
      {"two_dots_in_names", "", "", {"a/..b", "..a"}},
      {"tab", "", "", {}},
      {"next_line", control, control},
      // Each name is one line of either listing: tar escapes the control characters, unzip
      // shows them as "^J".
      {"line_feed", control, control},
      {"carriage_return", control, control},
      {"forged_line", control, control},
      // unzip's way of showing a line feed cannot be told from the name itself.
      {"caret_name", "", control, {"a^Jb"}},
      {"symlink", links_refusal("lrw-r--r-- 0/0               0 1970-01-01 00:00 l -> /etc/passwd"),
       links_refusal("lrwxrwxrwx  2.0 unx       11 b- stor 80-Jan-01 00:00 l")},
      {"hardlink", links_refusal("hrw-r--r-- 0/0               0 1970-01-01 00:00 h link to a"), ""},
      {"chardev",
       "The archive contains special files (crw-r--r-- 0/0             0,0 1970-01-01 00:00 d) and was not "
       "unpacked.",
       ""},
      {"entries_2000", "", "", {"f0000", "f1999"}},
      {"entries_2001", "The archive contains more than 2000 entries (possible archive bomb).",
       "The archive contains more than 2000 entries (possible archive bomb)."},
      {"not_utf8", "The archive's file list contains invalid characters; nothing was unpacked.",
       "The archive's file list contains invalid characters; nothing was unpacked."},
  };
  for (const auto& c : cases) {
    const auto archives = archives_of(c.stem);
    // Without this check a case whose archives were never made would pass with nothing tested.
    ASSERT_FALSE(archives.empty()) << c.stem;
    for (const auto& archive : archives) {
      SCOPED_TRACE(archive.filename().string());
      fs::path target;
      const auto r = guard(archive, &target);
      const std::string& refusal = format_of(archive) == ArchiveFormat::Zip ? c.zip_refusal : c.tar_refusal;
      if (!refusal.empty()) {
        EXPECT_EQ(refusal_of(r), refusal);
        EXPECT_TRUE(fs::is_empty(target));  // refused from the listings: nothing unpacked
        continue;
      }
      ASSERT_TRUE(r) << r.error().text();
      EXPECT_FALSE(fs::is_empty(target));
      // A pass is checked for regular files at the expected places, so a name such as "a/..b" must
      // have kept its exact path.
      for (const auto& f : c.files) EXPECT_TRUE(fs::is_regular_file(target / f)) << f;
    }
  }
  // Links are refused with the German text whatever the language.
  Language german(false);
  for (const auto& c : cases) {
    if (c.stem != "symlink" && c.stem != "hardlink") continue;
    for (const auto& archive : archives_of(c.stem)) {
      // Clears the copy and the tree left by the first round, so this round starts from an empty
      // folder again.
      fs::remove_all(home_.root() / "work" / archive.filename());
      EXPECT_EQ(refusal_of(guard(archive)), format_of(archive) == ArchiveFormat::Zip ? c.zip_refusal : c.tar_refusal)
          << archive;
    }
  }
}

TEST_F(HostileArchives, CorruptArchivesAreUnreadableInEitherLanguage) {
  for (const auto* name : {"corrupt.tar.gz", "corrupt.tar.xz", "corrupt.tar", "corrupt.zip"}) {
    // Text no archive program takes for an archive; a truncated real archive fails the same way.
    home_.write("../archives/" + std::string(name), std::string(700, 'z') + "\x1f\x8b garbage");
  }
  for (bool english : {true, false}) {
    Language language(english);
    for (const auto& archive : archives_of("corrupt")) {
      SCOPED_TRACE(archive.filename().string());
      EXPECT_EQ(refusal_of(guard(archive)), kUnreadableListing);
      // The second language guards the same archives again and needs the folder to be gone.
      fs::remove_all(home_.root() / "work" / archive.filename());
    }
  }
}

TEST_F(HostileArchives, DeclaredSizeStopsOneByteOver100MiB) {
  make("big");
  Language english(true);
  for (const auto& archive : archives_of("declared_over")) {
    // These archives only have to declare their size: the refusal comes from the listing, before
    // anything is written.
    SCOPED_TRACE(archive.filename().string());
    EXPECT_EQ(refusal_of(guard(archive)), "Unpacked, the archive would be larger than 100 MB (possible archive bomb).");
  }
  for (const auto& archive : archives_of("declared_limit")) {
    SCOPED_TRACE(archive.filename().string());
    fs::path target;
    ASSERT_TRUE(guard(archive, &target));
    // The limit itself is allowed, and this archive is really unpacked to its full 104,857,600
    // bytes.
    EXPECT_EQ(fs::file_size(target / "big"), 104'857'600u);
    fs::remove_all(target);  // 100 MiB each: gone before the next
  }
}

TEST_F(HostileArchives, MissingProgramsAreNamed) {
  // PATH names a single folder without programs, so neither tar nor unzip can be found.
  home_.set_env("PATH", (home_.root() / "empty").string());
  const fs::path archive = home_.write("pack.tar", "");
  Language english(true);
  // The archive is an empty file, yet the text is about the program, so the search for it comes
  // before any reading. The second call passes the same file as Zip: the format argument decides
  // which program is needed, not the file's extension.
  EXPECT_EQ(refusal_of(unpack_archive_guarded(ArchiveFormat::Tar, archive, home_.root())),
            "The system program 'tar' was not found to unpack the archive.");
  Language german(false);
  EXPECT_EQ(refusal_of(unpack_archive_guarded(ArchiveFormat::Zip, archive, home_.root())),
            "Das Systemprogramm 'unzip' wurde nicht gefunden, um das Archiv zu entpacken.");
}

TEST_F(HostileArchives, ASwapAfterTheFirstListingChangesNothingUnpacked) {
  // Stand-ins that run the real program and, after the names listing, put another archive in
  // the given one's place.
  const fs::path bin = home_.root() / "swap-bin";
  const fs::path given = home_.root() / "given";
  fs::create_directories(given);
  // Kept so that it can be put back at the end of each round.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  for (const auto* format : {"tar.gz", "zip"}) {
    SCOPED_TRACE(format);
    const bool zip = std::string(format) == "zip";
    const fs::path good = home_.write("../src-good/pack/kitty.conf", "font_size 11\n");
    const fs::path evil = home_.write("../src-evil/pack/evil.sh", "echo swapped\n");
    const fs::path archive = given / fmt::format("pack.{}", format);
    const fs::path replacement = home_.root() / fmt::format("evil.{}", format);
    // Packs with the real tar or zip, found through PATH, and stores everything under the top
    // folder "pack".
    const auto pack = [&](const fs::path& from, const fs::path& to) {
      const std::string command =
          zip ? fmt::format("cd '{}' && zip -qr '{}' pack", from.string(), to.string())
              : fmt::format("tar -czf '{}' -C '{}' pack", to.string(), from.string());
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    };
    // Two steps up from the file leads to src-good or src-evil, the folder that holds "pack".
    pack(good.parent_path().parent_path(), archive);
    pack(evil.parent_path().parent_path(), replacement);
    make_program(bin / (zip ? "unzip" : "tar"),
                 fmt::format("/usr/bin/{} \"$@\"; rc=$?\nif [ \"$1\" = {} ]; then cp '{}' '{}'; fi\nexit $rc",
                             zip ? "unzip" : "tar", zip ? "-Z1" : "-tf", replacement.string(), archive.string()));
    home_.set_env("PATH", bin.string() + ":" + path);
    fs::path target;
    // Succeeds with the good content because the guard lists and unpacks its own copy in the work
    // folder; the file it was given may change once that copy is made.
    ASSERT_TRUE(guard(archive, &target));
    // The next round packs again and has to find the real programs.
    home_.set_env("PATH", path);
    // The swap did happen, and what landed is what was listed.
    EXPECT_EQ(test::read_file(archive), test::read_file(replacement));
    EXPECT_TRUE(fs::is_regular_file(target / "pack/kitty.conf"));
    EXPECT_FALSE(fs::exists(target / "pack/evil.sh"));
  }
}

TEST_F(HostileArchives, AHangingListingIsStoppedAfter15Seconds) {
  // A tar of its own that never answers, and nothing else on PATH.
  const fs::path bin = home_.root() / "hanging-bin";
  // exec replaces the shell, so the process that gets stopped is the sleep itself. Its path is
  // absolute because PATH holds nothing but this folder.
  make_program(bin / "tar", "exec /bin/sleep 3600");
  home_.set_env("PATH", bin.string());
  const fs::path archive = home_.write("pack.tar.gz", "");
  Language english(true);
  const auto start = Clock::now();
  EXPECT_EQ(refusal_of(guard(archive)),
            "Reading the archive's file list takes too long and was stopped; nothing was unpacked.");
  const auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Only the lower bound is tested: the limit must not strike early, while a slow machine may take
  // longer.
  EXPECT_GE(seconds, 15.0);
}

TEST_F(HostileArchives, AListingStillOpenAfterItsProgramEndedIsNotTaken) {
  // The program ends, but a child it left behind keeps the output open past the one-second wait:
  // what was read so far need not be the whole list.
  const fs::path tar = make_program(home_.root() / "bin/tar", "echo a\n/bin/sleep 4 &\nexit 0");
  // A successful exit code and some output are not enough: the listing has to have reached its
  // end. An incomplete one gets the same text as a corrupt archive.
  EXPECT_EQ(refusal_of(tar_list_archive(tar.string(), home_.root() / "pack.tar", "-tf")), kUnreadableListing);
}

TEST_F(HostileArchives, ListingOutputIsKeptUpTo16MiB) {
  Language english(true);
  const fs::path bin = home_.root() / "bin";
  const auto list = [&](const std::string& script) {
    return tar_list_archive(make_program(bin / "tar", script).string(), home_.root() / "pack.tar", "-tf");
  };
  // 16,777,216 is 16 * 1024 * 1024. Output of exactly that size is kept whole; the next script
  // prints one byte more and is refused.
  const auto exact = list("exec head -c 16777216 /dev/zero");
  ASSERT_TRUE(exact) << exact.error().text();
  EXPECT_EQ(exact->size(), 16'777'216u);
  const std::string too_large = "The archive's file list is too large and was stopped; nothing was unpacked.";
  EXPECT_EQ(refusal_of(list("exec head -c 16777217 /dev/zero")), too_large);
  // Endless output is stopped as soon as it passes the cap, not after the time limit.
  EXPECT_EQ(refusal_of(list("exec yes")), too_large);
  // Output of a failing program is never taken.
  EXPECT_EQ(refusal_of(list("echo a; exit 2")), kUnreadableListing);
}

TEST_F(HostileArchives, ListingCommandsAreFixed) {
  // A stand-in that prints its arguments and LC_ALL, one per line.
  const fs::path echo = make_program(home_.root() / "bin/echo-args",
                                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done; printf 'LC_ALL=%s\\n' \"$LC_ALL\"");
  // tar takes a name with a colon for a file on another machine. --force-local turns that off, so
  // such a path still means the local file.
  const fs::path archive = home_.root() / "host:pack.tar";
  // LC_ALL=C keeps the listing independent of the user's language, and the escape style is the
  // form decode_tar_escaped_name turns back into real names. Dropping either one breaks the
  // reading of the listing.
  EXPECT_EQ(tar_list_archive(echo.string(), archive, "-tvf"),
            "-tvf\n" + archive.string() + "\n--force-local\n--quoting-style=escape\nLC_ALL=C\n");
  EXPECT_EQ(unzip_list_archive(echo.string(), archive, "-Z1"), "-Z1\n" + archive.string() + "\nLC_ALL=C\n");
  // The two --no-same options keep the owner and the exact permissions stored in the archive from
  // being applied, which tar would do by default when run as root.
  EXPECT_EQ(tar_unpack_command("tar", "/a b.tar", "/t").args,
            (std::vector<std::string>{"-xf", "/a b.tar", "--force-local", "-C", "/t", "--no-same-owner",
                                      "--no-same-permissions"}));
  // -o overwrites without asking; otherwise unzip could stop at a question that nobody answers.
  EXPECT_EQ(unzip_unpack_command("unzip", "/a.zip", "/t").args,
            (std::vector<std::string>{"-q", "-o", "/a.zip", "-d", "/t"}));
  // A path that is not UTF-8 keeps its bytes, so it still names the same file.
  EXPECT_EQ(tar_unpack_command("tar", "/a\xff.tar", "/t").args[1], "/a\xff.tar");
}

// ---- watched unpacking ----------------------------------------------------------------

class MonitoredUnpack : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(target_); }
  // After the script, "sh" fills $0 and the target folder $1, which is how the scripts below find
  // the place to write to.
  system::process::ChildCommand shell(const std::string& script) {
    system::process::ChildCommand c;
    c.program = "/bin/sh";
    c.args = {"-c", script, "sh", target_.string()};
    return c;
  }
  test::TempHome home_;
  // Built from home_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  fs::path target_ = home_.root() / "target";
  // Sets English for the whole test; tests that also check the German text open a second scope
  // inside it.
  Language english_{true};
};

TEST_F(MonitoredUnpack, SucceedsWhenTheProgramDoes) {
  // Output on the error stream does not count as a failure as long as the exit code is 0.
  EXPECT_TRUE(run_monitored_unpack(shell("echo hi > \"$1/a\"; echo noise >&2"), target_));
  EXPECT_TRUE(fs::is_regular_file(target_ / "a"));
}

TEST_F(MonitoredUnpack, StopsATargetGrowingPast108MiB) {
  // Grows a (sparse) file 8 MiB at a time up to 400 MiB, then lingers in its own process, which the
  // stop ends.
  const auto r = run_monitored_unpack(
      shell("i=0; while [ $i -lt 50 ]; do i=$((i+1)); truncate -s $((i*8))M \"$1/bomb\"; sleep 0.02; done; exec sleep 30"),
      target_);
  EXPECT_EQ(refusal_of(r), "The archive grows too large while unpacking (possible archive bomb) and was stopped.");
  // Stopped on the way, not at the end.
  EXPECT_LT(fs::file_size(target_ / "bomb"), 200u * 1024 * 1024);
}

TEST_F(MonitoredUnpack, StopsAProgramRunningPastTheTimeLimit) {
  // The limit is an argument, so the test need not wait for the default one. exec leaves a single
  // process to stop.
  EXPECT_EQ(refusal_of(run_monitored_unpack(shell("exec sleep 30"), target_, std::chrono::milliseconds(300))),
            "Unpacking takes too long and was stopped.");
  Language german(false);
  EXPECT_EQ(refusal_of(run_monitored_unpack(shell("exec sleep 30"), target_, std::chrono::milliseconds(100))),
            "Das Entpacken dauert zu lange und wurde abgebrochen.");
}

TEST_F(MonitoredUnpack, FailureShowsTheExitCodeAndTheErrorOutput) {
  // The error output is trimmed before it goes into the text. "Some(2)" and "None" are literal
  // parts of the message.
  EXPECT_EQ(refusal_of(run_monitored_unpack(shell("echo '  tar: broken archive  ' >&2; exit 2"), target_)),
            "Unpacking failed (exit code Some(2)): tar: broken archive");
  // The shell kills itself with a signal and so has no exit code, which is shown as "None".
  EXPECT_EQ(refusal_of(run_monitored_unpack(shell("echo killed >&2; kill -9 $$"), target_)),
            "Unpacking failed (exit code None): killed");
  Language german(false);
  // Without error output the text simply ends after the colon and the space.
  EXPECT_EQ(refusal_of(run_monitored_unpack(shell("exit 1"), target_)), "Entpacken fehlgeschlagen (Exit-Code Some(1)): ");
}

TEST_F(MonitoredUnpack, AProgramThatCannotStartIsAnIoError) {
  system::process::ChildCommand c;
  c.program = (home_.root() / "missing").string();
  // Not being able to start is no verdict on the archive, so the kind is Io and not
  // ValidationFailed. Unpacking and listing agree on this.
  EXPECT_EQ(error_of(run_monitored_unpack(c, target_)).kind(), AppErrorKind::Io);
  EXPECT_EQ(error_of(run_archive_listing(c)).kind(), AppErrorKind::Io);
}

// ---- the unpacked tree -----------------------------------------------------------------

TEST(UnpackedTree, DeletesLinksThatLeaveTheTreeAndKeepsTheOthers) {
  test::TempHome home;
  const fs::path root = home.root() / "unpacked";
  home.write("../unpacked/pack/kitty.conf", "font_size 12\n");
  home.write("../unpacked-sibling/secret", "x");
  // Counted from the folder "pack", two steps up already leave the tree, so this ends in the
  // temporary folder and not at the real /etc/passwd.
  fs::create_symlink("../../etc/passwd", root / "pack/up-two");
  fs::create_symlink("..", root / "pack/parent");            // the root itself: inside
  fs::create_symlink("../..", root / "pack/above");           // one level above the root
  // "unpacked-sibling" starts with the text of the root's own path. Comparing the paths as plain
  // strings would take the target for one inside the tree.
  fs::create_symlink("../../unpacked-sibling/secret", root / "pack/sibling");  // shares a name prefix
  // The target would lie inside the tree but does not exist, and the link is deleted all the same.
  fs::create_symlink("nowhere", root / "pack/dangling");
  fs::create_symlink("kitty.conf", root / "pack/inside");
  ASSERT_TRUE(check_unpacked_tree(root));
  EXPECT_EQ(names_in(root / "pack"), (std::vector<std::string>{"inside", "kitty.conf", "parent"}));
  // Only the link was removed, never the file it pointed to.
  EXPECT_TRUE(fs::exists(home.root() / "unpacked-sibling/secret"));
  EXPECT_EQ(descend_single_top_folder(root), root / "pack");
}

TEST(UnpackedTree, RefusesMoreThan2000EntriesOr100MiB) {
  test::TempHome home;
  Language english(true);
  const fs::path root = home.root() / "unpacked";
  fs::create_directories(root / "d");
  // 1999 files and the folder "d" make 2000 entries, the highest number allowed; folders count
  // too.
  for (int i = 0; i < 1999; ++i) home.write(fmt::format("../unpacked/d/f{}", i), "");
  ASSERT_TRUE(check_unpacked_tree(root));  // 2000 with the folder
  home.write("../unpacked/one-more", "");
  EXPECT_EQ(refusal_of(check_unpacked_tree(root)), "The package contains more than 2000 files (possible archive bomb).");
  fs::remove_all(root / "d");

  // Sizes, not blocks: sparse files count in full.
  fs::resize_file(home.write("../unpacked/big", ""), 104'857'600 - 1);
  // one-more is still empty, so the total is 104,857,599 bytes. Growing it to two bytes gives
  // 104,857,601, one over the limit.
  ASSERT_TRUE(check_unpacked_tree(root));
  fs::resize_file(root / "one-more", 2);
  EXPECT_EQ(refusal_of(check_unpacked_tree(root)), "The unpacked package exceeds the size limit of 100 MB.");
  Language german(false);
  EXPECT_EQ(refusal_of(check_unpacked_tree(root)), "Das entpackte Paket überschreitet die Größenbegrenzung von 100 MB.");
  // A tree that cannot be read is an Io error, not a refusal.
  EXPECT_EQ(error_of(check_unpacked_tree(home.root() / "missing")).kind(), AppErrorKind::Io);
}

TEST(SingleTopFolder, IsEnteredOnlyWhenItIsAllThereIs) {
  test::TempHome home;
  const fs::path r = home.root();
  struct Case {
    std::string label;
    std::vector<std::string> files;  // relative, a trailing "/" is a folder
    std::string expect;              // relative to the root, "" the root
  };
  const std::vector<Case> cases = {
      {"one folder", {"pack/kitty.conf"}, "pack"},
      {"one folder and a hidden file", {"pack/kitty.conf", ".hidden"}, ""},
      {"two folders", {"a/x", "b/x"}, ""},
      {"a single file", {"kitty.conf"}, ""},
      {"empty", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The folder is numbered by the position of the case in the vector. The link check after the
    // loop uses "case-0", so the case with the single folder has to stay first.
    const fs::path root = r / ("case-" + std::to_string(&c - cases.data()));
    fs::create_directories(root);
    // write() takes paths from the home folder, hence the conversion.
    for (const auto& f : c.files) home.write(fs::relative(root / f, home.home()), "x");
    EXPECT_EQ(descend_single_top_folder(root), c.expect.empty() ? root : root / c.expect);
  }
  const fs::path linked = r / "linked";
  fs::create_directories(linked);
  fs::create_symlink(r / "case-0/pack", linked / "to-folder");
  // A link to a folder counts as the single top folder too. The path comes back through the link
  // and is not resolved.
  EXPECT_EQ(descend_single_top_folder(linked), linked / "to-folder");
  // A folder that cannot be read is returned unchanged instead of giving an error.
  EXPECT_EQ(descend_single_top_folder(r / "missing"), r / "missing");
}

}  // namespace
}  // namespace zarnwick::import
