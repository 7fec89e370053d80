// Finding the desktop's wallpaper, checking outside image paths, and taking the wallpaper over.
#include "images/wallpaper.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "image_support.hpp"
#include "lib/lang_guard.hpp"

namespace zarnwick::images {
namespace {

using test::ImageCommandTest;
using commands::Json;
namespace fs = std::filesystem;

TEST(WallpaperUriToPath, UrisAndPaths) {
  struct Case {
    // Percent escapes are decoded in file URIs only: "/plain/%20path.png" keeps its "%20". An
    // escape that is no hex number stays as written, so "/a%zz%41" becomes "/a%zzA", while "%+5"
    // is read as the number 5. Bytes that are not UTF-8 after decoding, such as a lone "%FF", turn
    // into U+FFFD.
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"'file:///home/u/My%20Pictures/w.jpg'\n", "/home/u/My Pictures/w.jpg"},
      {"'file://localhost/usr/share/w.png'", "/usr/share/w.png"},
      {"file://localhost", std::nullopt},
      {"file://localhost/", "/"},
      {"\"file:///a%2fb%\"", "/a/b%"},
      {"file:///a%zz%41", "/a%zzA"},
      {"file:///a%+5b", std::string("/a\x05") + "b"},
      {"file:///x%C3%A4", "/x\xc3\xa4"},
      {"file:///x%FF", "/x\xef\xbf\xbd"},
      {"file://host/x.png", std::nullopt},
      {"file://", std::nullopt},
      {"https://example.org/w.png", std::nullopt},
      {"  /plain/%20path.png  ", "/plain/%20path.png"},
      {"relative.png", std::nullopt},
      {"''", std::nullopt},
      {"'\"/q.png\"'", "/q.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(wallpaper_uri_to_path(c.in), c.out) << c.in;
}

class WallpaperTest : public ImageCommandTest {
 protected:
  void SetUp() override {
    ImageCommandTest::SetUp();
    home_.set_env("FAKE_GSETTINGS_DIR", gsettings_dir().string());
    // The folder starts empty, so GNOME has no wallpaper until a test calls gnome().
    fs::create_directories(gsettings_dir());
  }
  fs::path gsettings_dir() const { return home_.root() / "gsettings"; }
  // The value is written with a line feed, as gsettings prints it. Callers bring the single quotes
  // themselves, since they are part of the printed value.
  void gnome(const std::string& key, const std::string& value) {
    test::write_bytes(gsettings_dir() / key, value + "\n");
  }
  // Replaces the whole file, so no line of an earlier step survives.
  void appletsrc(const std::string& text) {
    test::write_bytes(home_.config() / "plasma-org.kde.plasma.desktop-appletsrc", text);
  }
  WallpaperDetection detect(const std::string& desktop) {
    home_.set_env("XDG_CURRENT_DESKTOP", desktop);
    return detect_desktop_wallpaper();
  }
  // canonical() resolves links and throws when the file is missing, so it must exist before a test
  // calls this. A hit carries no reason.
  static WallpaperDetection found(const fs::path& p, std::string source) {
    return {fs::canonical(p).string(), std::move(source), std::nullopt};
  }
  // The source stays set when the desktop is known but has no usable wallpaper; it is empty only
  // for a desktop that is not supported.
  static WallpaperDetection none(std::optional<std::string> source, std::string reason) {
    return {std::nullopt, std::move(source), std::move(reason)};
  }
  bool gsettings_ran() const { return home_.read_fake_log().find("gsettings") != std::string::npos; }
};

TEST_F(WallpaperTest, KdeSettingsFile) {
  const fs::path png = test::make_image(home_.root() / "pics" / "kde wall.png", "png");
  // A GNOME value for the same valid picture is planted on purpose: if KDE fell back to gsettings,
  // the next check would find a picture instead of "not_found".
  gnome("picture-uri", "'file://" + png.string() + "'");
  EXPECT_EQ(detect("KDE"), none("kde", "not_found")) << "no settings file";
  EXPECT_FALSE(gsettings_ran()) << "GNOME is not probed on KDE";
  // The first Image line names a missing file and is passed over, and the lower-case key does not
  // count. The third line wins in spite of its indent, the trailing spaces, the carriage return
  // and the unescaped space in the path.
  appletsrc("[Containments][1][Wallpaper][org.kde.image][General]\r\nImage=file:///missing/one.png\r\n"
            "image=/lowercase/key.png\n  Image=file://" + png.string() + "  \r\nImage=/third.png\n");
  EXPECT_EQ(detect("KDE"), found(png, "kde"));
  EXPECT_EQ(detect("plasma"), found(png, "kde"));
  EXPECT_EQ(detect("ubuntu:GNOME:KDE"), found(png, "kde")) << "KDE is tested first";
  // The reason depends on whether any line gave a local path. "/missing.png" is a path without a
  // usable file, hence "not_an_image"; with the https line alone there is no candidate, hence
  // "not_found".
  appletsrc("Image=/missing.png\nImage=https://x/y.png\n");
  EXPECT_EQ(detect("KDE"), none("kde", "not_an_image"));
  appletsrc("Image=https://x/y.png\n");
  EXPECT_EQ(detect("KDE"), none("kde", "not_found"));
  // The valid line stands at the very start, so a reader that stopped at the limit and used what
  // it had would still find it. The file has to be dropped as a whole.
  appletsrc("Image=" + png.string() + "\n" + std::string(2 * 1024 * 1024, '#'));
  EXPECT_EQ(detect("KDE"), none("kde", "not_found")) << "over 2 MiB is not read";
  // One stray byte after a valid line is enough to discard the whole file.
  appletsrc("Image=" + png.string() + "\n\xff\n");
  EXPECT_EQ(detect("KDE"), none("kde", "not_found")) << "not UTF-8";
}

TEST_F(WallpaperTest, GnomeSettingsAndDesktopBase) {
  const fs::path dir = home_.root() / "My Pictures";
  const fs::path light = test::make_image(dir / "light.jpg", "jpg");
  const fs::path dark = test::make_image(dir / "dark.png", "png");
  EXPECT_EQ(detect("GNOME"), none("gnome", "not_found"));
  std::string encoded = light.string();
  // 11 is the length of "My Pictures". Only the light path is encoded; the dark one below keeps
  // its plain space, and both forms have to work.
  encoded.replace(encoded.find("My Pictures"), 11, "My%20Pictures");
  gnome("picture-uri", "'file://" + encoded + "'");
  EXPECT_EQ(detect("ubuntu:GNOME"), found(light, "gnome"));
  gnome("picture-uri-dark", "'file://localhost" + dark.string() + "'");
  EXPECT_EQ(detect("GNOME"), found(dark, "gnome")) << "the dark one wins";
  // A dark value that gives no local path does not end the search; the light key is tried next.
  gnome("picture-uri-dark", "'https://example.org/x.png'");
  EXPECT_EQ(detect("GNOME"), found(light, "gnome")) << "no candidate from another scheme";

  // Debian's own wallpapers: the default one is an SVG, the GRUB picture a link to a PNG.
  const fs::path svg = "/usr/share/images/desktop-base/desktop-background";
  const fs::path grub = "/usr/share/images/desktop-base/desktop-grub.png";
  // The skip leaves the test here, so all checks further down run only where both files exist.
  if (!fs::exists(svg) || !fs::exists(grub)) GTEST_SKIP() << "desktop-base is not installed";
  // With the dark key gone, the results below depend on picture-uri alone.
  fs::remove(gsettings_dir() / "picture-uri-dark");
  gnome("picture-uri", "'file://" + svg.string() + "'");
  EXPECT_EQ(detect("GNOME"), none("gnome", "not_an_image"));
  gnome("picture-uri", "'file://" + grub.string() + "'");
  const auto d = detect("GNOME");
  EXPECT_EQ(d, found(grub, "gnome"));
  EXPECT_NE(d.path, grub.string()) << "the link's target, not the link";

  // picture-uri still holds a valid picture, so "not_found" can only come from the failed run.
  home_.set_env("FAKE_GSETTINGS_MODE", "fail");
  EXPECT_EQ(detect("GNOME"), none("gnome", "not_found"));
  home_.set_env("PATH", (home_.root() / "nothing").string());
  EXPECT_EQ(detect("GNOME"), none("gnome", "not_found")) << "no gsettings";
}

TEST_F(WallpaperTest, HangingGsettingsIsStopped) {
  // A value is present, so the result shows that the hanging program was given up and its absence
  // treated like a missing setting, not as an error of its own.
  gnome("picture-uri", "'/x.png'");
  home_.set_env("FAKE_GSETTINGS_MODE", "hang");
  EXPECT_EQ(detect("GNOME"), none("gnome", "not_found"));
}

TEST_F(WallpaperTest, OtherDesktopsAreNotProbed) {
  // Both sources are filled, so a probe on an unsupported desktop would show up as another source
  // or reason.
  gnome("picture-uri", "'/x.png'");
  appletsrc("Image=/x.png\n");
  EXPECT_EQ(detect("XFCE"), none(std::nullopt, "unsupported_desktop"));
  home_.set_env("XDG_CURRENT_DESKTOP", std::nullopt);
  EXPECT_EQ(detect_desktop_wallpaper(), none(std::nullopt, "unsupported_desktop"));
  EXPECT_FALSE(gsettings_ran());
  // Compared as text, so the order of the members and the explicit nulls are part of the reply.
  EXPECT_EQ(run("detect_wallpaper_cmd").dump(), R"({"path":null,"source":null,"reason":"unsupported_desktop"})");
}

TEST_F(WallpaperTest, ValidateImagePath) {
  const fs::path dir = home_.root() / "v";
  const fs::path png = test::make_image(dir / "a.png", "png");
  const fs::path tiff = test::make_image(dir / "a.tiff", "tiff");
  // The upper-case extension checks that the type is recognised whatever its case.
  const fs::path bmp = test::make_image(dir / "a.BMP", "bmp");
  // Accepted although it holds no picture: the check goes by the extension, and content from which
  // no dimensions can be read passes. Only a readable header with too large a size, as in
  // wide.png, is refused.
  test::write_bytes(dir / "text.png", "just text");
  test::write_bytes(dir / "notes.txt", "x");
  test::make_png_header(dir / "wide.png", 20000, 10);
  fs::create_symlink(png, dir / "link.png");
  test::write_bytes(dir / "huge.png", "");
  // resize_file sets the size without writing the content, so the two files cost almost no time.
  // Exactly kMaxPaletteImageBytes passes and one byte more is refused.
  fs::resize_file(dir / "huge.png", kMaxPaletteImageBytes + 1);
  test::write_bytes(dir / "limit.png", "");
  fs::resize_file(dir / "limit.png", kMaxPaletteImageBytes);
  // With the leading slash this is 4097 bytes, one over the limit. The last check of this test
  // uses 4096 bytes, which pass the length rule and then fail because there is no such file.
  const std::string long_path = "/" + std::string(4096, 'a');
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    auto msg = [&](std::string en, std::string de) -> lib::Result<std::string> {
      return lib::Unexpected(lib::AppError::invalid_input(english ? en : de));
    };
    // Four kinds of input share this text. Blank input is among them because trimming comes before
    // the length rule. The bytes c2 9f are U+009F, a control character above ASCII, so the search
    // has to look at characters and not at single bytes.
    const auto v1 = msg("image path must be 1–4096 characters without control characters",
                        "der Bildpfad muss 1 bis 4096 Zeichen lang sein und darf keine Steuerzeichen enthalten");
    struct Case {
      std::string in;
      lib::Result<std::string> out;
    } cases[] = {
        {"  " + png.string() + " \n", png.string()},
        {(dir / "link.png").string(), png.string()},
        {tiff.string(), tiff.string()},
        {bmp.string(), bmp.string()},
        {(dir / "text.png").string(), (dir / "text.png").string()},
        {(dir / "limit.png").string(), (dir / "limit.png").string()},
        {"", v1},
        {"   ", v1},
        {long_path, v1},
        {"/a\x01.png", v1},
        {"/a\xc2\x9f.png", v1},
        {"a.png", msg("image path must be absolute", "der Bildpfad muss absolut sein")},
        {(dir / "missing.png").string(),
         msg("image file does not exist or is not readable", "die Bilddatei gibt es nicht oder sie ist nicht lesbar")},
        {dir.string(), msg("image path must be a regular file", "der Bildpfad muss eine normale Datei sein")},
        {(dir / "huge.png").string(), msg("image file is larger than 128 MiB", "die Bilddatei ist größer als 128 MiB")},
        {(dir / "notes.txt").string(),
         msg("unsupported image type (allowed: png, jpg, jpeg, webp, bmp, gif, tif, tiff)",
             "nicht unterstützter Bildtyp (erlaubt: png, jpg, jpeg, webp, bmp, gif, tif, tiff)")},
    };
    for (const auto& c : cases) EXPECT_EQ(validate_image_path(c.in), c.out) << c.in.substr(0, 80);
    auto wide = validate_image_path((dir / "wide.png").string());
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error().kind(), lib::AppErrorKind::InvalidInput);
    // Only the end of the message is fixed here: the width and height read from the header.
    EXPECT_THAT(wide.error().text(), ::testing::EndsWith(" (20000 × 10)"));
  }
  EXPECT_EQ(validate_image_path("/" + std::string(4095, 'a')),
            lib::Result<std::string>(lib::Unexpected(lib::AppError::invalid_input(
                lib::lang_text("die Bilddatei gibt es nicht oder sie ist nicht lesbar",
                               "image file does not exist or is not readable")))))
      << "4096 bytes pass the length rule";
}

TEST_F(WallpaperTest, AdoptionCopiesTheWallpaperOrSaysWhy) {
  zarnwick::test::LanguageScope english(true);
  // XFCE, KDE without a settings file, and GNOME with a text file lead through the three reasons
  // of the detection: unsupported_desktop, not_found and not_an_image. Each has its own sentence
  // for the user.
  home_.set_env("XDG_CURRENT_DESKTOP", "XFCE");
  EXPECT_EQ(run("v2_adopt_desktop_wallpaper"), Json("!The wallpaper of this desktop cannot be detected. Please choose a file."));
  home_.set_env("XDG_CURRENT_DESKTOP", "KDE");
  EXPECT_EQ(run("v2_adopt_desktop_wallpaper"), Json("!No desktop wallpaper was found. Please choose a file."));
  home_.set_env("XDG_CURRENT_DESKTOP", "GNOME");
  test::write_bytes(home_.root() / "notes.txt", "x");
  gnome("picture-uri", "'" + (home_.root() / "notes.txt").string() + "'");
  EXPECT_EQ(run("v2_adopt_desktop_wallpaper"), Json("!The desktop wallpaper is not a single image file. Please choose a file."));
  // A GIF is found as a wallpaper, but adoption takes fewer types than detection, so it gets a
  // text of its own.
  const fs::path gif = test::make_image(home_.root() / "w.gif", "gif");
  gnome("picture-uri", "'" + gif.string() + "'");
  EXPECT_EQ(run("v2_adopt_desktop_wallpaper"), Json("!Please choose a PNG, JPEG or WebP image."));
  {
    zarnwick::test::LanguageScope german(false);
    home_.set_env("XDG_CURRENT_DESKTOP", "LXQt");
    EXPECT_EQ(run("v2_adopt_desktop_wallpaper"),
              Json("!Das Hintergrundbild dieses Desktops lässt sich nicht erkennen. Bitte eine Datei wählen."));
    home_.set_env("XDG_CURRENT_DESKTOP", "GNOME");
  }
  fs::path wall = test::make_image(home_.root() / "w.jpg", "jpg");
  // When both pictures are installed the second one wins; without either, the generated JPEG
  // stays. The expected extension further down follows the choice.
  for (const char* theme : {"/usr/share/desktop-base/lines-theme/grub/grub-16x9.png",
                            "/usr/share/desktop-base/joy-theme/login/sddm-preview.jpg"})
    if (fs::exists(theme)) wall = theme;
  gnome("picture-uri", "'file://" + wall.string() + "'");
  const Json pick = run("v2_adopt_desktop_wallpaper");
  ASSERT_TRUE(pick.is_object()) << pick;
  const std::string ext = wall.extension() == ".png" ? "png" : "jpg";
  // The name is derived from the content, so adopting the same wallpaper again gives the same
  // reply and leaves a single file in the folder, as the two checks after the next show.
  EXPECT_EQ(pick["path"], (wallpapers() / ("wallpaper-" + test::sha16(wall) + "." + ext)).string());
  // The data URL has to carry the exact bytes of the wallpaper, so adoption must not re-encode the
  // picture.
  EXPECT_EQ(test::shell_base64_decode(pick["data_url"], home_.root() / "b64"), zarnwick::test::read_file(wall));
  EXPECT_EQ(run("v2_adopt_desktop_wallpaper"), pick);
  EXPECT_EQ(files_in(wallpapers()), 1u);
  // Adoption only copies: detection still names the original file afterwards, with links resolved.
  const Json detected = run("detect_wallpaper_cmd");
  EXPECT_EQ(detected.dump(), Json({{"path", fs::canonical(wall).string()}, {"source", "gnome"}, {"reason", nullptr}}).dump());
}

}  // namespace
}  // namespace zarnwick::images
