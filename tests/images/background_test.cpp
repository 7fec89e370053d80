// The wallpaper store, the data-URL decoder, the dropped-image and background commands, and a
// store killed in the middle of its writes.
#include "images/background.hpp"

#include <chrono>
#include <random>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapters/terminal_rules.hpp"
#include "image_support.hpp"
#include "images/image_data_url.hpp"
#include "commands/dispatch_internal.hpp"
#include "lib/files.hpp"
#include "lib/lang_guard.hpp"
#include "support/crash_child.hpp"

namespace zarnwick::images {
namespace {

using test::ImageCommandTest;
using commands::Json;
namespace fs = std::filesystem;

// Takes bare Base64 or a data URL and does not look at the media type, which may even be empty.
TEST(DecodeImageDataUrl, FormsAndRefusals) {
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    const std::string invalid = english ? "The image data is not valid Base64." : "Die Bilddaten sind kein gültiges Base64.";
    const std::string large = english ? "The image is too large (at most 15 MiB)." : "Das Bild ist zu groß (höchstens 15 MiB).";
    // Line breaks, tabs and spaces are skipped, and missing padding is accepted: "Zm8" gives "fo".
    // Data after padding is refused. A single "Z" carries six bits, less than a byte, and gives
    // nothing. The size limit counts the characters after the prefix, so a data URL at the limit
    // passes; its A's decode to zero bytes, three for each four characters.
    struct Case {
      std::string text;
      std::expected<std::string, std::string> out;
    } cases[] = {
        {"Zm9v", "foo"},
        {"data:image/gif;base64,Zm9v", "foo"},
        {"data:;base64,Zm8=", "fo"},
        {"Zm\r\n9v\t Zg", "foof"},
        {"Zm8", "fo"},
        {"Zm8=", "fo"},
        {"Zm8= = \n", "fo"},
        {"Zg==Zg==", std::unexpected(invalid)},
        {"Zm-v", std::unexpected(invalid)},
        {"Zm_v", std::unexpected(invalid)},
        {"text;base64,Zm9v", std::unexpected(invalid)},
        {"data:image/png;base64,Zm9v;base64,Zm9v", std::unexpected(invalid)},
        {"", ""},
        {"Z", ""},
        {std::string(kMaxImageBase64Chars, 'A'), std::string(kMaxImageBase64Chars / 4 * 3, '\0')},
        {std::string(kMaxImageBase64Chars + 1, 'A'), std::unexpected(large)},
        {"data:x;base64," + std::string(kMaxImageBase64Chars, 'A'),
         std::string(kMaxImageBase64Chars / 4 * 3, '\0')},
    };
    // Failure output is cut to 60 characters, because some inputs are as long as the size limit
    // allows.
    for (const auto& c : cases)
      EXPECT_EQ(decode_image_data_url(c.text), c.out) << c.text.substr(0, 60);
  }
}

class WallpaperStoreTest : public ImageCommandTest {
 protected:
  // Sends the bytes as the page does, Base64 in the arguments. A refusal comes back as its message
  // with ! in front, so one comparison covers both outcome and text.
  Json drop(const std::string& name, const std::string& bytes) {
    return run("v2_import_background_image_bytes", {{"filename", name}, {"dataBase64", base64_encode(bytes)}});
  }
  // Made at first use and then kept, so repeated drops within a test send identical bytes and
  // therefore get the same content name.
  std::string png() {
    if (png_.empty()) png_ = zarnwick::test::read_file(test::make_image(home_.root() / "w.png", "png"));
    return png_;
  }
  std::string png_;
};

TEST_F(WallpaperStoreTest, DropsStoreUnderContentNameOnce) {
  zarnwick::test::LanguageScope english(true);
  const fs::path src = home_.root() / "src";
  for (auto [format, ext] : {std::pair{"png", "png"}, {"jpg", "jpg"}, {"webp", "webp"}}) {
    const fs::path f = test::make_image(src / (std::string("a.") + format), format, 5, 2, "blue");
    const std::string bytes = zarnwick::test::read_file(f);
    // An empty file name is accepted; the stored name does not depend on it.
    const Json first = drop("", bytes);
    ASSERT_TRUE(first.is_object()) << first;
    // The name comes from the content hash and the extension from the format, so equal images meet
    // at one file.
    const fs::path stored = wallpapers() / ("wallpaper-" + test::sha16(f) + "." + ext);
    EXPECT_EQ(first["path"], stored.string());
    // Decoded with the shell's tool, so a mistake shared by the program's own encoder and decoder
    // would still show.
    EXPECT_EQ(test::shell_base64_decode(first["data_url"], home_.root() / "b64"), bytes);
    // The same bytes under another name and a made-up media type must give the same reply.
    EXPECT_EQ(run("v2_import_background_image_bytes",
                  {{"filename", "same again.png"}, {"dataBase64", "data:image/whatever;base64," + base64_encode(bytes)}}),
              first);
    EXPECT_EQ(run("v2_read_background_image_data_url", {{"path", stored.string()}}), first["data_url"]);
  }
  // Six imports, three files. This has to come before the drops below, which store another image.
  EXPECT_EQ(files_in(wallpapers()), 3u);
  const std::string gif = zarnwick::test::read_file(test::make_image(src / "a.gif", "gif"));
  const std::string name255(255, 'n');
  // The content decides, not the extension: "hello" named text.png is refused as a format. The
  // bytes c2 85 are the control character U+0085, which a check of ASCII controls alone would let
  // through. The 256-character name is one over the limit.
  struct Case {
    std::string name, bytes, reply;
  } cases[] = {
      {"a\nb.png", png(), "!Invalid file name."},
      {"tab\t.png", png(), "!Invalid file name."},
      {std::string("c1\xc2\x85.png"), png(), "!Invalid file name."},
      {name255 + "n", png(), "!Invalid file name."},
      {"x.gif", gif, "!Please choose a PNG, JPEG or WebP image."},
      {"empty.png", "", "!The image file is empty."},
      {"text.png", "hello", "!Please choose a PNG, JPEG or WebP image."},
  };
  for (const auto& c : cases) EXPECT_EQ(drop(c.name, c.bytes), Json(c.reply)) << c.name;
  EXPECT_EQ(run("v2_import_background_image_bytes", {{"filename", "x"}, {"dataBase64", "Zm9v!"}}),
            Json("!The image data is not valid Base64."));
  EXPECT_TRUE(drop(name255, png()).is_object()) << "255 characters pass";
  std::string wide;
  // 255 umlauts are 510 bytes, so a limit counted in bytes would refuse this name.
  for (int i = 0; i < 255; ++i) wide += "\xc3\xa4";
  EXPECT_TRUE(drop(wide, png()).is_object()) << "characters, not bytes";
  {
    zarnwick::test::LanguageScope german(false);
    EXPECT_EQ(drop("x.gif", gif), Json("!Bitte ein Bild im Format PNG, JPEG oder WebP wählen."));
  }
}

TEST_F(WallpaperStoreTest, LimitsAndWhatSitsAtTheName) {
  zarnwick::test::LanguageScope english(true);
  std::string exact = png();
  // Zero bytes after the end of the image bring it to exactly the limit. It must still be
  // recognised as a PNG and be stored with its full length.
  exact.resize(kDataUrlImageCap, '\0');
  auto stored = store_wallpaper_bytes(exact, wallpapers());
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(fs::file_size(stored->path), kDataUrlImageCap);
  std::string over = exact + "x";
  EXPECT_EQ(store_wallpaper_bytes(over, wallpapers()), std::unexpected(std::string("The image is too large (at most 15 MiB).")));

  // 20000 is over the limit for a side, although the file itself is small. The message has to name
  // that limit.
  std::string wide = zarnwick::test::read_file(test::make_png_header(home_.root() / "wide.png", 20000, 10));
  auto refused = store_wallpaper_bytes(wide, wallpapers());
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error(), ::testing::HasSubstr("16384"));

  // A folder or a link at the content name: refused and nothing written.
  const std::string bytes = png();
  // The same function that names stored files, so the obstacle sits exactly where the store wants
  // to write.
  const fs::path name = wallpapers() / content_file_name("wallpaper-", bytes, "png");
  fs::create_directories(name);
  EXPECT_EQ(store_wallpaper_bytes(bytes, wallpapers()),
            std::unexpected(name.string() + " is not a regular file and will not be overwritten."));
  EXPECT_TRUE(fs::is_directory(name));
  // Works because the refused store left the folder empty; a file inside would make the removal
  // fail.
  fs::remove(name);
  // The link points at nothing, so a plain existence check would call the name free. Writing
  // through it would create a file outside the store.
  fs::create_symlink(home_.root() / "elsewhere.png", name);
  EXPECT_EQ(drop("", bytes), Json("!" + name.string() + " is not a regular file and will not be overwritten."));
  EXPECT_FALSE(fs::exists(home_.root() / "elsewhere.png"));
  // The link itself must survive too, neither replaced nor removed.
  EXPECT_TRUE(fs::is_symlink(name));
}

TEST_F(WallpaperStoreTest, PickedFileIsCopiedIntoTheFolder) {
  zarnwick::test::LanguageScope english(true);
  const fs::path f = test::make_image(home_.root() / "pics" / "p.png", "png");
  fs::create_symlink(f, home_.root() / "pics" / "link.png");
  // Sets what the file picker answers in the next call, so no dialog is needed.
  choose(home_.root() / "pics" / "link.png");
  const Json picked = run("v2_pick_background_image_file");
  ASSERT_TRUE(picked.is_object()) << picked;
  // The hash is that of the link's target.
  EXPECT_EQ(picked["path"], (wallpapers() / ("wallpaper-" + test::sha16(f) + ".png")).string()) << "links followed";
  // Each chosen path fails a different check: not absolute, not there, and there but a folder.
  struct Case {
    std::string chosen, reply;
  } cases[] = {
      {"relative.png", "!The image path must be absolute."},
      {(home_.root() / "missing.png").string(), "!Could not read the image: No such file or directory (os error 2)"},
      {(home_.root() / "pics").string(), "!This is not a regular image file."},
  };
  for (const auto& c : cases) {
    choose(c.chosen);
    EXPECT_EQ(run("v2_pick_background_image_file"), Json(c.reply)) << c.chosen;
  }
  const fs::path big = home_.root() / "big.png";
  fs::copy_file(f, big);
  // One byte over the limit, padded in a copy so that the picture above stays as it was.
  test::pad_to(big, kDataUrlImageCap + 1);
  EXPECT_EQ(import_wallpaper_file(big.string(), wallpapers()),
            std::unexpected(std::string("The image is too large (at most 15 MiB).")));
}

// ---- the draft command ---------------------------------------------------------------------
class BackgroundSaveTest : public ImageCommandTest {
 protected:
  Json save(Json args) {
    // The right side of an assignment is evaluated first, so contains() still sees the arguments
    // before the [] on the left adds the key. Tests that name no terminal get kitty.
    args["terminalId"] = args.contains("terminalId") ? args["terminalId"] : Json("kitty");
    return run("v2_save_draft_background_image", std::move(args));
  }
  std::optional<design::model::BackgroundImageModel> image() {
    auto d = design::store::current_draft();
    // Both levels are checked: that the draft could be read and that there is one. Without a draft
    // the result is empty, just as for a draft without an image, so the recorded failure tells
    // them apart.
    EXPECT_TRUE(d && *d);
    return d && *d ? (**d).global.background_image : std::nullopt;
  }
  // Whether the draft notes that the image was removed on purpose. A missing draft gives false.
  bool marker() {
    auto d = design::store::current_draft();
    return d && *d && (**d).extra.contains(std::string(kBackgroundImageClearedKey));
  }
  std::string draft_bytes() {
    // The raw file, because comparing parsed drafts would miss a rewrite with the same meaning.
    const fs::path p = data() / "autosave_draft.json";
    return fs::exists(p) ? zarnwick::test::read_file(p) : "<none>";
  }
};

TEST_F(BackgroundSaveTest, RemoveThenEditStartsFromDefaultsAndKeepsMarker) {
  const Json reply = save({{"path", "/img/w.png"}, {"fit", "contain"}, {"flip", "both"}});
  // The colour is copied from the reply, since its value is not fixed here; the next check covers
  // its form. The rest pins the keys and their order.
  EXPECT_EQ(reply.dump(), R"({"terminal_id":"kitty","zone_id":"background_image","hex_color":)" +
                              Json(reply["hex_color"]).dump() + R"(,"draft_dirty":true})");
  EXPECT_THAT(reply["hex_color"].get<std::string>(), ::testing::MatchesRegex("#[0-9a-f]{6}|"));
  auto img = image();
  ASSERT_TRUE(img);
  EXPECT_EQ(img->path, "/img/w.png");
  EXPECT_EQ(img->fit, design::model::ImageFit::Contain);
  EXPECT_EQ(img->flip, design::model::ImageMirror::Both);
  EXPECT_FALSE(marker());

  // An empty path removes the image and sets the marker, which later keeps the live terminal's
  // image from coming back.
  EXPECT_TRUE(save({{"path", ""}}).is_object());
  EXPECT_EQ(image(), std::nullopt);
  EXPECT_TRUE(marker());
  // Spaces around the terminal id and its case do not matter; the reply holds the plain form.
  EXPECT_TRUE(save({{"terminalId", " KITTY "}, {"fit", "tile"}})["terminal_id"] == "kitty");
  // Built from the defaults, not from the removed image: the earlier contain and both must not
  // return.
  design::model::BackgroundImageModel expected;
  expected.fit = design::model::ImageFit::Tile;
  EXPECT_EQ(image(), expected);
  EXPECT_TRUE(marker()) << "only a path clears the marker";
  // The path is not checked for existence, so a missing file can be saved. The values set here
  // must show up in the draft while the fit stays tile.
  EXPECT_TRUE(save({{"path", "/does/not/exist.png"}, {"visibility", 1.0}, {"linear", false}, {"tintGaps", false}}).is_object());
  expected.path = "/does/not/exist.png";
  expected.visibility = 1.0f;
  expected.linear = false;
  expected.tint_gaps = false;
  EXPECT_EQ(image(), expected);
  EXPECT_FALSE(marker());
}

TEST_F(BackgroundSaveTest, LiveTerminalImageIsTheBase) {
  const fs::path conf = home_.config() / "kitty" / "kitty.conf";
  // Tiled in the kitty file corresponds to the fit tile in the model, which the check after the
  // first save relies on.
  test::write_bytes(conf, "font_size 11\nbackground_image /live/pic.png\nbackground_image_layout tiled\n"
                          "background_tint 0.3\n");
  // Only the visibility is given, so path and fit must come from the live file, while the tint
  // there gives way to the argument.
  EXPECT_TRUE(save({{"visibility", 0.5}}).is_object());
  auto img = image();
  ASSERT_TRUE(img);
  EXPECT_EQ(img->path, "/live/pic.png");
  EXPECT_EQ(img->fit, design::model::ImageFit::Tile);
  EXPECT_EQ(img->visibility, 0.5f);

  // Once the draft has a record, the live one is not consulted again.
  test::write_bytes(conf, "background_image /other.png\n");
  EXPECT_TRUE(save({{"fit", "cover"}}).is_object());
  // /other.png here would mean that the base was read from the terminal again, overwriting what
  // the user had in the draft.
  EXPECT_EQ(image()->path, "/live/pic.png");

  // The marker set: the live image does not come back.
  EXPECT_TRUE(save({{"path", ""}}).is_object());
  EXPECT_TRUE(save({{"visibility", 0.5}}).is_object());
  // The kitty file still names an image at this point, so an empty path shows that the marker
  // holds it back.
  EXPECT_EQ(image()->path, std::nullopt);
}

TEST_F(BackgroundSaveTest, UnreadableLiveConfigurationStartsFromDefaults) {
  // A folder in place of the file makes reading it fail. Saving must go on from the defaults
  // instead of passing the error on.
  fs::create_directories(home_.config() / "kitty" / "kitty.conf");
  EXPECT_TRUE(save({{"visibility", 0.5}}).is_object());
  design::model::BackgroundImageModel expected;
  expected.visibility = 0.5f;
  EXPECT_EQ(image(), expected);
}

TEST_F(BackgroundSaveTest, RefusalsLeaveTheDraftByteIdentical) {
  // Gives the draft something to lose; without it a refusal could be compared only with a missing
  // file.
  EXPECT_TRUE(save({{"path", "/a.png"}}).is_object());
  const std::string before = draft_bytes();
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    auto t = [&](std::string en, std::string de) { return Json("!" + (english ? en : de)); };
    // Fit names are case-sensitive. 1e300 is far beyond the float the model stores and must be
    // refused like any other value above 1. In the last row the fit is valid and the flip is not,
    // so no part of the arguments may be saved before all of them are checked.
    struct Case {
      Json args, reply;
    } cases[] = {
        {{{"fit", "Cover"}}, t("Unknown image fit 'Cover'.", "Unbekannte Bildanpassung „Cover“.")},
        {{{"position", "middle"}}, t("Unknown image position 'middle'.", "Unbekannte Bildposition „middle“.")},
        {{{"flip", "diagonal"}}, t("Unknown mirroring 'diagonal'.", "Unbekannte Spiegelung „diagonal“.")},
        {{{"visibility", 1.01}}, t("The image visibility must be between 0 and 1.", "Die Bild-Sichtbarkeit muss zwischen 0 und 1 liegen.")},
        {{{"visibility", -0.1}}, t("The image visibility must be between 0 and 1.", "Die Bild-Sichtbarkeit muss zwischen 0 und 1 liegen.")},
        {{{"visibility", 1e300}}, t("The image visibility must be between 0 and 1.", "Die Bild-Sichtbarkeit muss zwischen 0 und 1 liegen.")},
        {{{"path", "rel/a.png"}}, t("The image path must be absolute.", "Der Bildpfad muss absolut sein.")},
        {{{"terminalId", "nosuch"}}, t("Unknown terminal: nosuch", "Unbekanntes Terminal: nosuch")},
        {{{"fit", "tile"}, {"flip", "x"}}, t("Unknown mirroring 'x'.", "Unbekannte Spiegelung „x“.")},
    };
    for (auto& c : cases) EXPECT_EQ(save(c.args), c.reply) << c.args.dump();
    const Json dotdot = save({{"path", "/a/../b.png"}});
    EXPECT_THAT(dotdot.get<std::string>(), ::testing::StartsWith("!")) << dotdot;
    // The expected text is fetched from the adapter's own check while the same language is set, so
    // the wording is kept in one place.
    EXPECT_EQ(dotdot, Json("!" + *adapters::check_background_image_path("/a/../b.png")));
  }
  // A string instead of a number fails while the arguments are read, before the command's own
  // range check. Only the first 26 characters are compared, up to the closing backtick after the
  // name.
  EXPECT_EQ(run("v2_save_draft_background_image", {{"terminalId", "kitty"}, {"visibility", "0.5"}})
                .get<std::string>()
                .substr(0, 26),
            "!invalid args `visibility`");
  // Compared once, after all refusals in both languages.
  EXPECT_EQ(draft_bytes(), before);
}

// Each command hands its work to a blocking task; when that task is cancelled, the command must
// still answer, with its own prefix.
TEST_F(ImageCommandTest, JoinFailuresCarryEachCommandsPrefix) {
  // The arguments only have to be well-formed. Paths such as /x need not exist, because the work
  // is cancelled.
  struct Case {
    std::string name;
    Json args;
    std::string english, german;  // the prefix; "{}" for the CommandError form
  } cases[] = {
      {"v2_import_background_image_bytes", {{"filename", ""}, {"dataBase64", ""}}, "Importing the image failed: ", "Bildimport fehlgeschlagen: "},
      {"v2_pick_background_image_file", Json::object(), "Choosing the image failed: ", "Bildauswahl fehlgeschlagen: "},
      {"v2_read_background_image_data_url", {{"path", "/x"}}, "Reading the image failed: ", "Bild lesen fehlgeschlagen: "},
      {"v2_read_logo_image_data_url", {{"path", "/x"}}, "Reading the image failed: ", "Bild lesen fehlgeschlagen: "},
      {"v2_adopt_desktop_wallpaper", Json::object(), "Taking over failed: ", "Übernehmen fehlgeschlagen: "},
      {"v2_save_draft_background_image", {{"terminalId", "kitty"}}, "Saving failed: ", "Speichern fehlgeschlagen: "},
      {"v2_pick_logo_image_file", Json::object(), "", ""},
      {"pick_wallpaper_file_cmd", Json::object(), "{}", "{}"},
      {"derive_generated_palette_cmd", {{"imagePath", "/x"}, {"mode", "dark"}}, "{}", "{}"},
  };
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    for (const auto& c : cases) {
      // Applies to the next blocking task alone, so it is set again before each call.
      commands::cancel_next_blocking_for_test(1);
      auto answer = call(c.name, c.args);
      // Exactly one answer: a cancelled task must neither leave the page waiting nor answer twice.
      ASSERT_EQ(answer->count, 1);
      EXPECT_FALSE(answer->ok) << c.name;
      const std::string& prefix = english ? c.english : c.german;
      if (prefix == "{}") {
        EXPECT_EQ(answer->value.value("kind", ""), "internal") << c.name;
        EXPECT_THAT(answer->value.value("message", ""), ::testing::HasSubstr("cancelled")) << c.name;
      } else {
        ASSERT_TRUE(answer->value.is_string()) << c.name;
        // The whole message has to match, and the task number varies. An empty prefix means that
        // the message stands alone. Prefixes go into the pattern unescaped, so a new one must not
        // contain regex characters.
        EXPECT_THAT(answer->value.get<std::string>(), ::testing::MatchesRegex(prefix + "task [0-9]+ was cancelled"))
            << c.name;
      }
    }
  }
}

// ---- killed while storing ----------------------------------------------------------------
TEST_F(ImageCommandTest, StoreKilledAtRandomMomentsLeavesOnlyWholeFiles) {
  // Seeded afresh for each run, so the kill times differ from run to run and a failure may not
  // repeat with the same delays.
  std::mt19937 rng(std::random_device{}());
  // Up to 20 ms after the child is under way, so that kills fall at different points of its
  // writes.
  std::uniform_int_distribution<int> delay_us(0, 20000);
  const int rounds = 100;
  for (int round = 0; round < rounds; ++round) {
    int ready = -1;
    // The second argument differs by 1000 from round to round. The folder is kept, so what earlier
    // kills left behind is checked at the end as well.
    const pid_t child = zarnwick::test::start_reporting_child(
        ZW_STORE_CHILD, {wallpapers().string(), std::to_string(round * 1000)}, ready);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(zarnwick::test::kill_when_under_way(child, ready, std::chrono::microseconds(delay_us(rng))))
        << "round " << round;
  }
  std::size_t checked = 0;
  for (const auto& entry : fs::directory_iterator(wallpapers())) {
    const std::string name = entry.path().filename().string();
    // Other names may be left over from a killed write and are allowed; the promise concerns the
    // final names.
    if (!name.starts_with("wallpaper-")) continue;
    const std::string bytes = zarnwick::test::read_file(entry.path());
    // The name is worked out again from the bytes on disk, so a file with missing or foreign
    // content no longer fits its own name.
    EXPECT_EQ(name, content_file_name("wallpaper-", bytes, "png")) << "partial or mixed content";
    ++checked;
  }
  // Guards against an empty success: if the children had been killed before storing anything, the
  // loop above would have checked nothing.
  EXPECT_GE(checked, static_cast<std::size_t>(rounds));
  std::cout << "[ info ] " << rounds << " kills, " << checked << " whole wallpaper files\n";
}

// Every wallpaper-* file holds the content its name was made from; how many there are.
std::size_t whole_wallpapers(const fs::path& folder) {
  std::size_t n = 0;
  // The folder may not exist yet when the store was killed early. The error code turns that into a
  // count of 0 instead of an exception.
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with("wallpaper-")) continue;
    EXPECT_EQ(name, content_file_name("wallpaper-", zarnwick::test::read_file(it->path()), "png"));
    ++n;
  }
  return n;
}

TEST_F(ImageCommandTest, StoreKilledAtEachDurableStep) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  int kills = 0;
  // Which rename call is made depends on the system library, so all three are tried. One that is
  // not used never fires, and its first run simply succeeds.
  for (std::string syscall : {"write", "fsync", "rename", "renameat", "renameat2", "mkdir"}) {
    // The store is run again and again, killed at the first call, then at the second, and so on,
    // until a run has fewer than n such calls. The upper bound keeps the loop finite.
    for (int n = 1; n < 100; ++n) {
      // LeakSanitizer cannot run under ptrace.
      const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=" + syscall +
                              " -e inject=" + syscall + ":signal=KILL:when=" + std::to_string(n) + " " ZW_STORE_CHILD
                              " once " + test::shell_quote(wallpapers().string()) + " 7 >/dev/null 2>&1";
      const int status = std::system(cmd.c_str());
      const std::size_t stored = whole_wallpapers(wallpapers());
      // Status 0 means that the n-th call was not reached, so every earlier occurrence has already
      // been tried.
      if (status == 0) {  // the store ran through: nothing left to kill for this call
        // All runs store the same content in the same folder, so there is one name however many
        // runs got past the rename.
        EXPECT_EQ(stored, 1u) << syscall;
        break;
      }
      // Killed before its rename nothing is there; after it, the whole file.
      EXPECT_LE(stored, 1u) << syscall << " #" << n;
      ++kills;
    }
    // The next call starts without the folder, so creating it is part of the run again and the
    // count begins at zero.
    fs::remove_all(wallpapers());
  }
  // Shows that the kills took effect; if none did, each first run would end normally and the test
  // would pass without trying anything.
  EXPECT_GE(kills, 4) << "written, flushed, renamed, folder created";
  std::cout << "[ info ] store killed at " << kills << " durable steps\n";
}

}  // namespace
}  // namespace zarnwick::images
