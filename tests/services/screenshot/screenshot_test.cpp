// Screenshots: the slug and file name, the checks in their order, the numbering of taken names
// and the command as the page calls it.
#include "services/screenshot/screenshot.hpp"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "images/image_data_url.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "support/crash_child.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::services::screenshot {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using zarnwick::test::LanguageScope;

// The eight bytes that open a PNG file. The tests append arbitrary text such as "body" and expect
// it to be saved, so the check concerns this start and not a complete picture.
const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// An encoder of the test's own, so that the input does not come from the code under test. Three
// bytes form 24 bits, cut into four groups of six: "GIF" gives 17, 52, 37 and 6, which is "R0lG".
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Through unsigned char, because a byte such as 0x89 may be negative as a plain char and would
    // then spoil the upper bits.
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
  }
  // One byte left over gives two characters and "==", two bytes give three characters and "=". The
  // signature's 8 bytes are two full groups and a rest of two, so 12 characters with one "=".
  if (const std::size_t rest = bytes.size() - i) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out += rest == 2 ? std::string(1, kAlphabet[(v >> 6) & 63]) + "=" : std::string("==");
  }
  return out;
}

// What coreutils' base64 makes of the same text.
std::string coreutils_decode(const fs::path& encoded) {
  std::string out;
  FILE* p = ::popen(("base64 -d '" + encoded.string() + "'").c_str(), "r");
  char buf[4096];
  // Appended by length, so zero bytes in the picture are kept.
  for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (p) ::pclose(p);
  return out;
}

TEST(ScreenshotSlug, FromTheNameHint) {
  const std::string sixty(60, 'a');
  // The blank becomes a hyphen at position 40, the last one that survives the cut. It must then be
  // removed as well, leaving the 39 letters; trimming before the cut alone would leave it there.
  const std::string hyphen_at_40 = std::string(39, 'b') + " c";
  struct Case {
    std::string hint, slug;
  } cases[] = {
      {"", "terminal"},
      {"   !!! ... ", "terminal"},
      {"Grüne Welt", "gr-ne-welt"},
      {"  Nord--Night 2 ", "nord-night-2"},
      {sixty, std::string(40, 'a')},
      {hyphen_at_40, std::string(39, 'b')},
      {"ÄÖÜ", "terminal"},
  };
  // "ü" is two bytes but gives one hyphen, as runs of other characters are merged. A hint with
  // nothing usable left becomes "terminal".
  for (const auto& c : cases) EXPECT_EQ(screenshot_slug(c.hint), c.slug) << c.hint;
}

// Runs the save command against a temporary home, with the time zone fixed, since file names carry
// the local time.
class ScreenshotTest : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Has to be set before tzset, which makes the C library read it. With UTC the second
    // 1'800'000'000 is 08:00:00 on any machine.
    home_.set_env("TZ", "UTC");
    ::tzset();
  }
  void TearDown() override {
    CommandTest::TearDown();
  }
  fs::path folder() const { return home_.home() / "Screenshots"; }
  // Success and refusal both answer with a string, so a refusal is wrapped in an object. The tests
  // can then use is_string() as the sign of success, and a refusal shows its text when a check
  // fails.
  Json save(const std::string& b64, const std::string& hint) {
    auto a = call("v2_save_screenshot_png", Json{{"pngBase64", b64}, {"nameHint", hint}});
    EXPECT_EQ(a->count, 1);
    return a->ok ? a->value : Json{{"rejected", a->value}};
  }
  zarnwick::test::TempHome home_;
};

TEST_F(ScreenshotTest, NameCarriesSlugLocalTimeAndCounter) {
  const std::time_t when = 1'800'000'000;  // 2027-01-15 08:00:00 UTC
  // The first file carries no number; counting becomes visible from 2 on.
  EXPECT_EQ(screenshot_file_name("nord", when, 1), "zarnwick-nord-20270115-080000.png");
  EXPECT_EQ(screenshot_file_name("nord", when, 2), "zarnwick-nord-20270115-080000-2.png");
  EXPECT_EQ(screenshot_file_name("nord", when, 99), "zarnwick-nord-20270115-080000-99.png");
}

TEST_F(ScreenshotTest, RealPngIsSavedByteForByteIntoANewFolder) {
  LanguageScope english(true);
  const std::string png = zarnwick::test::read_file(
      zarnwick::test::installed_sample("/usr/share/icons/hicolor/48x48/apps/foot.png", "foot"));
  // Makes sure that the save itself has to create the folder.
  ASSERT_FALSE(fs::exists(folder()));
  const Json reply = save(base64(png), "Grüne Welt");
  ASSERT_TRUE(reply.is_string()) << reply;
  const std::string shown = reply.get<std::string>();
  // The command takes the current time, so the digits are matched by shape alone.
  EXPECT_THAT(shown, ::testing::MatchesRegex("~/Screenshots/zarnwick-gr-ne-welt-[0-9]{8}-[0-9]{6}\\.png"));
  // Cuts off the "~/" that the reply shows in place of the home folder.
  const fs::path saved = home_.home() / shown.substr(2);
  EXPECT_EQ(zarnwick::test::read_file(saved), png);
  // Nothing but the one file: no temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
}

TEST_F(ScreenshotTest, PicturesFolderOfUserDirsAndFullPathOutsideHome) {
  // The download entry comes first to show that it is passed over. $HOME is replaced, and
  // "Screenshots" is added below the pictures folder.
  home_.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  const std::string png = kSignature + "body";
  Json reply = save(base64(png), "x");
  ASSERT_TRUE(reply.is_string()) << reply;
  EXPECT_THAT(reply.get<std::string>(), ::testing::StartsWith("~/Bilder/Screenshots/zarnwick-x-"));

  const fs::path outside = home_.root() / "pics";
  // The file is changed between two saves and the second one must follow it. Outside the home
  // folder the reply gives the full path, as "~" cannot stand for it.
  home_.write(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + outside.string() + "\"\n");
  reply = save(base64(png), "x");
  ASSERT_TRUE(reply.is_string()) << reply;
  EXPECT_THAT(reply.get<std::string>(), ::testing::StartsWith((outside / "Screenshots/zarnwick-x-").string()));
}

TEST_F(ScreenshotTest, BadInputIsRefusedInBothLanguagesBeforeAnythingIsWritten) {
  const std::string too_big(kMaxScreenshotBytes + 1, 'p');
  for (bool english : {true, false}) {
    LanguageScope lang(english);
    struct Case {
      // Each row stops at a different check. The text's length is limited before decoding ("The
      // image") and the decoded size after it ("The screenshot"); the PNG signature is checked
      // too, and an empty text, though valid Base64, fails there.
      std::string b64, en, de;
    } cases[] = {
        {"iVBO-w0K", "The image data is not valid Base64.", "Die Bilddaten sind kein gültiges Base64."},
        {"text;base64," + base64(kSignature), "The image data is not valid Base64.",
         "Die Bilddaten sind kein gültiges Base64."},
        {std::string(images::kMaxImageBase64Chars + 1, 'A'), "The image is too large (at most 15 MiB).",
         "Das Bild ist zu groß (höchstens 15 MiB)."},
        {base64(kSignature + too_big), "The screenshot is too large (at most 15 MiB).",
         "Der Screenshot ist zu groß (höchstens 15 MiB)."},
        {base64("GIF89a-not-png"), "This is not a valid PNG image.", "Das ist kein gültiges PNG-Bild."},
        {base64(kSignature.substr(0, 7)), "This is not a valid PNG image.", "Das ist kein gültiges PNG-Bild."},
        {"", "This is not a valid PNG image.", "Das ist kein gültiges PNG-Bild."},
    };
    for (const auto& c : cases) {
      // Shortened, because some inputs are many megabytes long.
      EXPECT_EQ(save(c.b64, "x"), (Json{{"rejected", english ? c.en : c.de}})) << c.b64.substr(0, 40);
    }
  }
  // Looked at after all rows in both languages: no refusal may create even the folder.
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(ScreenshotTest, AcceptedForms) {
  // Exactly 15 MiB; any MIME type in a data URL; lines and no closing "=".
  const std::string largest = kSignature + std::string(kMaxScreenshotBytes - kSignature.size(), 'q');
  EXPECT_TRUE(save(base64(largest), "big").is_string());
  // The type named in the data URL is not compared with the content.
  EXPECT_TRUE(save("data:image/jpeg;base64," + base64(kSignature + "x"), "mime").is_string());
  std::string wrapped = base64(kSignature + "abcd");
  while (wrapped.ends_with('=')) wrapped.pop_back();
  // The line break falls inside the text, where wrapping tools put it.
  wrapped.insert(8, "\r\n");
  EXPECT_TRUE(save(wrapped, "lines").is_string());
}

TEST_F(ScreenshotTest, DecodedBytesEqualCoreutils) {
  const std::string png = zarnwick::test::read_file(
      zarnwick::test::installed_sample("/usr/share/icons/hicolor/48x48/apps/foot.png", "foot"));
  const fs::path raw = home_.root() / "raw.png", encoded = home_.root() / "png.b64";
  {
    FILE* f = std::fopen(raw.c_str(), "wb");
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
  }
  ASSERT_EQ(std::system(("base64 -w 76 '" + raw.string() + "' > '" + encoded.string() + "'").c_str()), 0);
  const std::string text = zarnwick::test::read_file(encoded);
  // Makes sure the sample really is wrapped; a short one on a single line would leave the line
  // breaks untested.
  ASSERT_NE(text.find('\n'), std::string::npos);
  EXPECT_EQ(images::decode_image_data_url(text), coreutils_decode(encoded));
  // Ties the reference to the original file, so that two equally wrong or empty results cannot
  // pass as a match.
  EXPECT_EQ(coreutils_decode(encoded), png);
}

TEST_F(ScreenshotTest, TakenNamesAreNumberedUpTo99) {
  LanguageScope english(true);
  const std::string png = kSignature + "n";
  // Calls the function directly with a fixed time, since names collide only within the same
  // second.
  const std::time_t when = 1'800'000'000;
  fs::create_directories(folder());
  home_.write("Screenshots/" + screenshot_file_name("same", when, 1), "old");
  auto second = save_screenshot_png(base64(png), "same", when);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, "~/Screenshots/" + screenshot_file_name("same", when, 2));
  // The taken file must keep its content: numbering replaces overwriting.
  EXPECT_EQ(zarnwick::test::read_file(folder() / screenshot_file_name("same", when, 1)), "old");

  // Number 1 was written above and number 2 was just saved, so this loop fills the rest up to 99
  // and no name is left.
  for (int n = 3; n <= 99; ++n) home_.write("Screenshots/" + screenshot_file_name("same", when, n), "old");
  EXPECT_EQ(save_screenshot_png(base64(png), "same", when),
            std::unexpected(std::string("The screenshot could not be saved: no free file name.")));
  LanguageScope german(false);
  EXPECT_EQ(save_screenshot_png(base64(png), "same", when),
            std::unexpected(std::string("Screenshot konnte nicht gespeichert werden: kein freier Dateiname.")));
}

TEST_F(ScreenshotTest, WriteFailureNamesTheCause) {
  LanguageScope english(true);
  // A plain file has the folder's name, so the folder cannot be created.
  home_.write("Screenshots", "a file where the folder belongs");
  const Json reply = save(base64(kSignature), "x");
  ASSERT_TRUE(reply.contains("rejected")) << reply;
  EXPECT_THAT(reply["rejected"].get<std::string>(),
              ::testing::StartsWith("The screenshot could not be saved: I/O error: "));
}

// A saver killed at random moments leaves every screenshot name holding the whole picture.
TEST(ScreenshotCrash, KilledSaverLeavesWholeFilesOnly) {
  zarnwick::test::TempHome home;
  home.set_env("TZ", "UTC");
  std::string png = kSignature;
  // More than a megabyte, so that a kill has a chance to fall into a write. The running numbers
  // make a shifted or missing part show up in the comparison.
  for (int i = 0; png.size() < 1024 * 1024; ++i) png += std::to_string(i);
  const fs::path encoded = home.root() / "png.b64";
  std::ofstream(encoded, std::ios::binary) << base64(png);
  std::mt19937 rng(std::random_device{}());
  // Up to 20 milliseconds, drawn anew for each round, so the kills land at different points of the
  // work.
  std::uniform_int_distribution<int> delay_us(0, 20000);
  const fs::path folder = home.home() / "Screenshots";
  // The rounds share one folder and the child starts at the same second each time, so names
  // already taken get numbers. 25 rounds stay well below the 99 names that one second allows.
  for (int round = 0; round < 25; ++round) {
    int ready = -1;
    const pid_t pid = zarnwick::test::start_reporting_child(ZW_SCREENSHOT_CHILD, {encoded.string()}, ready);
    ASSERT_GT(pid, 0);
    // The child reports once its first file is stored, and the delay counts from there. The folder
    // therefore exists when it is read below.
    ASSERT_TRUE(zarnwick::test::kill_when_under_way(pid, ready, std::chrono::microseconds(delay_us(rng))))
        << "round " << round;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      // May be incomplete, and that is allowed: what counts is that no unfinished file carries a
      // screenshot's name.
      if (name.starts_with(".zarnwick-tmp-")) continue;  // a killed writer's temporary file
      ASSERT_TRUE(name.starts_with("zarnwick-crash-")) << name;
      // Files of earlier rounds are compared again too, so a later saver that damaged one would be
      // noticed.
      ASSERT_EQ(zarnwick::test::read_file(e.path()), png) << name << " after round " << round;
    }
  }
}

}  // namespace
}  // namespace zarnwick::services::screenshot
