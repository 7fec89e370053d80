// The font chooser's list and the preview's symbol font: the list rules on their own, both
// commands over an fc-list stand-in, and both for real in a private fontconfig folder.
#include "services/fonts/fonts.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "commands/call.hpp"
#include "support/temp_home.hpp"
#include "system/fonts.hpp"
#include "system/process/process.hpp"
#include "system/scan.hpp"

namespace zarnwick::services::fonts {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using commands::Json;
using system::FontFamilyEntry;
using test::TempHome;
using ::testing::ElementsAre;

// Checks the list builder on hand-made entries first, then sends the two font commands through the
// command harness, once against a scripted fc-list and once against the installed fontconfig. The
// monospace list is cached between calls, so both fixtures clear that cache before and after a
// test, and a test that changes the answers midway clears it again. The names here are the
// expected result when no family qualifies or fc-list gives nothing; they are compared by
// equality, so their order counts.
const std::vector<std::string> kFallback = {"JetBrains Mono", "Fira Code", "IBM Plex Mono", "DejaVu Sans Mono"};

TEST(BuildMonospaceFontList, CandidatesSortedDeduplicatedAndCut) {
  std::vector<FontFamilyEntry> fifteen;
  // Adds the names from o down to a, so sorting has to come before the cut: a to l remain, while
  // cutting first would keep o to d.
  for (char c = 'o'; c >= 'a'; --c) fifteen.push_back({std::string(1, c) + " Fixed", false, true});
  auto first_twelve = build_monospace_font_list(fifteen);
  ASSERT_EQ(first_twelve.size(), 12u);
  EXPECT_EQ(first_twelve.front(), "a Fixed");
  EXPECT_EQ(first_twelve.back(), "l Fixed");

  // A family gets in by its last flag or by its name: Hack and Iosevka Term pass with the flag
  // false, Noto Sans does not. Names are trimmed and blank ones dropped. Duplicates and order
  // ignore ASCII case only, so the first DejaVu spelling wins while the two umlaut names both
  // stay.
  EXPECT_THAT(build_monospace_font_list({{"dejavu sans mono", false, true},
                                         {"Noto Sans", false, false},
                                         {"DejaVu Sans Mono", false, true},
                                         {" Hack ", false, false},
                                         {"   ", false, true},
                                         {"\u00c4rial Mono", false, false},
                                         {"\u00e4rial mono", false, false},
                                         {"Zed", false, true},
                                         {"Iosevka Term", false, false}}),
              ElementsAre("dejavu sans mono", "Hack", "Iosevka Term", "Zed", "\u00c4rial Mono", "\u00e4rial mono"));
  EXPECT_EQ(build_monospace_font_list({}), kFallback);
  // Input that is not empty but loses every entry ends in the same fallback as no input.
  EXPECT_EQ(build_monospace_font_list({{"Noto Sans", false, false}, {" ", false, true}}), kFallback);
}

// An fc-list that answers each query from a file of the folder named by FAKE_FC_DIR, and
// fails when the file is missing.
class FontCommands : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    fs::path bin = home_.root() / "fc-bin";
    fs::create_directories(bin);
    // The script maps each query to a file name: all, mono100, mono90, or the bare code point, so
    // :charset=f313 reads the file f313. The temporary stream closes at the end of the statement;
    // a script still open for writing could not be executed.
    std::ofstream(bin / "fc-list") << "#!/bin/sh\n"
                                      "case \"$1\" in\n"
                                      "  :scalable=true) f=all ;; :scalable=true:spacing=100) f=mono100 ;;\n"
                                      "  :scalable=true:spacing=90) f=mono90 ;; :charset=*) f=${1#:charset=} ;;\n"
                                      "  *) exit 2 ;;\nesac\n"
                                      "[ -f \"$FAKE_FC_DIR/$f\" ] || exit 1\nexec /bin/cat \"$FAKE_FC_DIR/$f\"\n";
    fs::permissions(bin / "fc-list", fs::perms::owner_all);
    answers_ = home_.root() / "fc-answers";
    fs::create_directories(answers_);
    home_.set_env("FAKE_FC_DIR", answers_.string());
    home_.set_env("PATH", bin.string());
    system::clear_monospace_font_cache();
  }
  void TearDown() override {
    system::clear_monospace_font_cache();
    CommandTest::TearDown();
  }
  // Replaces an earlier answer. Empty text still creates the file, which makes the query succeed
  // without matches, unlike forget(), after which it fails.
  void answer(const std::string& query, const std::string& text) { std::ofstream(answers_ / query) << text; }
  void forget(const std::string& query) { fs::remove(answers_ / query); }
  // Uses EXPECT because gtest's ASSERT macros return without a value and so need a void function;
  // after a failed call the error value is handed back.
  Json ask(const std::string& command) {
    auto a = call(command, Json::object());
    EXPECT_TRUE(a->ok);
    return a->value;
  }
  TempHome home_;
  fs::path answers_;
};

TEST_F(FontCommands, MonospaceListFromFontconfig) {
  // One line may carry several names split by commas, and each becomes a family of its own.
  // Terminus has no telling name and gets in through the mono100 answer alone.
  answer("all", "Noto Sans\nHack\nDejaVu Sans Mono,DejaVu Sans Mono Book\nTerminus\nFira Code Retina\n");
  answer("mono100", "DejaVu Sans Mono\nTerminus\n");
  answer("mono90", "");
  EXPECT_EQ(ask("v2_list_monospace_fonts"),
            Json::parse(R"(["DejaVu Sans Mono","DejaVu Sans Mono Book","Fira Code Retina","Hack","Terminus"])"));
  // The first query failing counts as no fontconfig at all.
  system::clear_monospace_font_cache();
  // The two spacing queries still have their files, so the fallback here comes from the missing
  // full list alone.
  forget("all");
  EXPECT_EQ(ask("v2_list_monospace_fonts"), Json(kFallback));
}

TEST_F(FontCommands, SymbolFontByScoreThenByteOrder) {
  struct Case {
    // Each case gives the families that fc-list reports for the two code points. In the second
    // case Symbols Nerd Font Mono is missing from f313 and loses to Symbols Nerd Font.
    std::string f313, e0b0;
    Json expected;
  };
  const std::string three = "Symbols Nerd Font Mono\nSymbols Nerd Font\nJetBrainsMono Nerd Font Mono\n";
  // The third and fourth cases list the same families in opposite orders for the two queries, so
  // the order of fc-list cannot decide. At equal score FiraCode comes before Hack by byte order.
  const Case cases[] = {
      {three, three, "Symbols Nerd Font Mono"},
      {"Symbols Nerd Font\nJetBrainsMono Nerd Font Mono\n", three, "Symbols Nerd Font"},
      {"Hack Nerd Font\nHack Nerd Font Mono\n", "Hack Nerd Font Mono\nHack Nerd Font\n", "Hack Nerd Font Mono"},
      {"Hack Nerd Font\nFiraCode Nerd Font\n", "FiraCode Nerd Font\nHack Nerd Font\n", "FiraCode Nerd Font"},
      {"DejaVu Sans\n", "Symbols Nerd Font Mono\nDejaVu Sans\n", nullptr},  // no U+F313 in the Nerd Font
      {"Odd (Nerd Font)\n", "Odd (Nerd Font)\n", nullptr},               // unsafe name
      {"Plain Mono\n", "Plain Mono\n", nullptr},                         // no Nerd Font name
  };
  // The answers change without clearing a cache, so the command has to ask fc-list again on every
  // call.
  for (const auto& c : cases) {
    answer("f313", c.f313);
    answer("e0b0", c.e0b0);
    EXPECT_EQ(ask("v2_symbol_font"), c.expected) << c.f313;
  }
  forget("f313");
  EXPECT_EQ(ask("v2_symbol_font"), Json(nullptr));
}

TEST_F(FontCommands, WithoutFcList) {
  // This folder is never created, so the search finds no program; both commands must still answer
  // ok, which ask() checks.
  home_.set_env("PATH", (home_.root() / "empty").string());
  EXPECT_EQ(ask("v2_list_monospace_fonts"), Json(kFallback));
  EXPECT_EQ(ask("v2_symbol_font"), Json(nullptr));
}

// ---- for real: Debian's DejaVu and Hack, and two Nerd-named fonts made at test time --------

class RealFontconfig : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // The base SetUp has already run at this point because gtest calls TearDown even after a skip.
    if (!system::process::find_executable("fc-list")) GTEST_SKIP() << "fc-list (fontconfig) is not installed";
    const fs::path dejavu = test::installed_sample("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "fonts-dejavu-core");
    const fs::path hack = test::installed_sample("/usr/share/fonts/truetype/hack/Hack-Regular.ttf", "fonts-hack");
    fonts_ = home_.root() / "private-fonts";
    fs::create_directories(fonts_);
    fs::copy_file(dejavu, fonts_ / "DejaVuSansMono.ttf");
    fs::copy_file(hack, fonts_ / "Hack-Regular.ttf");
    ASSERT_TRUE(make_font(hack, "Hack Nerd Font Mono", {"f313", "e0b0"}));
    ASSERT_TRUE(make_font(hack, "Zw Nerd Font", {"f313", "e0b0"}));
    const fs::path conf = home_.root() / "fonts.conf";
    // A single dir entry hides the machine's other fonts, which lets the test compare the list
    // exactly. The cache folder also lies in the temporary home.
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                        << "<fontconfig><dir>" << fonts_.string() << "</dir><cachedir>"
                        << (home_.root() / "fc-cache").string() << "</cachedir></fontconfig>\n";
    home_.set_env("FONTCONFIG_FILE", conf.string());
    system::clear_monospace_font_cache();
  }
  void TearDown() override {
    system::clear_monospace_font_cache();
    CommandTest::TearDown();
  }
  // Writes a copy of the source font under a new family name, which is also its file name; the
  // code points follow as the last arguments.
  bool make_font(const fs::path& source, const std::string& family, std::vector<std::string> code_points) {
    std::vector<std::string> args = {(test::source_dir() / "tests/system/fixtures/make_test_font.py").string(),
                                     source.string(), (fonts_ / (family + ".ttf")).string(), family};
    args.insert(args.end(), code_points.begin(), code_points.end());
    auto r = system::process::run_captured("/usr/bin/python3", args, {}, 1 << 20, 60s);
    // An empty result means python3 did not start, so stderr is read only when there is a result.
    if (!r || !r->success) ADD_FAILURE() << "python3-fonttools is needed: " << (r ? r->stderr_text : "no start");
    return r && r->success;
  }
  TempHome home_;
  fs::path fonts_;
};

TEST_F(RealFontconfig, ListsTheMonospaceFamiliesAndPicksTheBestNerdFont) {
  auto list = call("v2_list_monospace_fonts", Json::object());
  ASSERT_TRUE(list->ok);
  EXPECT_EQ(list->value, Json::parse(R"(["DejaVu Sans Mono","Hack","Hack Nerd Font Mono","Zw Nerd Font"])"));
  auto symbol = call("v2_symbol_font", Json::object());
  ASSERT_TRUE(symbol->ok);
  EXPECT_EQ(symbol->value, "Hack Nerd Font Mono");  // score 2 before 3; Hack itself lacks U+F313
}

}  // namespace
}  // namespace zarnwick::services::fonts
