// Image kinds, data URLs, the file dialog and the logo store, reached through the dispatcher.
#include "images/image_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "image_support.hpp"
#include "lib/lang_guard.hpp"

namespace zarnwick::images {
namespace {

using test::ImageCommandTest;
using commands::Json;
namespace fs = std::filesystem;

// Recognition needs the whole signature: eight bytes for PNG, three for JPEG, and for WebP both
// the RIFF tag and the WEBP tag at offset 8, so a RIFF file tagged WAVE is not accepted.
TEST(DetectImageKind, LeadingBytesOnly) {
  struct Case {
    std::string bytes;
    // Empty when the bytes must not be recognised.
    std::optional<std::string_view> ext;
  } cases[] = {
      {std::string("\x89PNG\r\n\x1a\n", 8), "png"},
      {std::string("\x89PNG\r\n\x1a", 7), std::nullopt},
      {"\xff\xd8\xff", "jpg"},
      {"\xff\xd8", std::nullopt},
      {"RIFF\0\0\0\0WEBP", std::nullopt},  // 12 bytes needed; the literal stops at the NUL
      {std::string("RIFF\0\0\0\0WEBP", 12), "webp"},
      {std::string("RIFF\0\0\0\0WAVE", 12), std::nullopt},
      {"GIF89a", std::nullopt},
      {"BM", std::nullopt},
  };
  for (const auto& c : cases) {
    auto kind = detect_image_kind(c.bytes);
    EXPECT_EQ(kind ? std::optional(kind->extension) : std::nullopt, c.ext) << c.bytes;
  }
  // GIF has its own detector: the table above expects detect_image_kind to return nothing for
  // "GIF89a", so a caller that accepts GIF has to ask detect_gif as well.
  EXPECT_EQ(detect_gif("GIF87a"), (ImageKind{"gif", "image/gif"}));
  EXPECT_EQ(detect_gif("GIF89a..."), (ImageKind{"gif", "image/gif"}));
  EXPECT_EQ(detect_gif("GIF88a"), std::nullopt);
  // The extension and the MIME subtype differ for JPEG, "jpg" against "image/jpeg", so neither can
  // be built from the other.
  EXPECT_EQ(detect_image_kind("\xff\xd8\xff\xe0")->mime, "image/jpeg");
}

TEST(ImageDataUrl, StandardPaddedBase64) {
  // One, two and three input bytes cover each padding length: two signs, one and none.
  EXPECT_EQ(base64_encode(""), "");
  EXPECT_EQ(base64_encode("f"), "Zg==");
  EXPECT_EQ(base64_encode("fo"), "Zm8=");
  EXPECT_EQ(base64_encode("foo"), "Zm9v");
  // The bits 11111011 11111111 split into 62, 63 and 60, which picks "+", "/" and "8". This pins
  // the standard alphabet, since the URL-safe one would give "-" and "_".
  EXPECT_EQ(base64_encode("\xfb\xff"), "+/8=");
  EXPECT_EQ(image_data_url("image/png", "fo"), "data:image/png;base64,Zm8=");
  EXPECT_EQ(image_pick_to_json({"/p", "data:x"}).dump(), R"({"path":"/p","data_url":"data:x"})");
  EXPECT_EQ(serialize_image_pick(std::nullopt), Json(nullptr));
}

// 1000003 is 3 * 333334 + 1, so the input ends in an incomplete group and the result in "==". The
// -w0 option turns off line wrapping, which lets the shell's output be compared as one string.
TEST_F(ImageCommandTest, DataUrlEqualsShellBase64OfLargeFile) {
  const fs::path f = home_.root() / "big.bin";
  test::shell("head -c 1000003 /dev/urandom > " + test::shell_quote(f.string()));
  const std::string bytes = zarnwick::test::read_file(f);
  EXPECT_EQ(image_data_url("image/png", bytes),
            "data:image/png;base64," + test::shell("base64 -w0 " + test::shell_quote(f.string())));
}

// The dialog stand-ins: which ran, with which arguments, and what the chooser answered.
class ChooserTest : public ImageCommandTest {
 protected:
  // A PATH holding only the named stand-ins (and the system folders for the shell's tools).
  void only(std::initializer_list<std::string> tools) {
    // Call this once per test: create_symlink throws when the link already exists.
    const fs::path bin = home_.root() / "bin";
    fs::create_directories(bin);
    fs::create_symlink(zarnwick::test::fakes_bin() / ".fake-common.sh", bin / ".fake-common.sh");
    for (const auto& t : tools) fs::create_symlink(zarnwick::test::fakes_bin() / t, bin / t);
    home_.set_env("PATH", bin.string() + ":/usr/bin:/bin");
  }
  // Returns the logged arguments, one per line, or a marker that tells a program that never ran
  // from one that ran without arguments.
  std::string argv(const std::string& tool) const {
    const fs::path p = home_.fake_log().string() + "." + tool + ".argv";
    return fs::exists(p) ? zarnwick::test::read_file(p) : "<not started>";
  }
};

// Cancelling in kdialog is a final answer, so zenity stays closed. An error or an empty answer
// from kdialog hands over to zenity, whose own cancel or empty answer gives no file.
TEST_F(ChooserTest, KdialogThenZenityByExitCode) {
  const std::string kdialog_args = home_.home().string() + "\n";
  struct Case {
    std::string kdialog_mode, zenity_mode;
    std::optional<std::string> answer;
    bool zenity_started;
  } cases[] = {
      {"ok", "ok", "/chosen/by dialog.png", false},
      {"cancel", "ok", std::nullopt, false},
      {"empty", "ok", "/chosen/by dialog.png", true},
      {"error", "ok", "/chosen/by dialog.png", true},
      {"error", "cancel", std::nullopt, true},
      {"empty", "empty", std::nullopt, true},
  };
  only({"kdialog", "zenity"});
  // The blanks and the newline around the path must be trimmed from the answer, while the space
  // inside "by dialog.png" must survive.
  choose("  /chosen/by dialog.png \n");
  for (const auto& c : cases) {
    // A log left by an earlier row would make zenity look started in this one. The kdialog log can
    // stay, because kdialog runs in each row.
    fs::remove(home_.fake_log().string() + ".zenity.argv");
    home_.set_env("FAKE_KDIALOG_MODE", c.kdialog_mode);
    home_.set_env("FAKE_ZENITY_MODE", c.zenity_mode);
    EXPECT_EQ(choose_image_file(), c.answer) << c.kdialog_mode << "/" << c.zenity_mode;
    EXPECT_EQ(argv("kdialog"), "--getopenfilename\n" + kdialog_args + "Images (*.png *.jpg *.jpeg *.webp *.bmp *.svg *.gif)\n");
    EXPECT_EQ(argv("zenity"), c.zenity_started ? "--file-selection\n--title=Wallpaper auswählen\n"
                                                 "--file-filter=Images | *.png *.jpg *.jpeg *.webp *.bmp *.svg *.gif\n"
                                               : "<not started>")
        << c.kdialog_mode << "/" << c.zenity_mode;
  }
}

// The start folder falls back to "." when HOME is unset or is not valid text.
TEST_F(ChooserTest, StartFolderAndMissingPrograms) {
  only({"kdialog"});
  choose("/x.png");
  home_.set_env("HOME", std::nullopt);
  EXPECT_EQ(choose_image_file(), "/x.png");
  EXPECT_THAT(argv("kdialog"), ::testing::StartsWith("--getopenfilename\n.\n"));
  home_.set_env("HOME", std::string("/home/\xff"));
  // The answer is ignored here; only the arguments kdialog received matter.
  choose_image_file();
  EXPECT_THAT(argv("kdialog"), ::testing::StartsWith("--getopenfilename\n.\n")) << "HOME not valid text";

  home_.set_env("HOME", home_.home().string());
  // No dialog program can be found on this PATH. That must look like a cancelled dialog, a null
  // reply, and not like an error.
  home_.set_env("PATH", (home_.root() / "empty").string());
  EXPECT_EQ(choose_image_file(), std::nullopt);
  EXPECT_EQ(run("pick_wallpaper_file_cmd"), Json(nullptr));
  EXPECT_EQ(run("v2_pick_background_image_file"), Json(nullptr));
  EXPECT_EQ(run("v2_pick_logo_image_file"), Json(nullptr));
}

// The path neither exists nor has an image extension, yet it comes back as chosen. The logo pick,
// in contrast, checks its file.
TEST_F(ImageCommandTest, PickWallpaperFileReturnsThePathUnchecked) {
  choose("/not/there.txt");
  EXPECT_EQ(run("pick_wallpaper_file_cmd"), Json("/not/there.txt"));
}

TEST_F(ImageCommandTest, LogoPickStoresUnderContentName) {
  const fs::path src = home_.root() / "pics";
  std::set<fs::path> stored_files;
  // The stored extension follows the content: the JPEG named jpeg-inside.png is stored as .jpg.
  // Upper-case extensions in the chosen name are accepted.
  for (auto [format, name, ext, mime] :
       {std::tuple{"png", "a.png", "png", "image/png"}, {"jpg", "b.JPG", "jpg", "image/jpeg"},
        {"webp", "c.webp", "webp", "image/webp"}, {"gif", "d.gif", "gif", "image/gif"},
        {"jpg", "jpeg-inside.png", "jpg", "image/jpeg"}, {"png", "upper.PNG", "png", "image/png"}}) {
    const fs::path f = test::make_image(src / name, format);
    choose(f);
    const Json reply = run("v2_pick_logo_image_file");
    ASSERT_TRUE(reply.is_object()) << name << ": " << reply.dump();
    const fs::path stored = logos() / ("logo-" + test::sha16(f) + "." + ext);
    // a.png and upper.PNG are drawn alike, so if their bytes match they share one stored name. A
    // set keeps the final file count right in either case.
    stored_files.insert(stored);
    EXPECT_EQ(reply["path"], stored.string()) << name;
    EXPECT_EQ(zarnwick::test::read_file(stored), zarnwick::test::read_file(f)) << name;
    const std::string url = reply["data_url"];
    EXPECT_TRUE(url.starts_with(std::string("data:") + mime + ";base64,")) << url.substr(0, 40);
    EXPECT_EQ(test::shell_base64_decode(url, home_.root() / "b64"), zarnwick::test::read_file(f)) << name;
    // Reading the stored path back must give the same URL that the pick returned.
    EXPECT_EQ(run("v2_read_logo_image_data_url", {{"path", stored.string()}}), Json(url)) << name;
  }
  EXPECT_EQ(files_in(logos()), stored_files.size());
}

// The refusals show the order of the checks: x.svg is never created, yet it gets the extension
// message and not the one for a missing file.
TEST_F(ImageCommandTest, LogoPickRefusals) {
  zarnwick::test::LanguageScope english(true);
  const fs::path src = home_.root() / "pics";
  const fs::path png = test::make_image(src / "a.png", "png");
  // The target is a good PNG, so only the link itself can cause the refusal.
  fs::create_symlink(png, src / "link.png");
  test::write_bytes(src / "text.png", "not an image at all");
  test::make_png_header(src / "wide.png", 20000, 10);
  fs::copy_file(png, src / "exact.png");
  // The cap is inclusive: a file of exactly kLogoImageCap bytes is stored, and one byte more is
  // refused.
  test::pad_to(src / "exact.png", kLogoImageCap);
  fs::copy_file(png, src / "over.png");
  test::pad_to(src / "over.png", kLogoImageCap + 1);
  test::make_image(src / "b.bmp", "bmp");
  struct Case {
    std::string chosen;
    std::string reply;
  } cases[] = {
      {(src / "b.bmp").string(), "!Please choose a valid local image file (.png, .jpg, .webp, .gif)."},
      {(src / "x.svg").string(), "!Please choose a valid local image file (.png, .jpg, .webp, .gif)."},
      {(src / ".." / "pics" / "a.png").string(), "!Please choose a valid local image file (.png, .jpg, .webp, .gif)."},
      {(src / "missing.png").string(), "!Image cannot be read: No such file or directory (os error 2)"},
      {(src / "link.png").string(), "!The image file is too large (max. 5 MB) or not a regular file."},
      {(src / "over.png").string(), "!The image file is too large (max. 5 MB) or not a regular file."},
      {(src / "text.png").string(), "!The file is not an image (PNG, JPEG, WebP or GIF)."},
  };
  for (const auto& c : cases) {
    choose(c.chosen);
    EXPECT_EQ(run("v2_pick_logo_image_file"), Json(c.reply)) << c.chosen;
  }
  // Must stay ahead of the exact.png pick below, which creates the folder.
  EXPECT_FALSE(fs::exists(logos())) << "a refused pick stores nothing";
  choose(src / "wide.png");
  const Json wide = run("v2_pick_logo_image_file");
  EXPECT_THAT(wide.get<std::string>(), ::testing::StartsWith("!")) << wide;
  // The width of 20000 is over the limit of 16384, which the message has to name.
  EXPECT_THAT(wide.get<std::string>(), ::testing::HasSubstr("16384"));
  choose(src / "exact.png");
  const Json exact = run("v2_pick_logo_image_file");
  ASSERT_TRUE(exact.is_object()) << exact;
  EXPECT_EQ(fs::file_size(exact["path"].get<std::string>()), kLogoImageCap);
  {
    zarnwick::test::LanguageScope german(false);
    choose(src / "b.bmp");
    EXPECT_EQ(run("v2_pick_logo_image_file"), Json("!Bitte eine gültige lokale Bilddatei (.png, .jpg, .webp, .gif) wählen."));
  }
}

// The name comes from the content, so the same image maps to the same file. The unchanged
// modification time shows that the second pick reuses it.
TEST_F(ImageCommandTest, LogoPickTwiceLeavesOneFile) {
  const fs::path f = test::make_image(home_.root() / "a.png", "png");
  choose(f);
  const Json first = run("v2_pick_logo_image_file");
  const auto mtime = fs::last_write_time(first["path"].get<std::string>());
  const Json second = run("v2_pick_logo_image_file");
  EXPECT_EQ(first, second);
  EXPECT_EQ(files_in(logos()), 1u);
  EXPECT_EQ(fs::last_write_time(second["path"].get<std::string>()), mtime) << "not written again";
}

TEST_F(ImageCommandTest, ReaderServesOnlyImagesInsideItsFolder) {
  zarnwick::test::LanguageScope english(true);
  const fs::path outside = test::make_image(home_.root() / "outside.png", "png");
  // Has to run before make_image below, which creates the logo folder.
  EXPECT_EQ(run("v2_read_logo_image_data_url", {{"path", (logos() / "logo-x.png").string()}}), Json(nullptr))
      << "no logo folder yet";
  // A file in a subfolder of the logo folder is served too.
  const fs::path inside = test::make_image(logos() / "sub" / "i.png", "png");
  fs::create_symlink(outside, logos() / "link-out.png");
  // A link as the last path component is refused even when its target lies inside. A linked folder
  // on the way is accepted if it leads to a place inside, as subdir-link does, and refused if it
  // leads out, as escape does.
  fs::create_symlink(inside, logos() / "link-in.png");
  fs::create_directory_symlink(logos() / "sub", logos() / "subdir-link");
  fs::create_directory_symlink(home_.root(), logos() / "escape");
  test::write_bytes(logos() / "text.png", "hello");
  const std::string big(16 * 1024 * 1024, 'x');
  test::write_bytes(logos() / "big.png", std::string("\x89PNG\r\n\x1a\n", 8) + big);
  struct Case {
    std::string path;
    // False means a null reply, not a rejection.
    bool served;
  } cases[] = {
      {"relative/i.png", false},
      {"", false},
      {(logos() / "sub" / ".." / "sub" / "i.png").string(), false},
      {outside.string(), false},
      {(logos() / "missing.png").string(), false},
      {(logos() / "text.png").string(), false},
      {(logos() / "link-out.png").string(), false},
      {(logos() / "link-in.png").string(), false},
      {(logos() / "escape" / "outside.png").string(), false},
      {(logos() / "sub").string(), false},
      {(logos() / "sub" / "i.png").string(), true},
      {(logos() / "subdir-link" / "i.png").string(), true},
  };
  for (const auto& c : cases) {
    const Json r = run("v2_read_logo_image_data_url", {{"path", c.path}});
    if (c.served) {
      EXPECT_TRUE(r.is_string() && r.get<std::string>().starts_with("data:image/png;base64,")) << c.path;
    } else {
      EXPECT_EQ(r, Json(nullptr)) << c.path;
    }
  }
  // Excess size is reported as an error, unlike the null for the refused paths above.
  EXPECT_EQ(run("v2_read_logo_image_data_url", {{"path", (logos() / "big.png").string()}}),
            Json("!The image is too large (at most 15 MiB)."));
  // This shortens the file, which held 16 MiB plus 8 bytes, to one byte over the cap.
  test::pad_to(logos() / "big.png", kDataUrlImageCap + 1);
  // Called directly, the reader returns the bare message; the "!" comes from run().
  EXPECT_EQ(read_image_data_url((logos() / "big.png").string(), logos()),
            std::unexpected(std::string("The image is too large (at most 15 MiB).")));
  test::pad_to(logos() / "big.png", kDataUrlImageCap);
  auto at_limit = read_image_data_url((logos() / "big.png").string(), logos());
  // Two layers to check: the outer one holds a value or an error, the inner one is empty when
  // nothing is served.
  ASSERT_TRUE(at_limit && *at_limit);
  // Three bytes become four characters. With the 15 MiB from the message, 15728640 / 3 * 4 =
  // 20971520, and as the division is exact there is no padding to add.
  EXPECT_EQ((*at_limit)->size(), std::string("data:image/png;base64,").size() + kDataUrlImageCap / 3 * 4);
  EXPECT_EQ(run("v2_read_logo_image_data_url", {{"path", 5}}).get<std::string>().substr(0, 20), "!invalid args `path`");
}

}  // namespace
}  // namespace zarnwick::images
