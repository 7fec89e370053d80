/*
 * Feeds hand-built and tool-made image bytes to the header reader and checks the size it finds,
 * the verdict on the limits and the wording of refusals. The byte builders give control over odd
 * and cut headers; the last test lets convert and cwebp write real files and takes the expected
 * size from identify. Messages follow a process-wide language flag, so the test of their wording
 * sets it through a scope guard.
 */
#include "system/image_header.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_home.hpp"
#include "system/process/process.hpp"

namespace zarnwick::system {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempHome;

// Switches the process-wide language flag for one scope. exchange hands back the old value, which
// the destructor restores, so an ASSERT that leaves the test early cannot change the language for
// later tests.
struct Language {
  explicit Language(bool english) : old(lib::ui_language_english.exchange(english)) {}
  ~Language() { lib::ui_language_english = old; }
  bool old;
};

// Builds the first 29 bytes of a PNG, without checksum or image data. Both sides are big-endian
// 32-bit numbers: 16384 (0x4000) becomes 00 00 40 00.
std::string png_header(std::uint32_t w, std::uint32_t h) {
  // The explicit length is needed because the literal contains NUL bytes; without it the string
  // would end after the eight signature bytes.
  std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<char>((v >> shift) & 0xFF));
  b += std::string("\x08\x02\0\0\0", 5);
  return b;
}

// The chunk letter completes the type: a space for lossy, L for lossless, X for extended. The
// payload starts at byte 20, after 12 bytes of RIFF header and 8 of chunk header. Both size fields
// stay zero.
std::string webp_header(char chunk, std::string payload) {
  std::string b = "RIFF";
  b += std::string("\0\0\0\0", 4);
  b += "WEBPVP8";
  b.push_back(chunk);
  b += std::string("\0\0\0\0", 4);  // chunk size
  b += payload;
  b.resize(std::max<std::size_t>(b.size(), 30), '\0');
  return b;
}

TEST(ImageHeader, LimitsAndMessages) {
  struct Case {
    std::string bytes;
    ImageDimensions dims;
    bool accepted;
  };
  // WebP L and X store each side minus one, so zero bytes mean 1, 0x3f means 64 and ff ff ff means
  // 16777216. The lossy form keeps 14 bits per side, low byte first: 40 c0 is 0xC040, and without
  // its top two bits 0x0040, or 64. GIF sides are 16-bit, also low byte first. A size can be found
  // and still refused, as with 0 by 10, while the BMP and TIFF bytes give no size at all.
  const std::vector<Case> cases = {
      {png_header(16384, 6103), {true, 16384, 6103}, true},    // 99,991,552 pixels
      {png_header(16384, 6104), {true, 16384, 6104}, false},   // 100,007,936 pixels
      {png_header(10000, 10000), {true, 10000, 10000}, true},  // exactly 100 megapixels
      {png_header(16385, 1), {true, 16385, 1}, false},
      {png_header(0, 10), {true, 0, 10}, false},
      {png_header(0xFFFFFFFF, 0xFFFFFFFF), {true, 0xFFFFFFFF, 0xFFFFFFFF}, false},  // no overflow
      {png_header(7, 5).substr(0, 20), {}, false},
      {webp_header('L', std::string(5, '\0')), {true, 1, 1}, true},
      {webp_header('X', std::string(4, '\0') + std::string("\xff\xff\xff\xff\xff\xff", 6)),
       {true, 16777216, 16777216},
       false},
      {webp_header('X', std::string(4, '\0') + std::string("\x3f\x00\x00\x1f\x00\x00", 6)),
       {true, 64, 32},
       true},
      {webp_header(' ', std::string(6, '\0') + std::string("\x40\xc0\x20\x40", 4)),
       {true, 64, 32},
       true},  // scale bits cleared
      {webp_header('Q', ""), {}, false},
      {std::string("GIF87a\x05\x00\x03\x00", 10), {true, 5, 3}, true},
      {std::string("GIF89a\x05\x00\x03\x00", 10), {true, 5, 3}, true},
      {std::string("GIF88a\x05\x00\x03\x00", 10), {}, false},
      {std::string("GIF89a\x05\x00\x03", 9), {}, false},
      {std::string("BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x05\x00\x00\x00\x03"
                   "\x00\x00\x00",
                   26),
       {},
       false},
      {std::string("II*\x00\x08\x00\x00\x00", 8), {}, false},
      {"", {}, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(read_image_dimensions(c.bytes), c.dims) << "case " << i;
    EXPECT_EQ(check_image_dimensions(c.bytes).has_value(), !c.accepted) << "case " << i;
  }
  {
    Language en(true);
    EXPECT_EQ(
        check_image_dimensions(png_header(16384, 6104)),
        "At 16384 \u00d7 6104 pixels the image is too large (at most 16384 per side and 100 megapixels).");
    EXPECT_EQ(check_image_dimensions(png_header(7, 5).substr(0, 20)),
              "The image size cannot be read from the file.");
    // image_size_error turns a message into an InvalidInput error and appends the size in
    // brackets; without a message it gives no error.
    auto err = image_size_error(check_image_dimensions(png_header(0, 10)), 0, 10);
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->kind(), lib::AppErrorKind::InvalidInput);
    EXPECT_EQ(err->text(),
              "At 0 \u00d7 10 pixels the image is too large (at most 16384 per side and 100 megapixels). (0 "
              "\u00d7 10)");
    EXPECT_FALSE(image_size_error(std::nullopt, 1, 1).has_value());
  }
  Language de(false);
  EXPECT_EQ(check_image_dimensions(png_header(16385, 1)),
            "Das Bild ist mit 16385 \u00d7 1 Pixeln zu gro\u00df (h\u00f6chstens 16384 je Seite und 100 "
            "Megapixel).");
  EXPECT_EQ(check_image_dimensions("GIF88a"), "Die Bildgr\u00f6\u00dfe ist in der Datei nicht lesbar.");
}

TEST(ImageHeader, JpegMarkerWalk) {
  // SOI, a DHT segment (0xC4 is not a frame), fill bytes, then SOF0 with height 0x0102 and width 0x0304.
  std::string dht = std::string("\xff\xc4\x00\x05\x00\x00\x00", 7);
  // The frame stores height before width, so the expected pair is in the opposite order: width
  // 0x0304 is 772, height 0x0102 is 258.
  std::string sof = std::string("\xff\xc0\x00\x11\x08\x01\x02\x03\x04\x03", 10) + std::string(15, '\0');
  // The DHT length 5 counts its own two bytes, so the segment takes 7 bytes with its marker. The
  // walk must then skip the extra 0xFF bytes before it meets 0xC0.
  std::string jpeg = std::string("\xff\xd8", 2) + dht + std::string("\xff\xff", 2) + sof;
  EXPECT_EQ(read_image_dimensions(jpeg), (ImageDimensions{true, 0x0304, 0x0102}));
  // An APP1 segment of 30,000 bytes before the frame.
  std::string app1 = std::string("\xff\xe1", 2);
  app1.push_back(static_cast<char>(30000 >> 8));
  app1.push_back(static_cast<char>(30000 & 0xFF));
  // The length field counts itself, so 30,000 leaves 29,998 bytes of content, and the frame begins
  // at byte 2 + 2 + 30,000 = 30,004.
  app1 += std::string(29998, 'x');
  std::string big = std::string("\xff\xd8", 2) + app1 + sof;
  EXPECT_EQ(read_image_dimensions(big), (ImageDimensions{true, 0x0304, 0x0102}));
  EXPECT_FALSE(read_image_dimensions(big.substr(0, 20000)).found);  // ends inside APP1
  EXPECT_FALSE(read_image_dimensions(std::string("\xff\xd8\xff\xe0\x00", 5)).found);
  // SOF cut right after its height: not found.
  EXPECT_FALSE(read_image_dimensions(std::string("\xff\xd8", 2) + sof.substr(0, 8)).found);
}

TEST(ImageHeader, Extensions) {
  for (const char* e : {"png", "PNG", "Jpeg", "jpg", "webp", "bmp", "gif", "tif", "TIFF"})
    EXPECT_TRUE(is_supported_image_extension(std::string_view(e))) << e;
  // Letter case does not matter, but the whole extension must match and nothing is trimmed.
  for (const char* e : {"svg", "", "png ", "jpe", "heic"})
    EXPECT_FALSE(is_supported_image_extension(std::string_view(e))) << e;
  EXPECT_FALSE(is_supported_image_extension(std::nullopt));
  EXPECT_FALSE(is_supported_image_extension(std::string_view("pn\xff")));
}

// ---- a corpus made with ImageMagick and cwebp, measured by identify ---------------------

std::optional<std::pair<std::uint32_t, std::uint32_t>> identify(const fs::path& p) {
  // The suffix [0] asks ImageMagick for the first frame only, so one pair of numbers is printed.
  auto r = process::run_captured("identify", {"-format", "%w %h\n", p.string() + "[0]"}, {}, 4096, 60s);
  if (!r || !r->success) return std::nullopt;
  std::istringstream in(r->stdout_text);
  std::uint32_t w = 0, h = 0;
  if (!(in >> w >> h)) return std::nullopt;
  return std::pair{w, h};
}

TEST(ImageHeader, GeneratedCorpusMatchesIdentify) {
  for (const char* tool : {"convert", "identify", "cwebp"})
    if (!process::find_executable(tool)) GTEST_SKIP() << tool << " is not installed (imagemagick, webp)";
  TempHome home;
  fs::path dir = home.root() / "images";
  fs::create_directories(dir);
  // ASSERT_TRUE returns from the lambda only: a failed tool marks the test as failed, but the
  // lines after the call still run.
  auto run = [](const std::string& program, const std::vector<std::string>& args) {
    auto r = process::run_captured(program, args, {}, 1 << 20, 60s);
    ASSERT_TRUE(r && r->success) << program << " "
                                 << (r ? r->stderr_text : process::describe_run_failure(r.error()));
  };
  auto p = [&](const char* name) { return (dir / name).string(); };
  // Width and height differ in each image, so swapped sides cannot pass.
  run("convert", {"-size", "33x17", "xc:red", p("plain.png")});
  run("convert", {"-size", "20x10", "xc:none", "-fill", "red", "-draw", "rectangle 0,0 5,5", p("alpha.png")});
  run("convert", {"-size", "21x11", "xc:blue", ("GIF87:" + p("old.gif"))});
  run("convert", {"-size", "22x13", "xc:blue", p("new.gif")});
  run("convert", {"-size", "401x299", "plasma:", p("baseline.jpg")});
  run("convert", {"-size", "402x298", "plasma:", "-interlace", "JPEG", p("progressive.jpg")});
  run("cwebp", {"-quiet", "-q", "80", p("plain.png"), "-o", p("lossy.webp")});
  run("cwebp", {"-quiet", "-lossless", p("plain.png"), "-o", p("lossless.webp")});
  run("cwebp", {"-quiet", p("alpha.png"), "-o", p("alpha.webp")});
  // A JPEG with a 30,000-byte APP1 block right after its start marker.
  std::string base = test::read_file(dir / "baseline.jpg");
  // 0x7530 is 30,000: 2 length bytes, 4 letters, 2 NULs and 29,992 fill bytes.
  std::string app1 =
      std::string("\xff\xe1\x75\x30", 4) + "Exif" + std::string(2, '\0') + std::string(29992, 'z');
  std::ofstream(dir / "app1.jpg", std::ios::binary) << base.substr(0, 2) + app1 + base.substr(2);

  const std::vector<std::string> names = {"plain.png",     "alpha.png",       "old.gif",  "new.gif",
                                          "baseline.jpg",  "progressive.jpg", "app1.jpg", "lossy.webp",
                                          "lossless.webp", "alpha.webp"};
  for (const auto& name : names) {
    std::string bytes = test::read_file(dir / name);
    auto expected = identify(dir / name);
    ASSERT_TRUE(expected.has_value()) << name;
    std::string head = bytes.substr(0, 256 * 1024);
    EXPECT_EQ(read_image_dimensions(head), (ImageDimensions{true, expected->first, expected->second}))
        << name;
    EXPECT_FALSE(check_image_dimensions(head).has_value()) << name;
    // A truncated copy never gives a wrong size: either the right one or none.
    for (std::size_t len = 0; len < std::min<std::size_t>(bytes.size(), 700); ++len) {
      auto d = read_image_dimensions(std::string_view(bytes).substr(0, len));
      if (d.found)
        EXPECT_EQ(d, (ImageDimensions{true, expected->first, expected->second})) << name << " cut at " << len;
    }
  }
  // Bytes 12 to 15 name the first chunk; these checks prove that the corpus covers all three WebP
  // forms.
  EXPECT_EQ(test::read_file(dir / "alpha.webp").substr(12, 4), "VP8X");
  EXPECT_EQ(test::read_file(dir / "lossless.webp").substr(12, 4), "VP8L");
  EXPECT_EQ(test::read_file(dir / "lossy.webp").substr(12, 4), "VP8 ");
  EXPECT_FALSE(read_image_dimensions(test::read_file(dir / "app1.jpg").substr(0, 20000)).found);
  EXPECT_FALSE(read_image_dimensions(test::read_file(dir / "plain.png").substr(0, 20)).found);
}

}  // namespace
}  // namespace zarnwick::system
