/*
 * Exercises font listing, font name checks and glyph support queries, with the real fontconfig
 * where it is installed and with scripted or absent fc-list programs elsewhere. The fixture builds
 * a throw-away font family in a temporary home and then empties the caches, which are shared by
 * the whole process. Several tests put a script named fc-list first on PATH; it logs its
 * arguments, and counting those log entries shows whether an answer came from a cache or from a
 * new run. A test that counts runs must therefore start from an emptied cache.
 */
#include "system/fonts.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "lib/app_error.hpp"
#include "support/temp_home.hpp"
#include "system/commands.hpp"
#include "system/glyphs.hpp"
#include "system/process/process.hpp"
#include "system/scan.hpp"

namespace zarnwick::system {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempHome;
using ::testing::ElementsAre;

// Switches the process-wide message language for one scope. The previous value is kept and put
// back on destruction, so guards can nest: a German block inside an English test returns to
// English when it closes.
struct English {
  explicit English(bool on) : old(lib::ui_language_english.exchange(on)) {}
  ~English() { lib::ui_language_english = old; }
  bool old;
};

TEST(FcListParsing, NamesPerLine) {
  auto lists = parse_fc_list_families(
      "DejaVu Sans,DejaVu Sans Condensed\n"
      "Hack Nerd Font Mono,Hack NFM\r\n"
      "  Hack  ,\n"
      "\n"
      "misc-fixed.pcf.gz\n"
      "Terminus.PCF\n"
      "Bitmap.BDF.gz\n"
      "Hack\n");
  // The result is sorted by byte value and free of duplicates: "Hack" occurs on two lines but is
  // listed once, and "Hack NFM" precedes "Hack Nerd Font Mono" because "F" sorts before "e".
  // Spaces and the carriage return are trimmed, the empty part after a comma is dropped, and
  // bitmap file names are left out in either case.
  EXPECT_THAT(lists.fonts,
              ElementsAre("DejaVu Sans", "DejaVu Sans Condensed", "Hack", "Hack NFM", "Hack Nerd Font Mono"));
  EXPECT_THAT(lists.nerd_fonts, ElementsAre("Hack NFM", "Hack Nerd Font Mono"));
  EXPECT_FALSE(is_font_family_name("   "));
  // The trailing space doesn't hide the file extension.
  EXPECT_FALSE(is_font_family_name("x.otf "));
  EXPECT_TRUE(is_font_family_name("Font Awesome 6 Free"));
  // Without a dot, "pcf" is an ordinary name and not an extension.
  EXPECT_TRUE(is_font_family_name("pcf"));
}

TEST(FontFolders, FallbackScanRules) {
  TempHome home;
  fs::path root = home.root() / "fonts";
  auto put = [&](const fs::path& rel) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << "x";
  };
  put("Hack-Regular.ttf");
  put("a/JetBrainsMonoNerdFont-Bold.TTF");
  put("a/b/Deep_Two.otf");
  put("a/b/c/TooDeep.ttf");
  put("Web.woff");
  put("Web2.woff2");
  put("notes.txt");
  // This folder lies outside the scanned root and can be reached only through the link made below.
  // "Linked" missing from the result shows that links to folders aren't followed.
  fs::create_directories(home.root() / "linked/inner");
  std::ofstream(home.root() / "linked/inner/Linked.ttf") << "x";
  fs::create_directory_symlink(home.root() / "linked", root / "link-to-folder");
  std::set<std::string> fonts, nerd;
  // The depth counts the root itself: 3 covers the root, a and a/b, so the file in a/b/c is left
  // out.
  scan_font_dir(root, fonts, nerd, 3);
  // Names come from the file name: the extension goes, and dashes and underscores become spaces.
  // Extensions match in any case, and .woff2 counts while .woff doesn't.
  EXPECT_THAT(fonts, ElementsAre("Deep Two", "Hack Regular", "JetBrainsMonoNerdFont Bold", "Web2"));
  EXPECT_THAT(nerd, ElementsAre("JetBrainsMonoNerdFont Bold"));

  std::set<std::string> none, none_nerd;
  // Depth 0 doesn't even read the root, and a missing folder adds nothing instead of failing.
  scan_font_dir(root, none, none_nerd, 0);
  scan_font_dir(home.root() / "missing", none, none_nerd, 3);
  EXPECT_TRUE(none.empty());

  // With HOME unset the user's font folder is still listed, as a path directly under the file
  // system root.
  home.set_env("HOME", std::nullopt);
  EXPECT_EQ(font_folders()[0], fs::path("/.local/share/fonts"));
}

TEST(FontNameChecks, LengthSafetyAndPriority) {
  English en(true);
  EXPECT_TRUE(check_font_family_length(std::string(200, 'a')).has_value());
  std::string two_hundred_umlauts;
  // Each umlaut takes two bytes in UTF-8, so this builds 200 characters in 400 bytes; a limit on
  // bytes would refuse it.
  for (int i = 0; i < 200; ++i) two_hundred_umlauts += "\xC3\xA4";
  EXPECT_TRUE(check_font_family_length(two_hundred_umlauts).has_value());  // characters, not bytes
  // The last entry is U+0085, a control character that takes two bytes in UTF-8. It is caught only
  // when the text is decoded, not by looking for bytes below 0x20.
  for (const std::string bad :
       {std::string(201, 'a'), std::string("   "), std::string(""), std::string("Hack\tMono"),
        std::string("Hack\x7f"), std::string("Hack\xC2\x85")}) {
    auto r = check_font_family_length(bad);
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error().kind(), lib::AppErrorKind::InvalidInput);
    EXPECT_EQ(r.error().text(), "font family must be 1\u2013200 characters without control characters");
  }
  {
    English de(false);
    EXPECT_EQ(check_font_family_length("").error().text(),
              "die Schriftart muss 1 bis 200 Zeichen lang sein und darf keine Steuerzeichen enthalten");
  }
  EXPECT_TRUE(is_safe_font_family("JetBrains Mono"));
  for (const char* unsafe : {"a;b", "a(b)", "a'b", "a\"b", "a,b", "a\\b", "a{b}", " "})
    EXPECT_FALSE(is_safe_font_family(unsafe)) << unsafe;

  struct Case {
    const char* name;
    int priority;
  };
  // Case is ignored, and the rank depends on the words in the name. The short form "NF" isn't
  // recognised here, so "Hack NF" ranks with an ordinary font at 4, although the list parser does
  // count "Hack NFM" as a Nerd Font.
  const Case cases[] = {{"Symbols Nerd Font Mono", 0},
                        {"SYMBOLS nerd FONT mono", 0},
                        {"Symbols Nerd Font", 1},
                        {"JetBrainsMono Nerd Font Mono", 2},
                        {"Hack Nerd Font", 3},
                        {"Hack NF", 4},
                        {"DejaVu Sans", 4}};
  for (const auto& c : cases) EXPECT_EQ(symbol_font_priority(c.name), c.priority) << c.name;
}

// ---- with the real fontconfig ------------------------------------------------------------

constexpr const char* kTestFamily = "Zw Test Nerd Font Mono";

// A family made at test time from DejaVu Sans Mono, with U+F015 and U+F121 mapped to a glyph,
// in the throw-away home's font folder (file name = family name with dashes).
bool make_test_font(const TempHome& home) {
  // The source font is looked up at one fixed path. A host that keeps it elsewhere gets false
  // here, and the fixture then skips its tests.
  fs::path src = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  if (!fs::exists(src) || !fs::exists("/usr/bin/python3")) return false;
  // The file name matters as well as the folder: the scan used without fc-list derives the family
  // from it, turning Zw-Test-Nerd-Font-Mono.ttf into exactly kTestFamily.
  fs::path dir = home.data() / "fonts";
  fs::create_directories(dir);
  auto r = process::run_captured(
      "/usr/bin/python3",
      {(test::source_dir() / "tests/system/fixtures/make_test_font.py").string(), src.string(),
       (dir / "Zw-Test-Nerd-Font-Mono.ttf").string(), kTestFamily, "f015", "f121"},
      {}, 1 << 20, 60s);
  return r && r->success;
}

// fc-list itself, asked for one family and one code point: the oracle for the glyph check.
bool fontconfig_says(const std::string& family, std::uint32_t cp) {
  auto r = process::run_captured(
      "fc-list", {":family=" + family + ":charset=" + fmt::format("{:x}", cp), "family"}, {}, 1 << 20, 30s);
  // The answer is yes only if the run printed a family. A run that fails also reads as no, so the
  // caller can't tell it from a missing glyph.
  return r && r->success && !r->stdout_text.empty();
}

// A PATH folder whose fc-list logs each run and hands over to the real one.
fs::path logging_fc_list(const TempHome& home) {
  fs::path dir = home.root() / "fc-bin";
  fs::create_directories(dir);
  // "$*" joins the arguments into one log entry, so a test can search for a whole call. The real
  // program is started by its absolute path, since a lookup through PATH would find this script
  // again and loop.
  std::ofstream(dir / "fc-list")
      << "#!/bin/sh\nprintf 'fc-list %s\\n' \"$*\" >> \"$FAKE_LOG\"\nexec /usr/bin/fc-list \"$@\"\n";
  fs::permissions(dir / "fc-list", fs::perms::owner_all);
  return dir;
}

// Counts occurrences rather than lines. The two agree because the scripts write one line per run
// and the searched texts begin with "fc-list ".
int count_lines(const std::string& log, const std::string& what) {
  int n = 0;
  for (std::size_t pos = 0; (pos = log.find(what, pos)) != std::string::npos; ++pos) ++n;
  return n;
}

class RealFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so the bodies may rely on both
    // fc-list and the test font.
    if (!process::find_executable("fc-list")) GTEST_SKIP() << "fc-list (fontconfig) is not installed";
    if (!make_test_font(home_)) GTEST_SKIP() << "python3-fonttools or fonts-dejavu-core is not installed";
    invalidate_system_scan();  // empties the kept monospace list and the glyph cache
  }
  // GoogleTest creates a new fixture object for each test, so a test may delete the font without
  // affecting the next one.
  TempHome home_;
};

TEST_F(RealFonts, GlyphCheckAgreesWithFontconfig) {
  // Some of these may not be installed. That doesn't spoil the check, because both sides then have
  // to say no.
  const std::vector<std::string> families = {"DejaVu Sans Mono", "Hack", "FontAwesome", "PowerlineSymbols",
                                             kTestFamily};
  const std::vector<std::uint32_t> cps = {0xF015, 0xE0A0, 0xF121, 0x41, 0x2603};
  int compared = 0;
  for (const auto& family : families) {
    auto answers = check_glyph_support(family, cps);
    ASSERT_TRUE(answers.has_value()) << family << ": " << lib::describe_app_error(answers.error());
    // Answers are matched to requests by index, so their number must be right before the loop
    // below reads them.
    ASSERT_EQ(answers->size(), cps.size());
    for (std::size_t i = 0; i < cps.size(); ++i) {
      EXPECT_EQ((*answers)[i].codepoint, cps[i]);
      EXPECT_EQ((*answers)[i].supported, fontconfig_says(family, cps[i]))
          << family << " U+" << std::hex << cps[i];
      ++compared;
    }
  }
  // Five families times five code points; the count proves that the loops really compared every
  // pair.
  EXPECT_EQ(compared, 25);
  // The test family draws what it was given, and the family key ignores case and spaces.
  auto own = check_glyph_support("  zw TEST nerd font MONO ", {0xF015, 0xE0A0});
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(*own, (std::vector<GlyphSupportEntry>{{0xF015, true}, {0xE0A0, false}}));
  // The uncached query of the diagnostics gives the same answers.
  auto uncached = query_glyph_support({0xF015, 0xE0A0}, "zw test nerd font mono");
  ASSERT_TRUE(uncached.has_value());
  EXPECT_EQ(*uncached, *own);
  // A family listed under a second name is found under each of its names.
  auto reply = check_glyph_support_cmd(commands::Args(
      platform::json::Json::parse(R"({"family":"Zw Test Nerd Font Mono","codepoints":[61461,57504]})")));
  ASSERT_TRUE(reply.has_value());
  // 61461 is 0xF015 and 57504 is 0xE0A0, so the command has to repeat the answers above in the
  // order of the request.
  EXPECT_EQ(platform::json::write_compact(*reply),
            R"([{"codepoint":61461,"supported":true},{"codepoint":57504,"supported":false}])");
  auto condensed = check_glyph_support("DejaVu Sans Condensed", {0x41});
  EXPECT_EQ(condensed->front().supported, fontconfig_says("DejaVu Sans Condensed", 0x41));
}

TEST_F(RealFonts, CacheRunsFcListOncePerCodePointUntilInvalidated) {
  home_.set_env("PATH", logging_fc_list(home_).string() + ":" + std::getenv("PATH"));
  // The repeated code point gets an entry of its own in the answer but must not cause a second
  // run.
  auto first = check_glyph_support(kTestFamily, {0xF015, 0xF015, 0xF121});
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, (std::vector<GlyphSupportEntry>{{0xF015, true}, {0xF015, true}, {0xF121, true}}));
  // The cached query asks for all families that have a code point, so its result doesn't depend on
  // the family. Asking about Hack must therefore reuse both results and leave each count at 1.
  auto again = check_glyph_support("Hack", {0xF015, 0xF121});
  ASSERT_TRUE(again.has_value());
  std::string log = home_.read_fake_log();
  EXPECT_EQ(count_lines(log, "fc-list :charset=f015 family"), 1);
  EXPECT_EQ(count_lines(log, "fc-list :charset=f121 family"), 1);

  // A font installed later is seen once the snapshot is invalidated (as the package
  // installer does after installing a font package).
  fs::remove(home_.data() / "fonts/Zw-Test-Nerd-Font-Mono.ttf");
  EXPECT_TRUE(check_glyph_support(kTestFamily, {0xF015})->front().supported);  // still cached
  invalidate_system_scan();
  EXPECT_FALSE(check_glyph_support(kTestFamily, {0xF015})->front().supported);
  EXPECT_EQ(count_lines(home_.read_fake_log(), "fc-list :charset=f015 family"), 2);
}

TEST_F(RealFonts, MonospaceListIsKeptUntilInvalidated) {
  home_.set_env("PATH", logging_fc_list(home_).string() + ":" + std::getenv("PATH"));
  auto scan = list_monospace_font_families();
  ASSERT_TRUE(scan.fc_list_available);
  // Returns a pointer into the scan that was passed in, so it is valid only while that scan lives
  // and its list is unchanged.
  auto find = [&](const MonospaceFontScan& s, const std::string& f) -> const FontFamilyEntry* {
    for (const auto& e : s.families)
      if (e.family == f) return &e;
    return nullptr;
  };
  ASSERT_NE(find(scan, kTestFamily), nullptr);
  EXPECT_EQ(*find(scan, kTestFamily), (FontFamilyEntry{kTestFamily, true, true}));
  // DejaVu Sans may be absent from the host, in which case there is nothing to check.
  if (auto* sans = find(scan, "DejaVu Sans")) EXPECT_FALSE(sans->is_monospace);
  EXPECT_TRUE(std::is_sorted(scan.families.begin(), scan.families.end(),
                             [](const auto& a, const auto& b) { return a.family < b.family; }));
  int runs = count_lines(home_.read_fake_log(), "fc-list ");
  // One complete list takes three fc-list runs. The total stays at 3 while the list is kept and
  // reaches 6 after invalidation, because all three are repeated.
  EXPECT_EQ(runs, 3);
  auto second = list_monospace_font_families();
  EXPECT_EQ(second.families, scan.families);
  EXPECT_EQ(count_lines(home_.read_fake_log(), "fc-list "), 3);  // no outside program
  fs::remove(home_.data() / "fonts/Zw-Test-Nerd-Font-Mono.ttf");
  invalidate_system_scan();
  auto after = list_monospace_font_families();
  EXPECT_EQ(find(after, kTestFamily), nullptr);
  EXPECT_EQ(count_lines(home_.read_fake_log(), "fc-list "), 6);
}

TEST_F(RealFonts, InstalledFontsAndTheFallbackAgree) {
  auto with_fc = detect_installed_fonts();
  // Monospace families first, each group sorted.
  auto pos = [&](const std::string& f) {
    // A missing family gives the size of the list, one past the last valid position. The first
    // assertion below uses this to prove that the test family is present.
    return std::find(with_fc.fonts.begin(), with_fc.fonts.end(), f) - with_fc.fonts.begin();
  };
  ASSERT_LT(pos(kTestFamily), static_cast<long>(with_fc.fonts.size()));
  // Plain sorting would put "DejaVu Sans" before "DejaVu Sans Mono", and "FontAwesome" before "Zw
  // Test Nerd Font Mono". The reversed order in both checks comes from the monospace group
  // standing first.
  EXPECT_LT(pos("DejaVu Sans Mono"), pos("DejaVu Sans"));
  EXPECT_LT(pos(kTestFamily), pos("FontAwesome"));
  // This holds only on a host that has no other Nerd Font installed.
  EXPECT_THAT(with_fc.nerd_fonts, ElementsAre(kTestFamily));

  // Without fc-list the font folders give the same test family.
  fs::path no_fc = home_.root() / "no-fc";
  fs::create_directories(no_fc);
  home_.set_env("PATH", no_fc.string());
  auto fallback = detect_installed_fonts();
  EXPECT_THAT(fallback.nerd_fonts, ElementsAre(kTestFamily));
  EXPECT_NE(std::find(fallback.fonts.begin(), fallback.fonts.end(), kTestFamily), fallback.fonts.end());
  // The two lists report a missing fc-list differently: this one returns an error, the monospace
  // one a result with its flag cleared.
  EXPECT_FALSE(list_font_families(0xF015).has_value());
  EXPECT_FALSE(list_monospace_font_families().fc_list_available);
}

TEST_F(RealFonts, InvalidationDuringAQueryIsNotOverwritten) {
  // An fc-list that waits while the file "slow" is there, so the invalidation falls inside the query.
  fs::path dir = home_.root() / "slow-fc";
  fs::create_directories(dir);
  fs::path slow = home_.root() / "slow";
  // The file must exist before the threads start, or the script would run straight through.
  std::ofstream(slow) << "";
  // The script logs before it waits, so a log entry proves that the query has started and can't
  // have finished yet.
  std::ofstream(dir / "fc-list") << "#!/bin/sh\nprintf 'fc-list %s\\n' \"$*\" >> \"$FAKE_LOG\"\n"
                                 << "while [ -e '" << slow.string()
                                 << "' ]; do /bin/sleep 0.05; done\nexec /usr/bin/fc-list \"$@\"\n";
  fs::permissions(dir / "fc-list", fs::perms::owner_all);
  home_.set_env("PATH", dir.string() + ":" + std::getenv("PATH"));
  std::thread glyph([] { (void)query_glyph_support_cached(0xF015, "hack"); });
  std::thread mono([] { (void)list_monospace_font_families(); });
  // Both queries are inside their fc-list run once each has logged its call.
  const auto inside = [&] {
    const std::string log = home_.read_fake_log();
    return count_lines(log, "fc-list :charset=f015 family") >= 1 && count_lines(log, "fc-list :scalable=true family") >= 1;
  };
  // Waits at most 6000 times 10 ms, about one minute, instead of hanging when a query never
  // starts.
  for (int i = 0; i < 6000 && !inside(); ++i) std::this_thread::sleep_for(10ms);
  // The outcome is kept and asserted only after the joins. A failed assertion here would leave the
  // test with running threads, and destroying a joinable std::thread ends the process.
  const bool both_inside = inside();
  invalidate_system_scan();
  // Removing the file releases both scripts. It has to come after the invalidation, so that the
  // results arrive late, and before the joins, which would otherwise wait forever.
  fs::remove(slow);
  glyph.join();
  mono.join();
  ASSERT_TRUE(both_inside) << home_.read_fake_log();
  int glyph_runs = count_lines(home_.read_fake_log(), "fc-list :charset=f015 family");
  int mono_runs = count_lines(home_.read_fake_log(), "fc-list :scalable=true family");
  (void)query_glyph_support_cached(0xF015, "hack");
  (void)list_monospace_font_families();
  // Had a late result been stored despite the invalidation, the repeated queries would be answered
  // from the cache and the counts would stay the same. One more run each shows that it was
  // discarded.
  EXPECT_EQ(count_lines(home_.read_fake_log(), "fc-list :charset=f015 family"), glyph_runs + 1);
  EXPECT_EQ(count_lines(home_.read_fake_log(), "fc-list :scalable=true family"), mono_runs + 1);
}

TEST(GlyphCommand, RefusalsInOrder) {
  English en(true);
  TempHome home;
  // Reads the error without testing for one, so it may only be given a failed result.
  auto kind_and_text = [](const lib::Result<std::vector<GlyphSupportEntry>>& r) {
    return std::string(r.error().code()) + ": " + r.error().text();
  };
  if (process::find_executable("fc-list")) {
    EXPECT_EQ(kind_and_text(check_glyph_support("", {0xF015})),
              "invalid_input: font family must be 1\u2013200 characters without control characters");
    EXPECT_EQ(kind_and_text(check_glyph_support("Hack", {})),
              "invalid_input: between 1 and 64 codepoints are required");
    EXPECT_EQ(kind_and_text(check_glyph_support("Hack", std::vector<std::uint32_t>(65, 0x41))),
              "invalid_input: between 1 and 64 codepoints are required");
    EXPECT_TRUE(check_glyph_support("Hack", std::vector<std::uint32_t>(64, 0x41)).has_value());
    // The values are zero, the first number above the Unicode range, and both ends of the
    // surrogate range. The valid 0x41 in front shows that later entries are checked too.
    for (std::uint32_t bad : {0u, 0x110000u, 0xDFFFu, 0xD800u})
      EXPECT_EQ(kind_and_text(check_glyph_support("Hack", {0x41, bad})),
                fmt::format("invalid_input: invalid Unicode codepoint: {:#x}", bad));
    // These are the valid neighbours of the refused values: the highest code point and the first
    // one after the surrogates.
    EXPECT_TRUE(check_glyph_support("Hack", {0x10FFFF, 0xE000}).has_value());
    // A semicolon isn't refused as bad input; the answer is simply that the glyph isn't supported.
    auto semicolon = check_glyph_support("Hack;Mono", {0x41});
    ASSERT_TRUE(semicolon.has_value());
    EXPECT_FALSE(semicolon->front().supported);
    {
      English de(false);
      EXPECT_EQ(kind_and_text(check_glyph_support("Hack", {})),
                "invalid_input: es werden 1 bis 64 Zeichen benötigt");
    }
  }
  // Without fc-list the command refuses before looking at its arguments.
  fs::path empty = home.root() / "empty";
  fs::create_directories(empty);
  home.set_env("PATH", empty.string());
  // Both arguments are invalid as well, so getting the capability error proves which check comes
  // first.
  EXPECT_EQ(kind_and_text(check_glyph_support("", {})), "capability_unsupported: fc-list (fontconfig)");
  // The uncached query has no such check of its own and reports the missing program as an internal
  // error.
  auto failed = query_glyph_support({0x41}, "hack");
  EXPECT_EQ(kind_and_text(failed), "internal: fontconfig query for glyph support failed");
  auto cmd = check_glyph_support_cmd(
      commands::Args(platform::json::Json::parse(R"({"family":"Hack","codepoints":[65]})")));
  ASSERT_FALSE(cmd.has_value());
  ASSERT_NE(cmd.error().app_error(), nullptr);
  EXPECT_EQ(cmd.error().app_error()->kind(), lib::AppErrorKind::CapabilityUnsupported);
  EXPECT_EQ(platform::json::write_compact(glyph_support_json({{62259, true}, {65, false}})),
            "[{\"codepoint\":62259,\"supported\":true},{\"codepoint\":65,\"supported\":false}]");
}

TEST(GlyphCommand, FailedQueryStoresNothing) {
  English en(true);
  TempHome home;
  invalidate_system_scan();
  fs::path bin = home.root() / "bin";
  fs::create_directories(bin);
  // The script needs only shell built-ins, so it works although PATH holds nothing but this
  // folder.
  std::ofstream(bin / "fc-list") << "#!/bin/sh\nprintf 'fc-list %s\\n' \"$*\" >> \"$FAKE_LOG\"\nexit 1\n";
  fs::permissions(bin / "fc-list", fs::perms::owner_all);
  home.set_env("PATH", bin.string());
  auto r = query_glyph_support_cached(0x1F600, "hack");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "fontconfig query for glyph support failed");
  {
    English de(false);
    EXPECT_EQ(query_glyph_support_cached(0x1F600, "hack").error().text(),
              "die Abfrage bei fontconfig nach unterstützten Zeichen ist fehlgeschlagen");
  }
  // Two calls, two runs: a stored failure would have answered the second call without starting
  // fc-list.
  EXPECT_EQ(count_lines(home.read_fake_log(), "fc-list :charset=1f600 family"), 2);
}

}  // namespace
}  // namespace zarnwick::system
